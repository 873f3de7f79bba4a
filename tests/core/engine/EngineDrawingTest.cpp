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
#include "core/windows/TScreen.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
