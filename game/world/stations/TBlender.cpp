/*
 * Runs one juice blender as a state machine driven by Update. StartTask takes a fruit from the
 * waiter and enters kFilled; when the lid animation ends, Update picks the blending state for that
 * fruit and counts its time down. The finished juice stays until the engine reports room, then
 * FinishTask hands it over and returns to kEmpty. SetState is where looks, progress bar and timers
 * change together, and m_fruit must be set before it is called for a filled or blending state.
 */
#include "game/world/stations/TBlender.h"

#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/characters/TWaiter.h"

#include <algorithm>

namespace {

void HideLook(TSpriteSystemElement* element) {
    if (element)
        element->StopAndHide();
}

void ShowLook(TSpriteSystemElement* element) {
    if (element)
        element->ShowAndPlay();
}

// A missing element plays nothing.
bool IsPlaying(TSpriteSystemElement* element) { return element && element->IsAnimating(-1); }

} // namespace

TBlender::TBlender(int32_t index, int32_t level, TBlenderEngine* engine, int32_t blenderCount)
    : TStation(level, index), m_engine(engine), m_blenderCount(blenderCount) {
    // The initialiser list has already stored the blender count, which LoadFromXml needs to choose
    // the position.
    LoadFromXml(GetStationConfig(kBlender, level, index, 0));
}

int32_t TBlender::GetType() { return kBlender; }

void TBlender::LoadFromXml(TDataElement element) {
    TStation::LoadFromXml(element);
    if (element) {
        SetPosition(
            TItemTray::PositionForCount(element, m_blenderCount, GetPosition(), "TBlender: blender", GetIndex()));
        SetLayer(GetLayer());
        const OC50::TString owner = OC50::TString::Format("TBlender: blender %d", int(GetIndex() + 1));
        m_openRed = TGraphics::FindElementOrWarn(GetGraphics(), "blender_open_red", owner);
        m_openYellow = TGraphics::FindElementOrWarn(GetGraphics(), "blender_open_yellow", owner);
        m_workRed = TGraphics::FindElementOrWarn(GetGraphics(), "blender_work_red", owner);
        m_workYellow = TGraphics::FindElementOrWarn(GetGraphics(), "blender_work_yellow", owner);
    }
    // This runs without an element too: the sprite pointers are then null, which the looks code
    // accepts, and the state still starts out empty.
    SetState(kEmpty);
}

int32_t TBlender::GetProducedItemMask() {
    // The juice follows from the state and not from m_fruit, so a filled blender that has not
    // begun blending yields 0.
    if (m_state == kBlendingFirst)
        return TItem::kJuice1;
    return m_state == kBlendingSecond ? TItem::kJuice2 : 0;
}

void TBlender::SetState(int32_t state) {
    m_state = state;
    switch (state) {
    case kEmpty:
        m_fruit = 0;
        HideLook(m_workRed);
        HideLook(m_workYellow);
        HideLook(m_openYellow);
        // The closed lid.
        if (m_openRed) {
            m_openRed->ShowAndPlay();
            m_openRed->SetFrame(0);
        }
        HideProgress();
        break;
    case kFilled:
        HideLook(m_workRed);
        HideLook(m_workYellow);
        if (m_fruit == TItem::kFruit1) {
            ShowLook(m_openRed);
            HideLook(m_openYellow);
        } else if (m_fruit == TItem::kFruit2) {
            ShowLook(m_openYellow);
            HideLook(m_openRed);
        }
        HideProgress();
        break;
    case kBlendingFirst:
    case kBlendingSecond:
        PlayGameSound("audio/sfx/fruit_blender_work.ogg");
        // The full time is kept beside the time left because Update needs both for the bar. A
        // fruit without a time, or no engine, gives 0, and the juice is then ready at the next
        // Update.
        m_blendTime = m_engine ? m_engine->GetBlendTime(m_fruit) : 0.0f;
        m_timeLeft = m_blendTime;
        HideLook(m_openRed);
        HideLook(m_openYellow);
        ShowLook(state == kBlendingFirst ? m_workRed : m_workYellow);
        ShowProgress(0.0f, true);
        break;
    default:
        break;
    }
}

void TBlender::Update(float seconds) {
    if (m_state == kFilled) {
        // A missing lid element counts as not playing, so a lacking sprite cannot hold the blender
        // in this state.
        if (IsPlaying(m_openRed) || IsPlaying(m_openYellow))
            return;
        if (m_fruit == TItem::kFruit1)
            SetState(kBlendingFirst);
        else if (m_fruit == TItem::kFruit2)
            SetState(kBlendingSecond);
        else
            SetState(kEmpty);
        // Leaving here means the seconds of this step are not taken off the blend time that has
        // just been set.
        return;
    }
    if (m_state != kBlendingFirst && m_state != kBlendingSecond)
        return;
    m_timeLeft -= seconds;
    // Also a time that is no number: the juice is ready.
    if (!(m_timeLeft > 0.0f))
        m_timeLeft = 0.0f;
    // With 4 s of blending and 1 s left the bar stands at 1 - 1/4 = 0.75. A blend time of 0 shows
    // a full bar instead of dividing by zero.
    ShowProgress(m_blendTime > 0.0f ? 1.0f - m_timeLeft / m_blendTime : 1.0f, true);
    // Until a place can take it the juice waits here, and the blender stays busy.
    if (m_timeLeft == 0.0f && m_engine && m_engine->CanPlaceJuice())
        FinishTask();
}

void TBlender::StartTask() {
    if (m_state != kEmpty)
        return;
    TWaiter* waiter = LevelWaiter();
    m_fruit = waiter ? waiter->FindFruitForJuice() : 0;
    if (m_fruit == 0) {
        // Still empty here, so FinishTask places no juice but does play the ready sound. A null
        // waiter also ends up in this branch, which is why the pointer needs no check below.
        FinishTask();
        return;
    }
    waiter->RemoveItem(m_fruit);
    SetState(kFilled);
}

void TBlender::FinishTask() {
    // The juice is read before SetState(kEmpty), after which the mask would be 0.
    const int32_t juice = GetProducedItemMask();
    if (juice && m_engine)
        m_engine->PlaceJuice(juice);
    SetState(kEmpty);
    PlayGameSound("audio/sfx/fruit_blender_ready.ogg");
}

void TBlender::SetHover(bool hovered) {
    TGraphics* graphics = GetGraphics();
    if (!graphics)
        return;
    // Comparing with the current highlight limits the lid to one step each time the pointer enters
    // or leaves, although this is called on every hover test. The highlight is therefore updated
    // last. From frame 0 of 10, entering gives min(1, 9) = 1 and leaving gives max(0, 0) = 0. The
    // yellow lid copies the red one's frame so both stay in step.
    if (!IsBusy() && m_openRed && hovered != graphics->IsHighlighted()) {
        const int32_t last = std::max(m_openRed->GetFrameCount() - 1, 0);
        const int32_t frame =
            hovered ? std::min(m_openRed->GetFrame() + 1, last) : std::max(m_openRed->GetFrame() - 1, 0);
        m_openRed->SetFrame(frame);
        if (m_openYellow)
            m_openYellow->SetFrame(frame);
    }
    graphics->SetHighlight(hovered, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
}
