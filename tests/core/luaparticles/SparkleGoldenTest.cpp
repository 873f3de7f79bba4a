// The sample effect on OpenGL after 60 frames of 16 ms from a fixed seed, drawn through its own
// renderer with the staged spark sheet the script names, compared with a reviewed image.
#include "core/engine/engine_main.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/luaparticles/LuaParticleTestSupport.h"
#include "core/particles/T2dParticleRenderer.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/TParticleCollection.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TSurfaceTexture.h"
#include "core/sprites/TAnimatedTexture.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

using namespace OC50;

namespace {

// Plays the sample particle script for a fixed time, draws it into an off-screen target and
// compares the pixels read back with a stored image. The user folder and the assets must be set up
// before the script loads, since it finds its texture through them, and the random key must be set
// before any particle is drawn from it. TearDown undoes the folder and the file system before the
// base fixture closes, also after a failed assertion.
class SparkleGoldenTest : public qztest::RendererFixture {
protected:
    void TearDown() override {
        SetUserDataFolder(TString());
        ShutdownFileSystem();
        qztest::RendererFixture::TearDown();
    }
};

TEST_F(SparkleGoldenTest, SixtyFramesOfTheSampleEffect) {
    // A failed start is a skip only when the fixture says so; otherwise it is a failure.
    if (!Start("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    SetGameArea(1024, 768);
    // The staged tree as the user folder: the script's folder is "user:fx/", where its texture
    // name is found.
    SetUserDataFolder(TString(QZ_STAGE_ASSETS));
    TAssetManager assets;
    RegisterAssetFactories(assets);
    assets.Update();
    qztest::UseFixedRandomKey();

    constexpr uint32_t kSize = 320;
    qztest::Image actual(kSize, kSize);
    {
        // With no renderer passed the system makes its own, which is what the cast below relies
        // on.
        TLuaParticleSystem system(nullptr);
        ASSERT_TRUE(system.LoadScript("user:fx/sparkle.lua")) << testing::PrintToString(log.Take());
        auto* particles = static_cast<T2dParticleRenderer*>(system.GetRenderer());
        ASSERT_TRUE(TAnimatedTexture::Cast(particles->GetTexture().get())) << testing::PrintToString(log.Take());
        EXPECT_EQ(particles->GetBlendMode(), 2);
        // 60 steps of 16 ms make 960 ms, while the effect is still emitting.
        for (int step = 0; step < 60; ++step) system.Update(16);
        EXPECT_GT(system.GetCollection()->GetCount(), 50);

        auto target = TSurfaceTexture::Create(kSize, kSize, true, 1, true, true);
        ASSERT_TRUE(target);
        ASSERT_TRUE(renderer->BeginRenderTarget(target));
        renderer->FillRect(TRect(0, 0, kSize, kSize), TColor(0.05f, 0.05f, 0.1f, 1));
        ASSERT_TRUE(renderer->Begin2d());
        system.Draw(TVec3(160, 110, 0));
        renderer->End2d();
        renderer->EndRenderTarget();
        // "rror" matches both "Error" and "error".
        for (const std::string& line : log.Take()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        // Rows are packed without padding: 320 pixels of 4 bytes, 1280 bytes each.
        ASSERT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, static_cast<int32_t>(kSize), static_cast<int32_t>(kSize)},
                                     actual.pixels.data(), kSize * 4),
                  qzgpu::kOk);
    }
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "lua_particles_sparkle"));
}

}  // namespace
