#pragma once
// A particle effect written in Lua (mood sparkles, fruit gathering, bursts), run by an effect
// sprite on the shared effect task, which it puts on the game timer's clock, so every effect
// sprite of the level pauses with the game. It is done once its script declares itself done; a
// script that does not load is done at once (logged), so it cannot hold its level open.

#include "core/foundation/TString.h"
#include "game/effects/TFXGameEffect.h"
#include "game/effects/TFxSprite.h"

class TFXLuaEffect : public TFXGameEffect {
public:
    // The script is a file name below the asset folder, such as "fx/mood_up.lua".
    TFXLuaEffect(float x, float y, const OC50::TString& script, int32_t layer);
    ~TFXLuaEffect() override;

    void Update() override;
    // Whatever the argument, the particle system ends too.
    void SetDone(bool done) override;

    const TFxSpritePtr& GetSprite() const { return m_sprite; }

private:
    TFxSpritePtr m_sprite;
};
