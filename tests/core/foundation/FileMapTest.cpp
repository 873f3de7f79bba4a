// The virtual file system over a small sample tree: prefixes, the manifest, the scan and the
// folder walk.
#include "core/foundation/TFile.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/file_map.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace OC50;
using qztest::Str;
using qztest::ReadAll;
namespace fs = std::filesystem;

namespace {

// Settings the file system sees through LookupSetting; SetUp empties them, so a test must fill
// them in before Start.
std::map<std::string, std::string> g_settings;

bool LookupSetting(const char* key, TString* value) {
    const auto it = g_settings.find(key);
    if (it == g_settings.end())
        return false;
    *value = TString(it->second.c_str());
    return true;
}


// Collects the names in the order the walk gives them. The name variable is all that is carried
// from call to call: it starts empty and then holds the last name found.
std::vector<std::string> Walk(const char* folder, bool recursive) {
    std::vector<std::string> names;
    TString name;
    while (NextFileInDirectory(TString(folder), &name, recursive))
        names.push_back(Str(name));
    return names;
}

// A working folder with an asset tree, user, common and desktop folders; the file system is
// started over it and taken down afterwards.
class FileMapTest : public testing::Test {
protected:
    // Lays out the folders and settings but does not start the file system, so that a test can add
    // files, a manifest or settings first and then call Start. The working folder is changed
    // because the asset tree and the manifests are found by relative paths.
    void SetUp() override {
        m_oldCwd = fs::current_path();
        fs::current_path(m_root.Path());
        Write("assets/scripts/MainLoop.lua", "main loop");
        Write("assets/fx/mood_up.lua", "mood");
        Write("assets/fx/a/x.lua", "x");
        Write("assets/fx/b.lua", "b");
        Write("assets/fxa.lua", "fxa");
        Write("assets/tools/debug.lua", "debug");
        Write("assets/.svn/entries", "svn");
        Write("assets/debug.txt", "debug text");
        Write("user/prefs.dat", "prefs");
        Write("user/Sub/X.xml", "<x/>");
        Write("common/c.txt", "common");
        fs::create_directories("desk");
        SetUserDataFolder(TString((m_root.Path() + "/user").c_str()));
        SetCommonDataFolder(TString((m_root.Path() + "/common").c_str()));
        // This folder ends in a slash and the two above do not; resolved paths must have a single
        // slash either way.
        SetDesktopFolder(TString((m_root.Path() + "/desk/").c_str()));
        // Exclusions survive a shutdown of the file system, so only an explicit reset keeps one
        // test's manifest words from hiding files in the next.
        ParseManifest("-*");
        SetKestrelMode(false);
        g_settings.clear();
        SetFileSettingLookup(&LookupSetting);
    }

    void TearDown() override {
        ShutdownFileSystem();
        ParseManifest("-*");
        SetKestrelMode(false);
        SetFileSettingLookup(nullptr);
        SetUserDataFolder(TString());
        SetCommonDataFolder(TString());
        SetDesktopFolder(TString());
        // Has to happen before m_root is destroyed with the fixture, so that the process is not
        // left in a temporary folder that is gone.
        fs::current_path(m_oldCwd);
    }

    // A failed ASSERT here returns from this helper only; the calling test is marked as failed but
    // runs on.
    void Write(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(qztest::WriteFile(m_root.File(relative), bytes));
    }

    // Shuts down first so that the map is rebuilt from what is on disk now. Tests that change
    // files or modes may call it again.
    void Start() {
        ShutdownFileSystem();
        InitFileSystem();
    }

    // Looks in the map alone. Resolving a name could enter it, which would spoil checks that it is
    // absent.
    bool InMap(const char* key) {
        return GetFileMap().Find(TString(key)) != nullptr;
    }

    std::string Root() const { return m_root.Path(); }

    qztest::TempDir m_root{"qzfilemap"};
    fs::path m_oldCwd;
};

// Names match without regard to case, with either kind of slash and with or without the leading
// assets folder, and the path keeps the case found on disk. With mustExist false, a prefixed name
// resolves even if its folder does not exist yet, but a plain asset name still has to be known. A
// folder such as fx is not a file and does not resolve.
TEST_F(FileMapTest, ResolvesEveryKindOfName) {
    Start();
    const std::string user = Root() + "/user";
    struct Case {
        const char* name;
        bool mustExist;
        std::string path; // empty: does not resolve
    } cases[] = {
        {"scripts/mainloop.lua", true, "assets/scripts/MainLoop.lua"},
        {"SCRIPTS/MainLoop.LUA", true, "assets/scripts/MainLoop.lua"},
        {"assets/scripts/mainloop.lua", true, "assets/scripts/MainLoop.lua"},
        {"assets\\scripts\\mainloop.lua", true, "assets/scripts/MainLoop.lua"},
        {"user:prefs.dat", true, user + "/prefs.dat"},
        {"user:sub/x.xml", true, user + "/Sub/X.xml"},
        {"user:sub\\x.xml", true, user + "/Sub/X.xml"},
        {"common:c.txt", true, Root() + "/common/c.txt"},
        {"desktop:note.txt", true, ""},
        {"desktop:note.txt", false, Root() + "/desk/note.txt"},
        {"user:new/file.txt", false, user + "/new/file.txt"},
        {"nothing.lua", false, ""},
        {"fx", true, ""},
    };
    for (const Case& c : cases) {
        const TFileMapValue v = ResolveFilePath(TString(c.name), c.mustExist);
        EXPECT_EQ(c.path.empty() ? "" : c.path, Str(v.path)) << c.name;
        EXPECT_EQ(!c.path.empty(), v.IsDisk()) << c.name;
    }
    EXPECT_EQ("main loop", ReadAll("Scripts/MainLoop.lua"));
    EXPECT_EQ("<x/>", ReadAll("user:SUB/x.xml"));
}

TEST_F(FileMapTest, RawPathsResolveOnlyWhenReadableAndStayOutOfTheMap) {
    Start();
    Write("outside/Raw.TXT", "raw");
    const std::string raw = Root() + "/outside/Raw.TXT";
    // The size is compared again after both lookups, since neither a found nor a missing raw path
    // may add an entry.
    const std::size_t before = GetFileMap().Size();
    EXPECT_EQ(raw, Str(ResolveFilePath(TString(("::" + raw).c_str()), true).path));
    EXPECT_TRUE(ResolveFilePath(TString(("::" + Root() + "/outside/missing").c_str()), false).IsEmpty());
    EXPECT_EQ(before, GetFileMap().Size());
    EXPECT_EQ("raw", ReadAll(("::" + raw).c_str()));
}

// Real paths may begin with any character: a file named like an encoded memory block or
// container entry is still the file.
TEST_F(FileMapTest, PathsThatLookLikeEncodedValuesAreStillFiles) {
    Write("@0:0,4", "at-file");
    Write("user/&1,1", "amp-file");
    Start();
    EXPECT_EQ("at-file", ReadAll("::@0:0,4"));
    EXPECT_EQ("amp-file", ReadAll("user:&1,1"));
    // No file has this name, so the result must be empty and not be read as an address and a
    // length.
    const TFileMapValue v = ResolveFilePath(TString("::&4096,100"), false);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(nullptr, FileOpen("::&4096,100", FileModeRead));
}

// The order of the steps matters: the lookup with mustExist true has to leave no trace, and the
// later one with false enters the name. From then on FileExists answers from the map, even though
// the disk has no such file.
TEST_F(FileMapTest, MustExistUserNameEntersNothingButAWriteResolutionIsKept) {
    Start();
    EXPECT_TRUE(ResolveFilePath(TString("user:later.dat"), true).IsEmpty());
    EXPECT_FALSE(InMap("user:later.dat"));
    EXPECT_FALSE(FileExists(TString("user:later.dat")));
    EXPECT_FALSE(ResolveFilePath(TString("user:later.dat"), false).IsEmpty());
    EXPECT_TRUE(InMap("user:later.dat"));
    // Known from now on, although nothing was written.
    EXPECT_TRUE(FileExists(TString("user:later.dat")));
    EXPECT_FALSE(fs::exists(Root() + "/user/later.dat"));
}

// The check follows the whole path: sub/../../escape.txt goes down one folder and up two, so it
// ends outside the user folder. Backslashes count as separators, and a bare prefix names the
// folder itself and not a file.
TEST_F(FileMapTest, NamesThatWouldLeaveTheirFolderDoNotResolve) {
    Start();
    for (const char* name : {"user:../escape.txt", "user:sub/../../escape.txt", "common:..",
                             "desktop:../x", "user:..\\escape.txt", "user:"}) {
        EXPECT_TRUE(ResolveFilePath(TString(name), false).IsEmpty()) << name;
        EXPECT_EQ(nullptr, FileOpen(name, FileModeWrite)) << name;
    }
    // The spot just above the user folder, where an escaping write would have landed.
    EXPECT_FALSE(fs::exists(Root() + "/escape.txt"));
}

TEST_F(FileMapTest, AnEmptyFolderLeavesItsPrefixUnresolved) {
    // Set before Start, with the other prefixes left in place; an empty folder must not turn the
    // name into a path from the disk's root.
    SetDesktopFolder(TString());
    Start();
    EXPECT_TRUE(ResolveFilePath(TString("desktop:x.txt"), false).IsEmpty());
    EXPECT_EQ(nullptr, FileOpen("desktop:x.txt", FileModeWrite));
}

TEST_F(FileMapTest, ScanKeysAreLowerCaseAndValuesKeepTheirRealCase) {
    Start();
    for (const char* key : {"scripts/mainloop.lua", "fx/mood_up.lua", "fx/a/x.lua", "fxa.lua",
                            "debug.txt", "tools/debug.lua", "user:prefs.dat", "user:sub/x.xml",
                            "common:c.txt"})
        EXPECT_TRUE(InMap(key)) << key;
    EXPECT_FALSE(InMap(".svn/entries"));
    // The lower-case key serves lookups in any case, but opening the file on a case-sensitive disk
    // needs the real spelling.
    EXPECT_EQ(Root() + "/user/Sub/X.xml", Str(GetFileMap().Find(TString("user:sub/x.xml"))->path));
}

TEST_F(FileMapTest, ManifestHidesAFolderAndItsFiles) {
    // Words may be split by line ends, tabs and spaces, and their case is ignored. The word tools
    // names a folder and so hides everything below it.
    Write("final.txt", "tools\r\n\tDebug.TXT  ");
    Start();
    EXPECT_FALSE(InMap("tools/debug.lua"));
    EXPECT_FALSE(InMap("debug.txt"));
    EXPECT_FALSE(FileExists(TString("tools/debug.lua")));
    EXPECT_EQ(nullptr, FileOpen("debug.txt", FileModeRead));
    EXPECT_TRUE(InMap("fx/b.lua"));
}

// A -* drops the words before it, in the same text or from earlier calls. In "fx -* debug.txt" the
// word fx is forgotten and debug.txt alone stays excluded.
TEST_F(FileMapTest, ManifestWordsAfterTheLastResetCount) {
    struct Case {
        const char* text;
        bool fx, debug;
    } cases[] = {
        {"fx -* debug.txt", true, false},
        {"-*", true, true},
        {"fx debug.txt", false, false},
        {"fx\\b.lua -* fx", false, true},
    };
    for (const Case& c : cases) {
        ParseManifest("-*");
        ParseManifest(c.text);
        EXPECT_EQ(c.fx, IsNotExcluded(TString("fx"))) << c.text;
        EXPECT_EQ(c.debug, IsNotExcluded(TString("debug.txt"))) << c.text;
    }
}

TEST_F(FileMapTest, ManifestOfAHundredThousandBytesIsIgnored) {
    const std::string word = "debug.txt";
    // Spaces pad the file to the exact size: 9 characters of word and 99990 spaces make 99999
    // bytes, which still counts. One byte more and the manifest is ignored, so debug.txt shows up
    // in the map.
    for (std::size_t size : {std::size_t(99999), std::size_t(100000)}) {
        ParseManifest("-*");
        Write("final.txt", word + std::string(size - word.size(), ' '));
        ASSERT_EQ(size, fs::file_size("final.txt"));
        Start();
        EXPECT_EQ(size == 100000, InMap("debug.txt")) << size;
    }
}

TEST_F(FileMapTest, KestrelModeReadsItsOwnManifest) {
    Write("final.txt", "debug.txt");
    Write("kestrel.txt", "fxa.lua");
    // The mode has to be set before Start, because the manifest is chosen and read while the file
    // system starts. final.txt is then not read, so debug.txt stays visible.
    SetKestrelMode(true);
    Start();
    EXPECT_TRUE(InMap("debug.txt"));
    EXPECT_FALSE(InMap("fxa.lua"));
}

TEST_F(FileMapTest, ExcludedNameStillReachableThroughAMemoryBlock) {
    // The exclusion is given directly, without a manifest file, and outlasts the shutdown inside
    // Start.
    ParseManifest("secret.bin");
    Start();
    static const char bytes[] = "hidden";
    EXPECT_FALSE(FileExists(TString("secret.bin")));
    // Exclusion keeps a name from resolving to a file, but a block registered under that name is
    // entered all the same and found in any case.
    RegisterMemoryFile(TString("Secret.bin"), bytes, 6);
    EXPECT_TRUE(FileExists(TString("secret.bin")));
    EXPECT_EQ("hidden", ReadAll("SECRET.BIN"));
}

TEST_F(FileMapTest, EmbeddedModeLeavesTheDataFoldersOutOfTheScan) {
    // The setting is read during the start, so it must be there first. User files are then missing
    // from the map but still resolve on demand, as the last check shows.
    g_settings["activex"] = "1";
    Start();
    EXPECT_FALSE(InMap("user:prefs.dat"));
    EXPECT_FALSE(InMap("common:c.txt"));
    EXPECT_TRUE(InMap("fxa.lua"));
    EXPECT_EQ("prefs", ReadAll("user:prefs.dat"));
}

TEST_F(FileMapTest, ReadOnlyUserFileResolvesOnlyWhenScanned) {
    Write("user/ro.dat", "ro");
    fs::permissions(Root() + "/user/ro.dat", fs::perms::owner_read | fs::perms::group_read);
    // A privileged user can write regardless of the file mode, so the check runs without
    // privileges and first proves that the mode takes effect.
    qztest::RunUnprivileged(Root(), [this] {
        ASSERT_FALSE(std::ofstream(Root() + "/user/ro.dat", std::ios::app)) << "the file must not be writable";
        // With the map empty, the name is looked up on disk and refused because the file cannot be
        // written. After a scan the entry is already in the map and is used without that test.
        ShutdownFileSystem();
        EXPECT_TRUE(ResolveFilePath(TString("user:ro.dat"), true).IsEmpty());
        Start();
        EXPECT_FALSE(ResolveFilePath(TString("user:ro.dat"), true).IsEmpty());
    });
}

TEST_F(FileMapTest, WalksAFolderWithAndWithoutSubfolders) {
    Start();
    // The folder is matched as the start of a name, so fxa.lua beside the folder is listed along
    // with the files in fx. Without subfolders fx/a/x.lua is left out.
    EXPECT_EQ((std::vector<std::string>{"fx/b.lua", "fx/mood_up.lua", "fxa.lua"}), Walk("fx", false));
    EXPECT_EQ((std::vector<std::string>{"fx/a/x.lua", "fx/b.lua", "fx/mood_up.lua", "fxa.lua"}),
              Walk("FX", true));
    EXPECT_EQ((std::vector<std::string>{"user:prefs.dat"}), Walk("user:", false));
    // The root holds other names as well, so this looks for one name that must be there and one
    // that lies in a subfolder and must not.
    const std::vector<std::string> root = Walk("", false);
    EXPECT_NE(root.end(), std::find(root.begin(), root.end(), "debug.txt"));
    EXPECT_EQ(root.end(), std::find(root.begin(), root.end(), "fx/b.lua"));
    EXPECT_TRUE(Walk("nothing", true).empty());
}

TEST_F(FileMapTest, ScanSurvivesSymbolicLinkLoopsAndOddNames) {
    // This link leads back to a folder above itself, so following it would never end; the one
    // below leads to a folder that is not its ancestor and must be scanned.
    fs::create_directory_symlink(Root() + "/assets", Root() + "/assets/fx/loop");
    fs::create_directory_symlink(Root() + "/assets/fx/a", Root() + "/assets/alias");
    // A backslash is an ordinary character in a file name here, but no key may contain one, since
    // keys use forward slashes.
    Write("assets/odd\\name.lua", "odd");
    Start();
    EXPECT_TRUE(InMap("fx/b.lua"));
    EXPECT_TRUE(InMap("alias/x.lua")); // a link to a sibling is no loop
    for (const auto& [key, value] : GetFileMap().Entries()) {
        EXPECT_EQ(std::string::npos, Str(key).find("loop/")) << Str(key);
        EXPECT_EQ(std::string::npos, Str(key).find('\\')) << Str(key);
    }
}

TEST_F(FileMapTest, UnreadableFolderAddsNothing) {
    Write("assets/locked/in.lua", "in");
    fs::permissions(Root() + "/assets/locked", fs::perms::none);
    qztest::RunUnprivileged(Root(), [this] {
        std::error_code ec;
        // Opening the folder must fail, which with an error code gives the end iterator; otherwise
        // the test would prove nothing.
        ASSERT_EQ(fs::directory_iterator(Root() + "/assets/locked", ec), fs::directory_iterator())
            << "the folder must not be readable";
        Start();
        EXPECT_FALSE(InMap("locked/in.lua"));
        EXPECT_TRUE(InMap("fx/b.lua"));
    });
    // Gives the owner access again so that the temporary folder can be emptied and removed.
    fs::permissions(Root() + "/assets/locked", fs::perms::owner_all);
}

// Four readers resolve, read and walk while this thread adds 200 entries to the same map. The
// readers ignore what the walk finds, because the number of names keeps changing until the last
// one is registered.
TEST_F(FileMapTest, ThreadsResolveWhileNamesAreAdded) {
    Start();
    static const char block[] = "block";
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&failures] {
            for (int i = 0; i < 200; ++i) {
                if (ReadAll("fx/b.lua") != "b" || ReadAll("user:prefs.dat") != "prefs")
                    ++failures;
                TString name;
                while (NextFileInDirectory(TString("mem"), &name, true)) {
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i)
        RegisterMemoryFile(TString(("mem/" + std::to_string(i)).c_str()), block, 5);
    // Joining comes before the checks: the threads use the local counter by reference, and its
    // final value is known only when all have ended.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(200u, Walk("mem", true).size());
}

// This is why the fixture resets the exclusions itself before and after each test.
TEST_F(FileMapTest, ShutdownEmptiesTheMapButKeepsTheExclusions) {
    ParseManifest("fxa.lua");
    Start();
    ShutdownFileSystem();
    EXPECT_EQ(0u, GetFileMap().Size());
    EXPECT_FALSE(IsNotExcluded(TString("fxa.lua")));
}

} // namespace
