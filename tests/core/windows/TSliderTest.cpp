// The slider: orientation and sizes from descriptions, the thumb's place, values set by callers,
// drags and page clicks routed by the window manager, and the messages its parent gets.
#include "core/foundation/TAssetManager.h"
#include "core/render/TestTexture.h"
#include "core/windows/TImage.h"
#include "core/windows/TMessage.h"
#include "core/windows/TSlider.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"
#include "tests/core/windows/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// The slider's parent: notes each message as "type:name". On one type it may delete the slider
// at once, or as a script's swap of the dialog does (out of the tree now, deleted at the window
// manager's next safe point).
class Recorder : public TWindow {
public:
    std::vector<std::string> heard;
    int deleteOn = 0;
    bool deleteAtOnce = false;
    TWindow* victim = nullptr;

    bool OnMessage(TMessage* message) override {
        heard.push_back(std::to_string(message->GetType()) + ":" + message->GetName().CStr());
        if (message->GetType() == deleteOn && victim) {
            if (deleteAtOnce) {
                RemoveChild(victim);
                delete victim;
            } else {
                DestroyWindowSafely(victim);
            }
            victim = nullptr;
        }
        return true;
    }
};

class TSliderTest : public ::testing::Test {
protected:
    TSliderTest() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        dialog->SetSize(800, 600);
        world.manager.PushModal(dialog);
        parent = new Recorder();
        parent->SetPosition(100, 100);
        parent->SetSize(600, 400);
        dialog->AddChild(parent, true);
        Register("thumb", 20, 10);
        Register("thumbroll", 20, 10);
        Register("rail", 12, 8);
        Register("square", 200, 200);
        Register("long", 300, 250);
    }
    ~TSliderTest() override { world.manager.SetScript(nullptr); }

    void Register(const char* name, uint32_t w, uint32_t h) {
        // The registry holds its assets weakly.
        textures.push_back(std::make_shared<rendertest::TestTexture>(w, h));
        assets.RegisterAsset(name, textures.back(), false);
    }

    // A slider under the recorder, made from a Lua table's source.
    TSlider* Make(const std::string& description) {
        lua_State* L = script.GetOwnState();
        if (luaL_dostring(L, ("return " + description).c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return nullptr;
        }
        auto* slider = new TSlider();
        parent->AddChild(slider, true);
        TWindowStyle style(L, lua_gettop(L));
        slider->Init(style);
        lua_pop(L, 1);
        return slider;
    }

    // Mouse events at points of the slider, as the window manager routes them.
    void Mouse(int kind, TSlider* slider, int x, int y) {
        TPoint p(x, y);
        slider->ClientToScreen(p);
        world.manager.HandleEvent(qztest::MakeEvent(kind, p));
    }

    qztest::ScreenWorld world;
    TWindowScript script;
    TAssetManager assets;
    std::vector<std::shared_ptr<TTexture>> textures;
    TModalWindow* dialog = nullptr;
    Recorder* parent = nullptr;
};

const char* kThumb = "sliderimage = 'thumb', sliderrollimage = 'thumbroll', ";

} // namespace

TEST_F(TSliderTest, OrientationFollowsHsliderOrTheLongerSide) {
    struct Case { std::string keys; bool horizontal; };
    const Case cases[] = {
        {"w = 200, h = 20", true},
        {"w = 20, h = 200", false},
        {"w = 50, h = 50", false},  // strictly wider
        {"w = 20, h = 200, hslider = true", true},
        {"w = 200, h = 20, hslider = false", false},
        {"w = 20, h = 200, hslider = 1", true},
        {"w = 200, h = 20, hslider = 0", false},
        {"w = 200, h = 20, hslider = -3", true},  // a negative number counts as absent
    };
    for (const Case& c : cases) {
        TSlider* slider = Make("{ " + c.keys + " }");
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.keys;
    }
    // Other kinds of value never fail the description.
    for (const char* value : {"'yes'", "{}", "function() end", "0/0", "1e308"})
        EXPECT_NE(Make(std::string("{ w = 200, h = 20, hslider = ") + value + " }"), nullptr) << value;
}

TEST_F(TSliderTest, ThumbPlacementAndThickness) {
    struct Case { std::string keys; TRect thumb; int width, height; };
    const Case cases[] = {
        // 200 wide with a 20-pixel thumb: 180 pixels of travel.
        {"w = 200, h = 20, value = 0.5", TRect(90, 0, 110, 10), 200, 12},
        {"w = 200, h = 20, value = 0", TRect(0, 0, 20, 10), 200, 12},
        {"w = 200, h = 20, value = 1", TRect(180, 0, 200, 10), 200, 12},
        {"w = 200, h = 20, value = 7", TRect(180, 0, 200, 10), 200, 12},
        {"w = 200, h = 20, value = 0/0", TRect(0, 0, 20, 10), 200, 12},
        {"w = 200, h = 20, value = 1e300", TRect(180, 0, 200, 10), 200, 12},
        {"w = 200, h = 20, value = 0.5, yoffset = 5", TRect(90, 5, 110, 15), 200, 15},
        // Vertical: the thumb's width across, 0 at the top.
        {"w = 20, h = 200, value = 0.5", TRect(0, 95, 20, 105), 20, 200},
        {"w = 20, h = 200, value = 1, yoffset = -4", TRect(-4, 190, 16, 200), 24, 200},
        // Scale 2 doubles the thumb and the rail's 12 pixels across it.
        {"w = 200, h = 20, value = 0.5, scale = 2", TRect(80, 0, 120, 20), 200, 24},
        {"w = 200, h = 20, value = 0.5, scale = 2, yoffset = 10", TRect(80, 10, 120, 30), 200, 30},
        {"w = 200, h = 20, value = 0.5, scale = 0/0", TRect(90, 0, 110, 10), 200, 12},
        {"w = 200, h = 20, yoffset = 1e300", TRect(0, 2147483647, 20, 2147483647), 200, 2147483647},
    };
    for (const Case& c : cases) {
        TSlider* slider = Make(std::string("{ ") + kThumb +
                               "railtop = 'rail', railmid = 'rail', railbot = 'rail', " + c.keys + " }");
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(slider->GetThumb(), nullptr);
        EXPECT_EQ(slider->GetThumb()->GetParent(), slider) << c.keys;
        EXPECT_EQ(slider->GetThumb()->GetRect(), c.thumb) << c.keys;
        EXPECT_EQ(slider->GetWidth(), c.width) << c.keys;
        EXPECT_EQ(slider->GetHeight(), c.height) << c.keys;
    }
}

TEST_F(TSliderTest, OddPiecesAndThumbsLayOutWithoutFailing) {
    // Only the middle piece; no thumb image at all; a thumb longer than the slider.
    TSlider* middle = Make("{ w = 200, h = 20, railmid = 'rail' }");
    EXPECT_EQ(middle->GetHeight(), 12);
    TSlider* bare = Make("{ w = 200, h = 20, value = 0.5 }");
    EXPECT_EQ(bare->GetThumb()->GetRect(), TRect(100, 0, 100, 0));
    TSlider* missing = Make("{ w = 200, h = 20, sliderimage = 'no/such/image.png', railtop = 'no/such' }");
    EXPECT_EQ(missing->GetHeight(), 0);
    TSlider* longThumb = Make("{ w = 200, h = 20, value = 1, sliderimage = 'long' }");
    EXPECT_EQ(longThumb->GetThumb()->GetRect().left, -100);
    // A thumb deleted from outside is no longer used.
    TSlider* lost = Make(std::string("{ y = 300, w = 200, h = 20, ") + kThumb + "}");
    TImage* thumb = lost->GetThumb();
    lost->RemoveChild(thumb);
    delete thumb;
    EXPECT_EQ(lost->GetThumb(), nullptr);
    lost->SetValue(0.5f, true);
    lost->Layout();
    Mouse(TWindowEvent::LeftDown, lost, 5, 5);
    Mouse(TWindowEvent::Move, lost, 50, 5);
    Mouse(TWindowEvent::LeftUp, lost, 50, 5);
    EXPECT_EQ(lost->GetValue(), 0.5f);
}

TEST_F(TSliderTest, SetValueClampsAndTellsTheParentUnlessSilent) {
    TSlider* slider = Make(std::string("{ name = 'volume', w = 200, h = 20, ") + kThumb + "}");
    slider->SetValue(1.5f, false);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    slider->SetValue(-2.0f, true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetValue(std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 0);
    slider->SetValue(0.25f, false);
    slider->SetValue(0.25f, false);
    EXPECT_EQ(parent->heard, (std::vector<std::string>{"9:volume", "9:volume", "9:volume"}));
    // Without a parent the value and thumb change, and nothing is sent.
    TSlider orphan;
    orphan.SetValue(0.5f, false);
    EXPECT_EQ(orphan.GetValue(), 0.5f);
}

TEST_F(TSliderTest, DragsEndExactlyAtTheEndsAndPageClicksLeaveTheThumb) {
    TSlider* slider = Make(std::string("{ name = 'v', w = 200, h = 20, value = 0.5, ") + kThumb + "}");
    // A click on each side of the thumb (at 90..110).
    Mouse(TWindowEvent::LeftDown, slider, 30, 5);
    Mouse(TWindowEvent::LeftUp, slider, 30, 5);
    Mouse(TWindowEvent::LeftDown, slider, 150, 5);
    Mouse(TWindowEvent::LeftUp, slider, 150, 5);
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 90);
    EXPECT_EQ(parent->heard, (std::vector<std::string>{"11:v", "12:v"}));
    parent->heard.clear();

    // Grabbed 5 pixels into the thumb, dragged 18 to the right, then far past each end.
    Mouse(TWindowEvent::LeftDown, slider, 95, 5);
    EXPECT_TRUE(slider->IsDragging());
    Mouse(TWindowEvent::Move, slider, 113, 5);
    EXPECT_FLOAT_EQ(slider->GetValue(), 108.0f / 180.0f);
    EXPECT_EQ(slider->GetThumb()->GetTexture(), assets.FindAsset("thumbroll"));
    Mouse(TWindowEvent::Move, slider, 900, 300);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 180);
    Mouse(TWindowEvent::Move, slider, -900, -300);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    Mouse(TWindowEvent::LeftUp, slider, -900, -300);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(slider->GetThumb()->GetTexture(), assets.FindAsset("thumb"));
    EXPECT_FALSE(dialog->IsTracked(slider));
    EXPECT_EQ(parent->heard, (std::vector<std::string>{"9:v", "9:v", "9:v", "10:v"}));

    // Vertical: along y.
    TSlider* vertical = Make(std::string("{ name = 'u', w = 20, h = 200, ") + kThumb + "}");
    parent->heard.clear();
    Mouse(TWindowEvent::LeftDown, vertical, 5, 2);
    Mouse(TWindowEvent::Move, vertical, 5, 1000);
    Mouse(TWindowEvent::LeftUp, vertical, 5, 1000);
    EXPECT_EQ(vertical->GetValue(), 1.0f);
    EXPECT_EQ(vertical->GetThumb()->GetRect().top, 190);
    EXPECT_EQ(parent->heard, (std::vector<std::string>{"9:u", "10:u"}));
}

TEST_F(TSliderTest, ThumbsAsLongAsOrLongerThanTheSlider) {
    // No travel: at or past the grab point gives 1, before it 0.
    TSlider* full = Make("{ w = 200, h = 20, sliderimage = 'square' }");
    Mouse(TWindowEvent::LeftDown, full, 50, 5);
    Mouse(TWindowEvent::Move, full, 50, 5);
    EXPECT_EQ(full->GetValue(), 1.0f);
    Mouse(TWindowEvent::Move, full, 49, 5);
    EXPECT_EQ(full->GetValue(), 0.0f);
    Mouse(TWindowEvent::LeftUp, full, 49, 5);
    // A negative travel counts as a huge unsigned one: a drag moves the value only a little.
    TSlider* longer = Make("{ y = 210, w = 200, h = 20, sliderimage = 'long' }");
    Mouse(TWindowEvent::LeftDown, longer, 10, 5);
    Mouse(TWindowEvent::Move, longer, 60, 5);
    EXPECT_GT(longer->GetValue(), 0.0f);
    EXPECT_LT(longer->GetValue(), 1e-6f);
    Mouse(TWindowEvent::LeftUp, longer, 60, 5);
}

TEST_F(TSliderTest, ASliderDeletedByItsMessageIsNotTouchedAgain) {
    struct Case { int type; bool atOnce; int x; };
    const Case cases[] = {
        {TMessage::kSliderValChanged, true, 95},  // a drag step
        {TMessage::kSliderMouseUp, true, 95},     // the release
        {TMessage::kSliderMouseUp, false, 95},
        {TMessage::kSliderPageUp, false, 5},      // a press beside the thumb
        {TMessage::kSliderPageDown, false, 190},
    };
    std::string style = "{ w = 200, h = 20, value = 0.5, ";
    style.append(kThumb).append("}");
    for (const Case& c : cases) {
        TSlider* slider = Make(style);
        parent->deleteOn = c.type;
        parent->deleteAtOnce = c.atOnce;
        parent->victim = slider;
        Mouse(TWindowEvent::LeftDown, slider, c.x, 5);
        if (parent->victim) Mouse(TWindowEvent::Move, slider, 150, 5);
        if (parent->victim) Mouse(TWindowEvent::LeftUp, slider, 150, 5);
        EXPECT_EQ(parent->victim, nullptr) << c.type;
        EXPECT_FALSE(dialog->IsTracked(slider)) << c.type;
    }
}

TEST_F(TSliderTest, InitRunsOnceAndAnUninitialisedSliderFreesItsThumb) {
    TSlider* slider = Make(std::string("{ w = 200, h = 20, value = 0.5, ") + kThumb + "}");
    lua_State* L = script.GetOwnState();
    luaL_dostring(L, "return { name = 'again', w = 100, h = 30, value = 1 }");
    TWindowStyle style(L, lua_gettop(L));
    slider->Init(style);
    lua_pop(L, 1);
    EXPECT_EQ(slider->GetName(), TString("again"));  // the base class's part runs again
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_TRUE(slider->IsHorizontal());
    // Never initialised: the thumb is no child yet, the slider frees it (ASan shows a leak).
    delete new TSlider();
}

TEST_F(TSliderTest, TheWindowScriptBuildsSliders) {
    lua_State* L = script.GetOwnState();
    ASSERT_EQ(luaL_dostring(L, "Slider{ name = 'vol', w = 200, h = 20, value = 0.25, sliderimage = 'thumb' }()"), 0)
        << lua_tostring(L, -1);
    TWindow* found = dialog->FindChild("vol", -1);
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->IsKindOf(TSlider::ClassId()));
    EXPECT_STREQ(found->GetClassName(), "TSlider");
    auto* slider = static_cast<TSlider*>(found);
    EXPECT_EQ(slider->GetValue(), 0.25f);
    EXPECT_EQ(slider->GetThumb()->GetRect(), TRect(45, 0, 65, 10));
}
