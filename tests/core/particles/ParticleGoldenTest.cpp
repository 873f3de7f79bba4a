// On OpenGL, compared with a reviewed reference image: particles filled by hand and drawn by the
// 2D particle renderer into a render target, over the sample tree's generated soft dot (scales,
// turns, colours, blend modes 0 to 4) and its four-frame spark sheet (registration points and
// frame sizes).
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/particles/T2dParticleRenderer.h"
#include "core/particles/TParticleCollection.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TSurfaceTexture.h"
#include "core/sprites/TAnimatedTexture.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace OC50;

namespace {

class ParticleGoldenTest : public qztest::RendererFixture {
protected:
    void TearDown() override {
        RendererFixture::TearDown();
        ShutdownFileSystem();
        SetUserDataFolder(TString());
    }

    qztest::Image Render(uint32_t w, uint32_t h, const std::function<void()>& draw) {
        qztest::Image out(w, h);
        auto target = TSurfaceTexture::Create(w, h, true, 1, true, true);
        EXPECT_TRUE(target);
        if (!target || !renderer->BeginRenderTarget(target)) return out;
        renderer->FillRect(TRect(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)), TColor(0.1f, 0.1f, 0.3f, 1));
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        renderer->EndRenderTarget();
        for (const std::string& line : log.Take()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
        EXPECT_EQ(device->ReadPixels(target->GetDeviceTexture(),
                                     qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)}, out.pixels.data(),
                                     w * 4),
                  qzgpu::kOk);
        return out;
    }

    // A particle with the renderer's defaults, then the given members.
    void Add(TParticleCollection& pool, T2dParticleRenderer& r, float x, float y, float upAngle, float scale,
             const float colour[4], float frame = 0) {
        float* p = pool.TakeFree();
        ASSERT_NE(p, nullptr);
        std::memcpy(p, r.GetDefaultParticle(), sizeof(float) * 10);
        p[0] = x;
        p[1] = y;
        p[2] = std::sin(upAngle);
        p[3] = -std::cos(upAngle);
        p[4] = scale;
        std::memcpy(p + 5, colour, sizeof(float) * 4);
        p[9] = frame;
        pool.AddLive(p);
    }

    TAssetManager assets;
};

}  // namespace

TEST_F(ParticleGoldenTest, SoftDotsInEveryBlendModeAndSparksOnTheirFrames) {
    if (!Start("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    SetGameArea(1024, 768);
    SetUserDataFolder(TString(QZ_STAGE_ASSETS));
    assets.Update();  // the loader
    std::shared_ptr<TTexture> dot = TTexture::Get(TString("user:fx/particles/softdot.png"));
    ASSERT_TRUE(dot);
    ASSERT_EQ(dot->GetWidth(), 32u);  // waits for the load
    std::shared_ptr<TAnimatedTexture> spark = TAnimatedTexture::Get(TString("user:fx/particles/spark"), true);
    ASSERT_TRUE(spark);
    ASSERT_EQ(spark->GetFrameCount(), 4);
    ASSERT_EQ(spark->GetLoadState(), TAsset::kLoaded);
    const float white[4] = {1, 1, 1, 1};
    const float orange[4] = {1, 0.6f, 0.2f, 0.8f};
    const float teal[4] = {0.2f, 0.9f, 0.8f, 0.5f};
    const float bright[4] = {4, 0.5f, 0.5f, 1};  // clamped to red 1
    const qztest::Image image = Render(200, 120, [&] {
        // Five columns of soft dots, one blend mode each, over a grey bar that shows how each
        // mode mixes with what is below.
        renderer->FillRect(TRect(0, 40, 200, 52), TColor(0.5f, 0.5f, 0.5f, 1));
        for (int mode = 0; mode <= 4; ++mode) {
            T2dParticleRenderer r;
            r.SetTexture(dot);
            const float option[4] = {static_cast<float>(mode), 0, 0, 0};
            r.SetOption(TString("blendmode"), option);
            TParticleCollection pool;
            ASSERT_TRUE(pool.SetCapacity(4, 10, nullptr));
            Add(pool, r, 0, 0, 0, 1, white);
            Add(pool, r, 0, 22, 0, 0.5f, orange);
            Add(pool, r, 8, 40, 0.6f, 0.75f, teal);
            Add(pool, r, -6, 40, 0, 0.4f, bright);
            r.Draw(TVec3(20.0f + 40.0f * static_cast<float>(mode), 14, 0), mode == 4 ? 0.5f : 1.0f, &pool.GetLiveList(),
                   pool.GetCapacity());
        }
        // Sparks on frames 0 to 3 in a row, then turned and scaled, with frame runs 3, 3, 1.
        T2dParticleRenderer r;
        r.SetTexture(spark);
        TParticleCollection pool;
        ASSERT_TRUE(pool.SetCapacity(8, 10, nullptr));
        for (int f = 0; f < 4; ++f) Add(pool, r, 30.0f * static_cast<float>(f), 0, 0, 1, white, static_cast<float>(f));
        Add(pool, r, 120, 0, 0, 1.5f, orange, 1);
        Add(pool, r, 150, 0, 0.785f, 1, white, 3);
        Add(pool, r, 170, 0, 3.14159f, 1, teal, 3);
        r.Draw(TVec3(15, 95, 0), 1.0f, &pool.GetLiveList(), pool.GetCapacity());
    });
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "particles"));
}
