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

#include <atomic>
#include <cstdint>
#include <string>
#include "game/app/TClickSparkles.h"
#include "game/app/game_entry.h"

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
    // Clicks beyond the cap start nothing.
    probe.steps.push_back([&] {
        for (int i = 0; i < 40; ++i) ClickAt(OC50::TPoint(5 + i, 700));
        EXPECT_EQ(TClickSparkles::Get()->GetEffectCount(), TClickSparkles::kMaxEffects);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_FALSE(probe.timedOut);
    EXPECT_EQ(effects, 1u);
    EXPECT_EQ(effectsAfterFrames, 1u);
    EXPECT_GE(particles, 24);
    EXPECT_EQ(players, "options dialog");
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("TLuaParticleSystem")) << Log();
}

}  // namespace
