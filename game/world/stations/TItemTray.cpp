/*
 * Keeps at most one waiting item per place and gives it to the waiter when she visits. A click
 * reserves the place and queues her; StartTask runs straight into FinishTask, which empties the
 * place if her tray takes the item. The functions that take a span work on a whole row: ShiftIn
 * puts a new item at the front and pushes the others along, with MovePickUps sending the queued
 * visits after their items, while the rest find the hovered place, ask for an item or set locks.
 */
#include "game/world/stations/TItemTray.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"

#include "game/core/data/data_element.h"

#include <cmath>

namespace {

// Where a place is hit-tested to switch its highlight off.
const OC50::TVec2 kTrayFarPoint(10000.0f, 10000.0f);

TCharacterHolder* TrayCharacters() {
    TLevelSession* session = TLevelSession::GetInstance();
    return session ? session->GetCharacterHolder() : nullptr;
}

} // namespace

TItemTray::TItemTray(int32_t kind, int32_t index, int32_t placeCount)
    : TStation(1, index), m_kind(kind), m_placeCount(placeCount) {
    LoadFromXml(GetStationConfig(kind, 1, index, 0));
}

TItemTray::~TItemTray() = default;

OC50::TVec2 TItemTray::PositionForCount(TDataElement element, int32_t count, OC50::TVec2 fallback,
                                        const char* owner, int32_t index) {
    // A count of 2 reads "position02", so a place can stand elsewhere depending on how many places
    // were bought.
    const OC50::TString name = OC50::TString::Format("position%02d", int(count));
    if (element && element->Has(name.CStr()))
        return RangedPlace(element, name.CStr());
    OC50::WriteLog(OC50::TString::Format("Warning: %s %d has no \"%s\"; it stands at its \"position\"", owner,
                                         int(index + 1), name.CStr()));
    return fallback;
}

void TItemTray::LoadFromXml(TDataElement element) {
    TStation::LoadFromXml(element);
    // Without its element the base named it; the place stays empty-handed where it is.
    if (!element)
        return;
    OC50::TVec2 position = GetPosition();
    // Other kinds keep the position the base part loaded.
    if (m_kind == kJuicePlace)
        position = PositionForCount(element, m_placeCount, position, "TItemTray: juice place", GetIndex());
    SetPosition(position);
    SetLayer(GetLayer());
    if (TDataElement item = element->FirstChildElement("item")) {
        m_itemOffset = RangedPlace(item, "position");
        m_itemScale = RangedScalePair(item, "scale");
        m_itemLayerOffset = RangedLayer(item, "layer");
    }
    // Optional: a place without it shows nothing while an item waits.
    m_fx = GetGraphics() ? GetGraphics()->FindElement(OC50::TString("fx_item")) : nullptr;
}

int32_t TItemTray::GetProducedItemMask() { return m_item ? m_item->GetType() : 0; }

bool TItemTray::CanGiveItem(int32_t itemKind) { return m_item && m_item->GetType() == itemKind; }

void TItemTray::SetItem(int32_t itemKind) {
    // The old item goes first, even when the new one is of the same kind, so its effect stops and
    // starts afresh. Kind 0 just empties the place.
    if (m_item) {
        m_item.reset();
        if (m_fx)
            m_fx->Stop(-1);
    }
    if (itemKind == 0)
        return;
    m_item = std::make_unique<TItem>(GetPosition() + m_itemOffset, itemKind);
    m_item->SetScale(m_itemScale);
    m_item->SetLayer(SaturateToInt32(int64_t(GetLayer()) + m_itemLayerOffset));
    if (m_fx)
        m_fx->Play(OC50::TString("main"), -1);
}

bool TItemTray::HitTest(OC50::TVec2 point) {
    bool hit = !IsLocked() && TObject::HitTest(point);
    if (m_item) {
        if (hit) {
            // Tested at its own spot, the item lights up with the place.
            const OC50::TVec2& at = m_item->GetPosition();
            m_item->HitTest(OC50::TVec2(std::trunc(at.x), std::trunc(at.y)));
        } else if (!IsLocked()) {
            // An item may reach beyond its place's own area, so a hit on the item alone also
            // counts as a hit on the place and lights both.
            hit = m_item->HitTest(point);
        } else {
            // A locked place lights nothing, its item included.
            m_item->SetHighlight(false, 1.0f);
        }
    }
    if (TGraphics* graphics = GetGraphics())
        graphics->SetHighlight(hit, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    return hit;
}

void TItemTray::OnClick() {
    if (IsLocked())
        return;
    // Set before queueing, because FinishTask clears it: a visit that ended inside the call would
    // otherwise leave the place reserved.
    m_reserved = true;
    EnqueueForWaiter();
}

void TItemTray::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TItemTray::FinishTask() {
    TWaiter* waiter = LevelWaiter();
    if (m_item && waiter) {
        // When her tray refuses the item it stays here for a later visit. The visit ends either
        // way, and so does the reservation, which is one flag however many visits are queued.
        if (waiter->TakeItem(m_item->GetType())) {
            m_item.reset();
            if (m_fx)
                m_fx->Stop(-1);
        } else {
            SignalTrayFull();
        }
    }
    m_reserved = false;
    TStation::FinishTask();
}

void TItemTray::MovePickUps(TItemTray& from, TItemTray* to) {
    // One count per pick-up, so that counts and pointers match the waiter's queue and walk. The
    // counts move before the queue: a waiter who stands at the new place already starts its task
    // as her target changes.
    const int32_t pickUps = from.GetTaskCount();
    for (int32_t k = 0; k < pickUps; ++k) {
        from.Dequeue();
        if (to)
            to->Enqueue();
    }
    // The reservation goes with the visit it waits for: no visit ends it here any more.
    if (to)
        to->m_reserved = to->m_reserved || from.m_reserved;
    from.m_reserved = false;
    // The queue changes last. The waiter may start the task at the new place at once, and its end
    // clears the reservation there; a flag copied afterwards would stay set with no visit to end
    // it.
    if (TCharacterHolder* characters = TrayCharacters()) {
        if (to)
            characters->ReplaceInQueue(&from, to);
        else
            characters->RemoveFromQueue(&from);
    }
}

void TItemTray::ShiftIn(std::span<const std::unique_ptr<TItemTray>> places, int32_t itemKind) {
    const size_t n = places.size();
    if (n == 0)
        return;
    // Finds the first empty place, or stops at the last one without testing it. With A, B, empty,
    // D it gives 2: B and A move up one, the new item takes place 0 and D stays. With all four
    // full it gives 3, and D is replaced. A single place gives 0 and is simply overwritten,
    // keeping its queued visits.
    size_t full = 0;
    while (full < n - 1 && places[full]->GetItem())
        ++full;
    if (full > 0) {
        TItemTray& last = *places[n - 1];
        // Its item is about to be replaced: nobody fetches it any more.
        if (full == n - 1 && last.HasQueuedTasks())
            MovePickUps(last, nullptr);
        // Runs from the back so that each item is read before its place is overwritten, and so
        // that a place has passed its own visits on before it receives those of its neighbour.
        for (size_t j = full; j >= 1; --j) {
            TItemTray& to = *places[j];
            TItemTray& from = *places[j - 1];
            // The item has to arrive before the visits do: a waiter already standing there may
            // start at once and would find nothing to take.
            to.SetItem(from.GetProducedItemMask());
            if (from.HasQueuedTasks())
                MovePickUps(from, &to);
        }
    }
    places[0]->SetItem(itemKind);
}

TItemTray* TItemTray::HoverNearest(std::span<const std::unique_ptr<TItemTray>> places, OC50::TVec2 point,
                                  bool allowHit) {
    TItemTray* hovered = nullptr;
    float nearest = 0.0f;
    for (const auto& place : places) {
        if (!allowHit || !place->HitTest(point))
            continue;
        // Squared distances are enough for comparing: offsets of (3, 4) and (0, 6) give 25 and 36,
        // so the first place wins. On a tie the earlier place in the row is kept.
        const OC50::TVec2 away = place->GetPosition() - point;
        const float distance = away.x * away.x + away.y * away.y;
        if (!hovered || distance < nearest) {
            hovered = place.get();
            nearest = distance;
        }
    }
    // The others go dark, as the holder's objects do.
    for (const auto& place : places)
        if (place.get() != hovered)
            place->HitTest(kTrayFarPoint);
    return hovered;
}

bool TItemTray::AnyCanGive(std::span<const std::unique_ptr<TItemTray>> places, int32_t kind, int32_t index,
                           int32_t itemKind) {
    for (const auto& place : places) {
        // Kind and index each have a wildcard that lets every place through; an empty row gives
        // false.
        if (kind != TStationHolder::kAnyKind && place->GetType() != kind)
            continue;
        if (index != TStationHolder::kAnyIndex && place->GetIndex() != index)
            continue;
        if (place->CanGiveItem(itemKind))
            return true;
    }
    return false;
}

void TItemTray::SetLocksOf(std::span<const std::unique_ptr<TItemTray>> places, int32_t kind, int32_t index,
                           bool locked) {
    for (const auto& place : places) {
        // Only the index has a wildcard here; the kind must match exactly.
        if (place->GetType() != kind || (index != TStationHolder::kAnyIndex && place->GetIndex() != index))
            continue;
        if (locked)
            place->Lock();
        else
            place->Unlock();
    }
}
