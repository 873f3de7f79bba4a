// The built-in metrics handler as the platform installs it: game-state changes in, the exact
// bytes of the metrics file and the time file out, with the clock and the calendar held still.
#include "PlatformFixture.h"
#include "core/shell/TGameState.h"
#include "core/shell/TGameStateHandler.h"
#include "core/shell/TKestrelHandler.h"
#include "core/shell/TMetricsData.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using OC50::TGameState;

// A handler after the metrics handler: whatever reaches it was not taken.
class Witness : public TGameStateHandler {
public:
    // The list belongs to the fixture, which empties it in StartRun, so it holds the names of the
    // latest run only.
    explicit Witness(std::vector<std::string>* seen) : m_seen(seen) {}
    bool SetState(const char* name, const char*) override {
        m_seen->push_back(name);
        return false;
    }

private:
    std::vector<std::string>* m_seen;
};

constexpr std::uint64_t kMinute = 60000;

class MetricsHandlerTest : public qztest::PlatformFixture {
protected:
    // The base set-up comes first because it resets the platform services; a metrics handler
    // factory installed before it would be lost.
    void SetUp() override {
        PlatformFixture::SetUp();
        qzos::SetMonotonicSource([this] { return m_now; });
        qzos::SetLocalTimeSource([] {
            qzos::LocalDateTime moment;
            moment.year = 2024;
            moment.month = 3;
            moment.day = 5;
            moment.hour = 14;
            moment.minute = 7;
            moment.second = 9;
            return moment;
        });
        OC50::PlatformServices().createMetricsHandler = []() -> TGameStateHandler* {
            return new OC50::TKestrelHandler;
        };
    }
    // The platform stops while the held clock and calendar still answer, since stopping can write
    // session records and the time file. The monotonic source captures this fixture, so it must
    // not stay installed afterwards.
    void TearDown() override {
        PlatformFixture::TearDown();
        qzos::SetMonotonicSource({});
        qzos::SetLocalTimeSource({});
    }

    // One run of the game: the platform with its metrics handler, then "userdatadir" unless told.
    // The platform's clock starts at 0 and a stopwatch started at 0 would read as stopped, so
    // the game's first change comes a second later, as it does in a real start-up.
    void StartRun(bool withFolder = true) {
        // Set again for each run, and before the platform starts.
        OC50::TSettings::SetSetting("kestrel", "1");  // the platform clears the settings at its end
        StartPlatform();
        Advance(1000);
        seen.clear();
        // Added after the platform has started, so it stands behind the metrics handler and sees
        // only what that one lets through.
        TGameState::AddHandler(new Witness(&seen));
        if (withFolder)
            Set("userdatadir", UserFolder());
    }
    void Set(const std::string& name, const std::string& value) {
        TGameState::GetInstance()->SetState(name.c_str(), value.c_str());
    }
    void Advance(std::uint64_t ms) { m_now += ms; }
    std::string Metrics() const { return qztest::ReadFile(UserFolder() + "/metrics.txt"); }
    std::string TimeFile() const { return qztest::ReadFile(UserFolder() + "/time.dat"); }

    std::vector<std::string> seen;

private:
    // Runs on across several runs in one test. The platform counts from its own start, so only
    // time advanced after StartPlatform adds to a run.
    std::uint64_t m_now = 1000;
};

TEST_F(MetricsHandlerTest, AStatusBlockIsOneRecordAndEveryLineOfItIsTaken) {
    StartRun();
    Set("score", "12");
    Set("level", "1");
    Advance(3725 * 1000);
    Set("begin-status", "levelend");
    Set("add-state", "score");
    Set("add-timer", "level");
    Set("add-value", "fast");
    Set("add-value", "");
    Set("score", "99");  // inside the block: taken and dropped
    EXPECT_EQ("", Metrics());
    Set("end-", "anything");
    // A record is the block's name, the date, the time, the total play time in seconds, then the
    // added fields in order. The total is 3726 because StartRun's second comes before the 3725;
    // the level stopwatch started after that second and reads 3725. The score is 12, not the 99
    // set inside the block.
    EXPECT_EQ("levelend,05.03.2024,14:07:09,3726,12,3725,\"fast\",\"\"\r\n", Metrics());
    EXPECT_EQ((std::vector<std::string>{"userdatadir", "score", "level"}), seen);
}

TEST_F(MetricsHandlerTest, StopwatchesStartStopResumeAndAreSetByName) {
    StartRun();
    // A reading is in milliseconds, padded with spaces on the left to 12 characters.
    auto read = [] { return std::string(TGameState::GetInstance()->GetState("elapsed-time:level").CStr()); };
    Set("level", "5");
    Advance(2000);
    EXPECT_EQ("        2000", read());
    Set("level", "0");
    Advance(1000);
    EXPECT_EQ("        2000", read()) << "stopped";
    Set("level", "restart");
    Advance(500);
    EXPECT_EQ("        2500", read()) << "resumed from its reading";
    Set("level", "restart");
    EXPECT_EQ("        2500", read()) << "restart of a running stopwatch changes nothing";
    Set("level", "6");
    Advance(10);
    EXPECT_EQ("          10", read()) << "any other value starts from zero";
    // Setting the stopwatch's own state name replaces its reading; one that was never started
    // reads 0.
    Set("elapsed-time:level", "7000");
    EXPECT_EQ("        7000", read());
    EXPECT_EQ("           0", std::string(TGameState::GetInstance()->GetState("elapsed-time:never").CStr()));
}

TEST_F(MetricsHandlerTest, AnElapsedBlockIsWrittenOnceAfterItsMinutesAcrossRuns) {
    StartRun();
    Set("begin-elapsed-30", "thirty");
    Set("add-value", "once");
    Set("end-", "");
    // StartRun has already spent one second, so this brings the total to exactly 20 minutes.
    Advance(20 * kMinute - 1000);
    EXPECT_FALSE(TGameState::QueryRestartMode());
    StopPlatform();
    EXPECT_EQ("", Metrics());
    // 20 minutes are 1200000 ms, or 0x124F80, hence the bytes 80 4F 12 00. The length is given
    // because the last byte is zero and would otherwise end the text early.
    EXPECT_EQ(std::string("\x80\x4f\x12\x00", 4), TimeFile()) << "20 minutes, little-endian";

    StartRun();
    Set("begin-elapsed-30", "thirty");
    Set("add-value", "once");
    Set("end-", "");
    // 1200 s from the file, StartRun's 1 s and these 598 s make 1799 s, one second short of the 30
    // minutes.
    Advance(10 * kMinute - 2000);
    Set("tick", "1");
    EXPECT_EQ("", Metrics());
    Advance(1000);
    // Advancing the clock calls nothing in the handler; it is the next state change that lets it
    // notice a block is due.
    Set("tick", "2");
    const std::string once = "thirty,05.03.2024,14:07:09,1800,\"once\"\r\n";
    EXPECT_EQ(once, Metrics());
    Advance(kMinute);
    Set("tick", "3");
    // Defined after its time: skipped, every line taken.
    Set("begin-elapsed-30", "thirty");
    Set("add-value", "again");
    Set("end-", "");
    Advance(kMinute);
    Set("tick", "4");
    StopPlatform();
    EXPECT_EQ(once, Metrics());
    EXPECT_EQ((std::vector<std::string>{"userdatadir", "tick", "tick", "tick", "tick"}), seen);
}

TEST_F(MetricsHandlerTest, AnElapsedBlockFallingDueWhileDefinedWaitsForItsEnd) {
    StartRun();
    Set("begin-elapsed-1", "minute");
    Set("add-value", "a");
    // The block is due after one minute but is still open at two. Writing it now would lose "b",
    // which arrives later.
    Advance(2 * kMinute);
    Set("add-value", "b");
    EXPECT_EQ("", Metrics());
    Set("end-", "");
    Set("tick", "1");
    // 121 is the total play time when the record is written, 1 s plus 2 minutes, not the minute
    // the block asked for.
    EXPECT_EQ("minute,05.03.2024,14:07:09,121,\"a\",\"b\"\r\n", Metrics());
}

TEST_F(MetricsHandlerTest, ASessionBlockIsExtendedAndWrittenOnceAtShutdown) {
    StartRun();
    Set("begin-session", "session");
    Set("add-value", "first");
    Set("end-", "");
    Set("mode", "hard");
    // The same block name again adds to the fields already gathered instead of starting a second
    // record.
    Set("begin-session", "session");
    Set("add-state", "mode");
    Set("end-", "");
    Advance(5000);
    EXPECT_EQ("", Metrics());
    // The total is taken at shutdown: StartRun's second and the 5 s make 6.
    StopPlatform();
    EXPECT_EQ("session,05.03.2024,14:07:09,6,\"first\",\"hard\"\r\n", Metrics());
}

TEST_F(MetricsHandlerTest, FieldsAreQuotedSoNoneSplitsARecord) {
    // Only a field made up entirely of digits stays bare. Everything else is put in quotes, even
    // an empty field or a negative number, and a quote inside is doubled: 5"x becomes "5""x".
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"1,5", "\"1,5\""},
        {"15", "15"},
        {"0", "0"},
        {"a\"b", "\"a\"\"b\""},
        {"5\"x", "\"5\"\"x\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"7\n", "\"7\n\""},
        {"-3", "\"-3\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, OC50::TMetricsData::QuoteField(c.field)) << c.field;

    StartRun();
    Set("begin-status", "q");
    for (const char* field : {"1,5", "15", "a\"b", "x\ny"})
        Set("add-value", field);
    Set("end-", "");
    EXPECT_EQ("q,05.03.2024,14:07:09,1,\"1,5\",15,\"a\"\"b\",\"x\ny\"\r\n", Metrics());
}

TEST_F(MetricsHandlerTest, ATimeFileThatIsNotFourBytesCountsAsNothing) {
    for (const std::string& bytes : {std::string(), std::string("\x01\x02\x03", 3), std::string("\x10\x27\x00\x00\x01", 5),
                                    std::string("\x10\x27\x00\x00", 4)}) {
        SCOPED_TRACE(bytes.size());
        // Records are appended, so the previous pass's file has to go for this pass to see its own
        // record alone.
        std::filesystem::remove(UserFolder() + "/metrics.txt");
        ASSERT_TRUE(qztest::WriteFile(UserFolder() + "/time.dat", bytes));
        StartRun();
        Set("begin-status", "t");
        Set("end-", "");
        // The bytes 10 27 00 00 read as 10000 ms, and with StartRun's 1000 ms that makes 11 s. A
        // file of another length adds nothing, which leaves 1 s.
        const std::string total = bytes.size() == 4 ? "11" : "1";  // 0x2710 ms and this run's second
        EXPECT_EQ("t,05.03.2024,14:07:09," + total + "\r\n", Metrics());
        StopPlatform();
        // Whatever was there before, stopping leaves a time file of the right size.
        EXPECT_EQ(4u, TimeFile().size());
    }
    // Saved in one step: no temporary file stays beside it.
    for (const auto& entry : std::filesystem::directory_iterator(UserFolder()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("tmp")) << entry.path();
}

TEST_F(MetricsHandlerTest, BadBlockCommandsAreSurvived) {
    StartRun();
    // No number, zero, no digits: the error record, then the lines up to "end-" add nothing.
    for (const char* name : {"begin-elapsed", "begin-elapsed-0", "begin-elapsed-x", "begin-elapsed-"}) {
        // The error record quotes the whole command name. The lines that follow are still taken up
        // to "end-", so none of them reaches the witness.
        Set(name, "bad");
        Set("add-value", "lost");
        Set("add-state", "lost");
        Set("add-timer", "lost");
        Set("end-", "");
    }
    // Far beyond any play time: kept, never due.
    Set("begin-elapsed-99999999999", "never");
    Set("end-", "");
    // Minus five is a number, so there is no error record; that time has already gone by, and the
    // block is skipped with its lines taken.
    Set("begin-elapsed--5", "past");
    Set("add-value", "x");
    Set("end-", "");
    // "end-" with nothing open is a plain value; a nested "begin-" is dropped.
    Set("end-level", "1");
    Set("begin-status", "outer");
    Set("begin-status", "inner");
    Set("add-value", "v");
    // This closes "outer", as "inner" was never opened. The second "end-" then finds nothing open
    // and reaches the witness.
    Set("end-", "");
    Set("end-", "");
    // A whole day, so that the tick after it would write the far-off block if its time had been
    // misread.
    Advance(kMinute * 60 * 24);
    Set("tick", "1");
    EXPECT_EQ("TKestrelHandlerError,05.03.2024,14:07:09,1,\"Incorrect time value in: begin-elapsed\"\r\n"
              "TKestrelHandlerError,05.03.2024,14:07:09,1,\"Incorrect time value in: begin-elapsed-0\"\r\n"
              "TKestrelHandlerError,05.03.2024,14:07:09,1,\"Incorrect time value in: begin-elapsed-x\"\r\n"
              "TKestrelHandlerError,05.03.2024,14:07:09,1,\"Incorrect time value in: begin-elapsed-\"\r\n"
              "outer,05.03.2024,14:07:09,1,\"v\"\r\n",
              Metrics());
    EXPECT_EQ((std::vector<std::string>{"userdatadir", "end-level", "end-", "tick"}), seen);
}

TEST_F(MetricsHandlerTest, NothingIsWrittenBeforeTheFolderIsKnown) {
    StartRun(false);
    Set("begin-status", "early");
    Set("end-", "");
    Set("begin-elapsed-1", "waits");
    Set("end-", "");
    Advance(2 * kMinute);
    Set("tick", "1");
    EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/metrics.txt"));
    Set("userdatadir", UserFolder());
    Set("tick", "2");
    // The status block that ended without a folder is gone for good, while the elapsed block that
    // fell due is kept until it can be written.
    EXPECT_EQ("waits,05.03.2024,14:07:09,121\r\n", Metrics());
    StopPlatform();
    EXPECT_EQ(4u, TimeFile().size());
}

TEST_F(MetricsHandlerTest, TheOutputFileStaysInTheFolder) {
    StartRun();
    Set("outputfile", "../escape.txt");
    EXPECT_TRUE(Logged("Warning: Metrics output file ../escape.txt refused"));
    // Starts inside the folder but climbs out of it, as it comes down to ../x.txt.
    Set("outputfile", "sub/../../x.txt");
    Set("begin-status", "kept");
    Set("end-", "");
    // A refused name changes nothing: records still go to metrics.txt.
    EXPECT_EQ("kept,05.03.2024,14:07:09,1\r\n", Metrics());
    Set("outputfile", "other.txt");
    Set("begin-status", "moved");
    Set("end-", "");
    EXPECT_EQ("moved,05.03.2024,14:07:09,1\r\n", qztest::ReadFile(UserFolder() + "/other.txt"));
    EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/../escape.txt"));
}

} // namespace
