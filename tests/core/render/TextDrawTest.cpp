// TTextGraphic::Draw into texture pixels on the null device, with the box-shaped glyphs of the
// layout tests (at size 25 a glyph is 10 by 16 pixels and a line 25 pixels high): scrolling,
// the clip height, links, tabs, underlines, outlines and scales that draw nothing.
#include "core/render/RendererTestSupport.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace OC50;

namespace {

constexpr uint32_t kW = 120, kH = 120;

struct Band {
    int top, bottom;  // rows with ink, inclusive
};

class TextDrawTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        files.Add("fonts/face.mvec", rendertest::BuildFont(rendertest::FaceGlyphs()));
        files.Add("fonts/default.mvec", rendertest::BuildFont(rendertest::FallbackGlyphs()));
    }
    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        qztest::RendererFixture::TearDown();
    }

    std::unique_ptr<TTextGraphic> Text(const char* text, int size = 25) {
        const TColor black(0, 0, 0, 1);
        return std::unique_ptr<TTextGraphic>(
            TTextGraphic::Create(TString(text), 110, 110, 0, TString("fonts/face.mvec"), size, &black));
    }

    // Draws into a white texture and answers its pixels.
    std::vector<uint32_t> Render(TTextGraphic& text, float x, float y, int clip = 512, float scale = 1.0f) {
        auto canvas = TSurfaceTexture::Create(kW, kH, true, TSurfaceTexture::kKeepPixelsKind, true, true);
        EXPECT_TRUE(canvas);
        if (!canvas)
            return {};
        std::vector<TColor32> white(kW * kH, TColor32(0xFFFFFFFFu));
        EXPECT_TRUE(canvas->GetData()->UploadPixels(kW, kH, white.data()));
        EXPECT_TRUE(text.Draw(TVec2(x, y), clip, scale, 1.0f, canvas));
        std::vector<uint32_t> pixels(kW * kH);
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_TRUE(canvas->Lock(&bits, &pitch, 1));
        if (bits)
            for (uint32_t row = 0; row < kH; ++row)
                for (uint32_t col = 0; col < kW; ++col)
                    pixels[row * kW + col] = static_cast<const uint32_t*>(bits)[row * pitch + col];
        canvas->Unlock();
        return pixels;
    }

    // Ink: dark pixels, or with faint any pixel touched at all (a line three quarters of a pixel
    // high can fall across two rows).
    static inline bool faint = false;
    static bool Dark(uint32_t argb) { return ((argb >> 8) & 0xFF) < (faint ? 0xF8 : 0x80); }
    static bool Red(uint32_t argb) { return ((argb >> 16) & 0xFF) > 0xC0 && ((argb >> 8) & 0xFF) < 0x40; }

    // Runs of rows with any dark pixel in columns [left, right).
    static std::vector<Band> Bands(const std::vector<uint32_t>& pixels, uint32_t left = 0, uint32_t right = kW) {
        std::vector<Band> bands;
        for (uint32_t row = 0; row < kH; ++row) {
            bool ink = false;
            for (uint32_t col = left; col < right && !ink; ++col)
                ink = Dark(pixels[row * kW + col]);
            if (!ink)
                continue;
            if (!bands.empty() && bands.back().bottom == static_cast<int>(row) - 1)
                bands.back().bottom = static_cast<int>(row);
            else
                bands.push_back({static_cast<int>(row), static_cast<int>(row)});
        }
        return bands;
    }
    // The first and last column with ink on a row; -1 when none.
    static std::pair<int, int> InkColumns(const std::vector<uint32_t>& pixels, int row) {
        int first = -1, last = -1;
        for (uint32_t col = 0; col < kW; ++col) {
            if (Dark(pixels[static_cast<uint32_t>(row) * kW + col])) {
                if (first < 0)
                    first = static_cast<int>(col);
                last = static_cast<int>(col);
            }
        }
        return {first, last};
    }

    rendertest::FontFiles files;
};

}  // namespace

// With scroll 1.5 the second line is drawn first, half a line (12.5 pixels) higher than the
// third line would be without scrolling; the first line is not drawn.
TEST_F(TextDrawTest, ScrollByOneAndAHalfLines) {
    auto text = Text("A<br>B<br>C");
    const std::vector<Band> still = Bands(Render(*text, 0, 20));
    ASSERT_EQ(still.size(), 3u);
    EXPECT_EQ(still[1].top - still[0].top, 25);
    text->m_scroll = 1.5f;
    const std::vector<Band> scrolled = Bands(Render(*text, 0, 20));
    ASSERT_EQ(scrolled.size(), 2u);
    EXPECT_NEAR(scrolled[0].top, still[0].top - 12.5, 1.0);
    EXPECT_NEAR(scrolled[1].top, still[1].top - 12.5, 1.0);
    EXPECT_NEAR(scrolled[0].bottom - scrolled[0].top, still[0].bottom - still[0].top, 1);
}

// A line is drawn while its bottom (base size plus line y, scaled) lies within the clip height;
// the first line below it ends the drawing. The clip height is read as unsigned.
TEST_F(TextDrawTest, ClipHeight) {
    auto text = Text("A<br>B<br>C<br>");
    struct Case {
        int clip;
        float scale;
        size_t lines;
    };
    const Case cases[] = {{24, 1, 0}, {25, 1, 1}, {49, 1, 1}, {50, 1, 2}, {75, 1, 3}, {512, 1, 3},
                          {-1, 1, 3}, {49, 2, 0}, {50, 2, 1}, {100, 2, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(Bands(Render(*text, 0, 0, c.clip, c.scale)).size(), c.lines) << c.clip << " at scale " << c.scale;
}

// A link run takes its link colour only while the hover link is its id; an outline draws its
// colour around the glyphs and the fill on top.
TEST_F(TextDrawTest, LinksAndOutlines) {
    auto link = Text("<a id='x' color='#ff0000'>AB</a>CD");
    auto redIn = [](const std::vector<uint32_t>& pixels, uint32_t left, uint32_t right) {
        int count = 0;
        for (uint32_t row = 0; row < kH; ++row)
            for (uint32_t col = left; col < right; ++col)
                count += Red(pixels[row * kW + col]);
        return count;
    };
    std::vector<uint32_t> plain = Render(*link, 0, 0);
    EXPECT_EQ(redIn(plain, 0, kW), 0);
    const TPoint overAB(8, 12);
    ASSERT_TRUE(link->UpdateHover(&overAB));
    std::vector<uint32_t> hovered = Render(*link, 0, 0);
    EXPECT_GT(redIn(hovered, 0, 22), 200);
    EXPECT_EQ(redIn(hovered, 24, kW), 0);
    EXPECT_EQ(Bands(hovered, 24, kW).size(), 1u);  // CD still black
    const TPoint overCD(30, 12);
    ASSERT_TRUE(link->UpdateHover(&overCD));
    EXPECT_EQ(redIn(Render(*link, 0, 0), 0, kW), 0);

    auto outlined = Text("<outline color='#ff0000' size='2'>A</outline>");
    const std::vector<uint32_t> pixels = Render(*outlined, 10, 10);
    const std::vector<Band> bands = Bands(pixels);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_GT(redIn(pixels, 0, kW), 40);
    // Across the middle row: red outline first, then the black fill over the glyph.
    const uint32_t middle = static_cast<uint32_t>((bands[0].top + bands[0].bottom) / 2);
    int firstRed = -1, firstBlack = -1;
    for (uint32_t col = 0; col < kW; ++col) {
        const uint32_t p = pixels[middle * kW + col];
        if (firstRed < 0 && Red(p))
            firstRed = static_cast<int>(col);
        if (firstBlack < 0 && (p & 0xFFFFFFu) == 0)
            firstBlack = static_cast<int>(col);
    }
    EXPECT_GE(firstRed, 0);
    EXPECT_GT(firstBlack, firstRed);
}

// A tab puts the following run's pen at the tab position: moving the tab moves the run by as
// many pixels.
TEST_F(TextDrawTest, TabsPlaceTheNextRun) {
    auto near = Text("A<tab pos='30'>B");
    auto far = Text("A<tab pos='55'>B");
    const std::vector<uint32_t> a = Render(*near, 0, 0), b = Render(*far, 0, 0);
    const int row = Bands(a)[0].top + 4;
    const auto [aFirst, aLast] = InkColumns(a, row);
    const auto [bFirst, bLast] = InkColumns(b, row);
    EXPECT_EQ(aFirst, bFirst);  // "A" stays
    EXPECT_EQ(bLast - aLast, 25);
}

// The underline spans the run's advances and lies 8 to 11 layout units (2 to 3 pixels) under the
// baseline at any size.
TEST_F(TextDrawTest, UnderlineUnderTheRun) {
    faint = true;
    for (int size : {25, 50}) {
        auto text = Text("<u>AB</u>", size);
        const std::vector<uint32_t> pixels = Render(*text, 0, 0);
        const std::vector<Band> bands = Bands(pixels);
        ASSERT_EQ(bands.size(), 2u) << size;
        const auto glyphs = InkColumns(pixels, bands[0].bottom);
        const auto line = InkColumns(pixels, bands[1].top);
        // The glyphs' last row holds the baseline; the underline starts 2 to 3 pixels below it
        // and is at most two rows high.
        EXPECT_GE(bands[1].top - bands[0].bottom, 2) << size;
        EXPECT_LE(bands[1].top - bands[0].bottom, 3) << size;
        EXPECT_LE(bands[1].bottom - bands[1].top, 1) << size;
        // Two advances of 5 font units: 20 pixels at size 25, 40 at 50.
        EXPECT_NEAR(line.second - line.first + 1, size * 20 / 25, 1) << size;
        EXPECT_EQ(line.first, glyphs.first) << size;
    }
    faint = false;
}

// Scales that are not above 0 draw nothing and still succeed.
TEST_F(TextDrawTest, ScalesThatDrawNothing) {
    auto text = Text("AB");
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(Bands(Render(*text, 0, 0, 512, scale)).empty()) << scale;
    EXPECT_EQ(Bands(Render(*text, 0, 0, 512, 1.0f)).size(), 1u);
}
