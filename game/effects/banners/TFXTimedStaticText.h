#pragma once
// A text of a banner: hidden while it waits its start delay, then it fades in, stands until its
// duration runs out and fades out, on the UI timer. The element is a text style with "label" (a
// string-table key), "layer", "position" and the two fade times.

#include "core/sprites/TTextSprite.h"
#include "game/effects/banners/TFXTimedEffect.h"
#include "game/effects/fx/fx_utils.h"

class TFXTimedStaticText : public TFXTimedEffect {
public:
    enum EState : int32_t { kFadeIn = 0, kShown = 1, kFadeOut = 2, kWaiting = 3 };

    explicit TFXTimedStaticText(TDataElement element);
    ~TFXTimedStaticText() override;

    void Update() override;

    int32_t GetState() const { return IsStarted() ? m_fade.GetState() : kWaiting; }
    const OC50::TTextSpritePtr& GetSprite() const { return m_sprite; }

protected:
    void OnStart() override;
    void OnFinish() override;

private:
    OC50::TTextSpritePtr m_sprite;
    TFxShowFade m_fade;
};
