/*
 * Drives the juice bar: it owns the blenders and the juice places and links them. A click queues
 * the engine for the waiter, StartTask then offers her fruit to one idle blender, and Update steps
 * the blenders. A blender with finished juice asks CanPlaceJuice and then calls PlaceJuice, which
 * moves the row along. Blenders read their times from the engine through GetBlendTime. HitTest
 * must run before OnClick, since the click goes to the place that the last test found.
 */
#include "game/world/stations/TBlenderEngine.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTrophyCounters.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/stations/TBlender.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/stations/TStationHolder.h"

#include "game/core/data/data_element.h"

#include <algorithm>

namespace {

constexpr const char* kEngineFile = "config/{world}/o_blenderengine.xml";
// The icons' graphics element of the engine's file; null, named in a "Warning: " line, when the
// file has none.
TDataElement FindIconsElement() {
    // Each lookup passes a null on, so one warning covers a missing file, a missing "icons"
    // element and a missing "graphics" child.
    TDataElement root = TResourceManager::FindConfigRoot(kEngineFile);
    TDataElement icons = root ? root->FirstChildElement("icons") : nullptr;
    TDataElement graphics = icons ? icons->FirstChildElement("graphics") : nullptr;
    if (!graphics)
        OC50::WriteLog(OC50::TString("Warning: TBlenderEngine: the engine's file has no \"icons\" graphics; no fruit "
                                     "icon shows"));
    return graphics;
}

// A blend time, held to 0..60 s (named); 0 makes the juice ready at once.
float BlendSeconds(TDataElement element, const char* name) {
    return RangedSeconds(element, name);
}

} // namespace

TBlenderEngine::TBlenderEngine(int32_t level, int32_t blenderCount, int32_t placeCount) : TStation(level, 0) {
    // Both counts are held before anything is built because they are also passed to the blenders
    // and places, which position themselves by the total.
    blenderCount = std::clamp(blenderCount, 0, kMaxBlenders);
    placeCount = std::clamp(placeCount, 0, kMaxPlaces);
    // The level is fixed at 1 here, and the upgrade level goes only to the blenders and the base
    // class.
    LoadFromXml(GetStationConfig(kBlenderEngine, 1, 0, 0));
    for (int32_t i = 0; i < blenderCount; ++i)
        m_blenders.push_back(std::make_unique<TBlender>(i, level, this, blenderCount));
    for (int32_t j = 0; j < placeCount; ++j)
        m_places.push_back(std::make_unique<TItemTray>(kJuicePlace, j, placeCount));
    // The icon tells which fruits the level's trees bear.
    TLevelSession* session = TLevelSession::GetInstance();
    const TStoreState store = session ? session->GetStoreState() : TStoreState();
    m_icons = MakeFruitIcons(store.fruits_amount01, store.fruits_amount02);
}

std::unique_ptr<TGraphics> TBlenderEngine::MakeFruitIcons(int32_t fruits01, int32_t fruits02) {
    TDataElement graphics = FindIconsElement();
    if (!graphics)
        return nullptr;
    auto icons = std::make_unique<TGraphics>(graphics);
    const OC50::TString owner("TBlenderEngine: the icons");
    TSpriteSystemElement* first = TGraphics::FindElementOrWarn(icons.get(), "icon_lvl1", owner);
    TSpriteSystemElement* second = TGraphics::FindElementOrWarn(icons.get(), "icon_lvl2", owner);
    // Both icons are hidden first, so at most one shows afterwards and neither does when no tree
    // bears fruit.
    if (first)
        first->SetVisible(false);
    if (second)
        second->SetVisible(false);
    // The second tree wins: counts of 3 and 1 show only the second icon. If that element is
    // missing nothing is shown, with no falling back to the first.
    if (fruits02 > 0) {
        if (second)
            second->SetVisible(true);
    } else if (fruits01 > 0 && first) {
        first->SetVisible(true);
    }
    return icons;
}

TBlenderEngine::~TBlenderEngine() {
    // This points into m_places without owning anything, so it is dropped before the places are
    // destroyed.
    m_hoveredPlace = nullptr;
    m_blenders.clear();
    m_places.clear();
    m_icons.reset();
}

int32_t TBlenderEngine::GetType() { return kBlenderEngine; }

void TBlenderEngine::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    // The times are keyed by the fruit's item kind, the same value a blender holds in m_fruit and
    // passes to GetBlendTime.
    m_blendTimes[TItem::kFruit1] = BlendSeconds(element, "time_blend_fruit01");
    m_blendTimes[TItem::kFruit2] = BlendSeconds(element, "time_blend_fruit02");
}

TBlender* TBlenderEngine::GetBlender(int32_t index) const {
    return index >= 0 && index < GetBlenderCount() ? m_blenders[static_cast<size_t>(index)].get() : nullptr;
}

TItemTray* TBlenderEngine::GetPlace(int32_t index) const {
    return index >= 0 && index < GetPlaceCount() ? m_places[static_cast<size_t>(index)].get() : nullptr;
}

float TBlenderEngine::GetBlendTime(int32_t fruitKind) const {
    // A lookup with find leaves the map unchanged; indexing would add an entry for an unknown kind
    // and could not be used in a const method.
    const auto found = m_blendTimes.find(fruitKind);
    return found == m_blendTimes.end() ? 0.0f : found->second;
}

void TBlenderEngine::Update(float seconds) {
    // Order matters when several juices are ready: a juice placed by an earlier blender is already
    // on the row when the next one asks CanPlaceJuice. With one empty place left, the lower index
    // gets it.
    for (const auto& blender : m_blenders)
        blender->Update(seconds);
}

bool TBlenderEngine::HitTest(OC50::TVec2 point) {
    const bool hit = HitTestAndHighlight(point);
    for (const auto& blender : m_blenders)
        blender->SetHover(hit);
    // The places are tested even when the engine itself was hit, so m_hoveredPlace is renewed
    // every time and cannot keep a place from an earlier test.
    m_hoveredPlace = TItemTray::HoverNearest(m_places, point, !hit);
    return hit || m_hoveredPlace;
}

void TBlenderEngine::OnClick() {
    // A hovered place answers for itself: its own lock decides, so a hint may leave the places
    // open while the engine is locked.
    if (m_hoveredPlace) {
        m_hoveredPlace->OnClick();
        // Returning here keeps a click on a place from also queueing the engine.
        return;
    }
    EnqueueForWaiter();
}

void TBlenderEngine::StartTask() {
    TStation::StartTask();
    // One arrival starts at most one blender, hence the break. If all are busy, none is asked to
    // take a fruit and it stays with the waiter.
    for (const auto& blender : m_blenders)
        if (!blender->IsBusy()) {
            blender->StartTask();
            break;
        }
    TLevelSession* session = TLevelSession::GetInstance();
    // The highlights are refreshed after the blender has had its chance to take the fruit, and
    // also when none was idle.
    if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
        characters->UpdateHighlights();
}

// One reservation anywhere, the last place included, blocks the juice, because placing it shifts
// the items along the row. An empty place is required as well, so no juice is pushed off the end:
// three full places of four pass, four full ones do not, and a bar without places never does. The
// scan goes on after finding an empty place because a later one may be reserved.
bool TBlenderEngine::CanPlaceJuice() const {
    bool empty = false;
    for (const auto& place : m_places) {
        if (place->IsReserved())
            return false;
        if (!place->GetItem())
            empty = true;
    }
    return empty;
}

// Room is not checked here; the blender asks CanPlaceJuice first. Without places the call returns
// early, so the trophies do not count a juice that was never put down.
void TBlenderEngine::PlaceJuice(int32_t juiceKind) {
    if (m_places.empty())
        return;
    TItemTray::ShiftIn(m_places, juiceKind);
    TLevelSession* session = TLevelSession::GetInstance();
    if (TTrophyCounters* trophies = session ? session->GetTrophyHolder() : nullptr)
        trophies->AddJuice();
}

bool TBlenderEngine::FindTray(int32_t kind, int32_t index, int32_t itemKind) {
    return TItemTray::AnyCanGive(m_places, kind, index, itemKind);
}

void TBlenderEngine::LockAll() {
    Lock();
    for (const auto& blender : m_blenders)
        blender->Lock();
    for (const auto& place : m_places)
        place->Lock();
}

void TBlenderEngine::UnlockAll() {
    Unlock();
    for (const auto& blender : m_blenders)
        blender->Unlock();
    for (const auto& place : m_places)
        place->Unlock();
}

void TBlenderEngine::SetLocks(int32_t kind, int32_t index, bool locked) {
    const auto apply = [locked](TObject& object) {
        if (locked)
            object.Lock();
        else
            object.Unlock();
    };
    // The engine matches by kind alone, while blenders and places must also match the index unless
    // it is kAnyIndex. Kind kBlender with index 1 therefore affects just the second blender.
    if (kind == GetType())
        apply(*this);
    const auto matches = [kind, index](TObject& object) {
        return object.GetType() == kind && (index == TStationHolder::kAnyIndex || object.GetIndex() == index);
    };
    for (const auto& blender : m_blenders)
        if (matches(*blender))
            apply(*blender);
    TItemTray::SetLocksOf(m_places, kind, index, locked);
}

void TBlenderEngine::LockStation(int32_t kind, int32_t index) { SetLocks(kind, index, true); }

void TBlenderEngine::UnlockStation(int32_t kind, int32_t index) { SetLocks(kind, index, false); }
