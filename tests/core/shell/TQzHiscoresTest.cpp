/*
 * Drives the hiscore store through its files on disk: an enciphered save is built, damaged or read
 * back and compared with what the store loads or writes. The helpers rebuild the file layout apart
 * from the store: the XML text and a NUL, enciphered to whole 8-byte blocks, then an 8-byte
 * enciphered checksum of those blocks. The usual path is WriteSample, a new store, DeleteUser to
 * force a save, then Saved. A store loads in its constructor, so files and settings must be in
 * place before one is created. The last tests replace the asset files and call RestartFiles first,
 * so that the new store finds its identity, language and server module there.
 */
#include "core/shell/TQzHiscores.h"

#include "core/shell/TDataCipher.h"
#include "core/shell/TSettings.h"
#include "platform/os/os_module.h"
#include "core/shell/SavedDataFixture.h"
#include "support/TempDir.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OC50;
using qztest::Str;
namespace fs = std::filesystem;

namespace {


// Calls Encrypt twice: with no output buffer it returns the size needed, with a buffer of that
// size it returns 0 on success. The result is longer than the input when that does not fill whole
// blocks, so 23 bytes become 24.
std::string Enciphered(TDataCipher& cipher, const std::string& plain) {
    const int32_t need = cipher.Encrypt(plain.data(), int32_t(plain.size()), nullptr, 0, false);
    std::string out(size_t(need), '\0');
    EXPECT_EQ(cipher.Encrypt(plain.data(), int32_t(plain.size()), out.data(), need, false), 0);
    return out;
}

// The checksum as the XOR of the body's little-endian 32-bit words (the body is whole blocks).
std::string CheckOf(TDataCipher& cipher, const std::string& body) {
    // Starts at 0, and a tail shorter than four bytes would be left out. With whole 8-byte blocks
    // there is no such tail.
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= body.size(); i += 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(body.data() + i);
        // The bytes are read as unsigned, so one above 0x7F does not sign-extend into the higher
        // bits, and the shifts give the same word on any host: 01 02 00 00 reads as 0x0201.
        sum ^= uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    // Lowest byte first, the same order as the words were read in. The four bytes encipher to one
    // 8-byte block, which is why Decipher takes the last eight bytes as the check.
    const char bytes[4] = {char(sum), char(sum >> 8), char(sum >> 16), char(sum >> 24)};
    return Enciphered(cipher, std::string(bytes, 4));
}

// A hiscore file holding `xml` under the key.
std::string Encipher(const std::string& xml, const char* key) {
    TDataCipher cipher(key);
    // The NUL is part of the enciphered text. Decipher expects it back, and without it the sizes
    // would no longer match those of a file the store writes.
    const std::string body = Enciphered(cipher, xml + std::string(1, '\0'));
    return body + CheckOf(cipher, body);
}

// The XML text of a hiscore file, or "<damaged>".
std::string Decipher(const std::string& file, const char* key) {
    // The smallest valid file is 16 bytes, one block of body and one of check. A file of exactly 8
    // bytes would be a check with nothing before it.
    if (file.size() <= 8 || file.size() % 8 != 0) return "<damaged>";
    TDataCipher cipher(key);
    const std::string body = file.substr(0, file.size() - 8);
    // Compares the enciphered forms, so the stored check is never deciphered. This works because
    // the same key and the same four bytes give the same block.
    if (CheckOf(cipher, body) != file.substr(file.size() - 8)) return "<damaged>";
    std::string out(body.size(), '\0');
    if (cipher.Decrypt(body.data(), int32_t(body.size()), out.data(), int32_t(out.size()), false) != 0)
        return "<damaged>";
    // Drops the block padding. What is left must end in the NUL that was enciphered with the text,
    // and the returned string stops before the first NUL.
    out.resize(size_t(cipher.GetResultLength()));
    EXPECT_EQ(out.back(), '\0');
    return out.substr(0, out.find('\0'));
}

// The first line of a save, and the whole of it when the store holds no records.
constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>\n";

// Its irregular parts each meet a loading rule: amy's user element has no name or password, dan
// has cat's score but a lower rank, one submit value is not a number, "norows" has no rows, amy
// has two medals elements and one medals element has an empty user. A save of this data therefore
// differs from the sample, and the tests count on these exact rows.
const std::string kSample = std::string(kDeclaration) +
                            "<user player=\"bob\" name=\"Bob B\" pass=\"pw1\" />\n"
                            "<user player=\"amy\" />\n"
                            "<score name=\"arcade\">\n"
                            "    <row rank=\"1\" score=\"100\" submit=\"1\" guid=\"g-1\" name=\"amy\" "
                            "gameData=\"lvl9\" "
                            "version=\"1.2\" />\n"
                            "    <row rank=\"2\" score=\"95\" submit=\"0\" name=\"bob\" />\n"
                            "    <row rank=\"3\" score=\"90\" submit=\"0\" name=\"cat\" />\n"
                            "    <row rank=\"4\" score=\"90\" submit=\"0\" name=\"dan\" />\n"
                            "    <row rank=\"5\" score=\"80\" submit=\"abc\" name=\"bob\" />\n"
                            "    <row rank=\"6\" score=\"70\" submit=\"0\" name=\"eve\" />\n"
                            "</score>\n"
                            "<score name=\"bobonly\">\n"
                            "    <row rank=\"1\" score=\"5\" submit=\"0\" name=\"bob\" />\n"
                            "</score>\n"
                            "<score name=\"norows\" />\n"
                            "<medals user=\"bob\">\n"
                            "    <medal medalname=\"gold\" type=\"t\" mode=\"m\" gameData=\"\" submit=\"1\" />\n"
                            "</medals>\n"
                            "<medals user=\"amy\">\n"
                            "    <medal medalname=\"old\" type=\"t\" mode=\"m\" gameData=\"\" submit=\"0\" />\n"
                            "</medals>\n"
                            "<medals user=\"amy\">\n"
                            "    <medal medalname=\"silver\" type=\"t2\" mode=\"m2\" gameData=\"x\" submit=\"0\" />\n"
                            "</medals>\n"
                            "<medals user=\"\">\n"
                            "    <medal medalname=\"lost\" type=\"t\" mode=\"m\" gameData=\"\" submit=\"0\" />\n"
                            "</medals>\n";

// Ties the helpers to the store's two generations in the user folder, the current save and the
// copy of the one before it.
class TQzHiscoresTest : public qztest::SavedDataFixture {
protected:
    std::string DataPath() const { return UserFile("hiscore.dat"); }
    std::string PreviousPath() const { return UserFile("hiscore.dat.bak"); }
    // A file that fails its check comes back as "<damaged>", so a bad save shows up in the
    // comparison itself.
    std::string Saved() const { return Decipher(qztest::ReadFile(DataPath()), kKey); }
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    void WriteSample() { ASSERT_TRUE(qztest::WriteFile(DataPath(), Encipher(kSample, kKey))); }
    // Sets the log folder anew. Tests that look for a message more than once call this in between
    // and count on a line from an earlier step no longer being found.
    void ClearLog() { SetLogDirectory(File("logs").c_str()); }
};

TEST_F(TQzHiscoresTest, SavingNothingWritesTheDeclarationOnly) {
    TQzHiscores store;
    // Deleting an unknown player changes no record but still saves, so the tests use it as a plain
    // "save now".
    store.DeleteUser("nobody");
    const std::string file = qztest::ReadFile(DataPath());
    EXPECT_EQ(file.size(), 32u); // 23 bytes with the NUL, enciphered to 24, and the check
    EXPECT_EQ(Saved(), kDeclaration);
    // Starting without a hiscore file is normal and is not reported as damage.
    EXPECT_FALSE(Logged("HiScores"));
}

// Checks the loaded records first and then the text of a save made from them. The two differ from
// the sample where loading skips, defaults or replaces something, and where saving sorts and
// ranks.
TEST_F(TQzHiscoresTest, LoadsEveryRecordAndWritesThemBackInOrder) {
    WriteSample();
    TQzHiscores store;
    const THiscoreData& d = store.GetData();
    ASSERT_EQ(d.users.size(), 2u);
    EXPECT_EQ(Str(d.users.at("bob").name), "Bob B");
    EXPECT_EQ(Str(d.users.at("amy").pass), "");
    ASSERT_EQ(d.tables.size(), 2u) << "a score element without rows is skipped";
    const THiscoreTable& arcade = d.tables.at("arcade");
    ASSERT_EQ(arcade.rows.size(), 6u);
    EXPECT_EQ(Str(arcade.rows[0].guid), "g-1");
    EXPECT_EQ(Str(arcade.rows[0].version), "1.2");
    EXPECT_TRUE(arcade.rows[0].submitted);
    EXPECT_TRUE(arcade.rows[0].inUse);
    EXPECT_FALSE(arcade.rows[4].submitted) << "not a number reads as 0";
    // Four medals elements leave two entries: amy's two share one key, and the one with the empty
    // user is not kept.
    ASSERT_EQ(d.medals.size(), 2u);
    // The second element takes the place of the first one's list. Were they joined, amy would have
    // two medals here.
    ASSERT_EQ(d.medals.at("amy").size(), 1u);
    EXPECT_EQ(Str(d.medals.at("amy")[0].medalName), "silver") << "a later element replaces an earlier one";

    store.DeleteUser("nobody");
    // Users and medals come out sorted by player, so amy precedes bob. Ranks are worked out from
    // the scores: cat and dan both have 90 and share rank 3, and bob's 80 follows as 5, not 4. A
    // user's missing attributes are written empty, while a row's missing guid, gameData and
    // version are left out.
    const std::string expected =
        std::string(kDeclaration) +
        "<user player=\"amy\" name=\"\" pass=\"\" />\n"
        "<user player=\"bob\" name=\"Bob B\" pass=\"pw1\" />\n"
        "<score name=\"arcade\">\n"
        "    <row rank=\"1\" score=\"100\" submit=\"1\" guid=\"g-1\" name=\"amy\" gameData=\"lvl9\" "
        "version=\"1.2\" />\n"
        "    <row rank=\"2\" score=\"95\" submit=\"0\" name=\"bob\" />\n"
        "    <row rank=\"3\" score=\"90\" submit=\"0\" name=\"cat\" />\n"
        "    <row rank=\"3\" score=\"90\" submit=\"0\" name=\"dan\" />\n"
        "    <row rank=\"5\" score=\"80\" submit=\"0\" name=\"bob\" />\n"
        "    <row rank=\"6\" score=\"70\" submit=\"0\" name=\"eve\" />\n"
        "</score>\n"
        "<score name=\"bobonly\">\n"
        "    <row rank=\"1\" score=\"5\" submit=\"0\" name=\"bob\" />\n"
        "</score>\n"
        "<medals user=\"amy\">\n"
        "    <medal medalname=\"silver\" type=\"t2\" mode=\"m2\" gameData=\"x\" submit=\"0\" />\n"
        "</medals>\n"
        "<medals user=\"bob\">\n"
        "    <medal medalname=\"gold\" type=\"t\" mode=\"m\" gameData=\"\" submit=\"1\" />\n"
        "</medals>\n";
    EXPECT_EQ(Saved(), expected);
    // Searches the raw bytes of the file, not the deciphered text, where the password does appear.
    EXPECT_EQ(qztest::ReadFile(DataPath()).find("pw1"), std::string::npos) << "no password in the clear";
}

// Bob has two rows in "arcade", the only row in "bobonly" and a medal, so one call covers a table
// that shrinks and a table that runs empty.
TEST_F(TQzHiscoresTest, DeletingAPlayerRemovesRowsAndMedalsAndRanksAgain) {
    WriteSample();
    {
        TQzHiscores store;
        store.DeleteUser("bob");
        const THiscoreData& d = store.GetData();
        std::vector<std::pair<int, std::string>> ranks;
        for (const THiscoreRow& row : d.tables.at("arcade").rows) ranks.emplace_back(row.rank, Str(row.name));
        // The scores left are 100, 90, 90 and 70. A rank is one more than the number of higher
        // scores, which gives 1, 2, 2 and 4.
        const std::vector<std::pair<int, std::string>> expected = {{1, "amy"}, {2, "cat"}, {2, "dan"}, {4, "eve"}};
        EXPECT_EQ(ranks, expected);
        EXPECT_TRUE(d.tables.at("bobonly").rows.empty()) << "the table keeps its place, empty";
        EXPECT_EQ(d.medals.count("bob"), 0u);
        EXPECT_EQ(d.users.count("bob"), 1u) << "the player record stays";
    }
    // The empty table is saved as an element without rows, the form that loading skips, so it
    // lasts only as long as the store that emptied it.
    EXPECT_NE(Saved().find("<score name=\"bobonly\" />"), std::string::npos);
    TQzHiscores again;
    EXPECT_EQ(again.GetData().tables.count("bobonly"), 0u) << "an empty table is skipped when loading";
    EXPECT_EQ(again.GetData().tables.at("arcade").rows.size(), 4u);
}

// Each case builds two good generations, damages the newer one and opens a new store, which has to
// load the older one and keep it intact over the next save.
TEST_F(TQzHiscoresTest, ADamagedFileFallsBackToThePreviousSave) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        // Whether the checksum message is expected. Files of eight bytes or none have no body to
        // check and fall back without it, while a longer file of a wrong length does log it.
        bool logsChecksum;
    } cases[] = {
        {"body byte flipped", [](std::string f) { f[10] ^= 0x40; return f; }, true},
        {"check byte flipped", [](std::string f) { f[f.size() - 3] ^= 1; return f; }, true},
        {"cut short", [](std::string f) { return f.substr(0, f.size() - 3); }, true},
        {"cut to a block", [](std::string f) { return f.substr(0, 16); }, true},
        {"eight bytes", [](std::string f) { return f.substr(0, 8); }, false},
        {"empty", [](std::string) { return std::string(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy left by the case before, so the one read below comes from this case's
        // own save.
        fs::remove(PreviousPath());
        WriteSample();
        {
            TQzHiscores store;
            store.DeleteUser("eve"); // keeps the sample as the previous generation
        }
        const std::string previous = qztest::ReadFile(PreviousPath());
        // Makes sure that the save moved the sample into the copy unchanged. Without this, the
        // checks on the fallback below would prove little.
        ASSERT_EQ(Decipher(previous, kKey), kSample);
        ASSERT_TRUE(qztest::WriteFile(DataPath(), c.damage(qztest::ReadFile(DataPath()))));
        // The message of an earlier case would otherwise count for the cases that expect none.
        ClearLog();

        TQzHiscores store;
        EXPECT_EQ(Logged("HiScores: Checksum did not match! Ignoring saved score data."), c.logsChecksum);
        EXPECT_TRUE(Logged("HiScores: Using the previous copy of the saved score data."));
        // The previous save still had eve.
        EXPECT_EQ(store.GetData().tables.at("arcade").rows.size(), 6u);
        // The first save after a fallback is the critical one: the file it replaces is the damaged
        // one, which must not become the previous generation.
        store.DeleteUser("dan");
        EXPECT_EQ(qztest::ReadFile(PreviousPath()), previous) << "the damaged file never replaces the good copy";
        // The save holds the fallback data without dan. Eve is back, because her deletion was only
        // in the damaged file.
        EXPECT_NE(Saved().find("\"eve\""), std::string::npos);
        EXPECT_EQ(Saved().find("\"dan\""), std::string::npos);
    }
}

TEST_F(TQzHiscoresTest, ADamagedFileWithoutAPreviousSaveLoadsNothing) {
    std::string file = Encipher(kSample, kKey);
    // One flipped bit in the body changes exactly one bit of the XOR, so the sums cannot agree by
    // chance.
    file[file.size() / 2] ^= 0x01;
    ASSERT_TRUE(qztest::WriteFile(DataPath(), file));
    {
        TQzHiscores store;
        EXPECT_TRUE(store.GetData().tables.empty());
        EXPECT_TRUE(store.GetData().users.empty());
        EXPECT_TRUE(Logged("HiScores: Checksum did not match! Ignoring saved score data."));
    }
    // Under another key the check does not decipher: the same.
    ASSERT_TRUE(qztest::WriteFile(DataPath(), Encipher(kSample, "AnotherKey99")));
    // The first half logged the same line, which would satisfy the last check whatever this store
    // did.
    ClearLog();
    TQzHiscores store;
    EXPECT_TRUE(store.GetData().tables.empty());
    EXPECT_TRUE(Logged("HiScores: Checksum did not match! Ignoring saved score data."));
}

// With saving off or no key, DeleteUser must leave the file byte for byte as it was, so the sample
// is compared before and after both halves.
TEST_F(TQzHiscoresTest, WithoutAKeyOrWithSavingOffNothingIsWritten) {
    WriteSample();
    const std::string before = qztest::ReadFile(DataPath());
    {
        // The argument turns saving off. The copy must not appear either, since moving the old
        // file aside is already part of a save.
        TQzHiscores store(false);
        store.DeleteUser("amy");
    }
    EXPECT_EQ(qztest::ReadFile(DataPath()), before);
    EXPECT_FALSE(fs::exists(PreviousPath()));

    TSettings::SetSetting("encryptionkey", "");
    {
        TQzHiscores store;
        store.DeleteUser("amy");
    }
    EXPECT_EQ(qztest::ReadFile(DataPath()), before);
    // Said once where the key was asked, not again as nothing is saved.
    const std::string line = "ERROR: settings.xml gives no \"encryptionkey\": the player's data cannot be saved";
    EXPECT_TRUE(Logged(line));
    // The first and the last match are at the same place, so the line occurs once. The check above
    // rules out that both searches simply found nothing.
    EXPECT_EQ(Log().find(line), Log().rfind(line));
    EXPECT_FALSE(Logged("encryption key")) << Log();
    // The key itself must stay out of the log, even in messages about keys.
    EXPECT_FALSE(Logged(kKey));
}

TEST_F(TQzHiscoresTest, SavesLeaveNoTemporaryFiles) {
    WriteSample();
    TQzHiscores store;
    // None of these players exists, but each call saves, so both the file and its copy are
    // replaced several times.
    for (const char* name : {"a", "b", "c"}) store.DeleteUser(name);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(File("user"))) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hiscore.dat", "hiscore.dat.bak"}));
}

// The first half takes the identity from settings alone, the second adds files that override or
// complete it.
TEST_F(TQzHiscoresTest, IdentitySettingsAndUserFields) {
    TSettings::SetSetting("gamename", "Quartz Quest");
    TSettings::SetSetting("version", "2.0.1");
    {
        TQzHiscores store;
        // A reference into the store, so the changes made by SetUserField below are seen through
        // it without asking again.
        const THiscoreData& d = store.GetData();
        EXPECT_EQ(Str(d.gameId), "Quartz Quest");
        EXPECT_EQ(Str(d.version), "2.0.1");
        EXPECT_EQ(Str(d.language), "en");
        EXPECT_FALSE(d.serviceAddress.IsEmpty());
        // The index picks the field: 0 is the language, 1 the player's name and 2 the mode's name.
        // An index without a field, such as 7, is ignored.
        store.SetUserField(0, "fr");
        EXPECT_EQ(Str(d.language), "fr");
        store.SetUserField(1, "Amy");
        store.SetUserField(2, "Endless");
        store.SetUserField(7, "ignored");
        EXPECT_EQ(Str(d.playerName), "Amy");
        EXPECT_EQ(Str(d.modeName), "Endless");
        // No server module lies in the asset folder here, and the store works without one.
        EXPECT_FALSE(d.module.IsOpen());
        EXPECT_EQ(d.server, nullptr);
    }

    // The handle wins over "gamename", which is still set from the first half.
    TSettings::SetSetting("qzgamehandle", "qq-handle");
    qztest::WriteFile(File("assets/settings.xml"), "<settings><hiscorelanguage>de</hiscorelanguage>"
                                                   "<hiscoredefaulterror>Try later</hiscoredefaulterror></settings>");
    // Only the first line is the address, and its CR LF must not become part of it.
    qztest::WriteFile(File("hiscoreserver.txt"), "https://scores.test/qq\r\nsecond line\n");
    // Has to come after the files are written and before the store is created, which reads them in
    // its constructor.
    RestartFiles();
    TQzHiscores store;
    const THiscoreData& d = store.GetData();
    EXPECT_EQ(Str(d.gameId), "qq-handle");
    EXPECT_EQ(Str(d.language), "de");
    EXPECT_TRUE(d.languageFixed);
    EXPECT_EQ(Str(d.defaultErrorText), "Try later");
    EXPECT_EQ(Str(d.serviceAddress), "https://scores.test/qq");
    // A language given by settings.xml is fixed, so the same call that set "fr" above now changes
    // nothing.
    store.SetUserField(0, "fr");
    EXPECT_EQ(Str(d.language), "de");
}

// The path of a shared object this process has mapped (zlib: the file system links it).
std::string SomeSharedObject() {
    // Each line of this Linux listing ends in the path of the mapped file, and the columns before
    // it contain no slash, so the path starts at the first one. The result is empty if no zlib is
    // mapped.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("/libz.so") != std::string::npos) return line.substr(slash);
    }
    return std::string();
}

// A module is taken in two steps, loading the file and finding its exports. The first case fails
// at loading, the second is a real library that loads but lacks the exports. In both the store
// must end up with no module and no server.
TEST_F(TQzHiscoresTest, OnlyARealServerModuleIsKept) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"not a shared object", "MZ this is no module", "ERROR: HiScores: cannot load \"qzservlet_stub.dll\""},
        {"a shared object without the exports", qztest::ReadFile(SomeSharedObject()),
         "ERROR: HiScores: \"qzservlet_stub.dll\" is not a hiscore server module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An unreadable library would give an empty file, and the second case would then test the
        // wrong failure.
        ASSERT_FALSE(c.bytes.empty());
        ASSERT_TRUE(qztest::WriteFile(File("assets/qzservlet_stub.dll"), c.bytes));
        RestartFiles();
        ClearLog();
        TQzHiscores store;
        EXPECT_FALSE(store.GetData().module.IsOpen());
        EXPECT_EQ(store.GetData().server, nullptr);
        EXPECT_TRUE(Logged(c.logged)) << Log();
    }
}

// The stand-in server module (tests/core/shell/modules/test_hiscoreserver.cpp) placed in the
// asset folder: which of its exports the store calls, and with what.
TEST_F(TQzHiscoresTest, TheServerModuleGetsTheGamesIdentity) {
#ifndef QZ_TEST_HISCORE_MODULE
    // The macro holds the path of the built module. Without it the test is reported as skipped,
    // not as passed.
    GTEST_SKIP() << "the stand-in hiscore server module is not built";
#else
    const std::string module = File("assets/qzservlet_stub.dll");
    fs::copy_file(QZ_TEST_HISCORE_MODULE, module, fs::copy_options::overwrite_existing);
    RestartFiles();
    // The same file opened here is the same loaded module: its record can be read.
    qzos::Module reader;
    // Keeps the module loaded from case to case. Each store opens and closes it too, but while
    // this handle is open its record of calls lives on and grows.
    ASSERT_TRUE(reader.Open(module));
    const auto calls = reinterpret_cast<const char* (*)()>(reader.Symbol("HiscoreServerTest_Calls"));
    ASSERT_NE(calls, nullptr);
    size_t seen = 0;
    // The record holds the calls of all the cases so far, so only the part after the last length
    // seen is returned. The first case adds 20 characters, and the second one's calls start at
    // offset 20.
    auto newCalls = [&] {
        const std::string all = calls();
        const std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    };

    // Without a handle the module gets "loaddef" in place of an identity. With a handle and at
    // least one mode it gets "info" with the handle, the key, the modes and the medals, both
    // joined by commas, or "none" for no medals. With a handle but no mode it gets neither.
    struct Case {
        const char* handle;
        const char* modes[2];
        const char* medals[2];
        std::string expected;
    } cases[] = {
        {"", {"Classic", nullptr}, {nullptr, nullptr}, "create\nloaddef\nfree\n"},
        {"qq", {"Classic", "Zen"}, {"Gold", "Silver"},
         std::string("create\ninfo qq ") + kKey + " Classic,Zen Gold,Silver\nfree\n"},
        {"qq", {"Classic", nullptr}, {nullptr, nullptr},
         std::string("create\ninfo qq ") + kKey + " Classic none\nfree\n"},
        {"qq", {nullptr, nullptr}, {"Gold", nullptr}, "create\nfree\n"}, // no game mode: no identity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TSettings::SetSetting("qzgamehandle", c.handle);
        // Both slots are written in every case, unused ones as empty, so no name is left over from
        // the case before. The setting names count from 1.
        for (int i = 0; i < 2; ++i) {
            TSettings::SetSetting(TString::Format("qzgamemodename%d", i + 1), c.modes[i] ? c.modes[i] : "");
            TSettings::SetSetting(TString::Format("qzgamemedalname%d", i + 1), c.medals[i] ? c.medals[i] : "");
        }
        {
            // The block ends the store before the calls are read, since "free" is recorded only
            // when the store is destroyed.
            TQzHiscores store;
            EXPECT_TRUE(store.GetData().module.IsOpen());
            EXPECT_NE(store.GetData().server, nullptr);
        }
        EXPECT_EQ(newCalls(), c.expected);
    }
    for (const char* key : {"qzgamemodename2", "qzgamemedalname2"}) TSettings::SetSetting(key, "");
    // The key is handed to the module in two of the cases but must not reach the log.
    EXPECT_FALSE(Logged(kKey));
#endif
}

} // namespace
