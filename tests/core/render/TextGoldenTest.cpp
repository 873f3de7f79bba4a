// On OpenGL, compared with reviewed reference images: text in the sample font drawn through the
// glyph drawer (bold, italic, wide and narrow outlines, underline, cursor, a hovered link),
// the same paragraph turned 30 degrees, and text drawn into a texture's pixels.
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTextImage.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace OC50;

namespace {

const char* const kParagraph =
    "Plain text, <b>bold</b> and <i>italic</i> words.<br>"
    "<outline color='#0000ff' size='2'>Narrow outline</outline> and "
    "<outline color='#00a000' size='2' track='wide'>wide</outline><br>"
    "<u>Underlined words</u> and a cursor<cursor> here.<br>"
    "A <a id='bar' color='#ff00ff'>hovered link</a> and <a id='other' color='#ff00ff'>another</a>.";

class TextGoldenTest : public qztest::RendererFixture {
protected:
    bool StartGl() {
        if (!Start("gl"))
            return false;
        SetGameArea(1024, 768);
        // As the display set-up does: the drawer calibrates on the device before text is drawn.
        TQzMiniVecDraw::GetInstance();
        return true;
    }

    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        TTextGraphic::ClearFonts();
        qztest::RendererFixture::TearDown();
    }

    // The paragraph with the pointer resting on the first link.
    std::unique_ptr<TTextGraphic> Paragraph() {
        const TColor black(0, 0, 0, 1);
        std::unique_ptr<TTextGraphic> text(
            TTextGraphic::Create(TString(kParagraph), 380, 200, 0, TString(), 18, &black));
        const auto& lines = text->GetLines();
        EXPECT_EQ(lines.size(), 4u);
        const int y = lines.size() < 4 ? 0 : lines[0]->height + lines[1]->height + lines[2]->height + 5;
        for (int x = 0; x < 380 && text->GetHoverLink() != TString("bar"); x += 2) {
            const TPoint point(x, y);
            text->UpdateHover(&point);
        }
        EXPECT_EQ(text->GetHoverLink(), TString("bar"));
        return text;
    }

    // Draws into a render-target texture of the given size over a light background and reads
    // it back.
    qztest::Image DrawToTarget(uint32_t w, uint32_t h, const std::function<void()>& draw) {
        auto target = TSurfaceTexture::Create(w, h, true, 1, true, true);
        EXPECT_TRUE(target);
        qztest::Image image(w, h);
        if (!target)
            return image;
        EXPECT_TRUE(renderer->BeginRenderTarget(target));
        renderer->FillRect(TRect(0, 0, static_cast<int>(w), static_cast<int>(h)), TColor(0.95f, 0.92f, 0.85f, 1));
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        renderer->EndRenderTarget();
        for (const std::string& line : log.Take())
            EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
        EXPECT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)}, image.pixels.data(), w * 4),
                  qzgpu::kOk);
        return image;
    }
};

// Dark pixels in a rectangle of the image.
int Inked(const qztest::Image& image, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    int count = 0;
    for (uint32_t y = t; y < b && y < image.height; ++y)
        for (uint32_t x = l; x < r && x < image.width; ++x)
            count += ((image.At(x, y) >> 8) & 0xFF) < 0x80;
    return count;
}

}  // namespace

TEST_F(TextGoldenTest, ParagraphWithEveryLook) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    auto text = Paragraph();
    const qztest::Image image = DrawToTarget(400, 120, [&] { text->Draw(TVec2(8, 6), 512, 1.0f, 1.0f, nullptr); });
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "text_paragraph"));
    EXPECT_GT(Inked(image, 0, 0, 400, 120), 500);
}
TEST_F(TextGoldenTest, ParagraphTurnedThirtyDegrees) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    auto text = Paragraph();
    text->SetRotation(30.0f, 0, 0);
    const qztest::Image image = DrawToTarget(400, 300, [&] { text->Draw(TVec2(40, 20), 512, 1.0f, 1.0f, nullptr); });
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "text_paragraph_turned"));
    // The first line runs down to the right: ink far right lies far below the top.
    EXPECT_EQ(Inked(image, 300, 0, 400, 120), 0);
    EXPECT_GT(Inked(image, 180, 100, 260, 200), 100);
}

// Text drawn into the pixels of a texture: each colour channel blends towards the text colour by
// the coverage, the texel's alpha stays. The texture is then shown on the target.
TEST_F(TextGoldenTest, TextIntoATextureKeepsItsAlpha) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    constexpr uint32_t kW = 160, kH = 40;
    auto canvas = TSurfaceTexture::Create(kW, kH, true, TSurfaceTexture::kKeepPixelsKind, true, true);
    ASSERT_TRUE(canvas);
    // Left half opaque pale yellow, right half the same at alpha 0x80.
    std::vector<TColor32> pixels(kW * kH);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            pixels[y * kW + x] = TColor32(x < kW / 2 ? 0xFFFFF0A0u : 0x80FFF0A0u);
    ASSERT_TRUE(canvas->GetData()->UploadPixels(kW, kH, pixels.data()));

    const TColor blue(0, 0, 0.8f, 1);
    std::unique_ptr<TTextGraphic> text(
        TTextGraphic::Create(TString("Into a <b>texture</b>"), kW, kH, 0, TString(), 20, &blue));
    ASSERT_TRUE(text->Draw(TVec2(4, 4), 512, 1.0f, 1.0f, canvas));
    EXPECT_FALSE(canvas->IsLocked());

    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(canvas->Lock(&bits, &pitch, 1));
    const auto* out = static_cast<const uint32_t*>(bits);
    int changed = 0, alphaKept = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const uint32_t before = pixels[y * kW + x].argb, after = out[y * pitch + x];
            changed += (after & 0xFFFFFFu) != (before & 0xFFFFFFu);
            alphaKept += (after >> 24) == (before >> 24);
        }
    canvas->Unlock();
    EXPECT_GT(changed, 200);
    EXPECT_EQ(alphaKept, static_cast<int>(kW * kH));

    const qztest::Image image = DrawToTarget(kW, kH, [&] { canvas->Draw(TDrawSpec(TVec2(kW / 2.0f, kH / 2.0f), 1, 1, 0)); });
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "text_into_texture"));
}

// Text kept as pixels shows what the glyph drawer's segments show on the screen, pixel for pixel,
// outlines stacking segments on one pixel included; after a device reset the pixels are made
// again on the new device.
TEST_F(TextGoldenTest, TextKeptAsPixelsMatchesTheSegmentsOnTheScreen) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    const TColor black(0, 0, 0, 1);
    std::unique_ptr<TTextGraphic> text(TTextGraphic::Create(
        TString("<outline color='#0000ff' size='2'>Ab</outline> <b>c</b><i>d</i> <u>e</u>"), 56, 40, 0, TString(),
        16, &black));
    const TRect window(4, 4, 60, 44);
    renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
    renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
    TTextImage image;
    // One frame as the window manager draws a text window; true when the image drew it.
    auto frame = [&](bool useImage) {
        EXPECT_TRUE(renderer->BeginDraw());
        renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.95f, 0.92f, 0.85f, 1));
        renderer->PushViewport(window);
        renderer->PushClipRect(window);
        EXPECT_TRUE(renderer->Begin2d());
        const bool drawn = useImage && image.Draw(*text, TVec2(0, 0), window.GetWidth(), window.GetHeight(), 1.0f, 1.0f, 0);
        if (!drawn) text->Draw(TVec2(0, 0), window.GetHeight(), 1.0f, 1.0f, nullptr);
        renderer->End2d();
        renderer->PopClipRect();
        renderer->PopViewport();
        renderer->EndDraw(1);
        return drawn;
    };
    auto read = [&] {
        qztest::Image out(kWidth, kHeight);
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, out.pixels.data(), kWidth * 4),
                  qzgpu::kOk);
        return out;
    };
    frame(false);
    const qztest::Image segments = read();
    EXPECT_GT(Inked(segments, 4, 4, 60, 44), 50);

    EXPECT_FALSE(frame(true));  // new text: drawn the plain way this once
    EXPECT_TRUE(frame(true));
    EXPECT_GE(image.GetLayerCount(), 2);
    EXPECT_TRUE(qztest::MatchesImage(read(), segments, "text_kept_as_pixels", 0, 0.0));
    const uint64_t primitives = device->GetIssueCounts().primitives;
    EXPECT_TRUE(frame(true));
    EXPECT_LE(device->GetIssueCounts().primitives - primitives, 2u * TTextImage::kMaxLayers);

    // A changed text is drawn the plain way until it stays.
    text->SetColor(TColor(0.6f, 0.1f, 0.1f, 1));
    EXPECT_FALSE(frame(true));
    frame(false);
    const qztest::Image recoloured = read();
    EXPECT_TRUE(frame(true));
    EXPECT_TRUE(qztest::MatchesImage(read(), recoloured, "text_kept_as_pixels_recoloured", 0, 0.0));

    ResetLostDevice();
    EXPECT_FALSE(frame(true));
    EXPECT_TRUE(frame(true));
    EXPECT_TRUE(qztest::MatchesImage(read(), recoloured, "text_kept_as_pixels_after_reset", 0, 0.0));
}

// Text not cut to a box (text sprites) keeps room around its box: kept as pixels it shows what its
// segments show wherever it stands on whole or quarter pixels; between quarters, or reaching past
// its room, it is drawn the plain way.
TEST_F(TextGoldenTest, TextOutsideABoxKeptAsPixelsWhereItFits) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
    renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
    const TColor black(0, 0, 0, 1);
    struct Case {
        const char* what;
        TVec2 position;
        int margin;
        bool kept;
    } cases[] = {
        {"whole pixels", TVec2(6, 5), 64, true},
        {"quarter pixels", TVec2(5.25f, 6.75f), 64, true},
        {"a negative place", TVec2(-3.5f, -2), 64, true},
        {"between quarters", TVec2(5.3f, 6), 64, false},
        {"reaching past its room", TVec2(6, 5), 1, false},
    };
    for (const Case& c : cases) {
        // Wider than its 20 by 16 box: nothing wraps it.
        std::unique_ptr<TTextGraphic> text(TTextGraphic::Create(TString("<i>Wide</i> text"), 20, 16,
                                                                TTextGraphic::kNoWrap, TString(), 14, &black));
        TTextImage image;
        auto frame = [&](bool useImage) {
            EXPECT_TRUE(renderer->BeginDraw());
            renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.95f, 0.92f, 0.85f, 1));
            EXPECT_TRUE(renderer->Begin2d());
            const bool drawn = useImage && image.Draw(*text, c.position, 20, 16, 1.0f, 1.0f, c.margin);
            if (!drawn) text->Draw(c.position, 16, 1.0f, 1.0f, nullptr);
            renderer->End2d();
            renderer->EndDraw(1);
            qztest::Image out(kWidth, kHeight);
            EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, out.pixels.data(), kWidth * 4),
                      qzgpu::kOk);
            return std::make_pair(drawn, out);
        };
        const qztest::Image segments = frame(false).second;
        EXPECT_GT(Inked(segments, 0, 0, kWidth, kHeight), 30) << c.what;
        EXPECT_FALSE(frame(true).first) << c.what;
        const auto [kept, pixels] = frame(true);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_TRUE(qztest::MatchesImage(pixels, segments, std::string("text_outside_a_box"), 0, 0.0)) << c.what;
    }
}
