// The platform's cursor, pointer and texture-statistics services through the display and the
// renderer's back end: the dxspecs settings, the cursor set again after a reset, and, under
// xvfb-run, a cursor image that follows SetMousePosition across a letterbox.
#include "EngineFixture.h"
#include "core/engine/TDisplay.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/shell/TPlatform.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

class CursorServices : public qztest::EngineFixture {
protected:
    void Open(const char* backend, uint32_t width, uint32_t height, bool fullscreen) {
        TRenderer::GetInstance();
        TDisplay::InstallServices();
        display = std::make_unique<TDisplay>(data, backend);
        ASSERT_TRUE(display->ApplyDisplayMode(width, height, fullscreen, fullscreen, 0));
        impl = TRendererImpl::GetInstance();
    }
    void TearDown() override {
        display.reset();
        TRenderer::Destroy();
        EngineFixture::TearDown();
    }

    // The statistics block the log holds last, as its thirteen lines.
    std::vector<std::string> LastDump() const {
        const std::string log = Log();
        const size_t at = log.rfind("This frame:");
        std::vector<std::string> lines;
        if (at == std::string::npos) return lines;
        size_t start = at;
        for (int i = 0; i < 13 && start < log.size(); ++i) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            lines.push_back(log.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<TDisplay> display;
    TRendererImpl* impl = nullptr;
};

std::string Column(const char* label, uint64_t value) {
    return std::string(label) + std::string(TString::FormatPrintf("%9d", static_cast<int>(value)).CStr());
}

}  // namespace

// "collectdxspecs", then a frame that uploads textures, then "dumpdxspecs": the device's
// numbers in the thirteen lines.
TEST_F(CursorServices, DxspecsSettingsDumpTheDeviceStatistics) {
    Open("gl", 640, 480, false);
    TPlatform::SetSetting("dumpdxspecs", "1");  // not collecting: nothing
    EXPECT_EQ(Count(Log(), "This frame:"), 0);
    TPlatform::SetSetting("collectdxspecs", "1");
    TPlatform::SetSetting("collectdxspecs", "1");
    EXPECT_TRUE(impl->IsResourceQueryOn());

    TRenderer* renderer = TRenderer::GetInstance();
    std::vector<std::shared_ptr<TSurfaceTexture>> textures;
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->Begin2d();
    for (uint32_t side : {16u, 32u, 64u}) {
        textures.push_back(TSurfaceTexture::Create(side, side, true, 0, true, true));
        ASSERT_TRUE(textures.back());
        textures.back()->Draw(TDrawSpec(TVec2(100, 100), 1, 1, 0));
    }
    renderer->End2d();
    renderer->EndDraw(1);
    qzgpu::TextureStats stats;
    ASSERT_EQ(display->GetDevice()->GetTextureStats(stats), qzgpu::kOk);
    EXPECT_EQ(stats.texturesUploadedThisFrame, 3u);
    EXPECT_GE(stats.bytesUploadedThisFrame, (16u * 16 + 32 * 32 + 64 * 64) * 4);

    TPlatform::SetSetting("dumpdxspecs", "1");
    const std::vector<std::string> expected = {
        "This frame:",
        "Thrashing                               false",
        Column("Approx bytes downloaded by DX       ", stats.bytesUploadedThisFrame),
        "Number of objects evicted                   0",
        Column("Number of objects created in VRAM   ", 3),
        "Priority of last object evicted             0",
        "Number of objects on device                 0",
        "Number of objects on device in VRAM         0",
        "Persistent data:",
        Column("Number of objects in video memory   ", stats.textureCount),
        Column("Number of bytes in video memory     ", stats.textureBytes),
        Column("Total managed objects               ", stats.textureCount),
        Column("Total bytes of managed objects      ", stats.textureBytes),
    };
    EXPECT_EQ(LastDump(), expected);
    EXPECT_EQ(Count(Log(), "This frame:"), 1);

    TPlatform::SetSetting("stopdxspecs", "1");
    TPlatform::SetSetting("stopdxspecs", "1");
    TPlatform::SetSetting("dumpdxspecs", "1");
    EXPECT_EQ(Count(Log(), "This frame:"), 1);
    EXPECT_FALSE(Logged("DX Error"));
}

TEST_F(CursorServices, WithoutADeviceCollectingIsRefusedWithALogLine) {
    TRenderer::GetInstance();
    TDisplay::InstallServices();
    TPlatform::SetSetting("collectdxspecs", "1");
    TPlatform::SetSetting("collectdxspecs", "1");
    TPlatform::SetSetting("dumpdxspecs", "1");
    EXPECT_EQ(Count(Log(), "Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires that you're running "
                           "the debug DX libs."),
              2);
    EXPECT_EQ(Count(Log(), "This frame:"), 0);
    TRenderer::Destroy();
}

// A reset drops the device's cursor: the platform hands the same image over again.
TEST_F(CursorServices, TheCursorIsSetAgainAfterAReset) {
    Open("null", 640, 480, false);
    auto* null = static_cast<qzgpu::NullDevice*>(display->GetDevice());
    ASSERT_NE(null, nullptr);
    auto image = TSurfaceTexture::Create(24, 24, true, 0, true, true);
    ASSERT_TRUE(image);
    TPlatform::GetInstance()->SetCursor(image, 2, 3);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetCursorProperties), 1u);
    EXPECT_EQ(null->Cursor().width, 24u);

    // A cursor that cannot be one leaves the last one in place.
    auto tooLarge = TSurfaceTexture::Create(1000, 1000, true, 0, true, true);
    ASSERT_TRUE(tooLarge);
    TPlatform::GetInstance()->SetCursor(tooLarge, 0, 0);
    EXPECT_TRUE(Logged("ERROR setting cursor: GetSurfaceLevel failed."));
    EXPECT_EQ(null->Cursor().width, 24u);
    TPlatform::GetInstance()->SetCursor(image, 2, 3);

    display->GetDevice()->InjectDeviceLoss(1);
    EXPECT_FALSE(display->CheckDevice());
    EXPECT_TRUE(display->CheckDevice());
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetCursorProperties), 3u);
    EXPECT_EQ(null->Cursor().hotX, 2u);
    EXPECT_EQ(null->Cursor().hotY, 3u);
}

// Under a real X server (xvfb-run starts one for a child run of this test): the engine's own
// cursor image is set, and the pointer follows SetMousePosition; with the game 1024 wide on a
// 1280-wide screen the letterbox is (128, 0).
TEST_F(CursorServices, CursorFollowsSetMousePositionUnderXvfb) {
    if (std::getenv("QZ_CURSOR_UNDER_XVFB") == nullptr) {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The system libraries SDL loads for a real display leak on their own (as for the test game).
        const std::string command =
            std::string("QZ_CURSOR_UNDER_XVFB=1 SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions='") + QZ_SOURCE_DIR +
            "/tests/core/engine/testgame/lsan_suppressions.txt' xvfb-run -a -s '-screen 0 1280x768x24' '" +
            self + "' --gtest_filter=CursorServices.CursorFollowsSetMousePositionUnderXvfb";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    Open("gl", 1024, 768, true);
    ASSERT_TRUE(display->SetLetterbox(true));
    ASSERT_EQ(impl->GetLetterboxOffset().x, 128);
    ASSERT_EQ(impl->GetLetterboxOffset().y, 0);

    TTexturePtr image = TTexture::Get(TString("__systemcursor__.png"));
    ASSERT_TRUE(image);
    TPlatform::GetInstance()->SetCursor(image, 0, 0);
    EXPECT_EQ(image->GetLoadState(), TAsset::kLoaded);
    EXPECT_FALSE(Logged("ERROR setting cursor")) << Log();
    EXPECT_FALSE(Logged("DX Error")) << Log();

    // The warp reaches the pointer once the window system has told SDL.
    std::vector<qzwin::Event> events;
    auto settle = [&](int x, int y) {
        TPoint p = impl->GetMousePosition();
        while (p.x != x || p.y != y) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            display->GetWindow().PollEvents(events);
            p = impl->GetMousePosition();
        }
        return p;
    };
    impl->SetMousePosition(128, 200);  // the game area's left edge
    TPoint p = settle(0, 200);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 200);
    impl->SetMousePosition(100, 300);  // over the left border
    p = settle(-28, 300);
    EXPECT_EQ(p.x, -28);
    EXPECT_EQ(p.y, 300);
    p = impl->SetMousePosition(-1, 0);  // only reads
    // Time for a warp it should not have made to reach the pointer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display->GetWindow().PollEvents(events);
    p = impl->GetMousePosition();
    EXPECT_EQ(p.x, -28);
    EXPECT_EQ(p.y, 300);
    // The display's answer for events is the same one.
    EXPECT_EQ(display->GetMousePosition().x, -28);
}
