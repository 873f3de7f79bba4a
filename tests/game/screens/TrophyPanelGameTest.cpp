// The trophy panel in the running game over level 1: its fade-in, shown time with the OK button
// and fade-out on the UI timer while the game is paused; the developer keys (the next trophy
// shows a panel that pauses the level until OK; after the tips step the next coin awards the
// first tips trophy); the sample panel as drawn on OpenGL; and a panel deleted while its button
// is up takes the button with it.
#include "core/foundation/TString.h"
#include "core/windows/TWindow.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/runtime/TTimer.h"
#include "game/core/player/player_progress.h"
#include "game/screens/trophies/TPanelTrophy.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trophypanelgametest {

using namespace qzgametest;

std::atomic<uint64_t> gTrophyNow{0};

TTrophyHolder* Trophies() {
    TAppLevelSession* session = TAppLevelSession::Get();
    return session ? session->GetTrophies() : nullptr;
}

TPanelTrophy* Panel() { return Trophies() ? Trophies()->GetPanel() : nullptr; }

int32_t GamePauses() { return TGlobals::GetInstance()->GetGameTimer().GetPauseCount(); }

class TrophyPanelGameTest : public GameRun {
protected:
    // Level 1 with its panels shut, in play, cheats on, every sound recorded; from then on the
    // game's clock moves 16 ms before each of the probe's frames.
    void EnterPlay(Probe& probe) {
        probe.afterInit = [this] {
            SetCheats();
            TSoundPlayer::SetPlayObserver([this](const OC50::TString& name) { m_sounds.emplace_back(name.CStr()); });
        };
        probe.afterShutdown = [] {
            TSoundPlayer::SetPlayObserver(nullptr);
            qzos::SetMonotonicSource({});
        };
        AddLevelSteps(probe);
        AddStep(probe, [] { LuaDo("SendGameMessage('gameplay')"); });
        probe.steps.push_back([] {
            if (LevelWindow()->GetState() != TGame::kPlaying)
                return false;
            gTrophyNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gTrophyNow.load(); });
            return true;
        });
    }
    // A step run each frame after the clock moved on.
    static void Each(Probe& probe, std::function<bool()> step) {
        probe.steps.push_back([step] {
            gTrophyNow += 16;
            return step();
        });
    }
    int Sounds(const char* name) const {
        return int(std::count(m_sounds.begin(), m_sounds.end(), std::string(name)));
    }

    std::vector<std::string> m_sounds;
};

// The sample panel: 0.3 s in, 2 s shown, 0.3 s out, counted in frames of 16 ms of UI time while
// the game itself is paused; the holder gives back only its own pause.
TEST_F(TrophyPanelGameTest, ThePanelFadesInStaysAndFadesOutOnTheUiTimerUnderAGamePause) {
    Probe probe;
    EnterPlay(probe);
    int32_t pausesBefore = -1;
    std::vector<std::string> seen;
    float ui = -1.0f, gameTime = 0.0f, shownAt = -1.0f, buttonFrom = -1.0f, buttonTo = -1.0f, finishedAt = -1.0f;
    Each(probe, [&] {
        TGlobals::GetInstance()->SetGamePause(true);
        pausesBefore = GamePauses();
        Trophies()->QueueTrophy(15);
        return true;
    });
    Each(probe, [&] {
        TGlobals* globals = TGlobals::GetInstance();
        if (ui < 0.0f) {
            // The panel's first step comes in the frame after the one that made it.
            if (!Panel())
                return false;
            seen.push_back("made, pauses +" + std::to_string(GamePauses() - pausesBefore));
            ui = 0.0f;
            return false;
        }
        ui += globals->GetUITimer().GetDelta();
        gameTime += globals->GetGameTimer().GetDelta();
        if (shownAt < 0.0f && Panel() && Panel()->GetState() == TPanelTrophy::kShown) {
            shownAt = ui;
            seen.push_back("shown, alpha " + std::to_string(Panel()->GetPanelSprite()->GetDrawSpec().alpha));
        }
        const bool button = TopModalChild("trophy_ok") != nullptr;
        if (button && buttonFrom < 0.0f)
            buttonFrom = ui;
        if (!button && buttonFrom >= 0.0f && buttonTo < 0.0f)
            buttonTo = ui;
        if (Panel())
            return false;
        finishedAt = ui;
        seen.push_back("gone, pauses +" + std::to_string(GamePauses() - pausesBefore));
        TGlobals::GetInstance()->SetGamePause(false);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"made, pauses +1", "shown, alpha 1.000000", "gone, pauses +0"}));
    // Each state ends in the first frame whose step reaches its time.
    EXPECT_NEAR(0.304f, shownAt, 0.001f);
    EXPECT_NEAR(shownAt, buttonFrom, 0.001f);
    EXPECT_NEAR(2.0f, buttonTo - buttonFrom, 0.017f);
    EXPECT_GE(buttonTo - buttonFrom, 2.0f - 0.001f);
    EXPECT_NEAR(0.304f, finishedAt - buttonTo, 0.001f);
    EXPECT_EQ(0.0f, gameTime) << "the game stood still";
    EXPECT_EQ(1, Sounds("audio/sfx/trophy_collected.ogg"));
}

// X shows the next trophy (0 at first): the level pauses and takes no clicks until OK, which
// starts the fade-out at the next step. Shift+6 moves the tips counter to 1000 without a
// trophy; the next coin awards trophy 15 with its panel and sound.
TEST_F(TrophyPanelGameTest, TheDeveloperKeysShowATrophyAndStepTheTipsCounter) {
    Probe probe;
    EnterPlay(probe);
    std::vector<std::string> seen;
    int32_t pausesBefore = -1;
    int framesSinceClick = -1;
    Each(probe, [&] {
        pausesBefore = GamePauses();
        SendKey('X');
        return true;
    });
    Each(probe, [&] {
        if (!Panel())
            return false;
        TAppLevelSession* session = TAppLevelSession::Get();
        seen.push_back("panel, pauses +" + std::to_string(GamePauses() - pausesBefore) + ", input " +
                       (session->IsInputBlocked() ? "blocked" : "open") + ", trophy 0 " +
                       (GetTrophy(0) ? "earned" : "not earned"));
        return true;
    });
    Each(probe, [&] {
        OC50::TWindow* ok = TopModalChild("trophy_ok");
        if (!ok)
            return false;
        const OC50::TRect area = ok->GetGlobalRect();
        SendClick(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
        framesSinceClick = 0;
        return true;
    });
    Each(probe, [&] {
        ++framesSinceClick;
        if (!Panel() || Panel()->GetState() != TPanelTrophy::kFadingOut)
            return false;
        seen.push_back("fading out after " + std::to_string(framesSinceClick) + " frame(s)");
        return true;
    });
    Each(probe, [&] {
        if (Panel())
            return false;
        seen.push_back("gone, pauses +" + std::to_string(GamePauses() - pausesBefore) + ", input " +
                       (TAppLevelSession::Get()->IsInputBlocked() ? "blocked" : "open"));
        SendKey('6', qzwin::kModShift);
        return true;
    });
    Each(probe, [&] {
        seen.push_back("tips " + std::to_string(TTrophyHolder::GetTipsCounter()) + ", queued " +
                       std::to_string(Trophies()->GetQueue().size()) + ", panel " + (Panel() ? "yes" : "no"));
        // What a collected coin's effect hands over.
        TAppLevelSession::Get()->GetTrophyHolder()->AddTips(10);
        return true;
    });
    Each(probe, [&] {
        if (!Panel())
            return false;
        seen.push_back("trophy 15 " + std::string(GetTrophy(15) ? "earned" : "not earned") + ", " +
                       std::to_string(Sounds("audio/sfx/trophy_collected.ogg")) + " sounds");
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"panel, pauses +1, input blocked, trophy 0 not earned",
                                              "fading out after 1 frame(s)", "gone, pauses +0, input open",
                                              "tips 1000, queued 0, panel no", "trophy 15 earned, 2 sounds"}));
    EXPECT_EQ(Log().find("Lua Error"), std::string::npos) << Log();
}

// The sample's panel for the first tips trophy over level 1, as OpenGL draws it.
TEST_F(TrophyPanelGameTest, TheSamplePanelOverLevelOneMatchesItsReviewedImage) {
    Probe probe;
    probe.realDisplay = true;
    EnterPlay(probe);
    Each(probe, [] {
        Trophies()->QueueTrophy(15);
        SendMouseMove(4, 4);
        return true;
    });
    Each(probe, [] { return Panel() && Panel()->GetState() == TPanelTrophy::kShown && TopModalChild("trophy_ok"); });
    FrameCapture capture;
    qztest::Image frame;
    Each(probe, [&capture] {
        capture.Start();
        return true;
    });
    Each(probe, [&capture, &frame] { return capture.Take(frame); });
    EXPECT_EQ(0, Run(probe));
    // The panel, 360 by 280 around the screen's centre.
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 332, 244, 360, 280), QZ_GOLDEN_DIR, "trophy_panel"));
    const std::string log = Log();
    for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

// A panel deleted while its OK button is up (its owner left) takes the button along, so nothing
// calls an owner that is gone. The game's clock moves 16 ms before each of the panel's steps.
TEST_F(TrophyPanelGameTest, APanelDeletedBeforeItsFadeOutRemovesItsButton) {
    Probe probe;
    probe.afterShutdown = [] { qzos::SetMonotonicSource({}); };
    std::unique_ptr<TPanelTrophy> panel;
    std::vector<std::string> seen;
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [&] {
        panel = std::make_unique<TPanelTrophy>(3, 1);
        gTrophyNow = qzos::MonotonicMs() + 1000;
        qzos::SetMonotonicSource([] { return gTrophyNow.load(); });
    });
    Each(probe, [&] {
        // As the panel's owner does, its screen's timer moves the game's timers on first (the
        // menu's own timer takes the time it finds before that).
        TGlobals::GetInstance()->UpdateTimers();
        panel->Update();
        if (!TopModalChild("trophy_ok"))
            return false;
        panel.reset();
        seen.push_back(std::string("deleted, button ") + (TopModalChild("trophy_ok") ? "up" : "gone"));
        return true;
    });
    AddWait(probe, 2);
    AddStep(probe, [&] { seen.push_back(std::string("later, button ") + (TopModalChild("trophy_ok") ? "up" : "gone")); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"deleted, button gone", "later, button gone"}));
}

} // namespace trophypanelgametest
