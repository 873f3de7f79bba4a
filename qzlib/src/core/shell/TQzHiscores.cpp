/*
 * Keeps score tables, medals and player records in memory and mirrors them to one enciphered file.
 * Construction fills a single shared record, and its order matters: the key and cipher must exist
 * before the file is read, and the game id before the server module is told of it. Loading takes
 * raw bytes through a checksum and the cipher to the XML parser, and saving takes the same path
 * backwards. Deleting a player is the one operation that writes the file.
 */
#include "core/shell/TQzHiscores.h"

#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "platform/os/os_atomic_write.h"
#include "platform/os/os_files.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace OC50 {

namespace {

constexpr char kHiscoreFileName[] = "user:hiscore.dat";
constexpr char kPreviousName[] = "user:hiscore.dat.bak";
constexpr char kModuleName[] = "qzservlet_stub.dll";
constexpr char kDefaultServiceAddress[] = "https://hiscores.example.com/";
constexpr char kChecksumMessage[] = "HiScores: Checksum did not match! Ignoring saved score data.\n";
// Size of the enciphered checksum at the end of the file. Four sum bytes go into the cipher and
// eight must come out; Save gives up on another length, since LoadFrom finds the body by
// subtracting this size.
constexpr int kCheckSize = 8;
// Longest address line taken from "::hiscoreserver.txt", in bytes; what follows on a longer line
// is not read.
constexpr int kMaxLine = 511;

using CreateServerFn = void* (*)();
using ServerFn = void (*)(void*);
using SetServerInfoFn = void (*)(void* server, const char* gameId, const char* key, const char** modes,
                                 int modeCount, const char** medals, int medalCount);

// Fn must be the exact signature of the export, as nothing checks it. Callers test the result for
// null before they call it.
template <typename Fn>
Fn Export(const qzos::Module& module, const char* name) {
    void* address = module.Symbol(name);
    Fn fn = nullptr;
    // The bits are copied because C++ supports a cast from an object pointer to a function pointer
    // only conditionally. The copy needs both kinds of pointer to have one size, which is checked
    // here.
    static_assert(sizeof fn == sizeof address);
    std::memcpy(&fn, &address, sizeof fn);
    return fn;
}

// The body's bytes XORed into four bytes, byte i into byte i mod 4.
uint32_t Checksum(const uint8_t* bytes, size_t size) {
    // The bytes 01 02 03 04 05 give 04 02 03 04, since 01 and 05 meet in the first place, and so
    // the value 0x04030204. The shifts make the result the same on either byte order.
    uint8_t sum[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < size; ++i) sum[i % 4] ^= bytes[i];
    return uint32_t(sum[0]) | uint32_t(sum[1]) << 8 | uint32_t(sum[2]) << 16 | uint32_t(sum[3]) << 24;
}

TString Attr(const TiXmlElement* element, const char* name) {
    // An absent attribute and an empty one both read as an empty string, which lets BuildText
    // leave empty row texts out.
    const char* value = element->Attribute(name);
    return value ? TString(value) : TString();
}

int IntAttr(const TiXmlElement* element, const char* name) { return Attr(element, name).ToInt(); }

TString Print(const TiXmlElement& element) {
    TXmlDocument doc;
    // The document takes a copy of the element, so the caller's element stays its own and may live
    // on the stack.
    doc.InsertEndChild(element);
    return doc.PrintToString();
}

TString DiskPath(const char* name) {
    // An empty result means that the name does not resolve to a place on disk; Save then writes
    // nothing.
    const TFileMapValue resolved = ResolveFilePath(name, false);
    return resolved.IsDisk() ? resolved.path : TString();
}

bool StartsWithFolder(const std::string& path, const TString& folder) {
    // The separator after the folder must match too: "/data/user" holds "/data/user/a.dll" but not
    // "/data/username/a.dll". The comparison is by bytes, the folder is expected without a closing
    // slash, and an empty folder holds nothing.
    const std::string base = folder.CStr();
    return !base.empty() && path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
           path[base.size()] == '/';
}

} // namespace

TQzHiscores::TQzHiscores(bool savingEnabled) : m_data(std::make_unique<THiscoreData>()) {
    const TString key = SavedDataKey();

    THiscoreData& d = *m_data;
    d.keyText = key;
    d.cipher = std::make_unique<TDataCipher>(key);
    d.savingEnabled = savingEnabled;
    // The handle wins over the plain name. LoadServerModule asks for the handle again, because its
    // absence also decides how the server gets its definitions.
    d.gameId = TSettings::GetSetting("qzgamehandle");
    if (d.gameId.IsEmpty()) d.gameId = TSettings::GetSetting("gamename");
    d.version = TSettings::GetSetting("version");
    d.language = "en";
    d.serviceAddress = kDefaultServiceAddress;

    LoadFile();
    LoadServerModule();

    TXmlDocument settings;
    if (settings.LoadFile("settings.xml")) {
        if (const TiXmlElement* root = settings.FirstChildElement("settings")) {
            if (const TiXmlElement* language = root->FirstChildElement("hiscorelanguage")) {
                d.language = ElementText(language);
                // Set even when the element is empty: its presence alone keeps SetUserField from
                // changing the language.
                d.languageFixed = true;
            }
            if (const TiXmlElement* error = root->FirstChildElement("hiscoredefaulterror"))
                d.defaultErrorText = ElementText(error);
        }
    }

    TFile server;
    if (server.Open("::hiscoreserver.txt", FileModeRead)) {
        std::string line;
        // Stops at the line feed, at the end of the file or at the length limit, whichever comes
        // first.
        char byte = 0;
        while (line.size() < size_t(kMaxLine) && server.Read(&byte, 1) == 1 && byte != '\n') line.push_back(byte);
        // The address is the line without its end.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // Once the file opens, its line replaces the default address even when that line is empty.
        d.serviceAddress = TString(line.c_str(), int(line.size()));
    }
}

TQzHiscores::~TQzHiscores() {
    THiscoreData& d = *m_data;
    // The server is freed by its own module's code, so this must come before the module is closed.
    if (d.module.IsOpen() && d.server) {
        if (auto release = Export<ServerFn>(d.module, "HiscoreServer_FreeLocalServer")) release(d.server);
        d.server = nullptr;
    }
    d.module.Close();
}

void TQzHiscores::SetUserField(int kind, const TString& value) {
    THiscoreData& d = *m_data;
    switch (kind) {
    case 0:
        if (!d.languageFixed) d.language = value;
        break;
    case 1:
        d.playerName = value;
        // Emptied on each call, even when the name given is the one already set.
        d.playerText = TString();
        break;
    case 2:
        d.modeName = value;
        break;
    default:
        break;
    }
}

void TQzHiscores::DeleteUser(const TString& playerName) {
    THiscoreData& d = *m_data;
    for (auto& [name, table] : d.tables) {
        std::vector<THiscoreRow> kept;
        kept.reserve(table.rows.size());
        // The rows that stay keep their order, which the ranking below depends on.
        for (THiscoreRow& row : table.rows)
            if (!(row.name == playerName)) kept.push_back(std::move(row));
        table.rows = std::move(kept);

        // Equal scores share a rank; the next score skips the ranks they took: 1, 2, 2, 4.
        int previous = -1, rank = 0, ties = 0;
        // Only neighbouring rows are compared, so equal scores must stand together. Scores 90, 80,
        // 80, 70: the second 80 raises ties to 1 and keeps rank 2, then 70 adds ties + 1 = 2 and
        // gets rank 4.
        for (THiscoreRow& row : table.rows) {
            if (row.score == previous) {
                ++ties;
            } else {
                rank += ties + 1;
                ties = 0;
                previous = row.score;
            }
            row.rank = rank;
        }
    }
    d.medals.erase(playerName);
    Save();
}

void TQzHiscores::LoadFile() {
    bool damaged = false;
    // A missing file also ends here: the store starts empty and the previous copy is not looked
    // at.
    if (LoadFrom(kHiscoreFileName, &damaged) || !damaged) return;

    // The file is there but unusable: the copy kept by the save before it still holds scores.
    // Until a save succeeds that copy must not be replaced by the damaged file.
    m_keepPrevious = false;
    // If the copy fails as well, the store stays empty and play goes on with no scores.
    bool previousDamaged = false;
    if (LoadFrom(kPreviousName, &previousDamaged))
        WriteLog("HiScores: Using the previous copy of the saved score data.");
}

// False when nothing was loaded; *damaged then tells a file that exists but cannot be used.
bool TQzHiscores::LoadFrom(const TString& name, bool* damaged) {
    *damaged = false;
    // Nothing reaches the record until the checksum and the decryption have both passed, so a
    // failed attempt leaves it as it was and the previous copy can be tried next.
    TFile file;
    if (!file.Open(name, FileModeRead)) return false;
    const long size = file.GetSize();
    *damaged = true;
    // At least one body byte must precede the check block, and the cipher takes its lengths as
    // 32-bit signed numbers.
    if (size <= kCheckSize || size > INT32_MAX) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), unsigned(size)) != unsigned(size)) return false;
    file.Close();

    TDataCipher& cipher = *m_data->cipher;
    // The check block is the last eight bytes and the body all before it: a file of 1032 bytes has
    // a body of 1024.
    const int32_t bodySize = int32_t(size) - kCheckSize;
    // The sum covers the enciphered bytes, so damage shows before the body is deciphered.
    const uint32_t sum = Checksum(bytes.data(), size_t(bodySize));

    uint8_t check[kCheckSize] = {};
    const bool checkRead = cipher.Decrypt(bytes.data() + bodySize, kCheckSize, check, kCheckSize, false) == 0 &&
                           cipher.GetResultLength() >= 4;
    // Low byte first, the order in which Save lays the sum out.
    const uint32_t stored =
        uint32_t(check[0]) | uint32_t(check[1]) << 8 | uint32_t(check[2]) << 16 | uint32_t(check[3]) << 24;
    // The extra byte leaves room for the closing NUL even when the deciphered text is as long as
    // the body.
    std::vector<char> body(size_t(bodySize) + 1, '\0');
    // A file written under another key normally fails here too, because its check block deciphers
    // to a different number.
    if (!checkRead || stored != sum ||
        cipher.Decrypt(bytes.data(), bodySize, body.data(), bodySize, false) != 0) {
        WriteLog(kChecksumMessage);
        return false;
    }
    body[size_t(cipher.GetResultLength())] = '\0';
    ParseBody(body.data());
    *damaged = false;
    return true;
}

void TQzHiscores::ParseBody(const char* text) {
    THiscoreData& d = *m_data;
    TXmlDocument doc;
    doc.Parse(text);

    // The body has no root element: users, scores and medals lie side by side at the top level, so
    // each kind is walked from the document itself.
    for (const TiXmlElement* e = doc.FirstChildElement("user"); e; e = e->NextSiblingElement("user")) {
        THiscoreUser user{Attr(e, "player"), Attr(e, "name"), Attr(e, "pass")};
        // A repeated player replaces the one before. The key is still intact when the map looks it
        // up, since std::move is only a cast and the members move in the assignment.
        d.users[user.player] = std::move(user);
    }

    for (const TiXmlElement* e = doc.FirstChildElement("score"); e; e = e->NextSiblingElement("score")) {
        // BuildText writes a table even when DeleteUser has emptied it; such a table is dropped
        // here at the next load.
        if (!e->FirstChildElement("row")) continue;
        THiscoreTable table;
        table.name = Attr(e, "name");
        for (const TiXmlElement* r = e->FirstChildElement("row"); r; r = r->NextSiblingElement("row")) {
            THiscoreRow row;
            row.rank = IntAttr(r, "rank");
            row.score = IntAttr(r, "score");
            row.submitted = IntAttr(r, "submit") > 0;
            row.guid = Attr(r, "guid");
            row.name = Attr(r, "name");
            row.gameData = Attr(r, "gameData");
            row.version = Attr(r, "version");
            // Not kept in the file: each row that is loaded gets it.
            row.inUse = true;
            table.rows.push_back(std::move(row));
        }
        d.tables[table.name] = std::move(table);
    }

    for (const TiXmlElement* e = doc.FirstChildElement("medals"); e; e = e->NextSiblingElement("medals")) {
        const TString user = Attr(e, "user");
        // Medals are filed under the player's name, so a list without one has no place to go.
        if (user.IsEmpty()) continue;
        std::vector<THiscoreMedal> list;
        for (const TiXmlElement* m = e->FirstChildElement("medal"); m; m = m->NextSiblingElement("medal")) {
            list.push_back(THiscoreMedal{Attr(m, "medalname"), Attr(m, "type"), Attr(m, "mode"), Attr(m, "gameData"),
                                         IntAttr(m, "submit") > 0});
        }
        d.medals[user] = std::move(list);
    }
}

TString TQzHiscores::BuildText() const {
    const THiscoreData& d = *m_data;
    // The maps are walked in key order, so the same data gives the same text at each save.
    TString text = "<?xml version=\"1.0\"?>\n";
    for (const auto& [player, user] : d.users) {
        TiXmlElement e("user");
        e.SetAttribute("player", user.player.CStr());
        e.SetAttribute("name", user.name.CStr());
        e.SetAttribute("pass", user.pass.CStr());
        text += Print(e);
    }
    for (const auto& [name, table] : d.tables) {
        TiXmlElement e("score");
        e.SetAttribute("name", name.CStr());
        for (const THiscoreRow& row : table.rows) {
            TiXmlElement r("row");
            r.SetAttribute("rank", row.rank);
            r.SetAttribute("score", row.score);
            r.SetAttribute("submit", row.submitted ? 1 : 0);
            // Empty texts are left out and read back as empty. Rank, score and submit are written
            // for each row.
            if (row.guid.IsNotEmpty()) r.SetAttribute("guid", row.guid.CStr());
            if (row.name.IsNotEmpty()) r.SetAttribute("name", row.name.CStr());
            if (row.gameData.IsNotEmpty()) r.SetAttribute("gameData", row.gameData.CStr());
            if (row.version.IsNotEmpty()) r.SetAttribute("version", row.version.CStr());
            e.InsertEndChild(r);
        }
        text += Print(e);
    }
    for (const auto& [user, list] : d.medals) {
        TiXmlElement e("medals");
        e.SetAttribute("user", user.CStr());
        for (const THiscoreMedal& medal : list) {
            TiXmlElement m("medal");
            m.SetAttribute("medalname", medal.medalName.CStr());
            m.SetAttribute("type", medal.type.CStr());
            m.SetAttribute("mode", medal.mode.CStr());
            m.SetAttribute("gameData", medal.gameData.CStr());
            m.SetAttribute("submit", medal.submitted ? 1 : 0);
            e.InsertEndChild(m);
        }
        text += Print(e);
    }
    return text;
}

void TQzHiscores::Save() {
    THiscoreData& d = *m_data;
    if (!d.savingEnabled) return;
    // Scores enciphered without the real key would replace the readable file; the lack was said
    // where the key was asked (SavedDataKey).
    if (d.keyText.IsEmpty())
        return;
    // The atomic write below works on real paths, not on names with the "user:" prefix.
    const TString path = DiskPath(kHiscoreFileName);
    if (path.IsEmpty()) return;

    const TString text = BuildText();
    TDataCipher& cipher = *d.cipher;
    const int32_t length = text.ByteLength() + 1; // with its NUL
    // This call has no output buffer and only asks for the size. The next one must produce exactly
    // that many bytes, because the check block is placed right behind them.
    const int32_t need = cipher.Encrypt(text.CStr(), length, nullptr, 0, false);
    if (need <= 0) {
        WriteLog("ERROR: HiScores: cannot encipher the scores; they are not saved");
        return;
    }
    std::string bytes(size_t(need) + kCheckSize, '\0');
    if (cipher.Encrypt(text.CStr(), length, bytes.data(), need, false) != 0 || cipher.GetResultLength() != need) {
        WriteLog("ERROR: HiScores: cannot encipher the scores; they are not saved");
        return;
    }
    const uint32_t sum = Checksum(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(need));
    // The sum 0x04030204 becomes the bytes 04 02 03 04.
    const uint8_t sumBytes[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
    if (cipher.Encrypt(sumBytes, 4, bytes.data() + need, kCheckSize, false) != 0 ||
        cipher.GetResultLength() != kCheckSize) {
        WriteLog("ERROR: HiScores: cannot encipher the scores; they are not saved");
        return;
    }

    const std::string target = path.CStr();
    std::string error;
    // An empty backup name asks for no copy, so a damaged file is replaced without overwriting the
    // good ".bak".
    if (!qzos::WriteFileAtomic(target, bytes, m_keepPrevious ? target + ".bak" : std::string(), &error)) {
        WriteLog(TString::Format("ERROR: HiScores: cannot save the scores (%s)", error.c_str()));
        return;
    }
    // The file on disk is now one that was just written whole, so the next save may keep it as the
    // previous copy.
    m_keepPrevious = true;
}

void TQzHiscores::LoadServerModule() {
    THiscoreData& d = *m_data;
    if (d.module.IsOpen()) return;
    // Only the asset folder may provide code; the player's writable folders never do.
    const TFileMapValue resolved = ResolveFilePath(kModuleName, true);
    if (!resolved.IsDisk()) return;
    // The folder checks compare leading text, which means something only for an absolute path.
    const std::string path = qzos::AbsolutePath(resolved.path.CStr());
    if (path.empty() || StartsWithFolder(path, GetUserDataFolder()) || StartsWithFolder(path, GetCommonDataFolder()))
        return;

    std::string error;
    // Opened in a local first, so the record keeps no module that lacks the needed exports.
    qzos::Module module;
    if (!module.Open(path, &error)) {
        WriteLog(TString::Format("ERROR: HiScores: cannot load \"%s\" (%s)", kModuleName, error.c_str()));
        return;
    }
    const auto create = Export<CreateServerFn>(module, "HiscoreServer_CreateLocalServer");
    // A server that cannot be freed would outlive its module.
    if (!create || !Export<ServerFn>(module, "HiscoreServer_FreeLocalServer")) {
        WriteLog(TString::Format("ERROR: HiScores: \"%s\" is not a hiscore server module", kModuleName));
        return;
    }
    d.module = std::move(module);
    d.server = create();

    // Without a handle the module reads its own definitions and the settings below are not used.
    if (TSettings::GetSetting("qzgamehandle").IsEmpty()) {
        if (auto loadDefinitions = Export<ServerFn>(d.module, "HiscoreServer_LoadServerDefFile"))
            loadDefinitions(d.server);
        return;
    }
    // Collects numbered settings from 1 up to the first gap: with 1, 2 and 4 set, the list holds
    // two names.
    auto names = [](const char* prefix) {
        std::vector<TString> list;
        for (int i = 1;; ++i) {
            const TString value = TSettings::GetSetting(TString::Format("%s%d", prefix, i));
            if (value.IsEmpty()) return list;
            list.push_back(value);
        }
    };
    const std::vector<TString> modes = names("qzgamemodename");
    const std::vector<TString> medals = names("qzgamemedalname");
    const auto setInfo = Export<SetServerInfoFn>(d.module, "HiscoreServer_SetServerInfo");
    // Medals alone are not enough: without at least one mode the server is told nothing.
    if (modes.empty() || !setInfo) return;
    // These arrays only borrow the characters held by modes and medals, so both lists must stay
    // unchanged until the call below returns.
    std::vector<const char*> modeTexts, medalTexts;
    for (const TString& mode : modes) modeTexts.push_back(mode.CStr());
    for (const TString& medal : medals) medalTexts.push_back(medal.CStr());
    setInfo(d.server, d.gameId.CStr(), d.keyText.CStr(), modeTexts.data(), int(modeTexts.size()),
            medalTexts.empty() ? nullptr : medalTexts.data(), int(medalTexts.size()));
}

} // namespace OC50
