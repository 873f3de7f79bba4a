// The glyph rasteriser on the null device: the glyph cache, coverage entries, pens under fills,
// the calibration's no-match path, and the glyph streams, scales and targets it must survive.
#include "core/render/RendererTestSupport.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TSurfaceTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace OC50;

namespace {

// A glyph stream written command by command; coordinates in font units.
struct Glyph {
    std::vector<std::uint8_t> bytes;

    Glyph& Byte(int b) {
        bytes.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    Glyph& Point(float x, float y) {
        for (float v : {x, y}) {
            const int fixed = static_cast<int>(std::lround(v * 128.0f));
            Byte(fixed & 0xFF).Byte((fixed >> 8) & 0xFF);
        }
        return *this;
    }
    Glyph& Fill(int n) { return Byte(2).Byte(n); }
    Glyph& Move(float x, float y) { return Byte(4).Point(x, y); }
    Glyph& Line(float x, float y) { return Byte(5).Point(x, y); }
    Glyph& Layer() { return Byte(1); }
    Glyph& Colour(int r, int g, int b) { return Byte(7).Byte(r).Byte(g).Byte(b); }
    Glyph& Box(float l, float t, float r, float b) { return Move(l, t).Line(r, t).Line(r, b).Line(l, b).Line(l, t); }
    Glyph& End() { return Byte(8); }
};

// Scale 4: one font unit is one pixel. Rows are sampled at whole quarter rows, so a box from
// y -0.25 to 2.75 covers three pixel rows with four scanlines each.
Glyph Square(float size) { return Glyph().Fill(1).Box(0, -0.25f, size, size - 0.25f).End(); }

class MiniVecDrawTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        drawer = TQzMiniVecDraw::GetInstance();
        drawer->m_scaleX = drawer->m_scaleY = 4.0f;
        drawer->SetColor(1, TColor(1, 1, 1, 1), 1.0f);
        drawer->BeginText(0, 0, nullptr);
    }
    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        qztest::RendererFixture::TearDown();
    }

    void Draw(const Glyph& glyph, int x = 0, int y = 0) {
        drawer->DrawGlyph(glyph.bytes.data(), glyph.bytes.size(), x, y);
    }
    // The coverage entry at a pixel of the last glyph in a palette row; -1 when none.
    int EntryAt(int column, int row, int paletteRow) const {
        for (const auto& span : drawer->GetLastSpans()) {
            if (span.row == row && span.paletteRow == paletteRow && span.start <= column && column < span.end)
                return span.index;
        }
        return -1;
    }

    TQzMiniVecDraw* drawer = nullptr;
};

}  // namespace

// The null device reads back nothing: every candidate is blank, so the drawer takes the default
// offsets and measures once more with the small batch.
TEST_F(MiniVecDrawTest, CalibrationWithoutAMatch) {
    EXPECT_FALSE(drawer->IsCalibrated());
    EXPECT_FLOAT_EQ(drawer->GetStartOffset(), -0.75f);
    EXPECT_FLOAT_EQ(drawer->GetEndOffset(), -0.75f);
    EXPECT_FLOAT_EQ(drawer->GetYOffset(), 0.25f);
    EXPECT_EQ(drawer->GetBatchCapacity(), 64);
    // Measuring again after a reset keeps the small batch.
    drawer->CalibrateText();
    EXPECT_EQ(drawer->GetBatchCapacity(), 64);
    for (const std::string& line : log.Take())
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

// Which match the calibration keeps. The table of OpenGL on Mesa's llvmpipe: 25 candidates light
// exactly their pixels, the first of them (start -0.5) on the tie point of the rasteriser, where
// rows of a 768-row window lit the pixel before. The one kept lies in the middle of the matches,
// and a brighter match still wins.
TEST(MiniVecDrawCalibration, ChoosesAMatchInTheMiddleOfThePassingRange) {
    using Lit = std::array<std::uint32_t, TQzMiniVecDraw::kCalibrationCandidates>;
    // Start, end and y in quarter-pixel steps (start -1 + a/4, end -1 + b/4, y c/4).
    auto index = [](int a, int b, int c) { return static_cast<std::size_t>(c * 32 + a * 8 + b); };
    Lit llvmpipe{};
    for (int b = 3; b <= 6; ++b)
        llvmpipe[index(3, b, 0)] = 2;
    llvmpipe[index(2, 5, 0)] = 2;
    for (int a = 2; a <= 3; ++a)
        for (int b = 2; b <= 5; ++b)
            llvmpipe[index(a, b, 1)] = 2;
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 4; ++b)
            llvmpipe[index(a, b, 2)] = 2;
    Lit single{};
    single[index(0, 7, 3)] = 5;
    Lit brighter = llvmpipe;
    brighter[index(2, 5, 0)] = 3;

    struct Case {
        const char* what;
        Lit lit;
        int chosen;
    };
    const Case cases[] = {
        {"llvmpipe: start -0.25, end -0.25, y 0.25", llvmpipe, static_cast<int>(index(3, 3, 1))},
        {"a single match", single, static_cast<int>(index(0, 7, 3))},
        {"a brighter match", brighter, static_cast<int>(index(2, 5, 0))},
        {"no match", Lit{}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQzMiniVecDraw::ChooseCalibrationCandidate(c.lit), c.chosen) << c.what;
}

// Without a renderer no test texture can be made: every offset stays 0.25.
TEST(MiniVecDrawCalibration, NoTextureLeavesQuarterOffsets) {
    ASSERT_EQ(TRenderer::PeekInstance(), nullptr);
    TQzMiniVecDraw::Destroy();
    TQzMiniVecDraw* drawer = TQzMiniVecDraw::GetInstance();
    EXPECT_FLOAT_EQ(drawer->GetStartOffset(), 0.25f);
    EXPECT_FLOAT_EQ(drawer->GetEndOffset(), 0.25f);
    EXPECT_FLOAT_EQ(drawer->GetYOffset(), 0.25f);
    EXPECT_EQ(drawer->GetBatchCapacity(), 256);
    TQzMiniVecDraw::Destroy();
}

// One rasterisation per key: a whole-pixel move replays, a new quarter-pixel fraction, scale,
// pen or italic switch rasterises again.
TEST_F(MiniVecDrawTest, GlyphCacheKeys) {
    const Glyph glyph = Square(3);
    struct Case {
        const char* what;
        int x, y;
        float scale, pen;
        bool italic;
        int rasterised, replayed;
    };
    const Case cases[] = {
        {"first draw", 0, 0, 4, 0, false, 1, 0},
        {"same key", 0, 0, 4, 0, false, 1, 1},
        {"one pixel right, same fraction", 4, 0, 4, 0, false, 1, 2},
        {"new quarter-pixel x", 1, 0, 4, 0, false, 2, 2},
        {"new quarter-pixel y", 1, 2, 4, 0, false, 3, 2},
        {"that key again, pixels away", 41, 82, 4, 0, false, 3, 3},
        {"new scale", 0, 0, 5, 0, false, 4, 3},
        {"a pen", 0, 0, 4, 1, false, 5, 3},
        {"italic", 0, 0, 4, 0, true, 6, 3},
        {"the first key again", 0, 0, 4, 0, false, 6, 4},
    };
    for (const Case& c : cases) {
        drawer->m_scaleX = drawer->m_scaleY = c.scale;
        drawer->m_penWidth[0] = c.pen;
        drawer->m_italic = c.italic;
        Draw(glyph, c.x, c.y);
        EXPECT_EQ(drawer->GetRasterisedCount(), c.rasterised) << c.what;
        EXPECT_EQ(drawer->GetReplayedCount(), c.replayed) << c.what;
    }
    EXPECT_EQ(drawer->GetCachedGlyphCount(), 6u);
}

// A fully covered pixel is entry 15 (alpha A), one half covered on each of its scanlines entry 7
// (alpha A / 2); the palette row of the fill is row 3.
TEST_F(MiniVecDrawTest, CoverageEntries) {
    const Glyph square = Square(3);
    Draw(square);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(EntryAt(column, row, 3), 15) << column << "," << row;
    EXPECT_EQ(EntryAt(3, 1, 3), -1);
    EXPECT_EQ(EntryAt(-1, 1, 3), -1);

    // The cache knows glyphs by address: each stream here stays alive, as font images do.
    const Glyph half = Glyph().Fill(1).Box(0, -0.25f, 0.5f, 0.75f).End();
    Draw(half);
    EXPECT_EQ(EntryAt(0, 0, 3), 7);
    ASSERT_EQ(drawer->GetLastSpans().size(), 1u);

    drawer->SetColor(1, TColor(1, 1, 1, 0.8f), 1.0f);
    EXPECT_EQ(drawer->GetPaletteEntry(3, 15).GetAlpha(), 204);
    EXPECT_EQ(drawer->GetPaletteEntry(3, 7).GetAlpha(), 102);
    EXPECT_EQ(drawer->GetPaletteEntry(3, 31).GetAlpha(), 203);
}

// An alpha or factor above 1 is held at 255 instead of wrapping round in its byte; nonsense is 0.
TEST_F(MiniVecDrawTest, PaletteAlphaIsClamped) {
    struct Case {
        float alpha, factor;
        int entry15;
    };
    const Case cases[] = {{1, 1, 255}, {5, 1, 255}, {0.5f, 3, 255}, {0.5f, 1, 127}, {1, 0.5f, 127},
                          {-1, 1, 0},  {1, -2, 0},  {std::nanf(""), 1, 0}, {1, std::nanf(""), 0}};
    for (const Case& c : cases) {
        drawer->SetColor(1, TColor(1, 1, 1, c.alpha), c.factor);
        EXPECT_EQ(drawer->GetPaletteEntry(3, 15).GetAlpha(), c.entry15) << c.alpha << " x " << c.factor;
    }
    // Slots share palette rows: the pens have rows of their own, every glyph colour but 1 row 2.
    EXPECT_EQ(TQzMiniVecDraw::PaletteRowOf(255), 0);
    EXPECT_EQ(TQzMiniVecDraw::PaletteRowOf(254), 1);
    EXPECT_EQ(TQzMiniVecDraw::PaletteRowOf(1), 3);
    EXPECT_EQ(TQzMiniVecDraw::PaletteRowOf(0), 2);
    EXPECT_EQ(TQzMiniVecDraw::PaletteRowOf(2), 2);
    EXPECT_EQ(TQzMiniVecDraw::PaletteRowOf(253), 2);
}

// An outline pen and the fill on the same rows: the pen shows around the glyph, the fill (a
// higher layer) wins wherever both cover.
TEST_F(MiniVecDrawTest, FillWinsOverPen) {
    drawer->m_penWidth[0] = 1.0f;
    const Glyph box = Glyph().Fill(1).Box(0, -0.25f, 6, 5.75f).End();
    Draw(box);
    EXPECT_EQ(EntryAt(3, 3, 3), 15);
    EXPECT_EQ(EntryAt(3, 3, 0), -1);
    // Outside the fill only the pen.
    EXPECT_EQ(EntryAt(-1, 3, 3), -1);
    EXPECT_GE(EntryAt(-1, 3, 0), 0);
    EXPECT_GE(EntryAt(6, 3, 0), 0);
    EXPECT_EQ(EntryAt(7, 3, 0), -1);
    EXPECT_GE(EntryAt(3, -1, 0), 0);
}

// Streams that are cut short or hold bytes that are no command end there; layers, colours and
// fill numbers beyond their ranges are bounded. The buffers are exactly as long as the stream,
// so reading past them shows under the address sanitizer.
TEST_F(MiniVecDrawTest, MalformedStreams) {
    Glyph manyColours;
    for (int i = 0; i < 300; ++i)
        manyColours.Colour(i & 0xFF, 0, 0);
    manyColours.Fill(255).Box(0, 0, 2, 2).End();
    Glyph manyLayers;
    for (int i = 0; i < 20; ++i)
        manyLayers.Layer().Colour(0, 0, 255).Fill(1).Box(0, 0, 2, 2);
    manyLayers.End();
    struct Case {
        const char* what;
        Glyph glyph;
        bool draws;
    };
    const Case cases[] = {
        {"no end byte", Glyph().Fill(1).Box(0, -0.25f, 2, 1.75f), true},
        {"an unknown byte", Glyph().Fill(1).Box(0, -0.25f, 2, 1.75f).Byte(9).Line(40, 40).End(), true},
        {"byte 0 first", Glyph().Byte(0).Fill(1).Box(0, 0, 2, 2).End(), false},
        {"a cut operand", Glyph().Fill(1).Move(0, 0).Byte(5).Byte(1), false},
        {"a cut curve", Glyph().Fill(1).Move(0, 0).Byte(6).Byte(1).Byte(2).Byte(3), false},
        {"only the end", Glyph().End(), false},
        {"300 colours and fill 255", manyColours, true},
        {"20 layers", manyLayers, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> exact = c.glyph.bytes;
        drawer->ClearCache();
        drawer->DrawGlyph(exact.data(), exact.size(), 0, 0);
        EXPECT_EQ(!drawer->GetLastSpans().empty(), c.draws) << c.what;
        for (const auto& span : drawer->GetLastSpans()) {
            EXPECT_LT(span.paletteRow, 4) << c.what;
            EXPECT_LE(span.index, 31) << c.what;
        }
    }
    drawer->DrawGlyph(nullptr, 10, 0, 0);
    Glyph empty;
    drawer->DrawGlyph(empty.bytes.data(), 0, 0, 0);
}

// Scales of 0 and not-a-number draw nothing; negative scales mirror; huge ones and a long turned
// underline are cut to the coverage columns and scanline rows.
TEST_F(MiniVecDrawTest, ScalesAndLongShapes) {
    const Glyph glyph = Square(3);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float scaleX, scaleY, cos, sin, pen;
        bool draws;
    };
    const Case cases[] = {
        {0, 4, 1, 0, 0, false},     {4, 0, 1, 0, 0, false},     {nan, 4, 1, 0, 0, false},
        {4, inf, 1, 0, 0, false},   {4, 4, nan, 0, 0, false},   {4, 4, 1, 0, nan, true},
        {-4, -4, 1, 0, 0, true},    {1e6f, 1e6f, 1, 0, 0, true}, {1e6f, 1e6f, 0.866f, 0.5f, 3, true},
        {4, 4, 1, 0, -2, true},     {1e30f, 4, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        drawer->m_scaleX = c.scaleX;
        drawer->m_scaleY = c.scaleY;
        drawer->m_cos = c.cos;
        drawer->m_sin = c.sin;
        drawer->m_penWidth[0] = c.pen;
        drawer->ClearCache();
        Draw(glyph);
        EXPECT_EQ(!drawer->GetLastSpans().empty(), c.draws) << c.scaleX << " " << c.scaleY;
        for (const auto& span : drawer->GetLastSpans()) {
            EXPECT_GE(span.start, -1600);
            EXPECT_LE(span.end, 1601);
            EXPECT_LE(std::abs(span.row), TQzMiniVecDraw::kMaxBuckets / 8 + 1);
        }
    }

    // An underline 2,000 pixels long (8,000 layout units per font unit), turned 30 degrees.
    drawer->m_penWidth[0] = 0.0f;
    drawer->m_scaleX = 8000.0f;
    drawer->m_scaleY = 1.0f;
    drawer->m_cos = std::cos(0.5235988f);
    drawer->m_sin = std::sin(0.5235988f);
    DrawRectangleGlyph(drawer, 0, 1, 8, 11, 0, 0);
    ASSERT_FALSE(drawer->GetLastSpans().empty());
    int lowest = 0;
    for (const auto& span : drawer->GetLastSpans()) {
        EXPECT_GE(span.start, -1600);
        EXPECT_LE(span.end, 1601);
        lowest = std::max<int>(lowest, span.row);
    }
    // Cut where the scanline rows end (half of 2 x 1,024 quarter rows below the origin).
    EXPECT_EQ(lowest, 255);
}

// Rectangle glyphs are built in one buffer: a new rectangle at the same place and scale must not
// replay the last one.
TEST_F(MiniVecDrawTest, RectanglesAreNeverStale) {
    DrawRectangleGlyph(drawer, 0, 1, -0.25f, 0.75f, 0, 0);
    ASSERT_EQ(drawer->GetLastSpans().size(), 1u);
    EXPECT_EQ(drawer->GetLastSpans()[0].end - drawer->GetLastSpans()[0].start, 1);
    DrawRectangleGlyph(drawer, 0, 3, -0.25f, 0.75f, 0, 0);
    ASSERT_EQ(drawer->GetLastSpans().size(), 1u);
    EXPECT_EQ(drawer->GetLastSpans()[0].end - drawer->GetLastSpans()[0].start, 3);
    EXPECT_EQ(drawer->GetReplayedCount(), 0);
    EXPECT_EQ(drawer->GetCachedGlyphCount(), 0u);
}

// Text drawn at a scale that changes every frame does not grow the cache without end.
TEST_F(MiniVecDrawTest, GlyphCacheIsBounded) {
    const Glyph glyph = Square(3);
    for (int i = 0; i < 9000; ++i) {
        drawer->m_scaleX = drawer->m_scaleY = 1.0f + static_cast<float>(i) * 0.001f;
        Draw(glyph);
        ASSERT_LE(drawer->GetCachedGlyphCount(), TQzMiniVecDraw::kMaxCachedGlyphs);
    }
    EXPECT_EQ(drawer->GetRasterisedCount(), 9000);
    // Still a working cache after it started over.
    Draw(glyph);
    EXPECT_EQ(drawer->GetReplayedCount(), 1);
}

// Into texture pixels: a 1x1 texture takes what falls on its pixel, a texture that cannot be
// locked takes nothing, and neither is written outside.
TEST_F(MiniVecDrawTest, TinyAndUnlockableTargets) {
    auto tiny = TSurfaceTexture::Create(1, 1, true, TSurfaceTexture::kKeepPixelsKind, true, true);
    ASSERT_TRUE(tiny);
    ASSERT_TRUE(drawer->BeginText(-2.0f, -2.0f, tiny));
    const Glyph big = Square(8);
    Draw(big);
    drawer->Flush();
    EXPECT_FALSE(tiny->IsLocked());
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(tiny->Lock(&bits, &pitch, 1));
    EXPECT_EQ(static_cast<const std::uint32_t*>(bits)[0], 0x00FFFFFFu);  // white blended in, alpha kept at 0
    tiny->Unlock();

    auto unlockable = MakeTexture(16, 16, 0);
    ASSERT_TRUE(drawer->BeginText(0.0f, 0.0f, unlockable));
    const Glyph other = Square(2);
    Draw(other);
    drawer->Flush();
    EXPECT_FALSE(drawer->GetLastSpans().empty());
    EXPECT_FALSE(drawer->BeginText(std::nanf(""), 0.0f, nullptr));
}
