#include "game/world/stations/TStationHolder.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/stations/TCoconutBox.h"
#include "game/world/stations/TCooler.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/stations/TIceCreamSt.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/stations/TMonkeyTable.h"
#include "game/world/stations/TPipeTray.h"
#include "game/world/stations/TSalute.h"
#include "game/world/stations/TSodaSt.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TTable.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/stations/TTree.h"

#include "game/core/data/data_element.h"

#include <algorithm>

namespace {

// Where an object is hit-tested to switch its highlight off.
const OC50::TVec2 kStationFarPoint(10000.0f, 10000.0f);
constexpr int32_t kMaxLines = bar::kTables;
constexpr int32_t kMonkeyTables = bar::kMonkeyTables;
constexpr int32_t kPipeTrays = bar::kPipeTrays;

// A store word that sizes a loop, kept within 0..limit: a stored state may hold any value.
int32_t BoundedStoreCount(int32_t value, int32_t limit, const char* name) {
    const int32_t bounded = std::clamp(value, 0, limit);
    if (bounded != value)
        OC50::WriteLog(OC50::TString::Format("Warning: TStationHolder: \"%s\" %d is outside 0 to %d; %d are built",
                                             name, value, limit, bounded));
    return bounded;
}

bool IsProducingKind(int32_t kind) {
    return kind == kIceCreamBox || kind == kSodaBox || kind == kTree01 || kind == kTree02 || kind == kCoconutBox ||
           kind == kIceBox;
}

} // namespace

TStationHolder::TKindMaker TStationHolder::sKindMaker;

void TStationHolder::SetKindMaker(TKindMaker maker) { sKindMaker = std::move(maker); }

TStationHolder::TStationHolder() { BuildStations(); }

TStationHolder::~TStationHolder() {
    m_hovered = nullptr;
    m_trashBin = nullptr;
    // In build order; the bar counter, then the blender engine, after them.
    for (auto& object : m_objects)
        object.reset();
    m_objects.clear();
    m_barCounter.reset();
    m_blenderEngine.reset();
}

TObject* TStationHolder::AddStep(int32_t kind, int32_t level, int32_t index, int32_t layout,
                                 const std::function<TObject*()>& own) {
    TObject* object = sKindMaker ? sKindMaker(kind, level, index, layout) : nullptr;
    if (!object && own)
        object = own();
    if (object)
        m_objects.emplace_back(object);
    return object;
}

TObject* TStationHolder::AddInterior(int32_t kind, int32_t level, int32_t layout) {
    return AddStep(kind, level, 0, layout, [=] { return new TInteriorObject(kind, level, 0, layout); });
}

void TStationHolder::BuildStations() {
    if (TLevelSession* session = TLevelSession::GetInstance())
        m_store = session->GetStoreState();
    const TStoreState& s = m_store;
    // 1-3: the wall and the two floors.
    AddInterior(kWall, s.wall);
    AddInterior(kCustomersFloor, s.floor_customers);
    AddInterior(kWaiterFloor, s.floor_waiter);
    // 4: the bar blender, listed; 5: the bar counter with it and "drink_places_amount" places,
    // held outside the list.
    const int32_t barBlenderLevel = s.bar_blender;
    TObject* barBlender =
        AddStep(kBarBlender, barBlenderLevel, 0, 0, [barBlenderLevel] { return new TBarBlender(barBlenderLevel); });
    // The store's limits keep the places within the counter's four; a stored state may not.
    m_barCounter = std::make_unique<TBarCounter>(
        dynamic_cast<TBarBlender*>(barBlender), s.furniture,
        BoundedStoreCount(s.drink_places_amount, TBarCounter::kMaxPlaces, "drink_places_amount"));
    // 6: the trash bin, listed and held.
    m_trashBin = dynamic_cast<TStation*>(AddStep(kTrashBin, 1, 0, 0, [] { return new TTrashBin(); }));
    // 7, 8: the stands; the stations of fixed look are built at level 1.
    if (s.ice_cream_st > 0)
        AddStep(kIceCreamBox, 1, 0, 0, [] { return new TIceCreamSt(); });
    if (s.soda_st > 0)
        AddStep(kSodaBox, 1, 0, 0, [] { return new TSodaSt(); });
    // 9, 10: the cooler's table and the cooler.
    AddInterior(kCoolerTable, s.furniture);
    if (s.water_st > 0) {
        const int32_t coolerLevel = s.water_st;
        AddStep(kCooler, coolerLevel, 0, 0, [coolerLevel] { return new TCooler(coolerLevel); });
    }
    // 11, 12: a tree with its fruit slots (its level), else its spot. A tree has three slots:
    // a larger word builds three.
    const auto addTree = [this](int32_t kind, int32_t fruitKind, int32_t amount, const char* name) {
        if (amount <= 0) {
            AddInterior(kind, 0);
            return;
        }
        const int32_t slots = BoundedStoreCount(amount, TTree::kMaxSlots, name);
        AddStep(kind, slots, 0, 0, [=] { return new TTree(kind, fruitKind, slots); });
    };
    addTree(kTree01, kFruit01, s.fruits_amount01, "fruits_amount01");
    addTree(kTree02, kFruit02, s.fruits_amount02, "fruits_amount02");
    // 13: the coconut box.
    if (s.coconuts_amount > 0)
        AddStep(kCoconutBox, 1, 0, 0, [] { return new TCoconutBox(); });
    // 14: the blenders' table.
    AddInterior(kBlendersTable, s.furniture);
    // 15: with blenders, the blender engine at "blender" with "blenders_amount" blenders and
    // "juice_places_amount" places, held outside the list; else its spot, listed.
    if (s.blenders_amount <= 0) {
        AddInterior(kBlenderEngine, 0);
    } else {
        // One statement each, so their warnings come in the file's order whatever the compiler.
        const int32_t blenders = BoundedStoreCount(s.blenders_amount, TBlenderEngine::kMaxBlenders, "blenders_amount");
        const int32_t places =
            BoundedStoreCount(s.juice_places_amount, TBlenderEngine::kMaxPlaces, "juice_places_amount");
        m_blenderEngine = std::make_unique<TBlenderEngine>(s.blender, blenders, places);
    }
    // 16: the drink plates.
    const int32_t plates = BoundedStoreCount(s.drinks_amount, kMaxDrinkPlates, "drinks_amount");
    for (int32_t i = 0; i < plates; ++i) {
        const int32_t kind = kDrinkPlate01 + i;
        AddStep(kind, 1, 0, 0, [kind] { return new TDrinkPlate(kind); });
    }
    // 17: the pipe trays bought, the spots of the others.
    for (int32_t i = 0; i < kPipeTrays; ++i) {
        const int32_t kind = kPipeTray01 + i;
        if (i < s.pipes_amount)
            AddStep(kind, 1, 0, 0, [kind] { return new TPipeTray(kind); });
        else
            AddInterior(kind, 0);
    }
    // 18: the ice boxes' table.
    AddInterior(kIceBoxesTable, s.furniture);
    // 19: the ice boxes, their count numbering the file; else the spot, in the file of one.
    const int32_t iceBoxes = BoundedStoreCount(s.ice_boxes_amount, kMaxIceBoxes, "ice_boxes_amount");
    for (int32_t i = 0; i < iceBoxes; ++i) {
        const int32_t level = s.ice_box[i];
        AddStep(kIceBox, level, i, iceBoxes, [=] { return new TIceSt(i, level, iceBoxes); });
    }
    if (iceBoxes == 0)
        AddInterior(kIceBox, 0, 1);
    // 20: a table for each customer line of the level; a missing line leaves no gap.
    if (TDataElement level = FindLevelElement(GetLevelNumber()))
        for (int32_t line = 1; line <= kMaxLines; ++line)
            if (level->FirstChildElement(OC50::TString::Format("line%d", line).CStr()))
                m_objects.push_back(std::make_unique<TTable>(line - 1, s.tables));
    // 21: both monkeys' tables.
    for (int32_t i = 0; i < kMonkeyTables; ++i)
        m_objects.push_back(std::make_unique<TMonkeyTable>(i, 1));
    // 22: the fireworks.
    if (s.salute > 0) {
        const int32_t level = s.salute;
        AddStep(kSalute, level, 0, 0, [level] { return new TSalute(level); });
    }
}

void TStationHolder::Update() {
    if (m_paused)
        return;
    const float seconds = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    // The bar counter's update, then the blender engine's, come first.
    if (m_barCounter)
        m_barCounter->Update(seconds);
    if (m_blenderEngine)
        m_blenderEngine->Update(seconds);
    for (size_t i = 0; i < m_objects.size();) {
        TObject* object = m_objects[i].get();
        object->Update(seconds);
        if (!object->IsDone()) {
            ++i;
            continue;
        }
        if (m_hovered == object)
            m_hovered = nullptr;
        if (m_trashBin == object)
            m_trashBin = nullptr;
        m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool TStationHolder::UpdateHover(OC50::TVec2 point) {
    m_hovered = nullptr;
    for (const auto& object : m_objects) {
        if (!m_hovered && object->HitTest(point)) {
            m_hovered = object.get();
            continue;
        }
        object->HitTest(kStationFarPoint);
    }
    // Then, with none hovered, the bar counter and after it the blender engine, which test
    // their own places. Once something is hovered they are tested far away, like every other
    // object, so that their places' glow goes off: one glow at a time.
    if (m_barCounter && m_barCounter->HitTest(m_hovered ? kStationFarPoint : point))
        m_hovered = m_barCounter.get();
    if (m_blenderEngine && m_blenderEngine->HitTest(m_hovered ? kStationFarPoint : point))
        m_hovered = m_blenderEngine.get();
    return m_hovered != nullptr;
}

bool TStationHolder::OnClick(OC50::TVec2 point) {
    if (!UpdateHover(point))
        return false;
    m_hovered->OnClick();
    return true;
}

bool TStationHolder::IsLocked(int32_t kind, int32_t index) const {
    return std::any_of(m_objects.begin(), m_objects.end(), [&](const auto& object) {
        return object->GetType() == kind && (index == kAnyIndex || object->GetIndex() == index) && object->IsLocked();
    });
}

bool TStationHolder::IsLockedAt(OC50::TVec2 point) const {
    // Stations only: the decor (floors, the wall) locks too, but a click on it asks for nothing.
    const auto lockedAt = [&point](TObject* object) {
        return dynamic_cast<TStation*>(object) && object->IsLocked() && object->TObject::HitTest(point);
    };
    if (lockedAt(m_barCounter.get()) || lockedAt(m_blenderEngine.get()))
        return true;
    return std::any_of(m_objects.begin(), m_objects.end(), [&](const auto& object) { return lockedAt(object.get()); });
}

void TStationHolder::LockAll() {
    // The bar counter's LockAll, then the blender engine's, come first.
    if (m_barCounter)
        m_barCounter->LockAll();
    if (m_blenderEngine)
        m_blenderEngine->LockAll();
    for (const auto& object : m_objects)
        object->Lock();
}

void TStationHolder::UnlockAll() {
    if (m_barCounter)
        m_barCounter->UnlockAll();
    if (m_blenderEngine)
        m_blenderEngine->UnlockAll();
    for (const auto& object : m_objects)
        object->Unlock();
}

void TStationHolder::SetLockOf(int32_t kind, int32_t index, bool locked) {
    // The bar counter's and the blender engine's LockStation or UnlockStation come first.
    if (m_barCounter) {
        if (locked)
            m_barCounter->LockStation(kind, index);
        else
            m_barCounter->UnlockStation(kind, index);
    }
    if (m_blenderEngine) {
        if (locked)
            m_blenderEngine->LockStation(kind, index);
        else
            m_blenderEngine->UnlockStation(kind, index);
    }
    for (const auto& object : m_objects) {
        if (object->GetType() != kind || (index != kAnyIndex && object->GetIndex() != index))
            continue;
        if (locked)
            object->Lock();
        else
            object->Unlock();
    }
}

void TStationHolder::LockStation(int32_t kind, int32_t index) { SetLockOf(kind, index, true); }

void TStationHolder::UnlockStation(int32_t kind, int32_t index) { SetLockOf(kind, index, false); }

bool TStationHolder::FindStation(int32_t kind, int32_t index, int32_t itemKind) {
    // The bar counter's trays, then the blender engine's, are searched first.
    if (m_barCounter && m_barCounter->FindTray(kind, index, itemKind))
        return true;
    if (m_blenderEngine && m_blenderEngine->FindTray(kind, index, itemKind))
        return true;
    for (const auto& object : m_objects) {
        const int32_t type = object->GetType();
        if (kind != kAnyKind && type != kind)
            continue;
        if (index != kAnyIndex && object->GetIndex() != index)
            continue;
        if (!IsProducingKind(type))
            continue;
        if (auto* station = dynamic_cast<TStation*>(object.get()); station && station->CanGiveItem(itemKind))
            return true;
    }
    return false;
}
