// The tutorial hints' bubble and the timed hints on the UI timer, counted in frames of 50 ms
// while the game is paused (which stops neither): the linear fade-in, a hide during it that
// turns the fade at the same opacity and a show that turns it back, fades of no length, the
// arrow's turn and bob per direction, the button's place (mirrored or not), the holder layer,
// bad values, and a timed hint's start and finish delays with and without a button. The button's
// window needs the running game: HintGameTest has it.
#include "core/foundation/TMat3.h"
#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "game/DrawnSprites.h"
#include "game/core/data/data_ranges.h"
#include "game/core/LevelFixture.h"
#include "game/core/runtime/TGlobals.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHint.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panelhinttest {

using qzgametest::LevelFixture;

// Half a second in, one out; the arrow bobs by pi times 2 pixels, half a turn a second.
constexpr const char* kHintLook =
    "<panel_hint button_pos='-60,18' arrow_move_distance='2' arrow_move_speed='3.1415927' fade_in_delay='0.5'"
    " fade_out_delay='1.0'><text_hint w='200' h='40' size='16' pos='40,-20'/></panel_hint>";
constexpr const char* kNoFadeLook =
    "<panel_hint button_pos='-60,18' arrow_move_distance='2' arrow_move_speed='3.1415927'/>";

class PanelHintTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        UseLook(kHintLook);
        TGlobals::GetInstance()->SetGamePause(true);
    }
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        TSpriteHolder::Destroy();
        LevelFixture::TearDown();
    }
    // The bubbles' look, read as the game's start-up reads its configuration.
    void UseLook(const std::string& look) {
        Add("config/game_ui/panel_hint.xml", look);
        Mount();
        TResourceManager::Destroy();
        TResourceManager::Create();
    }
    static std::unique_ptr<TPanelHint> MakePanel(const std::string& xml,
                                                 const char* ownerAction = TPanelHint::kLevelButtonAction) {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        return std::make_unique<TPanelHint>(document.RootElement(), ownerAction);
    }
    static std::unique_ptr<TTimedHint> MakeTimed(const std::string& xml) {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        return std::make_unique<TTimedHint>(document.RootElement(), "OwnersHintButtonClick()");
    }
    // A frame of 50 ms, then the panel's step.
    void Step(TPanelHint& panel) {
        Frame(50);
        panel.Update();
    }
    static OC50::TVec2 Translation(const OC50::TSpritePtr& sprite) {
        const OC50::TMat3& m = sprite->GetDrawSpec().matrix;
        return OC50::TVec2(m[2].x, m[2].y);
    }
};

TEST_F(PanelHintTest, TheFadeInIsLinearOnTheUiTimerUnderAGamePause) {
    std::unique_ptr<TPanelHint> panel = MakePanel("<panel position='100,50'/>");
    EXPECT_TRUE(panel->IsHidden());
    EXPECT_FALSE(panel->GetPanelSprite()->IsVisible());
    panel->Show();
    EXPECT_EQ(TPanelHint::kFadingIn, panel->GetState());
    EXPECT_TRUE(panel->GetPanelSprite()->IsVisible());
    EXPECT_EQ(0.0f, panel->GetAlpha());
    float ui = 0.0f, shownAt = -1.0f;
    for (int frame = 1; frame <= 12; ++frame) {
        Step(*panel);
        ui += TGlobals::GetInstance()->GetUITimer().GetDelta();
        if (shownAt < 0.0f && panel->GetState() == TPanelHint::kShown)
            shownAt = ui;
        EXPECT_NEAR(std::min(1.0f, 2.0f * ui), panel->GetAlpha(), 1e-4f) << "at " << ui << " s";
    }
    EXPECT_NEAR(0.5f, shownAt, 0.051f);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_FALSE(panel->IsFinished());
}

// Hide after 0.2 s of the 0.5 s fade-in: the 1 s fade-out starts at the same opacity, 0.4 s left;
// a show during it turns back at the opacity reached; a fade-out to the end finishes the panel.
TEST_F(PanelHintTest, AHideDuringTheFadeInAndAShowDuringTheFadeOutTurnAtTheSameOpacity) {
    std::unique_ptr<TPanelHint> panel = MakePanel("<panel/>");
    panel->Show();
    for (int frame = 0; frame < 4; ++frame)
        Step(*panel);
    EXPECT_NEAR(0.4f, panel->GetAlpha(), 1e-4f);
    panel->Hide();
    EXPECT_EQ(TPanelHint::kFadingOut, panel->GetState());
    EXPECT_NEAR(0.4f, panel->GetFadeTime(), 1e-4f);
    EXPECT_NEAR(0.4f, panel->GetAlpha(), 1e-4f);
    Step(*panel);
    EXPECT_NEAR(0.35f, panel->GetAlpha(), 1e-4f);
    panel->Show();
    EXPECT_EQ(TPanelHint::kFadingIn, panel->GetState());
    EXPECT_NEAR(0.325f, panel->GetFadeTime(), 1e-4f);
    Step(*panel);
    EXPECT_NEAR(0.45f, panel->GetAlpha(), 1e-4f);
    panel->Dismiss();
    int frames = 0;
    while (!panel->IsFinished() && frames < 100) {
        Step(*panel);
        ++frames;
    }
    EXPECT_NEAR(9, frames, 1) << "0.45 s of fade-out, a frame either way for the sums of float steps";
    EXPECT_TRUE(panel->IsHidden());
    EXPECT_EQ(0.0f, panel->GetAlpha());
}

// A fade of no length has no opacity to turn at: the fade that takes over ends at the next step,
// never with a fade time that is no number.
TEST_F(PanelHintTest, FadesOfNoLengthEndAtTheNextStepAlsoWhenTurned) {
    UseLook(kNoFadeLook);
    struct TCase {
        const char* name;
        std::function<void(TPanelHint&)> before;
        int32_t stateAfterOneStep;
    };
    const TCase cases[] = {
        {"shown", [](TPanelHint& p) { p.Show(); }, TPanelHint::kShown},
        {"hidden during the fade-in", [](TPanelHint& p) { p.Show(); p.Hide(); }, TPanelHint::kHidden},
        {"shown again during the fade-out",
         [this](TPanelHint& p) {
             p.Show();
             Step(p);
             p.Hide();
             p.Show();
         },
         TPanelHint::kShown},
        {"hidden while shown",
         [this](TPanelHint& p) {
             p.Show();
             Step(p);
             p.Hide();
         },
         TPanelHint::kHidden},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TPanelHint> panel = MakePanel("<panel/>");
        c.before(*panel);
        EXPECT_TRUE(std::isfinite(panel->GetFadeTime())) << c.name;
        Step(*panel);
        EXPECT_EQ(c.stateAfterOneStep, panel->GetState()) << c.name;
        EXPECT_EQ(c.stateAfterOneStep == TPanelHint::kHidden, panel->IsFinished()) << c.name;
        EXPECT_TRUE(std::isfinite(panel->GetAlpha())) << c.name;
    }
}

// Show while fading in or shown changes nothing: the fade goes on, and a shown panel stays shown
// (a second shown state would make a second button).
TEST_F(PanelHintTest, AShowWhileFadingInOrShownChangesNothing) {
    std::unique_ptr<TPanelHint> panel = MakePanel("<panel><button/></panel>");
    panel->Show();
    Step(*panel);
    Step(*panel);
    const float left = panel->GetFadeTime();
    panel->Show();
    EXPECT_EQ(TPanelHint::kFadingIn, panel->GetState());
    EXPECT_EQ(left, panel->GetFadeTime());
    while (panel->GetState() != TPanelHint::kShown)
        Step(*panel);
    panel->Show();
    EXPECT_EQ(TPanelHint::kShown, panel->GetState());
    EXPECT_TRUE(panel->HasButton());
    // A hide takes the button; shown again, the panel offers none.
    panel->Hide();
    EXPECT_FALSE(panel->HasButton());
    panel->Show();
    EXPECT_FALSE(panel->HasButton());
}

// The arrow per direction: its turn, and its bob along the direction once shown (speed pi,
// distance 2: pi times 2 times the cosine of the phase), also while the game is paused.
TEST_F(PanelHintTest, TheArrowTurnsAndBobsAlongItsDirection) {
    UseLook(kNoFadeLook);
    struct TCase {
        const char* arrow;
        float dx, dy, rotation;
    };
    const TCase cases[] = {
        {"<arrow direction='right' position='10,20'/>", 1, 0, 1.5707964f},
        {"<arrow direction='down' position='10,20'/>", 0, 1, 3.1415927f},
        {"<arrow direction='left' position='10,20'/>", -1, 0, 4.712389f},
        {"<arrow direction='up' position='10,20'/>", 0, -1, 0},
        {"<arrow direction='diagonal' position='10,20'/>", 0, -1, 0},
        {"<arrow position='10,20'/>", 0, -1, 0},
    };
    const float swing = 3.1415927f * 2.0f * std::cos(3.1415927f * 0.05f);
    for (const TCase& c : cases) {
        std::unique_ptr<TPanelHint> panel = MakePanel(std::string("<panel position='200,100'>") + c.arrow + "</panel>");
        const OC50::TAnimatedSpritePtr arrow = qzgametest::DrawnChildOf<OC50::TAnimatedSprite>(panel->GetPanelSprite());
        EXPECT_TRUE(arrow->IsVisible()) << c.arrow;
        EXPECT_NEAR(std::cos(c.rotation), arrow->GetDrawSpec().matrix[0].x, 1e-5f) << c.arrow;
        EXPECT_NEAR(std::sin(c.rotation), arrow->GetDrawSpec().matrix[0].y, 1e-5f) << c.arrow;
        EXPECT_EQ(OC50::TVec2(10, 20), Translation(arrow)) << c.arrow;
        EXPECT_EQ(OC50::TVec2(c.dx, c.dy), panel->GetArrowDirection()) << c.arrow;
        panel->Show();
        Step(*panel);
        ASSERT_EQ(TPanelHint::kShown, panel->GetState()) << c.arrow;
        Step(*panel);
        EXPECT_NEAR(10.0f + c.dx * swing, Translation(arrow).x, 1e-3f) << c.arrow;
        EXPECT_NEAR(20.0f + c.dy * swing, Translation(arrow).y, 1e-3f) << c.arrow;
    }
    std::unique_ptr<TPanelHint> none = MakePanel("<panel position='200,100'/>");
    EXPECT_FALSE(qzgametest::DrawnChildOf<OC50::TAnimatedSprite>(none->GetPanelSprite())->IsVisible());
}

// The button's place: the look's "button_pos" from the panel's position, or when mirrored its
// own "flip_button_pos" (none: the panel's position itself); positions that are no finite
// number read 0. A button without "action" runs its owner's: the level's "ButtonClick()", or
// outside a level the screen's own dismiss (no "ButtonClick" is bound there).
TEST_F(PanelHintTest, TheButtonStandsByThePanelMirroredOrNot) {
    struct TCase {
        const char* panel;
        bool button;
        const char* action;
        OC50::TVec2 buttonAt;
        bool mirrored;
        const char* owner = TPanelHint::kLevelButtonAction;
    };
    const TCase cases[] = {
        {"<panel position='300,200'><button/></panel>", true, "ButtonClick()", {240, 218}, false},
        {"<panel position='300,200'><button action='StoreHintButtonClick()'/></panel>", true,
         "StoreHintButtonClick()", {240, 218}, false},
        {"<panel position='300,200' flip_horizontal='1'><button/></panel>", true, "ButtonClick()", {300, 200}, true},
        {"<panel position='300,200' flip_horizontal='1' flip_button_pos='-20,5'><button/></panel>", true,
         "ButtonClick()", {280, 205}, true},
        {"<panel position='300,200' flip_horizontal='0'/>", false, "", {240, 218}, false},
        // Held to the screen's room: 1e39 at its right end, no number at 0.
        {"<panel position='1e39,nan'><button/></panel>", true, "ButtonClick()", {1988, 18}, false},
        {"<panel position='300,200'><button/></panel>", true, "CollectionsHintButtonClick()", {240, 218}, false,
         "CollectionsHintButtonClick()"},
        {"<panel position='300,200'><button action='StoreHintButtonClick()'/></panel>", true,
         "StoreHintButtonClick()", {240, 218}, false, "CollectionsHintButtonClick()"},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TPanelHint> panel = MakePanel(c.panel, c.owner);
        EXPECT_EQ(c.button, panel->HasButton()) << c.panel;
        EXPECT_EQ(std::string(c.action), panel->GetButtonAction().CStr() ? panel->GetButtonAction().CStr() : "")
            << c.panel;
        EXPECT_EQ(c.buttonAt, panel->GetButtonPosition()) << c.panel;
        const bool flipped = (panel->GetPanelSprite()->GetDrawSpec().flags & OC50::TDrawSpec::kDrawFlipHorizontal) != 0;
        EXPECT_EQ(c.mirrored, flipped) << c.panel;
        // The text stands at the look's "pos", its x turned over with the panel.
        EXPECT_EQ(OC50::TVec2(c.mirrored ? -40.0f : 40.0f, -20.0f), Translation(qzgametest::DrawnChildOf<OC50::TTextSprite>(panel->GetPanelSprite()))) << c.panel;
    }
}

// The holder layer: one of the registry's three sets, else set 0 with a warning.
TEST_F(PanelHintTest, AHolderLayerOutsideTheRegistrysSetsIsSetZeroWithAWarning) {
    std::vector<std::string> warnings;
    OC50::SetLogObserver([&warnings](const OC50::TString& line) {
        // Named with the panel's element and text.
        if (std::string(line.CStr()).find("<panel holder_layer=") != std::string::npos)
            warnings.push_back(line.CStr());
    });
    ClearWarningsOnce();
    const std::pair<const char*, int32_t> cases[] = {{"", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"-1", 0}, {"99", 0}};
    for (const auto& [layer, expected] : cases) {
        warnings.clear();
        std::unique_ptr<TPanelHint> panel = MakePanel(std::string("<panel holder_layer='") + layer + "'/>");
        EXPECT_EQ(expected, panel->GetHolderLayer()) << layer;
        EXPECT_EQ(expected == 0 && *layer && std::string(layer) != "0" ? 1u : 0u, warnings.size()) << layer;
        for (const std::string& line : warnings)
            EXPECT_NE(std::string::npos, line.find(std::string("\"holder_layer\" ") + layer + " is not 0, 1 or 2"))
                << line;
    }
    OC50::SetLogObserver(nullptr);
}

// A timed hint with a button, in after 1 s, hidden 5 s after its fade-in began, done when the
// fade-out has ended; without a button it stays shown until its owner hides it.
TEST_F(PanelHintTest, ATimedHintComesAfterItsStartDelayAndGoesAfterItsFinishDelayOnlyWithAButton) {
    std::unique_ptr<TTimedHint> hint =
        MakeTimed("<hint01 start_delay='1' finish_delay='5'><panel position='300,200'><button/></panel></hint01>");
    EXPECT_EQ("hint01", std::string(hint->GetName().CStr()));
    EXPECT_EQ("OwnersHintButtonClick()", std::string(hint->GetPanel()->GetButtonAction().CStr()));
    float ui = 0.0f, inAt = -1.0f, hiddenAt = -1.0f, doneAt = -1.0f;
    for (int frame = 0; frame < 400 && doneAt < 0.0f; ++frame) {
        Frame(50);
        ui += TGlobals::GetInstance()->GetUITimer().GetDelta();
        hint->Update();
        if (inAt < 0.0f && hint->GetState() == TTimedHint::kShown) {
            inAt = ui;
            EXPECT_EQ(TPanelHint::kFadingIn, hint->GetPanel()->GetState());
        }
        if (hiddenAt < 0.0f && hint->GetState() == TTimedHint::kHidden) {
            hiddenAt = ui;
            EXPECT_EQ(TPanelHint::kFadingOut, hint->GetPanel()->GetState());
        }
        if (hint->IsDone())
            doneAt = ui;
    }
    EXPECT_NEAR(1.0f, inAt, 0.051f);
    EXPECT_NEAR(inAt + 5.0f, hiddenAt, 0.051f);
    EXPECT_NEAR(hiddenAt + 1.0f, doneAt, 0.051f);
    EXPECT_EQ(nullptr, hint->GetPanel());

    std::unique_ptr<TTimedHint> stays = MakeTimed("<hint02 start_delay='1' finish_delay='5'><panel/></hint02>");
    for (int frame = 0; frame < 400; ++frame) {
        Frame(50);
        stays->Update();
    }
    EXPECT_EQ(TTimedHint::kShown, stays->GetState());
    ASSERT_NE(nullptr, stays->GetPanel());
    EXPECT_EQ(TPanelHint::kShown, stays->GetPanel()->GetState());
    stays->Hide();
    for (int frame = 0; frame < 21 && !stays->IsDone(); ++frame) {
        Frame(50);
        stays->Update();
    }
    EXPECT_TRUE(stays->IsDone());
    // Once the panel is gone, Show and Hide do nothing.
    stays->Show();
    stays->Hide();
    EXPECT_TRUE(stays->IsDone());
}

// Delays absent, or no finite number, start the fade-in at the first step; an element without a
// "panel" gets an empty one.
TEST_F(PanelHintTest, ATimedHintWithoutDelaysOrPanelShowsAtItsFirstStep) {
    for (const char* element : {"<hint/>", "<hint start_delay='nan' finish_delay='inf'/>",
                                "<hint start_delay='-1'><panel label='x'/></hint>"}) {
        std::unique_ptr<TTimedHint> hint = MakeTimed(element);
        ASSERT_NE(nullptr, hint->GetPanel()) << element;
        EXPECT_EQ(TTimedHint::kWaiting, hint->GetState()) << element;
        Frame(50);
        hint->Update();
        EXPECT_EQ(TTimedHint::kShown, hint->GetState()) << element;
        EXPECT_EQ(TPanelHint::kFadingIn, hint->GetPanel()->GetState()) << element;
    }
    // A finish delay of no finite number is held to the longest one: a hint with a button hides in time.
    for (const char* delay : {"inf", "nan", "1e39"}) {
        std::unique_ptr<TTimedHint> hint =
            MakeTimed(std::string("<hint finish_delay='") + delay + "'><panel><button/></panel></hint>");
        for (int frame = 0; frame < 1300 && hint->GetState() != TTimedHint::kHidden; ++frame) {
            Frame(50);
            hint->Update();
        }
        EXPECT_EQ(TTimedHint::kHidden, hint->GetState()) << delay;
    }
}

} // namespace panelhinttest
