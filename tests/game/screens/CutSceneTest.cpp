// The cut-scene screen in the running game on the test's clock (16 ms a frame), each time
// swapped in through the loader, over fixture chapters in the test's own asset tree: the steps
// on which pages of 2 s and 3 s start and end, Next between pages and on the last page, Skip's
// road for four levels, chapters without pages, root or document, the pictures' arrival in four
// directions (and at rest, and after a negative delay), chapters of bad numbers and a thousand
// pages, the cheat keys, and the sample's first chapter mid-slide as drawn on OpenGL.
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "support/TempDir.h"
#include "game/screens/cutscene/TCutScene.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace cutscenetest {

using namespace qzgametest;

std::atomic<uint64_t> gCutSceneNow{0};

// What each timer step of the screen left: the page on screen (its time left), the pages
// still queued, the frame time, Skip's state and whether the chapter has ended.
struct Step {
    const void* page;
    float timeLeft;
    size_t queued;
    float seconds;
    bool skip;
    bool finished;
};
std::vector<Step> gSteps;
// Screens made so far: a screen about to go may still record a step.
int gScenesMade = 0;
// Run after each recorded step, with the screen.
std::function<void(TCutScene&)> gAfterStep;

class RecordingCutScene : public TCutScene {
public:
    static OC50::TWindow* Create() { return new RecordingCutScene(); }
    RecordingCutScene() {
        ++gScenesMade;
        gSteps.clear();
    }
    bool OnTimer() override {
        const bool answer = TCutScene::OnTimer();
        const OC50::TWindow* skip = FindChild("btn_skip", -1);
        gSteps.push_back({GetCurrentPage(), GetCurrentPage() ? GetCurrentPage()->GetTimeLeft() : 0.0f,
                          GetQueuedPageCount(), TGlobals::GetInstance()->GetUITimer().GetDelta(),
                          skip && skip->IsEnabledAndVisible(), IsFinished()});
        if (gAfterStep)
            gAfterStep(*this);
        return answer;
    }
};

TCutScene* Scene() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TCutScene*>(root->FindChild("cutscene", -1)) : nullptr;
}

// Fixture chapters: 3 has pages of 2 s and 3 s; 4 no page; 5 no root; 6 bad numbers and a
// thousand pages; 7 the arrival table on one page of 1 s.
std::string BadChapter() {
    std::string text = "<root>"
                       "<page duration='-1'><picture speed='-5' start_position='abc' end_position='100,0'/></page>"
                       "<page duration='1e30'><picture speed='nan' delay='inf' start_position='1e39,5' "
                       "end_position='-inf,7'><graphics holder_layer='7'/></picture></page>"
                       "<page duration='inf'/><page duration='nan'/>";
    for (int i = 0; i < 996; ++i)
        text += "<p/>";
    return text + "</root>";
}

constexpr const char* kArrivals =
    "<root><environment><graphics holder_layer='0'/></environment><page duration='1'>"
    "<right speed='1000' start_position='0,0' end_position='100,0'><graphics/></right>"
    "<left speed='1000' start_position='500,0' end_position='400,0'><graphics/></left>"
    "<down speed='500' start_position='0,0' end_position='0,50'><graphics/></down>"
    "<up speed='500' start_position='0,300' end_position='0,250'><graphics/></up>"
    "<right_up speed='500' start_position='0,0' end_position='30,-40'><graphics/></right_up>"
    "<still speed='500' start_position='10,10' end_position='10,10'><graphics/></still>"
    "<early speed='1000' delay='-1' start_position='0,0' end_position='100,0'><graphics/></early>"
    "<late speed='1000' delay='0.05' start_position='0,0' end_position='100,0'><graphics/></late>"
    "</page></root>";

class CutSceneTest : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        assets = UseOwnAssets({});
        WriteOwnAsset(assets, "config/cutscenes/chapter03.xml",
                      "<root><environment><graphics holder_layer='0'/></environment>"
                      "<page duration='2'/><page duration='3'/></root>");
        WriteOwnAsset(assets, "config/cutscenes/chapter04.xml", "<root><environment/></root>");
        WriteOwnAsset(assets, "config/cutscenes/chapter05.xml", "<chapter><page duration='1'/></chapter>");
        WriteOwnAsset(assets, "config/cutscenes/chapter06.xml", BadChapter());
        WriteOwnAsset(assets, "config/cutscenes/chapter07.xml", kArrivals);
        gSteps.clear();
        gScenesMade = 0;
        gAfterStep = nullptr;
    }
    void TearDown() override {
        gAfterStep = nullptr;
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }

    // The game's clock from where the system's stood, moving 16 ms before each of the probe's
    // steps; the screen replaced by the recording one; then the menu.
    static void StartOnTestClock(Probe& probe) {
        probe.afterInit = [] {
            gCutSceneNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gCutSceneNow.load(); });
            OC50::TWindowManager::Instance()->AddWindowType(
                "CutScene", reinterpret_cast<OC50::TClassId>(&RecordingCutScene::Create));
        };
        Add(probe, [] { return TopModalChild("mainmenu") != nullptr; });
        // Screens are recorded in "gRan"; only the loader's swap to the cut scene and the game
        // part go on.
        Add(probe, [] {
            LuaDo("gRan = {} gRealSwap = SwapToModal gRealPart = SetGamePart "
                  "SwapToModal = function(f) table.insert(gRan, 'Swap ' .. f) "
                  "  if f == 'scripts/menu/cutscene.lua' then gRealSwap(f) end end "
                  "SetGamePart = function(p) table.insert(gRan, 'Part ' .. tostring(p)) gRealPart(p) end");
            return true;
        });
    }
    // The test's own asset tree.
    std::string assets;

    static void Add(Probe& probe, std::function<bool()> step) {
        probe.steps.push_back([step] {
            gCutSceneNow += 16;
            return step();
        });
    }
    // The chapter played for the level through the loader, until its first step.
    static void AddChapter(Probe& probe, int chapter, int level) {
        auto made = std::make_shared<int>(0);
        Add(probe, [chapter, level, made] {
            *made = gScenesMade;
            SetCutsceneChapter(chapter);
            SetLevelNumber(level);
            LuaDo("gRan = {} SetGamePart(6) gRealSwap('scripts/loader.lua')");
            return true;
        });
        Add(probe, [made] { return gScenesMade > *made && !gSteps.empty(); });
    }
    static void AddUntilFinished(Probe& probe) {
        Add(probe, [] { return !gSteps.empty() && gSteps.back().finished; });
    }
};

std::string Ran() {
    const std::string ran = LuaEval("table.concat(gRan, '; ')");
    LuaDo("gRan = {}");
    return ran;
}

// The steps told in runs: "take (1 left, skip)" when a page starts, "run xN" while one runs,
// "end" on the step its time ran out, "exit" when the chapter ends, "idle" after.
std::string Story(const std::vector<Step>& steps) {
    std::vector<std::string> words;
    const void* lastPage = nullptr;
    bool hadFinished = false;
    for (const Step& step : steps) {
        std::string word;
        if (hadFinished)
            word = "idle";
        else if (step.finished)
            word = "exit";
        else if (step.page && step.page != lastPage)
            word = "take (" + std::to_string(step.queued) + " left" + (step.skip ? ", skip)" : ", no skip)");
        else if (step.page)
            word = "run";
        else if (lastPage)
            word = "end";
        else
            word = "between";
        lastPage = step.page;
        hadFinished = step.finished;
        if (!words.empty() && words.back().rfind(word, 0) == 0 && (word == "run" || word == "idle")) {
            const size_t x = words.back().find(" x");
            const int count = x == std::string::npos ? 1 : std::stoi(words.back().substr(x + 2));
            words.back() = word + " x" + std::to_string(count + 1);
        } else {
            words.push_back(word);
        }
    }
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : "; ") + word;
    return out;
}

// The frame times of the steps from the first to the last, in double.
double Seconds(const std::vector<Step>& steps, size_t first, size_t last) {
    double sum = 0.0;
    for (size_t i = first; i <= last && i < steps.size(); ++i)
        sum += double(steps[i].seconds);
    return sum;
}

// Pages of 2 s and 3 s: each ends in the first step in which more than its time has passed
// (the page counts the frame times down in float), the next starts one step later, and the
// chapter's road (the store, for level 22) runs one step after the last page ended, once.
TEST_F(CutSceneTest, PagesEndOnTheirStepsTheNextStartsAStepLaterAndTheChapterEndsOnce) {
    Probe probe;
    StartOnTestClock(probe);
    AddChapter(probe, 3, 22);
    AddUntilFinished(probe);
    for (int i = 0; i < 3; ++i)
        Add(probe, [] { return true; });
    std::vector<Step> steps;
    std::string ran;
    Add(probe, [&] {
        steps = gSteps;
        ran = Ran();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("take (1 left, skip); run x124; end; take (0 left, no skip); run x187; end; exit; idle x4", Story(steps));
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(0.016f, steps[i].seconds) << i;
    // Each page ended on the first of its updates that took it past its time: the first page is
    // updated on steps 1 to 125, the second on 127 to 314.
    EXPECT_GT(Seconds(steps, 1, 125), 2.0);
    EXPECT_LE(Seconds(steps, 1, 124), 2.0);
    EXPECT_GT(Seconds(steps, 127, 314), 3.0);
    EXPECT_LE(Seconds(steps, 127, 313), 3.0);
    EXPECT_EQ("Part 6; Swap scripts/menu/cutscene.lua; Part 3; Swap scripts/loader.lua", ran);
}

// Next between the pages changes nothing (the second starts as it would); on the last page it
// ends the chapter one step later.
TEST_F(CutSceneTest, NextBetweenPagesIsInertAndOnTheLastPageEndsTheChapterAStepLater) {
    Probe probe;
    StartOnTestClock(probe);
    Add(probe, [] {
        gAfterStep = [runs = 0](TCutScene& scene) mutable {
            const Step& last = gSteps.back();
            if (!last.page && last.queued == 1 && gSteps.size() > 1)
                LuaDo("NextButtonClick()");
            if (last.page && last.queued == 0 && ++runs == 10)
                scene.NextButtonClick();
        };
        return true;
    });
    AddChapter(probe, 3, 3);
    AddUntilFinished(probe);
    std::vector<Step> steps;
    std::string ran;
    Add(probe, [&] {
        gAfterStep = nullptr;
        steps = gSteps;
        ran = Ran();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("take (1 left, skip); run x124; end; take (0 left, no skip); run x9; exit; idle", Story(steps));
    EXPECT_EQ("Part 6; Swap scripts/menu/cutscene.lua; Part 2; Swap scripts/loader.lua", ran);
}

// Skip leads on at once: after level 60 to the main menu, before the first level of world 2
// and level 3 to the level, before level 22 to the store.
TEST_F(CutSceneTest, SkipLeadsToTheMainMenuTheLevelOrTheStore) {
    Probe probe;
    StartOnTestClock(probe);
    AddChapter(probe, 3, 1);
    std::vector<std::string> seen;
    Add(probe, [&] {
        Ran();
        for (const int level : {60, 21, 3, 22}) {
            SetLevelNumber(level);
            LuaDo("SkipButtonClick()");
            seen.push_back(std::to_string(level) + ": " + Ran());
        }
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"60: Part 1; Swap scripts/loader.lua",
                                              "21: Part 2; Swap scripts/loader.lua",
                                              "3: Part 2; Swap scripts/loader.lua",
                                              "22: Part 3; Swap scripts/loader.lua"}));
}

// A chapter without pages, without "root" or without a document (numbers 0, -3 and 99 among
// them) ends on its first step; the missing ones say so in the log.
TEST_F(CutSceneTest, AChapterWithoutPagesRootOrDocumentEndsOnItsFirstStep) {
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> seen;
    for (const int chapter : {4, 5, 99, 0, -3}) {
        AddChapter(probe, chapter, 1);
        AddUntilFinished(probe);
        Add(probe, [&seen, chapter] {
            seen.push_back(std::to_string(chapter) + ": " + Story(gSteps) + " | " + Ran());
            return true;
        });
    }
    EXPECT_EQ(0, Run(probe));
    const std::string road = " | Part 6; Swap scripts/menu/cutscene.lua; Part 2; Swap scripts/loader.lua";
    // The first step ends it; the later ones, before the test looks, do nothing.
    const std::string story = ": exit; idle x2" + road;
    EXPECT_EQ(seen, (std::vector<std::string>{"4" + story, "5" + story, "99" + story, "0" + story, "-3" + story}));
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Warning: TCutScene: \"config/cutscenes/chapter05.xml\" has no \"root\" "
                                          "element; the chapter has no pages"));
    for (const char* chapter : {"99", "00", "-3"})
        EXPECT_NE(std::string::npos, log.find(std::string("Warning: TCutScene: \"config/cutscenes/chapter") + chapter +
                                              ".xml\" is not loaded; the chapter has no pages"))
            << chapter;
    EXPECT_EQ(std::string::npos, log.find("chapter04.xml")) << log;
}

std::string Point(const OC50::TVec2& point) {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", double(point.x), double(point.y));
    return text;
}

// The sample's first chapter with its scenery given twice, the second at the screen's corner:
// the first shows and the second is no page; the chapter plays its two pages and leads on to its
// level, and the second is named once, with the file and both elements, the run's only warning.
TEST_F(CutSceneTest, AChaptersSecondSceneryIsNamedOnceAndTheFirstShows) {
    std::string chapter = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/cutscenes/chapter01.xml");
    const size_t end = chapter.find("</environment>");
    ASSERT_NE(std::string::npos, end);
    chapter.insert(end + 14, "<environment><graphics holder_layer=\"0\"><back type=\"sprite\" "
                             "texture=\"cutscenes/back_01\" position=\"1,1\" layer=\"-40\"/></graphics></environment>");
    WriteOwnAsset(assets, "config/cutscenes/chapter01.xml", chapter);
    Probe probe;
    StartOnTestClock(probe);
    AddChapter(probe, 1, 1);
    std::string back;
    size_t queued = 0;
    Add(probe, [&back, &queued] {
        TGraphics* environment = Scene() ? Scene()->GetEnvironment() : nullptr;
        TSpriteSystemElement* element = environment ? environment->FindElement(OC50::TString("back")) : nullptr;
        if (element && element->GetSprite()) {
            const OC50::TMat3& m = element->GetSprite()->GetDrawSpec().matrix;
            back = Point(OC50::TVec2(m[2].x, m[2].y));
        }
        queued = Scene() ? Scene()->GetQueuedPageCount() : 99;
        return true;
    });
    AddUntilFinished(probe);
    std::string story;
    Add(probe, [&story] {
        story = Story(gSteps) + " | " + Ran();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("512,384", back);
    EXPECT_EQ(1u, queued) << "the second page waits; the second scenery is none";
    EXPECT_NE(std::string::npos, story.find("exit")) << story;
    EXPECT_NE(std::string::npos, story.find("Part 2; Swap scripts/loader.lua")) << story;
    const std::vector<std::string> warnings = LogProblemsNaming(Log(), {"Warning"});
    ASSERT_EQ(1u, warnings.size()) << Log();
    EXPECT_NE(std::string::npos,
              warnings[0].find("Warning: config/cutscenes/chapter01.xml: root/environment[1] is given more than once; "
                               "the first counts, not root/environment[2] <environment>"))
        << warnings[0];
}

// Each picture of one page: the update on which it shows, the one on which it arrives (placed
// exactly on its end, its way (0, 0)), and where it stands at the end. Arriving means passing
// the end strictly, on either axis; a negative delay counts as none.
TEST_F(CutSceneTest, PicturesShowAfterTheirDelayAndStopExactlyOnTheirEndOnceTheyPassIt) {
    struct Seen {
        int shown = 0;
        int arrived = 0;
        std::string at;
    };
    std::vector<Seen> seen(8);
    // Each picture's start and end in the chapter's file.
    const std::pair<OC50::TVec2, OC50::TVec2> ways[] = {
        {{0, 0}, {100, 0}}, {{500, 0}, {400, 0}}, {{0, 0}, {0, 50}},  {{0, 300}, {0, 250}},
        {{0, 0}, {30, -40}}, {{10, 10}, {10, 10}}, {{0, 0}, {100, 0}}, {{0, 0}, {100, 0}}};
    Probe probe;
    StartOnTestClock(probe);
    Add(probe, [&] {
        // The step that takes the page does not update it.
        gAfterStep = [&seen, &ways, update = -1](TCutScene& scene) mutable {
            const TCutScenePage* page = scene.GetCurrentPage();
            if (!page || ++update == 0)
                return;
            size_t i = 0;
            for (const auto& object : page->GetObjects()) {
                const auto& [start, end] = ways[i];
                Seen& one = seen[i++];
                if (!one.shown && object->GetGraphics()->IsVisible())
                    one.shown = update;
                const bool stopped = object->GetDirection() == OC50::TVec2(0.0f, 0.0f);
                if (!one.arrived && stopped && object->GetPosition() == end && start != end)
                    one.arrived = update;
                one.at = Point(object->GetPosition()) + (stopped ? " stopped" : " moving");
            }
        };
        return true;
    });
    AddChapter(probe, 7, 1);
    for (int i = 0; i < 20; ++i)
        Add(probe, [] { return true; });
    Add(probe, [] {
        gAfterStep = nullptr;
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    const char* const names[] = {"right", "left", "down", "up", "right_up", "still", "early", "late"};
    std::vector<std::string> told;
    for (size_t i = 0; i < seen.size(); ++i)
        told.push_back(std::string(names[i]) + ": shown " + std::to_string(seen[i].shown) + ", arrived " +
                       std::to_string(seen[i].arrived) + ", at " + seen[i].at);
    // 16 ms steps: 16 px a step at 1000 px/s, 8 at 500; the first update only counts the delay.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "right: shown 1, arrived 8, at 100,0 stopped",
                        "left: shown 1, arrived 8, at 400,0 stopped",
                        "down: shown 1, arrived 8, at 0,50 stopped",
                        "up: shown 1, arrived 8, at 0,250 stopped",
                        "right_up: shown 1, arrived 8, at 30,-40 stopped",
                        "still: shown 1, arrived 0, at 10,10 stopped",
                        "early: shown 1, arrived 8, at 100,0 stopped",
                        "late: shown 4, arrived 11, at 100,0 stopped",
                    }));
}

// Bad numbers read as 0 (a page of "inf" or "nan" seconds ends on its first update, as one of
// -1 s does), a page of 1e30 s is held to an hour and stays until Next; "abc" positions are 0, 0
// and a place of 1e39 is held to the screen's room (2048); a negative speed is kept. A thousand
// pages are all queued, and Skip still ends the chapter.
TEST_F(CutSceneTest, BadNumbersReadAsZeroAndAThousandPagesAreQueued) {
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> objects;
    Add(probe, [&] {
        const TCutScenePage* none = nullptr;
        gAfterStep = [&objects, last = none, updates = 0](TCutScene& scene) mutable {
            const TCutScenePage* page = scene.GetCurrentPage();
            // A page is not updated on the step that takes it: each picture stands on its start.
            if (page && page != last)
                for (const auto& object : page->GetObjects())
                    objects.push_back("speed " + Point(OC50::TVec2(object->GetSpeed(), object->GetDelay())) + " from " +
                                      Point(object->GetPosition()) + " to " + Point(object->GetEndPosition()));
            last = page;
            if (page && page->GetTimeLeft() > 3500.0f && ++updates == 5)
                scene.NextButtonClick();
        };
        return true;
    });
    AddChapter(probe, 6, 5);
    Add(probe, [] { return gSteps.size() >= 14; });
    std::string story;
    std::string ran;
    Add(probe, [&] {
        gAfterStep = nullptr;
        story = Story(std::vector<Step>(gSteps.begin(), gSteps.begin() + 14));
        Ran();
        LuaDo("SkipButtonClick()");
        ran = Ran();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    // Next took the page held to an hour on its fifth step (four updates): the next page starts at
    // once.
    EXPECT_EQ("take (999 left, skip); end; take (998 left, skip); run x4; take (997 left, skip); end; "
              "take (996 left, skip); end; take (995 left, skip); end; take (994 left, skip)",
              story);
    EXPECT_EQ((std::vector<std::string>{"speed -5,0 from 0,0 to 100,0", "speed 0,0 from 2048,5 to 0,7"}), objects);
    EXPECT_EQ("Part 3; Swap scripts/loader.lua", ran);
    // Each bad value named once, with what is used instead.
    const std::string log = Log();
    const char* const lines[] = {
        "root/page[1]/picture \"start_position\" is \"abc\"; 0,0 is used",
        "root/page[2] \"duration\" is \"1e30\"; 3600 is used",
        "root/page[2]/picture \"speed\" is \"nan\"; 0 is used",
        "root/page[2]/picture \"delay\" is \"inf\"; 0 is used",
        "root/page[2]/picture \"start_position\" is \"1e39,5\"; 2048,5 is used",
        "root/page[2]/picture \"end_position\" is \"-inf,7\"; 0,7 is used",
        "root/page[3] \"duration\" is \"inf\"; 0 is used",
        "root/page[4] \"duration\" is \"nan\"; 0 is used",
    };
    size_t warnings = 0;
    for (size_t at = log.find("Warning: "); at != std::string::npos; at = log.find("Warning: ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, std::size(lines)) << log;
    for (const char* line : lines) {
        const std::string whole = std::string("Warning: config/cutscenes/chapter06.xml: ") + line;
        const size_t at = log.find(whole);
        EXPECT_NE(at, std::string::npos) << whole << "\n" << log;
        if (at != std::string::npos)
            EXPECT_EQ(log.find(whole, at + 1), std::string::npos) << "once: " << whole;
    }
}

// In cheat mode R plays the chapter again, N the next, B the previous (not below 1), 2 chapter 2
// with the configuration read again; without it no key does anything.
TEST_F(CutSceneTest, TheCheatKeysActOnlyInCheatMode) {
    Probe probe;
    StartOnTestClock(probe);
    AddChapter(probe, 3, 1);
    std::vector<std::string> seen;
    Add(probe, [] {
        Ran();
        return true;
    });
    for (const bool cheats : {false, true})
        for (const char key : {'R', 'N', 'B', 'B', 'B', 'B', '2', 'A'}) {
            Add(probe, [cheats, key] {
                SetCheats(cheats);
                SendKey(key);
                return true;
            });
            Add(probe, [] { return true; });
            Add(probe, [&seen, cheats, key] {
                seen.push_back(std::string(cheats ? "on " : "off ") + key + ": " + Ran() + " | chapter " +
                               std::to_string(GetCutsceneChapter()) + ", reload " +
                               (Scene() && Scene()->IsReloadOnClose() ? "yes" : "no"));
                return true;
            });
        }
    EXPECT_EQ(0, Run(probe));
    const std::string again = "Part 6; Swap scripts/loader.lua";
    std::vector<std::string> expected;
    for (const char key : {'R', 'N', 'B', 'B', 'B', 'B', '2', 'A'})
        expected.push_back(std::string("off ") + key + ":  | chapter 3, reload no");
    const std::pair<char, int> on[] = {{'R', 3}, {'N', 4}, {'B', 3}, {'B', 2}, {'B', 1}, {'B', 1}, {'2', 2}};
    for (const auto& [key, chapter] : on)
        expected.push_back(std::string("on ") + key + ": " + again + " | chapter " + std::to_string(chapter) +
                           ", reload yes");
    expected.push_back("on A:  | chapter 2, reload yes");
    EXPECT_EQ(expected, seen);
}

// On OpenGL: the sample's first chapter after 45 updates of its first page: the first picture
// has arrived, the second slides in from the right; Skip and Next over them.
TEST_F(CutSceneTest, TheFirstChapterMidSlideIsDrawnAsReviewed) {
    Probe probe;
    probe.realDisplay = true;
    StartOnTestClock(probe);
    AddChapter(probe, 1, 1);
    // The step that moved the clock last is run at the next frame: one more than counted here.
    Add(probe, [] { return gSteps.size() >= 45; });
    // The clock stands from here: no step moves the pictures on.
    probe.steps.push_back([] { return true; });
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    size_t updates = 0;
    probe.steps.push_back([&] {
        updates = gSteps.size();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(46u, updates);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "cutscene_mid_slide"));
}

} // namespace cutscenetest
