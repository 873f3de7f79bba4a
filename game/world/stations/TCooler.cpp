/*
 * Gives the waiter a glass of water and then refills over a set time. A click queues the cooler,
 * and her arrival runs StartTask and FinishTask in one go. Taking the glass switches to
 * kRefilling, and Update counts down until SetState(kReady) brings the full glass back.
 */
#include "game/world/stations/TCooler.h"

#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TWaiter.h"

#include <algorithm>

TCooler::TCooler(int32_t level) : TStation(level, 0) { LoadFromXml(GetStationConfig(kCooler, level, 0, 0)); }

int32_t TCooler::GetType() { return kCooler; }

int32_t TCooler::GetProducedItemMask() { return item::kWater; }

// The answer depends on the item kind alone and stays true during a refill.
bool TCooler::CanGiveItem(int32_t itemKind) { return itemKind == item::kWater; }

void TCooler::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    m_workTime = RangedSeconds(element, "time_work");
    m_hover = FindHoverElement("cooler");
    // Comes after LoadPlaced because SetState looks its sprites up in the station's graphics.
    SetState(kReady);
}

void TCooler::SetState(int32_t state) {
    TGraphics* graphics = GetGraphics();
    const auto element = [graphics](const char* name) {
        // Missing graphics or elements give null, so the state and timer still change when a
        // sprite is absent.
        return graphics ? graphics->FindElement(OC50::TString(name)) : nullptr;
    };
    TSpriteSystemElement* cooler = element("cooler");
    TSpriteSystemElement* full = element("glass_water");
    TSpriteSystemElement* empty = element("glass_empty");
    if (state == kRefilling) {
        PlayGameSound("audio/sfx/water_cooler_work.ogg");
        m_timeLeft = m_workTime;
        if (cooler)
            cooler->Play(OC50::TString("main"), -1);
        if (full)
            full->StopAndHide();
        if (empty)
            empty->ShowAndPlay();
        ShowProgress(0.0f, true);
    } else if (state == kReady) {
        if (cooler) {
            cooler->Stop(-1);
            cooler->SetFrame(0);
        }
        if (empty)
            empty->StopAndHide();
        if (full)
            full->ShowAndPlay();
        HideProgress();
    }
    m_state = state;
}

void TCooler::Update(float seconds) {
    if (m_state != kRefilling)
        return;
    m_timeLeft -= seconds;
    // No work time fills at once rather than dividing by 0.
    const float fraction = m_workTime > 0.0f ? std::clamp(1.0f - m_timeLeft / m_workTime, 0.0f, 1.0f) : 1.0f;
    ShowProgress(fraction, true);
    if (m_timeLeft <= 0.0f)
        SetState(kReady);
}

void TCooler::OnClick() { EnqueueForWaiter(); }

// The hover element is passed only while ready, so pointing at the cooler does not step it during
// the refill animation.
bool TCooler::HitTest(OC50::TVec2 point) { return HitTestAndStep(point, m_state == kReady ? m_hover : nullptr); }

void TCooler::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TCooler::FinishTask() {
    if (m_state == kReady) {
        TWaiter* waiter = LevelWaiter();
        // With no waiter or a refused item the glass stays full and no refill begins.
        if (waiter && waiter->TakeItem(item::kWater))
            SetState(kRefilling);
        else
            SignalTrayFull();
    }
    // The base class ends the task on every path, including a visit during a refill that yields no
    // water.
    TStation::FinishTask();
}
