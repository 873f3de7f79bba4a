// On OpenGL: a custom sprite's window twice as wide as its texture, which repeats side by side,
// and the sample click effect with its two parts after 60 steps of the shared task from a fixed
// particle seed, each compared with a reviewed image.
#include "core/engine/engine_main.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TTaskList.h"
#include "core/foundation/file_map.h"
#include "core/luaparticles/LuaParticleTestSupport.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TBasicEffect.h"
#include "game/effects/sprites/TCustomSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

using namespace OC50;

namespace {

const TColor kBackground(0.05f, 0.05f, 0.1f, 1);

class EffectsGoldenTest : public qztest::RendererFixture {
protected:
    bool StartGl() {
        if (!Start("gl"))
            return false;
        SetGameArea(1024, 768);
        return true;
    }

    void TearDown() override {
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
        m_tasks.DeleteAll();
        qzos::SetMonotonicSource({});
        LeaveStage();
        qztest::RendererFixture::TearDown();
    }

    // The staged sample tree as the working folder, as the game runs; its files in the file map.
    void EnterStage() {
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(QZ_STAGE_DIR);
        InitFileSystem();
    }
    void LeaveStage() {
        if (m_oldCwd.empty())
            return;
        ShutdownFileSystem();
        std::filesystem::current_path(m_oldCwd);
        m_oldCwd.clear();
    }

    TTaskList m_tasks;
    std::filesystem::path m_oldCwd;
};

// 256 by 128: a red ramp left, blue right, a white bar at the left edge and a green band across,
// so a repeat and a shift both show.
uint32_t StripePixel(int x, int y) {
    if (x < 8)
        return 0xFFFFFFFFu;
    if (y >= 56 && y < 72)
        return 0xFF20C040u;
    if (x < 128)
        return 0xFF000000u | (static_cast<uint32_t>(x * 2) << 16) | 0x2020u;
    return 0xFF2040E0u;
}

TEST_F(EffectsGoldenTest, AWindowTwiceTheTexturesWidthShowsItTwiceAndScrollsWrapping) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    TTexturePtr texture = TTexture::Create(256, 128, true, 0);
    ASSERT_TRUE(texture);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(&bits, &pitch, 2));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            static_cast<uint32_t*>(bits)[y * pitch + x] = StripePixel(x, y);
    texture->Unlock();

    // Top: the window at scroll 0. Bottom: one second at 64, 32 px/s, a quarter of the texture
    // each way.
    TSpritePtr root = TSprite::Create(0);
    for (int row = 0; row < 2; ++row) {
        TCustomSpritePtr sprite = TCustomSprite::Create(0, texture);
        auto clock = TClock::Create();
        clock->SetTime(row == 0 ? 0 : 1000);
        sprite->SetClock(clock);
        sprite->SetCustomVector(TVec2(64, 32));
        sprite->GetDrawSpec().sourceRect = TRect(0, 0, 512, 128);
        sprite->GetDrawSpec().matrix[2] = TVec3(256, 64 + 128 * row, 1);
        root->AddChild(sprite);
    }
    int32_t addressBefore = -1, addressAfter = -2;
    const qztest::Image actual = RenderToImage(512, 256, kBackground, [&] {
        auto effect = std::dynamic_pointer_cast<TBasicEffect>(renderer->Get2dEffect());
        ASSERT_TRUE(effect);
        addressBefore = effect->GetAddressU() * 10 + effect->GetAddressV();
        root->Draw(TDrawSpec(), -1);
        addressAfter = effect->GetAddressU() * 10 + effect->GetAddressV();
    });
    EXPECT_EQ(addressAfter, addressBefore) << "the block's addressing is put back";
    for (const std::string& line : log.Take())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "custom_sprite_window"));
}

TEST_F(EffectsGoldenTest, TheClickEffectAndItsTwoPartsAfterSixtySteps) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    EnterStage();
    TAssetManager assets;
    RegisterAssetFactories(assets);
    assets.Update();
    qztest::UseFixedRandomKey();
    static std::atomic<uint64_t> now{5000};
    qzos::SetMonotonicSource([] { return now.load(); });
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&m_tasks);

    constexpr uint32_t kSize = 320;
    qztest::Image actual(kSize, kSize);
    {
        TSpritePtr root = TSprite::Create(0);
        TFxSpritePtr click = TFxSprite::Create(0, "click");
        ASSERT_EQ(std::string(click->GetLoadedEffect().CStr()), "click") << testing::PrintToString(log.Take());
        click->GetDrawSpec().matrix[2] = TVec3(160, 140, 1);
        root->AddChild(click);
        // The first draw tells the effects where they are; the task steps them from then on.
        root->Draw(TDrawSpec(), -1);
        for (int step = 0; step < 60; ++step) {
            now += TFxSpriteAnimTask::kPeriodMs;
            m_tasks.RunAll(0);
        }
        ASSERT_NE(TFxSpriteAnimTask::Peek(), nullptr);
        std::vector<std::string> parts;
        for (const TFxSpritePtr& effect : TFxSpriteAnimTask::Peek()->GetEffects())
            if (effect->GetParent() == click.get())
                parts.push_back(effect->GetLoadedEffect().CStr());
        EXPECT_EQ(parts, (std::vector<std::string>{"click/ring", "click/sparkle"}));
        EXPECT_GT(click->CountParticles(), 40);
        actual = RenderToImage(kSize, kSize, kBackground, [&] { root->Draw(TDrawSpec(), -1); });
    }
    LeaveStage();
    for (const std::string& line : log.Take())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "fx_click_parts"));
}

}  // namespace
