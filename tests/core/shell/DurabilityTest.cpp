// A process killed in the middle of saving leaves the old or the new state, never a damaged
// one, and loses nothing it had finished saving.

#include "core/shell/TDataCipher.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TQzHiscores.h"
#include "core/shell/SavedDataFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>

using namespace OC50;

namespace {

class DurabilityTest : public qztest::SavedDataFixture {};

// Runs `prepare` and then `save` for steps 1, 2, 3 ... in a child, which reports on a pipe when
// each save starts and when it has finished. The parent times the save of step 2 and kills the
// child with SIGKILL at `fraction` of that time into the save of step 3. Answers the last step
// whose save finished.
int RunAndKill(const std::function<void(int)>& prepare, const std::function<void()>& save, int steps,
               double fraction) {
    using Clock = std::chrono::steady_clock;
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (int i = 1; i <= steps; ++i) {
            prepare(i);
            const int starting = -i;
            if (write(fds[1], &starting, sizeof starting) != sizeof starting) _exit(3);
            save();
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
        _exit(0);
    }
    close(fds[1]);
    int finished = 0, got = 0;
    Clock::time_point started;
    Clock::duration saveTime{};
    while (read(fds[0], &got, sizeof got) == sizeof got) {
        if (got > 0) finished = got;
        if (got == -2) started = Clock::now();
        if (got == 2) saveTime = Clock::now() - started;
        if (got == -3) {
            std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(saveTime * fraction));
            kill(pid, SIGKILL);
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return finished;
}

// From before the save's first write to after its last.
constexpr double kKillPoints[] = {0.0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.3};

TEST_F(DurabilityTest, PreferenceCommitsAreWholeAfterAKill) {
    for (double killPoint : kKillPoints) {
        SCOPED_TRACE(killPoint);
        std::filesystem::remove(UserFile("prefsdb.dat"));
        {
            TPrefsDB db;
            db.SetString("first", "kept", 0, true);
        }
        // Each step changes 100 values, adds a player and commits once.
        TPrefsDB* childDb = nullptr; // the child's, never closed: it dies
        const int reported = RunAndKill(
            [&](int i) {
                if (!childDb) childDb = new TPrefsDB;
                childDb->SetInt("counter", i, -1, false);
                for (int k = 0; k < 100; ++k)
                    childDb->SetString(TString::Format("k%d", k), TString::Format("value %d of step %d", k, i), 0,
                                       false);
                childDb->SetInt("born", i, i, false);
            },
            [&] { childDb->Commit(); }, 50, killPoint);
        ASSERT_GE(reported, 2);

        TPrefsDB db;
        const int counter = db.GetInt("counter", -1, -1);
        EXPECT_TRUE(counter == reported || counter == reported + 1) << counter << " after " << reported;
        EXPECT_EQ(db.GetNumUsers(), counter + 1);
        EXPECT_EQ(std::string(db.GetString("first", "", 0).CStr()), "kept");
        for (int k = 0; k < 100; ++k)
            ASSERT_EQ(std::string(db.GetString(TString::Format("k%d", k), "", 0).CStr()),
                      std::string(TString::Format("value %d of step %d", k, counter).CStr()));
        for (int p = 1; p <= counter; ++p) ASSERT_EQ(db.GetInt("born", -1, p), p);
        EXPECT_FALSE(Logged("ERROR"));
    }
}

TEST_F(DurabilityTest, HiscoreSavesAreWholeAfterAKill) {
    constexpr int kPlayers = 150;
    std::string xml = "<?xml version=\"1.0\"?>\n<score name=\"t\">\n";
    std::string medals;
    for (int p = 1; p <= kPlayers; ++p) {
        xml += "<row rank=\"" + std::to_string(p) + "\" score=\"" + std::to_string(10000 - p) +
               "\" submit=\"0\" name=\"p" + std::to_string(p) + "\" gameData=\"" + std::string(40, 'x') + "\" />\n";
        medals += "<medals user=\"p" + std::to_string(p) + "\"><medal medalname=\"m\" type=\"a\" mode=\"b\" "
                  "gameData=\"\" submit=\"0\" /></medals>\n";
    }
    xml += "</score>\n" + medals;

    for (double killPoint : kKillPoints) {
        SCOPED_TRACE(killPoint);
        std::filesystem::remove(UserFile("hiscore.dat.bak"));
        {
            // The starting file, written through the store itself.
            TDataCipher cipher(kKey);
            std::string plain = xml + std::string(1, '\0');
            std::string body(plain.size() + 8, '\0');
            ASSERT_EQ(cipher.Encrypt(plain.data(), int32_t(plain.size()), body.data(), int32_t(body.size()), false), 0);
            body.resize(size_t(cipher.GetResultLength()));
            uint8_t sum[4] = {};
            for (size_t i = 0; i < body.size(); ++i) sum[i % 4] ^= uint8_t(body[i]);
            std::string check(8, '\0');
            ASSERT_EQ(cipher.Encrypt(sum, 4, check.data(), 8, false), 0);
            ASSERT_TRUE(qztest::WriteFile(UserFile("hiscore.dat"), body + check));
        }
        TQzHiscores* childStore = nullptr; // the child's, never destroyed: it dies
        int player = 0;
        const int reported = RunAndKill(
            [&](int i) {
                if (!childStore) childStore = new TQzHiscores;
                player = i;
            },
            [&] { childStore->DeleteUser(TString::Format("p%d", player)); }, kPlayers, killPoint);
        ASSERT_GE(reported, 2);

        SetLogDirectory(File("logs").c_str());
        TQzHiscores store;
        EXPECT_FALSE(Logged("HiScores")) << "the file itself loads: " << Log();
        const THiscoreData& d = store.GetData();
        ASSERT_EQ(d.tables.count("t"), 1u);
        const auto& rows = d.tables.at("t").rows;
        const int deleted = kPlayers - int(rows.size());
        EXPECT_TRUE(deleted == reported || deleted == reported + 1) << deleted << " after " << reported;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(std::string(rows.front().name.CStr()), "p" + std::to_string(deleted + 1));
        EXPECT_EQ(int(d.medals.size()), kPlayers - deleted);
    }
}

} // namespace
