/*
 * Wraps a scripted particle sprite as a game effect. The constructor loads the script and hands
 * the sprite to the shared holder, where it stays until the destructor, even when the script did
 * not load. Update turns the particle system's own end into the done flag, while SetDone ends the
 * particle system from outside.
 */
#include "game/effects/TFXLuaEffect.h"

#include "core/foundation/log.h"
#include "game/core/TGlobals.h"
#include "game/core/game_utils.h"
#include "game/effects/TFxSpriteAnimTask.h"
#include "game/effects/TSpriteHolder.h"
#include "game/effects/fx_utils.h"

TFXLuaEffect::TFXLuaEffect(float x, float y, const OC50::TString& script, int32_t layer) {
    m_sprite = TFxSprite::Create(layer, script, nullptr);
    TGlobals* globals = TGlobals::GetInstance();
    if (TFxSpriteAnimTask* task = globals ? TFxSpriteAnimTask::Instance() : nullptr)
        task->SetClock(globals->GetGameTimer().GetClock());
    SetSpritePosition(m_sprite, FiniteOr(OC50::TVec2(x, y), OC50::TVec2()));
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
    if (m_sprite->GetLoadedEffect().IsEmpty()) {
        OC50::WriteLog(
            OC50::TString::Format("Warning: TFXLuaEffect: \"%s\" did not load; the effect ends at once", script));
        // The base version sets the flag alone; this class's own SetDone would also call into the
        // particle system.
        TFXGameEffect::SetDone(true);
    }
}

TFXLuaEffect::~TFXLuaEffect() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXLuaEffect::Update() {
    if (m_sprite->GetParticleSystem().IsDone())
        TFXGameEffect::SetDone(true);
}

void TFXLuaEffect::SetDone(bool done) {
    TFXGameEffect::SetDone(done);
    m_sprite->GetParticleSystem().Done();
}
