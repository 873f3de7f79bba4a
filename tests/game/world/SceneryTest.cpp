// The scenery of the running level: the world's pictures, the ships and seagulls with their
// random passes, and the third world's flying scenery that lifts them during the level and lands
// before its end; the files, ranges and settings they must survive.
#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystem.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/scenery/TFlyingScenery.h"
#include "game/world/scenery/TSeagull.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShip.h"
#include "game/world/scenery/TShipHolder.h"
#include "game/world/scenery/TWorldEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace scenerytest {

using OC50::TVec2;
using qzgametest::LevelPlayFixture;

// The speed and the wait go in as raw "low,high" text, so a test can pass a reversed range or
// "nan" as easily as a good one. The path is fixed: from x -100 to 100 at y 50, 200 px long, which
// the positions expected by the tests rest on.
std::string Ship(const char* name, const char* speed, const char* appear) {
    return std::string("<") + name + " layer='-30' speed_range='" + speed + "' appear_time_range='" + appear +
           "' start_position='-100,50' end_position='100,50'><graphics holder_layer='0'><hull type='sprite'/>"
           "</graphics></" + name + ">";
}

// The ranges for y (10 to 20) and layer (-30 to -20) are fixed here and repeated as bounds in the
// seagull test, so change both together.
std::string Gull(const char* direction, const char* speed, const char* appear) {
    return std::string("<gull direction='") + direction + "' speed_range='" + speed +
           "' position_y_range='10,20' scale_range='0.5,1' layer_range='-30,-20' appear_time_range='" + appear +
           "' start_position_x='-50' end_position_x='50'><graphics holder_layer='0'><bird type='sprite'/>"
           "</graphics></gull>";
}

// Settings 01 and 02 of the base and upgraded groups: take-off, landing, altitude, shake.
std::string Background(const std::string& base, const char* count = "1", const std::string& upgraded = "") {
    // The count is written apart from the list of settings, so a test can make the two disagree,
    // as with two settings and a count of "-3". The upgraded group states a count of 1 even when
    // its list is empty.
    return "<root><graphics holder_layer='0'><sky type='custom_sprite'/></graphics><settings_base num_settings='" +
           std::string(count) + "'>" + base + "</settings_base><settings_upgraded num_settings='1'>" + upgraded +
           "</settings_upgraded></root>";
}

// The default shake is 5 px with a period of 1 s; a test that wants whole, steady altitudes passes
// an amplitude or a period of "0".
std::string Settings(const char* name, const char* takeOff, const char* landing, const char* altitude,
                     const char* amplitude = "5", const char* period = "1") {
    return std::string("<") + name + " time_takeoff='" + takeOff + "' time_landing='" + landing +
           "' flight_altitude='" + altitude + "' flight_speed='10' shake_amplitude='" + amplitude +
           "' shake_period='" + period + "'/>";
}

// Reads the flip flag of the first sprite system only, which is enough for the one-sprite pictures
// built by Ship and Gull. The picture must have at least one sprite system, since front() of an
// empty list is undefined.
bool Mirrored(const TGraphics* graphics) {
    return (graphics->GetSpriteSystems().front()->GetSprite()->GetDrawSpec().flags &
            OC50::TDrawSpec::kDrawFlipHorizontal) != 0;
}

class SceneryTest : public LevelPlayFixture {
protected:
    // The files are added before Mount and ReadConfiguration. A test that changes one later has to
    // call ReloadConfig and then StartLevel, because a running level keeps what it has read.
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/c_waiter.xml", "<root/>");
        Add("config/c_customers.xml", "<root/>");
        // Level 1 plays in world01 and level 41 in world03, so both get the same ships and
        // seagulls and the helpers below work for either.
        for (const char* world : {"world01", "world03"}) {
            Add(std::string("config/") + world + "/environment.xml",
                "<root holder_layer='0'><sea type='sprite' layer='-40'/></root>");
            Add(std::string("config/") + world + "/ships.xml", "<ships>" + Ship("a", "100,100", "2,5") + "</ships>");
            Add(std::string("config/") + world + "/seagulls.xml", "<root>" + Gull("-2", "10,10", "0,0") + "</root>");
        }
        // A wall of 2 is the maximum here, so a level with wall='2' is the one that takes the
        // upgraded settings.
        Add("config/world03/store_state.xml", "<root><max_store_state wall='2'/></root>");
        Add("config/world03/background.xml", Background(Settings("settings01", "1", "2", "-40")));
        Mount();
        ReadConfiguration();
        // Only warnings of these two classes are gathered, so that other lines of the log can't
        // upset the counts. The observer captures this fixture and has to be taken off before the
        // fixture is gone.
        OC50::SetLogObserver([this](const OC50::TString& line) {
            const std::string text(line.CStr());
            if (text.find("Warning: TWorldEnvironment") != std::string::npos ||
                text.find("Warning: TFlyingScenery") != std::string::npos)
                m_warnings.push_back(text);
        });
    }
    void TearDown() override {
        // Taken off first, so that nothing logged while the session and the sprites are destroyed
        // reaches m_warnings.
        OC50::SetLogObserver(nullptr);
        TLevelSession::DestroyInstance();
        TSpriteHolder::Destroy();
        LevelPlayFixture::TearDown();
    }
    // Level `number` of `seconds` with the store words.
    void StartLevel(int number, const std::string& time = "10", const std::string& words = "") {
        // The old session goes first, and the new one is created only after the level number, the
        // level file and the creator are set. Calling this again within a test therefore gives a
        // fresh level that reads the current files.
        TLevelSession::DestroyInstance();
        StoreLevelNumber(number);
        const std::string name = "level" + std::to_string(number);
        SetLevelFile("<levels><" + name + " goal='10' level_time='" + time + "' " + words + "/></levels>");
        // Cleared before the session is created, so that the warnings of building the scenery
        // count for this level and those of an earlier one don't.
        m_warnings.clear();
        // A fixed seed gives the random directions, waits and speeds the same sequence in each
        // run.
        TGlobals::GetInstance()->GetRandom().Seed(7);
        TLevelSession::SetCreator(TAppLevelSession::Make);
        TLevelSession::Create();
    }
    TWorldEnvironment& Environment() { return *TLevelSession::GetInstance()->GetWorldEnvironment(); }
    // Needs a world with a ship holder and at least one ship: in world 4 the holder is null, and
    // after a file without ships the list is empty.
    TSceneryPass& FirstShip() { return *Environment().GetShipHolder()->GetObjects().front(); }
    TSceneryPass& FirstGull() { return *Environment().GetSeagullHolder()->GetObjects().front(); }

    std::vector<std::string> m_warnings;
};

TEST_F(SceneryTest, EveryShipPassWaitsTwoToFiveSecondsAtItsStartAndFacesItsWay) {
    StartLevel(1);
    TSceneryPass& ship = FirstShip();
    int left = 0, right = 0;
    // Each Reset draws a new pass. With an even chance about 100 of the 200 go each way, so the
    // bound of 50 below leaves wide room for chance but still catches a direction that is stuck or
    // strongly favoured.
    for (int pass = 0; pass < 200; ++pass) {
        ship.Reset();
        EXPECT_GE(ship.GetAppearDelay(), 2.0f);
        EXPECT_LE(ship.GetAppearDelay(), 5.0f);
        // A range with equal ends, "100,100", must give exactly that value.
        EXPECT_EQ(100.0f, ship.GetSpeed());
        if (ship.GetDirection() > 0) {
            ++right;
            EXPECT_EQ(TVec2(-100, 50), ship.GetPosition());
            EXPECT_FALSE(Mirrored(ship.GetGraphics()));
        } else {
            ++left;
            EXPECT_EQ(-1.0f, ship.GetDirection());
            // A ship going left starts from the end position, with its picture flipped; the start
            // and end in the file name the path, not the direction of travel.
            EXPECT_EQ(TVec2(100, 50), ship.GetPosition());
            EXPECT_TRUE(Mirrored(ship.GetGraphics()));
        }
        EXPECT_EQ(-30, ship.GetLayer());
    }
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    // A pass through the running level: the wait, then 100 px a second to the far end, and a
    // new pass there.
    ship.Reset();
    // Read before the frames run, since the delay counts down with them. A frame is 0.1 s, so a
    // wait of 3.27 s is 32.7 frames and ends in the 33rd; hence the tolerance of one frame.
    const float wait = ship.GetAppearDelay();
    const int waited = FramesUntil([&] { return ship.GetAppearDelay() <= 0.0f; });
    EXPECT_NEAR(wait * 10.0f, float(waited), 1.01f);
    // Ten frames at 100 px a second cover 100 of the 200 px, which is x 0 from either end. The
    // narrow tolerance also shows that the frame ending the wait doesn't move the ship yet.
    Step(10);
    EXPECT_NEAR(0.0f, ship.GetPosition().x, 0.01f) << "halfway after a second, from either end";
    Step(10);
    // The shortest new wait is 2 s; 1.9 allows for one frame already taken off it.
    EXPECT_GT(ship.GetAppearDelay(), 1.9f) << "the far end starts a new pass";
}

TEST_F(SceneryTest, ASeagullOfDirectionMinusTwoFliesLeftAtTwiceItsSpeed) {
    StartLevel(1);
    TSceneryPass& gull = FirstGull();
    EXPECT_EQ(TVec2(50, gull.GetStart().y), gull.GetPosition()) << "from its end";
    EXPECT_GE(gull.GetStart().y, 10.0f);
    EXPECT_LE(gull.GetStart().y, 20.0f);
    // Unlike a ship, a seagull flying left keeps its picture unflipped.
    EXPECT_FALSE(Mirrored(gull.GetGraphics()));
    EXPECT_GE(gull.GetLayer(), -30);
    EXPECT_LE(gull.GetLayer(), -20);
    // The direction is a factor as well as a sign: -2 times 10 px a second for 1 s takes it from
    // 50 to 30. The wait range "0,0" lets it move from the first frame.
    Step(10);
    EXPECT_NEAR(30.0f, gull.GetPosition().x, 0.01f);
}

TEST_F(SceneryTest, RangesFilesAndWorldsItMustSurvive) {
    struct Case {
        const char* name;
        const char* ships;
        const char* gulls;
        int level;
        int shipCount;  // -1: no holder
        int warnings;
    };
    // All hundred elements share one name, so this also shows that ships of the same name are each
    // built.
    std::string hundred = "<ships>";
    for (int i = 0; i < 100; ++i)
        hundred += Ship("s", "1,900", "0,0.1");
    hundred += "</ships>";
    const std::string reversed = "<ships>" + Ship("r", "100,50", "5,2") + "</ships>";
    const std::string notNumbers = "<ships>" + Ship("n", "nan,nan", "nan,3") + "</ships>";
    const std::string stillGull = "<root>" + Gull("0", "10,10", "0,0") + "</root>";
    // The table holds bare pointers into the strings above, which therefore have to be named
    // variables that live as long as the table. A null for ships or gulls leaves the standard file
    // in place.
    const Case cases[] = {
        {"100 ships", hundred.c_str(), nullptr, 1, 100, 0},
        {"a reversed range", reversed.c_str(), nullptr, 1, 1, 0},
        {"ranges of nan", notNumbers.c_str(), nullptr, 1, 1, 0},
        {"seagull direction 0", nullptr, stillGull.c_str(), 1, 1, 0},
        {"files without their element", "<other/>", "<other/>", 1, 0, 2},
        {"world 4", nullptr, nullptr, 61, -1, 0},
    };
    for (const Case& c : cases) {
        if (c.ships)
            Add("config/world01/ships.xml", c.ships);
        if (c.gulls)
            Add("config/world01/seagulls.xml", c.gulls);
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel(c.level);
        Step(30);
        // Null outside worlds 1 to 3, which the count of -1 stands for.
        TShipHolder* ships = Environment().GetShipHolder();
        EXPECT_EQ(c.shipCount, ships ? static_cast<int>(ships->GetObjects().size()) : -1) << c.name;
        // Both holders are taken as their common base, so one loop checks ships and seagulls
        // alike; either may be null.
        for (TSceneryHolder* holder : {static_cast<TSceneryHolder*>(ships),
                                       static_cast<TSceneryHolder*>(Environment().GetSeagullHolder())})
            if (holder)
                for (const auto& pass : holder->GetObjects()) {
                    EXPECT_TRUE(std::isfinite(pass->GetPosition().x) && std::isfinite(pass->GetAppearDelay()))
                        << c.name;
                    EXPECT_GE(pass->GetSpeed(), 0.0f) << c.name;
                }
        // The extra check is chosen by the text of the case's name, so the two texts have to stay
        // the same. The range "5,2" must act as 2 to 5.
        if (std::string(c.name) == "a reversed range") {
            FirstShip().Reset();
            EXPECT_GE(FirstShip().GetAppearDelay(), 2.0f);
            EXPECT_LE(FirstShip().GetAppearDelay(), 5.0f);
        }
        if (c.level == 61) {
            EXPECT_EQ(nullptr, Environment().GetGraphics()) << "no scenery outside worlds 1 to 3";
        }
        EXPECT_EQ(c.warnings, static_cast<int>(m_warnings.size())) << c.name;
        // Puts the standard files back, since the next case may leave either of them unchanged.
        Add("config/world01/ships.xml", "<ships>" + Ship("a", "100,100", "2,5") + "</ships>");
        Add("config/world01/seagulls.xml", "<root>" + Gull("-2", "10,10", "0,0") + "</root>");
        TResourceManager::GetInstance()->ReloadConfig();
    }
}

TEST_F(SceneryTest, ShipsKeepNothingOfTheirDocumentAcrossAReload) {
    StartLevel(1);
    // The level goes on running while its document is replaced by one without ships. A Reset that
    // went back to the document would no longer find the speed of 100, so the ship must hold its
    // own copy of the values.
    Add("config/world01/ships.xml", "<ships/>");
    TResourceManager::GetInstance()->ReloadConfig();
    for (int pass = 0; pass < 5; ++pass) {
        FirstShip().Reset();
        EXPECT_EQ(100.0f, FirstShip().GetSpeed());
    }
}

TEST_F(SceneryTest, TheThirdWorldsSceneryLiftsTheShipsAndLandsBeforeTheLevelEnds) {
    struct Case {
        const char* name;
        std::string background;
        const char* levelTime;
        const char* words;
        // State and offset y (whole pixels) after frames 1, 5, 10, 11, 50, 80, 85, 102 of 0.1 s:
        // the time runs out in frame 100 or 101.
        const char* trace;
    };
    // In the first case frame 1 is a tenth of the 1 s take-off, so -4. Frame 11 is a tenth of a
    // period into the shake and 3 px off, while frames 50 and 80 fall on whole periods, back at
    // -40. In the third case the landing keeps its own pace of 20 s: about 4.5 s in, at frame 50,
    // 10 * (1 - 4.5 / 20) = 7.75 is written as 8, and the level's time runs out with the scenery
    // still 5 px up.
    const Case cases[] = {
        {"up by 40 over 1 s, shaking, down over the last 2 s",
         Background(Settings("settings01", "1", "2", "-40")), "10", "",
         "0:-4 0:-20 1:-40 1:-37 1:-40 1:-40 2:-29 3:0 "},
        {"a take-off and a landing time of 0 jump; period 0 does not shake",
         Background(Settings("settings01", "0", "0", "30", "5", "0")), "10", "", "1:30 1:30 1:30 1:30 1:30 1:30 1:30 3:0 "},
        {"a level shorter than the landing time starts landing once it flies",
         Background(Settings("settings01", "0.5", "20", "10", "0")), "10", "", "0:2 1:10 2:10 2:10 2:8 2:6 2:6 2:5 "},
        {"num_settings 0 picks settings01",
         Background(Settings("settings01", "0", "0", "7", "0") + Settings("settings02", "0", "0", "9", "0"), "0"), "10",
         "", "1:7 1:7 1:7 1:7 1:7 1:7 1:7 3:0 "},
        {"num_settings -3 picks settings01",
         Background(Settings("settings01", "0", "0", "7", "0") + Settings("settings02", "0", "0", "9", "0"), "-3"),
         "10", "", "1:7 1:7 1:7 1:7 1:7 1:7 1:7 3:0 "},
        {"the wall at its maximum takes the upgraded settings",
         Background(Settings("settings01", "0", "0", "7", "0"), "1", Settings("settings01", "0", "0", "3", "0")), "10",
         "wall='2'", "1:3 1:3 1:3 1:3 1:3 1:3 1:3 3:0 "},
    };
    for (const Case& c : cases) {
        Add("config/world03/background.xml", c.background);
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel(41, c.levelTime, c.words);
        TFlyingScenery* flying = Environment().GetFlyingScenery();
        ASSERT_NE(nullptr, flying) << c.name;
        EXPECT_EQ(TFlyingScenery::kTakeOff, flying->GetState()) << c.name;
        std::string trace;
        int frame = 0;
        // These are frame numbers from the start of the level, so each turn steps only the
        // difference: 1, 4, 5, 1, 39 frames and so on. They have to rise.
        for (int at : {1, 5, 10, 11, 50, 80, 85, 102}) {
            Step(at - frame);
            frame = at;
            // The rounding keeps small float errors out of the comparison. Each entry ends in a
            // space, which is why the expected traces do too.
            trace += std::to_string(flying->GetState()) + ":" + std::to_string(int(std::lround(flying->GetOffset().y))) +
                     " ";
            // The ships and seagulls stand at their own place plus the lift.
            EXPECT_EQ(flying->GetOffset(), FirstShip().GetOffset()) << c.name;
            EXPECT_EQ(flying->GetOffset(), FirstGull().GetOffset()) << c.name;
            // GetPosition leaves out the lift; only the picture is placed at the sum of the two.
            const TVec2 picture = FirstGull().GetGraphics()->GetPosition();
            EXPECT_EQ(FirstGull().GetPosition() + flying->GetOffset(), picture) << c.name;
        }
        EXPECT_EQ(c.trace, trace) << c.name;
        EXPECT_TRUE(m_warnings.empty()) << c.name << ": " << m_warnings.front();
    }
}

// World 3's shipped scenery with a count of settings far beyond the two it lists: the count is held
// to them, the level flies with one of them (not with no settings at all, as a pick of a missing
// "settings925596639" did) and lands before its own end, and the value adds one warning to what
// the undamaged file's level writes (its second level: the first also writes what a start writes
// once), naming the file, the element and the text.
TEST_F(SceneryTest, AShippedSettingsCountBeyondTheSettingsListedIsHeldToThemAndNamedOnce) {
    const std::string shipped = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/world03/background.xml");
    const std::string count = R"(<settings_base num_settings="2">)";
    // Stops the test if the shipped text has changed, because the replacement below needs a valid
    // position.
    ASSERT_NE(std::string::npos, shipped.find(count));
    std::string damaged = shipped;
    damaged.replace(damaged.find(count), count.size(), R"(<settings_base num_settings="1e9">)");
    std::vector<std::string> lines[3];
    // Pass 0 takes up the warnings written once per start, pass 1 is the baseline with the same
    // file, and pass 2 has the damaged count. Only passes 1 and 2 are compared.
    for (int pass = 0; pass < 3; ++pass) {
        Add("config/world03/background.xml", pass < 2 ? shipped : damaged);
        TResourceManager::GetInstance()->ReloadConfig();
        std::vector<std::string>& warnings = lines[pass];
        // Takes the place of the observer from SetUp and gathers every line that begins with
        // "Warning: ", whatever class wrote it. It is set after ReloadConfig, so only lines from
        // the level itself count.
        OC50::SetLogObserver([&warnings](const OC50::TString& line) {
            if (std::string(line.CStr()).rfind("Warning: ", 0) == 0)
                warnings.push_back(line.CStr());
        });
        StartLevel(41, "30");
        TFlyingScenery* flying = Environment().GetFlyingScenery();
        ASSERT_NE(nullptr, flying);
        // Both settings take off within 5 s and fly 20 or 26 pixels up, shaking by 4 or 5.
        Step(70);
        EXPECT_EQ(TFlyingScenery::kFlight, flying->GetState()) << pass;
        // The bounds hold for whichever setting is picked: 20 less a shake of 5 is 15, and 26 plus
        // 5 is 31.
        EXPECT_LE(flying->GetOffset().y, -15.0f) << pass;
        EXPECT_GE(flying->GetOffset().y, -31.0f) << pass;
        // The level's 30 s end it, not the grace.
        const int frames = FramesUntil([] { return TAppLevelSession::Get()->IsLevelOver(); }, 400);
        EXPECT_GT(frames, 0) << pass;
        // 30 s are 300 frames, with two more allowed for rounding.
        EXPECT_LE(70 + frames, 302) << pass;
        OC50::SetLogObserver(nullptr);
    }
    std::vector<std::string> added, gone;
    for (const std::string& line : lines[2])
        if (std::find(lines[1].begin(), lines[1].end(), line) == lines[1].end())
            added.push_back(line);
    for (const std::string& line : lines[1])
        if (std::find(lines[2].begin(), lines[2].end(), line) == lines[2].end())
            gone.push_back(line);
    // The sizes are compared as well as the texts, because a baseline warning written twice would
    // not show up in "added". The list "gone" only serves the failure message.
    EXPECT_EQ(lines[1].size() + 1, lines[2].size()) << testing::PrintToString(gone);
    ASSERT_EQ(1u, added.size()) << testing::PrintToString(lines[2]);
    EXPECT_EQ("Warning: config/world03/background.xml: root/settings_base \"num_settings\" is \"1e9\"; 2 is used "
              "(0..2)",
              added[0]);
}

} // namespace scenerytest
