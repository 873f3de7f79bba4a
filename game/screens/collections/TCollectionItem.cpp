/*
 * Turns one collection's stored grade into pictures, a price and a purchase. The constructor loads
 * the look and calls Refresh, which reads the grade from the player's progress, derives the next
 * one, writes the price text and lets ShowGrade pick the sprites. Buy writes the progress and
 * refreshes again. m_grade and m_nextGrade are copies, so code that changes the stored grade
 * elsewhere must call Refresh before the item shows or prices it correctly.
 */
#include "game/screens/collections/TCollectionItem.h"

#include "core/foundation/log.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/collection_files.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

namespace {

// Indexed by grade, so the order must follow the stored values: 0 is none and kGold the last.
constexpr const char* kGradeElements[TCollectionItem::kGold + 1] = {"item_none", "item_bronze", "item_silver",
                                                                   "item_gold"};

TDataElement CollectionRoot(const TString& path) {
    return TResourceManager::FindConfigRoot(path);
}

// An absent colour keeps the white the item starts with.
void ReadCollectionColor(TDataElement element, const char* name, OC50::TColor& color) {
    if (element.HasText(name))
        color = RangedColor(element, name, color);
}

// Callers pass the result of FindElement straight in, so a picture the graphics lack is skipped
// here.
void ShowCollectionElement(TSpriteSystemElement* element, bool shown) {
    if (!element)
        return;
    if (shown)
        element->ShowAndPlay();
    else
        element->StopAndHide();
}

} // namespace

// File numbers start at 1: collection 0 reads "collection01.xml". When the load fails m_graphics
// stays null, which is why the methods below test it before use.
TCollectionItem::TCollectionItem(int32_t collection) : m_collection(collection) {
    const TString path = TString::Format("config/collections/collection%02d.xml", collection + 1);
    TDataElement root = CollectionRoot(path);
    if (!root || !root->FirstChildElement("graphics")) {
        OC50::WriteLog(TString::Format("Warning: collection %d: \"%s\" is not loaded or has no \"graphics\" under "
                                       "\"root\"; its item shows nothing",
                                       collection + 1, path.CStr()));
        // Named whole: what else it holds is not named again.
        LeaveOutElement(root);
    } else
        LoadFromXml(root);
    // Needed on both paths: GetPrice and GetText work from m_nextGrade, which has to match the
    // progress even when there is nothing to draw.
    Refresh();
}

TCollectionItem::~TCollectionItem() = default;

int32_t TCollectionItem::GetType() { return m_collection; }

void TCollectionItem::Update(float) {}

void TCollectionItem::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    ReadCollectionColor(element, "available_text_color", m_availableColor);
    ReadCollectionColor(element, "unavailable_text_color", m_unavailableColor);
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    // The position and layer the object already holds are set again, because only now does
    // m_graphics exist to receive them.
    SetPosition(GetPosition());
    SetLayer(GetLayer());
}

// Replaces any earlier graphics, so element pointers found in the old ones must not be kept across
// a call.
void TCollectionItem::CreateGraphics(TDataElement element) { m_graphics = std::make_unique<TGraphics>(element); }

void TCollectionItem::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
}

void TCollectionItem::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position);
}

// Priced for m_nextGrade, not for the grade owned. At gold the two are equal and this asks for
// gold's own price again; ShowGrade hides the tag then and HitTest refuses the item.
int32_t TCollectionItem::GetPrice() const {
    const TString key = CollectionCostKey(m_collection, m_nextGrade);
    TDataElement root = CollectionCostsRoot();
    // A grade without a price is not for sale, never free.
    if (root && !root->Has(key.CStr()))
        WriteWarningOnce(TString::Format("Warning: %s has no \"%s\"; not for sale", DescribeElement(root), key));
    return RangedPrice(root, key.CStr(), kNotForSale);
}

bool TCollectionItem::CanBuy() const {
    const int32_t price = GetPrice();
    // The sign test comes first because a negative price would pass the comparison with the
    // piasters. With 50 piasters a price of 50 can be bought and 51 cannot.
    return price >= 0 && GetPiastersNumber() >= price;
}

// Makes no check of its own, so the caller asks CanBuy first. With grade 1, a next grade priced 30
// and 100 piasters, it stores grade 2, leaves 70 piasters, and Refresh moves the next grade to 3.
void TCollectionItem::Buy() {
    const int32_t price = GetPrice();
    SetCollectionItem(m_collection, m_nextGrade);
    // The price is at most the piasters when bought through CanBuy; a direct call never wraps.
    SetPiastersNumber(SaturateToInt32(int64_t(GetPiastersNumber()) - price));
    Refresh();
}

void TCollectionItem::Refresh() {
    // A stored grade outside the four would pick an element past them.
    m_grade = std::clamp(GetCollectionItem(m_collection), 0, kGold);
    // Grade 2 gives next grade 3, and grade 3 stays at 3. That makes m_grade < m_nextGrade the
    // test for whether anything is left to buy.
    m_nextGrade = std::min(m_grade + 1, kGold);
    if (m_graphics)
        if (TSpriteSystemElement* text = m_graphics->FindElement(TString("price_text")))
            text->SetText(PriceText(GetPrice()));
    ShowGrade(m_grade);
}

// Both numbers are padded to two digits: collection 0 with next grade 1 looks up
// "lbl_collection01_01".
TString TCollectionItem::GetText() const {
    TGameStrings* strings = TGameStrings::GetInstance();
    if (!strings)
        return TString();
    return strings->GetStringXML(TString::Format("lbl_collection%02d_%02d", m_collection + 1, m_nextGrade), "", "", "",
                                 "", "");
}

// The argument picks only the picture. The tag and cost panel go by m_grade, so a silver item
// previewing gold still shows what gold costs.
void TCollectionItem::ShowGrade(int32_t grade) {
    grade = std::clamp(grade, 0, kGold);
    if (m_graphics) {
        for (int32_t g = 0; g <= kGold; ++g)
            ShowCollectionElement(m_graphics->FindElement(TString(kGradeElements[g])), g == grade);
        TSpriteSystemElement* tag = m_graphics->FindElement(TString("price_tag"));
        TSpriteSystemElement* panel = m_graphics->FindElement(TString("panel_cost"));
        const bool last = m_grade >= m_nextGrade;
        ShowCollectionElement(panel, !last);
        ShowCollectionElement(tag, !last);
        if (!last) {
            // Worked out on each call, so the colour and tag picture follow the piasters as soon
            // as the item is next hit-tested, without a Refresh.
            const bool affordable = CanBuy();
            if (tag)
                tag->SetTextureIndex(affordable ? 0 : 1);
            if (TSpriteSystemElement* text = m_graphics->FindElement(TString("price_text"))) {
                const OC50::TColor& color = affordable ? m_availableColor : m_unavailableColor;
                text->SetColor(color.r, color.g, color.b, color.a);
            }
        }
    }
}

// Also draws: a hit previews the next grade, and a miss puts the owned grade back and drops the
// highlight. An item that is no longer tested would therefore keep its last preview.
bool TCollectionItem::HitTest(OC50::TVec2 point) {
    const bool hit = m_graphics && !IsLocked() && m_grade < m_nextGrade && TObject::HitTest(point);
    ShowGrade(hit ? m_nextGrade : m_grade);
    if (m_graphics)
        m_graphics->SetHighlight(hit, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    return hit;
}
