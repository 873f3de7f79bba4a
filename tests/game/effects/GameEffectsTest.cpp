// The game effects on the game's own timers, the clock the test's, 16 ms a frame: the timed base,
// the moving images with their curve, scale and trail and what they hand over, the flying
// images, texts and graphics, the debug, pulse and animation effects and the Lua effect, with
// the bad values a configuration file may hold.
#include "core/foundation/TTaskList.h"
#include "core/particles/TLuaParticleSystem.h"
#include "game/DrawnSprites.h"
#include "game/core/GameAssetTree.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/fx/TFXAnimation.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/fx/TFXDebugText.h"
#include "game/effects/flying/TFXDropItem.h"
#include "game/effects/flying/TFXDropStar.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/flying/TFXFlyImage.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/flying/TFXFlyTextImage.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/minigame/effects/TFXMiniGameCollectObject.h"
#include "game/minigame/effects/TFXMiniGameCollectPiaster.h"
#include "game/minigame/effects/TFXMiniGameThrowAwayObject.h"
#include "game/effects/flying/TFXMoution.h"
#include "game/effects/flying/TFXMoveImage.h"
#include "game/effects/flying/TFXProduceItem.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/fx/TFXPulseText.h"
#include "game/effects/banners/TFXTimedEffect.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gameeffectstest {

using OC50::TString;
using OC50::TVec2;

// The turn an effect draws its sprite at, read from the drawn matrix (a positive scale times a turn).
float DrawnAngle(const OC50::TSpritePtr& sprite) {
    // The first row of the matrix is scale times (cos, sin), so atan2 cancels a positive scale and
    // leaves the turn. The answer lies between -pi and pi, so two angles compare as larger and
    // smaller only while the total turn stays under half a circle.
    const OC50::TMat3& m = sprite->GetDrawSpec().matrix;
    return std::atan2(m[0].y, m[0].x);
}

// Mounted as the level's effect parameters. The rows are uneven on purpose: produce has a speed
// below 0 and collect a trail delay below 0, so effects that read these values meet them as a file
// might hold them.
constexpr const char* kLevelParams =
    "<effects>"
    "<fx_item_drop speed='400' start_scale='0.5' end_scale='1.3' steepness='0.5' angle_per_sec='3'"
    " moutin_delay='0.05'/>"
    "<fx_item_produce speed='-300' start_scale='1' end_scale='0.7' steepness='0' angle_per_sec='0' moutin_delay='0'/>"
    "<fx_item_collect speed='800' start_scale='1' end_scale='0.5' steepness='0.2' angle_per_sec='6' moutin_delay='-5'/>"
    "</effects>";
// The three speeds are 500 and the trail delays 0, which fixes the counts in the mini-game test:
// 100 px take 0.2 s, 12.5 frames of 16 ms, so 13 frames with one ghost in each. Changing a speed
// or a delay here changes those counts.
constexpr const char* kMiniGameParams =
    "<effects>"
    "<fx_object_throw_away speed='500' start_scale='1' end_scale='1' steepness='0.1' moutin_delay='0'/>"
    "<fx_object_collect speed='500' start_scale='1' end_scale='1' steepness='0.1' moutin_delay='0'/>"
    "<fx_piaster_collect speed='500' start_scale='1' end_scale='1' steepness='0.1' moutin_delay='0'/>"
    "</effects>";

// The effects a test owns, updated and deleted as an effect holder does; it takes the ghosts.
class EffectOwner : public TFXEffectReceiver {
public:
    ~EffectOwner() override { Clear(); }
    // Takes ownership of the raw pointer. The counter is never lowered, so a test can still count
    // ghosts that have already ended and been deleted.
    void AddEffect(TFXGameEffect* effect) override {
        m_effects.emplace_back(effect);
        ++m_added;
    }
    void Update() {
        // An effect may add a ghost to this same vector from inside its Update. The loop therefore
        // goes by index and reads the size again each turn: growth would invalidate iterators, and
        // a ghost added now still gets its first update in this pass.
        for (size_t i = 0; i < m_effects.size(); ++i) {
            m_effects[i]->Update();
            // A finished effect leaves a null slot until the loop is over, so the indices of the
            // others do not shift while they are being visited. The erase below closes the gaps,
            // which is why the next pass meets no null.
            if (m_effects[i]->IsDone())
                m_effects[i].reset();
        }
        std::erase(m_effects, nullptr);
    }
    void Clear() { m_effects.clear(); }
    size_t Count() const { return m_effects.size(); }
    int Added() const { return m_added; }
    // The effect is lent, not given: the pointer is good until Clear or the Update in which the
    // effect ends. The index is not checked.
    TFXGameEffect* At(size_t i) const { return m_effects[i].get(); }

private:
    std::vector<std::unique_ptr<TFXGameEffect>> m_effects;
    int m_added = 0;
};

// Writes each hand-over as one line of text, so a test compares kinds, arguments and order in a
// single expectation.
class FakeItems : public TFXItemReceiver {
public:
    void AddItem(int32_t kind, bool passive, TVec2 position) override {
        // For example, kind 0x2000 handed over active at (540, 360) becomes "item 8192 active
        // 540,360".
        lines.push_back("item " + std::to_string(kind) + (passive ? " passive " : " active ") + Point(position));
    }
    void AddBonusStar(int32_t groupSize, int32_t index, int32_t table, bool passive, TVec2 position) override {
        lines.push_back("star " + std::to_string(groupSize) + "/" + std::to_string(index) + " table " +
                        std::to_string(table) + (passive ? " passive " : " active ") + Point(position));
    }
    // The cast cuts the fraction off, so an image that stops at 539.9 would read 539 and fail the
    // comparison.
    static std::string Point(TVec2 p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
    std::vector<std::string> lines;
};

// Keeps the ghosts in an owner of its own, so a test can tell those given to the mini-game from
// those given to the level's owner.
class FakeMiniGame : public TFXMiniGameReceiver {
public:
    void AddEffect(TFXGameEffect* effect) override { ghosts.AddEffect(effect); }
    void AddScore(int32_t piasters) override { score += piasters; }
    void OnObjectCollected() override { ++collected; }
    EffectOwner ghosts;
    int score = 0;
    int collected = 0;
};

class GameEffectsTest : public qzgametest::GameAssetTree {
protected:
    // The files are added before Mount, and the global objects are created after it. A test that
    // adds files of its own has to mount again.
    void SetUp() override {
        GameAssetTree::SetUp();
        Add("config/fx_params.xml", kLevelParams);
        Add("config/minigame/fx_params.xml", kMiniGameParams);
        // Three scripts for three outcomes: one that loads and runs, one that compiles but raises
        // while it loads, and one that does not compile.
        Add("fx/test/count.lua", "gSteps = 0\nfunction Update(seconds) gSteps = gSteps + 1 end\n");
        Add("fx/test/raise.lua", "error('raised at load')\n");
        Add("fx/test/broken.lua", "function Update( seconds\n");
        Mount();
        TGlobals::Create();
        TResourceManager::Create();
        TSpriteHolder::Create();
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(&m_tasks);
        TFXHandOver::SetLevelEffects(&m_owner);
        // Updates the timers once while the test's clock stands, so that the first Frame of a test
        // is measured from here.
        TGlobals::GetInstance()->UpdateTimers();
    }
    void TearDown() override {
        // The effects go first, while the timers, the sprite holder and the mounted files they may
        // use still exist. The owner is withdrawn after that, because it is a member of the
        // fixture and the hand-over would otherwise keep a pointer to it past the test.
        m_owner.Clear();
        TFXHandOver::ClearLevelEffects(&m_owner);
        // The task list is a fixture member too, so it is withdrawn before its tasks are deleted
        // and before it goes away itself.
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
        m_tasks.DeleteAll();
        TSpriteHolder::Destroy();
        GameAssetTree::TearDown();
    }

    // One frame of both timers.
    void Frame(uint32_t ms = 16) {
        // The clock moves first and the timers then read it, so an effect updated after this sees
        // exactly this step, 0.016 s by default. Effects are not updated here: each test calls
        // Update itself and can look at the state in between.
        m_now += ms;
        TGlobals::GetInstance()->UpdateTimers();
    }
    // An element parsed from the text, kept for the test.
    const TiXmlElement* Element(const std::string& text) {
        // An element belongs to its document, so the documents are kept until the fixture goes.
        // They are held by pointer, which keeps them in place when the vector grows. A text
        // without a root element gives null.
        auto& doc = m_docs.emplace_back(std::make_unique<TiXmlDocument>());
        doc->Parse(text.c_str());
        return doc->RootElement();
    }
    // Frame moves both timers, but each is paused on its own. Pausing one and watching whether an
    // effect goes on shows which of the two it follows.
    static TTimer& UITimer() { return TGlobals::GetInstance()->GetUITimer(); }
    static TTimer& GameTimer() { return TGlobals::GetInstance()->GetGameTimer(); }

    OC50::TTaskList m_tasks;
    EffectOwner m_owner;
    std::vector<std::unique_ptr<TiXmlDocument>> m_docs;
};

// Counts its hooks with the frame they ran in.
class RecordedTimedEffect : public TFXTimedEffect {
public:
    // Log and frame are kept by reference and must outlive the effect. The frame is read when a
    // hook runs, so the caller's loop counter gives the number without being passed again.
    RecordedTimedEffect(const TiXmlElement* element, std::string& log, const int& frame)
        : TFXTimedEffect(element), m_log(log), m_frame(frame) {}
    void OnStart() override {
        TFXTimedEffect::OnStart();
        m_log += "S" + std::to_string(m_frame) + " ";
    }
    void OnFinish() override {
        TFXTimedEffect::OnFinish();
        m_log += "F" + std::to_string(m_frame) + " ";
    }

private:
    std::string& m_log;
    const int& m_frame;
};

// Each row runs 12 frames and compares the whole log, such as "S4 F7 ". A hook that ran twice, in
// the wrong order or a frame late would change that text.
TEST_F(GameEffectsTest, TimedEffectStartsAndFinishesOnceOnTheUITimer) {
    struct Case {
        const char* name;
        const char* element;
        bool uiPaused;
        // In the row with a delay below 0 this is 5, well after the expected end. If the effect
        // were still waiting by then, the skip would let it start late and the log would begin
        // with S5 instead of S1. The row with a duration below 0 uses endAt 8 in the same way.
        int skipAt;   // SkipDelay before this frame's update, 0 never
        int endAt;    // EndNow before this frame's update
        const char* expected;
    };
    // The first row in full: after the start in frame 4 the duration of 0.04 s falls to 0.024 and
    // 0.008 and passes 0 in frame 7. In the last row a duration of 1 s outlasts the 12 frames
    // (0.192 s), so no F is expected.
    const Case cases[] = {
        // 0.05 s: 0.034, 0.018, 0.002, then below 0 in frame 4.
        {"delay then duration", "<e start_delay='0.05' duration='0.04'/>", false, 0, 0, "S4 F7 "},
        {"zero delay starts at once", "<e start_delay='0' duration='0.016'/>", false, 0, 0, "S1 F2 "},
        // 0 - 0 is 0 or less, and OnFinish runs once although the duration stays on 0.
        {"zero delay and duration while the UI stands", "<e start_delay='0' duration='0'/>", true, 0, 0, "S1 F2 "},
        // A file's times below 0 read 0 (named): they would wait for good.
        {"negative delay reads 0", "<e start_delay='-1' duration='0.01'/>", false, 5, 0, "S1 F2 "},
        {"negative duration reads 0", "<e duration='-1'/>", false, 0, 8, "S1 F2 "},
        {"missing values read 0", "<e/>", false, 0, 0, "S1 F2 "},
        {"no element", nullptr, false, 0, 0, "S1 F2 "},
        {"nan and inf read 0", "<e start_delay='nan' duration='inf'/>", false, 0, 0, "S1 F2 "},
        {"a delay of -1e30 reads 0", "<e start_delay='-1e30' duration='1'/>", false, 0, 0, "S1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        // Declared outside the loop because the effect holds a reference to it. The loop below
        // assigns this variable and must not declare one of its own.
        int frame = 0;
        RecordedTimedEffect effect(c.element ? Element(c.element) : nullptr, log, frame);
        if (c.uiPaused)
            UITimer().SetPaused(true);
        for (frame = 1; frame <= 12; ++frame) {
            Frame();
            if (frame == c.skipAt)
                effect.SkipDelay();
            if (frame == c.endAt)
                effect.EndNow();
            const bool startedBefore = effect.IsStarted();
            effect.Update();
            // The duration never counts in the frame the effect starts.
            if (!startedBefore && effect.IsStarted()) {
                EXPECT_FALSE(effect.IsFinished()) << frame;
            }
        }
        if (c.uiPaused)
            UITimer().SetPaused(false);
        EXPECT_EQ(c.expected, log);
        // Being done has to agree with the finish hook having run, also for the row that is still
        // running after the last frame.
        EXPECT_EQ(log.find('F') != std::string::npos, effect.IsDone());
    }
}

// The control point lies beside the middle of the way, at a distance of steepness times length.
// From (100,300) to (300,300) the length is 200, so 0.5 puts it 100 px above the middle (200,300),
// at (200,200), and -0.25 puts it 50 px below, at (200,350).
TEST_F(GameEffectsTest, CurveBendsUpForEveryWayAndFliesStraightWithoutSteepness) {
    struct Case {
        const char* name;
        TVec2 start, end;
        float steepness;
        TVec2 control;
    };
    const Case cases[] = {
        {"to the right bends up", {100, 300}, {300, 300}, 0.5f, {200, 200}},
        {"to the left bends up", {300, 300}, {100, 300}, 0.5f, {200, 200}},
        {"down bends right", {100, 100}, {100, 300}, 0.5f, {200, 200}},
        {"up bends left", {100, 300}, {100, 100}, 0.5f, {0, 200}},
        {"no steepness is straight", {100, 300}, {300, 300}, 0.0f, {200, 300}},
        {"negative steepness bends down", {100, 300}, {300, 300}, -0.25f, {200, 350}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "<e speed='1000' steepness='" + std::to_string(c.steepness) + "'/>";
        TFXMoveImage image(Element(text), "game/coin_gold", c.start, c.end, 0.0f);
        EXPECT_NEAR(c.control.x, image.GetControlPoint().x, 1e-3f);
        EXPECT_NEAR(c.control.y, image.GetControlPoint().y, 1e-3f);
        // Halfway along a quadratic curve the weights are a quarter for each end and a half for
        // the control point. For the first row that gives y = 600/4 + 200/2 = 250, half the height
        // of the control point above the straight line.
        const TVec2 half = image.CurvePoint(0.5f);
        EXPECT_NEAR((c.start.x + c.end.x) / 4 + c.control.x / 2, half.x, 1e-3f);
        EXPECT_NEAR((c.start.y + c.end.y) / 4 + c.control.y / 2, half.y, 1e-3f);
        // It flies the way at 1000 px/s: 200 px in 12.5 frames.
        int frames = 0;
        while (!image.IsDone() && frames < 100) {
            Frame();
            image.Update();
            ++frames;
        }
        // The time comes from the straight distance and not from the longer curve, so the bent
        // rows and the straight one take the same 0.2 s: 12.5 frames, rounded up to 13.
        EXPECT_EQ(13, frames);
        // An arrived image hides itself, so it is not drawn in the time before its owner deletes
        // it.
        EXPECT_EQ(0.0f, image.GetSprite()->GetDrawSpec().alpha);
    }
}

TEST_F(GameEffectsTest, MovingImageScalesToItsEndScaleExactlyTurnsAndStandsStillWhileTheGamePauses) {
    // 200 px at 400 px/s, after a start delay of 0.03 s.
    const TiXmlElement* params = Element("<e speed='400' start_scale='0.3' end_scale='1.7' steepness='0.25' "
                                         "angle_per_sec='2' moutin_delay='1'/>");
    // The first frame leaves 0.014 s of the delay and the second takes it below 0. That second
    // frame also flies its full 0.016 s: 6.4 px of way and 0.032 of turn.
    TFXMoveImage image(params, "game/coin_gold", TVec2(100, 300), TVec2(300, 300), 0.03f);
    EXPECT_EQ(0.0f, image.GetSprite()->GetDrawSpec().alpha);
    Frame();
    image.Update();
    EXPECT_FALSE(image.IsStarted());
    Frame();
    image.Update();
    // The flight begins in the frame the delay runs out.
    EXPECT_TRUE(image.IsStarted());
    EXPECT_EQ(1.0f, image.GetSprite()->GetDrawSpec().alpha);
    // The bend lies across the way, so x tells the distance flown.
    EXPECT_NEAR(100 + 400 * 0.016f, image.GetPosition().x, 1e-3f);
    EXPECT_NEAR(2 * 0.016f, DrawnAngle(image.GetSprite()), 1e-5f);
    // The whole flight lasts 0.5 s and turns by about 1 radian. That is below pi, so the angle
    // read from the matrix does not wrap and can be compared with this one at the end.
    const float firstAngle = DrawnAngle(image.GetSprite());

    GameTimer().SetPaused(true);
    const TVec2 held = image.GetPosition();
    for (int i = 0; i < 5; ++i) {
        Frame();
        image.Update();
    }
    // Compared exactly: a paused timer gives a step of 0, so the position may not change in its
    // last bit either.
    EXPECT_EQ(held.x, image.GetPosition().x);
    EXPECT_EQ(held.y, image.GetPosition().y);
    GameTimer().SetPaused(false);

    float lastScale = image.GetScale();
    int frames = 0;
    while (!image.IsDone() && frames < 100) {
        Frame();
        image.Update();
        // The scale may stand still between two frames but neither shrink nor pass its end value,
        // not even in the last frame, whose step can reach beyond the arrival.
        EXPECT_GE(image.GetScale(), lastScale);
        EXPECT_LE(image.GetScale(), 1.7f);
        lastScale = image.GetScale();
        ++frames;
    }
    ASSERT_TRUE(image.IsDone());
    // Exact and not near: a sum such as 0.3 plus a rounded 1.4 could miss 1.7 by a bit, and the
    // image has to end on the given value itself.
    EXPECT_EQ(1.7f, image.GetScale());
    // The transform holds the scale and the turn: its first row's length is the scale.
    const OC50::TMat3& m = image.GetSprite()->GetDrawSpec().matrix;
    EXPECT_NEAR(1.7f, std::hypot(m[0].x, m[0].y), 1e-5f);
    // The second row must be the first turned by a quarter. That shows an even scale with a turn,
    // without shear or mirroring.
    EXPECT_NEAR(m[0].x, m[1].y, 1e-5f);
    EXPECT_NEAR(m[0].y, -m[1].x, 1e-5f);
    // It kept turning after the pause.
    EXPECT_GT(DrawnAngle(image.GetSprite()), firstAngle + 0.1f);
    EXPECT_EQ(0.0f, image.GetSprite()->GetDrawSpec().alpha);
}

// Bad numbers from a file or a caller must still let the image end, since an owner waits for
// IsDone before it deletes an effect. Each row states how many frames that takes and which warning
// names the bad value.
TEST_F(GameEffectsTest, MovingImagesThatCouldNotArriveLandOnTheirEndPointAtOnce) {
    struct Case {
        const char* name;
        const char* element; // null: no element
        TVec2 start, end;
        float delay;
        int frames;          // frames until done
        const char* logged;  // a part of the one warning, or "" for none
        bool atEnd;          // false: past it, as a fast last frame leaves it (unseen)
    };
    const float nan = std::nanf("");
    // The row without an element still waits for its delay: 0.04 s falls to 0.024 and 0.008 and
    // below 0 in frame 3, where the image lands. In the row whose start is not a number, a speed
    // of 10000 covers 160 px in one frame, more than the way of about 112 px from the origin.
    const Case cases[] = {
        {"no speed", "<e speed='0' end_scale='2'/>", {0, 0}, {100, 50}, 0, 1,
         "\"speed\" is \"0\": its images land at once", true},
        {"speed nan", "<e speed='nan' end_scale='2'/>", {0, 0}, {100, 50}, 0, 1, "\"speed\" is \"nan\"", true},
        {"speed inf", "<e speed='inf' end_scale='2'/>", {0, 0}, {100, 50}, 0, 1, "\"speed\" is \"inf\"", true},
        {"no element, after its delay", nullptr, {0, 0}, {100, 50}, 0.04f, 3, "", true},
        {"a way too long to measure", "<e speed='100' end_scale='2'/>", {-3e38f, -3e38f}, {100, 50}, 0, 1,
         "no measurable way", true},
        {"no length", "<e speed='100' end_scale='2'/>", {100, 50}, {100, 50}, 0, 1, "", true},
        {"start not a number", "<e speed='10000' end_scale='2'/>", {nan, nan}, {100, 50}, nan, 1, "", false},
        {"a fast speed of -1e30", "<e speed='-1e30' end_scale='2' steepness='1e30'/>", {0, 0}, {100, 50}, 0, 1,
         "\"speed\" is \"-1e30\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row as a level of its own: its lines are written once a level.
        ClearWarningsOnce();
        // The log is shared by the rows, so each looks only at what was written after this point.
        const size_t logBefore = Log().size();
        FakeItems items;
        TFXHandOver::SetLevelItems(&items);
        int frames = 0;
        {
            // A drop hands its item over on arrival, so a missing element still leaves it.
            TFXMoveImage image(c.element ? Element(c.element) : nullptr, "game/coin_gold", c.start, c.end, c.delay);
            while (!image.IsDone() && frames < 50) {
                Frame();
                image.Update();
                ++frames;
            }
            EXPECT_EQ(c.frames, frames);
            if (c.atEnd) {
                EXPECT_EQ(100.0f, image.GetPosition().x);
                EXPECT_EQ(50.0f, image.GetPosition().y);
            }
            // Without an element no end scale was given, so there is nothing to compare.
            if (c.element) {
                EXPECT_EQ(2.0f, image.GetScale());
            }
            const OC50::TMat3& m = image.GetSprite()->GetDrawSpec().matrix;
            // Whatever was put in, even a start that is not a number or a steepness of 1e30, the
            // matrix handed to drawing has to hold finite numbers.
            for (int row = 0; row < 3; ++row)
                EXPECT_TRUE(std::isfinite(m[row].x) && std::isfinite(m[row].y)) << row;
        }
        // The receiver lives in this row alone, so it is withdrawn before the row ends. The image
        // above has already been destroyed by then, so it had a receiver for its whole life.
        TFXHandOver::ClearLevelItems(&items);
        const std::string log = Log().substr(logBefore);
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    }
    // A negative speed flies as its size does.
    TFXMoveImage backwards(Element("<e speed='-300'/>"), "game/coin_gold", TVec2(0, 0), TVec2(100, 0), 0);
    // Both images get the same updates and are compared exactly in each frame. 100 px at 300 px/s
    // take a third of a second, 20.8 frames, so both arrive in frame 21.
    TFXMoveImage forwards(Element("<e speed='300'/>"), "game/coin_gold", TVec2(0, 0), TVec2(100, 0), 0);
    int frames = 0;
    while (!backwards.IsDone() && frames < 100) {
        Frame();
        backwards.Update();
        forwards.Update();
        ++frames;
        EXPECT_EQ(forwards.GetPosition().x, backwards.GetPosition().x);
    }
    EXPECT_EQ(21, frames);
    EXPECT_TRUE(forwards.IsDone());
}

// Ghosts are counted by the owner's counter. The owner is not updated here, so they stay as they
// were made and the newest is the last in the list.
TEST_F(GameEffectsTest, TrailLeavesGhostsAtItsCadenceWithTheImagesAngleAndScale) {
    struct Case {
        const char* name;
        const char* delay;
        bool paused;
        int ghosts;
    };
    // 24 frames of flight (the way is long enough).
    const Case cases[] = {
        {"every 0.05 s: every fourth frame", "0.05", false, 6},
        {"0: one a frame", "0", false, 24},
        {"-5: one a frame, no more", "-5", false, 24},
        {"nan reads 0", "nan", false, 24},
        {"the game paused: none", "0", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each row starts the count at 0. It dies with the row, so the fixture's
        // owner is put back at the end of the loop body.
        EffectOwner owner;
        TFXHandOver::SetLevelEffects(&owner);
        const std::string text = std::string("<e speed='100' start_scale='1' end_scale='0.5' angle_per_sec='1' "
                                             "moutin_delay='") + c.delay + "'/>";
        // At 100 px/s the 24 frames cover 38.4 px of 1000, so no row reaches the end and each
        // frame counts as flight.
        TFXMoveImage image(Element(text), "game/coin_gold", TVec2(0, 0), TVec2(1000, 0), 0);
        if (c.paused)
            GameTimer().SetPaused(true);
        for (int frame = 0; frame < 24; ++frame) {
            Frame();
            // Angle and scale are read before the update, because the ghost is made from the
            // image's state before it moves. Reading them afterwards would compare with values one
            // frame too new.
            const float angle = DrawnAngle(image.GetSprite());
            const float scale = image.GetScale();
            const int before = owner.Added();
            image.Update();
            if (owner.Added() > before) {
                // The ghost is the image as it stood before this frame's move.
                auto* ghost = dynamic_cast<TFXMoution*>(owner.At(owner.Count() - 1));
                ASSERT_NE(ghost, nullptr);
                EXPECT_EQ(angle, DrawnAngle(ghost->GetSprite()));
                EXPECT_EQ(scale, ghost->GetScale());
                EXPECT_EQ(1.0f, ghost->GetAlpha());
                EXPECT_EQ(TFXMoution::kAdditiveBlend, ghost->GetSprite()->GetDrawSpec().blendMode);
            }
        }
        if (c.paused)
            GameTimer().SetPaused(false);
        EXPECT_EQ(c.ghosts, owner.Added());
        TFXHandOver::SetLevelEffects(&m_owner);
    }
    // A ghost lives 1/12 s and shrinks by a twelfth meanwhile: 6 frames of 16 ms.
    TFXMoution ghost("game/coin_gold", TVec2(5, 6), 0.5f, 12.0f, 1.0f, 1.0f);
    int frames = 0;
    while (!ghost.IsDone() && frames < 20) {
        Frame();
        ghost.Update();
        ++frames;
    }
    // The alpha loses 12 x 0.016 = 0.192 a frame. Five frames leave 0.04, and the sixth would go
    // below 0 and is held at 0.
    EXPECT_EQ(6, frames);
    EXPECT_EQ(0.0f, ghost.GetAlpha());
    // The scale loses 0.016 in each of the six whole frames, which makes 0.904.
    EXPECT_NEAR(1.0f - 6 * 0.016f, ghost.GetScale(), 1e-5f);
    // Without an owner a ghost goes at once.
    TFXHandOver::SetLevelEffects(nullptr);
    TFXMoveImage alone(Element("<e speed='100' moutin_delay='0'/>"), "game/coin_gold", TVec2(0, 0), TVec2(100, 0), 0);
    // Counted after the image itself was made, so a difference could come only from the ghost of
    // the next update. An equal count shows that the ghost's sprite was freed and not left behind.
    const int32_t sprites = OC50::TSprite::GetLiveCount();
    Frame();
    alone.Update();
    EXPECT_EQ(sprites, OC50::TSprite::GetLiveCount());
    TFXHandOver::SetLevelEffects(&m_owner);
}

TEST_F(GameEffectsTest, ArrivedImagesHandTheirResultOverAndThoseDeletedOnTheWayNothing) {
    FakeItems items;
    TFXHandOver::SetLevelItems(&items);
    // Takes ownership, flies the effect until it is done or 200 frames (3.2 s) have passed, and
    // deletes it on return. A hand-over made as late as the deletion would therefore still be
    // recorded before the next flight starts.
    auto fly = [&](TFXGameEffect* effect) {
        std::unique_ptr<TFXGameEffect> owned(effect);
        for (int frame = 0; frame < 200 && !owned->IsDone(); ++frame) {
            Frame();
            owned->Update();
        }
        EXPECT_TRUE(owned->IsDone());
    };
    fly(new TFXDropItem("game/coin_gold", TVec2(500, 300), TVec2(540, 360), 0x2000, false, 0));
    fly(new TFXProduceItem("game/coin_gold", TVec2(500, 300), TVec2(600, 300), 0x3000, true, 0.1f));
    fly(new TFXDropStar("game/star01", TVec2(500, 300), TVec2(480, 360), 3, 1, true, 0));
    fly(new TFXProduceStar("game/star01", TVec2(500, 300), TVec2(200, 200), 3, 2, 4, false, 0));
    // Deleted on the way: nothing.
    {
        // One frame leaves it far from its end 1000 px away. Leaving the scope then deletes it in
        // flight, and a hand-over here would show as a fifth line below.
        TFXDropItem cut("game/coin_gold", TVec2(0, 0), TVec2(1000, 0), 0x2000, false, 0);
        Frame();
        cut.Update();
    }
    TFXHandOver::ClearLevelItems(&items);
    // No item holder: nothing, and no crash.
    fly(new TFXDropItem("game/coin_gold", TVec2(500, 300), TVec2(540, 360), 0x2000, false, 0));
    // The kinds appear in decimal, 0x2000 as 8192 and 0x3000 as 12288. A dropped star has no table
    // to pass and reports -1, while the produced one passes on its 4.
    EXPECT_EQ((std::vector<std::string>{"item 8192 active 540,360", "item 12288 passive 600,300",
                                        "star 3/1 table -1 passive 480,360", "star 3/2 table 4 active 200,200"}),
              items.lines);
}

TEST_F(GameEffectsTest, MiniGameImagesGiveItsGhostsFruitAndPiastersAndNothingWithoutOne) {
    auto fly = [&](TFXMoveImage* effect) {
        std::unique_ptr<TFXMoveImage> owned(effect);
        for (int frame = 0; frame < 200 && !owned->IsDone(); ++frame) {
            Frame();
            owned->Update();
        }
        EXPECT_TRUE(owned->IsDone());
    };
    FakeMiniGame game;
    TFXHandOver::SetMiniGame(&game);
    // Remembered so that the check after the flights can show that no ghost went to the level's
    // owner while a mini-game was set.
    const int levelGhosts = m_owner.Added();
    fly(new TFXMiniGameThrowAwayObject("minigame/fruit01", TVec2(0, 0), TVec2(100, 0), 0));
    const int throwGhosts = game.ghosts.Added();
    fly(new TFXMiniGameCollectObject("minigame/fruit01", TVec2(0, 0), TVec2(100, 0), 0.05f));
    fly(new TFXMiniGameCollectPiaster("game/piaster", TVec2(0, 0), TVec2(100, 0)));
    // The three flights split the results: the collected fruit counts an object, the piaster adds
    // 1 to the score, and the thrown away object adds to neither.
    EXPECT_EQ(1, game.score);
    EXPECT_EQ(1, game.collected);
    // 100 px at 500 px/s: 13 frames, a ghost each.
    EXPECT_EQ(13, throwGhosts);
    // Three flights of 13 ghosts each. The 0.05 s delay of the second flight adds none, since the
    // trail begins with the flight.
    EXPECT_EQ(39, game.ghosts.Added());
    EXPECT_EQ(levelGhosts, m_owner.Added());
    // Deleted on the way: nothing.
    delete new TFXMiniGameCollectPiaster("game/piaster", TVec2(0, 0), TVec2(100, 0));
    EXPECT_EQ(1, game.score);
    TFXHandOver::ClearMiniGame(&game);
    // No mini-game running: nothing reaches the old one.
    fly(new TFXMiniGameCollectPiaster("game/piaster", TVec2(0, 0), TVec2(100, 0)));
    fly(new TFXMiniGameCollectObject("minigame/fruit01", TVec2(0, 0), TVec2(100, 0), 0));
    EXPECT_EQ(1, game.score);
    EXPECT_EQ(1, game.collected);
    // Still 39: the two flights after the mini-game was withdrawn left their trails elsewhere.
    EXPECT_EQ(39, game.ghosts.Added());
}

TEST_F(GameEffectsTest, FlyingImageAndTextRiseFadeAndEndNearThreeSecondsOnTheUITimer) {
    // The position in this style is there to be overridden: the texts must stand at the point
    // given to them and not at 7,9.
    const TiXmlElement* style = Element("<text_item_collect w='100' h='30' size='20' pos='7,9'/>");
    TFXFlyImage image(TVec2(200, 500), nullptr);
    image.SetScale(0.5f);
    TFXFlyText up(TVec2(200, 500), style, "+25", -1);
    TFXFlyText down(TVec2(200, 500), style, "+25", 1);
    ASSERT_TRUE(up.GetSprite());
    EXPECT_EQ(TFXFlyText::kSpriteLayer, up.GetSprite()->GetLayer());
    EXPECT_EQ(OC50::TTextSprite::kAlignCenter | OC50::TTextSprite::kAlignVCenter, up.GetSprite()->GetAlignment());
    // The style's own place gives way.
    EXPECT_EQ(200.0f, up.GetSprite()->GetDrawSpec().matrix[2].x);
    EXPECT_EQ(0.0f, up.GetSprite()->GetDrawSpec().alpha);
    // The scale is in the matrix at once, before the first update.
    EXPECT_EQ(0.5f, image.GetSprite()->GetDrawSpec().matrix[0].x);

    // The game pause does not stop them.
    GameTimer().SetPaused(true);
    struct Sample {
        int frame;
        int phase;
        float alpha;
    };
    // 16 ms frames: alpha 0.16 a frame to 1 in frame 7; held 1 s (63 frames); then 3 alpha a
    // second for 2 s.
    const Sample samples[] = {{1, 0, 0.16f}, {6, 0, 0.96f}, {7, 1, 1.0f}, {69, 1, 1.0f}, {70, 2, 1.0f},
                              {71, 2, 0.952f}, {80, 2, 0.52f}, {91, 2, 0.0f}, {150, 2, 0.0f}};
    // The samples are in rising frame order, so one index walks through them as the frames pass.
    // The check after the loop that the index reached the end shows that none was missed.
    size_t next = 0;
    int frame = 0;
    while (!image.IsDone() && frame < 400) {
        Frame();
        ++frame;
        image.Update();
        up.Update();
        down.Update();
        // Image and text must end in the same frame, or one would outlast the other where they are
        // shown together.
        EXPECT_EQ(image.IsDone(), up.IsDone());
        if (next < std::size(samples) && samples[next].frame == frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(samples[next].phase, image.GetFade().GetPhase());
            EXPECT_NEAR(samples[next].alpha, image.GetFade().GetAlpha(), 1e-4f);
            EXPECT_NEAR(samples[next].alpha, up.GetSprite()->GetDrawSpec().alpha, 1e-4f);
            ++next;
        }
    }
    GameTimer().SetPaused(false);
    EXPECT_EQ(std::size(samples), next);
    // The alpha is 0 from frame 91, but the effect ends with its phase. The last one starts in
    // frame 70 and lasts 2 s, 125 frames, so the end comes near frame 195, at 3.12 s.
    EXPECT_NEAR(3.1f, float(frame) * 0.016f, 0.05f);
    EXPECT_FALSE(image.GetSprite()->IsVisible());
    EXPECT_FALSE(up.GetSprite()->IsVisible());
    // 40 px a second, up for the image and the text with direction -1, down with +1.
    const float moved = 40.0f * 0.016f * float(frame);
    EXPECT_NEAR(500.0f - moved, image.GetPosition().y, 0.01f);
    EXPECT_NEAR(500.0f - moved, up.GetPosition().y, 0.01f);
    EXPECT_NEAR(500.0f + moved, down.GetPosition().y, 0.01f);
    EXPECT_EQ(image.GetPosition().y, image.GetSprite()->GetDrawSpec().matrix[2].y);

    // A long first frame (0.1 s) fades in at once and holds from the next.
    TFXFlyImage quick(TVec2(0, 0), nullptr);
    Frame(100);
    quick.Update();
    EXPECT_EQ(1.0f, quick.GetFade().GetAlpha());
    EXPECT_EQ(TFxFlyFade::kHold, quick.GetFade().GetPhase());

    // Sinking image with a text: the three sprites move and fade as one.
    TFXFlyTextImage sinking(TVec2(10, 100), nullptr, style, "x2", nullptr);
    Frame();
    sinking.Update();
    // Without a direction argument this one sinks: 0.64 px in one frame, to y 100.64.
    EXPECT_NEAR(100.0f + 40 * 0.016f, sinking.GetPosition().y, 1e-4f);
    const OC50::TTextSpritePtr text = qzgametest::DrawnChildOf<OC50::TTextSprite>(sinking.GetSprite());
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("x2", qzgametest::TextShown(text));
    // Text and second image are children of the first sprite, so moving or fading that one sprite
    // carries them along.
    EXPECT_EQ(sinking.GetSprite().get(), text->GetParent());
    EXPECT_EQ(sinking.GetSprite().get(), sinking.GetSecondSprite()->GetParent());
}

TEST_F(GameEffectsTest, TextEffectsWithoutAStyleAreDoneAtOnceWithOneWarning) {
    const size_t before = Log().size();
    TFXFlyText text(TVec2(0, 0), nullptr, "+5", -1);
    TFXDebugText debug(nullptr, "debug", 3.0f);
    TFXPulseText pulse(TVec2(0, 0), nullptr, "pulse", 1, 1, 1, 1);
    TFXFlyTextImage both(TVec2(0, 0), nullptr, nullptr, "both", nullptr);
    TFXFlyGraphics graphics(TVec2(0, 0), Element("<fx_combo_2x speed='10'/>"));
    TFXFlyGraphics none(TVec2(0, 0), nullptr);
    std::vector<TFXGameEffect*> all{&text, &debug, &pulse, &both, &graphics, &none};
    for (TFXGameEffect* effect : all) {
        // Done before any update, so an owner deletes it in its next pass. The Update that follows
        // must do no harm although there is no sprite to move.
        EXPECT_TRUE(effect->IsDone());
        effect->Update();
        EXPECT_TRUE(effect->IsDone());
    }
    const std::string log = Log().substr(before);
    for (const char* line : {"Warning: TFXFlyText: no text style for \"+5\"", "Warning: TFXDebugText: no text style",
                             "Warning: TFXPulseText: no text style", "Warning: TFXFlyTextImage: no text style",
                             "fx_combo_2x <fx_combo_2x speed=\"10\"/>: has no \"graphics\"; not shown",
                             "Warning: TFXFlyGraphics: no element; not shown"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    size_t lines = 0;
    // Counts the warnings as well as looking for them: one for each of the six effects, also for
    // the text image, which lacks both its pictures and its style. Searching on from one place
    // after the last find keeps the same one from being counted twice.
    for (size_t at = log.find("Warning"); at != std::string::npos; at = log.find("Warning", at + 1))
        ++lines;
    EXPECT_EQ(6u, lines);
}

TEST_F(GameEffectsTest, FlyingGraphicsFloatsItsWayFadesAfterItsFlightAndEndsHidden) {
    // The y axis points down the screen, so up is -1.
    EXPECT_EQ(-1.0f, TFXFlyGraphics::ParseDirection("up"));
    EXPECT_EQ(1.0f, TFXFlyGraphics::ParseDirection("down"));
    struct Case {
        const char* name;
        const char* attributes;
        float y;       // after the last frame
        int frames;    // until done
    };
    // Fade in 0.04 s (3 frames), a flight of 0.152 s (10 frames), fade out 0.024 s (2 frames),
    // hidden found the frame after: 15 frames at 80 px/s.
    const float step = 80 * 0.016f;
    // The graphics moves through both fades as well as the flight: 15 frames of 1.28 px make 19.2
    // px, so up ends at 280.8. In the last row the held speed keeps its sign, so "down" with a
    // negative speed goes up, 960 px in 6 frames.
    const Case cases[] = {
        {"up", "direction='up' speed='80' time_fly='0.152'", 300.0f - step * 15, 15},
        {"down", "direction='down' speed='80' time_fly='0.152'", 300.0f + step * 15, 15},
        {"UP is no direction", "direction='UP' speed='80' time_fly='0.152'", 300.0f, 15},
        {"empty is no direction", "direction='' speed='80' time_fly='0.152'", 300.0f, 15},
        {"missing", "speed='80' time_fly='0.152'", 300.0f, 15},
        {"time_fly -1 fades out once shown", "direction='up' speed='80' time_fly='-1'", 300.0f - step * 6, 6},
        {"nan speed and time", "direction='up' speed='nan' time_fly='nan'", 300.0f, 6},
        {"speed -1e30 is held to the fastest", "direction='down' speed='-1e30' time_fly='0'",
         300.0f - 10000.0f * 0.016f * 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("<fx ") + c.attributes +
                                 "><graphics alpha_fade_in_time='0.04' alpha_fade_out_time='0.024'/></fx>";
        TFXFlyGraphics fly(TVec2(400, 300), Element(text));
        ASSERT_NE(fly.GetGraphics(), nullptr);
        EXPECT_EQ(TFXFlyGraphics::kGraphicsLayer, fly.GetGraphics()->GetLayer());
        EXPECT_EQ(TGraphics::kAlphaFadeIn, fly.GetGraphics()->GetAlphaState());
        int frames = 0;
        while (!fly.IsDone() && frames < 100) {
            Frame();
            fly.Update();
            ++frames;
        }
        EXPECT_EQ(c.frames, frames);
        // The tolerance grows with the distance, because a sum of large float steps is less exact:
        // about 0.008 at y -660 against 0.004 near 300.
        EXPECT_NEAR(c.y, fly.GetPosition().y, std::fabs(c.y) * 1e-5f + 1e-3f);
        EXPECT_TRUE(fly.GetGraphics()->IsHidden());
        EXPECT_EQ(fly.GetPosition().y, fly.GetGraphics()->GetPosition().y);
    }
}

TEST_F(GameEffectsTest, DebugPulseAndAnimationEffectsFollowTheirTimers) {
    const TiXmlElement* style = Element("<text_debug w='300' h='20' pos='20,700'/>");
    struct DebugCase {
        float seconds;
        bool paused;
        int frames;
    };
    // 3 s: done in the first frame past it (188 x 16 ms); 0 s: the first frame with time; with
    // the UI standing never.
    const DebugCase debugCases[] = {{3.0f, false, 188}, {0.0f, false, 1}, {0.0f, true, 0}, {NAN, false, 1}};
    for (const DebugCase& c : debugCases) {
        SCOPED_TRACE(c.seconds);
        TFXDebugText debug(style, "Tips trophie counter set to 1000", c.seconds);
        EXPECT_EQ(TFXDebugText::kSpriteLayer, debug.GetSprite()->GetLayer());
        // At the style's place.
        EXPECT_EQ(700.0f, debug.GetSprite()->GetDrawSpec().matrix[2].y);
        if (c.paused)
            UITimer().SetPaused(true);
        int frames = 0;
        while (!debug.IsDone() && frames < 300) {
            Frame();
            debug.Update();
            ++frames;
        }
        if (c.paused)
            UITimer().SetPaused(false);
        EXPECT_EQ(c.frames == 0 ? 300 : c.frames, frames);
    }

    struct FadeCase {
        const char* name;
        float fadeIn, fadeOut;
        int inFrames, outFrames;
    };
    // The frame counts are the times divided by 0.016, rounded up: 0.072 gives 4.5 and so 5, and
    // 0.04 gives 2.5 and so 3. Times of 0, below 0 or not a number take one frame.
    const FadeCase fades[] = {
        {"0.072 s in, 0.04 s out", 0.072f, 0.04f, 5, 3},
        {"no fade times", 0.0f, 0.0f, 1, 1},
        {"negative and nan", -1.0f, NAN, 1, 1},
    };
    for (const FadeCase& c : fades) {
        SCOPED_TRACE(c.name);
        TFXPulseText pulse(TVec2(512, 200), style, "Level 3", 2.0f, 5.0f, c.fadeIn, c.fadeOut);
        TFXAnimation animation(TVec2(512, 200), "fx/banner", c.fadeIn, c.fadeOut);
        int frames = 0;
        // The text's state alone drives the loop. The animation gets the same updates, and the
        // check after the loop shows that it was fully shown by the same frame.
        while (pulse.GetState() == TFXPulseText::kFadeIn && frames < 50) {
            Frame();
            pulse.Update();
            animation.Update();
            ++frames;
            // With a fade time of 0 a plain division would give infinity or not a number, so the
            // alpha is checked in each frame and not just at the end.
            EXPECT_TRUE(std::isfinite(pulse.GetAlpha()) && pulse.GetAlpha() >= 0.0f);
        }
        EXPECT_EQ(c.inFrames, frames);
        EXPECT_EQ(TFXAnimation::kShown, animation.GetState());
        EXPECT_EQ(1.0f, pulse.GetSprite()->GetDrawSpec().alpha);
        // The pulse swings about the base height by speed x amplitude.
        for (int i = 0; i < 10; ++i) {
            Frame();
            pulse.Update();
            animation.Update();
        }
        EXPECT_NEAR(200.0f + 10.0f * std::cos(pulse.GetPhase()), pulse.GetSprite()->GetDrawSpec().matrix[2].y, 1e-3f);
        // Ten frames at speed 2 make 0.32. The frames of the fade in are not in that sum, so the
        // swing starts once the text is fully shown. Its height is then 200 + 10 x cos(0.32),
        // about 209.5.
        EXPECT_NEAR(2.0f * 0.016f * 10, pulse.GetPhase(), 1e-4f);
        // False clears; true fades out and ends.
        pulse.SetDone(false);
        animation.SetDone(false);
        EXPECT_FALSE(pulse.IsDone());
        pulse.SetDone(true);
        animation.SetDone(true);
        // Setting it done only begins the fade out. The effect reports done once that is over, so
        // an owner does not delete it while it can still be seen.
        EXPECT_FALSE(pulse.IsDone());
        frames = 0;
        while (!pulse.IsDone() && frames < 50) {
            Frame();
            pulse.Update();
            animation.Update();
            ++frames;
        }
        EXPECT_EQ(c.outFrames, frames);
        EXPECT_TRUE(animation.IsDone());
        EXPECT_FALSE(pulse.GetSprite()->IsVisible());
        EXPECT_EQ(0.0f, animation.GetSprite()->GetDrawSpec().alpha);
    }
    // On the game timer: the pause holds them.
    TFXPulseText held(TVec2(0, 0), style, "held", 1, 1, 0.05f, 0.05f);
    GameTimer().SetPaused(true);
    for (int i = 0; i < 10; ++i) {
        Frame();
        held.Update();
    }
    GameTimer().SetPaused(false);
    // The ten frames make 0.16 s, three times the fade in, so without the pause it would have been
    // fully shown by now.
    EXPECT_EQ(TFXPulseText::kFadeIn, held.GetState());
    // A phase past a whole turn starts again at 0.
    TFXPulseText fast(TVec2(0, 0), style, "fast", 400.0f, 0.01f, 0, 0);
    // The first frame completes a fade in of no length and leaves the phase at 0. The second adds
    // 400 x 0.016 = 6.4, just past a whole turn of 6.283, and the phase becomes 0 and not the
    // remaining 0.117.
    Frame();
    fast.Update();
    Frame();
    fast.Update();
    EXPECT_EQ(0.0f, fast.GetPhase());
}

TEST_F(GameEffectsTest, LuaEffectRunsOnTheGameClockAndEndsAtOnceWithoutAScript) {
    {
        TFXLuaEffect effect(100, 200, "fx/test/count.lua", 7);
        EXPECT_FALSE(effect.IsDone());
        EXPECT_EQ(7, effect.GetSprite()->GetLayer());
        EXPECT_EQ(200.0f, effect.GetSprite()->GetDrawSpec().matrix[2].y);
        // The shared task now runs on the game timer's clock: the pause stops it.
        TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek();
        ASSERT_NE(task, nullptr);
        Frame();
        EXPECT_EQ(GameTimer().GetClock()->GetTime(), task->GetTime());
        GameTimer().SetPaused(true);
        // The clock goes on by 50 ms below, so an equal time shows that the task reads the paused
        // game timer and not the clock itself.
        const uint32_t held = task->GetTime();
        Frame(50);
        EXPECT_EQ(held, task->GetTime());
        GameTimer().SetPaused(false);
        effect.Update();
        EXPECT_FALSE(effect.IsDone());
        // Set done with false, the particles still end.
        effect.SetDone(false);
        EXPECT_FALSE(effect.IsDone());
        // Ending takes two steps: the particle system is marked done at once, and the effect
        // reports done after its next update has seen that.
        EXPECT_TRUE(effect.GetSprite()->GetParticleSystem().IsDone());
        effect.Update();
        EXPECT_TRUE(effect.IsDone());
    }
    // A script that raises while it loads has run what came before, and ends at once: nothing
    // would ever end it.
    {
        const size_t before = Log().size();
        TFXLuaEffect raised(0, 0, "fx/test/raise.lua", 0);
        EXPECT_TRUE(raised.IsDone());
        EXPECT_TRUE(raised.GetSprite()->GetParticleSystem().IsDone());
        EXPECT_NE(Log().substr(before).find("Warning: TFXLuaEffect: \"fx/test/raise.lua\" raised a Lua error"),
                  std::string::npos)
            << Log().substr(before);
    }
    // An empty name, a file that is not there, a script that does not compile and a path that
    // leaves the tree share one outcome: done from the start, with a warning that quotes the name
    // as given.
    for (const char* script : {"", "fx/none.lua", "fx/test/broken.lua", "../outside.lua"}) {
        SCOPED_TRACE(script);
        const size_t before = Log().size();
        TFXLuaEffect effect(0, 0, script, 0);
        EXPECT_TRUE(effect.IsDone());
        const std::string log = Log().substr(before);
        EXPECT_NE(log.find(std::string("Warning: TFXLuaEffect: \"") + script + "\" did not load"), std::string::npos)
            << log;
    }
}

TEST_F(GameEffectsTest, TheSamplesMoodAndGatheringScriptsBurstOnceAndEndThemselves) {
    // Reads a file of the staged sample as it is, in binary so that its bytes are not changed. A
    // file that cannot be opened gives an empty text and no error here.
    auto staged = [](const std::string& name) {
        std::ifstream in(std::string(QZ_STAGE_DIR) + "/assets/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    const char* const scripts[] = {"fx/mood_up.lua", "fx/mood_down.lua", "fx/fruit01_gather.lua",
                                   "fx/fruit02_gather.lua"};
    Add("fx/burst", staged("fx/burst"));
    for (const char* script : scripts)
        Add(script, staged(script));
    // The fixture mounted the tree before these files were added, so it is mounted again to make
    // them visible.
    Mount();
    const size_t before = Log().size();
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        OC50::TLuaParticleSystem particles;
        ASSERT_TRUE(particles.LoadScript(script));
        int steps = 0;
        // The limit of 300 steps is 4.8 s, so a script that never ends itself fails the range
        // below and does not hang the test.
        while (!particles.IsDone() && steps < 300) {
            particles.Update(16);
            ++steps;
        }
        // The dots live 0.7 s; the last one gone, the script ends the effect.
        EXPECT_GT(steps * 16, 700);
        // Together the two bounds allow 44 to 62 steps, 704 to 992 ms: a full life of the dots and
        // then an end without a long wait.
        EXPECT_LT(steps * 16, 1000);
    }
    // Nothing at all may be logged by the four scripts, not even a line that is no warning.
    EXPECT_EQ(std::string(), Log().substr(before));
}

} // namespace gameeffectstest
