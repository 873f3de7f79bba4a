// One running copy per installation: a second start asks the first to come to the front and
// learns it should end; "--multiple" lets both run; a crashed holder blocks nothing; another
// user's process can neither raise the first nor answer for it.
#include "PlatformFixture.h"

#include "platform/os/os_single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using qzos::SingleInstance;

// Runs `body` in a child process. End answers its exit code, or -1 when it did not exit normally;
// a child not ended so is killed when the test leaves it, however the test ends.
class Child {
public:
    explicit Child(const std::function<int()>& body) : m_pid(fork()) {
        if (m_pid == 0)
            _exit(body());
    }
    ~Child() {
        Kill();
        End();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int End() {
        int status = 0;
        const bool ended = m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
    }

private:
    pid_t m_pid;
};

int RunChild(const std::function<int()>& body) { return Child(body).End(); }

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
    // Wherever a machine keeps its temporary files (this run's own folder, a per-user one below
    // /tmp, a build sandbox's long one), with or without a runtime folder: without one the guard
    // lives in the user's data folder. The game is installed there too, so its instance name
    // grows with the folder.
    const std::string sandbox = "build-sandbox-" + std::string(71, 's');
    struct Row {
        std::string temp;
        bool runtimeFolder;
    };
    for (const Row& row : {Row{"", true}, Row{"", false}, Row{"tmp/user/1000", true}, Row{sandbox, true},
                           Row{sandbox, false}}) {
        SCOPED_TRACE((row.temp.empty() ? std::string("this run's temp folder") : row.temp) +
                     (row.runtimeFolder ? ", runtime folder" : ", no runtime folder"));
        const std::string base = row.temp.empty() ? File("row") : File(row.temp);
        const std::string runtime = base + "/runtime";
        std::filesystem::create_directories(runtime);
        const qztest::ScopedEnv dataHome("XDG_DATA_HOME", (base + "/data").c_str());
        const qztest::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", row.runtimeFolder ? runtime.c_str() : nullptr);
        OC50::TSettings::SetSetting("exepath", (base + "/game").c_str());

        std::unique_ptr<OC50::TPlatformData> first(OC50::TPlatformData::Create("", false));
        ASSERT_FALSE(first->IsAnotherInstanceRunning());
        const std::filesystem::path lock = first->GetInstanceLockPath();
        EXPECT_EQ(row.runtimeFolder ? runtime : base + "/data/pub/gstest", lock.parent_path().string());
        EXPECT_TRUE(std::filesystem::is_regular_file(lock)) << lock;

        EXPECT_EQ(1, RunChild(second(true)));
        EXPECT_FALSE(first->TakeRaiseRequest());

        EXPECT_EQ(0, RunChild(second(false)));
        EXPECT_TRUE(first->TakeRaiseRequest());
        EXPECT_FALSE(first->TakeRaiseRequest()) << "one request, answered once";

        // Gone: the next start is the first again.
        first.reset();
        EXPECT_EQ(1, RunChild(second(false)));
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
    ASSERT_FALSE(qztest::ReadFile(folder + "/crasher.lock").empty())
        << "the dead holder's lock file stays with the name it listened on";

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

// What another user's process can do: reach any abstract socket name (every user sees them
// listed), and take the name a crashed holder left in its lock file.
namespace otheruser {

// The socket name the guard's holder wrote into its lock file.
std::string NameIn(const std::string& lockPath) {
    std::string text = qztest::ReadFile(lockPath);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

socklen_t Address(const std::string& name, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool BecomeUser(const passwd& user) {
    return setgroups(0, nullptr) == 0 && setgid(user.pw_gid) == 0 && setuid(user.pw_uid) == 0;
}

// What the peer says until it closes the connection.
std::string ReadToEnd(int fd) {
    std::string text;
    char buf[64];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

} // namespace otheruser

TEST_F(SingleInstanceTest, AnotherUsersProcessNeitherRaisesTheFirstNorAnswersForIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const passwd* found = getpwnam("nobody");
    ASSERT_NE(nullptr, found) << "no user \"nobody\" to act as";
    const passwd nobody = *found;
    const std::string folder = File("run3");
    std::filesystem::create_directories(folder);

    // Another user asks the running first instance to raise its window: refused, unanswered.
    std::atomic<int> raised{0};
    SingleInstance first;
    ASSERT_EQ(SingleInstance::Result::First, first.Acquire(folder, "game", [&] { ++raised; }));
    const std::string name = otheruser::NameIn(first.LockPath());
    ASSERT_FALSE(name.empty());
    // 0: connected and got no answer; 1: answered; 2: no connection; 3: still root.
    EXPECT_EQ(0, RunChild([&] {
                  if (!otheruser::BecomeUser(nobody))
                      return 3;
                  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                  sockaddr_un address;
                  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), otheruser::Address(name, &address)) != 0)
                      return 2;
                  (void)!send(fd, "raise\n", 6, MSG_NOSIGNAL);
                  return otheruser::ReadToEnd(fd).empty() ? 0 : 1;
              }));
    EXPECT_EQ(0, raised.load());
    first.Release();

    // A holder crashed, another user took the name it left, and the next first instance has the
    // lock but does not listen yet: a second start says nothing to that socket and is answered
    // by the first once it listens.
    ASSERT_EQ(3, RunChild([&] {
                  SingleInstance crashed;
                  if (crashed.Acquire(folder, "game", nullptr) == SingleInstance::Result::First)
                      _exit(3);
                  return 1;
              }));
    const std::string stale = otheruser::NameIn(folder + "/game.lock");
    ASSERT_FALSE(stale.empty());
    int notes[2];
    ASSERT_EQ(0, pipe(notes));
    // Notes 'L' once it listens, then 'C' for a connection that said nothing or 'R' for a raise
    // request it answered.
    Child squatter([&] {
        close(notes[0]);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        if (!otheruser::BecomeUser(nobody) ||
            bind(fd, reinterpret_cast<const sockaddr*>(&address), otheruser::Address(stale, &address)) != 0 ||
            listen(fd, 8) != 0 || write(notes[1], "L", 1) != 1)
            return 1;
        const int peer = accept(fd, nullptr, nullptr);
        char buf[16];
        const bool asked = recv(peer, buf, sizeof buf, 0) > 0;
        if (asked)
            (void)!send(peer, "ok\n", 3, MSG_NOSIGNAL);
        return write(notes[1], asked ? "R" : "C", 1) == 1 ? 0 : 1;
    });
    char note = 0;
    ASSERT_EQ(1, read(notes[0], &note, 1));
    ASSERT_EQ('L', note);

    const int starting = open((folder + "/game.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(0, flock(starting, LOCK_EX));
    // Notes 'E' as it ends, so that a start which never reaches the squatter ends the wait for it.
    Child secondStart([&] {
        close(starting);  // the lock is the parent's, not this start's
        SingleInstance other;
        const bool answered =
            other.Acquire(folder, "game", nullptr) == SingleInstance::Result::AnotherRunning && other.OtherAnswered();
        return write(notes[1], "E", 1) == 1 && answered ? 0 : 1;
    });
    close(notes[1]);
    note = 0;
    EXPECT_EQ(1, read(notes[0], &note, 1));
    EXPECT_EQ('C', note) << "R: the second start spoke to another user's socket; E: it never reached it";
    if (note == 'E')
        squatter.Kill();
    EXPECT_EQ(note == 'E' ? -1 : 0, squatter.End());

    close(starting);
    ASSERT_EQ(SingleInstance::Result::First, first.Acquire(folder, "game", [&] { ++raised; }));
    EXPECT_EQ(0, secondStart.End());
    EXPECT_EQ(1, raised.load());
    close(notes[0]);
}

TEST_F(SingleInstanceTest, LongNamesAndUnusableFolders) {
    SingleInstance guard;
    // A name too long for a file name still guards.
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
