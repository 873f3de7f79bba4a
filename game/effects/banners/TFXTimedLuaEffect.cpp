/*
 * Runs a banner's particle script behind the base class's delay and duration. The base Update
 * decides when OnStart and OnFinish run; m_fade then drives the sprite's alpha, and its state
 * changes switch the script's emission on and off. The effect is done only when the fade-out is
 * over, not when the duration ends.
 */
#include "game/effects/banners/TFXTimedLuaEffect.h"

#include "core/windows/TScript.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TSpriteHolder.h"

using OC50::TString;

TFXTimedLuaEffect::TFXTimedLuaEffect(TDataElement element)
    : TFXTimedEffect(element),
      m_fade(FxSeconds(element, "fade_in_delay"), FxSeconds(element, "fade_out_delay")) {
    m_sprite = TFxSprite::Create(RangedLayer(element, "layer"), element.FileText("script"), nullptr, element);
    TGlobals* globals = TGlobals::GetInstance();
    if (TFxSpriteAnimTask* task = globals ? TFxSpriteAnimTask::Instance() : nullptr)
        task->SetClock(globals->GetUITimer().GetClock());
    SetSpritePosition(m_sprite, RangedPlace(element, "position"));
    SetActive(false);
    // Nothing shows while it waits.
    m_sprite->SetVisible(false);
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXTimedLuaEffect::~TFXTimedLuaEffect() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXTimedLuaEffect::SetActive(bool active) {
    // The script reads the switch as a global of its own; without a script there is nothing to
    // switch.
    if (OC50::TScript* script = m_sprite->GetParticleSystem().GetScript())
        script->DoLuaString(active ? TString("gActive = true;") : TString("gActive = false;"));
}

void TFXTimedLuaEffect::OnStart() {
    TFXTimedEffect::OnStart();
    m_sprite->GetDrawSpec().alpha = 0.0f;
    m_sprite->SetVisible(true);
}

// The base version is left out on purpose of order: it would set the effect done at once, before
// any fade-out.
void TFXTimedLuaEffect::OnFinish() { m_fade.StartFadeOut(); }

void TFXTimedLuaEffect::Update() {
    TFXTimedEffect::Update();
    if (!IsStarted())
        return;
    // The state is taken before the step so that the change from fade-in to shown is seen in the
    // one frame it happens. The comparison needs m_fade's state numbers to agree with this class's
    // enum.
    const int32_t before = m_fade.GetState();
    const bool over = m_fade.Step(FxUITime());
    m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
    // The particles start once fully shown.
    if (before == kFadeIn && m_fade.GetState() == kShown)
        SetActive(true);
    if (!over)
        return;
    SetActive(false);
    m_sprite->SetVisible(false);
    SetDone(true);
}
