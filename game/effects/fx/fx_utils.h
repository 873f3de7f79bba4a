#pragma once
// What the game effects share: their frame times, their parameter elements and the guards
// that keep what a configuration file holds from reaching a transform as a NaN.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/core/data/data_ranges.h"

#include <cstdint>

#include "game/core/data/data_element.h"

// The level's and the mini-game's effect parameters.
constexpr const char* kLevelFxParams = "config/fx_params.xml";
constexpr const char* kMiniGameFxParams = "config/minigame/fx_params.xml";

// The seconds of the last frame of the UI or the game timer; 0 without the game's globals.
float FxUITime();
float FxGameTime();

// The child of "effects" of the cached document with that name; null with one "Warning: " line a
// level naming the file, its root's text and the element asked for (the caller names itself).
TDataElement FindFxElement(const char* file, const char* name, const char* caller);

// The attribute as a float; missing, empty or not a finite number reads 0.
float FxAttributeFloat(TDataElement element, const char* name);
// Seconds of an effect's timing (a delay, a duration, a fade), held to 0..kMaxFxSeconds: no
// finite number reads 0, each value held is named once (data_ranges). A level waits for its
// effects: no timing may keep it for long, nor wait for ever below 0. The sample's longest lasts
// 2.2 s.
constexpr float kMaxFxSeconds = 20.0f;
// The effect parameters' ranges: speeds in px/s (the sign picks the way), an arc's bend (its
// height over half the way), turns in radians a second, a wobble's reach in px.
constexpr TDataRange kFxSpeed{-10000.0, 10000.0};
constexpr TDataRange kFxSteepness{-10.0, 10.0};
constexpr TDataRange kFxTurnSpeed{-100.0, 100.0};
constexpr TDataRange kFxSwing{-1000.0, 1000.0};
float FxSeconds(TDataElement element, const char* name);
// A value that is not a finite number becomes the fallback.
float FiniteOr(float value, float fallback);
// A point with a coordinate that is not a finite number becomes the fallback.
OC50::TVec2 FiniteOr(const OC50::TVec2& value, const OC50::TVec2& fallback);

// Identity, then the uniform scale, then the turn, then the translation row; values that are no
// finite number are taken as 1, 0 and the origin, so the transform never holds a NaN.
void SetFxTransform(const OC50::TSpritePtr& sprite, float scale, float angle, const OC50::TVec2& position);

// The rise and fade of the flying images and texts, on the UI timer: 0.1 s fading in, 1 s held,
// then 2 s of which the first third of a second fades out.
class TFxFlyFade {
public:
    enum EPhase : int32_t { kFadeIn = 0, kHold = 1, kFadeOut = 2 };
    static constexpr float kRiseSpeed = 40.0f;

    // One frame; true in the frame the fade ends.
    bool Step(float dt);

    float GetAlpha() const { return m_alpha; }
    int32_t GetPhase() const { return m_phase; }
    float GetTimer() const { return m_timer; }

private:
    float m_alpha = 0.0f;
    int32_t m_phase = kFadeIn;
    float m_timer = 0.0f;
};

// The fade in, the time shown and the fade out of the pulsing text and the animation, on the
// game timer. Fade times of no length (or no number) fade at once; the alpha stays in 0..1.
class TFxShowFade {
public:
    enum EState : int32_t { kFadeIn = 0, kShown = 1, kFadeOut = 2 };

    TFxShowFade(float fadeInTime, float fadeOutTime);

    // One frame of a fade (nothing while shown); true in the frame the fade-out ends.
    bool Step(float dt);
    void StartFadeOut();

    int32_t GetState() const { return m_state; }
    float GetAlpha() const;

private:
    int32_t m_state = kFadeIn;
    float m_fadeInTime;
    float m_fadeOutTime;
    float m_timer;
    float m_alpha = 0.0f;
};
