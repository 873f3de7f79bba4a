// The sample effect where the player clicks, through the game's own start-up and message hook: a
// click starts "fx/sparkle.lua" at the pointer and still reaches the window under it; effects play
// on the frames that follow, on a clock that moves 16 ms a frame (however slowly frames come).
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/TParticleCollection.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "platform/os/os_clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include "game/app/TClickSparkles.h"
#include "game/app/TGame.h"
#include "game/app/game_entry.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

namespace {

using namespace qzgametest;

OC50::TWindow* MenuWindow(const char* name) {
    OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
    return top ? top->FindChild(name, -1) : nullptr;
}

void ClickAt(const OC50::TPoint& point) {
    OC50::TWindowEvent event;
    event.point = point;
    for (const int kind : {OC50::TWindowEvent::Move, OC50::TWindowEvent::LeftDown, OC50::TWindowEvent::LeftUp}) {
        event.kind = kind;
        GameMessageHook(&event);
    }
}

std::atomic<std::uint64_t> gClickNow{0};

class ClickSparklesTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }
};

TEST_F(ClickSparklesTest, AClickStartsTheSampleEffectAndStillPressesTheButton) {
    Probe probe;
    probe.afterInit = [] {
        gClickNow = qzos::MonotonicMs() + 1000;
        qzos::SetMonotonicSource([] { return gClickNow.load(); });
    };
    size_t effects = 0;
    size_t effectsAfterFrames = 0;
    int particles = 0;
    std::string players;
    probe.steps.push_back([] {
        gClickNow += 16;
        return MenuWindow("options") != nullptr;
    });
    probe.steps.push_back([&] {
        const OC50::TRect area = MenuWindow("options")->GetGlobalRect();
        ClickAt(OC50::TPoint(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2));
        effects = TClickSparkles::Get() ? TClickSparkles::Get()->GetEffectCount() : 0;
        return true;
    });
    probe.steps.push_back([&, frames = 0]() mutable {
        gClickNow += 16;
        if (++frames < 10) return false;
        effectsAfterFrames = TClickSparkles::Get()->GetEffectCount();
        particles = TClickSparkles::Get()->GetParticleCount();
        // The press reached the button: its dialog is up.
        players = MenuWindow("mutebox") ? "options dialog" : "no dialog";
        return true;
    });
    // Clicks beyond the cap start nothing (made on the options dialog's title, as the dialog is
    // up: a click outside it reaches nothing and is not marked).
    probe.steps.push_back([&] {
        const OC50::TRect title = MenuWindow("title")->GetGlobalRect();
        for (int i = 0; i < 40; ++i) ClickAt(OC50::TPoint(title.left + 5 + i, title.top + 5));
        EXPECT_EQ(TClickSparkles::Get()->GetEffectCount(), TClickSparkles::kMaxEffects);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(effects, 1u);
    EXPECT_EQ(effectsAfterFrames, 1u);
    EXPECT_GE(particles, 24);
    EXPECT_EQ(players, "options dialog");
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("TLuaParticleSystem")) << Log();
}

// The veil a level fades out under covers the click effects too: sparkles of a click in play,
// still flying as the level fades out, show through the black no brighter than the level does.
TEST_F(ClickSparklesTest, AClicksSparklesFadeOutUnderTheLevelsVeil) {
    Probe probe;
    probe.realDisplay = true;
    float drawnAlpha = -1.0f;
    probe.afterDraw = [&drawnAlpha] {
        TGame* game = LevelWindow();
        drawnAlpha = game ? game->GetFadeAlpha() : -1.0f;
    };
    AddLevelSteps(probe);
    probe.steps.push_back([] {
        gClickNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gClickNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        ClickAt(OC50::TPoint(512, 160));
        return true;
    });
    probe.steps.push_back([frames = 0]() mutable {
        gClickNow += 16;
        return ++frames == 4;
    });
    probe.steps.push_back([] {
        LuaDo("SendGameMessage('restart_level')");
        return true;
    });
    int particles = 0;
    probe.steps.push_back([&particles] {
        gClickNow += 16;
        particles = TClickSparkles::Get()->GetParticleCount();
        return LevelWindow()->GetFadeAlpha() >= 0.75f;
    });
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    EXPECT_GT(particles, 0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_GE(drawnAlpha, 0.75f);
    ASSERT_LT(drawnAlpha, 1.0f);
    // The veil is the sample's black box (20, 20, 20) over everything at that alpha.
    const int brightest = int(std::ceil((1.0f - drawnAlpha) * 255.0f + drawnAlpha * 20.0f)) + 3;
    int over = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t pixel = frame.At(x, y);
            const int channel = std::max({int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)});
            over += channel > brightest ? 1 : 0;
        }
    EXPECT_EQ(0, over) << "pixels brighter than " << brightest << " at alpha " << drawnAlpha;
}

}  // namespace
