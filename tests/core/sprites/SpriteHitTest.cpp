// The pixel hit test: one draw into the shared 4 x 4 target and a one-pixel read, on OpenGL over
// an image file whose alpha is known pixel by pixel, and its refusals on the null device.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/image_codecs.h"
#include "core/sprites/SpriteTestSupport.h"
#include "core/sprites/TSprite.h"

#include <fstream>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace OC50;

namespace {

using spritetest::Root;

// A 16 x 4 white image in four columns of 4 pixels with the alphas 0, 127, 128 and 240.
constexpr uint32_t kColumnAlpha[4] = {0, 127, 128, 240};

class SpriteHitTest : public qztest::RendererFixture {
protected:
    bool StartOn(const char* backend) {
        if (!Start(backend)) return false;
        // The game area the platform gives at start-up; fills are held to it.
        SetGameArea(64, 48);
        SetUserDataFolder(TString(dir.Path().c_str()));
        assets.Update();  // the loader
        return true;
    }

    void TearDown() override {
        RendererFixture::TearDown();
        ShutdownFileSystem();
        SetUserDataFolder(TString());
    }

    // The image file, loaded through the texture lookup.
    std::shared_ptr<TTexture> ColumnImage() {
        std::vector<TColor32> pixels(16 * 4);
        for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = TColor32((kColumnAlpha[(i % 16) / 4] << 24) | 0xFFFFFFu);
        EXPECT_TRUE(SavePng("user:columns.png", 1, 16, 4, 16 * 4, pixels.data()));
        std::shared_ptr<TTexture> texture = TTexture::Get(TString("user:columns.png"));
        EXPECT_TRUE(texture);
        if (texture) { EXPECT_EQ(texture->GetWidth(), 16u); }  // waits for the load
        return texture;
    }

    // The image centred on (40, 30): its columns start at x = 32, 36, 40 and 44, rows 28 to 31.
    TSpritePtr ImageSprite() {
        TSpritePtr sprite = TSprite::Create(0, ColumnImage());
        sprite->GetDrawSpec().matrix[2] = TVec3(40, 30, 1);
        return sprite;
    }

    TAssetManager assets;
    qztest::TempDir dir{"qzspritehit"};
};

}  // namespace

TEST_F(SpriteHitTest, AlphaThresholdsOverAGeneratedImage) {
    if (!StartOn("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    TSpritePtr sprite = ImageSprite();
    ASSERT_EQ(sprite->GetBounds(Root(), -1), TRect(32, 28, 48, 32));
    struct Case {
        int32_t threshold;
        bool hits[4];  // over the columns of alpha 0, 127, 128, 240
    } cases[] = {
        {-1, {true, true, true, true}},   {0, {true, true, true, true}},     {1, {false, true, true, true}},
        {128, {false, false, true, true}}, {241, {false, false, false, false}}, {255, {false, false, false, false}},
        {300, {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(sprite->HitTest(TPoint(33 + column * 4, 29), Root(), c.threshold, -1), c.hits[column])
                << "threshold " << c.threshold << " over alpha " << kColumnAlpha[column];
    // Outside the bounds nothing is drawn at all; the right and bottom edges are outside.
    for (const TPoint& p : {TPoint(48, 29), TPoint(40, 32), TPoint(31, 29), TPoint(INT_MAX, INT_MIN)})
        EXPECT_FALSE(sprite->HitTest(p, Root(), 0, -1)) << p.x << "," << p.y;

    // A renderer that works in 16 bits rounds a threshold above 240 down to a multiple of 16.
    impl->SetOptionAnswer("16bitmode", "1");
    EXPECT_TRUE(sprite->HitTest(TPoint(45, 29), Root(), 250, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(45, 29), Root(), 256, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(41, 29), Root(), 240, -1));  // 240 itself is kept
    impl->SetOptionAnswer("16bitmode", "");
    EXPECT_FALSE(sprite->HitTest(TPoint(45, 29), Root(), 250, -1));

    // Children are tested through the parent, under its draw state; a hidden parent hides them.
    TSpritePtr parent = TSprite::Create(0);
    parent->GetDrawSpec().matrix[2] = TVec3(100, 0, 1);
    parent->AddChild(sprite);
    EXPECT_TRUE(parent->HitTest(TPoint(145, 29), Root(), 200, -1));
    EXPECT_FALSE(parent->HitTest(TPoint(133, 29), Root(), 1, -1));
    EXPECT_FALSE(parent->HitTest(TPoint(145, 29), Root(), 200, 0));
    parent->SetVisible(false);
    EXPECT_FALSE(parent->HitTest(TPoint(145, 29), Root(), 200, -1));
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

TEST_F(SpriteHitTest, OneSharedTargetLivesWithTheSprites) {
    if (!StartOn("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    EXPECT_EQ(TSprite::GetHitTestTexture(), nullptr);
    TSpritePtr a = ImageSprite(), b = ImageSprite();
    EXPECT_EQ(TSprite::GetHitTestTexture(), nullptr);  // bounds tests never make it
    EXPECT_TRUE(a->HitTest(TPoint(45, 29), Root(), -1, -1));
    EXPECT_EQ(TSprite::GetHitTestTexture(), nullptr);
    EXPECT_TRUE(a->HitTest(TPoint(45, 29), Root(), 1, -1));
    const std::shared_ptr<TTexture> target = TSprite::GetHitTestTexture();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetWidth(), 4u);
    EXPECT_TRUE(target->IsRenderTarget());
    EXPECT_TRUE(target->HasAlpha());
    EXPECT_TRUE(b->HitTest(TPoint(45, 29), Root(), 1, -1));
    EXPECT_EQ(TSprite::GetHitTestTexture(), target);
    a.reset();
    EXPECT_EQ(TSprite::GetHitTestTexture(), target);
    b.reset();
    EXPECT_EQ(TSprite::GetHitTestTexture(), nullptr);
    // The next pixel test makes a new one.
    TSpritePtr c = ImageSprite();
    EXPECT_TRUE(c->HitTest(TPoint(45, 29), Root(), 1, -1));
    EXPECT_NE(TSprite::GetHitTestTexture(), nullptr);
}

TEST_F(SpriteHitTest, RefusedInsideAFrameAndWithoutADevice) {
    if (!StartOn("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    TSpritePtr sprite = ImageSprite();
    ASSERT_TRUE(renderer->BeginDraw());
    EXPECT_FALSE(sprite->HitTest(TPoint(45, 29), Root(), 0, -1));
    EXPECT_TRUE(sprite->HitTest(TPoint(45, 29), Root(), -1, -1));  // the bounds test draws nothing
    renderer->EndDraw(1);
    EXPECT_TRUE(sprite->HitTest(TPoint(45, 29), Root(), 0, -1));
    EXPECT_EQ(LockHolds(), 0);
}

TEST_F(SpriteHitTest, NullDeviceAndLostDevice) {
    ASSERT_TRUE(StartOn("null"));
    TSpritePtr sprite = ImageSprite();
    // The null device draws nothing, so the pixel stays clear: only threshold 0 hits.
    EXPECT_TRUE(sprite->HitTest(TPoint(45, 29), Root(), 0, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(45, 29), Root(), 1, -1));
    // NaN and infinite specs: no bounds to be inside, nothing drawn.
    TDrawSpec nan = Root();
    nan.matrix[0].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(sprite->HitTest(TPoint(45, 29), nan, 0, -1));
    TDrawSpec zero(TVec2(0, 0), 1, 0.0f, 0);
    EXPECT_FALSE(sprite->HitTest(TPoint(0, 0), zero, 0, -1));

    // A lost device makes no target; the answer is false until it is back.
    sprite.reset();
    device->InjectDeviceLoss(100);
    ASSERT_FALSE(renderer->BeginDraw());
    TSpritePtr lost = TSprite::Create(0, std::make_shared<qztest::DeviceTexture>(nullptr, 8, 8));
    EXPECT_FALSE(lost->HitTest(TPoint(0, 0), Root(), 0, -1));
    EXPECT_TRUE(lost->HitTest(TPoint(0, 0), Root(), -1, -1));
    EXPECT_EQ(LockHolds(), 0);
}

TEST_F(SpriteHitTest, NoRendererNoPixelTest) {
    TSpritePtr sprite = TSprite::Create(0, std::make_shared<qztest::DeviceTexture>(nullptr, 8, 8));
    EXPECT_FALSE(sprite->HitTest(TPoint(0, 0), Root(), 0, -1));
    EXPECT_TRUE(sprite->HitTest(TPoint(0, 0), Root(), -1, -1));
    EXPECT_EQ(TSprite::GetHitTestTexture(), nullptr);
}

TEST_F(SpriteHitTest, OverATextureThatFailedToLoad) {
    if (!StartOn("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    std::ofstream(dir.File("broken.png"), std::ios::binary) << "\x89PNG\r\n\x1a\nnot an image at all";
    std::shared_ptr<TTexture> broken = TTexture::Get(TString("user:broken.png"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->GetWidth(), 0u);
    TSpritePtr sprite = TSprite::Create(0, broken);
    sprite->GetDrawSpec().matrix[2] = TVec3(10, 10, 1);
    EXPECT_EQ(sprite->GetBounds(Root(), -1), TRect(10, 10, 10, 10));
    for (int32_t threshold : {-1, 0, 128, 255})
        for (const TPoint& p : {TPoint(10, 10), TPoint(9, 9), TPoint(0, 0)})
            EXPECT_FALSE(sprite->HitTest(p, Root(), threshold, -1)) << threshold;
    // A child still counts under a parent whose own image failed.
    sprite->AddChild(ImageSprite());
    EXPECT_TRUE(sprite->HitTest(TPoint(55, 39), Root(), 128, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(47, 39), Root(), 128, -1));
}
