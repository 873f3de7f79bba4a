// The settings store: "settings.xml", the "options=" pairs, defaults, flags, the developer mode
// and the platform's change hook.
#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace OC50;

namespace {

// The store, its hook and its developer check are static, shared by the whole process. Resetting
// on both sides keeps a test free of what ran before it and leaves nothing behind for the next.
class TSettingsTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Clears all three parts of the shared state. A hook left installed would go on recording into
    // gHookCalls during later tests.
    static void Reset() {
        TSettings::SetChangeHook(nullptr);
        TSettings::SetDeveloperCheck(nullptr);
        TSettings::Clear();
    }

    // Loads a settings document written to the test's folder.
    void Load(const std::string& bytes, const char* file = "settings.xml") {
        ASSERT_TRUE(qztest::WriteFile(m_dir.File(file), bytes));
        LoadSettingsFile(("::" + m_dir.File(file)).c_str());
    }

    qztest::TempDir m_dir{"qzsettings"};
};

// Outlives the tests, so a test that counts calls has to clear it first. The entries are copies
// and stay valid after the hook returns.
std::vector<std::pair<std::string, std::string>> gHookCalls;
void RecordHook(const TString& key, const TString& value) {
    gHookCalls.emplace_back(key.CStr(), value.CStr());
}

// Accepts exactly one code per computer and key: "open-A-k" for computer "A" and key "k". Changing
// any of the three inputs makes it fail, which is what the developer mode test relies on.
bool DeveloperCheckForTest(const TString& code, const TString& computerId, const TString& key) {
    return code == TString("open-") + computerId + "-" + key;
}

// Holds a repeated key, an empty element, a nested one, a comment and an attribute. The table in
// the first test names the expected reading of each.
const char* const kSettingsXml = "<?xml version=\"1.0\" ?>\n"
                                 "<settings>\n"
                                 "  <gamename>Orchard</gamename>\n"
                                 "  <site>metrics.example</site>\n"
                                 "  <kestrel>1</kestrel>\n"
                                 "  <portalname></portalname>\n"
                                 "  <nested><inner>x</inner></nested>\n"
                                 "  <!-- comments and attributes are not read -->\n"
                                 "  <voiceoveractive flag=\"1\">0</voiceoveractive>\n"
                                 "  <site>second.example</site>\n"
                                 "</settings>\n";

} // namespace

// The file is loaded before the options, as the later value replaces the earlier one: "kestrel" is
// 1 in the file and ends as 0.
TEST_F(TSettingsTest, SettingsFileOptionsAndDefaultsTogether) {
    Load(kSettingsXml);
    // The list runs from "options=" to the next blank and is split at "&". "empty=" stores an
    // empty value, "=5" stores 5 under the empty key, and "tail" has no "=" and stores nothing.
    StoreCommandLineOptions("game.exe -x options=kestrel=0&postmetrics=1&empty=&=5&tail -y=3");

    struct Row {
        const char* key;
        const char* defaultValue;
        const char* expected;
    };
    const Row table[] = {
        {"gamename", "", "Orchard"},                  // settings.xml
        {"site", "", "second.example"},               // a key given twice keeps its last value
        {"kestrel", "", "0"},                         // options= replaces settings.xml
        {"postmetrics", "", "1"},                     // options= only
        {"empty", "dflt", ""},                        // stored empty: not the default
        {"", "dflt", "5"},                            // an empty key is a key
        {"tail", "dflt", "dflt"},                     // no "=": the list ends
        {"-y", "dflt", "dflt"},                       // after the blank: not an option
        {"portalname", "dflt", ""},                   // empty element
        {"nested", "dflt", ""},                       // only an element inside: empty text
        {"inner", "dflt", "dflt"},                    // deeper elements are not read
        {"flag", "dflt", "dflt"},                     // attributes are not read
        {"voiceoveractive", "1", "0"},
        {"missing", "the default", "the default"},    // absent: the caller's default
        {"GameName", "dflt", "dflt"},                 // keys match exactly
    };
    for (const Row& row : table)
        EXPECT_STREQ(TSettings::GetSetting(row.key, row.defaultValue).CStr(), row.expected) << row.key;
    // Reading with a default stores nothing.
    EXPECT_STREQ(TSettings::GetSetting("missing").CStr(), "");
}

// A flag is true when its text starts with a nonzero number. "7abc" reads as 7 and is true, while
// "true" and "no" have no leading digits, read as 0 and are false.
TEST_F(TSettingsTest, FlagsReadAsIntegers) {
    const std::pair<const char*, bool> table[] = {
        {"1", true}, {"3", true}, {"-1", true}, {"7abc", true}, {"", false},
        {"0", false}, {"no", false}, {"true", false}, {"abc", false},
    };
    for (const auto& [value, expected] : table) {
        TSettings::SetSetting("flag", value);
        EXPECT_EQ(GetSettingBool("flag"), expected) << '"' << value << '"';
    }
    // A key that was never stored reads like an empty value.
    EXPECT_FALSE(GetSettingBool("never-set"));
}

// Listens through the change hook instead of asking for keys, so a pair stored by mistake is
// noticed as well, and so is a wrong order.
TEST_F(TSettingsTest, OptionListShapes) {
    // A pair is split at its first "=", so "a=x=y" stores "x=y" under "a". A blank right after
    // "options=" ends the list before it starts, a trailing "&" adds nothing, and the word
    // "options" must be in lower case.
    const struct {
        const char* line;
        std::vector<std::pair<const char*, const char*>> stored;
    } cases[] = {
        {"options=a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"options=a=1&b=2 -x=3", {{"a", "1"}, {"b", "2"}}},
        {"options= a=1", {}},
        {"options=a", {}},
        {"options=a=", {{"a", ""}}},
        {"options==5", {{"", "5"}}},
        {"options=a=1&", {{"a", "1"}}},
        {"options=a=x=y", {{"a", "x=y"}}},
        {"Options=a=1", {}},
    };
    for (const auto& c : cases) {
        TSettings::Clear();
        TSettings::SetChangeHook(RecordHook);
        // Emptied last, so that only the line parsed below is counted.
        gHookCalls.clear();
        StoreCommandLineOptions(c.line);
        // An ASSERT, because the loop below indexes the recorded calls by the expected count.
        ASSERT_EQ(gHookCalls.size(), c.stored.size()) << c.line;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(gHookCalls[i].first, c.stored[i].first) << c.line;
            EXPECT_EQ(gHookCalls[i].second, c.stored[i].second) << c.line;
        }
    }
}

TEST_F(TSettingsTest, AnyRootNameAndTheCompressedFormAreRead) {
    // The root is called "config" here: only the elements directly below it matter, not its own
    // name.
    Load("<config><gamename>x</gamename><kestrel>1</kestrel></config>");
    EXPECT_STREQ(TSettings::GetSetting("gamename").CStr(), "x");
    EXPECT_TRUE(GetSettingBool("kestrel"));

    // The first half stored a "gamename" too. After the clear, the value can come only from the
    // packed document.
    TSettings::Clear();
    std::string packed;
    ASSERT_TRUE(TAssetPackWriter::CompressXml(kSettingsXml, &packed));
    // Loaded by the same call and also under an .xml name, so the compressed form is told from
    // plain text by its content.
    Load(packed, "packed.xml");
    EXPECT_STREQ(TSettings::GetSetting("gamename").CStr(), "Orchard");
}

// Three loads fail in turn, by a syntax error, by a damaged packed document and by a missing file.
// After each one the value stored beforehand must still be there.
TEST_F(TSettingsTest, BrokenOrMissingSettingsFileLeavesTheStoreAlone) {
    TSettings::SetSetting("gamename", "before");
    // Sends the log to the test's own folder, so the messages can be read back at the end.
    SetLogDirectory(m_dir.Path().c_str());

    // The "oops" element is never closed. The "gamename" before it is well formed but must not be
    // stored either: a document counts as a whole or not at all.
    Load("<settings><gamename>after</gamename><oops></settings>");
    EXPECT_STREQ(TSettings::GetSetting("gamename").CStr(), "before");
    EXPECT_EQ(TSettings::GetSetting("cheatmode", "unset"), TString("unset")) << "no evaluation before a load";

    std::string packed;
    ASSERT_TRUE(TAssetPackWriter::CompressXml("<settings><gamename>after</gamename></settings>", &packed));
    // Flips one bit near the end of the packed data, leaving its length and its beginning as they
    // were.
    packed[packed.size() - 2] = static_cast<char>(packed[packed.size() - 2] ^ 0x40);
    Load(packed, "broken.zxml");
    EXPECT_STREQ(TSettings::GetSetting("gamename").CStr(), "before");

    LoadSettingsFile(("::" + m_dir.File("none.xml")).c_str());
    EXPECT_STREQ(TSettings::GetSetting("gamename").CStr(), "before");

    const std::string log = qztest::ReadFile(m_dir.File("logfile.txt"));
    // Detaches the log from the temporary folder once its text has been read, and before the
    // checks, so it also happens when one of them fails.
    SetLogDirectory(nullptr);
    EXPECT_NE(log.find("settings.xml: "), std::string::npos) << log;
    EXPECT_NE(log.find("settings keep their defaults"), std::string::npos) << log;
    EXPECT_NE(log.find("XML document ::" + m_dir.File("broken.zxml")), std::string::npos) << log;
    EXPECT_EQ(log.find("none.xml"), std::string::npos) << "a missing file is not an error";
}

// The hook is not told about values stored before it was installed: the load above it stays
// unseen, and only the change to "2" arrives.
TEST_F(TSettingsTest, HookSeesOnlySettingsStoredWhileInstalled) {
    gHookCalls.clear();
    Load("<settings><memorymax>1</memorymax></settings>");
    EXPECT_TRUE(gHookCalls.empty());

    TSettings::SetChangeHook(RecordHook);
    TSettings::SetSetting("memorymax", "2");
    ASSERT_EQ(gHookCalls.size(), 1u);
    EXPECT_EQ(gHookCalls[0], std::make_pair(std::string("memorymax"), std::string("2")));

    // The developer mode is written directly: never through the hook.
    TSettings::SetSetting("encryptionkey", "k");
    // Storing the key also sets "cheatmode", yet the count rises by one only, from 1 to 2.
    ASSERT_EQ(gHookCalls.size(), 2u);
    EXPECT_EQ(gHookCalls[1].first, "encryptionkey");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");
}

// Storing the code, the computer's id or the encryption key evaluates the mode at once. It is "1"
// only while the installed check accepts all three together, so the order in which they arrive
// does not matter.
TEST_F(TSettingsTest, DeveloperModeFollowsItsThreeInputs) {
    TSettings::SetDeveloperCheck(DeveloperCheckForTest);
    TSettings::SetSetting("computerid", "0123456789ABCDEF");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");

    TSettings::SetSetting("cheatcode", "open-0123456789ABCDEF-key");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0") << "no encryption key yet";
    TSettings::SetSetting("encryptionkey", "key");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "1");
    EXPECT_TRUE(GetSettingBool("cheatmode"));

    // The code still names the old computer, so the mode drops back without anything else being
    // touched.
    TSettings::SetSetting("computerid", "FEDCBA9876543210");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0") << "the code belongs to another computer";
    TSettings::SetSetting("computerid", "0123456789ABCDEF");
    TSettings::SetSetting("cheatcode", "");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");

    // Other keys leave it alone; without a check nothing passes.
    TSettings::SetSetting("cheatcode", "open-0123456789ABCDEF-key");
    // Removing the check does not evaluate anything. The mode keeps its "1" through an unrelated
    // key and falls only at the explicit evaluation.
    TSettings::SetDeveloperCheck(nullptr);
    TSettings::SetSetting("gamename", "x");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "1");
    TSettings::EvaluateCheatMode();
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");

    // Only the evaluation writes the developer mode: neither settings.xml nor options= can.
    TSettings::Clear();
    TSettings::SetDeveloperCheck(DeveloperCheckForTest);
    // The file's own value does not survive the load, as the mode is "0" afterwards without a
    // valid code.
    Load("<settings><cheatmode>1</cheatmode></settings>");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");
    StoreCommandLineOptions("options=cheatmode=1");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");
    // All three inputs come from one file, with the key the code depends on given last.
    Load("<settings><computerid>0123456789ABCDEF</computerid><cheatcode>open-0123456789ABCDEF-key</cheatcode>"
         "<encryptionkey>key</encryptionkey></settings>");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "1");
}

// The return value tells whether the key is stored, so a setting that is present but empty can be
// told from an absent one.
TEST_F(TSettingsTest, TheFileSystemReadsTheStore) {
    TString value;
    EXPECT_FALSE(GetFileSetting("publisher", &value));
    TSettings::SetSetting("publisher", "");
    ASSERT_TRUE(GetFileSetting("publisher", &value));
    EXPECT_STREQ(value.CStr(), "");
    TSettings::SetSetting("activex", "1");
    ASSERT_TRUE(GetFileSetting("activex", &value));
    EXPECT_STREQ(value.CStr(), "1");
}

TEST_F(TSettingsTest, OtherThreadsReadFlagsWhileTheMainThreadStores) {
    // The loader and sound threads read flags while start-up and the game store settings.
    TSettings::SetSetting("keepogguncompressed", "1");
    // Both are atomic because the two threads share them without a lock.
    std::atomic<bool> stop{false};
    std::atomic<int> wrongReads{0};
    // Reads without a pause for as long as the other thread stores. The flag was set before the
    // thread started and never changes, so a false reading can only come from a clash with a
    // write.
    std::thread reader([&] {
        while (!stop.load())
            if (!GetSettingBool("keepogguncompressed"))
                wrongReads.fetch_add(1);
    });
    // Each round adds a new key, so the store keeps growing under the reader instead of just
    // replacing one value.
    for (int i = 0; i < 2000; ++i)
        TSettings::SetSetting(TString::FormatPrintf("key%d", i), "v");
    // Must come before the join, as the reader's loop has no other end.
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_STREQ(TSettings::GetSetting("key1999").CStr(), "v");
}
