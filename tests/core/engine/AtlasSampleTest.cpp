// The sample tree's atlas list on OpenGL, through start-up's asset factories and the asset-list
// loader: every sample image drawn through its proxy, asked for by its own file name, shows the
// same pixels as the image drawn from its file, turned ones included.
#include "core/engine/engine_main.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRendererData.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "core/windows/TAssetLoader.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

const char* const kSamples[] = {"samples/atlas/shell.png", "samples/atlas/starfish.png", "samples/atlas/wave.png",
                                "samples/atlas/palm.png",  "samples/atlas/coin.png",     "samples/atlas/mast.png",
                                "samples/atlas/umbrella.png", "samples/atlas/glass.png"};

class AtlasSampleTest : public qztest::RendererFixture {
protected:
    void TearDown() override {
        TAssetLoader::SetAtlasMaker(nullptr);
        ShutdownFileSystem();
        if (!mOldFolder.empty()) std::filesystem::current_path(mOldFolder);
        RendererFixture::TearDown();
    }

    // Draws each texture at its own cell into a render target and reads it back.
    qztest::Image DrawCells(const std::vector<TTexturePtr>& textures) {
        constexpr uint32_t kW = 480, kH = 280;
        qztest::Image out(kW, kH);
        auto target = TSurfaceTexture::Create(kW, kH, true, 1, true, true);
        if (!target) return out;
        EXPECT_TRUE(renderer->BeginRenderTarget(target));
        renderer->FillRect(TRect(0, 0, kW, kH), TColor(0.2f, 0.3f, 0.4f, 1), nullptr);
        EXPECT_TRUE(renderer->Begin2d());
        for (size_t i = 0; i < textures.size(); ++i) {
            TDrawSpec at(TVec2(static_cast<float>(10 + (i % 4) * 110), static_cast<float>(10 + (i / 4) * 135)), 1, 1,
                         0);
            at.flags |= TDrawSpec::kDrawPivotOffset;
            textures[i]->Draw(at);
        }
        renderer->End2d();
        renderer->EndRenderTarget();
        EXPECT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, kW, kH}, out.pixels.data(), kW * 4),
                  qzgpu::kOk);
        return out;
    }

    TAssetManager assets;
    std::filesystem::path mOldFolder;
};

}  // namespace

TEST_F(AtlasSampleTest, SampleImagesDrawTheSameThroughTheirProxies) {
    if (!Start("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    SetGameArea(1024, 768);
    RegisterAssetFactories(assets);
    assets.Update();  // the loader
    // The engine's own mount of the staged tree, from the folder the game runs in.
    mOldFolder = std::filesystem::current_path();
    std::filesystem::current_path(QZ_STAGE_DIR);
    InitFileSystem();

    TAssetLoader list;
    ASSERT_TRUE(list.RunAssetList(TString("scripts/samples/atlas.lua"), TString("SampleAtlas")))
        << testing::PrintToString(log.Take());
    list.Start();
    auto atlas = std::dynamic_pointer_cast<TTextureAtlas>(assets.FindAsset(TString("samples")));
    ASSERT_TRUE(atlas);
    while (atlas->GetLoadState() == TAsset::kNotLoaded) {
        assets.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded) << testing::PrintToString(log.Take());

    std::vector<TTexturePtr> proxies, files;
    int turned = 0;
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        TTexturePtr proxy = TTexture::Get(TString(name));
        ASSERT_TRUE(TProxyTexture::Cast(proxy.get()));
        turned += proxy->IsRotated() ? 1 : 0;
        proxies.push_back(proxy);
        // The file itself, past the registry.
        TTexturePtr file = TSurfaceTexture::Load(TString(name) + TString("?noqueue"), false);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetWidth(), proxy->GetWidth());
        EXPECT_EQ(file->GetHeight(), proxy->GetHeight());
        files.push_back(file);
    }
    EXPECT_GE(turned, 1);
    EXPECT_FALSE(TTexture::Get(TString("samples/atlas/mast.png"))->IsRotated());
    EXPECT_TRUE(TTexture::Get(TString("samples/atlas/mast.png"))->IsNoRotate());
    EXPECT_EQ(atlas->GetData()->GetPages().size(), 1u);

    qztest::Image fromFiles = DrawCells(files);
    qztest::Image throughProxies = DrawCells(proxies);
    // The colour is what the images give; the target's own alpha is the back end's business.
    for (qztest::Image* image : {&fromFiles, &throughProxies})
        for (uint32_t& pixel : image->pixels) pixel |= 0xFF000000u;
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
    // Filtering takes a few percent of the neighbouring texel at an image's right and bottom
    // edges: on a page that is the gutter, in a file of its own the edge itself.
    EXPECT_TRUE(qztest::MatchesImage(throughProxies, fromFiles, "atlas_samples_vs_files", 8));
    EXPECT_TRUE(qztest::MatchesReference(throughProxies, QZ_GOLDEN_DIR, "atlas_samples"));
}
