// Frame statistics and the statistics overlay, driven frame by frame through BeginDraw and
// EndDraw with an injected clock: fps every 60 frames, thrash averaged at most once a second, the
// overlay's text, and on OpenGL the overlay compared with a reviewed image.
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTextureTracker.h"
#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <string>

using namespace OC50;

namespace {

class StatisticsOverlayTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        // Far from 0, so that the first cycle is more than a second after the last averaging.
        now = 1000000 + 100000 * ++run;
        qzos::SetMonotonicSource([this] { return now; });
    }
    void TearDown() override {
        qzos::SetMonotonicSource(nullptr);
        TQzMiniVecDraw::Destroy();
        TTextGraphic::ClearFonts();
        qztest::RendererFixture::TearDown();
    }

    // One frame, `step` milliseconds after the last; with a texture, the frame draws it.
    void Frame(uint64_t step, const TTexturePtr& texture = nullptr) {
        now += step;
        ASSERT_TRUE(renderer->BeginDraw());
        if (texture) {
            ASSERT_TRUE(renderer->Begin2d());
            texture->Draw(TDrawSpec(TVec2(8, 8), 1, 1, 0));
            renderer->End2d();
        }
        renderer->EndDraw(0);
    }

    // What the platform does with each display mode.
    void DisplaySetUp() {
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", "640");
        renderer->SetOption("height", "480");
    }

    std::string OverlayText() const {
        const auto& text = renderer->GetData()->overlayText;
        return text ? text->GetText().CStr() : std::string();
    }

    // A texture of 512 x 512 pixels: 1 MiB of storage entering the tracker's set.
    TTexturePtr MebibyteTexture() {
        auto texture = TSurfaceTexture::Create(512, 512, true, 0, true, true);
        EXPECT_TRUE(texture);
        return texture;
    }

    static inline int run = 0;
    uint64_t now = 0;
};

}  // namespace

// 60 frames 16 ms apart: frames 1 to 59 leave fps at 0, the 60th sets 60000 / (59 x 16); one
// frame drawing a 1 MiB texture averages to 17,476 bytes with a maximum of 1 MiB. A second cycle
// within the same second leaves the thrash figures; a third, later, averages again.
TEST_F(StatisticsOverlayTest, FpsAndThrashOverCycles) {
    ASSERT_TRUE(Start("null"));
    DisplaySetUp();
    const TTexturePtr texture = MebibyteTexture();
    TRendererData* data = renderer->GetData();
    Frame(16, texture);
    for (int i = 1; i < 59; ++i)
        Frame(16);
    EXPECT_EQ(data->fps, 0.0f);
    EXPECT_EQ(data->frameTime, 16u);
    EXPECT_EQ(data->thrashRing[0], 1048576u);
    Frame(16);
    EXPECT_NEAR(data->fps, 60000.0f / (59.0f * 16.0f), 0.001f);
    EXPECT_NEAR(data->averageThrash, 17476.27f, 0.01f);
    EXPECT_EQ(data->maximumThrash, 1048576u);

    // The second cycle draws the texture again (still in the set: no thrash) at 15 ms a frame.
    for (int i = 0; i < 60; ++i)
        Frame(15, texture);
    EXPECT_NEAR(data->fps, 60000.0f / (59.0f * 15.0f), 0.001f);
    EXPECT_NEAR(data->averageThrash, 17476.27f, 0.01f);
    EXPECT_EQ(data->maximumThrash, 1048576u);
    // The third cycle ends more than a second after the first: averaged anew.
    for (int i = 0; i < 60; ++i)
        Frame(16);
    EXPECT_EQ(data->averageThrash, 0.0f);
    EXPECT_EQ(data->maximumThrash, 0u);
}

// A clock that stands still gives frame times of 0 and never divides by zero.
TEST_F(StatisticsOverlayTest, AClockThatStandsStill) {
    ASSERT_TRUE(Start("null"));
    renderer->ToggleStatistics();
    for (int i = 0; i < 120; ++i)
        Frame(0);
    TRendererData* data = renderer->GetData();
    EXPECT_EQ(data->frameTime, 0u);
    EXPECT_EQ(data->fps, 0.0f);
    EXPECT_NE(OverlayText().find(" 0.0 FPS<tab pos='75'>0ms"), std::string::npos) << OverlayText();
}

// The overlay is off until toggled; then it shows the version, fps, frame time and the thrash
// figures in kB, and "CHEAT" when the developer mode is on.
TEST_F(StatisticsOverlayTest, OverlayText) {
    ASSERT_TRUE(Start("null"));
    DisplaySetUp();
    const TTexturePtr texture = MebibyteTexture();
    Frame(16, texture);
    EXPECT_FALSE(renderer->IsStatisticsOn());
    EXPECT_EQ(renderer->GetData()->overlayText, nullptr);
    renderer->ToggleStatistics();
    for (int i = 1; i < 60; ++i)
        Frame(16);
    EXPECT_EQ(OverlayText(),
              "Orchard Version 5.0.11.0 <br>63.6 FPS<tab pos='75'>16ms<tab pos='140'>Sprites: 0<br>"
              "Mem: 0kB<tab pos='140'>AvgTexThrash: 17kB<br>MaxMem: 0kB<tab pos='140'>MaxTexThrash: 1024kB<br>");
    EXPECT_GE(renderer->GetData()->overlayText->GetLineCount(), 4);

    TSettings::SetDeveloperCheck([](const TString&, const TString&, const TString&) { return true; });
    TSettings::SetSetting("encryptionkey", "key");
    TSettings::SetSetting("cheatcode", "code");
    TSettings::SetSetting("current_sprite_count", "12");
    Frame(16);
    EXPECT_EQ(OverlayText().rfind("Orchard Version 5.0.11.0 CHEAT<br>", 0), 0u) << OverlayText();
    EXPECT_NE(OverlayText().find("Sprites: 12<br>"), std::string::npos);
    TSettings::SetDeveloperCheck(&CheckDeveloperCode);
    TSettings::SetSetting("cheatcode", "");
    TSettings::SetSetting("current_sprite_count", "");
    Frame(16);
    EXPECT_EQ(OverlayText().find("CHEAT"), std::string::npos);

    renderer->ToggleStatistics();
    EXPECT_FALSE(renderer->IsStatisticsOn());
}

// On OpenGL: the overlay in the top-left corner of the screen after the same 60 frames, read back
// from the back buffer.
TEST_F(StatisticsOverlayTest, OverlayGoldenImage) {
    constexpr uint32_t kW = 360, kH = 80;
    const qzgpu::Result r = qzgpu::CreateDevice("gl", nullptr, qzgpu::PresentParams{kW, kH, false, 0}, device);
    if (r == qzgpu::kErrNotAvailable)
        GTEST_SKIP() << "no OpenGL context here";
    ASSERT_EQ(r, qzgpu::kOk);
    renderer = TRenderer::GetInstance();
    impl = renderer->GetImpl();
    impl->SetDevice(device.get());
    impl->SetDeviceState(TRendererImpl::kStateCreated);
    impl->SetScreenSize(kW, kH);
    impl->SetDeviceState(TRendererImpl::kStateReset);
    impl->SetDeviceState(TRendererImpl::kStateRestored);
    // What the display set-up does.
    renderer->SetOption("initcache", "1");
    renderer->SetOption("width", std::to_string(kW).c_str());
    renderer->SetOption("height", std::to_string(kH).c_str());
    TQzMiniVecDraw::GetInstance();

    const TTexturePtr texture = MebibyteTexture();
    renderer->ToggleStatistics();
    for (int i = 0; i < 60; ++i) {
        now += 16;
        ASSERT_TRUE(renderer->BeginDraw());
        renderer->FillRect(TRect(0, 0, kW, kH), TColor(0.2f, 0.4f, 0.6f, 1));
        if (i == 0) {
            ASSERT_TRUE(renderer->Begin2d());
            texture->Draw(TDrawSpec(TVec2(-300, -300), 1, 1, 0));  // off screen, still a draw
            renderer->End2d();
        }
        renderer->EndDraw(0);
    }
    for (const std::string& line : log.Take())
        EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
    qztest::Image actual(kW, kH);
    ASSERT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kW, kH}, actual.pixels.data(), kW * 4), qzgpu::kOk);
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "statistics_overlay"));
    // The black box of 320 x 64 with red text, the frame's colour beside it.
    EXPECT_EQ(actual.At(319, 63) & 0xFFFFFFu, 0u);
    EXPECT_EQ(actual.At(330, 70) & 0xFFFFFFu, 0x336699u);
}
