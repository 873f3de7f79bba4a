/*
 * Runs the ice station as a state machine. A visit in kClosed takes a drink and leads through
 * kOpening and kClosing to kWorking; when the timer ends, the finished item is made and the door
 * opens again, this time into kReady. Update advances the states on door animations and time,
 * FinishTask on visits, and SetState applies what goes with the new state. Two members steer the
 * branches: m_finishedItem decides where kOpening leads and m_drinkKind where kClosing leads, so
 * each must be right by the time the door stops.
 */
#include "game/world/stations/TIceSt.h"

#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/items/TItem.h"
#include "game/world/characters/TWaiter.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

namespace {

// "position", "scale" and "layer" of a child element, when there is one.
void ReadItemPlace(TDataElement element, const char* name, OC50::TVec2& offset, OC50::TVec2& scale,
                   int32_t& layer) {
    TDataElement child = element ? element->FirstChildElement(name) : nullptr;
    if (!child)
        return;
    offset = RangedPlace(child, "position");
    scale = RangedScalePair(child, "scale");
    layer = RangedLayer(child, "layer");
}

} // namespace

TIceSt::TIceSt(int32_t index, int32_t level, int32_t boxCount) : TStation(level, index), m_boxCount(boxCount) {
    LoadFromXml(GetStationConfig(kIceBox, level, index, boxCount));
}

TIceSt::~TIceSt() {
    m_finishedItem.reset();
    m_smallItem.reset();
}

int32_t TIceSt::GetType() { return kIceBox; }

void TIceSt::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    ReadItemPlace(element, "item", m_itemOffset, m_itemScale, m_itemLayerOffset);
    ReadItemPlace(element, "small_item", m_smallOffset, m_smallScale, m_smallLayerOffset);
    // Held to 0..60 s (named); 0 works no time at all.
    m_workTime = RangedSeconds(element, "time_work");
    const OC50::TString owner = OC50::TString::Format("TIceSt: ice station %d", int(GetIndex() + 1));
    m_door = TGraphics::FindElementOrWarn(GetGraphics(), "station_open", owner);
    m_work = TGraphics::FindElementOrWarn(GetGraphics(), "station_work", owner);
    m_gauge = TGraphics::FindElementOrWarn(GetGraphics(), "progress", owner);
    // Optional: without it nothing plays while the iced drink waits.
    m_fx = GetGraphics() ? GetGraphics()->FindElement(OC50::TString("fx_item")) : nullptr;
    // SetState has no case for kClosed: just the state is stored, and the elements keep the look
    // they were loaded with.
    SetState(kClosed);
}

int32_t TIceSt::GetProducedItemMask() { return m_finishedItem ? m_finishedItem->GetType() : 0; }

bool TIceSt::CanGiveItem(int32_t itemKind) { return m_finishedItem && m_finishedItem->GetType() == itemKind; }

bool TIceSt::IsDoorMoving() const { return m_door && m_door->IsAnimating(-1); }

std::unique_ptr<TItem> TIceSt::MakeItem(OC50::TVec2 offset, OC50::TVec2 scale, int32_t layerOffset) {
    auto made = std::make_unique<TItem>(GetPosition() + offset, m_drinkKind | item::kIce);
    made->SetScale(scale);
    // The sum is made in 64 bits and then held to the int32_t range, so an extreme layer plus its
    // offset cannot overflow.
    made->SetLayer(SaturateToInt32(int64_t(GetLayer()) + layerOffset));
    return made;
}

void TIceSt::SetState(int32_t state) {
    switch (state) {
    case kOpening:
        if (m_work)
            m_work->StopAndHide();
        if (m_door) {
            m_door->SetVisible(true);
            m_door->Play(OC50::TString("open"), -1);
        }
        break;
    case kClosing:
        if (m_door)
            m_door->Play(OC50::TString("close"), -1);
        break;
    case kWorking:
        PlayGameSound("audio/sfx/fridge_work.ogg");
        m_timer = m_workTime;
        if (m_door)
            m_door->StopAndHide();
        if (m_work)
            m_work->ShowAndPlay();
        // Made from m_drinkKind, which must therefore be set before this state is entered. The
        // small picture stays through the second opening and goes in kReady.
        m_smallItem = MakeItem(m_smallOffset, m_smallScale, m_smallLayerOffset);
        m_smallItem->SetVisible(true);
        if (m_gauge) {
            m_gauge->SetFrame(0);
            m_gauge->SetVisible(true);
        }
        break;
    case kReady:
        if (m_finishedItem) {
            PlayGameSound("audio/sfx/fridge_ready.ogg");
            if (m_gauge)
                m_gauge->SetVisible(false);
            m_smallItem.reset();
            m_finishedItem->SetVisible(true);
        }
        if (m_fx)
            m_fx->Play(OC50::TString("main"), -1);
        break;
    default:
        break;
    }
    m_state = state;
}

void TIceSt::Update(float seconds) {
    switch (m_state) {
    case kClosing:
        // With a drink inside the work starts; after a plain pick-up the station is closed again.
        // A missing door counts as still, so the state then passes at the next update.
        if (!IsDoorMoving())
            SetState(m_drinkKind != 0 ? kWorking : kClosed);
        break;
    case kWorking: {
        m_timer -= seconds;
        // No working time (or a frame time that is no number): the gauge is full and the work
        // ends at once.
        const float done = m_workTime > 0.0f ? std::clamp(1.0f - m_timer / m_workTime, 0.0f, 1.0f) : 1.0f;
        if (m_gauge) {
            // With 9 frames, 4 s of work and 1 s left, done is 0.75 and frame 6 shows. A value
            // that is no number is caught before the cast to int, which has no defined result for
            // it.
            const int32_t last = std::max(m_gauge->GetFrameCount() - 1, 0);
            m_gauge->SetFrame(std::isnan(done) ? last : int32_t(std::trunc(float(last) * done)));
        }
        if (!(m_timer > 0.0f)) {
            // Made before the door opens, because kOpening leads to kReady only when a finished
            // item exists; without it the door would close and the work start over. It stays
            // hidden until kReady.
            m_finishedItem = MakeItem(m_itemOffset, m_itemScale, m_itemLayerOffset);
            m_finishedItem->SetVisible(false);
            SetState(kOpening);
        }
        break;
    }
    case kOpening:
        if (!IsDoorMoving())
            SetState(m_finishedItem ? kReady : kClosing);
        break;
    default:
        break;
    }
}

void TIceSt::OnClick() { EnqueueForWaiter(); }

bool TIceSt::HitTest(OC50::TVec2 point) {
    const bool hit = !IsLocked() && TObject::HitTest(point);
    TGraphics* graphics = GetGraphics();
    if (!graphics)
        return hit;
    // The highlight still tells of the previous call here, as SetHighlight comes after, so the
    // door's frame changes only when the pointer enters or leaves. Frame 1 needs a door of at
    // least two frames.
    if (m_state == kClosed && m_door && m_door->GetFrameCount() > 1) {
        if (hit && !graphics->IsHighlighted())
            m_door->SetFrame(1);
        else if (!hit && graphics->IsHighlighted())
            m_door->SetFrame(0);
    }
    graphics->SetHighlight(hit, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    return hit;
}

void TIceSt::StartTask() {
    TStation::StartTask();
    // kClosing counts as well: until the door has shut a drink can still go in, since Update reads
    // m_drinkKind only when the animation ends.
    if (m_state == kClosed || m_state == kClosing || m_state == kReady)
        FinishTask();
}

// The drink leaves her tray here, so the caller must store the returned kind or it is lost.
// Without a waiter the result is 0, the same as for no fitting drink.
int32_t TIceSt::TakeDrinkFromWaiter() {
    TWaiter* waiter = LevelWaiter();
    const int32_t drink = waiter ? waiter->FindItemForIce() : 0;
    if (drink != 0)
        waiter->RemoveItem(drink);
    return drink;
}

void TIceSt::FinishTask() {
    switch (m_state) {
    case kClosed:
        m_drinkKind = TakeDrinkFromWaiter();
        // The door opens, and closes on the drink: no iced drink waits yet.
        if (m_drinkKind != 0)
            SetState(kOpening);
        break;
    // m_drinkKind still names the drink that was just iced. It is cleared below so that the
    // closing door ends in kClosed; left set, it would start the work again with no new drink
    // inside.
    case kReady: {
        TWaiter* waiter = LevelWaiter();
        // With a full tray a drink goes in first, which frees a slot for the iced one.
        m_drinkKind = 0;
        if (waiter && !waiter->HasFreeTraySlot()) {
            m_drinkKind = TakeDrinkFromWaiter();
            if (m_drinkKind != 0)
                SetState(kClosing);
        }
        if (!waiter || !m_finishedItem)
            break;
        if (waiter->TakeItem(m_finishedItem->GetType())) {
            // Cleared before the next round: an item left here would send the next opening
            // straight to kReady without any work.
            m_finishedItem.reset();
            if (m_fx)
                m_fx->Stop(-1);
            SetState(kClosing);
        } else {
            // A full tray with no drink to swap: the iced drink stays.
            SignalTrayFull();
        }
        break;
    }
    case kClosing:
        // A drink already inside is kept and no second one is taken from her tray.
        if (m_drinkKind == 0)
            m_drinkKind = TakeDrinkFromWaiter();
        break;
    default:
        break;
    }
    TStation::FinishTask();
}
