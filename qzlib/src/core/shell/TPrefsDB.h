#pragma once

// The player and installation preferences: values by text key, one set for the installation
// ("globals") and one per player, in "user:prefsdb.dat". Every value is enciphered with the
// saved-data cipher; keys stay readable. One file holds several installations side by side,
// each under its own installation key (from "install.txt" or the setting "installkey").
//
// User index of every call: 0 or more a player by position, -1 the installation's globals,
// -2 the current player (the globals when there is none).
//
// Changes stay in memory until a commit, which writes all of them in one transaction. A file
// that cannot be read as a preference database is never written: the data then lives in memory
// only. With saving off, or without an encryption key, the file never changes.
//
// Main thread only.

#include "core/foundation/TString.h"
#include "core/shell/TDataCipher.h"

#include <map>
#include <memory>
#include <vector>

namespace OC50 {

class TPrefsStore;

class TPrefsDB {
public:
    // Reads "encryptionkey" and opens or creates the database (the game passes true).
    explicit TPrefsDB(bool savingEnabled = true);
    // Commits (when saving is enabled) and closes.
    ~TPrefsDB();

    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    TString GetString(const TString& key, const TString& defaultValue, int user);
    int GetInt(const TString& key, int defaultValue, int user);
    // Writing to a player at or beyond GetNumUsers creates the missing players, empty.
    void SetString(const TString& key, const TString& value, int user, bool commit);
    void SetInt(const TString& key, int value, int user, bool commit);

    // 0 when the value was copied into the buffer; its size when the buffer is null or too
    // small; -1 when the key or the player does not exist.
    int GetBlob(const TString& key, void* buffer, int capacity, int user);
    void SetBlob(const TString& key, const void* data, int length, int user, bool commit);

    // The keys that hold a value, in byte order: -1 the installation's, 0 or more a player's, -2
    // the current player's (the installation's when there is none). Empty for no such player.
    std::vector<TString> GetKeys(int user);

    // The current player's index, -1 when none.
    int GetCurrentUser();
    // -2 is stored as -1 (none). Not committed by itself.
    void SetCurrentUser(int index);
    int GetNumUsers();
    // Removes a player (those after it move down one) and commits. The current player follows
    // its own profile; deleting the current player leaves none current.
    void DeleteUser(int index);

    // Writes the pending changes as one transaction (when saving is enabled).
    void Commit();
    // Whether the file exists but could not be read as a preference database (cut, overwritten,
    // another program's): nothing of it is known, nothing is saved this run and the file is left
    // as it is.
    bool IsFileUnreadable() const;

private:
    TDataCipher m_cipher;
    TString m_keyText;
    bool m_savingEnabled;
    std::unique_ptr<TPrefsStore> m_store;
    TString m_currentUserKey;
    int m_currentUser = -2; // -2: not read yet
    std::map<TString, TString> m_userCache;
};

} // namespace OC50
