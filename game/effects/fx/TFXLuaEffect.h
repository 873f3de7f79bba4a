#pragma once
// A particle effect written in Lua (mood sparkles, fruit gathering, bursts), run by an effect
// sprite on the shared effect task, which it puts on the game timer's clock, so every effect
// sprite of the level pauses with the game. It is done once its script declares itself done. A
// script that does not load, or raises (while loading or in its Update), ends the effect at once;
// one still running after kMaxSeconds of game time is ended: its level or mini-game waits for it.
// Each names the script in one "Warning: " line a level, with the data file's element that named
// the script when one did.

#include "core/foundation/TString.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/sprites/TFxSprite.h"

#include "game/core/data/data_element.h"

class TFXLuaEffect : public TFXGameEffect {
public:
    // The longest a level's particle effect runs; the sample's last about a second.
    static constexpr float kMaxSeconds = 10.0f;

    // The script is a file name below the asset folder, such as "fx/mood_up.lua"; `source` the
    // element of a data file that gave it, if one did.
    TFXLuaEffect(float x, float y, const OC50::TString& script, int32_t layer, TDataElement source = nullptr);
    ~TFXLuaEffect() override;

    void Update() override;
    // Whatever the argument, the particle system ends too.
    void SetDone(bool done) override;

    const TFxSpritePtr& GetSprite() const { return m_sprite; }
    const OC50::TString& GetScript() const { return m_script; }

private:
    // The script raised: named once, the effect done.
    void EndForError();
    // The line of what the script did.
    void Warn(const char* what);

    TFxSpritePtr m_sprite;
    OC50::TString m_script;
    // The file, element and text that named the script; empty for a script the game names.
    OC50::TString m_source;
    float m_seconds = 0.0f;
};
