/*
 * Runs the display against a real renderer and GL device and checks how mode changes, device loss
 * and destruction reach the assets. A recording asset logs each release and restore with the
 * renderer's state number, so a test can compare whole sequences as strings. Most device tests
 * first call ApplyDisplayMode, which creates the device, and clear the log before the step they
 * examine. The rest cover the present interval, antialiasing, window size limits, letterbox, mode
 * listing, cursor, clipboard and a start without a video driver.
 */
#include "core/engine/TDisplay.h"

#include "EngineFixture.h"
#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/engine/TDisplayModeList.h"
#include "core/render/TestTexture.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "platform/gpu/gl/gpu_device_gl.h"
#include "platform/window/window_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using OC50::TRendererImpl;

// Writes each release and restore with the renderer's device state at that moment.
class RecordingAsset : public OC50::TAsset {
public:
    // The log is borrowed, not owned, so it must outlive the asset. The fixture ensures this by
    // declaring the log before its asset pointer.
    explicit RecordingAsset(std::vector<std::string>* log) : m_log(log) {}
    void Release() override { m_log->push_back("release@" + State()); }
    void Restore() override { m_log->push_back("restore@" + State()); }

private:
    // The state is read at the moment of the call and logged as a bare number, so an entry looks
    // like "restore@1". Without a renderer instance the entry ends in "none".
    static std::string State() {
        const TRendererImpl* impl = TRendererImpl::GetInstance();
        return impl ? std::to_string(impl->GetDeviceState()) : "none";
    }
    std::vector<std::string>* m_log;
};

class TDisplayTest : public qztest::EngineFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the lines below use its data to register the asset
        // and to build the display.
        EngineFixture::SetUp();
        OC50::TRenderer::GetInstance();
        asset = std::make_shared<RecordingAsset>(&log);
        data->GetAssetManager()->RegisterAsset("recorder.png", asset, false);
        // Records true for a pause and false for a resume, in order of arrival, so tests can check
        // the sequence as well as the final state.
        OC50::TEventQueue::SetSoundPauseHandler([this](bool paused) { pauses.push_back(paused); });
        display = std::make_unique<OC50::TDisplay>(data);
    }
    void TearDown() override {
        // The display goes first: its destruction still sends releases to the recorder and clears
        // the renderer's device, so both must exist until then.
        display.reset();
        OC50::TRenderer::Destroy();
        asset.reset();
        EngineFixture::TearDown();
    }

    std::vector<std::string> log;
    std::vector<bool> pauses;
    std::shared_ptr<RecordingAsset> asset;
    std::unique_ptr<OC50::TDisplay> display;
};

TEST_F(TDisplayTest, ANewDeviceIsCreatedThenResetOnce) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    ASSERT_NE(display->GetDevice(), nullptr);
    EXPECT_STREQ(display->GetDevice()->BackendName(), "gl");
    EXPECT_EQ(TRendererImpl::GetInstance()->GetDevice(), display->GetDevice());
    // A new device brings a restore with no release before it, as nothing was held on an earlier
    // device.
    EXPECT_EQ(log, (std::vector<std::string>{"restore@1"}));
    EXPECT_EQ(TRendererImpl::GetInstance()->GetDeviceState(), TRendererImpl::kStateRestored);
    uint32_t w = 0, h = 0;
    // The output variables start at values other than the expected ones, so an output that is
    // never written fails the checks below.
    bool fullscreen = true, letterbox = true;
    int multisample = -1;
    display->GetDisplayMode(&w, &h, &fullscreen, &letterbox, &multisample);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    EXPECT_FALSE(fullscreen);
    EXPECT_FALSE(letterbox);
    EXPECT_EQ(multisample, 0);
}

TEST_F(TDisplayTest, AnInjectedLossRunsLostThenResetThenRestored) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    log.clear();
    EXPECT_TRUE(display->CheckDevice());

    // After this call one CheckDevice fails and the next one succeeds, which lets the test look at
    // the lost state in between.
    display->GetDevice()->InjectDeviceLoss(1);
    EXPECT_FALSE(display->CheckDevice());  // lost, cannot be reset yet
    EXPECT_TRUE(data->IsDeviceLost());
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(display->CheckDevice());  // now it can
    // Both entries come from the second check, since the log was still empty after the first.
    // Assets are thus released just before the reset, not when the loss is noticed.
    EXPECT_EQ(log, (std::vector<std::string>{"release@4", "restore@1"}));
    EXPECT_EQ(TRendererImpl::GetInstance()->GetDeviceState(), TRendererImpl::kStateRestored);
    EXPECT_FALSE(data->IsDeviceLost());
    // Sounds pause while the device is lost and resume as its restore begins.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(display->CheckDevice());
}

TEST_F(TDisplayTest, ModeChangesRunTheSameSequenceAndDestructionEndsIt) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    log.clear();
    ASSERT_TRUE(display->SetFullscreen(true));
    // Switching to full screen gives the same pair of entries as recovery from a lost device.
    EXPECT_EQ(log, (std::vector<std::string>{"release@4", "restore@1"}));
    log.clear();
    display.reset();
    // Destruction releases twice, in state 4 and then in state 3, and no restore follows. An
    // asset's Release must therefore cope with being called again without a Restore between.
    EXPECT_EQ(log, (std::vector<std::string>{"release@4", "release@3"}));
    EXPECT_EQ(TRendererImpl::GetInstance()->GetDevice(), nullptr);
}

TEST_F(TDisplayTest, PresentIntervalFollowsFullScreenAndVsyncwinmode) {
    using qzgpu::PresentInterval;
    struct Case {
        bool fullscreen;
        const char* vsyncwinmode;
        PresentInterval asked;
    };
    // Full screen asks for One whatever the setting says. In a window, "1" is the only listed
    // value that does so.
    const Case cases[] = {
        {true, "0", PresentInterval::One},       {true, "1", PresentInterval::One},
        {false, "1", PresentInterval::One},      {false, "0", PresentInterval::Immediate},
        {false, "", PresentInterval::Immediate},
    };
    for (const Case& c : cases) {
        // The setting must be in place before the mode is applied, because the interval is checked
        // right after that call. One display runs through all the cases, so those after the first
        // change an existing device.
        OC50::TSettings::SetSetting("vsyncwinmode", c.vsyncwinmode);
        ASSERT_TRUE(display->ApplyDisplayMode(640, 480, c.fullscreen, false, 0));
        const std::string label = std::string(c.fullscreen ? "full screen" : "window") + ", vsyncwinmode=\"" +
                                  c.vsyncwinmode + "\"";
        ASSERT_EQ(display->IsFullscreen(), c.fullscreen) << label;
        EXPECT_EQ(display->GetDevice()->GetPresentParams().presentInterval, c.asked) << label;
        // What the driver reports back for the window's context; a driver without the vertical
        // sync (an X server such as Xvfb) refuses it, and the device says so.
        auto* gl = dynamic_cast<qzgpu::GlDevice*>(display->GetDevice());
        ASSERT_NE(gl, nullptr);
        const int reported = gl->ReportedSwapInterval();
        // A reported 0 is accepted for a request of One only if the device admits the refusal.
        // When One is reported as 1, or Immediate as 0, the refusal flag must be clear.
        if (c.asked == PresentInterval::One && reported == 0) {
            EXPECT_TRUE(gl->IsSyncRefused()) << label;
        } else {
            EXPECT_EQ(reported, c.asked == PresentInterval::One ? 1 : 0) << label;
            EXPECT_FALSE(gl->IsSyncRefused()) << label;
        }
    }
}

TEST_F(TDisplayTest, AntialiasingFallsBackToWhatTheDeviceOffers) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 6));
    const uint32_t most = display->GetDevice()->GetCaps().maxMultisamples;
    int expected = 0;
    // Picks the highest level within the device's limit. With a limit of 4, level 6 is skipped and
    // 4 is expected; with a limit of 1, none fits and 0 stays.
    for (int level : {6, 4, 2})
        if (static_cast<uint32_t>(level) <= most) {
            expected = level;
            break;
        }
    int multisample = -1;
    // Null is passed for the outputs this test does not need.
    display->GetDisplayMode(nullptr, nullptr, nullptr, nullptr, &multisample);
    EXPECT_EQ(multisample, expected);
    // The message is expected only where level 6 is out of reach; a device that offers it has no
    // reason to fall back.
    if (most < 6) {
        EXPECT_TRUE(Logged("Antialiasing level 6 not available; trying 4."));
    }

    // The same fallback when the device already exists and is reset for the new mode.
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 6));
    display->GetDisplayMode(nullptr, nullptr, nullptr, nullptr, &multisample);
    EXPECT_EQ(multisample, expected);

    // Levels other than 2, 4 and 6 mean none.
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 3));
    display->GetDisplayMode(nullptr, nullptr, nullptr, nullptr, &multisample);
    EXPECT_EQ(multisample, 0);
}

TEST_F(TDisplayTest, AWindowLargerThanTheDesktopBecomesFullScreen) {
    uint32_t desktopW = 0, desktopH = 0;
    ASSERT_TRUE(qzwin::DesktopSize(desktopW, desktopH));
    EXPECT_TRUE(display->IsWindowSizeAllowed(desktopW / 2, desktopH / 2));
    // A window exactly as wide as the desktop is already refused, though its height would fit.
    EXPECT_FALSE(display->IsWindowSizeAllowed(desktopW, desktopH / 2));
    // A window is asked for here, 100 pixels wider than the desktop. The call succeeds in full
    // screen and keeps the requested width, as the last check shows.
    ASSERT_TRUE(display->ApplyDisplayMode(desktopW + 100, desktopH, false, false, 0));
    EXPECT_TRUE(display->IsFullscreen());
    EXPECT_FALSE(display->IsWindowedAllowed());
    // The refusal must leave the mode as it was, so full screen is checked again afterwards.
    EXPECT_FALSE(display->SetFullscreen(false));
    EXPECT_TRUE(display->IsFullscreen());
    EXPECT_EQ(display->GetDevice()->GetPresentParams().width, desktopW + 100);
}

TEST_F(TDisplayTest, LetterboxWaitsForFullScreen) {
    uint32_t desktopW = 0, desktopH = 0;
    ASSERT_TRUE(qzwin::DesktopSize(desktopW, desktopH));
    // A game much wider than any desktop gets bars above and below.
    const uint32_t gameW = 640, gameH = 240;
    const qzwin::Size back = qzwin::LetterboxBackBuffer(desktopW, desktopH, gameW, gameH);
    // Without spare height there would be no bars to test. It also keeps the unsigned subtraction
    // in the last check from wrapping.
    ASSERT_GT(back.height, gameH);

    ASSERT_TRUE(display->ApplyDisplayMode(gameW, gameH, false, false, 0));
    log.clear();
    EXPECT_TRUE(display->SetLetterbox(true));
    EXPECT_TRUE(log.empty());  // windowed: nothing is re-applied
    EXPECT_EQ(display->GetLetterboxOffset().y, 0);
    ASSERT_TRUE(display->SetFullscreen(true));
    EXPECT_EQ(display->GetDevice()->GetPresentParams().width, back.width);
    EXPECT_EQ(display->GetDevice()->GetPresentParams().height, back.height);
    // The spare height is split equally above and below. A back buffer 480 high leaves 240 over
    // the game's 240, so the offset is 120.
    EXPECT_EQ(display->GetLetterboxOffset().y, static_cast<int>(back.height - gameH) / 2);
}

TEST_F(TDisplayTest, DisplayModesComeFromTheSystem) {
    // A null list must be accepted without a crash.
    display->EnumerateDisplayModes(nullptr);
    OC50::TDisplayModeList* list = OC50::TDisplayModeList::Create();
    display->EnumerateDisplayModes(list);
    // The offscreen driver offers no real mode; whatever is listed has a size and a depth.
    for (const OC50::TDisplayMode* m = list->GetNext(nullptr); m; m = list->GetNext(m)) {
        EXPECT_GT(m->width, 0u);
        EXPECT_GT(m->height, 0u);
        EXPECT_GT(m->bitsPerPixel, 0u);
    }
    // The raw list has to be ended by hand. The loop uses EXPECT, which does not leave the test on
    // failure, so this line is still reached.
    list->Destroy();
}

// A cursor image not loaded yet is loaded before it is shown, not replaced by the arrow.
TEST_F(TDisplayTest, ACursorImageIsLoadedBeforeItIsShown) {
    // Starts out not loaded and counts its loads. DoLoad reports success without reading anything,
    // so no image file is needed.
    class LazyTexture : public rendertest::TestTexture {
    public:
        LazyTexture() : TestTexture(8, 8) { SetLoadState(kNotLoaded); }
        bool DoLoad() override {
            ++loads;
            return true;
        }
        int loads = 0;
    };
    // Installed before the test goes through TPlatform, so that SetCursor reaches this display.
    OC50::TDisplay::InstallServices();
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    auto cursor = std::make_shared<LazyTexture>();
    OC50::TPlatform::GetInstance()->SetCursor(cursor, 1, 2);
    EXPECT_EQ(cursor->loads, 1);
    EXPECT_EQ(cursor->GetLoadState(), OC50::TAsset::kLoaded);
    OC50::TPlatform::GetInstance()->SetCursor(cursor, 1, 2);
    EXPECT_EQ(cursor->loads, 1) << "a loaded image is not loaded again";
}

TEST_F(TDisplayTest, ClipboardFailuresAreReportedNotHidden) {
    OC50::TDisplay::InstallServices();
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    const OC50::TString text("copied \xE2\x82\xAC");
    // Either outcome can pass: a successful copy must read back equal, including its non-ASCII
    // bytes, and a failed one must have logged the warning.
    if (data->SetClipboardText(text)) {
        EXPECT_EQ(data->GetClipboardText(), text);
    } else {
        // The offscreen driver has no clipboard.
        EXPECT_TRUE(Logged("Warning: Clipboard text not set: "));
    }
}

TEST(TDisplayNoVideo, NoDisplayFailsWithALogLineAndEndsTheLoop) {
    // In this style the child process runs the test binary anew instead of continuing from a fork,
    // so it inherits no video state. It exits with 0 only if the mode was refused, quitting was
    // requested with exit code -1 and no device exists; otherwise it exits with 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, so the video system has not been started with a working driver.
    EXPECT_EXIT(
        {
            // _Exit: the failed start of the video system leaves allocations of its own behind.
            setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
            OC50::TPlatformData data("", true);
            OC50::TDisplay display(&data);
            const bool applied = display.ApplyDisplayMode(640, 480, false, false, 0);
            std::_Exit(!applied && data.IsQuitRequested() && data.GetExitCode() == -1 && !display.GetDevice() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
