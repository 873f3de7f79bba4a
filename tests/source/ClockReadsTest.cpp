// No test's verdict hangs on the machine's time: every place under tests/ that reads a clock, sleeps
// or waits with a time limit is listed with its reason in tests/source/clock_reads.txt, and one
// that is not listed fails here, as does a listed one that is gone. A test waits on the state it
// needs, with no bound of its own (the batch runner's limit on each test ends a hang); what is left
// reads a clock that is itself under test, starts a test's own clock, or pauses between looks at a
// state. The places are found in the source read as text and in the test programs' machine code,
// which shows a call behind a macro, an alias or a test's own wrapper; the two readings are each
// checked first on small samples: texts of each spelling and of mentions that are none, and a
// program of each way a call reaches a clock.
#include "source/ClockReads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Opened in binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string and no error; the minimum counts in the tests below keep that from passing unnoticed.
std::string TextOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tells a program from the other files of a build folder by its first four bytes. A shorter file
// fails the read and counts as no program.
bool IsElf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // The literal is in two parts because a hex escape takes every hex digit after it and would
    // swallow the E. magic has no closing zero, hence the explicit length 4.
    return in.read(magic, sizeof magic) && std::string(magic, 4) == "\x7f" "ELF";
}

// Puts each spelling on the second of three lines, indented and followed by a comment, so that one
// pass checks the line number, the kind and the squeezed code together.
TEST(ClockReads, EachSpellingOfAClockReadASleepOrATimedWaitIsSeen) {
    struct Case {
        const char* code;
        const char* kind;
    };
    // Some cases also fix which pattern wins: SetHooks(std::chrono::steady_clock::now, sleep) is a
    // clock read, because the bare sleep has no parenthesis. Each case must be written with single
    // blanks between its words, or the comparison of the code below would fail.
    const Case cases[] = {
        {"auto t = std::chrono::steady_clock::now();", "reads a clock"},
        {"auto t = std::chrono::system_clock::now();", "reads a clock"},
        {"auto t = std::chrono::high_resolution_clock :: now();", "reads a clock"},
        {"using namespace std::chrono; auto t = steady_clock::now();", "reads a clock"},
        {"using Clock = std::chrono::steady_clock; Clock::time_point t = Clock::now();", "reads a clock"},
        {"auto t = fs::file_time_type::clock::now();", "reads a clock"},
        {"auto t = qzos::ThreadCpuClock::now();", "reads a clock"},
        {"SetHooks(std::chrono::steady_clock::now, sleep);", "reads a clock"},
        {"auto t = std::chrono::steady_clock{}.now();", "reads a clock"},
        {"clock_gettime(CLOCK_MONOTONIC, &ts);", "reads a clock"},
        {"gettimeofday(&tv, nullptr);", "reads a clock"},
        {"const time_t t = time(nullptr);", "reads a clock"},
        {"const auto t = std::time(0);", "reads a clock"},
        {"const auto t = ::time(NULL);", "reads a clock"},
        {"const auto c = std::clock();", "reads a clock"},
        {"Uint32 t = SDL_GetTicks();", "reads a clock"},
        {"Uint64 t = SDL_GetTicks64();", "reads a clock"},
        {"Uint64 t = SDL_GetPerformanceCounter();", "reads a clock"},
        {"DWORD t = GetTickCount();", "reads a clock"},
        {"gNow = qzos::MonotonicMs() + 1000;", "reads a clock"},
        {"qzos::SetMonotonicSource(&qzos::MonotonicMs);", "reads a clock"},
        {"uint32_t t = OC50::TClock::PlatformNow();", "reads a clock"},
        {"uint32_t t = TPlatform::GetInstance()->GetTime();", "reads a clock"},
        {"uint32_t t = OC50::TPlatform::GetInstance() -> GetTime();", "reads a clock"},
        {"times.push_back(platform->GetTime());", "reads a clock"},
        {"std::this_thread::sleep_for(std::chrono::milliseconds(5));", "sleeps"},
        {"std::this_thread::sleep_until(later);", "sleeps"},
        {"SDL_Delay(10);", "sleeps"},
        {"usleep(1000);", "sleeps"},
        {"nanosleep(&ts, nullptr);", "sleeps"},
        {"sleep(1);", "sleeps"},
        {"clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);", "sleeps"},
        {"const auto from = qzos::ThreadReadyWaitTime();", "reads a clock"},
        {"pthread_cond_timedwait(&cond, &mutex, &until);", "waits with a time limit"},
        {"pthread_mutex_clocklock(&mutex, CLOCK_MONOTONIC, &until);", "waits with a time limit"},
        {"sem_timedwait(&semaphore, &until);", "waits with a time limit"},
        {"ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));", "waits with a time limit"},
        {"cv.wait_until(lock, deadline, [&] { return done; });", "waits with a time limit"},
        {"mutex.try_lock_for(1s);", "waits with a time limit"},
        {"if (::poll(&p, 1, 50) > 0)", "waits with a time limit"},
        {"SDL_CondWaitTimeout(cond, mutex, 100);", "waits with a time limit"},
        {"setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);", "waits with a time limit"},
        {"EXPECT_FALSE(mutex.Lock(20));", "waits with a time limit"},
        {"taken = lock->Lock( timeoutMs );", "waits with a time limit"},
        // Split so that this file's own text holds no command line with a time-out.
        {"const std::string command = \"time" "out 120 xvfb-run -a prog\";", "waits with a time limit"},
        {"run(\"time" "out -s KILL 5 ./game\");", "waits with a time limit"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("int a;\n    ") + c.code + "  // a note\nint b;\n";
        const std::vector<clockreads::TRead> reads = clockreads::Find("tests/x.cpp", text);
        // Exactly one read is asked for, so a line that matches two patterns must not be reported
        // twice. The assertion ends the test on a miss, as reads[0] would not exist.
        ASSERT_EQ(1u, reads.size()) << c.code;
        EXPECT_EQ(2, reads[0].line) << c.code;
        EXPECT_EQ(c.kind, reads[0].kind) << c.code;
        // The comment is expected back although the search ignores it: the reported code comes
        // from the line as written, with the two blanks before the comment squeezed to one.
        EXPECT_EQ(std::string(c.code) + " // a note", reads[0].code);
    }
}

TEST(ClockReads, MentionsThatReadNoClockAreNotTakenForOne) {
    // Many of these lines hold a word MayRead lets through, so it is the patterns that must turn
    // them down: item->time(3) is a member, runtime( merely ends in time, and buffer->Lock(0, 4,
    // ...) has more than a lone number between its parentheses.
    for (const char* code : {
             "// std::chrono::steady_clock::now() is not read here",
             "/* SDL_GetTicks() */ int a;",
             "const char* text = \"std::this_thread::sleep_for(1ms)\";",
             "const char* script = R\"(time(nil) sleep(1))\";",
             "EXPECT_EQ(clock->GetTime(), 250u);",
             "EXPECT_EQ(task.GetTime(), held);",
             "EXPECT_FLOAT_EQ(instance->GetTime(), 0.1f);",
             "const auto mtime = fs::last_write_time(path);",
             "qzos::SetMonotonicSource([] { return gNow.load(); });",
             "EXPECT_LT(frame.time, 1.0);",
             "auto clock = TClock::Create();",
             "std::optional<std::chrono::steady_clock::time_point> since;",
             "float runtime(int x);",
             "const float t = item->time(3);",
             "bool Pause(int fd, int ms);",
             "void Select(int row);",
             "Clock::time_point now{};",
             "now += step;",
             "time.now += 100;",
             "ASSERT_TRUE(mutex.Lock());",
             "buffer->Lock(0, 4, &r1, &n1, nullptr, nullptr, 0);",
             "t->Lock(LockMode::Discard, lr);",
             "void At(uint64_t t) { time.now = kStart + t; }",
             "pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);",
         }) {
        EXPECT_TRUE(clockreads::Find("tests/x.cpp", code).empty()) << code;
    }
}

TEST(ClockReads, TheListPairsEachReadWithItsReason) {
    std::vector<std::string> problems;
    // The two reads of tests/a.cpp differ only in the blanks after the colon and must come out
    // with the same code, as two entries of one group.
    const auto listed = clockreads::ParseList("# a comment\n"
                                              "why: the test's own clock\n"
                                              "tests/a.cpp:   gNow = qzos::MonotonicMs();\n"
                                              "tests/a.cpp: gNow = qzos::MonotonicMs();\n"
                                              "\n"
                                              "why: a pause between looks\n"
                                              "tests/b.h: while (!open) sleep_for(1ms);\n",
                                              problems);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ("tests/a.cpp", listed[0].file);
    EXPECT_EQ("gNow = qzos::MonotonicMs();", listed[0].code);
    EXPECT_EQ("the test's own clock", listed[1].reason);
    EXPECT_EQ("a pause between looks", listed[2].reason);
    EXPECT_EQ(7, listed[2].line);
    EXPECT_TRUE(listed[0].callers.empty());

    // Only the first group has a "callers:" line. The second must not inherit it, or the time of
    // its read would wrongly stay in its function.
    const auto kept = clockreads::ParseList("why: a pause between looks\n"
                                            "callers: wait on the state, not on the pause\n"
                                            "tests/a.h: while (!open) sleep_for(1ms);\n"
                                            "why: the thread's CPU time\n"
                                            "tests/b.h: return ThreadCpuClock::now() - mStart;\n",
                                            problems);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ("wait on the state, not on the pause", kept[0].callers);
    EXPECT_TRUE(kept[1].callers.empty()) << "a reason's \"callers:\" ends with it";
    const clockreads::TStays stays = clockreads::StaysAsListed(kept);
    EXPECT_TRUE(stays("tests/a.h", "while (!open) sleep_for(1ms);"));
    EXPECT_FALSE(stays("tests/b.h", "return ThreadCpuClock::now() - mStart;"));
    // The same code in another file is another read, since the file is part of the key.
    EXPECT_FALSE(stays("tests/c.h", "while (!open) sleep_for(1ms);"));

    // Each list breaks the form in one way, among them a read before any reason, a reason with no
    // reads at the end or before another reason, and a "callers:" that is empty, comes first or
    // comes after the reads. Only the presence of a problem is checked, not its wording.
    for (const char* bad : {"tests/a.cpp: sleep(1);\n", "why: nothing follows\n",
                            "why: one\nwhy: two\ntests/a.cpp: sleep(1);\n", "why: x\njust words\n", "why:\nt: sleep(1);\n",
                            "callers: no reason before\nt: sleep(1);\n", "why: x\nt: sleep(1);\ncallers: after its reads\n",
                            "why: x\ncallers:\nt: sleep(1);\n"}) {
        // Without this, a problem left from an earlier list would let a later one pass.
        problems.clear();
        clockreads::ParseList(bad, problems);
        EXPECT_FALSE(problems.empty()) << bad;
    }
}

// Uses the same line twice in one file, so that counting is tested and not just presence: two
// listings match, one is too few, and an entry for another file is too many.
TEST(ClockReads, AReadNotListedAndAListedOneGoneAreBothNamed) {
    const std::string text = "void F() {\n  gNow = qzos::MonotonicMs();\n  gNow = qzos::MonotonicMs();\n}\n";
    const auto found = clockreads::Find("tests/a.cpp", text);
    ASSERT_EQ(2u, found.size());
    std::vector<std::string> problems;
    const auto both = clockreads::ParseList(
        "why: seeds\ntests/a.cpp: gNow = qzos::MonotonicMs();\ntests/a.cpp: gNow = qzos::MonotonicMs();\n", problems);
    EXPECT_TRUE(clockreads::Compare(found, both).empty());
    const auto one = clockreads::ParseList("why: seeds\ntests/a.cpp: gNow = qzos::MonotonicMs();\n", problems);
    const auto unlisted = clockreads::Compare(found, one);
    ASSERT_EQ(1u, unlisted.size());
    // Finding the text at position 0 means the message starts with it; what follows is left open.
    EXPECT_EQ(0u, unlisted[0].find("tests/a.cpp:3: reads a clock")) << unlisted[0];
    const auto three = clockreads::ParseList("why: seeds\ntests/a.cpp: gNow = qzos::MonotonicMs();\n"
                                             "tests/a.cpp: gNow = qzos::MonotonicMs();\n"
                                             "tests/b.cpp: gNow = qzos::MonotonicMs();\n",
                                             problems);
    const auto gone = clockreads::Compare(found, three);
    ASSERT_EQ(1u, gone.size());
    // The entry for tests/b.cpp is the fourth line of the list, after the reason and the two reads
    // that are still there.
    EXPECT_EQ("clock_reads.txt:4: tests/b.cpp no longer has gNow = qzos::MonotonicMs();", gone[0]);
}

// The probe's source says itself what is expected: lines that end in a marker comment must be
// found, and no others. A line added to the probe therefore needs its marker, not a change here.
TEST(ClockReads, EachWayACallReachesAClockIsSeenInTheProgram) {
    clockreads::TSourceTree tree(QZ_SOURCE_DIR);
    const std::string source = "tests/source/probe/ClockReadsProbe.cpp";
    std::string error;
    const auto reads = clockreads::FindInProgram(
        QZ_CLOCK_READS_PROBE, tree,
        [&](const std::string& file, const std::string& code) {
            // Stands in for the list's "callers:" lines. The code handed in still has its comment,
            // so the marker can be looked for there; callers of such a function must then not be
            // reported through it.
            return file == source && code.find("// read; its time stays") != std::string::npos;
        },
        error);
    ASSERT_TRUE(error.empty()) << error;
    std::set<int> marked;
    std::istringstream text(TextOf(fs::path(QZ_SOURCE_DIR) / source));
    std::string line;
    // number counts from 1, as the program's line table does, so the two sets can be compared
    // directly.
    for (int number = 1; std::getline(text, line); ++number)
        if (std::regex_search(line, std::regex("// read(; its time stays)?$")))
            marked.insert(number);
    // If the source could not be read or its markers were worded differently, the set would be
    // empty and the loop over marked lines at the end would check nothing.
    ASSERT_GE(marked.size(), 10u);
    std::set<int> found;
    // Checks one direction, that each line found is marked, comes from the probe's source and
    // names the function its call goes to. The loop after it checks the other, that each marked
    // line is found.
    for (const clockreads::TRead& read : reads) {
        EXPECT_EQ(source, read.file);
        EXPECT_FALSE(read.through.empty()) << read.line;
        found.insert(read.line);
        EXPECT_TRUE(marked.count(read.line)) << source << ":" << read.line << " is no read: " << read.code << " ("
                                             << read.through << ")";
    }
    for (const int number : marked)
        EXPECT_TRUE(found.count(number)) << source << ":" << number << " is not seen";
}

// Gathers the reads of all source files under tests/, adds those of the built programs where these
// are read, and compares the whole with the list once. Failures are added and not fatal, so a
// single run names all differences.
TEST(ClockReads, EveryOneLeftUnderTestsIsListedWithItsReason) {
    const fs::path root = QZ_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "tests")) << root;
    std::vector<clockreads::TRead> found;
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "tests")) {
        if (!entry.is_regular_file())
            continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && ext != ".c" && ext != ".inl")
            continue;
        ++files;
        // The path is made relative to the root with forward slashes, since the list and
        // FindInProgram name files that way and Compare matches them by equality.
        const std::string path = entry.path().lexically_relative(root).generic_string();
        for (clockreads::TRead& read : clockreads::Find(path, TextOf(entry.path())))
            found.push_back(std::move(read));
    }
    // Guards against a walk that saw almost nothing, for instance from a wrong root, and would
    // then have few reads to report.
    EXPECT_GT(files, 300u);
    // A reading that finds nothing would find nothing new either.
    EXPECT_GT(found.size(), 20u);
    std::vector<std::string> problems;
    // The list has to be parsed before the programs are read, because its "callers:" lines decide
    // which callers of a read are reported as reads of their own.
    const auto listed = clockreads::ParseList(TextOf(root / "tests/source/clock_reads.txt"), problems);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;

    // Every test program the build made, where its code stands as written.
    const bool programsRead = QZ_TEST_PROGRAMS_AS_WRITTEN;
    if (programsRead) {
        // One tree serves all programs, so paths and source lines looked up for one are kept for
        // the next.
        clockreads::TSourceTree tree(root.string());
        const clockreads::TStays stays = clockreads::StaysAsListed(listed);
        size_t programs = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(QZ_TEST_PROGRAMS_DIR)) {
            // The folder may hold other files beside the programs; they are passed over without a
            // failure and do not count. Subfolders are not entered.
            if (!entry.is_regular_file() || !IsElf(entry.path()))
                continue;
            std::string error;
            std::vector<clockreads::TRead> reads = clockreads::FindInProgram(entry.path().string(), tree, stays, error);
            // A program that cannot be read fails the test but does not stop the others from being
            // read. It is left out of the count below.
            if (!error.empty()) {
                ADD_FAILURE() << error;
                continue;
            }
            ++programs;
            // A read in a shared header can turn up in several programs and in the text as well;
            // Compare joins them by file and line, so it is added here without a check.
            for (clockreads::TRead& read : reads)
                found.push_back(std::move(read));
        }
        EXPECT_GT(programs, 15u);
    }
    // programsRead must tell what was really done above: with false, listed reads that only a
    // program can show are not reported as gone.
    for (const std::string& difference : clockreads::Compare(found, listed, programsRead))
        ADD_FAILURE() << difference;
}

} // namespace
