// Every test gets private XDG folders and a shared data root of its own, so that nothing touches
// the real home or the machine's shared folders (/var/games, which root may write) and no test
// sees what another test of its process stored. The programs a test starts inherit them.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// LeakSanitizer reads the dynamic-TLS ranges it records from __tls_get_addr when it scans at exit;
// Mesa's and SDL's threads leave stale ones behind and the scan crashes ("Tracer caught signal
// 11"), reliably on two cores. Without the interception the TLS blocks are ordinary heap blocks
// reachable from each thread's vector, so leak checking stays as strict.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// The programs a test starts (the test game) get the same option.
void PassSanitizerOptionsOn() {
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string options = current ? current : "";
    if (options.find("intercept_tls_get_addr") != std::string::npos) return;
    if (!options.empty()) options += ':';
    options += "intercept_tls_get_addr=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

void UseHome(const qztest::TempDir& home) {
    const std::string data = home.File("data");
    const std::string runtime = home.File("runtime");
    const std::string shared = home.File("shared");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(runtime);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QZ_TEST_SHARED_DATA_ROOT", shared.c_str(), 1);
    setenv("QZ_TEST_HOME", home.Path().c_str(), 1);
}

// ctest runs a suite as one process (cmake/QzTestBatches.cmake): each test starts on a new home;
// what runs between tests (a suite's own set-up) has the process's.
class FreshHome : public testing::EmptyTestEventListener {
public:
    explicit FreshHome(const qztest::TempDir& process) : mProcess(process) {}
    void OnTestStart(const testing::TestInfo&) override {
        mHome = std::make_unique<qztest::TempDir>("qzhome");
        UseHome(*mHome);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        UseHome(mProcess);
        mHome.reset();
    }

private:
    const qztest::TempDir& mProcess;
    std::unique_ptr<qztest::TempDir> mHome;
};

// Notes each test's start and end for the batch runner (cmake/QzTestRun.cmake), which learns
// from it what a process that ended early had run, and for its guard (tests/batching/
// batch_guard.cpp), which ends a test that notes nothing for the limit a test has. Each line is
// one write to the kernel: it stays whatever ends the process next.
class Progress : public testing::EmptyTestEventListener {
public:
    explicit Progress(int fd) : mFd(fd) {}
    ~Progress() override { close(mFd); }
    void OnTestStart(const testing::TestInfo& test) override { Note("start", test); }
    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        Note(result.Failed() ? "failed" : result.Skipped() ? "skipped" : "passed", test);
    }

private:
    void Note(const char* what, const testing::TestInfo& test) {
        const std::string line = std::string(what) + " " + test.test_suite_name() + "." + test.name() + "\n";
        if (write(mFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::fprintf(stderr, "test progress not noted: %s", line.c_str());
    }
    int mFd;
};

// gtest runs a "threadsafe" death test's statement in the program started anew, which ends inside
// the statement: nothing that run makes is removed by it. It keeps the home of the test it belongs
// to and makes its temporary folders (its fixture's) in there, where the test's end removes them.
bool IsDeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
    return false;
}

void KeepTempInTheTestsHome() {
    const char* home = std::getenv("QZ_TEST_HOME");
    if (!home) return;
    const std::string temp = std::string(home) + "/tmp";
    std::error_code ignored;
    std::filesystem::create_directories(temp, ignored);
    setenv("TMPDIR", temp.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    PassSanitizerOptionsOn();
    const bool deathTestChild = IsDeathTestChild(argc, argv);
    std::unique_ptr<qztest::TempDir> home;
    if (deathTestChild) {
        KeepTempInTheTestsHome();
    } else {
        home = std::make_unique<qztest::TempDir>("qzhome");
        UseHome(*home);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (home) unit.listeners().Append(new FreshHome(*home));
    // Only this process notes its progress, not a program it starts (a death test's own run).
    const char* progressFile = std::getenv("QZ_TEST_PROGRESS");
    const bool batched = progressFile && *progressFile;
    if (batched) {
        const int fd = open(progressFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "cannot note test progress in %s\n", progressFile);
            return 1;
        }
        unit.listeners().Append(new Progress(fd));
    }
    unsetenv("QZ_TEST_PROGRESS");
    const int status = RUN_ALL_TESTS();
    // ctest takes this line, and only this one, for a run of skipped tests; a run that also
    // passed or failed a test is judged by its status. A batch runner says it for the batch.
    if (!batched && status == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count()) {
        std::printf("[ QZ-ALL-SKIPPED ] every test of this run was skipped\n");
    }
    return status;
}
