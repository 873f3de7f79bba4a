#pragma once
// A particle effect of a banner: its script runs from the start with "gActive" false, so it emits
// only from the end of its fade-in to the end of its fade-out; it fades in and out on the UI
// timer like the banner's texts. It puts the shared effect task on the UI timer's clock, so the
// banner's particles run on while the game is paused. The element holds "script", "layer",
// "position" and the two fade times.

#include "game/effects/banners/TFXTimedEffect.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/fx/fx_utils.h"

class TFXTimedLuaEffect : public TFXTimedEffect {
public:
    enum EState : int32_t { kFadeIn = 0, kShown = 1, kFadeOut = 2, kWaiting = 3 };

    explicit TFXTimedLuaEffect(TDataElement element);
    ~TFXTimedLuaEffect() override;

    void Update() override;

    int32_t GetState() const { return IsStarted() ? m_fade.GetState() : kWaiting; }
    const TFxSpritePtr& GetSprite() const { return m_sprite; }

protected:
    void OnStart() override;
    void OnFinish() override;

private:
    void SetActive(bool active);

    TFxSpritePtr m_sprite;
    TFxShowFade m_fade;
};
