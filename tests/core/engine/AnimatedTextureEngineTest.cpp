// Animated textures through start-up's own wiring: the asset manager's factory makes them from
// ".xml" and ".anm" files, their frames are proxies over the page, and an atlas group takes their
// frames into its pages with the same pixels as the sheet.
#include "core/engine/engine_main.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/AtlasTestSupport.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRendererData.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureTracker.h"
#include "core/sprites/AnimTestSupport.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TKeyFramedAnimation.h"
#include "core/windows/TAssetLoader.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace OC50;

namespace {

// The sheet's pixel at (x, y): every position tells itself apart.
uint32_t SheetPixel(uint32_t x, uint32_t y) { return 0xFF000000u | (x * 3u) << 16 | (y * 5u) << 8 | ((x ^ y) & 0xFFu); }

const char* const kWalkXml = R"(<sequence name="walk">
  <img name="walk.png" w="64" h="32"/>
  <framelist>
    <frame x="0" y="0" w="16" h="16" regx="8" regy="15"/>
    <frame x="16" y="0" w="16" h="16"/>
    <frame x="32" y="4" w="20" h="12" regx="10" regy="11" alpha="0.5"/>
    <frame x="0" y="16" w="30" h="16" regx="0" regy="0" xform="1.5 0 0.5 1.5 4 2"/>
  </framelist>
  <timeline name="main" frametime="60"><keyframe frame="1"/><keyframe frame="2"/><keyframe jumpto="0"/></timeline>
  <timeline name="idle"><keyframe frame="4" time="pause"/></timeline>
</sequence>)";

class AnimatedTextureEngine : public qztest::RendererFixture {
protected:
    void SetUp() override {
        if (!Start(Backend())) {
            if (skipped) GTEST_SKIP() << "no OpenGL context here";
            FAIL();
        }
        SetUserDataFolder(TString(dir.Path().c_str()));
        RegisterAssetFactories(assets);
        assets.Update();  // the loader
        qztest::Image sheet(64, 32);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x) sheet.At(x, y) = SheetPixel(x, y);
        std::filesystem::create_directories(dir.File(folder));
        ASSERT_TRUE(qztest::WritePng(dir.File(folder + "/walk.png"), sheet));
        ASSERT_TRUE(qztest::WriteFile(dir.File(folder + "/walk.xml"), kWalkXml));
        ASSERT_TRUE(qztest::WriteFile(dir.File(folder + "/old.anm"), spritetest::MakeAnm(2, {{2, 3, 48, 16, 16, 16, 1, "a", 0},
                                                                                  {0, 0, 32, 16, 8, 8, 1, "b", 0}},
                                                                              nullptr, "walk.png")));
    }
    virtual const char* Backend() const { return "null"; }

    void TearDown() override {
        TAnimatedTextureBase::SetGetter(nullptr);
        TAssetLoader::SetAtlasMaker(nullptr);
        SetUserDataFolder(TString());
        RendererFixture::TearDown();
    }

    void WaitFor(const std::shared_ptr<TAsset>& asset) {
        while (asset->GetLoadState() == TAsset::kNotLoaded) {
            assets.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        assets.Update();
    }

    // Every pixel the proxy shows on its page equals the sheet's at the frame's rectangle.
    void ExpectFrameOfSheet(const TTexturePtr& texture, const TRect& frame) {
        auto proxy = TProxyTexture::Cast(texture.get());
        ASSERT_TRUE(proxy);
        ASSERT_EQ(static_cast<int>(proxy->GetWidth()), frame.GetWidth());
        ASSERT_EQ(static_cast<int>(proxy->GetHeight()), frame.GetHeight());
        auto page = proxy->GetSourceTexture();
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(page->Lock(&bits, &pitch, 1));
        int wrong = 0;
        for (int y = 0; y < frame.GetHeight(); ++y)
            for (int x = 0; x < frame.GetWidth(); ++x)
                if (qztest::ProxyPixel(*proxy, static_cast<uint32_t*>(bits), pitch, x, y) !=
                    SheetPixel(static_cast<uint32_t>(frame.left + x), static_cast<uint32_t>(frame.top + y)))
                    ++wrong;
        page->Unlock();
        EXPECT_EQ(wrong, 0);
    }

    // The file system keeps what it mapped by name, so each test has a folder name of its own.
    TString Name(const std::string& file) const { return TString(("user:" + folder + "/" + file).c_str()); }

    TAssetManager assets;
    qztest::TempDir dir{"qzanimengine"};
    static inline int tests = 0;
    std::string folder = "anim" + std::to_string(++tests);
};

}  // namespace

TEST_F(AnimatedTextureEngine, TheAssetManagerMakesThemAndTheirFramesAreProxies) {
    auto texture = TAnimatedTexture::Cast(
        std::static_pointer_cast<TTexture>(assets.LoadAsset(Name("walk.xml"), true, false)).get());
    ASSERT_TRUE(texture) << testing::PrintToString(log.Take());
    EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded);
    ASSERT_EQ(texture->GetFrameCount(), 4);
    // The render side's getter finds the same texture by its short name.
    EXPECT_EQ(TAnimatedTextureBase::Get(Name("walk"), 0), texture);
    EXPECT_EQ(TAnimatedTextureBase::Get(Name("nothing"), 0), nullptr);
    // The name of an asset of another kind is no animated texture.
    auto sheet = TTexture::Get(Name("walk.png"));
    ASSERT_TRUE(sheet);
    WaitFor(sheet);  // its load must end before the renderer does
    EXPECT_FALSE(TAnimatedTexture::FindRegistered(Name("walk.png")));

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        texture->SetFrame(i);
        const TTexturePtr frame = texture->GetCurrentFrameTexture();
        EXPECT_EQ(frame, TTexture::Find(TString::Format(Name("walk.xml[%d]"), i)));
        EXPECT_EQ(texture->GetWidth(), static_cast<uint32_t>(texture->GetFrameRect(i).GetWidth()));
        ExpectFrameOfSheet(frame, texture->GetFrameRect(i));
    }
    EXPECT_EQ(texture->GetFrameRegPoint(1).x, 8);  // inherited
    EXPECT_EQ(texture->GetFrameRegPoint(4).x, 0);  // no such frame
    texture->SetFrame(4);
    EXPECT_EQ(texture->GetCurrentFrame(), 3);
    texture->SetFrame(-1);
    EXPECT_FALSE(texture->GetCurrentFrameTexture());
    EXPECT_EQ(texture->GetWidth(), 0u);

    // The texture tracker counts the sheet behind the current frame, nothing without a frame.
    texture->SetFrame(2);
    EXPECT_EQ(TTextureTracker::ResolveTexture(texture), texture->GetSheet());
    texture->SetFrame(-1);
    EXPECT_FALSE(TTextureTracker::ResolveTexture(texture));

    auto main = std::dynamic_pointer_cast<TKeyFramedAnimation>(texture->GetAnimation(TString("main")));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->GetTexture(), texture);
    EXPECT_NEAR(main->GetDuration(), 0.12f, 1e-6f);
    EXPECT_TRUE(texture->GetAnimation(TString("idle")));
    EXPECT_FALSE(texture->GetAnimation(TString("Idle")));
}

TEST_F(AnimatedTextureEngine, TheOldFormOnlyWithItsSetting) {
    {
        spritetest::OldScriptSetting off(false);
        EXPECT_FALSE(assets.LoadAsset(Name("old.anm"), true, false));
    }
    spritetest::OldScriptSetting on(true);
    auto texture = TAnimatedTexture::Cast(
        std::static_pointer_cast<TTexture>(assets.LoadAsset(Name("old.anm"), true, false)).get());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded) << testing::PrintToString(log.Take());
    ASSERT_EQ(texture->GetFrameCount(), 2);
    texture->SetFrame(1);
    ExpectFrameOfSheet(texture->GetCurrentFrameTexture(), TRect(32, 16, 40, 24));
}

TEST_F(AnimatedTextureEngine, AtlasFramesEqualTheSheetCut) {
    spritetest::OldScriptSetting on(true);
    auto atlas = TTextureAtlas::Make(TString("anims"), {Name("walk.xml"), Name("old.anm")});
    WaitFor(atlas);
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded) << testing::PrintToString(log.Take());

    auto walk = TAnimatedTexture::FindRegistered(Name("walk.xml"));
    ASSERT_TRUE(walk);
    EXPECT_TRUE(walk->IsKeepSurface());
    const TRect walkFrames[] = {TRect(0, 0, 16, 16), TRect(16, 0, 32, 16), TRect(32, 4, 52, 16), TRect(0, 16, 30, 32)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        walk->SetFrame(i);
        const TTexturePtr frame = walk->GetCurrentFrameTexture();
        ASSERT_TRUE(frame);
        // A page of the atlas, not the sheet.
        EXPECT_NE(TProxyTexture::Cast(frame.get())->GetSourceTexture(), walk->GetSheet());
        ExpectFrameOfSheet(frame, walkFrames[i]);
    }
    // The tracker counts the atlas page behind the current frame.
    walk->SetFrame(1);
    EXPECT_EQ(TTextureTracker::ResolveTexture(walk),
              TProxyTexture::Cast(walk->GetCurrentFrameTexture().get())->GetSourceTexture());
    auto old = TAnimatedTexture::FindRegistered(Name("old.anm"));
    ASSERT_TRUE(old);
    old->SetFrame(0);
    ExpectFrameOfSheet(old->GetCurrentFrameTexture(), TRect(48, 16, 64, 32));

    // Asked for again without "proxyload" once the atlas holds its frames: the atlas frames, no page.
    auto again = TAnimatedTexture::Create(Name("walk.xml?norotate"), true);
    EXPECT_EQ(again->GetLoadState(), TAsset::kLoaded);
    EXPECT_FALSE(again->GetSheet());
    for (int i = 0; i < 4; ++i) {
        again->SetFrame(i);
        walk->SetFrame(i);
        EXPECT_EQ(again->GetCurrentFrameTexture(), walk->GetCurrentFrameTexture()) << i;
    }
    // Loaded once more, it starts its frame list afresh: frame i stays at i.
    again->LoadFramesFromAtlas();
    again->SetFrame(2);
    walk->SetFrame(2);
    EXPECT_EQ(again->GetCurrentFrameTexture(), walk->GetCurrentFrameTexture());
}

namespace {

class AnimatedTextureGolden : public AnimatedTextureEngine {
protected:
    const char* Backend() const override { return "gl"; }

    // Each frame drawn at its own cell (the cell's point is where its registration point lands),
    // into a render target read back.
    qztest::Image DrawFrames(const std::shared_ptr<TAnimatedTexture>& texture) {
        constexpr uint32_t kW = 320, kH = 100;
        qztest::Image out(kW, kH);
        SetGameArea(1024, 768);
        auto target = TSurfaceTexture::Create(kW, kH, true, 1, true, true);
        if (!target) return out;
        EXPECT_TRUE(renderer->BeginRenderTarget(target));
        renderer->FillRect(TRect(0, 0, kW, kH), TColor(0.2f, 0.3f, 0.4f, 1), nullptr);
        EXPECT_TRUE(renderer->Begin2d());
        for (int i = 0; i < texture->GetFrameCount(); ++i) {
            texture->SetFrame(i);
            texture->Draw(TDrawSpec(TVec2(static_cast<float>(30 + i * 75), 50), 1, 1, 0));
        }
        renderer->End2d();
        renderer->EndRenderTarget();
        EXPECT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, kW, kH}, out.pixels.data(), kW * 4),
                  qzgpu::kOk);
        for (uint32_t& pixel : out.pixels) pixel |= 0xFF000000u;
        return out;
    }
};

}  // namespace

// Frames at their registration points, one with an xform and one with alpha 0.5; the frames an
// atlas took into its pages draw the same as those cut from the sheet.
TEST_F(AnimatedTextureGolden, FramesFromTheSheetAndFromAnAtlas) {
    qztest::Image fromSheet;
    {
        auto texture = TAnimatedTexture::Cast(
            std::static_pointer_cast<TTexture>(assets.LoadAsset(Name("walk.xml"), true, false)).get());
        ASSERT_TRUE(texture);
        fromSheet = DrawFrames(texture);
    }
    assets.Update();
    auto atlas = TTextureAtlas::Make(TString("anims"), {Name("walk.xml")});
    WaitFor(atlas);
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    auto walk = TAnimatedTexture::FindRegistered(Name("walk.xml"));
    ASSERT_TRUE(walk);
    walk->SetFrame(0);
    ASSERT_NE(TProxyTexture::Cast(walk->GetCurrentFrameTexture().get())->GetSourceTexture(), walk->GetSheet());
    const qztest::Image fromAtlas = DrawFrames(walk);
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
    // The scaled frame's edges filter in their neighbouring texels: other frames on the sheet, the
    // gutter on a page.
    EXPECT_TRUE(qztest::MatchesImage(fromAtlas, fromSheet, "animated_frames_atlas_vs_sheet", 8, 0.004));
    EXPECT_TRUE(qztest::MatchesReference(fromSheet, QZ_GOLDEN_DIR, "animated_frames"));
}
