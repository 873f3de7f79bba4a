#pragma once

// The local hiscore data: score tables, players' medals and player records, kept in one
// enciphered, checksummed XML file, "user:hiscore.dat". Each save replaces the file in one
// step and keeps the former one as "user:hiscore.dat.bak", which is read when the file itself
// is damaged. When the hiscore server module lies in the asset folder, the store loads it and
// hands it the game's identity.
//
// Main thread only.

#include "core/foundation/TString.h"
#include "core/shell/TDataCipher.h"
#include "platform/os/os_module.h"

#include <map>
#include <memory>
#include <vector>

namespace OC50 {

struct THiscoreRow {
    int rank = 0;
    int score = 0;
    TString name;
    TString gameData;
    TString version;
    bool inUse = false;
    bool submitted = false;
    TString guid;
};

struct THiscoreTable {
    TString name;
    std::vector<THiscoreRow> rows; // the row count is rows.size()
};

struct THiscoreMedal {
    TString medalName;
    TString type;
    TString mode;
    TString gameData;
    bool submitted = false;
};

struct THiscoreUser {
    TString player;
    TString name;
    TString pass;
};

// The store's record. The service address, player text and language are kept for the
// hiscore screens; nothing here sends anything.
struct THiscoreData {
    TString gameId;
    TString keyText;
    TString language;
    TString version;
    TString playerName;
    TString modeName;
    TString serviceAddress;
    TString playerText;
    std::map<TString, THiscoreTable> tables;
    std::map<TString, std::vector<THiscoreMedal>> medals;
    std::map<TString, THiscoreUser> users;
    bool languageFixed = false;
    TString defaultErrorText;
    std::unique_ptr<TDataCipher> cipher;
    bool savingEnabled = false;
    qzos::Module module;    // the hiscore server module, when loaded
    void* server = nullptr; // what the module's "HiscoreServer_CreateLocalServer" made
};

class TQzHiscores {
public:
    // Loads "user:hiscore.dat" and the server module (the game passes true).
    explicit TQzHiscores(bool savingEnabled = true);
    // Frees the server and the module; does not save.
    ~TQzHiscores();

    TQzHiscores(const TQzHiscores&) = delete;
    TQzHiscores& operator=(const TQzHiscores&) = delete;

    // 0 language (ignored while "settings.xml" fixes it), 1 player name (empties the player
    // text), 2 mode name; other kinds do nothing.
    void SetUserField(int kind, const TString& value);
    // Removes the player's score rows (the rest ranked again) and medals, then saves. The
    // player record stays.
    void DeleteUser(const TString& playerName);

    const THiscoreData& GetData() const { return *m_data; }

private:
    void LoadFile();
    bool LoadFrom(const TString& name, bool* damaged);
    void ParseBody(const char* text);
    void Save();
    TString BuildText() const;
    void LoadServerModule();

    std::unique_ptr<THiscoreData> m_data;
    bool m_keepPrevious = true; // false while the saved file is the damaged one
};

} // namespace OC50
