// Customers in the running game: level 1's first two guests come to tables 1 and 2 on the game's
// own clock, the hints hear each one's states, and the two seated guests are drawn with their
// clouds (the first one's glow lit), figures and mood sprites over the level window on OpenGL and
// compared with a reviewed image.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintEvents.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/world/characters/TCustomer.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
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
    probe.realDisplay = true;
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
    // The first guest (mood 8, a point per 3 s) has waited 7.5 s of its 8 in the menu wait.
    EXPECT_EQ((std::vector<std::string>{"moods 6 7", "glow 1"}), seen);
    EXPECT_EQ((std::vector<std::string>{"0 2 0 0", "0 2 1 4", "1 4 0 0", "1 4 1 4"}), gCustomerEvents);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 640, 420), QZ_GOLDEN_DIR, "customers_seated_clouds"));
    const std::string log = Log();
    for (const char* line : {"ERROR", "not found", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

// Pointing at a table lights its guest's cloud so that the player sees it: the cloud's pixels
// brighten, not only its highlight flag.
TEST_F(CustomersLevelTest, AHoveredTablesGuestCloudVisiblyLights) {
    Probe probe;
    probe.realDisplay = true;
    probe.afterInit = [] { TGlobals::GetInstance()->GetRandom().Seed(7); };
    FrameCapture capture;
    qztest::Image away, over;
    OC50::TVec2 cloud;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        gCustomersNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gCustomersNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        return true;
    });
    // The first guest seated, her cloud faded in (0.3 s).
    probe.steps.push_back([&, frames = 0]() mutable {
        gCustomersNow += 100;
        TCustomer* guest = Characters().GetTableCustomer(0);
        frames = guest && guest->GetState() == TCustomer::kMenuWait ? frames + 1 : 0;
        if (frames < 5)
            return false;
        cloud = guest->GetCloud()->GetPosition();
        return true;
    });
    AddFrameCapture(probe, capture, away);
    probe.steps.push_back([] {
        gCustomersNow += 16;
        const OC50::TVec2 table = Characters().GetTableCustomer(0)->GetPosition();
        SendMouseMove(int(table.x), int(table.y) + 64);
        return true;
    });
    probe.steps.push_back([] {
        gCustomersNow += 16;
        return true;
    });
    AddFrameCapture(probe, capture, over);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(away.width, 1024u);
    ASSERT_EQ(over.width, 1024u);
    // The cloud's body (the ellipse inside its bumps and tail), clear of the ordered item in it:
    // most of its pixels brighter by 20.
    int brighter = 0, all = 0;
    for (int dy = -28; dy <= 28; ++dy)
        for (int dx = -38; dx <= 38; ++dx) {
            if (std::abs(dx) < 24 && std::abs(dy + 6) < 24)
                continue;
            if (dx * dx * 24 * 24 + dy * dy * 32 * 32 > 32 * 32 * 24 * 24)
                continue;
            const uint32_t x = uint32_t(int(cloud.x) + dx), y = uint32_t(int(cloud.y) + dy);
            const uint32_t a = away.At(x, y), b = over.At(x, y);
            const int before = int((a >> 16) & 0xFF) + int((a >> 8) & 0xFF) + int(a & 0xFF);
            const int after = int((b >> 16) & 0xFF) + int((b >> 8) & 0xFF) + int(b & 0xFF);
            ++all;
            brighter += after >= before + 20 * 3 ? 1 : 0;
        }
    EXPECT_GT(brighter * 2, all) << brighter << " of " << all << " pixels brighter";
}

} // namespace customersleveltest
