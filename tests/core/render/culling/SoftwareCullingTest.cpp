// "softwaretextureculling" is read on the first draw of any surface texture and kept for the
// run, so these cases live in a process of their own that sets it before anything is drawn.
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TSurfaceTexture.h"
#include "core/shell/TSettings.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

using namespace OC50;

namespace {

class SoftwareCulling : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        renderer->SetOption(TString("initcache"), TString("1"));
    }

    // Whether a 20 by 10 texture anchored at its top-left corner at (x, y) reaches the device.
    bool Drawn(TSurfaceTexture& texture, float x, float y) {
        auto* null = static_cast<qzgpu::NullDevice*>(device.get());
        const uint32_t before = null->DrawCount();
        texture.Draw(TDrawSpec(TVec2(x, y), 1, 1, TDrawSpec::kDrawPivotOffset));
        renderer->GetData()->drawCache->Flush();
        return null->DrawCount() > before;
    }
};

TEST_F(SoftwareCulling, QuadsOutsideTheClipRectangleAreSkipped) {
    TSettings::SetSetting("softwaretextureculling", "1");
    auto texture = TSurfaceTexture::Create(20, 10, true, 0, true, true);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->Begin2d();
    // No clip rectangle yet (an empty one): nothing is culled.
    EXPECT_TRUE(Drawn(*texture, 500, 500));

    renderer->PushClipRect(TRect(0, 0, 100, 100));
    struct Case {
        float x, y;
        bool drawn;
    };
    const Case onScreen[] = {
        {101, 10, false},  // x 101..121: past the right edge
        {100, 10, true},   // x 100..120: touches it
        {-20, 10, true},   // x -20..0 touches the left edge
        {-21, 10, false},
        {10, 101, false},  // below
        {10, 100, true},
        {10, -10, true},   // y -10..0 touches the top
        {10, -11, false},
        {40, 40, true},
    };
    for (const Case& c : onScreen) EXPECT_EQ(Drawn(*texture, c.x, c.y), c.drawn) << c.x << ", " << c.y;

    // The clip rectangle is in screen pixels, quads in viewport pixels: a viewport at x 30 moves
    // the right edge to 70.
    renderer->PushViewport(TRect(30, 0, 64, 48));
    EXPECT_TRUE(Drawn(*texture, 70, 10));
    EXPECT_FALSE(Drawn(*texture, 71, 10));
    EXPECT_TRUE(Drawn(*texture, -50, 10));
    EXPECT_FALSE(Drawn(*texture, -51, 10));
    renderer->PopViewport();

    // Kept for the run: switching the setting off now changes nothing.
    TSettings::SetSetting("softwaretextureculling", "0");
    EXPECT_FALSE(Drawn(*texture, 101, 10));
    renderer->End2d();
    renderer->EndDraw(1);
}

}  // namespace
