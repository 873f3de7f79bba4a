#include "core/foundation/log.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace OC50;

namespace {

const std::string kBanner = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
const char* const kTimeForm = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}: ";

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogDirectory(dir.Path().c_str()); }
    void TearDown() override { SetLogDirectory(nullptr); }

    std::string LogPath() const { return dir.File("logfile.txt"); }
    std::string Contents() const { return qztest::ReadFile(LogPath()); }
    std::uintmax_t Size() const { return std::filesystem::file_size(LogPath()); }

    qztest::TempDir dir{"qzlog"};
};

} // namespace

TEST_F(LogTest, SettingTheFolderStartsAFreshLog) {
    ASSERT_TRUE(qztest::WriteFile(LogPath(), std::string(5000, 'x')));
    SetLogDirectory(dir.Path().c_str());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(std::string(GetLogFilePath().CStr()), LogPath());

    WriteLog(TString("hello"));
    WriteLog(TString::Format("value %d", 42));
    const std::regex form(std::string(kTimeForm) + "hello\n" + kTimeForm + "value 42\n");
    EXPECT_TRUE(std::regex_match(Contents(), form)) << Contents();
    EXPECT_EQ(GetMemoryCounter(), 0);
    EXPECT_EQ(GetMemoryMaxCounter(), 0);
}

TEST_F(LogTest, CreatesOneFolderLevel) {
    const std::string logs = dir.File("logs");
    SetLogDirectory(logs.c_str());
    WriteLog(TString("in logs"));
    EXPECT_TRUE(std::filesystem::exists(logs + "/logfile.txt"));

    const std::string deep = dir.File("a/b");
    SetLogDirectory(deep.c_str());
    WriteLog(TString("lost"));
    EXPECT_FALSE(std::filesystem::exists(deep));
}

TEST_F(LogTest, MemoryMaxSettingLeavesTheLogAlone) {
    WriteLog(TString("one"));
    const auto before = Size();
    SetLogDirectory("__MEMORYMAX__=256");
    EXPECT_EQ(std::string(GetLogFilePath().CStr()), LogPath());
    EXPECT_FALSE(std::filesystem::exists("__MEMORYMAX__=256"));
    WriteLog(TString("two"));
    EXPECT_EQ(Size(), 2 * before); // appended, not restarted
}

TEST_F(LogTest, NullOrEmptyFolderSwitchesLoggingOff) {
    for (const char* off : {static_cast<const char*>(nullptr), ""}) {
        SetLogDirectory(dir.Path().c_str());
        SetLogDirectory(off);
        EXPECT_TRUE(GetLogFilePath().IsEmpty());
        WriteLog(TString("nowhere"));
        EXPECT_FALSE(std::filesystem::exists(LogPath()));
    }
}

// A run reads its settings before it knows its log's folder: what it says then waits for the log,
// even while an earlier run's log is still open.
TEST_F(LogTest, LinesOfAStartingRunWaitForItsLogAndLoggingOffDropsThem) {
    HoldEarlyLogLines();
    WriteLog(TString("settings.xml: damaged"));
    WriteLog(TString("second"));
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    SetLogDirectory(dir.Path().c_str());
    WriteLog(TString("after"));
    EXPECT_TRUE(std::regex_match(Contents(), std::regex(std::string(kTimeForm) + "settings.xml: damaged\n" +
                                                        kTimeForm + "second\n" + kTimeForm + "after\n")))
        << Contents();

    HoldEarlyLogLines();
    WriteLog(TString("dropped"));
    SetLogDirectory(nullptr);
    SetLogDirectory(dir.Path().c_str());
    WriteLog(TString("kept"));
    EXPECT_TRUE(std::regex_match(Contents(), std::regex(std::string(kTimeForm) + "kept\n"))) << Contents();

    // A writer that never stops: the first lines are kept, memory stays bounded.
    HoldEarlyLogLines();
    for (int i = 0; i < 1000; ++i)
        WriteLog(TString::Format("line %d", i));
    SetLogDirectory(dir.Path().c_str());
    const std::string text = Contents();
    EXPECT_EQ(256, std::count(text.begin(), text.end(), '\n'));
    EXPECT_NE(std::string::npos, text.find(": line 255\n"));
}

TEST_F(LogTest, UnwritableFolderDropsLines) {
    const std::string blocker = dir.File("blocker");
    ASSERT_TRUE(qztest::WriteFile(blocker, "a file where the folder should be"));
    SetLogDirectory(blocker.c_str());
    EXPECT_EQ(std::string(GetLogFilePath().CStr()), blocker + "/logfile.txt");
    WriteLog(TString("dropped"));
    EXPECT_EQ(qztest::ReadFile(blocker), "a file where the folder should be");

    SetLogDirectory(dir.Path().c_str()); // a usable folder works again
    WriteLog(TString("kept"));
    EXPECT_NE(Contents().find("kept\n"), std::string::npos);
}

TEST_F(LogTest, WrapsPastTheLimitBackToTheMiddle) {
    WriteLog(TString("a"));
    const auto first = Size();
    const std::size_t prefix = first - 2; // time text and ": "

    // Lines that end exactly at 102,400: the position is not yet past the limit. Each stays below
    // the length a line is cut at.
    std::string fill;  // what they wrote, "#" standing for each character of their time
    for (std::size_t left = 102400 - first; left > 0;) {
        std::size_t length = std::min<std::size_t>(8000, left - prefix - 1);
        const std::size_t after = left - prefix - 1 - length;
        if (after > 0 && after < prefix + 2) length -= prefix + 2;
        WriteLog(TString(std::string(length, 'f').c_str()));
        fill += std::string(prefix, '#') + std::string(length, 'f') + "\n";
        left -= prefix + 1 + length;
    }
    ASSERT_EQ(Size(), 102400u);
    WriteLog(TString("b"));
    ASSERT_EQ(Size(), 102400u + prefix + 2);

    // Now past it: the next line goes to 51,200 behind the banner, and nothing is cut off.
    WriteLog(TString("c"));
    const std::string text = Contents();
    ASSERT_EQ(text.size(), 102400u + prefix + 2);
    EXPECT_EQ(text.compare(51200, kBanner.size(), kBanner), 0);
    const std::regex cLine(std::string(kTimeForm) + "c\n");
    EXPECT_TRUE(std::regex_match(text.substr(51200 + kBanner.size(), prefix + 2), cLine));
    EXPECT_TRUE(std::regex_match(text.substr(102400), std::regex(std::string(kTimeForm) + "b\n")));
    // The fill lines stand up to the banner.
    for (std::size_t at = first; at < 51200; ++at) {
        if (fill[at - first] != '#') {
            ASSERT_EQ(text[at], fill[at - first]) << at;
        }
    }
}

TEST_F(LogTest, AMessageLongerThanALineIsCutWithANoteOfTheRest) {
    // A two-byte character sits across the cut: it goes whole to the rest.
    std::string message = std::string(8191, 'm') + "\xC3\xA9" + std::string(100000, 'r');
    std::vector<std::string> heard;
    SetLogObserver([&](const TString& text) { heard.emplace_back(text.CStr()); });
    WriteLog(TString(message.c_str()));
    WriteLog(TString(std::string(8192, 'k').c_str()));
    SetLogObserver(nullptr);
    const std::string cut = std::string(8191, 'm') + " ... (100002 more bytes)";
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], cut);
    EXPECT_EQ(heard[1], std::string(8192, 'k'));
    const std::string text = Contents();
    const std::size_t end = text.find('\n');
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(std::regex_match(text.substr(0, end - cut.size()), std::regex(kTimeForm)));
    EXPECT_EQ(text.substr(end - cut.size(), cut.size() + 1), cut + "\n");
    EXPECT_TRUE(std::regex_match(text.substr(end + 1), std::regex(std::string(kTimeForm) + "k{8192}\n")));
}

TEST_F(LogTest, LinesFromManyThreadsStayWholeAcrossTheWrap) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) WriteLog(TString::Format("t%d n%05d", t, i));
        });
    }
    for (auto& writer : writers) writer.join();

    const std::string text = Contents();
    const std::regex lineForm(std::string(kTimeForm) + "t([0-3]) n([0-9]{5})");
    const std::size_t lineLength = text.find('\n') + 1;

    // Every line has the same length, so where each one went is known. Lines behind the banner
    // all start at the same places; the first run (from byte 0) may reach further and leave the
    // end of one of its lines beyond them.
    std::size_t position = 0, firstRunEnd = 0, wrappedEnd = 0;
    bool wrapped = false;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        if (position > 102400) {
            position = 51200 + kBanner.size();
            wrapped = true;
        }
        position += lineLength;
        std::size_t& end = wrapped ? wrappedEnd : firstRunEnd;
        end = std::max(end, position);
    }
    ASSERT_TRUE(wrapped);
    ASSERT_EQ(text.size(), std::max(firstRunEnd, wrappedEnd));

    // Checks the whole lines in [begin, end); answers the last sequence number seen per thread.
    auto checkLines = [&](std::size_t begin, std::size_t end, bool ordered) {
        std::map<int, int> last;
        for (std::size_t at = begin; at + lineLength <= end; at += lineLength) {
            std::smatch match;
            const std::string line = text.substr(at, lineLength - 1);
            EXPECT_TRUE(std::regex_match(line, match, lineForm)) << "torn line at " << at << ": " << line;
            EXPECT_EQ(text[at + lineLength - 1], '\n') << "at " << at;
            if (match.empty()) continue;
            const int thread = std::stoi(match[1]);
            const int number = std::stoi(match[2]);
            if (ordered && last.count(thread)) {
                EXPECT_GT(number, last[thread]) << "at " << at;
            }
            last[thread] = number;
        }
        return last;
    };

    // The start-up part is intact: whole lines in order from the first byte up to 51,200.
    checkLines(0, 51200, true);
    EXPECT_EQ(text.compare(51200, kBanner.size(), kBanner), 0);
    // Behind the banner: whole lines only, newer ones up to the write position, older after it.
    const std::size_t cycleStart = 51200 + kBanner.size();
    checkLines(cycleStart, wrappedEnd, false);
    const auto newest = checkLines(cycleStart, position, true);
    if (firstRunEnd > wrappedEnd) {
        // The tail of a line from the first run: no line break until its own end.
        EXPECT_EQ(text.find('\n', wrappedEnd), firstRunEnd - 1);
    }
    // The very last line written is some thread's final one.
    std::smatch match;
    const std::string lastLine = text.substr(position - lineLength, lineLength - 1);
    ASSERT_TRUE(std::regex_match(lastLine, match, lineForm));
    EXPECT_EQ(std::stoi(match[2]), kPerThread - 1);
    EXPECT_FALSE(newest.empty());
}

// Two processes sharing one log ("--multiple"): every line arrives whole, none over another.
TEST_F(LogTest, TwoProcessesWritingOneLogKeepEveryLineWhole) {
    constexpr int kLines = 300;  // both together stay below the wrap
    auto writeLines = [](char tag) {
        for (int i = 0; i < kLines; ++i)
            WriteLog(TString::FormatPrintf("%c line %04d %s", tag, i, std::string(40, tag).c_str()));
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeLines('b');
        std::_Exit(0);
    }
    writeLines('a');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string text = Contents();
    const std::regex whole(std::string(kTimeForm) + "([ab]) line [0-9]{4} ([ab]){40}");
    std::map<char, int> counts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << "torn line: " << line;
        ++counts[m[1].str()[0]];
    }
    EXPECT_EQ(counts['a'], kLines);
    EXPECT_EQ(counts['b'], kLines);
}

// A second instance starting while the first runs: the first one's log stays, both write on
// behind each other, and no run of zero bytes appears where the first one goes on.
TEST_F(LogTest, ASecondInstanceStartingKeepsTheRunningOnesLog) {
    WriteLog(TString("first starts"));
    WriteLog(TString("first runs"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetLogDirectory(dir.Path().c_str());
        WriteLog(TString("second starts"));
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    WriteLog(TString("first goes on"));

    const std::string text = Contents();
    EXPECT_EQ(text.find('\0'), std::string::npos);
    const std::regex lines(std::string(kTimeForm) + "first starts\n" + kTimeForm + "first runs\n" + kTimeForm +
                           "second starts\n" + kTimeForm + "first goes on\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;

    // Once no instance runs, a start begins a fresh log again.
    SetLogDirectory(nullptr);
    SetLogDirectory(dir.Path().c_str());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(LogTest, ALogRemovedBehindItsBackGetsNoHole) {
    WriteLog(TString("before"));
    std::filesystem::remove(LogPath());
    WriteLog(TString("after"));
    EXPECT_TRUE(std::regex_match(Contents(), std::regex(std::string(kTimeForm) + "after\n"))) << Contents();
}

TEST_F(LogTest, DeviceErrorTextsNameTheirCodeAndAreKept) {
    const std::string lost = GetDXErrorText(static_cast<std::int32_t>(0x8A5E0004u));
    EXPECT_EQ(lost, "DEVICE_LOST: The device is lost and cannot be reset yet.");
    const std::string memory = GetDXErrorText(static_cast<std::int32_t>(0x8A5E0003u));
    EXPECT_EQ(memory, "OUT_OF_VIDEO_MEMORY: The graphics device has no memory left for the request.");
    EXPECT_EQ(std::string(GetLastDXErrorText().CStr()), memory);
    EXPECT_EQ(std::string(GetDXErrorText(static_cast<std::int32_t>(0x80004005u))),
              "UNKNOWN_ERROR: Unknown error code.");
    EXPECT_EQ(std::string(DXErrorLine(static_cast<std::int32_t>(0x8A5E0005u), "rendererimpl", 42).CStr()),
              "DX Error: DEVICE_NOT_RESET: The device is lost and can be reset now. (0x8a5e0005), File rendererimpl, "
              "Line 42");
}

// The observer hears every message, from every thread, with logging off too, and nothing once
// it is taken away; the file gets the lines as before.
TEST_F(LogTest, TheObserverHearsEveryMessageFromEveryThread) {
    std::mutex lock;
    std::vector<std::string> heard;
    SetLogObserver([&](const TString& message) {
        std::lock_guard<std::mutex> hold(lock);
        heard.push_back(message.CStr());
    });
    WriteLog("Warning: first");
    std::thread([] { WriteLog("from a thread"); }).join();
    SetLogDirectory(nullptr);
    WriteLog("while off");
    SetLogObserver(nullptr);
    WriteLog("unheard");
    EXPECT_EQ((std::vector<std::string>{"Warning: first", "from a thread", "while off"}), heard);
    EXPECT_TRUE(std::regex_search(Contents(), std::regex(std::string(kTimeForm) + "from a thread\n$")));
}
