#pragma once
// A run of the game through its own start-up into a level whose play moves on the test's own
// clock: 100 ms a frame while a step waits for a condition, 16 ms for a frame of input.
#include "game/GameRun.h"
#include "game/LevelLayout.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/player/TStoreState.h"
#include "game/core/player/player_progress.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"
#include "platform/os/os_clock.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace qzgametest {

class ClockedLevelRun : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        TSoundPlayer::SetPlayObserver(nullptr);
        GameRun::TearDown();
    }

    static TStationHolder& Stations() { return *TAppLevelSession::Get()->GetStationHolder(); }
    static TCharacterHolder& Characters() { return *TAppLevelSession::Get()->GetCharacterHolder(); }
    static TWaiter& Waiter() { return *Characters().GetWaiter(); }
    // The side she holds her tray cloud on, as it is drawn: mirrored to her left.
    static bool CloudDrawnLeft() { return qzgametest::CloudDrawnLeft(Waiter()); }
    // The first listed object of the kind, as the type the test wants.
    template <class T>
    static T* Find(int32_t kind) {
        for (const auto& object : Stations().GetObjects())
            if (object->GetType() == kind)
                return dynamic_cast<T*>(object.get());
        return nullptr;
    }
    // The sea traffic behind the bar draws from the game's random numbers: seeded, a drawn frame
    // is the same in every run.
    static void SeedSea(Probe& probe) {
        probe.afterInit = [] { TGlobals::GetInstance()->GetRandom().Seed(7); };
    }

    // Every word of the world's "max_store_state" bought, for the level about to start.
    static void BuyEverything() {
        TiXmlDocument* file =
            TResourceManager::GetInstance()->GetXmlDocument(OC50::TString("config/{world}/store_state.xml"));
        const TiXmlElement* root = file ? file->RootElement() : nullptr;
        TStoreState everything;
        everything.LoadFromXml(root ? root->FirstChildElement("max_store_state") : nullptr);
        SetStoreState(everything);
    }

    // The test's clock, in milliseconds.
    static std::atomic<uint64_t>& Now() {
        static std::atomic<uint64_t> now{0};
        return now;
    }
    // From the main menu (where `atMenu` may set what the level starts from) into the level, its
    // play started on the test's clock, the pointer over nothing.
    static void StartClockedLevel(Probe& probe, int level, std::function<void()> atMenu = {}) {
        probe.steps.push_back([level, atMenu] {
            if (!TopModalChild("mainmenu"))
                return false;
            SetLevelNumber(level);
            if (atMenu)
                atMenu();
            return true;
        });
        AddLevelSteps(probe);
        probe.steps.push_back([] {
            Now() = qzos::MonotonicMs();
            qzos::SetMonotonicSource([] { return Now().load(); });
            LuaDo("SendGameMessage('gameplay')");
            SendMouseMove(10, 10);
            return true;
        });
    }
    // Moves the game's time on by 100 ms a frame until the condition holds.
    static void AddUntil(Probe& probe, std::function<bool()> condition) {
        probe.steps.push_back([condition] {
            Now() += 100;
            return condition();
        });
    }
    // Sends the input and moves the game's time on, so the next frame runs an update.
    static void AddInput(Probe& probe, std::function<void()> send) {
        probe.steps.push_back([send] {
            Now() += 16;
            send();
            return true;
        });
    }
    static void AddClick(Probe& probe, int x, int y) {
        AddInput(probe, [x, y] {
            SendClick(x, y);
            SendMouseMove(10, 10);
        });
    }
    // The next frame drawn, into `frame`.
    static void AddCapture(Probe& probe, FrameCapture& capture, qztest::Image& frame) {
        probe.steps.push_back([&capture] {
            capture.Start();
            return true;
        });
        probe.steps.push_back([&capture, &frame] { return capture.Take(frame); });
    }
};

} // namespace qzgametest
