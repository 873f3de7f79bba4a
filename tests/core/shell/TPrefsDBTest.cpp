/*
 * Checks the store of player values against a real SQLite file. Setters change values in memory,
 * and a true last argument, Commit or DeleteUser sends them to the file; tests then look through a
 * second TPrefsDB, through plain SQL or at the raw bytes. Indexes from 0 name players, -1 the
 * installation's globals and -2 the current player. The settings "installkey" and "encryptionkey"
 * decide which partition is opened and whether its values can be read, and a store constructed
 * with false must leave the file alone.
 */
#include "core/shell/TPrefsDB.h"

#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "core/shell/SavedDataFixture.h"
#include "support/TempDir.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using qztest::Str;
namespace fs = std::filesystem;

namespace {

// Looks at the file behind the store's back, so a test can tell what was really written from what
// the store merely remembers.
class TPrefsDBTest : public qztest::SavedDataFixture {
protected:
    std::string DbPath() const { return UserFile("prefsdb.dat"); }
    // Comparing the complete contents before and after shows that nothing was written, whichever
    // table or page a write would have touched.
    std::string DbBytes() const { return qztest::ReadFile(DbPath()); }

    // Every row of a query on the file, fields joined by '|'.
    std::vector<std::string> Query(const char* sql) const {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        // Opened read-only, so looking at the file can neither create nor change it.
        EXPECT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // If the statement did not compile, st is null and the loop is skipped. The failed
        // expectation above then reports the reason.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) row += '|';
                // Reading with an explicit size keeps NULs and enciphered bytes whole. SQLite
                // turns a number into text here, so a count of 1 arrives as "1". An empty value
                // gives a null pointer, which must not reach append.
                const void* bytes = sqlite3_column_blob(st, i);
                row.append(static_cast<const char*>(bytes ? bytes : ""), size_t(sqlite3_column_bytes(st, i)));
            }
            rows.push_back(row);
        }
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }

    // Three players named by their "name" value; player 1 current.
    void MakeThreePlayers() {
        TPrefsDB db;
        // Writing to index i creates that player. Nothing is saved until the Commit below, which
        // also covers the current player, as SetCurrentUser takes no save flag.
        for (int i = 0; i < 3; ++i) db.SetString("name", TString::Format("p%d", i), i, false);
        db.SetCurrentUser(1);
        db.Commit();
    }
};


TEST_F(TPrefsDBTest, NewFileHoldsOnePartitionWithPlainKeysAndEncipheredValues) {
    {
        TPrefsDB db;
        EXPECT_TRUE(fs::exists(DbPath())) << "a new installation is written at once";
        EXPECT_EQ(db.GetNumUsers(), 0);
        EXPECT_EQ(db.GetCurrentUser(), -1);
        // The true saves at once, so the row is on file for the queries that follow.
        db.SetString("nickname", "Secret Agent", 0, true);
    }
    EXPECT_EQ(Query("SELECT count(*) FROM install"), std::vector<std::string>{"1"});
    EXPECT_EQ(Query("SELECT key FROM metaglobals"), std::vector<std::string>{"lastkey"});
    // "lastkey" holds the installation key with its NUL, not enciphered again.
    const auto last = Query("SELECT value FROM metaglobals");
    const auto installKey = Query("SELECT key FROM install");
    ASSERT_EQ(last.size(), 1u);
    // The NUL is appended as a separate string because a literal holding it would end there.
    EXPECT_EQ(last[0], installKey[0] + std::string(1, '\0'));
    // The key stays legible, but the 12 characters of the value take up 16 bytes on file.
    EXPECT_EQ(Query("SELECT key, length(value) FROM uservalues"), std::vector<std::string>{"nickname|16"});
    // Searches the whole file, not just the row, so a plain copy left in an unused part of a page
    // would be found too.
    EXPECT_EQ(DbBytes().find("Secret Agent"), std::string::npos);
}

TEST_F(TPrefsDBTest, ValuesSurviveReopeningPerPlayerAndGlobal) {
    const std::vector<uint8_t> blob = [] {
        std::vector<uint8_t> b(92);
        // The pattern starts with a zero byte and wraps past 255 (i = 37 gives 259, stored as 3),
        // so code that treated the blob as text or as signed characters would damage it.
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
        return b;
    }();
    {
        TPrefsDB db;
        db.SetString("volume", "global", -1, false);
        db.SetString("volume", "first", 0, false);
        db.SetInt("level", -42, 1, false);
        db.SetBlob("progress", blob.data(), int(blob.size()), 1, false);
        // An empty blob is a value of its own: reading it later gives 0, whereas a missing key
        // gives -1.
        db.SetBlob("empty", nullptr, 0, 0, false);
        // The quote and the statement inside this key must be stored as ordinary characters, which
        // fails if keys are pasted into the SQL text.
        db.SetString("x'); DROP TABLE uservalues; --", "quoted", 0, false);
        // The only call here that asks for a save. It has to carry the earlier, unsaved changes
        // with it, and an empty key is valid.
        db.SetString("", "empty key", 0, true);
    }
    TPrefsDB db;
    EXPECT_EQ(db.GetNumUsers(), 2);
    EXPECT_EQ(Str(db.GetString("volume", "-", -1)), "global");
    EXPECT_EQ(Str(db.GetString("volume", "-", 0)), "first");
    // A player without the key gets the caller's default and not the global value of the same
    // name.
    EXPECT_EQ(Str(db.GetString("volume", "-", 1)), "-");
    EXPECT_EQ(db.GetInt("level", 0, 1), -42);
    EXPECT_EQ(Str(db.GetString("x'); DROP TABLE uservalues; --", "-", 0)), "quoted");
    EXPECT_EQ(Str(db.GetString("", "-", 0)), "empty key");

    // Blob answers: the size for no or a short buffer, 0 once copied, -1 when missing.
    std::vector<uint8_t> out(92, 0);
    EXPECT_EQ(db.GetBlob("progress", nullptr, 0, 1), 92);
    EXPECT_EQ(db.GetBlob("progress", out.data(), 91, 1), 92);
    EXPECT_EQ(db.GetBlob("progress", out.data(), 92, 1), 0);
    EXPECT_EQ(out, blob);
    EXPECT_EQ(db.GetBlob("empty", out.data(), 92, 0), 0);
    EXPECT_EQ(db.GetBlob("missing", out.data(), 92, 1), -1);
    EXPECT_EQ(db.GetBlob("progress", out.data(), 92, 7), -1);
    EXPECT_EQ(db.GetNumUsers(), 2) << "reads never create players";
}

// Players are numbered without gaps, so writing to player 3 when only player 0 exists also creates
// 1 and 2, with no values. That gives four players, and the empty ones must survive a reopening.
TEST_F(TPrefsDBTest, WritingBeyondTheLastPlayerCreatesEmptyPlayers) {
    {
        TPrefsDB db;
        db.SetString("name", "p0", 0, false);
        db.SetString("name", "p3", 3, true);
        EXPECT_EQ(db.GetNumUsers(), 4);
    }
    TPrefsDB db;
    ASSERT_EQ(db.GetNumUsers(), 4);
    const char* names[] = {"p0", "", "", "p3"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Str(db.GetString("name", "", i)), names[i]) << i;
}

// Players above the deleted one move down by one index, and the current index has to follow the
// person, not the number. With p1 current, deleting 0 makes the current index 0, still p1;
// deleting 2 changes nothing for it.
TEST_F(TPrefsDBTest, DeletingShiftsLaterPlayersAndTheCurrentPlayerFollowsItsProfile) {
    struct Case {
        int deleted;
        int current;      // before
        int nowCurrent;   // after
        std::vector<std::string> left;
    } cases[] = {
        {0, 1, 0, {"p1", "p2"}},  // current moves down with its profile
        {1, 1, -1, {"p0", "p2"}}, // the current profile is gone: no current player
        {2, 1, 1, {"p0", "p1"}},
        {3, 1, 1, {"p0", "p1", "p2"}}, // not a player: nothing happens
        {-1, 1, 1, {"p0", "p1", "p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        // Deletions are saved, so each case needs a newly made file.
        fs::remove(DbPath());
        MakeThreePlayers();
        {
            TPrefsDB db;
            ASSERT_EQ(db.GetCurrentUser(), c.current);
            // Without this read nothing would be in the cache, and the check after the deletion
            // could not notice a stale value.
            EXPECT_EQ(Str(db.GetString("name", "", -2)), "p" + std::to_string(c.current)); // cached now
            db.DeleteUser(c.deleted);
            EXPECT_EQ(db.GetCurrentUser(), c.nowCurrent);
            // No value of a deleted or moved profile is served from the cache.
            const std::string expected = c.nowCurrent < 0 ? "none" : c.left[size_t(c.nowCurrent)];
            EXPECT_EQ(Str(db.GetString("name", "none", -2)), expected);
        }
        TPrefsDB db; // DeleteUser committed
        // The adjusted current player must be on file as well, not just in the memory of the store
        // that did the deleting.
        EXPECT_EQ(db.GetCurrentUser(), c.nowCurrent);
        ASSERT_EQ(db.GetNumUsers(), int(c.left.size()));
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(Str(db.GetString("name", "", int(i))), c.left[i]);
    }
}

TEST_F(TPrefsDBTest, CurrentPlayerRulesAndCache) {
    TPrefsDB db;
    // No current player: -2 is the globals.
    db.SetString("music", "loud", -2, false);
    EXPECT_EQ(Str(db.GetString("music", "-", -1)), "loud");
    EXPECT_EQ(Str(db.GetString("music", "-", -2)), "loud");

    // From here two values share the key, one global and one of player 1, and -2 must choose
    // between them by the current player.
    db.SetString("music", "soft", 1, false);
    db.SetCurrentUser(1);
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_EQ(Str(db.GetString("music", "-", -2)), "soft");
    // A write through -2 reaches player 1 and leaves the global value as it was.
    db.SetString("music", "off", -2, false);
    EXPECT_EQ(Str(db.GetString("music", "-", 1)), "off");
    EXPECT_EQ(Str(db.GetString("music", "-", -1)), "loud");

    // A missing key answers its first default for as long as it is cached, unless that was empty.
    EXPECT_EQ(Str(db.GetString("missing", "5", -2)), "5");
    EXPECT_EQ(Str(db.GetString("missing", "7", -2)), "5");
    EXPECT_EQ(Str(db.GetString("other", "", -2)), "");
    EXPECT_EQ(Str(db.GetString("other", "7", -2)), "7");

    // A write of "curuser" through the globals takes effect; -2 becomes none.
    db.SetInt("curuser", 0, -1, false);
    EXPECT_EQ(db.GetCurrentUser(), 0);
    // Storing -2 as it stands would make the current player refer to itself, so it is kept as -1.
    // The default of 99 below shows that -1 is really stored.
    db.SetCurrentUser(-2);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    EXPECT_EQ(db.GetInt("curuser", 99, -1), -1);

    // Blobs: -2 without a current player writes the globals but reads as missing.
    const char bytes[3] = {1, 2, 3};
    db.SetBlob("b", bytes, 3, -2, false);
    EXPECT_EQ(db.GetBlob("b", nullptr, 0, -1), 3);
    // Differs from GetString, which reads the globals for -2 when there is no current player.
    EXPECT_EQ(db.GetBlob("b", nullptr, 0, -2), -1);
    // Indexes below -2 are refused.
    db.SetString("music", "x", -5, false);
    EXPECT_EQ(Str(db.GetString("music", "-", -5)), "-");
    EXPECT_EQ(db.GetBlob("music", nullptr, 0, -5), -1);
}

// One file holds several partitions, chosen by "installkey" or by the text of "install.txt". Each
// block opens the store under another choice and must find only that partition's players.
TEST_F(TPrefsDBTest, EachInstallationSeesOnlyItsOwnPlayers) {
    {
        TPrefsDB db;
        db.SetString("name", "first install", 0, true);
    }
    TSettings::SetSetting("installkey", "/other/folder");
    {
        TPrefsDB db;
        EXPECT_EQ(db.GetNumUsers(), 0);
        db.SetString("name", "second install", 0, true);
    }
    // An empty "install.txt" continues with the partition used last.
    qztest::WriteFile(File("assets/install.txt"), "");
    RestartFiles();
    {
        TPrefsDB db;
        EXPECT_EQ(Str(db.GetString("name", "", 0)), "second install");
    }
    // "install.txt" with text names the partition, whatever the letter case.
    qztest::WriteFile(File("assets/install.txt"), "Retail Box\n");
    RestartFiles();
    {
        TPrefsDB db;
        // No players here means the text of the file won over the partition used last, which has
        // one.
        EXPECT_EQ(db.GetNumUsers(), 0);
        db.SetString("name", "boxed", 0, true);
    }
    qztest::WriteFile(File("assets/install.txt"), "RETAIL BOX\n");
    RestartFiles();
    {
        TPrefsDB db;
        EXPECT_EQ(Str(db.GetString("name", "", 0)), "boxed");
    }
    fs::remove(File("assets/install.txt"));
    RestartFiles();
    // With "install.txt" gone, the setting decides again, and this key must lead back to the
    // partition written first.
    TSettings::SetSetting("installkey", "/OPT/games/qz");
    TPrefsDB db;
    EXPECT_EQ(Str(db.GetString("name", "", 0)), "first install");
    // The first installation, "/other/folder" and the retail box make three. The reopenings with
    // an empty file or different letter case must not add a row.
    EXPECT_EQ(Query("SELECT count(*) FROM install"), std::vector<std::string>{"3"});
}

TEST_F(TPrefsDBTest, NothingReachesTheFileBeforeCommit) {
    TPrefsDB db;
    db.SetString("name", "before", 0, true);
    // Taken after a real save, so the comparison below is with a file that already holds data.
    const std::string committed = DbBytes();
    // Fifty changes make it likely that a store writing early, or after a certain number of
    // changes, would be caught.
    for (int i = 0; i < 50; ++i) db.SetInt(TString::Format("k%d", i), i, 0, false);
    db.SetString("name", "after", 0, false);
    db.SetCurrentUser(0);
    EXPECT_EQ(DbBytes(), committed);
    {
        // A second store opened beside the first sees what is on file, not what the first still
        // holds in memory. Saving is off so that reading cannot alter the bytes under comparison.
        TPrefsDB reader(false);
        EXPECT_EQ(Str(reader.GetString("name", "", 0)), "before");
        // The choice of current player waits for Commit like any value.
        EXPECT_EQ(reader.GetCurrentUser(), -1);
    }
    db.Commit();
    TPrefsDB reader(false);
    EXPECT_EQ(Str(reader.GetString("name", "", 0)), "after");
    EXPECT_EQ(reader.GetInt("k49", -1, 0), 49);
    EXPECT_EQ(reader.GetCurrentUser(), 0);
}

TEST_F(TPrefsDBTest, WithSavingOffTheFileNeverChanges) {
    MakeThreePlayers();
    const std::string before = DbBytes();
    // Writing identical bytes again would pass the comparison of contents, but it would move this
    // time.
    const auto mtime = fs::last_write_time(DbPath());
    {
        TPrefsDB db(false);
        EXPECT_EQ(db.GetNumUsers(), 3);
        // Asks for a save in the call itself, and DeleteUser and Commit below do so too. The false
        // given to the constructor must override them all.
        db.SetString("name", "changed", 0, true);
        db.SetBlob("b", "xy", 2, -1, true);
        db.DeleteUser(2);
        db.SetCurrentUser(0);
        db.Commit();
        EXPECT_EQ(Str(db.GetString("name", "", 0)), "changed"); // still kept in memory
        EXPECT_EQ(db.GetNumUsers(), 2);
    }
    EXPECT_EQ(DbBytes(), before);
    EXPECT_EQ(fs::last_write_time(DbPath()), mtime);

    TSettings::SetSetting("installkey", "/never/saved");
    { TPrefsDB db(false); }
    // With the file gone, a store with saving off must not create one, not even when a setter asks
    // to save.
    fs::remove(DbPath());
    { TPrefsDB db(false); db.SetString("a", "b", 0, true); }
    EXPECT_FALSE(fs::exists(DbPath()));
}

// Whatever the damage, the store must go on in memory, log an error and leave the bytes as they
// were, so that the data can still be rescued. The cases range from files that are no database at
// all to ones that begin like a sound one and fail further in.
TEST_F(TPrefsDBTest, AFileThatIsNotReadableIsNeverOverwritten) {
    MakeThreePlayers();
    const std::string good = DbBytes();
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text", "these are not the preferences you are looking for\n"},
        {"foreign binary", std::string("JL\x1a\0\0\0\x05\0", 8) + std::string(300, '\x7f')},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut after the header", good.substr(0, 100)},
        {"damaged page", [&] {
             // Overwrites 64 bytes from offset 4096, well past the header, so the file still
             // starts like a proper database. The second condition keeps the loop inside a shorter
             // file.
             std::string b = good;
             for (size_t i = 4096; i < 4096 + 64 && i < b.size(); ++i) b[i] = char(0xA5);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(qztest::WriteFile(DbPath(), c.bytes));
        // Otherwise the error logged by an earlier case would satisfy the check for this one.
        SetLogDirectory(File("logs").c_str()); // a fresh log
        {
            TPrefsDB db;
            db.SetString("name", "in memory", 0, true);
            // A deletion normally saves by itself, so this is a second attempt to write, after the
            // SetString above.
            db.DeleteUser(1);
            EXPECT_EQ(Str(db.GetString("name", "", 0)), "in memory");
        }
        EXPECT_EQ(DbBytes(), c.bytes);
        EXPECT_TRUE(Logged("ERROR: TPrefsDB: cannot read")) << Log();
        EXPECT_FALSE(Logged(kKey)) << "the key is a setting, never shown";
    }

    // A sound database of some other program is not ours either.
    fs::remove(DbPath());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('keep me')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    const std::string foreign = DbBytes();
    { TPrefsDB db; db.SetString("name", "x", 0, true); }
    EXPECT_EQ(DbBytes(), foreign);
}

// Saving without a key would replace readable values with ones that cannot be read later. So the
// store works in memory only, reports it once and leaves the file untouched.
TEST_F(TPrefsDBTest, WithoutAnEncryptionKeyNothingIsSaved) {
    MakeThreePlayers();
    const std::string before = DbBytes();
    TSettings::SetSetting("encryptionkey", "");
    {
        TPrefsDB db;
        // Values saved under the real key do not read under another.
        EXPECT_EQ(Str(db.GetString("name", "?", 0)), "?");
        db.SetString("name", "garbage", 0, true);
        // Deleting a player would normally be written at once; here it must stay in memory too.
        db.DeleteUser(0);
    }
    EXPECT_EQ(DbBytes(), before);
    // Said once where the key was asked, not again as nothing is saved.
    const std::string line = "ERROR: settings.xml gives no \"encryptionkey\": the player's data cannot be saved";
    EXPECT_TRUE(Logged(line));
    // The first and the last occurrence are at the same place exactly when the line was logged
    // once.
    EXPECT_EQ(Log().find(line), Log().rfind(line));
    // Spelled with a space, unlike the setting's name in the line above, so this catches a second
    // message in other words.
    EXPECT_FALSE(Logged("encryption key")) << Log();

    // With the key back, the old value reads again, which shows that the session without it did no
    // harm.
    TSettings::SetSetting("encryptionkey", kKey);
    TPrefsDB db;
    EXPECT_EQ(Str(db.GetString("name", "?", 0)), "p0");
}

TEST_F(TPrefsDBTest, AReadOnlyDataFolderIsSurvived) {
    MakeThreePlayers();
    const std::string before = DbBytes();
    // The child runs without root, so the folder's permissions hold for it.
    const std::string childLogs = File("childlogs");
    fs::create_directories(childLogs);
    // The child runs as another user, so its log folder has to be open to everyone.
    fs::permissions(childLogs, fs::perms::all);
    fs::permissions(File(""), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    // Without write permission on the folder, SQLite cannot create its journal beside the
    // database, so a save must fail while reading still works.
    fs::permissions(File("user"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(File("assets"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    // The exit code tells which step failed: 1 when the three players were not read, 2 when the
    // change was not kept in memory, 0 when all went well.
    const int code = InChild(
        [&] {
            SetLogDirectory(childLogs.c_str());
            TPrefsDB db;
            if (db.GetNumUsers() != 3) return 1;
            db.SetString("name", "changed", 0, true);
            if (TString("changed") != db.GetString("name", "", 0)) return 2;
            db.DeleteUser(2);
            return 0;
        },
        true);
    // Write permission is given back before the checks, so that the folder can be cleared away
    // whatever they find.
    fs::permissions(File("user"), fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(DbBytes(), before);
    // The child logged to its own folder, so the error has to be looked for there and not with
    // Logged.
    const std::string log = qztest::ReadFile(childLogs + "/logfile.txt");
    EXPECT_NE(log.find("ERROR: TPrefsDB: cannot save"), std::string::npos) << log;
}

// The same restriction, but with no file to begin with: the store must start empty, keep values in
// memory and log that it cannot save.
TEST_F(TPrefsDBTest, ANewFileInAReadOnlyFolderIsNotCreated) {
    const std::string childLogs = File("childlogs");
    fs::create_directories(childLogs);
    fs::permissions(childLogs, fs::perms::all);
    fs::permissions(File(""), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(File("user"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    const int code = InChild(
        [&] {
            SetLogDirectory(childLogs.c_str());
            TPrefsDB db;
            db.SetString("name", "kept in memory", 0, true);
            // 0 means success here, as this becomes the child's exit code.
            return TString("kept in memory") == db.GetString("name", "", 0) ? 0 : 1;
        },
        true);
    fs::permissions(File("user"), fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(DbPath()));
    const std::string log = qztest::ReadFile(childLogs + "/logfile.txt");
    EXPECT_NE(log.find("ERROR: TPrefsDB: cannot save"), std::string::npos) << log;
}

} // namespace

// A writer killed inside a transaction leaves a journal; read with saving off, the file still
// shows its committed state, and stays as it is.
TEST_F(TPrefsDBTest, AJournalLeftByAKilledWriterReadsAsTheCommittedStateWithSavingOff) {
    {
        TPrefsDB db;
        db.SetString("volume", "committed", -1, false);
        db.Commit();
    }
    // A separate process is needed, because the transaction has to be cut off without SQLite
    // getting a chance to clean up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Enough changes for a tiny cache to spill them into the file before any commit.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
        // About 2000 rows of 500 bytes make a million bytes, far more than two cached pages can
        // hold. SQLite therefore writes changed pages to the file before any commit, and the
        // journal keeps the old contents.
        sqlite3_exec(db,
                     "PRAGMA cache_size = 2; BEGIN; DELETE FROM uservalues; DELETE FROM globals;"
                     "CREATE TABLE spill(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 2000) INSERT INTO spill SELECT randomblob(500) FROM n;",
                     nullptr, nullptr, nullptr);
        // _exit runs no destructors or exit handlers, so neither SQLite nor the test framework
        // copied by fork does any closing work.
        _exit(0);  // killed before the commit: no rollback, the journal stays
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Without a journal the rest would prove nothing, so the test stops here if the child did not
    // leave one.
    ASSERT_TRUE(std::filesystem::exists(DbPath() + "-journal"));
    // Taken after the child has ended, so these bytes include its half-done changes. The store
    // must show the committed value without repairing the file.
    const std::string before = DbBytes();

    {
        TPrefsDB db(false);
        EXPECT_EQ(Str(db.GetString("volume", "", -1)), "committed");
    }
    EXPECT_EQ(DbBytes(), before) << "nothing written with saving off";
    EXPECT_TRUE(std::filesystem::exists(DbPath() + "-journal"));

    // With saving on, the journal is rolled back in place.
    TPrefsDB db;
    EXPECT_EQ(Str(db.GetString("volume", "", -1)), "committed");
}

// Keys in byte order for each scope, as written in memory and as read back from the file.
TEST_F(TPrefsDBTest, KeysAreListedPerScopeInByteOrder) {
    MakeThreePlayers();
    const auto keys = [](TPrefsDB& db, int user) {
        std::string joined;
        // Each key is followed by a space, so a scope without keys gives an empty string and the
        // order can be compared at a glance.
        for (const TString& key : db.GetKeys(user)) joined += Str(key) + " ";
        return joined;
    };
    {
        TPrefsDB db;
        db.SetInt("zeta", 1, -1, false);
        db.SetInt("Alpha", 2, -1, false);
        // The zero byte in the middle checks that a blob's key is listed like any other, whatever
        // the value holds.
        const char blob[] = {1, 0, 2};
        db.SetBlob("level2_state", blob, 3, 1, false);
        db.SetString("beta", "x", 1, false);
        // "curuser" is among the globals because MakeThreePlayers chose a current player, and that
        // choice is stored under this key.
        EXPECT_EQ("Alpha curuser zeta ", keys(db, -1));
        // The keys were written as "name", "level2_state", "beta", so the list is sorted and not
        // in order of writing.
        EXPECT_EQ("beta level2_state name ", keys(db, 1));
        EXPECT_EQ(keys(db, 1), keys(db, -2)) << "the current player";
        EXPECT_EQ("name ", keys(db, 0));
        // An index past the last player, or below -2, gives an empty list and no error.
        EXPECT_EQ("", keys(db, 3));
        EXPECT_EQ("", keys(db, -7));
        db.Commit();
    }
    TPrefsDB reread;
    EXPECT_EQ("Alpha curuser zeta ", keys(reread, -1));
    EXPECT_EQ("beta level2_state name ", keys(reread, -2));
    reread.SetCurrentUser(-1);
    // "curuser" is still listed: choosing no player stores -1 under the key and does not remove
    // it.
    EXPECT_EQ("Alpha curuser zeta ", keys(reread, -2)) << "no player: the installation's";
}
