/*
 * Runs a cycle of two states. While charging, Update copies the level's bonus fraction into the
 * bar and switches to ready once it reaches 1; while ready, it steps the glow's pulse instead. A
 * click queues the waiter, and her arrival sets off the fireworks, empties the bonus and returns
 * to charging, where the spray timer started by that visit runs down. Update, HitTest and OnClick
 * share the glow phase, so each has to respect the phases the others set.
 */
#include "game/world/stations/TSalute.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/level/TTrophyCounters.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kSaluteFile = "config/{world}/o_salute.xml";
// The task kind "use_salute".
constexpr int32_t kUseSaluteTask = 6;

// Held to 0..60 s (named); 0 lasts no time.
float GlowSeconds(TDataElement element, const char* name) {
    return RangedSeconds(element, name);
}

} // namespace

TSalute::TSalute(int32_t level) : TStation(level, 0) {
    LoadFromXml(GetStationConfig(kSalute, level, 0, 0));
    TDataElement root = TResourceManager::FindConfigRoot(kSaluteFile);
    m_glow.SetTimes(GlowSeconds(root, "hl_fade_in_time"), GlowSeconds(root, "hl_active_time"),
                    GlowSeconds(root, "hl_fade_out_time"), GlowSeconds(root, "hl_hidden_time"));
    // Below 0 the sprays would never stop: they stop at the next update, as with 0.
    m_activeTime = GlowSeconds(root, "time_active");
}

int32_t TSalute::GetType() { return kSalute; }

void TSalute::LoadFromXml(TDataElement element) {
    TStation::LoadFromXml(element);
    // The bar stays shown as the charge meter.
    ShowProgress(0.0f, false);
    SetPosition(GetPosition());
    SetLayer(GetLayer());
    const OC50::TString owner("TSalute");
    m_empty = TGraphics::FindElementOrWarn(GetGraphics(), "salute_empty", owner);
    m_ready = TGraphics::FindElementOrWarn(GetGraphics(), "salute_ready", owner);
    m_sparkle = TGraphics::FindElementOrWarn(GetGraphics(), "fx_ready", owner);
    // Comes last, because entering the state shows and hides the elements found above.
    SetState(kCharging);
}

void TSalute::SetState(int32_t state) {
    if (state == kCharging) {
        if (m_empty)
            m_empty->ShowAndPlay();
        if (m_ready)
            m_ready->StopAndHide();
        if (m_sparkle)
            m_sparkle->Stop(-1);
        SetGlowPhase(TGlowFade::kFadeOut);
        m_glowWanted = false;
    } else if (state == kReady) {
        // Only a real change into ready plays the sound; setting ready again repeats the visuals
        // alone.
        if (m_state != kReady)
            PlayGameSound("audio/sfx/firework_ready.ogg");
        if (m_ready)
            m_ready->ShowAndPlay();
        if (m_sparkle)
            m_sparkle->Play(OC50::TString("main"), -1);
        if (m_empty)
            m_empty->StopAndHide();
        SetGlowPhase(TGlowFade::kFadeIn);
        m_glowWanted = true;
    }
    m_state = state;
}

void TSalute::SetGlowPhase(int32_t phase) {
    m_glow.SetPhase(phase);
    // Update does not step a glow that is off, so the highlight is cleared here; otherwise the
    // last glow level would stay lit.
    if (m_glow.GetPhase() == TGlowFade::kOff)
        if (TGraphics* graphics = GetGraphics())
            graphics->SetHighlight(false, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

void TSalute::Update(float seconds) {
    // A step that is no number would leave the timers no number for good.
    if (std::isnan(seconds))
        seconds = 0.0f;
    if (m_state == kCharging) {
        // Below 0 the sprays are over and this is skipped. With 2 s set and steps of 1.5 s the
        // timer goes to 0.5 and then to -1, and at that second step the guests are told to stop.
        if (m_sprayTimer >= 0.0f) {
            m_sprayTimer -= seconds;
            if (m_sprayTimer <= 0.0f) {
                TLevelSession* session = TLevelSession::GetInstance();
                if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
                    for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table)
                        if (TCustomer* guest = characters->GetTableCustomer(table))
                            guest->StopSaluteSpray();
            }
        }
        TLevelSession* session = TLevelSession::GetInstance();
        TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
        const float charge = tasks ? tasks->GetBonusFraction() : 0.0f;
        ShowProgress(charge, false);
        if (charge >= 1.0f)
            SetState(kReady);
        return;
    }
    // Steady is the pointer's hold on the glow and off is what a click leaves; the pulse must not
    // move in either.
    if (m_state != kReady || GetGlowPhase() == TGlowFade::kSteady || GetGlowPhase() == TGlowFade::kOff)
        return;
    m_glow.Step(seconds, m_glowWanted);
    if (TGraphics* graphics = GetGraphics())
        graphics->SetHighlight(true, GetGlowLevel(), OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

bool TSalute::HitTest(OC50::TVec2 point) {
    const bool hit = !IsLocked() && m_state == kReady && TObject::HitTest(point);
    // Away from the pointer this drops the pulse's highlight, and the next Update lights it again
    // at the current level unless a click has ended the pulse.
    if (TGraphics* graphics = GetGraphics())
        graphics->SetHighlight(hit, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Off is left alone both ways: after a click, moving the pointer about does not bring the
    // pulse back.
    if (hit && GetGlowPhase() != TGlowFade::kOff)
        SetGlowPhase(TGlowFade::kSteady);
    else if (!hit && GetGlowPhase() == TGlowFade::kSteady)
        SetGlowPhase(TGlowFade::kFadeIn);
    return hit;
}

void TSalute::OnClick() {
    if (IsLocked() || m_state != kReady)
        return;
    EnqueueForWaiter();
    SetGlowPhase(TGlowFade::kOff);
}

void TSalute::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TSalute::FinishTask() {
    // A visit that arrives while charging, such as the second of two queued ones, fires nothing
    // and spends nothing but still reports its end.
    if (m_state == kReady) {
        TLevelSession* session = TLevelSession::GetInstance();
        if (TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr)
            effects->AddFireworksFx(GetPosition(), GetLevel());
        SetState(kCharging);
        if (TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr) {
            // Adding the negated bonus brings it to 0, as 40 and -40 do. Left full, it would make
            // the next Update read a charge of 1 and turn the salute ready at once.
            tasks->AddBonus(-tasks->GetBonus());
            tasks->UpdateTask(kUseSaluteTask, 1);
        }
        if (TTrophyCounters* trophies = session ? session->GetTrophyHolder() : nullptr)
            trophies->AddSalute();
        // Counted down by the charging branch of Update, so it runs only now that the state has
        // changed.
        m_sprayTimer = m_activeTime;
    }
    TStation::FinishTask();
}
