// One running copy per installation: a second start asks the first to come to the front and
// learns it should end; "--multiple" lets both run; a crashed holder blocks nothing.
#include "PlatformFixture.h"

#include "platform/os/os_single_instance.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using qzos::SingleInstance;

// Runs `body` in a child process; answers its exit code, or -1 when it did not exit normally.
int RunChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SingleInstanceTest : public qztest::PlatformFixture {};

TEST_F(SingleInstanceTest, SecondStartRaisesTheFirstUnlessMultipleIsAllowed) {
    // 0: told another instance runs and it answered; 1: not told; 2: told, but no answer.
    auto second = [](bool allowMultiple) {
        return [allowMultiple] {
            OC50::TPlatformData data(allowMultiple ? "--multiple" : "", allowMultiple);
            if (!data.IsAnotherInstanceRunning())
                return 1;
            return data.DidAnotherInstanceAnswer() ? 0 : 2;
        };
    };
    // Without a runtime folder the guard lives in the user's data folder.
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "runtime folder" : "no runtime folder");
        std::unique_ptr<qztest::ScopedEnv> noRuntime;
        if (!runtimeFolder)
            noRuntime = std::make_unique<qztest::ScopedEnv>("XDG_RUNTIME_DIR", nullptr);
        std::unique_ptr<OC50::TPlatformData> first(OC50::TPlatformData::Create("", false));
        ASSERT_FALSE(first->IsAnotherInstanceRunning());

        EXPECT_EQ(1, RunChild(second(true)));
        EXPECT_FALSE(first->TakeRaiseRequest());

        EXPECT_EQ(0, RunChild(second(false)));
        EXPECT_TRUE(first->TakeRaiseRequest());
        EXPECT_FALSE(first->TakeRaiseRequest()) << "one request, answered once";

        // Gone: the next start is the first again.
        first.reset();
        EXPECT_EQ(1, RunChild(second(false)));
        bool lockInUserFolder = false;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(UserFolder(), error))
            lockInUserFolder |= entry.path().string().ends_with("_MUTEX.lock");
        EXPECT_EQ(!runtimeFolder, lockInUserFolder);
    }
}

TEST_F(SingleInstanceTest, CrashedHolderLeavesNoStaleGuard) {
    const std::string folder = File("run");
    std::filesystem::create_directories(folder);
    // The child takes the guard and dies without letting go.
    EXPECT_EQ(3, RunChild([&] {
                  SingleInstance guard;
                  if (guard.Acquire(folder, "crasher", nullptr) != SingleInstance::Result::First)
                      return 1;
                  _exit(3);
              }));
    ASSERT_TRUE(std::filesystem::exists(folder + "/crasher.sock")) << "the dead holder's socket file stays";

    std::atomic<int> raised{0};
    SingleInstance guard;
    ASSERT_EQ(SingleInstance::Result::First, guard.Acquire(folder, "crasher", [&] { ++raised; }));
    EXPECT_EQ(0, RunChild([&] {
                  SingleInstance other;
                  const bool asked = other.Acquire(folder, "crasher", nullptr) == SingleInstance::Result::AnotherRunning;
                  return asked && other.OtherAnswered() ? 0 : 1;
              }));
    EXPECT_EQ(1, raised.load());
}

TEST_F(SingleInstanceTest, LongNamesAndUnusableFolders) {
    SingleInstance guard;
    // A name too long for a socket path still guards.
    const std::string longName(300, 'n');
    std::filesystem::create_directories(File("run2"));
    EXPECT_EQ(SingleInstance::Result::First, guard.Acquire(File("run2"), longName, nullptr));
    EXPECT_EQ(0, RunChild([&] {
                  SingleInstance other;
                  return other.Acquire(File("run2"), longName, nullptr) == SingleInstance::Result::AnotherRunning ? 0 : 1;
              }));
    guard.Release();

    ASSERT_TRUE(qztest::WriteFile(File("afile"), "x"));
    for (const std::string& folder : {std::string(), File("afile"), File("missing/folder")}) {
        SingleInstance other;
        EXPECT_EQ(SingleInstance::Result::Unavailable, other.Acquire(folder, "game", nullptr)) << folder;
    }
}

} // namespace
