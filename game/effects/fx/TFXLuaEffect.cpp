/*
 * Runs one Lua particle script as a game effect. The constructor creates the sprite, which loads
 * the script, and adds it to the sprite holder; Update then watches the particle system for a
 * failure, its own end or too long a run. Each of these sets the base done flag, which the owner
 * polls, and the destructor takes the sprite out of the holder.
 */
#include "game/effects/fx/TFXLuaEffect.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

TFXLuaEffect::TFXLuaEffect(float x, float y, const OC50::TString& script, int32_t layer, TDataElement source)
    : m_script(script), m_source(source ? DataElementPlace(source) : OC50::TString()) {
    // Create returns a sprite even when the script does not load, so m_sprite is not null and the
    // other methods use it unchecked.
    m_sprite = TFxSprite::Create(layer, script, nullptr, source);
    TGlobals* globals = TGlobals::GetInstance();
    if (TFxSpriteAnimTask* task = globals ? TFxSpriteAnimTask::Instance() : nullptr)
        task->SetClock(globals->GetGameTimer().GetClock());
    SetSpritePosition(m_sprite, FiniteOr(OC50::TVec2(x, y), OC50::TVec2()));
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
    // The sprite records its effect name only after a successful load, so an empty name here means
    // that nothing is running.
    if (m_sprite->GetLoadedEffect().IsEmpty()) {
        // A script named by a data file is named by the sprite, with the element.
        if (!source)
            Warn("did not load; the effect ends at once");
        TFXGameEffect::SetDone(true);
    } else if (m_sprite->GetParticleSystem().HasScriptFailed()) {
        EndForError();
    }
}

TFXLuaEffect::~TFXLuaEffect() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXLuaEffect::Update() {
    if (IsDone())
        return;
    OC50::TLuaParticleSystem& particles = m_sprite->GetParticleSystem();
    if (particles.HasScriptFailed()) {
        EndForError();
        return;
    }
    // The script ended by itself, so only the flag is set; the override would tell the particle
    // system to end once more.
    if (particles.IsDone()) {
        TFXGameEffect::SetDone(true);
        return;
    }
    m_seconds += FxGameTime();
    // Only more than the limit ends it: at 0.5 s a frame the 20th update reaches 10.0 and goes on,
    // the 21st ends the effect.
    if (m_seconds > kMaxSeconds) {
        Warn(OC50::TString::Format("ran %g s without ending; it is ended", double(kMaxSeconds)).CStr());
        SetDone(true);
    }
}

void TFXLuaEffect::SetDone(bool done) {
    TFXGameEffect::SetDone(done);
    m_sprite->GetParticleSystem().Done();
}

void TFXLuaEffect::EndForError() {
    Warn("raised a Lua error; the effect ends");
    SetDone(true);
}

void TFXLuaEffect::Warn(const char* what) {
    if (m_source.IsEmpty())
        WriteWarningOnce(OC50::TString::Format("Warning: TFXLuaEffect: \"%s\" %s", m_script, what));
    else
        WarnDataPlace(m_source, OC50::TString::Format("effect \"%s\" %s", m_script, what));
}
