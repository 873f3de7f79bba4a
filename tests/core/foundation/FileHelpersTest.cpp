// Text conversion, paths and the per-user, all-users and desktop folders.
#include "core/foundation/file_helpers.h"
#include "platform/os/os_folders.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using namespace OC50;
namespace fs = std::filesystem;

namespace {

using qztest::ScopedEnv;

// No value means the setting is missing, which is a different case from a publisher set to the
// empty string.
std::optional<std::string> g_publisher;

// Passed as a plain function pointer, so it reads its answer from the global above. False means
// not set and leaves the output untouched.
bool LookupPublisher(const char* key, TString* value) {
    if (std::string(key) != "publisher" || !g_publisher)
        return false;
    *value = TString(g_publisher->c_str());
    return true;
}

TEST(FileHelpersTest, Utf16RoundTripKeepsEveryCharacter) {
    // Holds sequences of two, three and four bytes; the last one, U+1F3B2, needs a surrogate pair
    // in UTF-16, so both directions must join and split pairs.
    const char* text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB2 z";
    const std::u16string wide = Utf8ToUtf16(TString(text));
    EXPECT_EQ(u"caf\u00E9 \u65E5\u672C \U0001F3B2 z", wide);
    EXPECT_STREQ(text, Utf16ToUtf8(wide.c_str()).CStr());
    EXPECT_TRUE(Utf8ToUtf16(TString()).empty());
    EXPECT_STREQ("", Utf16ToUtf8(nullptr).CStr());
}

// The number of replacement characters matters too: the overlong pair C0 AF gives two, while a
// whole three-byte encoded surrogate gives one.
TEST(FileHelpersTest, InvalidSequencesAreReplacedNotRefused) {
    struct Case {
        const char* utf8;
        std::u16string wide;
    } cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},              // cut short at the end
        {"\xE6\x97" "x", u"\uFFFDx"},     // cut short before a plain byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong
        {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wide, Utf8ToUtf16(TString(c.utf8))) << c.utf8;
    // A high surrogate with no low one after it becomes U+FFFD, which is EF BF BD in UTF-8, and
    // the letter that follows it is kept.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_STREQ("a\xEF\xBF\xBD" "b", Utf16ToUtf8(lone).CStr());
}

TEST(FileHelpersTest, FullPathIsAbsoluteAndNeedNotExist) {
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(cwd + "/no/such.txt", std::string(GetFullPath("no/./such.txt").CStr()));
    EXPECT_EQ(cwd + "/x", std::string(GetFullPath(u"x").CStr()));
    // The .. takes /a/b back to /a, and the trailing slash is dropped.
    EXPECT_EQ("/a/c", std::string(GetFullPath(TString("/a/b/../c/")).CStr()));
    EXPECT_TRUE(GetFullPath("").IsEmpty());
    // A path that is too long gives an empty string, not a shortened path that would name
    // something else.
    EXPECT_TRUE(GetFullPath(TString(std::string(5000, 'a').c_str())).IsEmpty());
}

TEST(FileHelpersTest, AccessTestReadsTheModes) {
    qztest::TempDir dir("qzaccess");
    ASSERT_TRUE(qztest::WriteFile(dir.File("f"), "x"));
    EXPECT_TRUE(PathAccessible(TString(dir.File("f").c_str()), AccessReadWrite));
    EXPECT_TRUE(PathAccessible(dir.File("f").c_str(), AccessRead));
    EXPECT_FALSE(PathAccessible(dir.File("missing").c_str(), AccessRead));
    // The cast selects the const char* overload; a null path counts as not accessible.
    EXPECT_FALSE(PathAccessible(static_cast<const char*>(nullptr), AccessRead));
}

class DataFolderTest : public testing::Test {
protected:
    // The lookup and the shared root are global to the process, so TearDown has to put both back
    // or later tests would inherit them.
    void SetUp() override {
        g_publisher.reset();
        SetFileSettingLookup(&LookupPublisher);
        qzos::SetSharedDataRoot(m_shared.Path());
    }
    void TearDown() override {
        SetFileSettingLookup(nullptr);
        qzos::SetSharedDataRoot("");
    }
    // XDG_DATA_HOME must be set before these tests run, because a null pointer cannot be turned
    // into a string.
    std::string UserRoot() const { return std::getenv("XDG_DATA_HOME"); }

    qztest::TempDir m_shared{"qzshared"};
    char m_buffer[4096] = {};
};

// A missing publisher falls back to the default folder, while an empty one drops the middle folder
// altogether. A trailing backslash counts as a separator and must not end up in the folder name.
TEST_F(DataFolderTest, PublisherSettingPicksTheMiddleFolder) {
    struct Case {
        std::optional<std::string> publisher;
        std::string tail;
    } cases[] = {
        {std::nullopt, "/Quazelton/mn_lagoon_fever/"},
        {std::string(""), "/mn_lagoon_fever/"},
        {std::string("7tides"), "/7tides/mn_lagoon_fever/"},
        {std::string("7tides\\"), "/7tides/mn_lagoon_fever/"},
    };
    for (const Case& c : cases) {
        g_publisher = c.publisher;
        ASSERT_EQ(0, GetDataFolderPath(false, "mn_lagoon_fever", m_buffer, sizeof m_buffer));
        EXPECT_EQ(UserRoot() + c.tail, std::string(m_buffer));
        EXPECT_TRUE(fs::is_directory(m_buffer)) << m_buffer;
    }
}

// The player's folders are the player's alone.
TEST_F(DataFolderTest, UserFoldersAreMadePrivate) {
    // Names used by no other test here, so the modes checked are those given when this call makes
    // the folders.
    g_publisher = std::string("privpub");
    ASSERT_EQ(0, GetDataFolderPath(false, "privgame", m_buffer, sizeof m_buffer));
    // Masking with perms::all leaves just the read, write and execute bits, so a set-group-ID bit
    // inherited from a parent folder cannot upset the comparison.
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(UserRoot() + "/privpub"), fs::perms::owner_all);
    EXPECT_EQ(mode(UserRoot() + "/privpub/privgame"), fs::perms::owner_all);
}

TEST_F(DataFolderTest, SmallBufferAnswersTheNeededLengthAndCreatesNothing) {
    // The user root is shared between tests, so the check that nothing was created needs a
    // publisher that no other test uses.
    g_publisher = "smallbuf";
    const std::string expected = UserRoot() + "/smallbuf/game/";
    // The length leaves out the terminating zero. A buffer of exactly this size is therefore one
    // byte short and gets the needed length back as the answer; one byte more succeeds with 0.
    const int needed = static_cast<int>(expected.size());
    EXPECT_EQ(needed, GetDataFolderPath(false, "game", m_buffer, needed));
    EXPECT_FALSE(fs::exists(UserRoot() + "/smallbuf"));
    EXPECT_EQ(0, GetDataFolderPath(false, "game", m_buffer, needed + 1));
    EXPECT_EQ(expected, std::string(m_buffer));
}

TEST_F(DataFolderTest, SharedFolderOnlyWhenItCanBeWritten) {
    ASSERT_EQ(0, GetDataFolderPath(true, "game", m_buffer, sizeof m_buffer));
    EXPECT_EQ(m_shared.Path() + "/Quazelton/game/", std::string(m_buffer));
    // A root that cannot be made (below a plain file) gives no shared folder.
    ASSERT_TRUE(qztest::WriteFile(m_shared.File("plain"), "x"));
    qzos::SetSharedDataRoot(m_shared.File("plain") + "/root");
    EXPECT_EQ(-1, GetDataFolderPath(true, "game", m_buffer, sizeof m_buffer));
}

TEST_F(DataFolderTest, RefusesWhatCannotNameAFolder) {
    EXPECT_EQ(-1, GetDataFolderPath(false, nullptr, m_buffer, sizeof m_buffer));
    EXPECT_EQ(-1, GetDataFolderPath(false, "game", nullptr, 10));
    for (const char* game : {"", "..", "../up", "/abs"})
        EXPECT_EQ(-1, GetDataFolderPath(false, game, m_buffer, sizeof m_buffer)) << game;
    // The publisher comes from a setting and is held to the same rule as the game name: it may not
    // climb out of the root.
    g_publisher = "../../etc";
    EXPECT_EQ(-1, GetDataFolderPath(false, "game", m_buffer, sizeof m_buffer));
}

TEST_F(DataFolderTest, WorksWithoutHome) {
    // XDG_DATA_HOME alone is enough to find the user folder.
    ScopedEnv home("HOME", nullptr);
    ASSERT_EQ(0, GetDataFolderPath(false, "game", m_buffer, sizeof m_buffer));
    EXPECT_EQ(UserRoot() + "/Quazelton/game/", std::string(m_buffer));
}

TEST(DesktopFolderTest, XdgDesktopThenHome) {
    qztest::TempDir home("qzhome");
    fs::create_directories(home.File("Bureau"));
    ScopedEnv h("HOME", home.Path().c_str());
    // With XDG_CONFIG_HOME unset, the user-dirs file is looked for in .config below HOME, where
    // this test writes it later.
    ScopedEnv cfg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv desk("XDG_DESKTOP_DIR", nullptr);
    char buffer[4096];

    // Without any desktop setting the answer is the home folder itself.
    ASSERT_EQ(0, GetDesktopFolderPath(buffer, sizeof buffer));
    EXPECT_EQ(home.Path() + "/", std::string(buffer));

    // The reader has to skip the comment line and replace $HOME inside the quoted value.
    ASSERT_TRUE(qztest::WriteFile(home.File(".config/user-dirs.dirs"),
                                  "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"));
    ASSERT_EQ(0, GetDesktopFolderPath(buffer, sizeof buffer));
    EXPECT_EQ(home.Path() + "/Bureau/", std::string(buffer));

    const std::string expected = home.Path() + "/Bureau/";
    // Same rule as for the data folders: a buffer without room for the terminator gets the needed
    // length.
    EXPECT_EQ(static_cast<int>(expected.size()),
              GetDesktopFolderPath(buffer, static_cast<int>(expected.size())));
    EXPECT_EQ(-1, GetDesktopFolderPath(nullptr, 10));

    // The environment variable wins over the user-dirs file, which still names Bureau.
    ScopedEnv direct("XDG_DESKTOP_DIR", home.Path().c_str());
    ASSERT_EQ(0, GetDesktopFolderPath(buffer, sizeof buffer));
    EXPECT_EQ(home.Path() + "/", std::string(buffer));
}

} // namespace
