// The glow's pulse that customers, monkeys and the fireworks share, where their own tests do not
// reach: a fade of no time turned round, the steady glow, and a phase not in the list.
#include "game/world/items/TGlowFade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowfadetest {

// A phase to set, or a frame of that many seconds.
struct Move {
    int phase;  // -1: a frame
    float seconds;
};

TEST(GlowFadeTest, TurnsRoundFromTheBrightnessShownHoldsSteadyAndTakesOtherPhasesAsOff) {
    struct Case {
        const char* name;
        float times[4];  // fade in, lit, fade out, dark
        std::vector<Move> moves;
        int phase;
        float timer;
        float value;
    };
    const Case cases[] = {
        {"lit, out in no time, in again: still lit",
         {0.4f, 1.0f, 0.0f, 1.0f},
         {{TGlowFade::kLit, 0}, {TGlowFade::kFadeOut, 0}, {TGlowFade::kFadeIn, 0}, {-1, 0.1f}},
         TGlowFade::kLit, 1.0f, 1.0f},
        {"dark, out in no time, in again: fades in from dark",
         {0.4f, 1.0f, 0.0f, 1.0f},
         {{TGlowFade::kDark, 0}, {TGlowFade::kFadeOut, 0}, {TGlowFade::kFadeIn, 0}, {-1, 0.1f}},
         TGlowFade::kFadeIn, 0.3f, 0.25f},
        {"lit, in in no time, out again: fades out from full",
         {0.0f, 1.0f, 0.5f, 1.0f},
         {{TGlowFade::kLit, 0}, {TGlowFade::kFadeIn, 0}, {TGlowFade::kFadeOut, 0}, {-1, 0.1f}},
         TGlowFade::kFadeOut, 0.4f, 0.8f},
        {"off, in in no time, out again: dark at the next frame",
         {0.0f, 1.0f, 0.5f, 1.0f},
         {{TGlowFade::kFadeIn, 0}, {TGlowFade::kFadeOut, 0}, {-1, 0.1f}},
         TGlowFade::kDark, 1.0f, 0.0f},
        {"steady holds at full and a fade in from it starts lit",
         {0.4f, 1.0f, 0.4f, 1.0f},
         {{TGlowFade::kSteady, 0}, {-1, 5.0f}, {TGlowFade::kFadeIn, 0}, {-1, 0.1f}},
         TGlowFade::kLit, 1.0f, 1.0f},
        {"a fade out from steady starts at full",
         {0.4f, 1.0f, 0.4f, 1.0f},
         {{TGlowFade::kSteady, 0}, {TGlowFade::kFadeOut, 0}, {-1, 0.1f}},
         TGlowFade::kFadeOut, 0.3f, 0.75f},
        {"a phase not in the list is off", {0.4f, 1.0f, 0.4f, 1.0f}, {{TGlowFade::kLit, 0}, {9, 0}, {-1, 0.1f}},
         TGlowFade::kOff, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TGlowFade fade;
        fade.SetTimes(c.times[0], c.times[1], c.times[2], c.times[3]);
        for (const Move& move : c.moves) {
            if (move.phase >= 0)
                fade.SetPhase(move.phase);
            else
                fade.Step(move.seconds, true);
        }
        EXPECT_EQ(c.phase, fade.GetPhase()) << c.name;
        EXPECT_NEAR(c.timer, fade.GetTimer(), 1e-5f) << c.name;
        EXPECT_NEAR(c.value, fade.GetValue(), 1e-5f) << c.name;
    }
}

} // namespace glowfadetest
