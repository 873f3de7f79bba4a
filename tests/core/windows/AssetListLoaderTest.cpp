// Asset lists run by the asset loader: masks, exclusions, option prefixes, animation pruning,
// atlas groups, starts from inside the list, bad input, and the references the loader keeps.
#include "core/windows/TAssetLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "tests/core/foundation/FakeAsset.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

// The asset tree every test lists from.
const char* const kTree[] = {
    "anims/hero.xml",          "anims/hero_01.png",      "anims/heroine.png",
    "images/icons/one.png",    "images/icons/two.png",   "images/logo.png",
    "images/menu/bg.png",      "images/menu/button.png", "images/menu/big/huge.png",
    "images/menu/big/deep/x.png", "images/menu2/a.png",  "images/menu_bg.png",
    "sounds/click.ogg",        "sounds/music/theme.ogg", "docs/readme.txt",
};

struct AtlasCall {
    std::string name;
    std::vector<std::string> files;
    bool operator==(const AtlasCall&) const = default;
};

class AssetListLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kTree) files.Add(name, "bytes");
        const auto record = [this](const TString& name) -> std::shared_ptr<TAsset> {
            loads.emplace_back(name.CStr());
            if (failing.count(name.CStr())) return nullptr;
            return std::make_shared<qztest::FakeAsset>(&journal, name.CStr());
        };
        manager.SetFactory(TAssetKind::Texture, record);
        manager.SetFactory(TAssetKind::AnimatedTexture, record);
        manager.SetFactory(TAssetKind::Sound, record);
    }
    void TearDown() override { TAssetLoader::SetAtlasMaker(nullptr); }

    // Serves a list script from memory under scripts/ (outside every mask the tests use).
    void Script(const char* name, const std::string& text) { files.Add(name, text); }

    // Runs a list script holding one table "List" and starts the loads.
    bool RunAndStart(TAssetLoader& loader, const std::string& text) {
        Script("scripts/list.lua", text);
        const bool ran = loader.RunAssetList("scripts/list.lua", "List");
        loader.Start();
        return ran;
    }

    std::vector<std::string> TakeLoads() { return std::exchange(loads, {}); }

    void RecordAtlases() {
        TAssetLoader::SetAtlasMaker([this](const TString& name, const std::vector<TString>& atlasFiles) {
            AtlasCall call{name.CStr(), {}};
            for (const TString& file : atlasFiles) call.files.emplace_back(file.CStr());
            atlases.push_back(call);
            return std::make_shared<qztest::FakeAsset>(&journal, "atlas:" + call.name);
        });
    }

    qztest::AssetJournal journal;
    qztest::LogCapture log;
    qztest::MemoryFiles files;
    TAssetManager manager;
    std::vector<std::string> loads;
    std::set<std::string> failing;
    std::vector<AtlasCall> atlases;
};

using Names = std::vector<std::string>;

// An exclusion, an atlas group (built by the asset manager's factories while no atlas maker is
// registered), option prefixes and a nested list, as a screen's list would hold them.
TEST_F(AssetListLoaderTest, ListWithExclusionAtlasGroupAndPrefixesIssuesExactlyTheExpectedLoads) {
    TAssetLoader loader;
    EXPECT_TRUE(RunAndStart(loader, R"(
        SetFlags( "images/menu/", "slow" )
        SetFlags( "sounds/", "group=2" )
        List = {
            "images/menu/*",
            "-images/menu/big",
            AsAtlas{ name = "icons", "images/icons/*" },
            { "sounds/*", "anims/*" },
        }
    )"));
    // The group's files load when it closes; the list's at the start, in name order. The
    // exclusion names the big files without the option words they were listed with, so they
    // stay; the animation keeps its frames (and "heroine", which shares its name's beginning)
    // to itself.
    EXPECT_EQ((Names{"images/icons/one.png", "images/icons/two.png", "anims/hero.xml", "images/menu/bg.png?slow",
                     "images/menu/big/deep/x.png?slow", "images/menu/big/huge.png?slow", "images/menu/button.png?slow",
                     "sounds/click.ogg?group=2", "sounds/music/theme.ogg?group=2"}),
              TakeLoads());
    EXPECT_FALSE(log.Contains("Lua error") || log.Contains("Lua Error")) << log.Text();
    EXPECT_FALSE(log.Contains("Failed to load"));
}

TEST_F(AssetListLoaderTest, AtlasGroupsReachTheAtlasMakerByName) {
    RecordAtlases();
    TAssetLoader loader;
    EXPECT_TRUE(RunAndStart(loader, R"(
        List = {
            AsAtlas{ name = "empty", "nothing/here/*" },
            AsAtlas{ "images/menu/*", "-images/menu/big", AsAtlas{ name = "inner", "anims/*" } },
            AsAtlas{ "images/icons/one" },
            "sounds/click",
        }
    )"));
    // A named group without files builds nothing and leaves its name behind for nobody; nested
    // groups build one atlas when the outermost closes, named by the first group that gave a
    // name; a group without any name lets the atlas choose.
    EXPECT_EQ((std::vector<AtlasCall>{
                  {"inner", {"anims/hero.xml", "images/menu/bg.png", "images/menu/button.png"}},
                  {"", {"images/icons/one.png"}},
              }),
              atlases);
    EXPECT_EQ((Names{"sounds/click.ogg"}), TakeLoads());
}

// Masks name prefixes, not folders; the four list functions pick direct or nested files.
TEST_F(AssetListLoaderTest, MasksAndListFunctionsSelectTheirFiles) {
    const struct {
        const char* list;
        Names loads;
    } cases[] = {
        {R"({ "images/menu" })",
         {"images/menu/bg.png", "images/menu/big/deep/x.png", "images/menu/big/huge.png", "images/menu/button.png",
          "images/menu2/a.png", "images/menu_bg.png"}},
        {R"({ "images/menu/*" })",
         {"images/menu/bg.png", "images/menu/big/deep/x.png", "images/menu/big/huge.png", "images/menu/button.png"}},
        {R"({ "IMAGES/Menu/*", "-images/menu/big/*" })", {"images/menu/bg.png", "images/menu/button.png"}},
        {R"({ "images/menu/*", "-images/menu/big/deep" })",
         {"images/menu/bg.png", "images/menu/big/huge.png", "images/menu/button.png"}},
        {R"({}; Add( "images/menu/*" ))", {"images/menu/bg.png", "images/menu/button.png"}},
        {R"({}; AddTree( "images/menu/" ))",
         {"images/menu/bg.png", "images/menu/big/deep/x.png", "images/menu/big/huge.png", "images/menu/button.png"}},
        {R"({}; AddTree( "images/menu/" ); Exclude( "images/menu/big/" ))",
         {"images/menu/bg.png", "images/menu/big/deep/x.png", "images/menu/button.png"}},
        {R"({}; AddTree( "images/menu/" ); ExcludeTree( "images/menu/big/*" ))",
         {"images/menu/bg.png", "images/menu/button.png"}},
        {R"({ "sounds/click.ogg", "sounds/click.ogg", "-sounds/nothing", "-zzz" })", {"sounds/click.ogg"}},
        {R"({ "nothing/matches/*" })", {}},
        // Removing a name listed with option words does nothing: the listed text carries them.
        {R"({}; SetFlags( "sounds/", "a" ); Add( "sounds/" ); Exclude( "sounds/" ))", {"sounds/click.ogg?a"}},
        // A file listed once keeps the words it was listed with.
        {R"({}; SetFlags( "sounds/", "a" ); Add( "sounds/" ); SetFlags( "sounds/", "b" ); Add( "sounds/*" ))",
         {"sounds/click.ogg?a"}},
    };
    for (const auto& c : cases) {
        TAssetLoader loader;
        EXPECT_TRUE(RunAndStart(loader, std::string("List = ") + c.list)) << c.list;
        EXPECT_EQ(c.loads, TakeLoads()) << c.list;
    }
    EXPECT_FALSE(log.Contains("Lua error") || log.Contains("Lua Error")) << log.Text();
    EXPECT_FALSE(log.Contains("TAssetLoader"));
}

TEST_F(AssetListLoaderTest, OptionWordsFollowThePrefixesSortingBeforeTheName) {
    using Flags = std::vector<std::pair<const char*, const char*>>;
    const struct {
        Flags flags;
        const char* name;
        const char* listed;
    } cases[] = {
        {{}, "images/menu/bg.png", "images/menu/bg.png"},
        {{{"images/menu/", "slow"}}, "images/menu/bg.png", "images/menu/bg.png?slow"},
        {{{"images/", "alpha"}, {"images/menu/", "slow"}}, "images/menu/bg.png", "images/menu/bg.png?slow,alpha"},
        // A prefix of another branch sorting in between ends the walk before the shorter one.
        {{{"images/", "alpha"}, {"images/logo", "nomip"}, {"images/menu/", "slow"}},
         "images/menu/bg.png",
         "images/menu/bg.png?slow"},
        {{{"images/menu/bg.png", "slow"}}, "images/menu/bg.png", "images/menu/bg.png"},
        {{{"Images/", "slow"}}, "images/menu/bg.png", "images/menu/bg.png"},
        {{{"images/", "slow"}, {"images/", "alpha"}}, "images/logo.png", "images/logo.png?alpha"},
    };
    for (const auto& c : cases) {
        TAssetLoader loader;
        for (const auto& [prefix, words] : c.flags) loader.SetFlags(prefix, words);
        EXPECT_EQ(0, loader._AddFiles(c.name, false, false));
        loader.Start();
        EXPECT_EQ(Names{c.listed}, TakeLoads()) << c.name;
    }
}

TEST_F(AssetListLoaderTest, AnimationsKeepTheirFramesWithOrWithoutOptionWords) {
    for (const char* flags : {"", R"(SetFlags( "anims/", "slow" ))"}) {
        TAssetLoader loader;
        EXPECT_TRUE(RunAndStart(loader, std::string(flags) + R"(
            List = { "anims/*" }
        )"));
        EXPECT_EQ((Names{std::string("anims/hero.xml") + (*flags ? "?slow" : "")}), TakeLoads()) << flags;
    }
}

TEST_F(AssetListLoaderTest, StartFromTheListLoadsWhatIsListedSoFar) {
    TAssetLoader loader;
    Script("scripts/list.lua", R"(
        Add( "images/icons/" )
        Start()
        List = { "sounds/click" }
    )");
    EXPECT_TRUE(loader.RunAssetList("scripts/list.lua", "List"));
    EXPECT_EQ((Names{"images/icons/one.png", "images/icons/two.png"}), TakeLoads());
    loader.Start();
    EXPECT_EQ((Names{"sounds/click.ogg"}), TakeLoads());
    // A reused loader lists and loads again (the manager answers from its registry now) and
    // holds each asset once more.
    EXPECT_TRUE(loader.RunAssetList("scripts/list.lua", "List"));
    loader.Start();
    EXPECT_EQ(Names{}, TakeLoads());
    const std::shared_ptr<TAsset> click = manager.FindAsset("sounds/click.ogg");
    ASSERT_NE(nullptr, click);
    EXPECT_EQ(3, click.use_count());
}

TEST_F(AssetListLoaderTest, TheLoaderKeepsItsAssetsAliveUntilItIsDeleted) {
    auto loader = std::make_unique<TAssetLoader>();
    RecordAtlases();
    EXPECT_TRUE(RunAndStart(*loader, R"(List = { "images/icons/*", AsAtlas{ name = "a", "images/menu/b" } })"));
    ASSERT_NE(nullptr, manager.FindAsset("images/icons/one.png"));
    ASSERT_NE(nullptr, manager.FindAsset("images/icons/two.png"));
    EXPECT_EQ(0, journal.destroyed.load());
    loader.reset();
    EXPECT_EQ(nullptr, manager.FindAsset("images/icons/one.png"));
    EXPECT_EQ(3, journal.destroyed.load());  // two images and the atlas
}

TEST_F(AssetListLoaderTest, BadListsAreLoggedAndWhatWasListedStillLoads) {
    struct Case {
        const char* what;
        const char* script;
        const char* table;
        bool answer;
        Names loads;
        const char* logged;
    };
    const Case cases[] = {
        {"a mask that is no string ends the list there", R"(List = { "images/icons/", true, "sounds/" })", "List",
         true, {"images/icons/one.png", "images/icons/two.png"}, "Lua Error: asset mask must be a string, got true"},
        {"so does a list function given none", R"(Add( "images/icons/" ); AddTree( nil ); Add( "sounds/" ))", "",
         false, {"images/icons/one.png", "images/icons/two.png"}, "Lua Error: asset mask must be a string, got nil"},
        {"a table name that names no table", R"(Add( "sounds/" ); List = "sounds/")", "List", false,
         {"sounds/click.ogg"}, nullptr},
        {"a run-time error in the list script", R"(Add( "sounds/" ); error( "list broke" ))", "List", false,
         {"sounds/click.ogg"}, "list broke"},
        {"a list script that does not compile", R"(List = { "sounds/" )", "List", false, {}, "'}' expected"},
        {"a group left open by an error", R"(List = { AsAtlas{ "images/icons/one", false } })", "List", true,
         {"images/icons/one.png"}, "Lua Error: asset mask must be a string, got false"},
        {"nested groups left open by an error", R"(List = { AsAtlas{ AsAtlas{ "images/icons/two", 7, _SCRIPT } } })",
         "List", true, {"images/icons/two.png"}, "Lua Error: asset mask must be a string, got userdata"},
    };
    for (const Case& c : cases) {
        TAssetLoader loader;
        Script("scripts/bad.lua", c.script);
        EXPECT_EQ(c.answer, loader.RunAssetList("scripts/bad.lua", c.table)) << c.what;
        loader.Start();
        EXPECT_EQ(c.loads, TakeLoads()) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.what << "\n" << log.Text();
        }
    }
}

TEST_F(AssetListLoaderTest, MissingListsAndFailedLoadsAreLoggedAndTheRestLoads) {
    TAssetLoader loader;
    EXPECT_FALSE(loader.RunAssetList("scripts/missing.lua", "List"));
    EXPECT_TRUE(log.Contains("TAssetLoader: asset list scripts/missing.lua not found"));

    failing.insert("images/icons/one.png");
    // A file of no asset kind and one whose factory fails: each logged, the others load.
    EXPECT_TRUE(RunAndStart(loader, R"(List = { "docs/", "images/icons/" })"));
    EXPECT_EQ((Names{"images/icons/one.png", "images/icons/two.png"}), TakeLoads());
    EXPECT_TRUE(log.Contains("TAssetLoader Failed to load docs/readme.txt"));
    EXPECT_TRUE(log.Contains("TAssetLoader Failed to load images/icons/one.png"));
    EXPECT_FALSE(log.Contains("Failed to load images/icons/two.png"));
}

TEST_F(AssetListLoaderTest, UnbalancedAtlasEndsChangeNothing) {
    RecordAtlases();
    TAssetLoader loader;
    EXPECT_TRUE(RunAndStart(loader, R"(
        _EndAtlas(); _EndAtlas()
        List = { AsAtlas{ name = "icons", "images/icons/" }, "sounds/click" }
    )"));
    EXPECT_EQ((std::vector<AtlasCall>{{"icons", {"images/icons/one.png", "images/icons/two.png"}}}), atlases);
    EXPECT_EQ((Names{"sounds/click.ogg"}), TakeLoads());
}

TEST_F(AssetListLoaderTest, GetNextFileWalksTheFileMapUnderAFolder) {
    TAssetLoader loader;
    std::vector<std::string> direct;
    std::vector<std::string> all;
    for (TString name = loader.GetNextFile("Sounds/", "", false); name.IsNotEmpty();
         name = loader.GetNextFile("Sounds/", name, false))
        direct.emplace_back(name.CStr());
    for (TString name = loader.GetNextFile("sounds", "", true); name.IsNotEmpty();
         name = loader.GetNextFile("sounds", name, true))
        all.emplace_back(name.CStr());
    EXPECT_EQ((Names{"sounds/click.ogg"}), direct);
    EXPECT_EQ((Names{"sounds/click.ogg", "sounds/music/theme.ogg"}), all);
}

} // namespace
