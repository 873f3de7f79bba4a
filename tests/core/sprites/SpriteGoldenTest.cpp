// On OpenGL, compared with reviewed reference images: sprite trees drawn through the engine's own
// draw path into a render target.
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace OC50;

namespace {

using qztest::QuadrantPixel;

class SpriteGoldenTest : public qztest::RendererFixture {
protected:
    bool StartGl() {
        if (!Start("gl")) return false;
        SetGameArea(1024, 768);
        // As the display set-up does: the glyph drawer calibrates on the device first.
        TQzMiniVecDraw::GetInstance();
        return true;
    }

    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        TTextGraphic::ClearFonts();
        qztest::RendererFixture::TearDown();
    }

    std::shared_ptr<TTexture> QuadrantImage() {
        auto texture = TSurfaceTexture::Create(32, 32, true, 0, true, true);
        if (!texture) return texture;
        std::vector<TColor32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = TColor32(QuadrantPixel(x, y));
        EXPECT_TRUE(texture->GetData()->UploadPixels(32, 32, pixels.data()));
        return texture;
    }

    // Draws into a target of the given size over a dark background and reads it back.
    qztest::Image Render(uint32_t w, uint32_t h, const std::function<void()>& draw) {
        qztest::Image out(w, h);
        auto target = TSurfaceTexture::Create(w, h, true, 1, true, true);
        EXPECT_TRUE(target);
        if (!target || !renderer->BeginRenderTarget(target)) return out;
        renderer->FillRect(TRect(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)), TColor(0.1f, 0.1f, 0.1f, 1));
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        renderer->EndRenderTarget();
        for (const std::string& line : log.Take()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
        EXPECT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)},
                                     out.pixels.data(), w * 4),
                  qzgpu::kOk);
        return out;
    }

    static TSpritePtr At(std::shared_ptr<TTexture> texture, int32_t layer, float x, float y) {
        TSpritePtr s = TSprite::Create(layer, std::move(texture));
        s->GetDrawSpec().matrix[2] = TVec3(x, y, 1);
        return s;
    }
};

}  // namespace

TEST_F(SpriteGoldenTest, ATurnedScaledTree) {
    if (!StartGl()) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    const std::shared_ptr<TTexture> image = QuadrantImage();
    ASSERT_TRUE(image);

    // The parent, turned a twelfth of a turn and scaled 1.25 about (84, 60).
    TSpritePtr parent = TSprite::Create(0, image);
    TDrawSpec& ps = parent->GetDrawSpec();
    ps.matrix.Scale(1.25f);
    ps.matrix.Rotate(0.5235988f);
    ps.matrix[2] = TVec3(84, 60, 1);
    // Behind it, half faded and overlapped by it.
    TSpritePtr behind = At(image, -1, -24, -10);
    behind->GetDrawSpec().alpha = 0.5f;
    // In front: mirrored about its centre; mirrored about a pivot at its top-left corner (it swings
    // to the left of the pivot); mirrored inside its box (it stays right of its pivot).
    TSpritePtr mirrored = At(image, 1, 38, 0);
    mirrored->GetDrawSpec().flags = TDrawSpec::kDrawFlipHorizontal;
    TSpritePtr aboutPivot = At(image, 2, -2, 20);
    aboutPivot->GetDrawSpec().flags = TDrawSpec::kDrawPivotOffset | TDrawSpec::kDrawFlipHorizontal;
    TSpritePtr inBox = At(image, 2, 2, 20);
    inBox->GetDrawSpec().flags =
        TDrawSpec::kDrawPivotOffset | TDrawSpec::kDrawFlipHorizontal | TDrawSpec::kDrawFlipInBox;
    // A source rectangle (the top-right quadrant) placed by a pivot at its bottom-right corner.
    TSpritePtr part = At(image, 3, 0, -22);
    part->GetDrawSpec().flags = TDrawSpec::kDrawSourceRect | TDrawSpec::kDrawPivotOffset;
    part->GetDrawSpec().sourceRect = TRect(16, 0, 32, 16);
    part->GetDrawSpec().offset = TVec2(16, 16);
    // A group without an image drawing additively (mode 2): its child has no mode of its own.
    TSpritePtr glow = At(nullptr, 4, 22, -12);
    glow->GetDrawSpec().blendMode = 2;
    TSpritePtr glowing = At(image, 0, 0, 0);
    glowing->GetDrawSpec().matrix.Scale(0.75f);
    glowing->GetDrawSpec().matrix[2] = TVec3(0, 0, 1);
    glow->AddChild(glowing);
    for (const TSpritePtr& child : {behind, mirrored, aboutPivot, inBox, part, glow}) parent->AddChild(child);

    // A second tree flipped at its root: the flip reaches its child, whose own flip undoes it.
    TSpritePtr flippedRoot = At(image, 0, 190, 50);
    flippedRoot->GetDrawSpec().flags = TDrawSpec::kDrawFlipVertical;
    TSpritePtr unflipped = At(image, 1, 0, 36);
    unflipped->GetDrawSpec().flags = TDrawSpec::kDrawFlipVertical;
    flippedRoot->AddChild(unflipped);

    constexpr uint32_t kW = 224, kH = 144;
    const qztest::Image actual = Render(kW, kH, [&] {
        parent->Draw(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
        flippedRoot->Draw(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
    });
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "sprite_tree"));
    // The bounds of the tree cover everything it drew.
    const TRect bounds = parent->GetBounds(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < 168; ++x)
            if (actual.At(x, y) != actual.At(0, 0)) {
                EXPECT_TRUE(bounds.Contains(TPoint(static_cast<int32_t>(x), static_cast<int32_t>(y))))
                    << x << "," << y;
            }
}

TEST_F(SpriteGoldenTest, TextSpritesScaledAndTurnedAboutTheirAlignmentPoint) {
    if (!StartGl()) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    const std::shared_ptr<TTexture> image = QuadrantImage();
    ASSERT_TRUE(image);
    const TColor white(1, 1, 1, 1);
    // Each text sprite carries a small image as a child at its place, which is where its
    // alignment point sits.
    auto make = [&](uint32_t alignment, const char* text, float x, float y) {
        TTextSpritePtr sprite = TTextSprite::Create(120, 40, alignment, TString(), 16, white, 0);
        sprite->SetText(TString(text));
        sprite->GetDrawSpec().matrix[2] = TVec3(x, y, 1);
        TSpritePtr mark = TSprite::Create(1, image);
        mark->GetDrawSpec().matrix.Scale(0.25f);
        mark->GetDrawSpec().matrix[2] = TVec3(0, 0, 1);
        sprite->AddChild(mark);
        return sprite;
    };
    TTextSpritePtr plain = make(0, "Top left", 8, 8);
    // Centred on its place, twice the size, half faded and flipped (the text is not mirrored).
    TTextSpritePtr doubled = make(TTextSprite::kAlignCenter | TTextSprite::kAlignVCenter, "Twice", 96, 64);
    doubled->GetDrawSpec().matrix.Scale(2.0f);
    doubled->GetDrawSpec().alpha = 0.5f;
    doubled->GetDrawSpec().flags = TDrawSpec::kDrawFlipHorizontal;
    // A quarter turn about the middle of its bottom edge.
    TTextSpritePtr turned = make(TTextSprite::kAlignCenter | TTextSprite::kAlignBottom, "Turned", 168, 64);
    turned->GetDrawSpec().matrix.Rotate(1.5707964f);
    // The same box under a parent that turns and scales it: the combined draw state reaches the text.
    TSpritePtr parent = TSprite::Create(0);
    parent->GetDrawSpec().matrix.Scale(2.0f);
    parent->GetDrawSpec().matrix.Rotate(1.5707964f);
    parent->GetDrawSpec().matrix[2] = TVec3(232, 8, 1);
    TTextSpritePtr child = make(0, "Child", 0, 0);
    parent->AddChild(child);

    const qztest::Image actual = Render(256, 128, [&] {
        const TDrawSpec root(TVec2(0, 0), 1, 1, 0);
        for (const TSpritePtr& s : {TSpritePtr(plain), TSpritePtr(doubled), TSpritePtr(turned), parent})
            s->Draw(root, -1);
    });
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "text_sprites"));
}
