// The portal editions: what reaches the host window for the game's state changes and the
// host's requests, the pause, mute and restart rules, and the platform time across host pauses.
#include "PlatformFixture.h"

#include "core/shell/TKivFerrowHandler.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_host_window.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace OC50;

enum class Edition { None, Kiv, Ferrow, Brell };

// What the host window would receive: the raw words, and the texts put back together.
struct HostRecorder {
    // One raw host message: eight text bytes, four in each word.
    struct Piece {
        uint32_t message, w, l;
    };
    // Raw pieces keep adding up until the recorder is replaced; Take() empties only the finished
    // texts.
    std::vector<Piece> pieces;
    std::vector<std::string> texts;
    std::vector<int> piecesPerText;
    std::string partial;
    // Pieces received for the text now being put together. Zero means that no text is open, which
    // is how Receive() knows to skip padding.
    int partialPieces = 0;

    // Undoes the packing: w before l, the lowest byte of each word first. A zero byte closes the
    // text, so an empty text is one piece and is still recorded as "". The next text can only
    // begin with a new piece, because the count stays at zero until the next call.
    void Receive(uint32_t message, uint32_t w, uint32_t l) {
        pieces.push_back({message, w, l});
        ++partialPieces;
        for (uint32_t word : {w, l})
            for (int b = 0; b < 4; ++b) {
                const char c = static_cast<char>((word >> (8 * b)) & 0xFF);
                if (partialPieces == 0)
                    continue;  // the bytes after a text's zero
                if (c == '\0') {
                    texts.push_back(partial);
                    piecesPerText.push_back(partialPieces);
                    partial.clear();
                    partialPieces = 0;
                } else {
                    partial += c;
                }
            }
    }
    // Hands over the texts finished since the last call and leaves none behind, so each step of a
    // test sees only its own messages. An unfinished text stays in `partial`.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(texts);
        return out;
    }
};

class PortalHandlerTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The portal state is global, so it is reset here and again in TearDown() to keep one
        // test's pause or running game out of the next.
        PortalState() = TPortalState();
        // Time moves only when a test changes `now`, which makes the expected seconds and paused
        // milliseconds exact.
        qzos::SetMonotonicSource([this] { return now.load(); });
        qzos::SetHostMessageSink([this](uint32_t m, uint32_t w, uint32_t l) { host.Receive(m, w, l); });
        TPlatformServices& s = PlatformServices();
        // Volume calls end in a plain member, so a test can read at once whether the game is
        // silent and which level came back.
        s.getMasterVolume = [this] { return volume; };
        s.setMasterVolume = [this](float v) { volume = v; };
        s.releaseMouseCapture = [this] { ++captureReleases; };
    }

    void TearDown() override {
        // The base teardown runs while the sink and clock are still in place. Both capture this
        // fixture, so they have to be cleared before it is destroyed.
        PlatformFixture::TearDown();
        qzos::SetHostMessageSink(nullptr);
        qzos::SetMonotonicSource(nullptr);
        PortalState() = TPortalState();
    }

    // The engine main's order: the edition switches before the platform, "-pq=" after it.
    void Start(Edition, const std::string& commandLine = std::string()) {
        // The switches are looked up as plain substrings, so "-kiv -pq=1" matches twice and
        // installs a handler both before and after the platform starts.
        const auto has = [&commandLine](const char* sw) { return commandLine.find(sw) != std::string::npos; };
        if (has("-kiv"))
            InstallKivHandler();
        if (has("-ferrow"))
            InstallFerrowHandler();
        if (has("-brell"))
            InstallBrellHandler();
        StartPlatform(commandLine, has("-pq="));
        if (has("-pq="))
            InstallKivHandler();
        state = TGameState::GetInstance();
        // A failed ASSERT leaves only Start(), not the test that called it.
        ASSERT_NE(nullptr, state);
        state->SetState("cmdline", commandLine.c_str());
    }

    std::string Get(const char* name) { return state->GetState(name).CStr(); }

    HostRecorder host;
    std::atomic<uint64_t> now{1000};
    float volume = 0.8f;
    int captureReleases = 0;
    TGameState* state = nullptr;
};

TEST_F(PortalHandlerTest, TextsGoOutInEightBytePiecesWithTheirZero) {
    Start(Edition::Kiv, "-kiv");
    struct Case {
        std::string text;
        // The zero is part of the text, so the count is length / 8 + 1: 7 characters fit one
        // piece, 8 need a second one for the zero alone, 20 need three, and an empty text still
        // takes one.
        size_t pieces;
    } cases[] = {{"Restart", 1}, {"abcdefgh", 2}, {"abcdefghijklmnopqrst", 3}, {"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host = HostRecorder();
        PostHostMessage(c.text.c_str(), false);
        // The count must hold before the padding is worked out below, since too few bytes would
        // make that subtraction wrap around.
        ASSERT_EQ(c.pieces, host.pieces.size());
        EXPECT_EQ((std::vector<std::string>{c.text}), host.texts);
        for (const HostRecorder::Piece& p : host.pieces)
            EXPECT_EQ(1024u, p.message);
        // Bytes in memory order, little-endian words; nothing after the zero but zeros.
        std::string bytes;
        for (const HostRecorder::Piece& p : host.pieces)
            for (uint32_t word : {p.w, p.l})
                for (int b = 0; b < 4; ++b)
                    bytes += static_cast<char>((word >> (8 * b)) & 0xFF);
        // For the 20 characters, three pieces carry 24 bytes, so four zeros must follow the text.
        EXPECT_EQ(c.text + std::string(bytes.size() - c.text.size(), '\0'), bytes);
    }
    // The first piece of "Restart": "Rest" in wParam, "art" and the zero in lParam.
    host = HostRecorder();
    PostHostMessage("Restart", false);
    EXPECT_EQ(0x74736552u, host.pieces[0].w);
    EXPECT_EQ(0x00747261u, host.pieces[0].l);
}

TEST_F(PortalHandlerTest, GameStateChangesAndHostRequestsAsTheHostSeesThem) {
    struct Step {
        const char* name;  // a game-state value, or "+ms" to let time pass by value milliseconds
        const char* value;
        // The complete list of texts this step may cause, in order; an empty list demands silence.
        std::vector<std::string> posted;
    };
    struct Case {
        const char* title;
        Edition edition;
        std::string commandLine;
        std::vector<Step> steps;
    };
    // In the scoring case the game starts with code 7. The score 10 comes 2 s later and is sent
    // with time 2. The score 20 comes 4,999 ms after that and is held back; one millisecond later
    // the five seconds are full, so 30 goes out with time 7, and 20 is never sent. Reported times
    // are whole seconds: Ferrow's 4,500 ms become 4. The load percentage is reported as 100
    // whatever the value, and not at all once the session is ready.
    const Case cases[] = {
        {"Kiv start-up",
         Edition::Kiv,
         "-kiv",
         {{"gamemode", "arcade", {"GameReady(\"<data><mode>arcade</mode></data>\")"}},
          {"gamemode", "", {"GameReady(\"<data><mode></mode></data>\")"}},
          {"loadbroadcast", "40", {"LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")"}},
          {"loadbroadcast", "-5", {"LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")"}},
          {"loadbroadcast", "250", {"LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")"}},
          {"sessionready", "1", {"SessionReady(\"<data></data>\")"}},
          {"sessionready", "1", {}},
          {"loadbroadcast", "50", {}},
          {"score", "10", {}}}},  // no game running yet
        {"Kiv scores within five seconds broadcast once",
         Edition::Kiv,
         "-kiv",
         {{"windowmessage", "7", {}},
          {"+ms", "2000", {}},
          {"score", "10", {"ScoreBroadcast(\"<game><score>10</score><time>2</time></game>\")"}},
          {"+ms", "4999", {}},
          {"score", "20", {}},
          {"+ms", "1", {}},
          {"score", "30", {"ScoreBroadcast(\"<game><score>30</score><time>7</time></game>\")"}},
          {"breaknow", "", {"GameBreak(\"<data><breakpoint>1</breakpoint></data>\")"}},
          {"breaknow", "", {"GameBreak(\"<data><breakpoint>2</breakpoint></data>\")"}},
          {"windowmessage", "5", {}},
          {"gameover", "", {"ScoreSubmit(\"<game><score>30</score><time>7</time></game>\")",
                            "GameEnd(\"<gamedata></gamedata>\")"}},
          {"pause", "1", {}}}},
        {"Kiv ignores unknown host codes",
         Edition::Kiv,
         "-kiv",
         {{"windowmessage", "0", {}},
          {"windowmessage", "11", {}},
          {"windowmessage", "-1", {}},
          {"windowmessage", "play", {}},
          {"restartbutton", "1", {}}}},
        {"Ferrow",
         Edition::Ferrow,
         "-ferrow -com_interval 3",
         {{"gamemode", "x", {"GameReady(\"<data><mode>x</mode></data>\")"}},
          {"level", "4", {}},
          {"sublevel", "2", {}},
          {"pause", "1", {"GamePause(\"<data>true</data>\")"}},
          {"pause", "1", {}},
          {"pause", "0", {"GamePause(\"<data>false</data>\")"}},
          {"+ms", "4500", {}},
          {"restartbutton", "1", {}},  // due, but no score submitted yet
          {"score", "5", {}},          // the host has not started a game
          {"gameover", "",
           {"ScoreSubmit(\"<game><score>5</score><time>4</time><level>4</level><sublevel>2</sublevel></game>\")",
            "GameEnd(\"<gamedata></gamedata>\")"}},
          {"restartbutton", "1", {"Restart"}}}},
        {"Ferrow without a number after -com_interval never restarts",
         Edition::Ferrow,
         "-ferrow -com_interval",
         {{"gameover", "", {"ScoreSubmit(\"<game><score>0</score><time>0</time><level>0</level><sublevel>0</sublevel>"
                            "</game>\")",
                            "GameEnd(\"<gamedata></gamedata>\")"}},
          {"+ms", "100000", {}},
          {"restartbutton", "1", {}}}},
        {"Brell talks to no host",
         Edition::Brell,
         "-brell",
         {{"gamemode", "x", {}}, {"windowmessage", "7", {}}, {"breaknow", "", {}}, {"gameover", "", {}}}},
        {"-pq= posts nothing",
         Edition::Kiv,
         "-pq=1",
         {{"gamemode", "x", {}}, {"sessionready", "1", {}}, {"windowmessage", "7", {}}, {"gameover", "", {}}}},
        {"-kiv with -pq= posts nothing either",
         Edition::Kiv,
         "-kiv -pq=1",
         {{"gamemode", "x", {}}, {"breaknow", "", {}}}},
    };
    // The clock is not set back between cases, so the expected times hold only if each edition
    // counts from its own start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Start(c.edition, c.commandLine);
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string("step ") + std::to_string(index++) + " " + step.name + "=" + step.value);
            // A time step only moves the clock. The check below still runs, so it also shows that
            // passing time alone posts nothing.
            if (std::string(step.name) == "+ms")
                now += std::stoull(step.value);
            else
                state->SetState(step.name, step.value);
            EXPECT_EQ(step.posted, host.Take());
        }
        EXPECT_TRUE(host.partial.empty()) << "every text ended with its zero";
        // The platform stops before the portal state is reset, and the recorder is replaced last,
        // so that texts posted during shutdown do not count for the next case.
        StopPlatform();
        PortalState() = TPortalState();
        host = HostRecorder();
    }
}

TEST_F(PortalHandlerTest, KivIsSilentUntilTheHostStartsAGameAndFerrowIsNot) {
    Start(Edition::Kiv, "-kiv");
    // Kiv's ready message silences the game until the host answers with a start.
    state->SetState("gamemode", "x");  // a pausing message: the host pause begins
    EXPECT_FLOAT_EQ(0.0f, volume);
    EXPECT_TRUE(state->QueryMuteGame());
    state->SetState("windowmessage", "7");
    // The level that returns is the one from before the silence, 0.8, and not full volume.
    EXPECT_FLOAT_EQ(0.8f, volume) << "the host started a game";
    EXPECT_FALSE(state->QueryMuteGame());
    // The host's mute, and the game's own, which the handler keeps from the game state.
    state->SetState("windowmessage", "2");
    EXPECT_FLOAT_EQ(0.0f, volume);
    state->SetState("windowmessage", "3");
    EXPECT_FLOAT_EQ(0.8f, volume);
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(0.0f, volume);
    state->SetState("mute", "0");
    EXPECT_FLOAT_EQ(0.8f, volume);
    // The volume member is shared by the three parts of this test and is not reset between them,
    // so each part has to end at 0.8 for the next one to start right.
    StopPlatform();

    PortalState() = TPortalState();
    Start(Edition::Ferrow, "-ferrow");
    // The same two start-up messages go out for Ferrow, but they do not begin a pause, so the
    // level is untouched.
    state->SetState("gamemode", "x");
    state->SetState("sessionready", "1");
    EXPECT_FLOAT_EQ(0.8f, volume);
    EXPECT_FALSE(state->QueryMuteGame());
    state->SetState("pause", "1");
    EXPECT_FLOAT_EQ(0.0f, volume) << "a paused game is silent";
    state->SetState("pause", "0");
    EXPECT_FLOAT_EQ(0.8f, volume);
    StopPlatform();

    // A Brell edition keeps the game state's own mute.
    PortalState() = TPortalState();
    Start(Edition::Brell, "-brell");
    // Here a pause leaves the volume alone; only the mute value silences the game.
    state->SetState("pause", "1");
    EXPECT_FLOAT_EQ(0.8f, volume);
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(0.0f, volume);
    state->SetState("mute", "0");
    EXPECT_FLOAT_EQ(0.8f, volume);
}

TEST_F(PortalHandlerTest, NewGameAtTheMenuStartsItThenARestartIsReportedOnce) {
    Start(Edition::Kiv, "-kiv");
    EXPECT_FALSE(TGameState::QueryRestartMode());
    state->SetState("windowmessage", "7");
    EXPECT_FALSE(TGameState::QueryRestartMode()) << "at the menu a new game only starts the game";
    // The same code has two meanings: the first 7 took the game out of the menu, so this one, sent
    // while a game is running, asks for a restart.
    state->SetState("windowmessage", "7");
    EXPECT_TRUE(TGameState::QueryRestartMode());
    // Asking clears the request, so a second query in a row must answer false. A caller that asks
    // twice would lose the restart.
    EXPECT_FALSE(TGameState::QueryRestartMode());
    // Code 8 asks for a restart as well, and is also reported only once.
    state->SetState("windowmessage", "8");
    EXPECT_TRUE(TGameState::QueryRestartMode());
    EXPECT_FALSE(TGameState::QueryRestartMode());

    // Code 1 sends the game to the menu. Besides the one-time jump request it ends the running
    // game, which is why the 7 that follows starts a game and does not restart one.
    state->SetState("windowmessage", "1");
    EXPECT_TRUE(TGameState::QueryJumpToMenu());
    EXPECT_FALSE(TGameState::QueryJumpToMenu());
    state->SetState("windowmessage", "7");
    EXPECT_FALSE(TGameState::QueryRestartMode()) << "back at the menu";
}

TEST_F(PortalHandlerTest, SystemModeNamesTheEdition) {
    struct Case {
        Edition edition;
        std::string commandLine;
        std::string mode;
        int handlers;  // "-pq=" adds its own beside an edition switch's
    } cases[] = {
        {Edition::Kiv, "-kiv", "kiv", 1},
        {Edition::Kiv, "-pq=1", "kiv", 1},
        {Edition::Kiv, "-kiv -pq=1", "kiv", 2},
        {Edition::Ferrow, "-ferrow", "ferrow", 1},
        {Edition::Brell, "-brell", "brell", 1},
        {Edition::None, "", "stored", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Start(c.edition, c.commandLine);
        // With a handler installed the stored value must not show through: reading answers the
        // edition's name. Without one, the value comes back as it was set.
        state->SetState("systemmode", "stored");
        EXPECT_EQ(c.mode, Get("systemmode"));
        EXPECT_EQ(c.handlers, TKivFerrowHandler::LiveCount());
        StopPlatform();
        // Stopping the platform must remove the handlers of both kinds of installation, or the
        // next case would count them too.
        EXPECT_EQ(0, TKivFerrowHandler::LiveCount());
        PortalState() = TPortalState();
    }
}

TEST_F(PortalHandlerTest, RestartButtonIsDueOnceTheIntervalHasPassed) {
    Start(Edition::Ferrow, "-ferrow -com_interval 2");
    EXPECT_EQ("0", Get("restartbutton"));
    state->SetState("windowmessage", "7");  // starts the portal clock
    // Elapsed time counts in whole seconds and must exceed the interval: with an interval of 2,
    // 2,999 ms are still 2 seconds and not due, while 3,000 ms are 3 and due.
    now += 2999;
    EXPECT_EQ("0", Get("restartbutton"));
    now += 1;
    EXPECT_EQ("1", Get("restartbutton"));
}

TEST_F(PortalHandlerTest, PlatformTimeStandsStillDuringAHostPauseAndNeverGoesBack) {
    Start(Edition::Kiv, "-pq=1");
    TPlatform* platform = TPlatform::GetInstance();
    std::vector<uint32_t> times{platform->GetTime()};
    // The clock moves before the request is made, so the milliseconds given with a request belong
    // to the state before it: the 1,000 ms of step(1000, "5") are still paused time.
    const auto step = [&](uint64_t ms, const char* request) {
        now += ms;
        if (request)
            state->SetState("windowmessage", request);
        times.push_back(platform->GetTime());
    };
    step(100, nullptr);
    step(0, "4");     // the host pauses
    step(5000, nullptr);
    step(0, "4");     // already paused
    step(1000, "5");  // the pause ends
    step(250, nullptr);
    step(0, "4");
    // Code 10 ends a pause just as 5 does.
    step(300, "10");
    step(50, nullptr);
    // Equal neighbours are allowed, since the time repeats while paused. What must not happen is a
    // step back when a pause ends.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LE(times[i - 1], times[i]) << "at step " << i;
    EXPECT_EQ(times[0] + 100 + 250 + 50, times.back()) << "only the unpaused time counts";
    // The first pause lasts 5,000 + 1,000 ms and the second 300. The repeated "4" must not restart
    // the first one, or its 5,000 ms would be lost.
    EXPECT_EQ(6300u, PortalGetHostPausedTime());
    // Code 4 is sent three times, and the one that arrives during a pause counts too.
    EXPECT_EQ(3, captureReleases) << "with -pq= the pointer is let go at each pause request";
}

TEST_F(PortalHandlerTest, WithoutAnEditionNothingIsPaused) {
    Start(Edition::None);
    EXPECT_EQ(0, TKivFerrowHandler::LiveCount());
    EXPECT_EQ(0u, PortalGetHostPausedTime());
    state->SetState("windowmessage", "4");
    // With no handler installed even a direct post must not reach the window.
    PostHostMessage("GameEnd", true);
    EXPECT_TRUE(host.pieces.empty());
    EXPECT_EQ(0u, PortalGetHostPausedTime());
}

} // namespace
