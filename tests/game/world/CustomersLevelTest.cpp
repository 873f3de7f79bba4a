// Customers in the running game: level 1's first two guests come to tables 1 and 2 on the game's
// own clock, the hints hear each one's states, and the two seated guests are drawn with their
// clouds (the first one's glow lit), figures and mood sprites over the level window on OpenGL and
// compared with a reviewed image.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/TGlobals.h"
#include "game/core/THintCustomerEvent.h"
#include "game/core/THintEvents.h"
#include "game/world/TCharacterHolder.h"
#include "game/world/TCustomer.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace customersleveltest {

using namespace qzgametest;

std::atomic<uint64_t> gCustomersNow{0};
std::vector<std::string> gCustomerEvents;

class LevelCustomerRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        if (sourceKind != THintCustomerEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintCustomerEvent*>(record);
        gCustomerEvents.push_back(std::to_string(event.table) + " " + std::to_string(event.type) + " " +
                                  std::to_string(event.state) + " " + std::to_string(event.request));
    }
};

class RecordedCustomersSession : public TAppLevelSession {
public:
    RecordedCustomersSession() { m_hintHolder = &m_recorder; }
    ~RecordedCustomersSession() override { m_hintHolder = nullptr; }

private:
    LevelCustomerRecorder m_recorder;
};

class CustomersLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        gCustomerEvents.clear();
        GameRun::TearDown();
    }
    static TCharacterHolder& Characters() { return *TAppLevelSession::Get()->GetCharacterHolder(); }
};

TEST_F(CustomersLevelTest, TwoSeatedGuestsWithCloudsGlowAndMoodAreDrawnOverTheLevel) {
    Probe probe;
    probe.maxFrames = 3000;
    probe.afterInit = [] {
        TLevelSession::SetCreator([]() -> TLevelSession* { return new RecordedCustomersSession(); });
        // The sea traffic behind the guests draws from the game's random numbers.
        TGlobals::GetInstance()->GetRandom().Seed(7);
    };
    FrameCapture capture;
    qztest::Image frame;
    std::vector<std::string> seen;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        gCustomersNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gCustomersNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        return true;
    });
    // 100 ms a frame until the second guest (due at 10 s) has faded in.
    probe.steps.push_back([&] {
        gCustomersNow += 100;
        TCustomer* second = Characters().GetTableCustomer(1);
        if (!second || second->GetState() != TCustomer::kMenuWait)
            return false;
        seen.push_back("moods " + std::to_string(Characters().GetTableCustomer(0)->GetMood()) + " " +
                       std::to_string(second->GetMood()));
        // As a queued station that can bring the menu would light it.
        Characters().GetTableCustomer(0)->SetGlow(true);
        return true;
    });
    // Fade in (0.3 s) and into the lit phase.
    for (int i = 0; i < 4; ++i)
        probe.steps.push_back([&] {
            gCustomersNow += 100;
            return true;
        });
    probe.steps.push_back([&] {
        seen.push_back("glow " + std::to_string(Characters().GetTableCustomer(0)->GetGlowPhase()));
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    EXPECT_EQ(0, Run(probe));
    ASSERT_FALSE(probe.timedOut);
    // The first guest (mood 8, a point per 3 s) has waited 7.5 s of its 8 in the menu wait.
    EXPECT_EQ((std::vector<std::string>{"moods 6 7", "glow 1"}), seen);
    EXPECT_EQ((std::vector<std::string>{"0 2 0 0", "0 2 1 4", "1 4 0 0", "1 4 1 4"}), gCustomerEvents);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 640, 420), QZ_GOLDEN_DIR, "customers_seated_clouds"));
    const std::string log = Log();
    for (const char* line : {"ERROR", "not found", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace customersleveltest
