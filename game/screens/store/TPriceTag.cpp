/*
 * Represents one purchase in the store as a tag with two sets of store objects: what stands there
 * now and what would stand there after buying. The constructor reads the tag's texts and look,
 * builds both sets from the holder's current and next states and shows the current one. HitTest
 * then swaps the sets as the point enters or leaves the tag. CanBuy checks the money and the order
 * of purchase, and Buy writes the result into the holder's owned state, empties both sets and has
 * the tags of its kind removed.
 */
#include "game/screens/store/TPriceTag.h"

#include "core/foundation/TColor.h"
#include "core/foundation/log.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/store/TStoreObject.h"
#include "game/screens/store/TStoreObjectHolder.h"

#include "game/core/data/data_element.h"
#include "game/core/data/data_ranges.h"

#include <algorithm>

using OC50::TString;

namespace {

constexpr float kTagHighlightFactor = 1.0f;
constexpr float kNewPlaceAlpha = 0.5f;

// Dereferenced unchecked: CreateObjects makes sure of a holder before it adds views.
TStoreObjectHolder& Holder() { return *TStoreObjectHolder::GetInstance(); }

// The element holds the key of a text, not the text itself; without the string table the result is
// empty.
TString TagString(TDataElement element, const char* key) {
    TGameStrings* strings = TGameStrings::GetInstance();
    const TString none;
    return strings ? strings->GetStringXML(element.KeyText(key), none, none, none, none, none) : TString();
}

} // namespace

// What the two numbers mean depends on the kind: for kCooler they are levels, with a from of 0 for
// none owned, while for the fruits and kBlender the to value is an amount.
TPriceTag::TPriceTag(int32_t kind, int32_t from, int32_t to, int32_t index)
    : m_kind(kind), m_index(index), m_from(from), m_to(to) {
    TDataElement element = GetStoreTag(kind, to, index);
    if (element)
        LoadFromXml(element);
    else
        // The store builds its tags again at every change of its view; said once a level.
        WriteWarningOnce(TString::Format(
            "Warning: TPriceTag: no price tag element for kind %d, level %d, index %d; it shows nothing", kind, to,
            index));
    // Done without an element too, so the store still shows its things; HitTest answers false as
    // long as m_loaded is unset.
    CreateObjects();
    ShowCurrent();
}

TPriceTag::~TPriceTag() = default;

void TPriceTag::CreateGraphics(TDataElement element) { m_graphics = std::make_unique<TGraphics>(element); }

void TPriceTag::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    // The base class loaded before the graphics existed, so position and layer are set once more
    // to reach them.
    SetPosition(GetPosition());
    SetLayer(GetLayer());
    m_label = TagString(element, "text_label");
    m_description = TagString(element, "text_description");
    m_loaded = true;
}

void TPriceTag::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
}

void TPriceTag::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position);
}

OC50::TVec2 TPriceTag::GetOfferPosition() const { return const_cast<TPriceTag*>(this)->GetPosition(); }

// The view lists hold plain pointers and the tag deletes none of the objects. Each is also handed
// to the holder, so the lists are good only while the holder keeps them. A faded object stands for
// a place that is not owned yet.
void TPriceTag::AddView(std::vector<TStoreObject*>& view, int32_t kind, int32_t level, int32_t index, int32_t extra,
                        bool faded) {
    auto* object = new TStoreObject(kind, level, index, extra);
    if (faded)
        object->SetAlpha(kNewPlaceAlpha);
    view.push_back(object);
    Holder().AddObject(object);
}

void TPriceTag::CreateObjects() {
    TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
    if (!holder)
        return;
    const TStoreState& owned = holder->GetCurrentState();
    const TStoreState& offered = holder->GetNextState();
    switch (m_kind) {
    case kCooler:
        // With no cooler owned, the current view is the offered one at half alpha, so the place
        // can be seen before it is bought.
        if (m_from > 0)
            AddView(m_current, kCooler, m_from, m_index, 1);
        else
            AddView(m_current, kCooler, m_to, m_index, 1, true);
        AddView(m_upgrade, kCooler, m_to, 0, 1);
        break;
    case kFruit01:
    case kFruit02: {
        const int32_t tree = m_kind == kFruit01 ? kTree01 : kTree02;
        AddView(m_current, tree, m_from, 0, 1);
        // The amount serves as the tree's level and as the number of fruits: with 2 owned, a tree
        // of level 2 and fruits 0 and 1 are added, each told that there are two.
        for (int32_t j = 0; j < m_from; ++j)
            AddView(m_current, m_kind, 1, j, m_from);
        AddView(m_upgrade, tree, m_to, 0, 1);
        for (int32_t j = 0; j < m_to; ++j)
            AddView(m_upgrade, m_kind, 1, j, m_to);
        break;
    }
    case kBlenderEngine: {
        // An engine upgrade changes the blenders' level and not their number, so both views use
        // the owned amount: with three blenders, each view gets the engine and three blenders of
        // its own level.
        const int32_t n = owned.blenders_amount;
        AddView(m_current, kBlenderEngine, m_from, 0, 1);
        for (int32_t j = 0; j < n; ++j)
            AddView(m_current, kBlender, m_from, j, n);
        AddView(m_upgrade, kBlenderEngine, m_to, 0, 1);
        for (int32_t j = 0; j < n; ++j)
            AddView(m_upgrade, kBlender, m_to, j, n);
        break;
    }
    case kBlender:
        // Here the number grows and the level stays, so both views use the owned level.
        for (int32_t j = 0; j < owned.blenders_amount; ++j)
            AddView(m_current, kBlender, owned.blender, j, owned.blenders_amount);
        for (int32_t j = 0; j < offered.blenders_amount; ++j)
            AddView(m_upgrade, kBlender, owned.blender, j, offered.blenders_amount);
        break;
    case kJuicePlace:
        // The place does not exist yet, so both views are laid out for the next state's amount and
        // differ only in the fading.
        AddView(m_current, kJuicePlace, m_to, m_index, offered.juice_places_amount, true);
        AddView(m_upgrade, kJuicePlace, m_to, m_index, offered.juice_places_amount);
        break;
    case kBarCounter:
        // The counter and the three tables share one level and change together, as one purchase.
        for (int32_t kind : {kBarCounter, kIceBoxesTable, kBlendersTable, kCoolerTable})
            AddView(m_current, kind, m_from, 0, 1);
        for (int32_t kind : {kBarCounter, kIceBoxesTable, kBlendersTable, kCoolerTable})
            AddView(m_upgrade, kind, m_to, 0, 1);
        break;
    case kDrinkPlace:
        AddView(m_current, kDrinkPlace, m_to, m_index, 1, true);
        AddView(m_upgrade, kDrinkPlace, m_to, m_index, 1);
        break;
    case kIceBox:
        // An owned box is replaced at its own index. For a new box there is no current view, and
        // the upgrade view draws the whole row laid out for the next amount.
        if (m_from > 0) {
            AddView(m_current, kIceBox, m_from, m_index, owned.ice_boxes_amount);
            AddView(m_upgrade, kIceBox, m_to, m_index, owned.ice_boxes_amount);
        } else {
            for (int32_t k = 0; k < offered.ice_boxes_amount; ++k) {
                // A box not owned yet is drawn at level 1: owned levels 2 and 0 with two boxes
                // offered give a box of level 2 and one of level 1.
                const int32_t level = owned.ice_box[k] > 0 ? owned.ice_box[k] : 1;
                AddView(m_upgrade, kIceBox, level, k, offered.ice_boxes_amount);
            }
        }
        break;
    case kTable:
        for (int32_t line = 1; line <= TStoreObjectHolder::kMaxTables; ++line)
            if (TStoreObjectHolder::PreviousLevelHasLine(line))
                AddView(m_current, kTable, m_from, line - 1, 1);
        for (int32_t line = 1; line <= TStoreObjectHolder::kMaxTables; ++line)
            if (TStoreObjectHolder::PreviousLevelHasLine(line))
                AddView(m_upgrade, kTable, m_to, line - 1, 1);
        break;
    default:
        AddView(m_current, m_kind, m_from, 0, 1);
        AddView(m_upgrade, m_kind, m_to, 0, 1);
        break;
    }
}

void TPriceTag::ShowCurrent() {
    for (TStoreObject* object : m_upgrade)
        object->Hide();
    for (TStoreObject* object : m_current)
        object->Show();
}

void TPriceTag::ShowUpgrade(bool highlight) {
    for (TStoreObject* object : m_current)
        object->Hide();
    for (TStoreObject* object : m_upgrade) {
        object->Show();
        object->SetHighlight(highlight);
    }
}

// More than a question: each call also sets the tag's highlight and switches the views. A locked
// or unloaded tag counts as missed wherever the point is, which brings the current view back.
bool TPriceTag::HitTest(OC50::TVec2 point) {
    const bool hit = m_loaded && !IsLocked() && TObject::HitTest(point);
    if (m_graphics)
        m_graphics->SetHighlight(hit, kTagHighlightFactor, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    if (hit)
        ShowUpgrade(true);
    else
        ShowCurrent();
    return hit;
}

int32_t TPriceTag::GetPrice() const { return GetStorePrice(m_kind, m_to, m_index); }

bool TPriceTag::CanBuy() const {
    TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
    const int32_t price = GetPrice();
    // A negative price can never be bought; money equal to the price is enough.
    if (!holder || price < 0 || holder->GetMoney() < price)
        return false;
    const TStoreState& owned = holder->GetCurrentState();
    // Things that come in a row are bought in order. With 2 juice places owned, the tag of index 2
    // passes and that of index 3 has to wait.
    switch (m_kind) {
    case kFruit01:
        return owned.fruits_amount01 >= m_index;
    case kFruit02:
        return owned.fruits_amount02 >= m_index;
    case kBlender:
        return owned.blenders_amount >= m_index;
    case kJuicePlace:
        return owned.juice_places_amount >= m_index;
    case kDrinkPlace:
        return owned.drink_places_amount >= m_index;
    case kIceBox:
        return owned.ice_boxes_amount >= m_index;
    default:
        return true;
    }
}

void TPriceTag::RefreshLook() {
    if (!m_graphics)
        return;
    const bool can = CanBuy();
    TSpriteSystemElement* on = m_graphics->FindElement("sprite_tag");
    TSpriteSystemElement* off = m_graphics->FindElement("sprite_tag_dis");
    // Either element may be absent from the graphics; the other is still switched.
    if (TSpriteSystemElement* shown = can ? on : off)
        shown->ShowAndPlay();
    if (TSpriteSystemElement* hidden = can ? off : on)
        hidden->StopAndHide();
}

// Records the purchase without asking CanBuy, so the caller has to ask first.
void TPriceTag::Buy() {
    TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
    if (!holder)
        return;
    TStoreState& owned = holder->GetOwnedState();
    switch (m_kind) {
    case kCooler: owned.water_st = m_to; break;
    case kFruit01: owned.fruits_amount01 = m_to; break;
    case kFruit02: owned.fruits_amount02 = m_to; break;
    // The two blender kinds write different fields: the engine sets the blenders' level, kBlender
    // their amount.
    case kBlenderEngine: owned.blender = m_to; break;
    case kBlender: owned.blenders_amount = m_to; break;
    // The index counts from 0, so buying place 2 makes three places.
    case kJuicePlace: owned.juice_places_amount = m_index + 1; break;
    case kBarCounter: owned.furniture = m_to; break;
    case kBarBlender: owned.bar_blender = m_to; break;
    case kDrinkPlace: owned.drink_places_amount = m_index + 1; break;
    case kIceBox:
        if (m_from == 0) {
            // The new box's index is below the store's two boxes: the holder bounds the counts.
            owned.ice_boxes_amount = std::clamp(m_index + 1, 0, TStoreObjectHolder::kMaxIceBoxes);
            // Only boxes still at level 0 take the new level: buying index 1 at level 1 beside a
            // box of level 2 leaves levels 2 and 1.
            for (int32_t k = 0; k < owned.ice_boxes_amount; ++k)
                if (owned.ice_box[k] == 0)
                    owned.ice_box[k] = m_to;
        } else if (m_index >= 0 && m_index < TStoreObjectHolder::kMaxIceBoxes) {
            owned.ice_box[m_index] = m_to;
        }
        break;
    case kTable: owned.tables = m_to; break;
    case kWall: owned.wall = m_to; break;
    case kCustomersFloor: owned.floor_customers = m_to; break;
    case kWaiterFloor: owned.floor_waiter = m_to; break;
    case kSalute: owned.salute = m_to; break;
    case kWaiterTray: owned.waiter_tray_capacity = m_to; break;
    default: break;
    }
    ShowUpgrade(false);
    // With both lists empty, a later ShowCurrent finds nothing to hide and the bought look stays.
    m_current.clear();
    m_upgrade.clear();
    // Kept last: the tags of this kind include this one, so no member should be used after the
    // call.
    holder->RemoveTags(m_kind);
}
