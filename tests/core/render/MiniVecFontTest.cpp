// The ".mvec" reader and the font registry: metrics, look-ups, fall-backs, and damaged images.
#include "core/foundation/data_ranges.h"
#include "core/render/TMiniVecFont.h"
#include "core/render/TTextGraphic.h"
#include "tests/core/render/RendererTestSupport.h"
#include "tests/core/render/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace OC50;
using rendertest::BuildFont;
using rendertest::FaceGlyphs;
using rendertest::TestGlyph;

namespace {

// Loads font images built in memory, some with bytes changed or cut off, and reads back metrics,
// look-ups and outline sizes; a refused image shows as a font with no glyphs. The registry tests
// go through the static TTextGraphic::GetFont instead, with files supplied by the fixture, and
// tell which font answered by comparing whole images. Look-ups and warnings are remembered between
// calls, so a test that changes the files midway resets that memory first.
TMiniVecFont LoadFont(std::vector<std::uint8_t> image) {
    TMiniVecFont font;
    font.Load(std::move(image));
    return font;
}

TEST(MiniVecFontTest, MetricsComeFromWAndTheDeepestAsciiGlyph) {
    const TMiniVecFont font = LoadFont(BuildFont(FaceGlyphs()));
    EXPECT_EQ(font.GetGlyphCount(), 97);
    EXPECT_EQ(font.GetAscent(), 8.0f);
    EXPECT_EQ(font.GetDescent(), 2.0f);  // "g"; the deeper "_" does not count
    // Both margins scale with ascent plus descent, here 8 + 2 = 10: 1.875 units with true, 0.625
    // with false. The height scales below use them as spare room above the ascent and under the
    // descent.
    EXPECT_FLOAT_EQ(font.GetLineMargin(true), 1.25f * 0.15f * 10.0f);
    EXPECT_FLOAT_EQ(font.GetLineMargin(false), 1.25f * 0.05f * 10.0f);
    EXPECT_FLOAT_EQ(font.GetInkFraction(), 0.8f);
    EXPECT_FALSE(font.IsBold());
    EXPECT_EQ(font.GetBoldScale(), 1.0f);

    const int a = font.FindGlyph('a');
    ASSERT_GE(a, 0);
    EXPECT_EQ(font.GetAdvance(a), 5.0f);
    EXPECT_EQ(font.GetLeft(a), 0.0f);
    EXPECT_EQ(font.GetRight(a), 5.0f);
    EXPECT_EQ(font.GetGlyphHeightScale(a), 1.0f);
    // "É" rises 11 units against a box of 8 + 1.875: squeezed to fit.
    EXPECT_FLOAT_EQ(font.GetGlyphHeightScale(font.FindGlyph(0xC9)), 9.875f / 11.0f);
    // "_" reaches 6 below against 2 + 0.625.
    EXPECT_FLOAT_EQ(font.GetGlyphHeightScale(font.FindGlyph('_')), 2.625f / 6.0f);

    EXPECT_EQ(font.FindGlyph(0x3A9), -1);
    // FindGlyph answers -1 for an unknown code, and 97 is the first index past the glyphs. Both
    // must give neutral values, so a look-up result can be passed straight on.
    EXPECT_EQ(font.GetAdvance(-1), 0.0f);
    EXPECT_EQ(font.GetRight(97), 0.0f);
    EXPECT_EQ(font.GetGlyphHeightScale(-1), 1.0f);
    EXPECT_EQ(font.GetGlyphData(-1), nullptr);
    EXPECT_EQ(font.GetGlyphData(97), nullptr);
    ASSERT_NE(font.GetGlyphData(a), nullptr);
    EXPECT_EQ(font.GetGlyphData(a)[0], 4);  // a move opens the outline
    // 28 bytes: a move of one command byte and four coordinate bytes, a fill of two, four lines of
    // five each and the end byte.
    EXPECT_EQ(font.GetGlyphDataSize(96), 1u + 4 + 2 + 4 * 5 + 1);  // the last outline ends the image
}

TEST(MiniVecFontTest, DamagedImagesGiveEmptyFontsAndALogLine) {
    qztest::RendererLog log;
    const std::vector<std::uint8_t> good = BuildFont(FaceGlyphs());
    auto count = [](const TMiniVecFont& f) { return f.GetGlyphCount(); };

    std::vector<std::uint8_t> magic = good;
    magic[3] = '3';
    EXPECT_EQ(count(LoadFont(magic)), 0);

    std::vector<std::uint8_t> tooMany = good;
    tooMany[4] = 0xFF;
    tooMany[5] = 0xFF;
    const TMiniVecFont many = LoadFont(tooMany);
    EXPECT_EQ(count(many), 0);
    EXPECT_EQ(many.FindGlyph('a'), -1);
    EXPECT_EQ(many.GetAscent() + many.GetDescent(), 0.0f);

    std::vector<std::uint8_t> pastEnd = good;
    // Byte 116: a 12-byte header, five 18-byte table records, then byte 14 of the sixth, where its
    // four-byte outline offset begins and runs to the end of the record.
    const std::size_t offsetField = 12 + 18 * 5 + 14;
    const std::uint32_t past = static_cast<std::uint32_t>(good.size());
    std::memcpy(&pastEnd[offsetField], &past, 4);
    EXPECT_EQ(count(LoadFont(pastEnd)), 0);

    std::vector<std::uint8_t> intoTable = good;
    // Offset 4 lies inside the file but in the header, before the outlines, so a check against the
    // file size alone would let it through.
    const std::uint32_t header = 4;
    std::memcpy(&intoTable[offsetField], &header, 4);
    EXPECT_EQ(count(LoadFont(intoTable)), 0);

    // Taken before the cuts below, whose own damage lines could upset the exact counts: one for
    // the oversized table, two for the two bad offsets.
    const std::vector<std::string> lines = log.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR: Font image damaged: its glyph table runs past the end."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR: Font image damaged: a glyph outline lies outside the file."), 2);

    // Cut at every length: no outline is said to reach past the cut.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const TMiniVecFont cut = LoadFont(std::vector<std::uint8_t>(good.begin(), good.begin() + long(length)));
        for (int i = 0; i < cut.GetGlyphCount(); ++i)
            ASSERT_LE(cut.GetGlyphDataSize(i), length);
    }
}

TEST(MiniVecFontTest, FontsWithoutWOrWithoutHeightStayFinite) {
    // No "W": the tallest ASCII glyph gives the ascent.
    const TMiniVecFont noW = LoadFont(BuildFont({{'a', 0, 5, -6, 0, 5}, {'b', 0, 5, -7, 1, 5}}));
    EXPECT_EQ(noW.GetAscent(), 7.0f);
    EXPECT_EQ(noW.GetDescent(), 1.0f);
    EXPECT_EQ(noW.GetGlyphHeightScale(0), 1.0f);

    // Nothing above or below the line: no height to scale a line by, so no glyphs.
    const TMiniVecFont flat = LoadFont(BuildFont({{'W', 0, 5, 0, 0, 5}, {'a', 0, 5, 0, 0, 5}}));
    EXPECT_EQ(flat.GetGlyphCount(), 0);
    EXPECT_EQ(flat.GetAscent() + flat.GetDescent(), 0.0f);

    // Codes out of order cannot all be found, but nothing breaks.
    const TMiniVecFont unsorted = LoadFont(BuildFont({{'z', 0, 5, -6, 0, 5}, {'W', 0, 5, -8, 0, 5}, {'a', 0, 5, -6, 0, 5}}));
    EXPECT_EQ(unsorted.GetGlyphCount(), 3);
    // Only the upper bound is checked, because -1 is an acceptable answer for a code the search
    // misses, and 'q' is not in the font at all.
    for (std::uint32_t code : {U'z', U'W', U'a', U'q'})
        EXPECT_LT(unsorted.FindGlyph(code), 3);
}

class FontRegistryTest : public testing::Test {
protected:
    rendertest::FontFiles files;
};

TEST_F(FontRegistryTest, MissingFontsFallBackToTheDefaultFileThenToTheBuiltInFont) {
    // Without "fonts/default.mvec" a missing name gets the built-in font.
    TMiniVecFont* builtin = TTextGraphic::GetFont("__DEFAULT");
    TMiniVecFont* missing = TTextGraphic::GetFont("fonts/none.mvec");
    EXPECT_NE(missing, builtin);
    // The missing name gets a font object of its own holding the built-in bytes, so a fallback
    // shows in the image, not in the pointer.
    EXPECT_EQ(missing->GetImage(), builtin->GetImage());

    // The name already has the built-in font as its answer, and a repeated look-up returns the
    // same object, so the registry is emptied before the default file is added.
    TTextGraphic::ClearFonts();
    const std::vector<std::uint8_t> face = BuildFont(FaceGlyphs());
    files.Add("fonts/default.mvec", face);
    TMiniVecFont* first = TTextGraphic::GetFont("fonts/none.mvec");
    TMiniVecFont* again = TTextGraphic::GetFont("fonts/none.mvec");
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->GetImage(), face);
    EXPECT_EQ(first->GetGlyphCount(), 97);
}

// A face of no file was replaced in silence: it is named once a name, with what replaces it.
TEST_F(FontRegistryTest, AMissingFontFileIsNamedOnceWithWhatReplacesIt) {
    qztest::RendererLog log;
    ClearWarningsOnce();
    for (int i = 0; i < 3; ++i) TTextGraphic::GetFont("fonts/none.mvec");
    TTextGraphic::GetFont("");
    EXPECT_EQ(log.Take(), std::vector<std::string>{
                              "Warning: no font file \"fonts/none.mvec\"; the built-in font is used"});
    TTextGraphic::ClearFonts();
    ClearWarningsOnce();
    files.Add("fonts/default.mvec", BuildFont(FaceGlyphs()));
    TTextGraphic::GetFont("fonts/none.mvec");
    TTextGraphic::GetFont("fonts/default.mvec");
    // Holds the new line alone: Take removed the earlier one, and asking for the default file by
    // its own name finds it and warns of nothing.
    EXPECT_EQ(log.Take(), std::vector<std::string>{
                              "Warning: no font file \"fonts/none.mvec\"; \"fonts/default.mvec\" is used"});
}

TEST_F(FontRegistryTest, TheBuiltInFontNeverTouchesTheFileSystem) {
    const std::vector<std::uint8_t> face = BuildFont(FaceGlyphs());
    // A decoy under the reserved name: if the registry looked for a file first, the built-in font
    // would come back with this 97-glyph image.
    files.Add("__DEFAULT", face);
    files.Add("fonts/default.mvec", face);
    TMiniVecFont* builtin = TTextGraphic::GetFont("__DEFAULT");
    EXPECT_NE(builtin->GetImage(), face);
    EXPECT_GT(builtin->GetGlyphCount(), 400);
    EXPECT_GE(builtin->FindGlyph('W'), 0);
    EXPECT_GE(builtin->FindGlyph(0x20AC), 0);
    EXPECT_GT(builtin->GetAscent(), 0.0f);
}

TEST_F(FontRegistryTest, RawPathsAreNeverOpenedAsFonts) {
    qztest::TempDir dir("qzfonts");
    const std::vector<std::uint8_t> face = BuildFont(FaceGlyphs());
    // The file really exists and holds a good font, so getting the built-in image below means the
    // path was refused and not just missing.
    ASSERT_TRUE(qztest::WriteFile(dir.File("face.mvec"), std::string(face.begin(), face.end())));
    TMiniVecFont* raw = TTextGraphic::GetFont(TString(("::" + dir.File("face.mvec")).c_str()));
    EXPECT_EQ(raw->GetImage(), TTextGraphic::GetFont("__DEFAULT")->GetImage());
}

TEST_F(FontRegistryTest, OversizedFilesAreNotReadButLogged) {
    qztest::RendererLog log;
    std::vector<std::uint8_t> huge = BuildFont(FaceGlyphs());
    huge.resize(TMiniVecFont::kMaxImageSize + 1);
    files.Add("fonts/huge.mvec", std::move(huge));
    TMiniVecFont* font = TTextGraphic::GetFont("fonts/huge.mvec");
    EXPECT_EQ(font->GetImage(), TTextGraphic::GetFont("__DEFAULT")->GetImage());
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ERROR: Font file fonts/huge.mvec is larger than 16777216 bytes; not read.");
}

TEST_F(FontRegistryTest, CanDisplayCharAsksTheFaceThenTheDefaultFont) {
    files.Add("fonts/face.mvec", BuildFont(FaceGlyphs()));
    files.Add("fonts/default.mvec", BuildFont(rendertest::FallbackGlyphs()));
    TTextGraphic text("", 100, 100, 0, "fonts/face.mvec", 25, TColor(0, 0, 0, 1));
    EXPECT_TRUE(text.CanDisplayChar('a', false));
    // 0x3A9 is in the default font but not in the face, so the flag alone decides; 0x4E00 is in
    // neither and stays false even with it.
    EXPECT_FALSE(text.CanDisplayChar(0x3A9, false));
    EXPECT_TRUE(text.CanDisplayChar(0x3A9, true));
    EXPECT_FALSE(text.CanDisplayChar(0x4E00, true));
}

}  // namespace
