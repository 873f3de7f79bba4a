/*
 * Keeps preferences as enciphered values in an SQLite file, split by installation into globals and
 * a numbered list of players. The store reads its installation's rows into memory when it is
 * built; from then on reads and writes touch only those maps, and a commit sends the pending
 * changes to the file in one transaction. TPrefsDB sits on top: it finds the file, turns player -1
 * into the globals and -2 into the current player, and caches the current player's strings. When
 * the file cannot be read, the store goes on in memory and leaves the file alone.
 */
#include "core/shell/TPrefsDB.h"

#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "platform/os/os_files.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace OC50 {

namespace {

constexpr char kPrefsFileName[] = "user:prefsdb.dat";
// The metaglobals row that names the installation used last, stored with its NUL.
constexpr char kLastKey[] = "lastkey";
constexpr char kUnknownInstall[] = "unknown";
// Marks a database as ours in its header ("QZPF").
constexpr int kApplicationId = 0x515A5046;
// A write to a player index creates every missing player before it; an absurd index must not
// allocate the machine away.
constexpr int kMaxPlayers = 65536;

// Run in this order inside the first commit's transaction. The primary keys over two columns are
// what the ON CONFLICT clauses in WriteChanges rely on, so they cannot be changed separately.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS metaglobals(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS install(id INTEGER PRIMARY KEY, key TEXT UNIQUE NOT NULL)",
    "CREATE TABLE IF NOT EXISTS globals(install INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY(install, key)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, install INTEGER NOT NULL, position INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS users_by_install ON users(install, position)",
    "CREATE TABLE IF NOT EXISTS uservalues(user INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY(user, key)) WITHOUT ROWID",
};
// Counts tables only, not the index. A new table needs this number and the name list in Open
// changed together, and Open would then turn away files that hold just the present five.
constexpr int kTableCount = 5;

// Text values are stored with their NUL and read up to the first one.
TString TextOf(const std::string& bytes) { return TString(bytes.c_str(), int(std::strlen(bytes.c_str()))); }

// One prepared statement. Keys and values come from outside; they only ever reach SQLite as
// bound parameters.
class TSqlStatement {
public:
    // A failed prepare leaves a null statement, on which binding and stepping report failure, so
    // callers can test a whole chain of calls at once.
    TSqlStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
    }
    ~TSqlStatement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement twice.
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may be a temporary.
    bool Text(int index, std::string_view text) {
        return m_stmt && sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool Blob(int index, std::string_view bytes) {
        // An empty value must still be a blob, not NULL.
        static const char kNone = 0;
        // SQLite binds NULL for a null pointer whatever the size, and the NOT NULL value columns
        // would then refuse the row.
        return m_stmt && sqlite3_bind_blob(m_stmt, index, bytes.empty() ? &kNone : bytes.data(), int(bytes.size()),
                                           SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool Int(int index, int64_t value) { return m_stmt && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // Runs a statement that answers no rows and makes it ready for new bindings.
    bool Run() {
        const bool done = Step() == SQLITE_DONE;
        Reset();
        return done;
    }
    // sqlite3_reset keeps the old bindings, so they are cleared too and a forgotten bind cannot
    // reuse the previous row's value. Call it only on a prepared statement; the chains below reach
    // Run only after a bind has succeeded.
    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    int64_t ColumnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }
    // The pointer lives only until the next step, hence the copy. NULL and a blob of no bytes both
    // come back as an empty string.
    std::string ColumnBytes(int column) const {
        const void* bytes = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return bytes && size > 0 ? std::string(static_cast<const char*>(bytes), size_t(size)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Discards rows and the error text; callers ask sqlite3_errmsg for the reason.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

} // namespace

// The storage side: the installation's partition of the file, held in memory, and the
// connection that reads it at opening and writes the pending changes at each commit.
class TPrefsStore {
public:
    TPrefsStore(const TString& path, bool savingEnabled, bool keyPresent, TDataCipher* cipher);
    ~TPrefsStore();

    TPrefsStore(const TPrefsStore&) = delete;
    TPrefsStore& operator=(const TPrefsStore&) = delete;

    TString GetGlobalString(const TString& key, const TString& defaultValue);
    void SetGlobalString(const TString& key, const TString& value);
    int GetGlobalBlob(const TString& key, void* buffer, int capacity);
    void SetGlobalBlob(const TString& key, const void* data, int length);
    TString GetUserString(int user, const TString& key, const TString& defaultValue);
    void SetUserString(int user, const TString& key, const TString& value);
    int GetUserBlob(int user, const TString& key, void* buffer, int capacity);
    void SetUserBlob(int user, const TString& key, const void* data, int length);
    int GetNumUsers() const { return int(m_users.size()); }
    // Null for no such player; -1 the globals.
    const std::map<std::string, std::string>* GetRows(int user) const {
        if (user == -1) return &m_globals.rows;
        if (user < 0 || user >= GetNumUsers()) return nullptr;
        return &m_users[size_t(user)].values.rows;
    }
    void DeleteUser(int user);
    void Commit();
    bool GaveUpFile() const { return m_gaveUpFile; }

private:
    // Key -> enciphered value, and the keys changed since the last commit.
    struct TValueView {
        std::map<std::string, std::string> rows;
        // Each key here is also in rows, since Write adds to both and no row is removed singly;
        // WriteChanges looks the values up on that basis.
        std::set<std::string> changed;
    };
    // The place in m_users is the player number callers use and the position written to the file.
    // The id names the row and stays the same when players before it are deleted.
    struct TUser {
        int64_t id = 0; // row in the file; 0 until committed
        TValueView values;
    };

    TValueView* GetUserView(int user);
    TString GetInstallKey();

    bool Read(const TValueView& view, const TString& key, std::string* plain) const;
    void Write(TValueView& view, const TString& key, const void* data, int length);
    TString ReadString(const TValueView* view, const TString& key, const TString& defaultValue) const;
    int ReadBlob(const TValueView* view, const TString& key, void* buffer, int capacity) const;

    bool Open(bool create, std::string* why);
    bool Load(const std::string& installKey, std::string* why);
    bool ReadLastKey(std::string* lastKey, std::string* why);
    bool HasChanges() const;
    bool WriteChanges(std::vector<int64_t>* newIds, int64_t* newInstallId);
    void GiveUpFile(const std::string& why);
    void Close();

    // When false the file is opened read-only and Commit does nothing.
    bool m_savingEnabled;
    bool m_keyPresent;
    // Borrowed from TPrefsDB, not owned.
    TDataCipher* m_cipher;
    std::string m_path;
    // Null while there is no file yet; the first commit then creates it.
    sqlite3* m_db = nullptr;
    // Becomes true only after a successful COMMIT or when Open finds the tables, because a
    // rollback takes freshly made tables away again.
    bool m_hasTables = false;
    // Also set when there is no path at all. Nothing resets it, so no later commit writes.
    bool m_unreadable = false;    // the file exists but is not ours to write
    // Stays false when there is merely no place on disk, so IsFileUnreadable reports only a file
    // that is there.
    bool m_gaveUpFile = false;    // the file exists but could not be read

    std::map<std::string, std::string> m_metaglobals;
    std::set<std::string> m_metaChanged;
    std::string m_installKey;
    int64_t m_installId = 0; // 0: the installation has no row in the file yet
    TValueView m_globals;
    std::vector<TUser> m_users;
    // Row ids, not player numbers, of deleted players that had reached the file.
    std::vector<int64_t> m_deletedUsers;
    // Set when a player is added or removed; the next commit then rewrites the position of each
    // player already in the file.
    bool m_positionsChanged = false;
};

// The order matters: the last key is read first because GetInstallKey may fall back on it, and the
// partition can be loaded only once its key is known. A missing file is not an error here and
// leaves m_db null.
TPrefsStore::TPrefsStore(const TString& path, bool savingEnabled, bool keyPresent, TDataCipher* cipher)
    : m_savingEnabled(savingEnabled), m_keyPresent(keyPresent), m_cipher(cipher), m_path(ToStdString(path)) {
    std::string why;
    if (m_path.empty()) {
        WriteLog(TString::Format("ERROR: TPrefsDB: \"%s\" has no place on disk; preferences are kept in memory only",
                                 kPrefsFileName));
        m_unreadable = true;
    } else if (qzos::PathAccess(m_path, qzos::kAccessExists)) {
        std::string lastKey;
        if (!Open(false, &why) || !ReadLastKey(&lastKey, &why))
            GiveUpFile(why);
        else if (!lastKey.empty())
            m_metaglobals[kLastKey] = lastKey;
    }

    m_installKey = ToStdString(GetInstallKey());
    std::string lastKey = m_installKey;
    lastKey.push_back('\0');
    // A missing entry appears here as an empty string, which cannot equal lastKey because that
    // holds at least its NUL. An unchanged key therefore causes no write, and a new or different
    // one does.
    if (m_metaglobals[kLastKey] != lastKey) {
        m_metaglobals[kLastKey] = lastKey;
        m_metaChanged.insert(kLastKey);
    }

    // Finding no row for this installation counts as success and leaves m_installId at 0, which
    // leads to the commit below.
    if (m_db && !Load(m_installKey, &why)) GiveUpFile(why);
    // A new installation is written at once.
    if (m_installId == 0) Commit();
}

// The last chance for pending changes; if this commit fails they are logged and lost.
TPrefsStore::~TPrefsStore() {
    Commit();
    Close();
}

// sqlite3_close_v2 accepts statements that are still alive and frees the connection when the last
// one is finalized. Open depends on this, since it closes while its checking statements are in
// scope. The null pointer lets a later commit try to open again.
void TPrefsStore::Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Forgets everything taken from the file, including row ids that mean nothing without it, so
// players start empty and numbering starts again at 0.
void TPrefsStore::GiveUpFile(const std::string& why) {
    WriteLog(TString::Format("ERROR: TPrefsDB: cannot read \"%s\" (%s); preferences are kept in memory and the file "
                             "is left as it is",
                             m_path.c_str(), why.c_str()));
    Close();
    m_unreadable = true;
    m_gaveUpFile = true;
    m_installId = 0;
    m_globals = TValueView();
    m_users.clear();
    m_deletedUsers.clear();
}

namespace {

// A copy of the database and its journal in a private folder, so the journal of a killed writer
// can be rolled back without writing the player's file; empty when the copy cannot be made.
std::string CopyWithJournal(const std::string& path, std::string* folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
    // The folder is handed to the caller before copying starts, so that it is removed even when a
    // copy fails.
    std::string pattern = (fs::temp_directory_path(error) / "qzprefs-XXXXXX").string();
    if (error || !::mkdtemp(pattern.data())) return std::string();
    *folder = pattern;
    const std::string copy = pattern + "/prefsdb.dat";
    fs::copy_file(path, copy, error);
    // SQLite finds a journal by name, the database's own name plus "-journal", so the two copies
    // must keep that pairing.
    if (!error) fs::copy_file(path + "-journal", copy + "-journal", error);
    return error ? std::string() : copy;
}

} // namespace

// Leaves m_db open only when it returns true; each failure closes it and puts the reason in why,
// copied before the close because the message belongs to the connection.
bool TPrefsStore::Open(bool create, std::string* why) {
    int flags = m_savingEnabled ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // Only Commit asks for this, after checking that saving is on, so CREATE is never combined
    // with READONLY, which SQLite does not accept.
    if (create) flags |= SQLITE_OPEN_CREATE;
    std::string path = m_path;
    // A read-only connection cannot roll back what a killed writer left in the journal, and would
    // read nothing: read the committed state from a rolled-back copy instead.
    std::string scratchFolder;
    // Runs on each way out, also after success, while m_db is still open on the copy. On POSIX
    // systems a removed file stays readable through a descriptor already open, so Load can still
    // read it.
    struct ScratchRemover {
        std::string* folder;
        ~ScratchRemover() {
            std::error_code ignored;
            if (!folder->empty()) std::filesystem::remove_all(*folder, ignored);
        }
    } removeScratch{&scratchFolder};
    if (!m_savingEnabled && qzos::PathAccess(m_path + "-journal", qzos::kAccessExists)) {
        const std::string copy = CopyWithJournal(m_path, &scratchFolder);
        if (!copy.empty()) {
            path = copy;
            // Rolling the journal back means writing to the copy. The player's file is not
            // touched, and Commit stays idle because saving is off.
            flags = SQLITE_OPEN_READWRITE;
        }
    }
    // SQLite usually hands back a connection even when opening fails, which is where the message
    // comes from and why it still has to be closed. With NOMUTEX, one thread at a time may use the
    // connection.
    if (sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        Close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A lock held by another process makes a call wait up to two seconds before it fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    // Every commit reaches the disk before it counts; the file is outside input, so nothing
    // stored in it may run functions.
    Exec(m_db, "PRAGMA synchronous = FULL");
    Exec(m_db, "PRAGMA trusted_schema = OFF");

    // A damaged or cut file must be found before anything is written into it.
    {
        // A sound database answers one row, "ok"; otherwise the rows describe the damage and the
        // first is enough. A file that is not a database fails at the step instead. The block
        // finalizes the statement early, as one stepped only once would keep its read transaction
        // open.
        TSqlStatement check(m_db, "PRAGMA quick_check");
        const bool answered = check.Ok() && check.Step() == SQLITE_ROW;
        if (!answered || check.ColumnBytes(0) != "ok") {
            *why = answered ? "damaged database" : sqlite3_errmsg(m_db);
            Close();
            return false;
        }
    }

    // Answers one row: how many of the five known tables exist, then how many tables there are in
    // all.
    TSqlStatement tables(m_db, "SELECT count(*), (SELECT count(*) FROM sqlite_master WHERE type = 'table') FROM "
                               "sqlite_master WHERE type = 'table' AND name IN "
                               "('metaglobals', 'install', 'globals', 'users', 'uservalues')");
    TSqlStatement appId(m_db, "PRAGMA application_id");
    if (!tables.Ok() || tables.Step() != SQLITE_ROW || !appId.Ok() || appId.Step() != SQLITE_ROW) {
        *why = sqlite3_errmsg(m_db);
        Close();
        return false;
    }
    // With 0 and 0 the database is empty and accepted, and m_hasTables stays false. With 5 known
    // tables and the right application id it is accepted, whatever else it holds. With 3 of the 5
    // it is refused, even with the right id.
    const int64_t ours = tables.ColumnInt(0), all = tables.ColumnInt(1);
    // An empty database becomes ours at the first commit; any other must be ours already.
    if (all != 0 && (ours != kTableCount || appId.ColumnInt(0) != kApplicationId)) {
        *why = "not a preference database";
        Close();
        return false;
    }
    m_hasTables = ours == kTableCount;
    return true;
}

// A missing row or missing tables count as success and leave lastKey as the caller set it.
bool TPrefsStore::ReadLastKey(std::string* lastKey, std::string* why) {
    if (!m_hasTables) return true;
    TSqlStatement read(m_db, "SELECT value FROM metaglobals WHERE key = ?1");
    if (!read.Text(1, kLastKey)) {
        *why = sqlite3_errmsg(m_db);
        return false;
    }
    const int rc = read.Step();
    if (rc == SQLITE_ROW) *lastKey = read.ColumnBytes(0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *why = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

// Collects everything in locals and moves it into the members only at the end, so a read that
// fails halfway leaves no partial partition behind.
bool TPrefsStore::Load(const std::string& installKey, std::string* why) {
    if (!m_hasTables) return true;
    auto fail = [&] {
        *why = sqlite3_errmsg(m_db);
        return false;
    };
    TSqlStatement install(m_db, "SELECT id FROM install WHERE key = ?1");
    if (!install.Text(1, installKey)) return fail();
    int rc = install.Step();
    if (rc == SQLITE_DONE) return true; // a new installation
    if (rc != SQLITE_ROW) return fail();
    const int64_t id = install.ColumnInt(0);

    TValueView globals;
    TSqlStatement values(m_db, "SELECT key, value FROM globals WHERE install = ?1");
    if (!values.Int(1, id)) return fail();
    while ((rc = values.Step()) == SQLITE_ROW) globals.rows[values.ColumnBytes(0)] = values.ColumnBytes(1);
    if (rc != SQLITE_DONE) return fail();

    std::vector<TUser> users;
    // This order decides the player numbers. Only the order of positions counts, so gaps do no
    // harm, and the id settles ties.
    TSqlStatement list(m_db, "SELECT id FROM users WHERE install = ?1 ORDER BY position, id");
    if (!list.Int(1, id)) return fail();
    while ((rc = list.Step()) == SQLITE_ROW) users.emplace_back().id = list.ColumnInt(0);
    if (rc != SQLITE_DONE) return fail();

    TSqlStatement userValues(m_db, "SELECT key, value FROM uservalues WHERE user = ?1");
    if (!userValues.Ok()) return fail();
    for (TUser& user : users) {
        userValues.Int(1, user.id);
        while ((rc = userValues.Step()) == SQLITE_ROW)
            user.values.rows[userValues.ColumnBytes(0)] = userValues.ColumnBytes(1);
        if (rc != SQLITE_DONE) return fail();
        // SQLite refuses to bind a statement that has been stepped and not reset, so the next
        // player's id could not be set without this.
        userValues.Reset();
    }

    m_installId = id;
    m_globals = std::move(globals);
    m_users = std::move(users);
    return true;
}

// Looks at install.txt first, then at the key used last if that file is empty, and at the setting
// "installkey" only when the file cannot be opened. Keys are lowered before they are enciphered,
// so spellings that differ only in case share a partition.
TString TPrefsStore::GetInstallKey() {
    TString key = kUnknownInstall;
    TFile file;
    if (file.Open("install.txt", FileModeRead)) {
        const long size = file.GetSize();
        if (size > 0) {
            std::string text(size_t(size), '\0');
            // Read may deliver less than the size asked for, so the text is cut to what arrived.
            text.resize(file.Read(text.data(), unsigned(size)));
            TString lower = TextOf(text);
            lower.MakeLower();
            key = m_cipher->EncryptString(lower);
        } else {
            // An empty file continues with the partition used last.
            const auto last = m_metaglobals.find(kLastKey);
            // The stored key is already in its final form and must not be enciphered again. With
            // no last key the plain word "unknown" remains.
            if (last != m_metaglobals.end()) key = TextOf(last->second);
        }
        file.Close();
        return key;
    }
    TString setting = TSettings::GetSetting("installkey");
    setting.MakeLower();
    if (setting.IsEmpty()) setting = kUnknownInstall;
    return m_cipher->EncryptString(setting);
}

// Returns false for a missing or undecipherable value and true for a stored empty one, so callers
// can tell "empty" from "use the default".
bool TPrefsStore::Read(const TValueView& view, const TString& key, std::string* plain) const {
    const auto row = view.rows.find(ToStdString(key));
    if (row == view.rows.end()) return false;
    const std::string& stored = row->second;
    plain->clear();
    if (stored.empty()) return true;
    std::string out(stored.size(), '\0');
    // A value saved under another key does not decipher: it reads as missing (the cipher logs).
    if (m_cipher->Decrypt(stored.data(), int32_t(stored.size()), out.data(), int32_t(out.size()), false) != 0)
        return false;
    // The buffer is as large as the stored bytes; the result length is read straight after the
    // call it belongs to and trims the rest.
    out.resize(size_t(m_cipher->GetResultLength()));
    *plain = std::move(out);
    return true;
}

// Replaces the value in memory and marks the key for the next commit, even when the value is the
// same. On failure the old value stays. The upper limit keeps length + 8 within an int32: a length
// of INT32_MAX - 8 gives exactly INT32_MAX.
void TPrefsStore::Write(TValueView& view, const TString& key, const void* data, int length) {
    if (length < 0 || (data == nullptr && length > 0) || length > INT32_MAX - 8) {
        WriteLog(TString::Format("ERROR: TPrefsDB: cannot store %d bytes under \"%s\"", length, key));
        return;
    }
    // Leaves eight spare bytes for the cipher's output; 5 bytes of data get a buffer of 13, cut
    // afterwards to the real length.
    std::string out(size_t(length) + 8, '\0');
    if (m_cipher->Encrypt(data, length, out.data(), int32_t(out.size()), false) != 0) {
        WriteLog(TString::Format("ERROR: TPrefsDB: cannot encipher the value of \"%s\"; it is not stored", key));
        return;
    }
    out.resize(size_t(m_cipher->GetResultLength()));
    const std::string name = ToStdString(key);
    view.rows[name] = std::move(out);
    view.changed.insert(name);
}

// The default covers a null view and a failed read; a stored empty text is returned as empty.
TString TPrefsStore::ReadString(const TValueView* view, const TString& key, const TString& defaultValue) const {
    std::string plain;
    if (!view || !Read(*view, key, &plain)) return defaultValue;
    return TextOf(plain);
}

// Returns -1 for a missing value, 0 once the bytes are copied, and otherwise the size needed with
// nothing copied. A 12-byte value with a capacity of 8 returns 12; with a capacity of 12 it
// returns 0. An empty value returns 0 even without a buffer.
int TPrefsStore::ReadBlob(const TValueView* view, const TString& key, void* buffer, int capacity) const {
    std::string plain;
    if (!view || !Read(*view, key, &plain)) return -1;
    const int size = int(plain.size());
    if (!buffer || capacity < size) return size;
    if (size > 0) std::memcpy(buffer, plain.data(), plain.size());
    return 0;
}

TString TPrefsStore::GetGlobalString(const TString& key, const TString& defaultValue) {
    return ReadString(&m_globals, key, defaultValue);
}

void TPrefsStore::SetGlobalString(const TString& key, const TString& value) {
    // The extra byte stores the NUL, so "abc" is enciphered as 4 bytes.
    Write(m_globals, key, value.CStr(), value.ByteLength() + 1);
}

int TPrefsStore::GetGlobalBlob(const TString& key, void* buffer, int capacity) {
    return ReadBlob(&m_globals, key, buffer, capacity);
}

void TPrefsStore::SetGlobalBlob(const TString& key, const void* data, int length) {
    Write(m_globals, key, data, length);
}

TString TPrefsStore::GetUserString(int user, const TString& key, const TString& defaultValue) {
    // Reading an unknown player gives the default and creates nobody, unlike writing, which goes
    // through GetUserView.
    if (user < 0 || user >= GetNumUsers()) return defaultValue;
    return ReadString(&m_users[size_t(user)].values, key, defaultValue);
}

void TPrefsStore::SetUserString(int user, const TString& key, const TString& value) {
    if (TValueView* view = GetUserView(user)) Write(*view, key, value.CStr(), value.ByteLength() + 1);
}

int TPrefsStore::GetUserBlob(int user, const TString& key, void* buffer, int capacity) {
    if (user < 0 || user >= GetNumUsers()) return -1;
    return ReadBlob(&m_users[size_t(user)].values, key, buffer, capacity);
}

void TPrefsStore::SetUserBlob(int user, const TString& key, const void* data, int length) {
    if (TValueView* view = GetUserView(user)) Write(*view, key, data, length);
}

// Creates the missing players up to the one asked for: with one player, asking for 3 adds 1, 2 and
// 3. The highest number allowed is kMaxPlayers - 1. The pointer holds only until m_users next
// grows or shrinks.
TPrefsStore::TValueView* TPrefsStore::GetUserView(int user) {
    if (user < 0 || user >= kMaxPlayers) {
        WriteLog(TString::Format("ERROR: TPrefsDB: no player %d", user));
        return nullptr;
    }
    while (user >= GetNumUsers()) {
        m_users.emplace_back();
        m_positionsChanged = true;
    }
    return &m_users[size_t(user)].values;
}

// Later players move down by one, so deleting player 1 of three turns player 2 into player 1. A
// player with id 0 never reached the file and needs no row deleted.
void TPrefsStore::DeleteUser(int user) {
    if (user < 0 || user >= GetNumUsers()) return;
    if (m_users[size_t(user)].id != 0) m_deletedUsers.push_back(m_users[size_t(user)].id);
    m_users.erase(m_users.begin() + user);
    m_positionsChanged = true;
}

// An installation without a row counts as a change, so it is recorded even before any value is
// set.
bool TPrefsStore::HasChanges() const {
    if (m_installId == 0 || !m_metaChanged.empty() || !m_globals.changed.empty() || m_positionsChanged ||
        !m_deletedUsers.empty())
        return true;
    for (const TUser& user : m_users)
        if (!user.values.changed.empty()) return true;
    return false;
}

void TPrefsStore::Commit() {
    if (!m_savingEnabled || m_unreadable || !HasChanges()) return;
    // Values enciphered without the real key would replace readable ones with garbage; the lack
    // was said where the key was asked (SavedDataKey).
    if (!m_keyPresent)
        return;
    std::string why;
    // Either there was no file when the store was built, or an earlier attempt to open it failed.
    if (!m_db) {
        const size_t slash = m_path.rfind('/');
        if (slash != std::string::npos && slash > 0) qzos::MakeFolders(m_path.substr(0, slash), true);
        if (!Open(true, &why)) {
            // The file may have appeared meanwhile and be something else: never touch it then.
            if (why == "not a preference database" || why == "damaged database") {
                // Both texts come from Open and must match it word for word; otherwise the file
                // would be tried again at each commit instead of being given up.
                GiveUpFile(why);
            } else {
                WriteLog(TString::Format("ERROR: TPrefsDB: cannot save \"%s\" (%s)", m_path.c_str(), why.c_str()));
            }
            return;
        }
    }

    // The new ids are kept aside until COMMIT succeeds, because a rollback makes them meaningless.
    std::vector<int64_t> newIds;
    int64_t newInstallId = m_installId;
    // IMMEDIATE takes the write lock now, so another writer is met here and not halfway through
    // the changes.
    if (!Exec(m_db, "BEGIN IMMEDIATE")) {
        WriteLog(TString::Format("ERROR: TPrefsDB: cannot save \"%s\" (%s)", m_path.c_str(), sqlite3_errmsg(m_db)));
        return;
    }
    if (!WriteChanges(&newIds, &newInstallId) || !Exec(m_db, "COMMIT")) {
        // Nothing of this commit reached the file; the changes stay pending for the next one.
        WriteLog(TString::Format("ERROR: TPrefsDB: cannot save \"%s\" (%s)", m_path.c_str(), sqlite3_errmsg(m_db)));
        // Must follow the log line, as this call would replace the error message. Without it a
        // failed COMMIT could leave the transaction open, and the next BEGIN would fail.
        Exec(m_db, "ROLLBACK");
        return;
    }

    m_hasTables = true;
    m_installId = newInstallId;
    // newIds has one entry for each player, in the order of m_users.
    for (size_t i = 0; i < newIds.size(); ++i) m_users[i].id = newIds[i];
    m_metaChanged.clear();
    m_globals.changed.clear();
    for (TUser& user : m_users) user.values.changed.clear();
    m_deletedUsers.clear();
    m_positionsChanged = false;
}

// Runs inside Commit's transaction and leaves the pending marks and ids as they are, reporting new
// ids through its parameters. It stops at the first failure and relies on the caller to roll back.
bool TPrefsStore::WriteChanges(std::vector<int64_t>* newIds, int64_t* newInstallId) {
    if (!m_hasTables) {
        for (const char* sql : kSchema)
            if (!Exec(m_db, sql)) return false;
        if (!Exec(m_db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str())) return false;
    }

    TSqlStatement meta(m_db, "INSERT INTO metaglobals(key, value) VALUES(?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    for (const std::string& key : m_metaChanged)
        if (!meta.Text(1, key) || !meta.Blob(2, m_metaglobals[key]) || !meta.Run()) return false;

    // The globals and the new players below refer to this id, so the row has to come first.
    if (*newInstallId == 0) {
        TSqlStatement install(m_db, "INSERT INTO install(key) VALUES(?1)");
        if (!install.Text(1, m_installKey) || !install.Run()) return false;
        *newInstallId = sqlite3_last_insert_rowid(m_db);
    }

    TSqlStatement global(m_db, "INSERT INTO globals(install, key, value) VALUES(?1, ?2, ?3) "
                               "ON CONFLICT(install, key) DO UPDATE SET value = excluded.value");
    for (const std::string& key : m_globals.changed)
        if (!global.Int(1, *newInstallId) || !global.Text(2, key) || !global.Blob(3, m_globals.rows[key]) ||
            !global.Run())
            return false;

    // The values must go with their player: SQLite may give a freed id to a later player, who
    // would then inherit whatever was left under it.
    TSqlStatement dropValues(m_db, "DELETE FROM uservalues WHERE user = ?1");
    TSqlStatement dropUser(m_db, "DELETE FROM users WHERE id = ?1");
    for (int64_t id : m_deletedUsers)
        if (!dropValues.Int(1, id) || !dropValues.Run() || !dropUser.Int(1, id) || !dropUser.Run()) return false;

    newIds->resize(m_users.size());
    TSqlStatement addUser(m_db, "INSERT INTO users(install, position) VALUES(?1, ?2)");
    TSqlStatement moveUser(m_db, "UPDATE users SET position = ?2 WHERE id = ?1");
    TSqlStatement value(m_db, "INSERT INTO uservalues(user, key, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(user, key) DO UPDATE SET value = excluded.value");
    for (size_t i = 0; i < m_users.size(); ++i) {
        TUser& user = m_users[i];
        int64_t id = user.id;
        if (id == 0) {
            if (!addUser.Int(1, *newInstallId) || !addUser.Int(2, int64_t(i)) || !addUser.Run()) return false;
            id = sqlite3_last_insert_rowid(m_db);
        } else if (m_positionsChanged) {
            // After player 0 of three is deleted, the rows at positions 1 and 2 are rewritten to 0
            // and 1.
            if (!moveUser.Int(1, id) || !moveUser.Int(2, int64_t(i)) || !moveUser.Run()) return false;
        }
        (*newIds)[i] = id;
        // A player new to the file has all its values written; others only the changed ones.
        if (user.id == 0) {
            // user.id is still 0 although the row now exists, so after a rollback the next commit
            // again writes the player whole.
            for (const auto& [key, bytes] : user.values.rows)
                if (!value.Int(1, id) || !value.Text(2, key) || !value.Blob(3, bytes) || !value.Run()) return false;
        } else {
            for (const std::string& key : user.values.changed)
                if (!value.Int(1, id) || !value.Text(2, key) || !value.Blob(3, user.values.rows[key]) || !value.Run())
                    return false;
        }
    }
    return true;
}

// TPrefsDB

TPrefsDB::TPrefsDB(bool savingEnabled)
    : m_cipher(SavedDataKey()),
      m_keyText(TSettings::GetSetting("encryptionkey")),
      m_savingEnabled(savingEnabled),
      m_currentUserKey("curuser") {
    // SQLite needs a real path on disk. Anything else becomes an empty path, which makes the store
    // work in memory only.
    const TFileMapValue resolved = ResolveFilePath(kPrefsFileName, false);
    const TString path = resolved.IsDisk() ? resolved.path : TString();
    // The key text is only tested for presence here. The store may encipher the installation key
    // and commit while it is being built, so the cipher has to be ready first.
    m_store = std::make_unique<TPrefsStore>(path, m_savingEnabled, m_keyText.IsNotEmpty(), &m_cipher);
}

TPrefsDB::~TPrefsDB() = default; // the store commits when it closes

// Takes -1 for the globals, -2 for the current player and 0 upwards for a given player. Only the
// current player's strings go through the cache, where an empty text counts as absent and is
// looked up again.
TString TPrefsDB::GetString(const TString& key, const TString& defaultValue, int user) {
    const int current = GetCurrentUser();
    const bool isCurrent = user == -2 || (user >= 0 && user == current);
    if (isCurrent && key != m_currentUserKey) {
        const auto cached = m_userCache.find(key);
        if (cached != m_userCache.end() && cached->second.IsNotEmpty()) return cached->second;
    }
    if (user == -1) return m_store->GetGlobalString(key, defaultValue);
    if (isCurrent) {
        // Without a current player, -2 means the globals.
        const TString value = current >= 0 ? m_store->GetUserString(current, key, defaultValue)
                                           : m_store->GetGlobalString(key, defaultValue);
        m_userCache[key] = value;
        return value;
    }
    if (user < -2) return defaultValue;
    return m_store->GetUserString(user, key, defaultValue);
}

int TPrefsDB::GetInt(const TString& key, int defaultValue, int user) {
    // The default travels as decimal text, so numbers and strings share one stored form.
    return GetString(key, TString::Format("%d", defaultValue), user).ToInt();
}

// Changes memory at once; passing false for commit lets several writes reach the file in one
// transaction. With no current player, -2 writes to the globals. Only numbers below -2 end in the
// error.
void TPrefsDB::SetString(const TString& key, const TString& value, int user, bool commit) {
    const int current = GetCurrentUser();
    if (user >= 0 && user != current) {
        m_store->SetUserString(user, key, value);
    } else if ((user == -2 || user == current) && current >= 0) {
        m_store->SetUserString(current, key, value);
        m_userCache[key] = value;
    } else if (user == -1 || user == -2) {
        m_store->SetGlobalString(key, value);
        m_currentUser = -2; // a write of "curuser" takes effect at the next read
    } else {
        WriteLog(TString::Format("ERROR: TPrefsDB: no player %d", user));
        return;
    }
    if (commit) Commit();
}

void TPrefsDB::SetInt(const TString& key, int value, int user, bool commit) {
    SetString(key, TString::Format("%d", value), user, commit);
}

// Returns what ReadBlob does: -1 for missing, 0 for copied, otherwise the size needed.
int TPrefsDB::GetBlob(const TString& key, void* buffer, int capacity, int user) {
    const int current = GetCurrentUser();
    if (user == -1) return m_store->GetGlobalBlob(key, buffer, capacity);
    if (user == -2) user = current;
    if (user < 0) return -1;
    return m_store->GetUserBlob(user, key, buffer, capacity);
}

void TPrefsDB::SetBlob(const TString& key, const void* data, int length, int user, bool commit) {
    const int current = GetCurrentUser();
    if (user == -2) user = current >= 0 ? current : -1;
    if (user == -1) {
        m_store->SetGlobalBlob(key, data, length);
        // The key just written may have been "curuser", so the current player is read again next
        // time.
        m_currentUser = -2;
    } else if (user >= 0) {
        m_store->SetUserBlob(user, key, data, length);
    } else {
        WriteLog(TString::Format("ERROR: TPrefsDB: no player %d", user));
        return;
    }
    if (commit) Commit();
}

// In m_currentUser, -2 means not read yet and -1 means nobody. A stored -5 becomes -1. There is no
// upper check: with a number past the last player, reads give the default and a write creates the
// players up to it.
int TPrefsDB::GetCurrentUser() {
    if (m_currentUser == -2) {
        int stored = m_store->GetGlobalString(m_currentUserKey, "-1").ToInt();
        if (stored < -1) stored = -1;
        m_currentUser = stored;
        m_userCache.clear();
    }
    return m_currentUser;
}

// Does not commit by itself; the choice waits in memory for the next commit. The cache is emptied
// because it holds the previous player's strings.
void TPrefsDB::SetCurrentUser(int index) {
    if (index < -1) index = -1;
    m_store->SetGlobalString(m_currentUserKey, TString::Format("%d", index));
    m_currentUser = index;
    m_userCache.clear();
}

int TPrefsDB::GetNumUsers() { return m_store->GetNumUsers(); }

bool TPrefsDB::IsFileUnreadable() const { return m_store->GaveUpFile(); }

// Keys come in byte order, the map's own. An unknown player gives an empty list, and -2 without a
// current player lists the globals.
std::vector<TString> TPrefsDB::GetKeys(int user) {
    if (user == -2) user = GetCurrentUser();
    std::vector<TString> keys;
    if (const std::map<std::string, std::string>* rows = m_store->GetRows(user))
        for (const auto& row : *rows) keys.push_back(TString(row.first.c_str()));
    return keys;
}

void TPrefsDB::DeleteUser(int index) {
    if (index < 0 || index >= GetNumUsers()) return;
    // If player 2 is current, deleting 0 makes it 1, deleting 2 leaves nobody current, and
    // deleting 3 changes nothing.
    const int current = GetCurrentUser();
    m_store->DeleteUser(index);
    // The current player is a position: it must keep naming the same profile, or none.
    if (index == current)
        SetCurrentUser(-1);
    else if (index < current)
        SetCurrentUser(current - 1);
    // Writes the removal and the adjusted "curuser" in the same transaction, so the file never
    // holds one without the other.
    Commit();
}

void TPrefsDB::Commit() {
    if (m_savingEnabled) m_store->Commit();
}

} // namespace OC50
