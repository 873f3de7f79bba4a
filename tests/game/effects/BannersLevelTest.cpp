// The level's banners and fireworks in a level started through the game's own path: earnings
// past the expert value show the goal's banner, then the expert's, and the level ends only once
// both are over; a level that fails shows the time-up banner and plays its sound once; a firework
// over level 2's three seated guests cheers each of them once; and on OpenGL the goal's banner mid-stretch
// and a firework's burst compared with reviewed images.
#include "core/particles/TLuaParticleSystem.h"
#include "game/world/GuestSprites.h"
#include "game/GameRun.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/hints/THintScript.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/player/player_progress.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/fx/TFXFireworks.h"
#include "game/effects/banners/TFXTimedStretchingSprite.h"
#include "game/effects/banners/TFXTimedSystem.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace bannersleveltest {

using namespace qzgametest;
using OC50::TVec2;

std::atomic<uint64_t> gBannersNow{0};
std::vector<std::string> gBannerSounds;

TEffectHolder& Effects() { return *TAppLevelSession::Get()->GetEffectHolder(); }

// Into a level, its play started on the test's clock, the pointer away from everything, every
// sound asked for recorded.
void AddBannerPlaySteps(Probe& probe) {
    AddLevelSteps(probe);
    probe.steps.push_back([] {
        gBannersNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gBannersNow.load(); });
        TSoundPlayer::SetPlayObserver([](const OC50::TString& name) { gBannerSounds.emplace_back(name.CStr()); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        return true;
    });
}

TFXFireworks* FindFireworks() {
    for (TFXGameEffect* effect : Effects().GetEffects())
        if (auto* fireworks = dynamic_cast<TFXFireworks*>(effect))
            return fireworks;
    return nullptr;
}

// Steps of that many 16 ms frames, then one that captures the frame drawn next.
void AddFramesAndCapture(Probe& probe, int frames, FrameCapture& capture, qztest::Image& image) {
    for (int i = 0; i < frames; ++i)
        probe.steps.push_back([] {
            gBannersNow += 16;
            return true;
        });
    probe.steps.push_back([&capture] {
        capture.Start();
        return true;
    });
    probe.steps.push_back([&capture, &image] { return capture.Take(image); });
}

// The log's lines of trouble, but for the third table of level 2, whose station file the sample
// lacks.
std::vector<std::string> TroubleLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        const bool trouble = line.find("ERROR") != std::string::npos || line.find("not found") != std::string::npos ||
                             line.find("Warning: ") != std::string::npos || line.find("Lua Error") != std::string::npos;
        if (trouble && line.find("o_table03.xml") == std::string::npos &&
            line.find("kind 24, level 1, index 2") == std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

size_t CountSound(const std::string& name) {
    return size_t(std::count(gBannerSounds.begin(), gBannerSounds.end(), name));
}

class BannersLevelTest : public GameRun {
protected:
    void TearDown() override {
        TSoundPlayer::SetPlayObserver(nullptr);
        OC50::TLuaParticleSystem::SetFixedRandomKey(nullptr, 0);
        qzos::SetMonotonicSource({});
        gBannerSounds.clear();
        GameRun::TearDown();
    }
    // Level 2, whose third table's guest comes 20 s in.
    static void PlayLevelTwo(Probe& probe) {
        probe.afterInit = [] { SetLevelNumber(2); };
    }
};

TEST_F(BannersLevelTest, EarningsPastTheExpertValueShowTheGoalsBannerThenTheExpertsAndTheLevelEndsOnceIdle) {
    Probe probe;
    std::vector<std::string> phases;
    std::vector<std::string> stretch;
    AddBannerPlaySteps(probe);
    probe.steps.push_back([] {
        TAppLevelSession::Get()->ReachExpert();
        TAppLevelSession::Get()->EndTime();
        return true;
    });
    probe.steps.push_back([&] {
        gBannersNow += 16;
        TAppLevelSession* session = TAppLevelSession::Get();
        if (!session)
            return true;
        TEffectHolder& holder = Effects();
        const std::string phase = session->HasLevelEnded() ? (holder.IsIdle() ? "ended idle" : "ended busy")
                                  : holder.GetGoalEffect()   ? "goal"
                                  : holder.GetExpertEffect() ? "expert"
                                                             : "none";
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
        // The goal's ribbon grows 880 by 168 px/s on its 440 by 84 px picture, its centre kept
        // on its place.
        if (auto* goal = dynamic_cast<TFXTimedSystem*>(holder.GetGoalEffect()); goal && stretch.size() < 3)
            for (const auto& part : goal->GetParts())
                if (auto* ribbon = dynamic_cast<TFXTimedStretchingSprite*>(part.get()); ribbon && ribbon->IsStarted()) {
                    const OC50::TMat3& m = ribbon->GetSprite()->GetDrawSpec().matrix;
                    char line[160];
                    std::snprintf(line, sizeof line, "%gx%g scale %.3f,%.3f at %g,%g", ribbon->GetWidth(),
                                  ribbon->GetHeight(), m[0].x, m[1].y, m[2].x, m[2].y);
                    stretch.push_back(line);
                }
        return session->HasLevelEnded();
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    // The first frame's update ran before the earnings were set. The session asks for both banners
    // in every frame while they are reached: each shows once, and no time-up banner follows.
    EXPECT_EQ((std::vector<std::string>{"none", "goal", "expert", "ended idle"}), phases);
    EXPECT_EQ((std::vector<std::string>{"440x84 scale 0.232,0.232 at 512,120", "440x84 scale 0.264,0.264 at 512,120",
                                        "440x84 scale 0.296,0.296 at 512,120"}),
              stretch);
    EXPECT_EQ(0u, CountSound("audio/sfx/time_is_up.ogg"));
    EXPECT_EQ(std::vector<std::string>(), TroubleLines(Log()));
}

TEST_F(BannersLevelTest, AFailedLevelShowsTheTimeUpBannerAndPlaysItsSoundOnce) {
    Probe probe;
    bool bannerAtEnd = false;
    int bannerFrames = 0;
    AddBannerPlaySteps(probe);
    probe.steps.push_back([] {
        TAppLevelSession::Get()->EndTime();
        return true;
    });
    probe.steps.push_back([&] {
        gBannersNow += 16;
        TAppLevelSession* session = TAppLevelSession::Get();
        if (!session || !session->HasLevelEnded())
            return !session;
        size_t banners = 0;
        for (TFXGameEffect* effect : Effects().GetEffects())
            banners += dynamic_cast<TFXTimedSystem*>(effect) != nullptr;
        bannerAtEnd = banners == 1;
        return true;
    });
    // The banner runs to its end while the level stands ended.
    probe.steps.push_back([&] {
        gBannersNow += 16;
        if (!TAppLevelSession::Get())
            return true;
        ++bannerFrames;
        return Effects().IsIdle();
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(bannerAtEnd);
    // Its ribbon's 2.2 s and its text's 0.2 + 2 s, then 0.5 s of fade-out: about 2.7 s.
    EXPECT_GT(bannerFrames, 160);
    EXPECT_LT(bannerFrames, 180);
    EXPECT_EQ(1u, CountSound("audio/sfx/time_is_up.ogg"));
    EXPECT_EQ(std::vector<std::string>(), TroubleLines(Log()));
}

TEST_F(BannersLevelTest, AFireworkOverThreeSeatedGuestsCheersEachOfThemOnce) {
    Probe probe;
    PlayLevelTwo(probe);
    std::vector<int32_t> moodsBefore, moodsAfter, raisedBy;
    std::vector<bool> sprays;
    size_t bursts = 0;
    int burstFrames = 0;
    AddBannerPlaySteps(probe);
    // 100 ms a frame until the three guests sit.
    probe.steps.push_back([] {
        gBannersNow += 100;
        return TAppLevelSession::Get()->GetCharacterHolder()->GetCustomerCount() == 3;
    });
    probe.steps.push_back([&] {
        TAppLevelSession::Get()->GetStoreState().salute = 1;
        Effects().AddFireworksFx(TVec2(520, 600), 1);
        gBannerSounds.clear();
        return true;
    });
    // 16 ms frames until the rocket bursts; the moods of the frame before are kept.
    probe.steps.push_back([&] {
        TCharacterHolder& characters = *TAppLevelSession::Get()->GetCharacterHolder();
        TFXFireworks* fireworks = FindFireworks();
        if (!fireworks)
            return true;
        std::vector<int32_t> moods;
        for (int32_t table = 0; table < 3; ++table)
            moods.push_back(characters.GetTableCustomer(table) ? characters.GetTableCustomer(table)->GetMood() : -1);
        if (fireworks->GetState() == TFXFireworks::kRising) {
            moodsBefore = moods;
            ++burstFrames;
            gBannersNow += 16;
            return false;
        }
        moodsAfter = moods;
        for (int32_t table = 0; table < 3; ++table)
            if (TCustomer* guest = characters.GetTableCustomer(table)) {
                raisedBy.push_back(guest->GetMoodFromStars());
                sprays.push_back(qzgametest::DrawnSpray(*guest)->IsVisible());
            }
        bursts = fireworks->GetBursts().size();
        return true;
    });
    // The sample's bursts end themselves, and the firework with them.
    probe.steps.push_back([] {
        gBannersNow += 16;
        return FindFireworks() == nullptr;
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    // A frame of no time (the first after it was made), then 6.72 px a frame: past 170 px in the 26th.
    EXPECT_EQ(26, burstFrames);
    ASSERT_EQ(3u, moodsBefore.size());
    ASSERT_EQ(3u, raisedBy.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GT(raisedBy[i], 0) << i;
        EXPECT_EQ(std::min(moodsBefore[i] + raisedBy[i], TCustomer::kMaxMood), moodsAfter[i]) << i;
    }
    EXPECT_EQ((std::vector<bool>{true, true, true}), sprays);
    // Three guests, each with the description's two bursts.
    EXPECT_EQ(6u, bursts);
    EXPECT_EQ(1u, CountSound("audio/sfx/firework01.ogg"));
    EXPECT_EQ(1u, CountSound("audio/sfx/firework_mood_up.ogg"));
    EXPECT_EQ(std::vector<std::string>(), TroubleLines(Log()));
}

TEST_F(BannersLevelTest, TheGoalsBannerMidStretchAndAFireworksBurstOverTheLevel) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image banner, burst;
    probe.afterInit = [] {
        SetLevelNumber(2);
        const uint32_t key[4] = {7, 11, 13, 17};
        OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    };
    // The sea traffic behind the level draws from the game's random numbers, seeded once the
    // menu (whose own sea drew from them) is up.
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [] { TGlobals::GetInstance()->GetRandom().Seed(7); });
    AddBannerPlaySteps(probe);
    probe.steps.push_back([] {
        gBannersNow += 16;
        TAppLevelSession::Get()->ReachGoal();
        return true;
    });
    // 0.32 s: the ribbon at 0.84 of its size, the text fading in, no sparkle yet.
    AddFramesAndCapture(probe, 20, capture, banner);
    // The three guests seated, a rocket from the salute's place; 0.4 s after its burst.
    probe.steps.push_back([] {
        gBannersNow += 100;
        return TAppLevelSession::Get()->GetCharacterHolder()->GetCustomerCount() == 3 && Effects().IsIdle();
    });
    probe.steps.push_back([] {
        TAppLevelSession::Get()->GetStoreState().salute = 1;
        Effects().AddFireworksFx(TVec2(520, 560), 1);
        return true;
    });
    AddFramesAndCapture(probe, 65, capture, burst);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(banner.width, 1024u);
    ASSERT_EQ(burst.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(banner, 262, 50, 500, 140), QZ_GOLDEN_DIR, "banner_goal_stretching"));
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(burst, 320, 100, 400, 360), QZ_GOLDEN_DIR, "fireworks_burst"));
    EXPECT_EQ(std::vector<std::string>(), TroubleLines(Log()));
}

// Level 1 with its tutorial: the bubble in the sky pointing down at the tree's ripe fruit is up
// when the goal is reached, and the goal's banner draws over the bubble and above the guests with
// the bubble still shown (banners over bubbles, the layer table).
TEST_F(BannersLevelTest, TheGoalsBannerOverTheTutorialsBubble) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frame;
    probe.afterInit = [] {
        SetLevelNumber(1);
        const uint32_t key[4] = {7, 11, 13, 17};
        OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    };
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [] { TGlobals::GetInstance()->GetRandom().Seed(7); });
    AddLevelSteps(probe, 1, true);
    probe.steps.push_back([] {
        gBannersNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gBannersNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        return true;
    });
    // The hint waits for the tree's first ripe fruit, then its bubble fades in; the goal comes
    // once the bubble is fully shown.
    probe.steps.push_back([] {
        gBannersNow += 16;
        const THintHolder* hints = TAppLevelSession::Get()->GetHints();
        const THintScript* hint = hints ? hints->GetCurrent() : nullptr;
        const TPanelHint* panel = hint ? hint->GetPanel() : nullptr;
        return panel && panel->GetState() == TPanelHint::kShown;
    });
    probe.steps.push_back([] {
        TAppLevelSession::Get()->ReachGoal();
        return true;
    });
    // 0.8 s: the ribbon stretched to its size, the text shown.
    AddFramesAndCapture(probe, 50, capture, frame);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 0, 0, 740, 470), QZ_GOLDEN_DIR, "banner_goal_over_hint"));
    EXPECT_EQ(std::vector<std::string>(), TroubleLines(Log()));
}

} // namespace bannersleveltest
