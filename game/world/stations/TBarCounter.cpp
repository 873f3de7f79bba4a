/*
 * Queues drink plates, feeds them one at a time to the bar blender and keeps the finished drinks
 * on a row of places. AddOrder appends a plate and Update passes the front one on once the blender
 * is idle; finished drinks come back through PlaceDrink, which expects CanPlaceDrink to have been
 * asked first. The counter owns its places, while the plates and the blender are borrowed
 * pointers.
 */
#include "game/world/stations/TBarCounter.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/level/TTrophyCounters.h"
#include "game/core/data/game_tables.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/stations/TItemTray.h"

#include <algorithm>

TBarCounter::TBarCounter(TBarBlender* barBlender, int32_t level, int32_t placeCount)
    : TInteriorObject(kBarCounter, level, 0), m_barBlender(barBlender) {
    // A count of 6 builds 4 places and a count of -1 builds none. The held count also goes to each
    // tray, so the trays are told the number really built.
    const int32_t places = std::clamp(placeCount, 0, kMaxPlaces);
    if (places != placeCount)
        OC50::WriteLog(OC50::TString::Format(
            "Warning: TBarCounter: %d drink places do not fit the counter; %d are built", placeCount, places));
    for (int32_t i = 0; i < places; ++i)
        m_places.push_back(std::make_unique<TItemTray>(kDrinkPlace, i, places));
    if (m_barBlender)
        m_barBlender->SetCounter(this);
}

TBarCounter::~TBarCounter() {
    // The bar blender and the plates are the holder's and already gone.
    m_hoveredPlace = nullptr;
    m_places.clear();
    m_queue.clear();
}

TItemTray* TBarCounter::GetPlace(int32_t index) const {
    return index >= 0 && index < GetPlaceCount() ? m_places[static_cast<size_t>(index)].get() : nullptr;
}

void TBarCounter::AddOrder(TDrinkPlate* plate) {
    if (!plate)
        return;
    plate->Enqueue();
    m_queue.push_back(plate);
}

void TBarCounter::Update(float) {
    if (!m_barBlender || m_barBlender->IsBusy() || m_queue.empty())
        return;
    TDrinkPlate* plate = m_queue.front();
    // The plate is popped before SetOrder runs, so IsQueueEmpty no longer counts it during that
    // call.
    m_queue.pop_front();
    m_barBlender->SetOrder(plate);
}

bool TBarCounter::HitTest(OC50::TVec2 point) {
    m_hoveredPlace = TItemTray::HoverNearest(m_places, point, true);
    return m_hoveredPlace != nullptr;
}

void TBarCounter::OnClick() {
    if (m_hoveredPlace)
        m_hoveredPlace->OnClick();
}

bool TBarCounter::CanPlaceDrink() const {
    // Without places a drink has nowhere to go: it waits in the bar blender.
    if (m_places.empty())
        return false;
    // The last place is left out: with four places a reservation on index 0, 1 or 2 refuses the
    // drink, one on index 3 does not. Writing i + 1 < size keeps the unsigned arithmetic from
    // wrapping, and a single place is accepted without a check.
    for (size_t i = 0; i + 1 < m_places.size(); ++i)
        if (m_places[i]->IsReserved())
            return false;
    return true;
}

void TBarCounter::PlaceDrink(int32_t drinkKind) {
    if (m_places.empty())
        return;
    TItemTray::ShiftIn(m_places, drinkKind);
    TLevelSession* session = TLevelSession::GetInstance();
    if (TTrophyCounters* trophies = session ? session->GetTrophyHolder() : nullptr)
        trophies->AddDrink();
}

bool TBarCounter::FindTray(int32_t kind, int32_t index, int32_t itemKind) {
    return TItemTray::AnyCanGive(m_places, kind, index, itemKind);
}

void TBarCounter::LockAll() {
    Lock();
    for (const auto& place : m_places)
        place->Lock();
}

void TBarCounter::UnlockAll() {
    Unlock();
    for (const auto& place : m_places)
        place->Unlock();
}

void TBarCounter::SetLocks(int32_t kind, int32_t index, bool locked) {
    // The counter compares the kind alone and ignores the index; the places are tried in either
    // case.
    if (kind == GetType()) {
        if (locked)
            Lock();
        else
            Unlock();
    }
    TItemTray::SetLocksOf(m_places, kind, index, locked);
}

void TBarCounter::LockStation(int32_t kind, int32_t index) { SetLocks(kind, index, true); }

void TBarCounter::UnlockStation(int32_t kind, int32_t index) { SetLocks(kind, index, false); }
