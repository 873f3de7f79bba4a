// Drawing through the engine's own path on OpenGL: the display mode applied by the platform's
// code (device callbacks, screen size, clip stack), the frame opened by the renderer, Begin2d's
// own projection and the default 2D effect, and the window manager drawing a clipped tree.
// Read back from the back buffer and compared with reviewed reference images.
#include "EngineFixture.h"
#include "core/render/RendererTestSupport.h"
#include "core/engine/TDisplay.h"
#include "core/engine/display_mode.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/render/TVertexSet.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TImage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TSlider.h"
#include "core/windows/TText.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindowScript.h"
#include "core/shell/TStringTable.h"
#include "core/foundation/file_map.h"
#include "core/render/TTextGraphic.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace OC50;

constexpr uint32_t kW = 160, kH = 120;

// A window that fills its own rectangle, in its own coordinates.
class Filler : public TWindow {
public:
    Filler(const TColor& color, TRect rect) : mColor(color) {
        SetPosition(rect.left, rect.top);
        SetSize(rect.GetWidth(), rect.GetHeight());
    }
    void Draw() override {
        const TRect r = GetGlobalRect();
        TRenderer::GetInstance()->FillRect(TRect(0, 0, r.GetWidth(), r.GetHeight()), mColor, nullptr);
    }

private:
    TColor mColor;
};

// A texture of the given pixels (A8R8G8B8 words), registered under the name when one is given.
std::shared_ptr<TTexture> MakeTexture(uint32_t w, uint32_t h, const std::function<uint32_t(int, int)>& pixel,
                                      const char* name = nullptr) {
    auto texture = TSurfaceTexture::Create(w, h, true, 0, true, true);
    if (!texture) return nullptr;
    std::vector<TColor32> pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels.emplace_back(pixel(static_cast<int>(x), static_cast<int>(y)));
    if (!texture->GetData()->UploadPixels(w, h, pixels.data())) return nullptr;
    if (name) TPlatform::GetInstance()->GetAssetManager()->RegisterAsset(name, texture, false);
    return texture;
}

// Four quadrants and a dark mark at the top-left, on a 48 by 32 image, so every flip and turn
// shows.
uint32_t Quadrants(int x, int y) {
    if (x < 6 && y < 6) return 0xFF202020u;
    if (y < 16) return x < 24 ? 0xFFE03020u : 0xFF30C040u;
    return x < 24 ? 0xFF3050E0u : 0xFFF0F0F0u;
}

class EngineDrawingTest : public qztest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        renderer = TRenderer::GetInstance();
        display = std::make_unique<TDisplay>(data);
        // As the engine main installs it: the window manager draws only while the device can.
        PlatformServices().isDeviceReady = [this] {
            TRendererImpl* impl = TRendererImpl::GetInstance();
            return display && display->GetDevice() && impl && impl->IsDeviceReady();
        };
        if (!SetDisplayMode(kW, kH, false, false, 0)) {
            skipped = true;
            return;
        }
        // What the engine main does once the game's initialisation succeeded.
        renderer->PushViewport(renderer->GetViewport());
    }
    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        display.reset();
        TRenderer::Destroy();
        EngineFixture::TearDown();
    }

    qztest::Image ReadBack() {
        qztest::Image image(kW, kH);
        EXPECT_EQ(display->GetDevice()->ReadPixels(nullptr, qzgpu::Rect{0, 0, kW, kH}, image.pixels.data(), kW * 4),
                  qzgpu::kOk);
        return image;
    }

    void Quad(float l, float t, float r, float b, const TColor& color, float alpha) {
        qztest::DrawQuad(*renderer, l, t, r, b, color, alpha);
    }

    TRenderer* renderer = nullptr;
    std::unique_ptr<TDisplay> display;
    bool skipped = false;
};

}  // namespace

// Quad A with blend mode 0, then quad B after the effect switched to mode 1, then a FillRect:
// the switch must not reach A's vertices, which were batched before it.
TEST_F(EngineDrawingTest, QuadsAndFillRectOnBegin2dsOwnProjection) {
    if (skipped) GTEST_SKIP() << "no display here";
    // The display mode gave the clip stack its bottom entry and the viewport stack got its own.
    ASSERT_EQ(renderer->GetData()->clipStack.size(), 1u);
    EXPECT_EQ(renderer->GetClipRect().right, static_cast<int32_t>(kW));
    ASSERT_EQ(renderer->GetData()->viewportStack.size(), 1u);

    ASSERT_TRUE(renderer->BeginDraw());
    renderer->FillRect(TRect(0, 0, kW, kH), TColor(0.125f, 0.125f, 0.375f, 1), nullptr);
    ASSERT_TRUE(renderer->Begin2d());
    auto effect = std::static_pointer_cast<T2dEffect>(renderer->Get2dEffect());
    Quad(20, 20, 80, 80, TColor(1, 0.5f, 0, 1), 0.5f);
    effect->SetBlendMode(1);
    Quad(60, 50, 120, 110, TColor(0, 0.5f, 1, 1), 0.5f);
    renderer->FillRect(TRect(100, 10, 150, 30), TColor(0, 1, 0, 1), nullptr);
    renderer->End2d();
    renderer->EndDraw(1);

    const qztest::Image image = ReadBack();
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "engine_quads_and_fill"));
    // A stays blended half over the background; B is opaque.
    const uint32_t a = image.At(30, 30);
    EXPECT_NEAR(static_cast<int>((a >> 16) & 0xFF), (255 + 32) / 2, 3);
    EXPECT_NEAR(static_cast<int>(a & 0xFF), 96 / 2, 3);
    EXPECT_EQ(image.At(100, 100) & 0x00FFFFFFu, 0x007FFFu);
    EXPECT_EQ(image.At(120, 20), 0xFF00FF00u);
}

// Each window draws in its own viewport under the clip of its parents: a child reaching past its
// parent, a grandchild reaching past both, a window reaching past the screen.
TEST_F(EngineDrawingTest, ClippedWindowTree) {
    if (skipped) GTEST_SKIP() << "no display here";
    TWindowManager* manager = data->GetWindowManager();
    ASSERT_NE(manager, nullptr);
    TScreen* root = manager->GetRootWindow();
    ASSERT_NE(root, nullptr);
    auto* backdrop = new Filler(TColor(0.25f, 0.25f, 0.25f, 1), TRect(0, 0, kW, kH));
    auto* a = new Filler(TColor(0, 0, 1, 1), TRect(16, 16, 80, 64));
    auto* b = new Filler(TColor(1, 0, 0, 1), TRect(40, 24, 100, 64));   // global (56, 40, 116, 80)
    auto* c = new Filler(TColor(0, 1, 0, 1), TRect(-10, -10, 10, 10));  // global (46, 30, 66, 50)
    auto* d = new Filler(TColor(1, 1, 0, 1), TRect(120, 90, 180, 130));
    ASSERT_TRUE(root->AddChild(backdrop, true));
    ASSERT_TRUE(backdrop->AddChild(a, true));
    ASSERT_TRUE(a->AddChild(b, true));
    ASSERT_TRUE(b->AddChild(c, true));
    ASSERT_TRUE(backdrop->AddChild(d, true));

    manager->Draw();
    const qztest::Image image = ReadBack();
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "window_tree_clipped"));
    EXPECT_EQ(image.At(60, 45), 0xFF00FF00u);   // the grandchild inside both parents
    EXPECT_EQ(image.At(50, 35), 0xFF0000FFu);   // the grandchild's part outside its parent is cut
    EXPECT_EQ(image.At(75, 60), 0xFFFF0000u);   // the child inside its parent
    EXPECT_EQ(image.At(90, 50), 0xFF3F3F3Fu);   // the child's part outside its parent is cut
    EXPECT_EQ(image.At(150, 110), 0xFFFFFF00u);  // the window past the screen, cut at its edge
    // The frame left the stacks as it found them.
    EXPECT_EQ(renderer->GetData()->clipStack.size(), 1u);
    EXPECT_EQ(renderer->GetData()->viewportStack.size(), 1u);
}

// The display set-up makes the glyph drawer, and each later mode (a device reset) measures the
// device again: on OpenGL some candidate lights exactly its two test pixels. With
// "debugtextcalibration" every candidate's pixels and every match are logged.
TEST_F(EngineDrawingTest, DisplaySetUpCalibratesTheGlyphDrawer) {
    if (skipped) GTEST_SKIP() << "no display here";
    TQzMiniVecDraw* drawer = TQzMiniVecDraw::PeekInstance();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->IsCalibrated());

    TSettings::SetSetting("debugtextcalibration", "1");
    const size_t logged = Log().size();
    ASSERT_TRUE(SetDisplayMode(kW, kH, false, false, 0));
    TSettings::SetSetting("debugtextcalibration", "0");
    EXPECT_EQ(TQzMiniVecDraw::PeekInstance(), drawer);
    EXPECT_TRUE(drawer->IsCalibrated());
    EXPECT_EQ(drawer->GetBatchCapacity(), 256);

    std::istringstream lines(Log().substr(logged));
    int passes = 0, candidates = 0;
    std::vector<std::string> matches;
    for (std::string line; std::getline(lines, line);) {
        passes += line.find("TEXT CALIBRATION pass 1") != std::string::npos;
        candidates += line.find("TEXT CALIBRATION PIXELS x1: ") != std::string::npos;
        const size_t at = line.find("TEXT CALIBRATION SUCCESS: ");
        if (at != std::string::npos)
            matches.push_back(line.substr(at + 26));
    }
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(candidates, 128);
    ASSERT_FALSE(matches.empty());
    // The offsets chosen are one of the matches.
    char chosen[64];
    std::snprintf(chosen, sizeof chosen, "%f %f %f", double(drawer->GetStartOffset()), double(drawer->GetEndOffset()),
                  double(drawer->GetYOffset()));
    EXPECT_NE(std::find(matches.begin(), matches.end(), std::string(chosen)), matches.end()) << chosen;
    for (const std::string& match : matches)
        std::printf("calibration match: %s%s\n", match.c_str(), match == chosen ? " (chosen)" : "");
}

// The screen clears the whole viewport to its clear colour before the modals above it draw: what
// an earlier frame left is gone around a dialog that does not cover the screen.
TEST_F(EngineDrawingTest, TheScreensClearUnderADialog) {
    if (skipped) GTEST_SKIP() << "no display here";
    TWindowManager* manager = data->GetWindowManager();
    TScreen* root = manager->GetRootWindow();
    ASSERT_NE(root, nullptr);
    const TColor clear = root->GetClearColor();
    EXPECT_EQ(clear.r + clear.g + clear.b + clear.a, 0.0f);
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->FillRect(TRect(0, 0, kW, kH), TColor(1, 0, 0, 1), nullptr);
    renderer->EndDraw(1);

    auto* dialog = new TModalWindow();
    dialog->SetPosition(40, 30);
    dialog->SetSize(80, 60);
    manager->PushModal(dialog);
    ASSERT_TRUE(dialog->AddChild(new Filler(TColor(0.9f, 0.85f, 0.7f, 1), TRect(0, 0, 80, 60)), true));
    ASSERT_TRUE(dialog->AddChild(new Filler(TColor(0.2f, 0.5f, 0.3f, 1), TRect(10, 40, 70, 55)), true));
    manager->Draw();
    const qztest::Image image = ReadBack();
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "screen_clear_under_dialog"));
    // Black: the back buffer keeps no alpha.
    EXPECT_EQ(image.At(2, 2), 0xFF000000u);
    EXPECT_EQ(image.At(150, 110), 0xFF000000u);
    EXPECT_EQ(image.At(60, 40), 0xFFE5D8B2u);
    EXPECT_EQ(image.At(60, 80), 0xFF337F4Cu);
}

// Image windows through the window manager's frame: upright, flipped both ways (the mark moves
// to the bottom-right corner), and turned a quarter turn (the window is 32 by 48 and the mark
// lies at its top-right), each anchored at its window's corner.
TEST_F(EngineDrawingTest, ImagesFlippedAndTurned) {
    if (skipped) GTEST_SKIP() << "no display here";
    TWindowManager* manager = data->GetWindowManager();
    TScreen* root = manager->GetRootWindow();
    const auto texture = MakeTexture(48, 32, &Quadrants);
    ASSERT_TRUE(texture);
    auto* backdrop = new Filler(TColor(0.1f, 0.1f, 0.1f, 1), TRect(0, 0, kW, kH));
    ASSERT_TRUE(root->AddChild(backdrop, true));
    TImage* images[3];
    for (int i = 0; i < 3; ++i) {
        images[i] = new TImage(true);
        images[i]->SetPosition(4 + 52 * i, 8);
        ASSERT_TRUE(backdrop->AddChild(images[i], true));
    }
    images[0]->SetTexture(texture);
    images[1]->SetTexture(texture);
    images[1]->SetDrawFlags(TImage::kFlipBoth);
    images[2]->SetRotated(true);
    images[2]->SetTexture(texture);
    EXPECT_EQ(images[2]->GetRect(), TRect(108, 8, 140, 56));

    manager->Draw();
    const qztest::Image image = ReadBack();
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "image_windows"));
    EXPECT_EQ(image.At(6, 10), 0xFF202020u);          // upright: the mark at the top-left
    EXPECT_EQ(image.At(50, 36), 0xFFF0F0F0u);         // its bottom-right quadrant
    EXPECT_EQ(image.At(56 + 45, 8 + 29), 0xFF202020u);  // flipped both ways
    EXPECT_EQ(image.At(56 + 2, 8 + 2), 0xFFF0F0F0u);
    EXPECT_EQ(image.At(108 + 29, 8 + 2), 0xFF202020u);  // turned: the mark at the top-right
    EXPECT_EQ(image.At(108 + 2, 8 + 45), 0xFFF0F0F0u);  // and the light quadrant at the bottom-left
    EXPECT_EQ(image.At(108 + 16, 60), 0xFF191919u);     // nothing past the turned window
}

// Sliders built from descriptions: three horizontal ones (values 0, 0.5, 1) and three vertical
// ones. The rail's pieces differ in colour, so their order and turn show; the middle piece
// stretches, the thumb sits where the value puts it.
TEST_F(EngineDrawingTest, SlidersAtBothEndsAndTheMiddle) {
    if (skipped) GTEST_SKIP() << "no display here";
    TWindowManager* manager = data->GetWindowManager();
    TScreen* root = manager->GetRootWindow();
    const std::shared_ptr<TTexture> textures[] = {
        // A rail piece 8 wide with a lighter strip on its left edge.
        MakeTexture(8, 6, [](int x, int) { return x < 2 ? 0xFFFF8080u : 0xFFC03030u; }, "g/railtop"),
        MakeTexture(8, 4, [](int x, int) { return x < 2 ? 0xFFC0C0C0u : 0xFF808080u; }, "g/railmid"),
        MakeTexture(8, 6, [](int x, int) { return x < 2 ? 0xFF8080FFu : 0xFF3030C0u; }, "g/railbot"),
        MakeTexture(10, 14, [](int x, int y) { return (x == 0 || y == 0) ? 0xFF000000u : 0xFFF0A020u; }, "g/thumb"),
    };
    for (const auto& texture : textures) ASSERT_TRUE(texture);
    auto* backdrop = new Filler(TColor(0.95f, 0.95f, 0.9f, 1), TRect(0, 0, kW, kH));
    ASSERT_TRUE(root->AddChild(backdrop, true));

    lua_State* L = luaL_newstate();
    const char* values[] = {"0", "0.5", "1"};
    std::vector<TSlider*> sliders;
    for (int i = 0; i < 6; ++i) {
        const bool horizontal = i < 3;
        const std::string description =
            std::string("return { railtop = 'g/railtop', railmid = 'g/railmid', railbot = 'g/railbot', "
                        "sliderimage = 'g/thumb', value = ") + values[i % 3] +
            (horizontal ? ", w = 80, h = 10 }" : ", w = 10, h = 80 }");
        ASSERT_EQ(luaL_dostring(L, description.c_str()), 0);
        auto* slider = new TSlider();
        ASSERT_TRUE(backdrop->AddChild(slider, true));
        TWindowStyle style(L, lua_gettop(L));
        slider->Init(style);
        lua_pop(L, 1);
        slider->SetPosition(horizontal ? 8 : 100 + 20 * (i - 3), horizontal ? 8 + 30 * i : 8);
        slider->PositionThumb();
        sliders.push_back(slider);
    }
    manager->Draw();
    lua_close(L);
    const qztest::Image image = ReadBack();
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "slider_windows"));
    // Horizontal: 14 thick (the thumb), the rail 8 wide centred across it (rows 3..10), the top
    // piece turned so that its light left strip lies along the top.
    EXPECT_EQ(sliders[1]->GetRect(), TRect(8, 38, 88, 52));
    EXPECT_EQ(sliders[1]->GetThumb()->GetRect(), TRect(35, 0, 45, 14));
    EXPECT_EQ(image.At(8 + 3, 68 + 3), 0xFFFF8080u);   // the top piece's light strip, turned
    EXPECT_EQ(image.At(8 + 3, 68 + 8), 0xFFC03030u);
    EXPECT_EQ(image.At(8 + 40, 68 + 8), 0xFF808080u);  // the stretched middle
    EXPECT_EQ(image.At(8 + 77, 8 + 8), 0xFF3030C0u);   // the bottom piece at the right end
    EXPECT_EQ(image.At(8 + 40, 8 + 1), 0xFFF2F2E5u);   // above the rail: the backdrop
    EXPECT_EQ(image.At(8 + 1, 8 + 5), 0xFFF0A020u);    // value 0: the thumb at the left end
    EXPECT_EQ(image.At(8 + 35 + 1, 38 + 5), 0xFFF0A020u);  // value 0.5: (80 - 10) / 2
    EXPECT_EQ(image.At(8 + 70 + 1, 68 + 5), 0xFFF0A020u);  // value 1
    // Vertical: 10 thick, the thumb 14 tall travelling 66.
    EXPECT_EQ(sliders[4]->GetRect(), TRect(120, 8, 130, 88));
    EXPECT_EQ(image.At(100 + 5, 8 + 1 + 1), 0xFFF0A020u);
    EXPECT_EQ(image.At(120 + 5, 8 + 33 + 1), 0xFFF0A020u);
    EXPECT_EQ(image.At(140 + 5, 8 + 66 + 1), 0xFFF0A020u);
}

// "autoscale" reads the display mode the platform set (160 by 120 here): a 48 by 32 image grows
// by the height's 3.75; a scale given other than 1 turns it off.
TEST_F(EngineDrawingTest, AutoscaleFollowsTheDisplayMode) {
    if (skipped) GTEST_SKIP() << "no display here";
    ASSERT_EQ(data->m_gameWidth, kW);
    const auto texture = MakeTexture(48, 32, &Quadrants, "g/quadrants");
    ASSERT_TRUE(texture);
    struct Case { const char* keys; int width, height; };
    const Case cases[] = {
        {"autoscale = true", 180, 120},
        {"autoscale = true, scale = 2", 96, 64},
        {"autoscale = false", 48, 32},
    };
    lua_State* L = luaL_newstate();
    for (const Case& c : cases) {
        ASSERT_EQ(luaL_dostring(L, (std::string("return { image = 'g/quadrants', ") + c.keys + " }").c_str()), 0);
        TImage image(true);
        TWindowStyle style(L, lua_gettop(L));
        image.Init(style);
        lua_pop(L, 1);
        EXPECT_EQ(image.GetWidth(), c.width) << c.keys;
        EXPECT_EQ(image.GetHeight(), c.height) << c.keys;
    }
    lua_close(L);
}

// Text windows drawn by the window manager: a label translated through the string table, a
// paragraph whose link the pointer rests on, a focused field showing its caret and a field in
// password mode.
TEST_F(EngineDrawingTest, TextWindowsLabelLinkAndFields) {
    if (skipped) GTEST_SKIP() << "no display here";
    TWindowManager* manager = data->GetWindowManager();
    manager->SetScript(new TWindowScript);
    manager->SetScriptFlag(true);
    static const char kStrings[] =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Strings\"><Table>"
        "<Row><Cell><Data ss:Type=\"String\">menu_play</Data></Cell>"
        "<Cell><Data ss:Type=\"String\">Play the game</Data></Cell></Row></Table></Worksheet></Workbook>";
    RegisterMemoryFile("teststrings.xml", kStrings, sizeof kStrings - 1);
    ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->Load("teststrings.xml"));
    auto* backdrop = new Filler(TColor(0.95f, 0.95f, 0.9f, 1), TRect(0, 0, kW, kH));
    ASSERT_TRUE(manager->GetRootWindow()->AddChild(backdrop, true));

    lua_State* L = luaL_newstate();
    auto build = [&](TText* window, const std::string& keys) {
        EXPECT_TRUE(backdrop->AddChild(window, true));
        EXPECT_EQ(luaL_dostring(L, ("return { font = { '__DEFAULT', 14, { 0.1, 0.1, 0.3, 1 } }, " + keys + " }").c_str()), 0);
        TWindowStyle style(L, lua_gettop(L));
        window->Init(style);
        lua_pop(L, 1);
    };
    auto* label = new TText();
    build(label, "x = 4, y = 4, w = 152, h = 18, label = 'menu_play'");
    auto* paragraph = new TText();
    build(paragraph, "x = 4, y = 26, w = 152, h = 36, label = \"#<a id='go' color='#c02020'>Go on</a> or stay\"");
    auto* name = new TTextEdit();
    build(name, "x = 4, y = 66, w = 100, h = 20, label = 'Sam'");
    auto* password = new TTextEdit();
    build(password, "x = 4, y = 92, w = 100, h = 20, password = true, label = 'abc'");
    lua_close(L);
    EXPECT_EQ(label->GetText(), TString("Play the game"));

    TTextGraphic* graphic = paragraph->GetTextGraphic();
    ASSERT_NE(graphic, nullptr);
    for (int x = 0; x < 152 && graphic->GetHoverLink().IsEmpty(); ++x) paragraph->OnMouseMove(TPoint(x, 8));
    EXPECT_EQ(graphic->GetHoverLink(), TString("go"));
    manager->SetFocus(name);
    name->GetClock().SetTime(500);
    name->Refresh();
    EXPECT_EQ(name->GetTextGraphic()->GetText(), TString("Sam<cursor>"));
    EXPECT_EQ(password->GetTextGraphic()->GetText(), TString("***"));

    manager->Draw();
    const qztest::Image image = ReadBack();
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "text_windows"));

    // A dialog over the screen, beside the field: the field under it draws no caret, in the
    // blink's visible half too, though it still has the focus.
    auto* dialog = new TModalWindow();
    dialog->SetPosition(110, 4);
    dialog->SetSize(40, 30);
    manager->PushModal(dialog);
    manager->SetFocus(name);
    name->GetClock().SetTime(1300);
    manager->Update(0.0f);
    manager->Draw();
    const qztest::Image covered = ReadBack();
    EXPECT_EQ(std::string(name->GetTextGraphic()->GetText().CStr()), "Sam");
    auto dark = [](const qztest::Image& shot) {
        int count = 0;
        for (uint32_t y = 66; y < 86; ++y)
            for (uint32_t x = 4; x < 104; ++x) count += ((shot.At(x, y) >> 8) & 0xFF) < 0x80;
        return count;
    };
    EXPECT_GE(dark(image) - dark(covered), 8) << "the caret's pixels are gone";
}
