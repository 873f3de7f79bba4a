// The resource manager over small asset trees mounted as the file system: the listing, folder
// and group queueing for each world, "{world}" paths, load steps and their progress on an
// injected clock, the start tables and bad documents.
#include "GameAssetTree.h"

#include "core/foundation/TString.h"
#include "game/core/screens/TCustomLoader.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using qzgametest::GameAssetTree;
using OC50::TString;

// Builds small asset trees, mounts them and checks which files the resource manager lists, queues
// and loads. The tests add their files first, then mount, and only then make a manager. The queues
// are compared as text: Dump prints a path map in its own order, and Sorted puts expectations
// pieced together by hand into that order. Where time matters, a test sets m_now and
// m_stepPerRead, so the number of clock reads decides how much a load step gets done.
std::string S(const TString& text) { return std::string(text.CStr(), size_t(text.ByteLength())); }

// The blank-separated words in the queue's order (byte order for these ASCII paths).
std::string Sorted(const std::string& words) {
    std::vector<std::string> list;
    // After the last word find gives npos, and min turns that into the string's size, so at
    // becomes size + 1 and the loop ends. Without it npos + 1 would wrap to 0 and the words would
    // be read again without end.
    for (size_t at = 0; at < words.size();) {
        const size_t end = std::min(words.find(' ', at), words.size());
        // Two blanks in a row or one at the end give an empty word, which is dropped; the row
        // tables below rely on this when they join pieces that end in a blank.
        if (end > at)
            list.push_back(words.substr(at, end - at));
        at = end + 1;
    }
    std::sort(list.begin(), list.end());
    std::string out;
    for (const std::string& word : list)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// "path:kind" entries joined by blanks, in map order.
std::string Dump(const TResourceManager::TPathKinds& entries) {
    std::string out;
    for (const auto& [path, kind] : entries)
        out += (out.empty() ? "" : " ") + S(path) + ":" + std::to_string(kind);
    return out;
}

class ResourceManagerTest : public GameAssetTree {
protected:
    // A level of the world, as the player's progress stores it.
    void EnterWorld(int world) {
        // Rows of a table enter one world after another, so the settings are created only when
        // there are none yet.
        if (!TPlayerSettings::GetInstance())
            TPlayerSettings::Create();
        // The first level of the world: world 1 gives level 1, world 2 gives kLevelsPerWorld + 1.
        SetLevelNumber(1 + (world - 1) * kLevelsPerWorld);
        // Checks that the stored level leads back to the same world. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(world, GetCurrentWorld());
    }
};

TEST_F(ResourceManagerTest, TheListingNamesImagesWithoutExtensionAnimationsByTheirImageAndOtherXmlWhole) {
    // Upper case, empty names, dots in odd places and files that share a stem, each aimed at one
    // rule of the listing. An image comes before its xml in one pair and after it in the other.
    for (const char* name : {"Buttons/OK.PNG", "anim/walk.png", "anim/walk.xml", "config/sounds.xml", "A.PNG", "x.",
                             ".png", "dir.x/file", "notes.txt", "noext", "back/sky.jpg", "back/sky.jp2",
                             "fx/trail.lua", "audio/sfx/a.ogg", "lone/only.xml", "odd/anim.xml", "odd/anim.jpg",
                             "anm/old.anm", "dots/a.b.png"})
        Add(name);
    Mount();
    TResourceManager resources;
    // Kind 1 is an xml file under its whole name, 2 an image without its extension, 3 an image
    // with an xml of the same stem. Names come out in lower case, ".png" leaves an empty name, and
    // only the last extension is cut, so "dots/a.b.png" becomes "dots/a.b". The text, Lua, sound
    // and anm files do not appear.
    EXPECT_EQ(":2 a:2 anim/walk:3 back/sky:2 buttons/ok:2 config/sounds.xml:1 dots/a.b:2 lone/only.xml:1 odd/anim:3",
              Dump(resources.GetAssetFiles()));
    // Listing the files queues none of them, and an empty queue counts as finished, so progress is
    // 1 and not 0.
    EXPECT_EQ("", Dump(resources.GetLoadQueue()));
    EXPECT_EQ(1.0f, resources.GetProgress());
}

TEST_F(ResourceManagerTest, FoldersAreQueuedFlatOrWithTheirSubFoldersAndWorldPathsExpand) {
    // "charactersx" begins with the name of another folder, so a match on the bare prefix would
    // wrongly take in its file.
    for (const char* name : {"characters/c.png", "characters/01/a.png", "characters/01/deep/b.png", "charactersx/z.png",
                             "game/g.png", "game/world03/w.png", "game/world01/w.png", "Config/World03/Store.xml"})
        Add(name);
    Mount();
    EnterWorld(3);
    struct Row {
        const char* folder;
        bool recursive;
        const char* expected;
    };
    // Case and a slash at the end make no difference to the folder. The empty name queues nothing,
    // not the whole tree, and an unknown folder is no error. In world 3 "game/{world}" reaches
    // neither "game/g" nor the files of world 1.
    const Row rows[] = {
        {"characters", false, "characters/c:2"},
        {"characters", true, "characters/01/a:2 characters/01/deep/b:2 characters/c:2"},
        {"Characters/", true, "characters/01/a:2 characters/01/deep/b:2 characters/c:2"},
        {"characters/01", false, "characters/01/a:2"},
        {"game/{world}", true, "game/world03/w:2"},
        {"config/{world}", false, "config/world03/store.xml:1"},
        {"", false, ""},
        {"nothere", true, ""},
    };
    for (const Row& row : rows) {
        // A new manager for each row, as a queue kept from the row before would add to this one.
        TResourceManager resources;
        resources.QueueFolder(row.folder, row.recursive);
        EXPECT_EQ(row.expected, Dump(resources.GetLoadQueue())) << row.folder << " " << row.recursive;
        EXPECT_EQ(resources.GetLoadQueue().size(), resources.GetQueuedCount());
    }
    // The world is still 3 from EnterWorld above. Each "{world}" in a path is replaced, the token
    // is matched by exact case, and a path without it stays as it is.
    for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"config/{world}/store_prices.xml", "config/world03/store_prices.xml"},
             {"{world}/{world}", "world03/world03"},
             {"{World}", "{World}"},
             {"plain", "plain"}}) {
        // ExpandPath changes the string it is given, so the literal is copied first.
        TString path(in);
        TResourceManager::ExpandPath(path);
        EXPECT_EQ(out, S(path)) << in;
    }
}

TEST_F(ResourceManagerTest, EachGroupQueuesItsFoldersForEachWorld) {
    // One file or animation stands for each folder, so a folder too many or too few shows up as
    // one entry. "game/deep" is in no expected list: a level takes "game" flat and names
    // "game/game_ui" and its world's folder besides.
    for (const char* name :
         {"buttons/b.png", "slider/s.png", "surfaces/s.png", "fx/f.png", "fx/trail.lua", "mainmenu/m.jpg",
          "metamap/m.png", "trophies/t.png", "levels/pack01.xml", "collections/c.png", "game/g.png", "game/deep/x.png",
          "game/game_ui/u.png", "characters/c.png", "characters/01/a.png", "characters/02/a.png", "characters/03/a.png",
          "characters/04/a.png", "characters/05/a.png", "characters/06/a.png", "characters/07/a.png",
          "characters/08/a.png", "characters/09/a.png", "characters/10/a.png", "characters/11/a.png",
          "characters/ned/n.png", "characters/mirra/run.png", "characters/mirra/run.xml", "characters/monkey/m.png",
          "characters/dog/d.png", "game/world01/w.png", "game/world02/w.png", "game/world03/w.png",
          "minigame/m.png", "cutscenes/c.png", "config/sounds.xml", "other/o.png"})
        Add(name);
    Mount();
    const std::string common = "buttons/b:2 fx/f:2 ";
    // The numbered characters of all three worlds. Each world adds two more: 04 and 07 in world 1,
    // 08 and 09 in world 2, 10 and 11 in world 3.
    const std::string levelCommon =
        "buttons/b:2 characters/01/a:2 characters/02/a:2 characters/03/a:2 characters/05/a:2 characters/06/a:2 ";
    const std::string levelTail = "characters/c:2 characters/dog/d:2 characters/mirra/run:3 characters/monkey/m:2 "
                                  "characters/ned/n:2 collections/c:2 fx/f:2 game/g:2 game/game_ui/u:2 ";
    struct Row {
        // The world comes first because a level's group depends on it; the main menu is run in
        // worlds 1 and 3 to show that its group does not.
        int world;
        // A pointer to the member function lets one loop run every group.
        void (TResourceManager::*queue)();
        std::string expected;
        // What waits in the second queue. Only the two menu groups put anything there; the others
        // need all their files at once.
        std::string behind;
    };
    const std::string menus = "slider/s:2 surfaces/s:2 trophies/t:2";
    const Row rows[] = {
        {1, &TResourceManager::QueueMainMenuGroup, "mainmenu/m:2", common + "metamap/m:2 " + menus},
        {1, &TResourceManager::QueueMetaMapGroup, "metamap/m:2", common + "mainmenu/m:2 " + menus},
        {1, &TResourceManager::QueueMiniGameGroup, common + "minigame/m:2 slider/s:2 surfaces/s:2", ""},
        {1, &TResourceManager::QueueCutSceneGroup, "buttons/b:2 cutscenes/c:2 fx/f:2 slider/s:2 surfaces/s:2", ""},
        {1, &TResourceManager::QueueLevelGroup,
         levelCommon + "characters/04/a:2 characters/07/a:2 " + levelTail +
             "game/world01/w:2 levels/pack01.xml:1 slider/s:2 surfaces/s:2 trophies/t:2", ""},
        {2, &TResourceManager::QueueLevelGroup,
         levelCommon + "characters/08/a:2 characters/09/a:2 " + levelTail +
             "game/world02/w:2 levels/pack01.xml:1 slider/s:2 surfaces/s:2 trophies/t:2", ""},
        {3, &TResourceManager::QueueLevelGroup,
         levelCommon + "characters/10/a:2 characters/11/a:2 " + levelTail +
             "game/world03/w:2 levels/pack01.xml:1 slider/s:2 surfaces/s:2 trophies/t:2", ""},
        {3, &TResourceManager::QueueMainMenuGroup, "mainmenu/m:2", common + "metamap/m:2 " + menus},
    };
    for (const Row& row : rows) {
        EnterWorld(row.world);
        TResourceManager resources;
        // Something is queued beforehand to show that a group replaces the queue: "other/o" must
        // not be in the result.
        resources.QueueFolder("other", true);
        (resources.*row.queue)();
        // The pieces are not joined in path order, for example characters/04 comes after
        // characters/06, so the expected text is sorted before it is compared with the map's
        // order.
        EXPECT_EQ(Sorted(row.expected), Dump(resources.GetLoadQueue())) << "world " << row.world;
        EXPECT_EQ(resources.GetLoadQueue().size(), resources.GetQueuedCount());
        // Files wait and none is loaded yet, so progress has to start at 0.
        EXPECT_EQ(0.0f, resources.GetProgress());
        // The menus' other folders wait behind what the first screen draws.
        EXPECT_EQ(Sorted(row.behind), Dump(resources.GetBehindQueue())) << "world " << row.world;
    }
}

TEST_F(ResourceManagerTest, GamePartsChooseTheirGroupAndPartsOutsideTheRangeQueueNothing) {
    for (const char* name :
         {"buttons/b.png", "mainmenu/m.png", "metamap/m.png", "minigame/m.png", "cutscenes/c.png", "game/g.png"})
        Add(name);
    Mount();
    struct Row {
        int part;
        size_t queued;
    };
    // Main menu: mainmenu, meta map: metamap (the buttons behind both); level: buttons and game;
    // mini-game, cut scene: buttons and theirs.
    const Row rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 1}, {5, 2}, {6, 2}, {-1, 0}, {7, 0}, {1000000000, 0}};
    for (const Row& row : rows) {
        // PrepareGamePart takes no argument and goes by the part stored here, so this has to come
        // first.
        TGlobals::GetInstance()->SetGamePart(row.part);
        TResourceManager resources;
        resources.PrepareGamePart();
        // Only the front queue is counted. With one file in each folder a menu gives 1, its
        // buttons waiting behind, and the other groups give 2.
        EXPECT_EQ(row.queued, resources.GetLoadQueue().size()) << row.part;
        if (row.queued == 0) {
            // A step on an empty queue must do no harm and leave progress at 1, or a loading
            // screen would wait for ever.
            resources.LoadStep();
            EXPECT_EQ(1.0f, resources.GetProgress()) << row.part;
            EXPECT_EQ(nullptr, TCustomLoader::GetGamePartScript(row.part)) << "the loader swaps in nothing";
        } else {
            EXPECT_NE(nullptr, TCustomLoader::GetGamePartScript(row.part));
        }
    }
    // The loop only tells null from not null; here the script of one part is compared word for
    // word.
    EXPECT_STREQ("SwapToModal('scripts/game/game.lua');SetFocus('thegame');", TCustomLoader::GetGamePartScript(2));
}

// The main menu's loading screen waits only for what the menu draws; the other menus' files
// follow behind it a few a frame, and one that a screen asks for before its turn loads at once.
TEST_F(ResourceManagerTest, TheMenusOtherFilesLoadBehindTheFirstScreenAFewAFrame) {
    Add("mainmenu/m.xml", "<doc/>");
    Add("trophies/t.png");
    // Two digits keep the names in number order, so b19 is the last of the buttons.
    for (int i = 0; i < 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "buttons/b%02d.xml", i);
        Add(name, "<doc/>");
    }
    Mount();
    TResourceManager resources;
    resources.QueueMainMenuGroup();
    // In front is only mainmenu/m.xml; behind it are the 20 buttons and the trophy, 21 in all.
    ASSERT_EQ(1u, resources.GetQueuedCount());
    ASSERT_EQ(21u, resources.GetBehindQueue().size());
    resources.LoadBehindStep();  // not beside the loading screen's queue
    EXPECT_EQ(21u, resources.GetBehindQueue().size());
    resources.LoadStep();
    EXPECT_EQ(1.0f, resources.GetProgress());
    EXPECT_NE(nullptr, resources.GetXmlDocument("mainmenu/m.xml"));
    // Progress 1 speaks for the front queue alone: the buttons are still not loaded.
    EXPECT_EQ(nullptr, resources.GetXmlDocument("buttons/b00.xml"));

    // Asked for before its turn: taken out of the queue behind and loaded now.
    resources.GetTexture("trophies/t");
    EXPECT_EQ(20u, resources.GetBehindQueue().size());
    // A frozen clock still ends each step after its few entries.
    m_stepPerRead = 0;
    // At most 8 entries a step: 20, 12, 4, 0. The fourth step finds nothing left and must cope
    // with that. As the clock stands still, the count alone ends each step.
    for (size_t left : {12u, 4u, 0u, 0u}) {
        resources.LoadBehindStep();
        EXPECT_EQ(left, resources.GetBehindQueue().size());
    }
    // The last name in order is there, so the entries were loaded and not just removed.
    EXPECT_NE(nullptr, resources.GetXmlDocument("buttons/b19.xml"));
    // A new group drops what the last one left behind.
    resources.QueueMetaMapGroup();
    EXPECT_EQ(Dump(resources.GetBehindQueue()).find("metamap"), std::string::npos);
}

TEST_F(ResourceManagerTest, LoadStepsTakeTheirHundredMillisecondsAndReportProgressUpToOneOnlyWhenDone) {
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "docs/d%03d.xml", i);
        Add(name, "<doc/>");
    }
    Mount();
    struct Row {
        const char* what;
        uint64_t start;
        uint64_t stepPerRead;
        int perStep;
    };
    // The deadline's read, then one read before each further entry: 50 ms a read loads two
    // entries a step, 30 ms four, and a clock that jumps past the deadline still one.
    const Row rows[] = {{"50 ms a read", 1000000, 50, 2},
                        {"30 ms a read", 1000000, 30, 4},
                        {"across the 32-bit wrap", (uint64_t(1) << 32) - 130, 30, 4},
                        {"a second a read", 1000000, 1000, 1}};
    for (const Row& row : rows) {
        TResourceManager resources;
        resources.QueueFolder("docs", true);
        ASSERT_EQ(200u, resources.GetQueuedCount());
        // The clock is set only after the files are queued, so earlier reads cannot move the
        // start.
        m_now = row.start;
        m_stepPerRead = row.stepPerRead;
        std::vector<float> seen, expected;
        // Progress after each step that leaves something to load, by 1 - left / 200: two a step
        // gives 0.01, 0.02 and so on up to 0.99. The closing 1 is added on its own. The floats are
        // compared exactly.
        for (int loaded = row.perStep; loaded < 200; loaded += row.perStep)
            expected.push_back(1.0f - float(200 - loaded) / 200.0f);
        expected.push_back(1.0f);
        // The slowest row needs 200 steps, so 300 only stops a queue that never finishes. If
        // progress reached 1 too early, the list would be too short and the comparison would fail.
        for (int step = 0; step < 300 && (seen.empty() || seen.back() != 1.0f); ++step) {
            resources.LoadStep();
            seen.push_back(resources.GetProgress());
        }
        m_stepPerRead = 0;
        EXPECT_EQ(expected, seen) << row.what;
        if (row.perStep == 2) {
            // Index 24 is the 25th step with 50 files loaded, 50 / 200; index 98 is the 99th with
            // 198 loaded.
            EXPECT_EQ(0.25f, seen[24]);
            EXPECT_EQ(0.99f, seen[98]);
        }
        EXPECT_NE(nullptr, resources.GetXmlDocument("docs/d000.xml"));
        EXPECT_NE(nullptr, resources.GetXmlDocument("docs/d199.xml"));
    }
}

TEST_F(ResourceManagerTest, TheConfigurationIsCachedAndTheStartTablesKeepTheFirstOfARepeatedStart) {
    Add("config/sounds.xml", "<sounds/>");
    // The open tag is never closed, so the document does not parse; the rest of the configuration
    // must load all the same.
    Add("config/broken.xml", "<root><open></root>");
    Add("config/deep/world01/prices.xml", "<prices/>");
    // Start 3 comes twice and keeps level 1, not 9. The entry without a start counts as start 0,
    // and negative numbers are kept as they are.
    Add("config/minigame/start.xml",
        "<root><m start='3' level='1'/><m start='3' level='9'/><m start='-2' level='-7'/><m level='4'/>"
        "<m start='5' level='2'/></root>");
    // The entry for start 1 is well formed but stands under another element than <root>, so it
    // must not reach the table.
    Add("config/cutscenes/start.xml", "<other><c start='1' chapter='1'/></other>");
    Add("levels/pack01.xml", "<levels/>");
    Mount();
    TResourceManager::Create();
    TResourceManager* resources = TResourceManager::GetInstance();
    ASSERT_NE(nullptr, resources);
    EXPECT_NE(nullptr, resources->GetXmlDocument("config/sounds.xml"));
    EXPECT_NE(nullptr, resources->GetXmlDocument("config/deep/world01/prices.xml"));
    // The lookup expands "{world}" itself; the world is 1 here without EnterWorld.
    EXPECT_NE(nullptr, resources->GetXmlDocument("config/deep/{world}/prices.xml"));
    EXPECT_EQ(nullptr, resources->GetXmlDocument("config/broken.xml"));
    EXPECT_EQ(nullptr, resources->GetXmlDocument("levels/pack01.xml")) << "only config is loaded at start";
    EXPECT_EQ(nullptr, resources->GetXmlDocument("Config/Sounds.xml")) << "lookups are exact";
    // The two arrays go together by index. Levels 1, 60 and -1 have no mini-game entry and give 0.
    const int32_t levels[] = {3, -2, 0, 5, 1, 60, -1};
    const int32_t miniGames[] = {1, -7, 4, 2, 0, 0, 0};
    for (size_t i = 0; i < std::size(levels); ++i) {
        EXPECT_EQ(miniGames[i], resources->GetMiniGameForLevel(levels[i])) << levels[i];
        EXPECT_EQ(0, resources->GetCutSceneForLevel(levels[i])) << "no root element: an empty table";
    }
    // The configuration does not pass through the load queue, so it leaves no progress to wait
    // for.
    EXPECT_EQ(1.0f, resources->GetProgress());
    EXPECT_TRUE(resources->GetLoadQueue().empty());
    const std::string log = Log();
    // A document that cannot be used is named in the log instead of ending the start.
    EXPECT_NE(std::string::npos, log.find("Warning: TResourceManager: config/broken.xml not loaded"));
    EXPECT_NE(std::string::npos, log.find("Warning: TResourceManager: config/cutscenes/start.xml has no"));
}

TEST_F(ResourceManagerTest, WithoutStartTablesOrConfigurationEveryLookupIsEmpty) {
    Add("buttons/b.png");
    Mount();
    TResourceManager::Create();
    TResourceManager* resources = TResourceManager::GetInstance();
    EXPECT_EQ(nullptr, resources->GetXmlDocument("config/sounds.xml"));
    EXPECT_EQ(0, resources->GetMiniGameForLevel(3));
    EXPECT_EQ(0, resources->GetCutSceneForLevel(1));
    // Reloading with no configuration there must leave the tables empty, too.
    resources->ReloadConfig();
    EXPECT_EQ(0, resources->GetMiniGameForLevel(3));
    // The image is listed but in no queue, and asking for it does not load it, unlike one that
    // waits in the queue behind.
    EXPECT_EQ(nullptr, resources->GetTexture("buttons/b")) << "nothing of a part was loaded";
}

} // namespace
