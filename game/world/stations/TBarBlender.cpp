/*
 * Blends one ordered drink at a time and hands it to the bar counter. SetOrder keeps the plate and
 * starts the task, StartTask turns the plate's item mask into a drink number, Update counts the
 * time down, and FinishTask places the drink and returns to idle. While blending, the state is the
 * drink number itself, so it also serves as the index into the blend times. The bartender's state
 * is changed along with the blender's when a level has one.
 */
#include "game/world/stations/TBarBlender.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/characters/TBartender.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TDrinkPlate.h"

#include <algorithm>

namespace {

TBartender* LevelBartender() {
    TLevelSession* session = TLevelSession::GetInstance();
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    return characters ? characters->GetBartender() : nullptr;
}

} // namespace

TBarBlender::TBarBlender(int32_t level) : TStation(level, 0) {
    LoadFromXml(GetStationConfig(kBarBlender, level, 0, 0));
}

int32_t TBarBlender::GetType() { return kBarBlender; }

void TBarBlender::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    m_blender = TGraphics::FindElementOrWarn(GetGraphics(), "blender", OC50::TString("TBarBlender"));
    // Entry 0 belongs to no drink; it lets drink numbers from 1 up index the table directly.
    m_blendTimes[0] = 0.0f;
    for (int32_t drink = 1; drink <= kDrinkCount; ++drink) {
        const OC50::TString name = OC50::TString::Format("time_blend%02d", int(drink));
        // Held to 0..60 s (named); 0 makes the drink ready at once, as a missing one does.
        m_blendTimes[drink] = RangedSeconds(element, name.CStr());
    }
    SetState(kIdle);
}

// A number outside the table gives 0 instead of reading past its end.
float TBarBlender::GetBlendTime(int32_t drink) const {
    return drink >= 0 && drink <= kDrinkCount ? m_blendTimes[drink] : 0.0f;
}

void TBarBlender::SetState(int32_t state) {
    if (IsBlending(state)) {
        PlayGameSound("audio/sfx/bar_blender_work.ogg");
        m_timeLeft = m_blendTimes[state];
        if (m_blender)
            m_blender->Play(OC50::TString("main"), -1);
        ShowProgress(0.0f, true);
    } else if (state == kIdle) {
        if (m_blender) {
            m_blender->Stop(-1);
            m_blender->SetFrame(0);
        }
        HideProgress();
        // The plate is forgotten here, so whoever still needs it must use it before going idle, as
        // FinishTask does.
        m_order = nullptr;
    }
    m_state = state;
}

void TBarBlender::SetOrder(TDrinkPlate* plate) {
    m_order = plate;
    if (!plate) {
        // Going idle first drops a blend in progress: FinishTask then finds nothing blending, so
        // it places no drink and plays no ready sound.
        SetState(kIdle);
        FinishTask();
        return;
    }
    StartTask();
}

void TBarBlender::StartTask() {
    TStation::StartTask();
    if (m_state != kIdle)
        return;
    const int32_t drinkKind = m_order ? m_order->GetProducedItemMask() : 0;
    const int32_t drink = drinkKind / item::kDrinkStep;
    // Only a whole multiple of the step that names a known drink is blended: 3 times kDrinkStep
    // gives drink 3. No order gives 0, which ends the task at once.
    if (drinkKind % item::kDrinkStep != 0 || drink < 1 || drink > kDrinkCount) {
        FinishTask();
        return;
    }
    SetState(drink);
    // The bartender's actions 2 to 5 blend drinks 1 to 4.
    if (TBartender* bartender = LevelBartender())
        bartender->SetState(TBartender::kBlendingFirst + drink - 1);
}

void TBarBlender::Update(float seconds) {
    if (!IsBlending(m_state))
        return;
    m_timeLeft -= seconds;
    // Also a time that is no number: the drink is ready.
    if (!(m_timeLeft > 0.0f))
        m_timeLeft = 0.0f;
    const float blendTime = m_blendTimes[m_state];
    // With a blend time of 8 s and 2 s left the bar shows 0.75; a blend time of 0 shows it full
    // and avoids dividing by zero.
    ShowProgress(blendTime > 0.0f ? 1.0f - m_timeLeft / blendTime : 1.0f, true);
    // Until the counter can take it the drink waits here, and the blender stays busy.
    if (m_timeLeft == 0.0f && m_counter && m_counter->CanPlaceDrink())
        FinishTask();
}

void TBarBlender::FinishTask() {
    if (IsBlending(m_state)) {
        PlayGameSound("audio/sfx/bar_blender_ready.ogg");
        if (m_order)
            m_order->Dequeue();
        if (m_counter) {
            // Turns the drink number back into the item kind that StartTask divided, so it has to
            // run while m_state still holds the drink.
            m_counter->PlaceDrink(m_state * item::kDrinkStep);
            // Asked after the drink is placed; the bartender is set to ready only if the counter's
            // queue is empty by then.
            if (m_counter->IsQueueEmpty())
                if (TBartender* bartender = LevelBartender())
                    bartender->SetState(TBartender::kReady);
        }
        // Comes after the plate and the drink number have been used, since it clears both.
        SetState(kIdle);
    }
    TStation::FinishTask();
}
