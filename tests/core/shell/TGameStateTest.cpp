// The game state: values, the handler chain and the game's three questions.
#include "PlatformFixture.h"

#include "core/shell/TGameStateHandler.h"

#include <string>
#include <vector>

namespace {

using OC50::TGameState;
using OC50::TString;

// Notes what it sees; takes the names it is told to and answers questions as set.
class ProbeHandler : public TGameStateHandler {
public:
    // The destructor writes to the list too, so the list must outlive the handler; the tag tells
    // several handlers apart in one list.
    ProbeHandler(std::vector<std::string>* seen, std::string tag) : m_seen(seen), m_tag(std::move(tag)) {}
    // The suffix shows whether the handler had been marked finished before it was deleted.
    ~ProbeHandler() override { m_seen->push_back(m_tag + " deleted" + (IsFinished() ? " finished" : "")); }

    bool SetState(const char* name, const char* value) override {
        m_seen->push_back(m_tag + " " + name + "=" + value);
        // True takes the change and ends its way along the chain. With `take` left empty, no named
        // change is taken.
        return take == name;
    }
    const char* GetState(const char* name, const char* value) override {
        if (rewrite != name)
            return value;
        // Kept in a member because the caller gets a bare pointer; it holds until the next
        // rewritten answer.
        m_answer = std::string(value) + "+" + m_tag;
        return m_answer.c_str();
    }
    bool QueryRestartMode() override { return Asked("restart", restart); }
    bool QueryJumpToMenu() override { return Asked("menu", menu); }
    bool QueryMuteGame() override { return Asked("mute", mute); }

    std::string take;
    std::string rewrite;
    bool restart = false;
    bool menu = false;
    bool mute = false;

private:
    // Notes the question even when the answer is no, so a test can see how far along the chain it
    // travelled.
    bool Asked(const char* what, bool answer) {
        m_seen->push_back(m_tag + " asked " + what);
        return answer;
    }
    std::vector<std::string>* m_seen;
    std::string m_tag;
    std::string m_answer;
};

class TGameStateTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        OC50::TPlatformServices& s = OC50::PlatformServices();
        // Both services work on the fixture's own fields, so no sound device is needed. They hold
        // a pointer to the fixture and must not be called once it is gone.
        s.getMasterVolume = [this] { return volume; };
        s.setMasterVolume = [this](float v) {
            volume = v;
            ++volumeChanges;
        };
        StartPlatform();
        state = TGameState::GetInstance();
        ASSERT_NE(nullptr, state);
    }

    TGameState* state = nullptr;
    float volume = 0.8f;
    // Counts calls, so setting the same volume again is noticed as well.
    int volumeChanges = 0;
    std::vector<std::string> seen;
};

// Uses no fixture, since it needs a process in which no platform has been started.
TEST(TGameStateNoPlatformTest, IsNotMadeBeforeThePlatform) {
    ASSERT_EQ(nullptr, OC50::TPlatform::GetInstance());
    std::vector<std::string> seen;
    TGameState::AddHandler(new ProbeHandler(&seen, "early"));
    EXPECT_EQ(nullptr, TGameState::GetInstance());
    EXPECT_EQ(1u, TGameState::HandlerCount()) << "waits for the game state";
    // The run ended before any game state was made: the waiting handler still goes.
    TGameState::DestroyInstance();
    EXPECT_EQ(0u, TGameState::HandlerCount());
    EXPECT_EQ((std::vector<std::string>{"early deleted finished"}), seen);
}

TEST_F(TGameStateTest, StoresCountsAndAnswersValues) {
    EXPECT_TRUE(state->GetState("nothing").IsEmpty());
    // The "++" prefix adds one to the value named after it and ignores the value passed; a missing
    // value counts as 0, so the first call gives "1".
    state->SetState("++level", "whatever");
    EXPECT_EQ(TString("1"), state->GetState("level"));
    state->SetState("++level", "");
    EXPECT_EQ(TString("2"), state->GetState("level"));
    state->SetState("score", 1234);
    EXPECT_EQ(TString("1234"), state->GetState("score"));
}

TEST_F(TGameStateTest, ChainOffersChangesInOrderUntilOneTakesIt) {
    auto* first = new ProbeHandler(&seen, "first");
    auto* second = new ProbeHandler(&seen, "second");
    // Since the first handler takes "secret", the second must never see it.
    first->take = "secret";
    first->rewrite = second->rewrite = "level";
    TGameState::AddHandler(first);
    TGameState::AddHandler(second);

    state->SetState("level", "3");
    state->SetState("secret", "x");
    EXPECT_EQ((std::vector<std::string>{"first level=3", "second level=3", "first secret=x"}), seen);
    // Each handler rewrites what the one before it answered.
    EXPECT_EQ(TString("3+first+second"), state->GetState("level"));

    seen.clear();
    TGameState::DestroyInstance();
    EXPECT_EQ((std::vector<std::string>{"first deleted finished", "second deleted finished"}), seen);
    EXPECT_EQ(0u, TGameState::HandlerCount());
}

TEST_F(TGameStateTest, QuestionsStopAtTheFirstYes) {
    auto* first = new ProbeHandler(&seen, "first");
    auto* second = new ProbeHandler(&seen, "second");
    TGameState::AddHandler(first);
    TGameState::AddHandler(second);
    EXPECT_FALSE(TGameState::QueryRestartMode());
    EXPECT_FALSE(TGameState::QueryJumpToMenu());
    EXPECT_FALSE(state->QueryMuteGame());
    first->restart = true;
    second->menu = true;
    // Drops the six notes of the round above, in which both handlers said no to all three
    // questions.
    seen.clear();
    EXPECT_TRUE(TGameState::QueryRestartMode());
    EXPECT_TRUE(TGameState::QueryJumpToMenu());
    // Restart ends at the first handler's yes; for the menu the first says no, so the second is
    // asked as well.
    EXPECT_EQ((std::vector<std::string>{"first asked restart", "first asked menu", "second asked menu"}), seen);
    second->mute = true;
    EXPECT_TRUE(state->QueryMuteGame());
}

TEST_F(TGameStateTest, MuteSilencesAndRestoresTheMasterVolume) {
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(0.0f, volume);
    state->SetState("mute", "1");  // already muted: the saved volume stays
    // A second save would have stored the silent 0 as the volume to restore.
    EXPECT_EQ(1, volumeChanges);
    // No handler was added here, so the yes comes from the game state's own muted state.
    EXPECT_TRUE(state->QueryMuteGame());
    state->SetState("mute", "0");
    EXPECT_FLOAT_EQ(0.8f, volume);
    EXPECT_FALSE(state->QueryMuteGame());
    state->SetState("mute", "0");
    // One change for muting and one for restoring; the repeated "0" has nothing to restore and
    // leaves the volume alone.
    EXPECT_EQ(2, volumeChanges);
}

// The chain is offered "mute" before the game state acts on it, so a handler that takes it keeps
// the master volume from being touched.
TEST_F(TGameStateTest, HandlerThatTakesMuteKeepsTheVolume) {
    auto* handler = new ProbeHandler(&seen, "portal");
    handler->take = "mute";
    TGameState::AddHandler(handler);
    state->SetState("mute", "1");
    EXPECT_EQ(0, volumeChanges);
    EXPECT_FLOAT_EQ(0.8f, volume);
}

} // namespace
