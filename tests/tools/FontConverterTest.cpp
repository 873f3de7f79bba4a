// The font converter on DejaVu Sans: what it writes is read back by the engine's font reader and
// checked against FreeType's own figures, which the converter prints; the sample tree and the
// built-in font are its output, the same bytes on every run.
#include "core/render/TMiniVecFont.h"
#include "core/render/TTextGraphic.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace OC50;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Runs the converter; answers its printed report as name -> value.
std::map<std::string, std::string> Convert(const std::string& out) {
    const std::string command = std::string("'") + QZ_FONTCONV_EXE + "' --report --coverage '" + QZ_FONT_COVERAGE +
                                "' '" + QZ_DEJAVU_SANS + "' '" + out + "' 2>/dev/null";
    std::map<std::string, std::string> report;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return report;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string key, value;
        in >> key >> value;
        report[key] = value;
    }
    report["status"] = std::to_string(pclose(pipe));
    return report;
}

// Each outline: a move, fill 1, then moves, lines and curves only, and the end byte inside the
// image.
bool PlainOutline(const std::uint8_t* p, std::size_t size) {
    static const std::size_t kLength[] = {0, 1, 2, 2, 5, 5, 9, 4, 1};
    std::size_t at = 0;
    bool first = true;
    while (at < size) {
        const std::uint8_t op = p[at];
        if (op == 8)
            return true;
        if (op != 4 && op != 5 && op != 6 && !(op == 2 && at + 1 < size && p[at + 1] == 1))
            return false;
        if (first && op != 4)
            return false;
        first = false;
        at += kLength[op];
    }
    return false;
}

TEST(FontConverterTest, DejaVuSansGlyphsAndMetricsMatchFreeType) {
    qztest::TempDir dir("qzfontconv");
    const std::string out = dir.File("fonts/sans.mvec");
    const auto report = Convert(out);
    ASSERT_EQ(report.at("status"), "0");
    const std::vector<std::uint8_t> image = Bytes(qztest::ReadFile(out));

    TMiniVecFont font;
    font.Load(image);
    EXPECT_EQ(std::to_string(font.GetGlyphCount()), report.at("glyphs"));
    EXPECT_GT(font.GetGlyphCount(), 450);
    EXPECT_EQ(report.at("missing"), "0");
    EXPECT_NEAR(font.GetAscent(), std::stod(report.at("ascent")), 1.0 / 128);
    EXPECT_NEAR(font.GetDescent(), std::stod(report.at("descent")), 1.0 / 128);
    EXPECT_GT(font.GetAscent(), 0.0f);
    EXPECT_GT(font.GetDescent(), 0.0f);

    for (std::uint32_t code = 32; code < 127; ++code)
        EXPECT_GE(font.FindGlyph(code), 0) << code;
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
        ASSERT_TRUE(PlainOutline(font.GetGlyphData(i), font.GetGlyphDataSize(i))) << i;
        EXPECT_GE(font.GetRight(i), font.GetLeft(i));
    }
    EXPECT_GE(font.FindGlyph(0x2183), 0);
    EXPECT_EQ(font.FindGlyph(0x2184), -1);

    // The same bytes again, and the same as the staged sample font and the built-in image.
    const std::string again = dir.File("again.mvec");
    ASSERT_EQ(Convert(again).at("status"), "0");
    EXPECT_TRUE(qztest::ReadFile(again) == qztest::ReadFile(out));
    EXPECT_TRUE(qztest::ReadFile(std::string(QZ_STAGE_ASSETS) + "/fonts/default.mvec") == qztest::ReadFile(out));
    TTextGraphic::ClearFonts();
    EXPECT_EQ(TTextGraphic::GetFont("__DEFAULT")->GetImage(), image);
    TTextGraphic::ClearFonts();
}

TEST(FontConverterTest, SampleTreeCarriesTheThreeTextStyles) {
    for (const char* name : {"default", "bold", "title"}) {
        SCOPED_TRACE(name);
        TMiniVecFont font;
        font.Load(Bytes(qztest::ReadFile(std::string(QZ_STAGE_ASSETS) + "/fonts/" + name + ".mvec")));
        EXPECT_GT(font.GetGlyphCount(), 450);
        EXPECT_GT(font.GetAscent(), 0.0f);
        EXPECT_GE(font.FindGlyph(0x20AC), 0);
    }
}

}  // namespace
