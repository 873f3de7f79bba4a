// Text layout over test fonts whose glyphs are all 5 units wide (10 pixels, 40 layout units at
// size 25): line breaks, wrapping at blanks and soft hyphens, alignment, the default-font
// fall-back, hover and scrolling, given as the exact lines and runs each text gives.
#include "core/render/TMiniVecFont.h"
#include "core/render/TTextGraphic.h"
#include "tests/core/render/RendererTestSupport.h"
#include "tests/core/render/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace OC50;

namespace {

// "first-last" of each run, runs split by "|".
std::vector<std::string> Runs(const TTextGraphic& text) {
    std::vector<std::string> lines;
    for (const auto& line : text.GetLines()) {
        std::string runs;
        // A run may end before it begins, as on an empty line, and then shows as "3-2"; a run that
        // ends before the first character shows as "0--1".
        for (const TTextRun& run : line->runs)
            runs += (runs.empty() ? "" : "|") + std::to_string(run.first) + "-" + std::to_string(run.last);
        lines.push_back(runs);
    }
    return lines;
}

// Both fonts are registered before each test, so a graphic can find them by name while it is laid
// out. The face lacks some glyphs that the default font has, which is what the fall-back cases
// need.
class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        files.Add("fonts/face.mvec", rendertest::BuildFont(rendertest::FaceGlyphs()));
        files.Add("fonts/default.mvec", rendertest::BuildFont(rendertest::FallbackGlyphs()));
    }

    // The box is 200 pixels high for every text made here, the number behind the vertical anchors
    // further down. Height is left out of the parameters because wrapping is tested by width and
    // flags alone.
    std::unique_ptr<TTextGraphic> Make(const char* text, int width = 100, std::uint32_t flags = 0) {
        return std::unique_ptr<TTextGraphic>(
            TTextGraphic::Create(text, width, 200, flags, "fonts/face.mvec", 25, nullptr));
    }

    rendertest::FontFiles files;
};

TEST_F(TextLayoutTest, LinesAndRunsOfEachText) {
    struct Case {
        const char* name;
        const char* text;
        int width;
        std::uint32_t flags;
        // One string for each line, in the form Runs gives. An empty text lays out no line at all,
        // so its list is empty and does not hold one empty string.
        std::vector<std::string> lines;
    };
    // Positions count decoded characters of the whole text, tags included: in "ab<br><br>cd" the
    // tags fill 2 to 9, so "cd" is 10-11 and the empty line between them is 6-5. Text starts 4
    // layout units in, so nine glyphs end at 4 + 9 x 40 = 364 units, pixel 91, and a tenth would
    // reach 101, past a box of 100. The blank at which a line wraps belongs to neither line: "abc
    // def ghij" gives 0-6 and 8-11.
    const Case cases[] = {
        {"plain", "abc", 100, 0, {"0-2"}},
        {"empty", "", 100, 0, {}},
        {"two br", "ab<br><br>cd", 100, 0, {"0-1", "6-5", "10-11"}},
        {"line feeds", "ab\n\ncd", 100, 0, {"0-1", "3-2", "4-5"}},
        {"closing p", "ab</p>cd", 100, 0, {"0-1", "6-7"}},
        {"style runs", "a<b>b</b>c", 100, 0, {"0-0|4-4|9-9"}},
        {"soft hyphen, no break", "ab\xC2\xAD" "cd", 100, 0, {"0-1|2-4"}},
        {"soft hyphen break", "abcdef\xC2\xAD" "ghijk", 100, 0, {"0-6", "7-11"}},
        {"blank break", "abc def ghij", 100, 0, {"0-6", "8-11"}},
        {"word wider than the box", "abcdefghijkl", 100, 0, {"0-8", "9-11"}},
        {"character wider than the box", "ab", 5, 0, {"0-0", "1-1"}},
        {"box of width 0", "a b", 0, 0, {"0-0", "2-2"}},
        {"box of negative width", "ab", -10, 0, {"0-0", "1-1"}},
        {"no wrapping", "abc def ghij", 100, TTextGraphic::kNoWrap, {"0-11"}},
        {"no wrapping, line feed", "abcdefghijkl\nm", 100, TTextGraphic::kNoWrap, {"0-11", "13-13"}},
        {"centre tag", "ab<center>cd<br>ef", 100, 0, {"0-1", "10-11", "16-17"}},
        {"escaped tag", "a\\<b>", 100, 0, {"0-4"}},
        {"trailing backslash", "ab\\", 100, 0, {"0-2"}},
        {"unclosed tag", "a<b", 100, 0, {"0-2"}},
        {"fall-back glyph", "a\xCE\xA9" "b", 100, 0, {"0-1|1-1|2-2"}},
        {"missing everywhere", "a\xE4\xB8\x80" "b", 100, 0, {"0-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A box too narrow for any glyph must still take one character on each line, or the layout
        // would make no progress; the widths 5, 0 and -10 check that.
        const auto text = Make(c.text, c.width, c.flags);
        EXPECT_EQ(Runs(*text), c.lines);
    }
}

TEST_F(TextLayoutTest, LineHeightsWidthsAndPositions) {
    // Two "br": the empty line between them is as high as the font size.
    auto text = Make("ab<br pad='5'><br>cd");
    ASSERT_EQ(text->GetLineCount(), 3);
    // The font size of 25 plus the pad of 5 that the first "br" carries. The pad belongs to the
    // line the tag ends, so the next line is back at 25.
    EXPECT_EQ(text->GetLines()[0]->height, 30);
    EXPECT_EQ(text->GetLines()[1]->height, 25);
    EXPECT_EQ(text->GetLines()[1]->runs[0].size, 25);
    // Ascent: (margin 1.875 + ascent 8) x scale 8, in layout units.
    EXPECT_EQ(text->GetLines()[0]->ascent, 79);

    // A soft hyphen takes no room unless the line breaks at it.
    text = Make("ab\xC2\xAD" "cd");
    // This refers into the graphic held by text, so it must not be used after text is given a new
    // one below.
    const TTextLine& joined = *text->GetLines()[0];
    EXPECT_EQ(joined.runs[0].endX, 21);  // 4 + 2 x 40 layout units
    EXPECT_EQ(joined.runs[1].startX, 21);
    // Twenty pixels for "c" and "d" alone: the soft hyphen that starts this run adds nothing.
    EXPECT_EQ(joined.runs[1].endX, 41);
    text = Make("abcdef\xC2\xAD" "ghijk");
    // Six letters and the visible hyphen: (4 + 7 x 40) / 4 = 71.
    EXPECT_EQ(text->GetLines()[0]->runs.back().endX, 71);  // the hyphen ends the line

    // Alignment: a "center" tag ends its line, which keeps the old alignment.
    text = Make("ab<center>cd<br>ef");
    const auto& lines = text->GetLines();
    EXPECT_EQ(lines[0]->anchorX, 0);
    EXPECT_FLOAT_EQ(lines[0]->xOffset, 1.5f);
    EXPECT_EQ(lines[1]->anchorX, 50);
    // A centred line is moved left by half its end position, 21 / 2 = 10.5, on top of the 1.5 that
    // the left-aligned line has too. A right-aligned line is moved by the full 21.
    EXPECT_FLOAT_EQ(lines[1]->xOffset, -10.5f + 1.5f);
    // The "br" does not end the alignment; it holds until a closing tag or another alignment tag.
    EXPECT_EQ(lines[2]->anchorX, 50);
    text = Make("ab", 100, TTextGraphic::kRight);
    // The right anchor is the last pixel inside the box, 100 - 1.
    EXPECT_EQ(text->GetLines()[0]->anchorX, 99);
    EXPECT_FLOAT_EQ(text->GetLines()[0]->xOffset, -21.0f + 1.5f);
    text = Make("ab<left>cd", 100, TTextGraphic::kCenter);
    // The flag sets the alignment that holds before any tag, so the first line is centred and
    // "left" takes effect from the second.
    EXPECT_EQ(text->GetLines()[0]->anchorX, 50);
    EXPECT_EQ(text->GetLines()[1]->anchorX, 0);

    // Vertical alignment of the block.
    text = Make("a<br>b", 100, TTextGraphic::kVCenter);
    EXPECT_EQ(text->GetYAnchor(), 100);
    // Two lines of 25 make a block of 50, moved up by half of it from the middle of the box, and
    // by all of it from the bottom edge.
    EXPECT_FLOAT_EQ(text->GetVerticalOffset(), -25.0f);
    text->SetAlignment(TTextGraphic::kBottom);
    EXPECT_EQ(text->GetYAnchor(), 200);
    EXPECT_FLOAT_EQ(text->GetVerticalOffset(), -50.0f);

    // A tab places the pen; its run records it.
    text = Make("a<tab pos='75'>b");
    // The run that ends at the tag holds the tab in layout units, 75 x 4 = 300, and the next run
    // starts exactly at pixel 75.
    EXPECT_EQ(text->GetLines()[0]->runs[0].tab, 300);
    EXPECT_EQ(text->GetLines()[0]->runs[1].startX, 75);
}

TEST_F(TextLayoutTest, FallBackGlyphsComeFromTheDefaultFontUntilTheFaceHasOneAgain) {
    auto text = Make("a\xCE\xA9" "b");
    const auto& runs = text->GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 3u);
    // Fonts are compared by pointer, so asking for a name again must give the same object the
    // layout used.
    TMiniVecFont* face = TTextGraphic::GetFont("fonts/face.mvec");
    TMiniVecFont* fallback = TTextGraphic::GetFont("fonts/default.mvec");
    EXPECT_EQ(runs[0].font, face);
    EXPECT_EQ(runs[1].font, fallback);
    // A fall-back run remembers the face it stands in for, so the layout can go back to it at "b",
    // which the face has; a run in the face itself leaves this null.
    EXPECT_EQ(runs[1].faceFont, face);
    EXPECT_EQ(runs[2].font, face);
    EXPECT_EQ(runs[2].faceFont, nullptr);
    // Omega is 7 units at scale 8: 56 layout units, 14 pixels.
    EXPECT_EQ(runs[1].endX - runs[1].startX, 14);
}

TEST_F(TextLayoutTest, HoverFollowsTheLinkUnderThePoint) {
    auto text = Make("<a id='x'>ab</a>cd<br>ef");
    // The link tag comes before any character, so the first run is empty. Its ten characters put
    // "ab" at 10-11.
    EXPECT_EQ(Runs(*text), (std::vector<std::string>{"0--1|10-11|16-17", "22-23"}));
    // "ab" covers pixels 1 to 21 of the first line, which is 25 high. The points after it miss the
    // link by lying over "cd", on the second line and left of the text.
    EXPECT_STREQ(text->GetTextAtPoint(TPoint(10, 5)).CStr(), "x");
    EXPECT_STREQ(text->GetTextAtPoint(TPoint(30, 5)).CStr(), "");
    EXPECT_STREQ(text->GetTextAtPoint(TPoint(10, 30)).CStr(), "");
    EXPECT_STREQ(text->GetTextAtPoint(TPoint(-5, 5)).CStr(), "");

    const TPoint onLink(10, 5), offLink(30, 5);
    // The result tells whether the hovered link changed, not whether there is one: entering and
    // leaving give true, and staying gives false. A null point counts as being over nothing.
    EXPECT_TRUE(text->UpdateHover(&onLink));
    EXPECT_STREQ(text->GetHoverLink().CStr(), "x");
    EXPECT_FALSE(text->UpdateHover(&onLink));
    EXPECT_TRUE(text->UpdateHover(&offLink));
    EXPECT_TRUE(text->UpdateHover(&onLink));
    EXPECT_TRUE(text->UpdateHover(nullptr));
    EXPECT_FALSE(text->UpdateHover(nullptr));

    // Scrolled by a line, the first line shown is the second.
    text->m_scroll = 1.0f;
    EXPECT_STREQ(text->GetTextAtPoint(TPoint(10, 5)).CStr(), "");
}

TEST_F(TextLayoutTest, BottomScrollLineAndLineCount) {
    // A box of 60 pixels, lower than what Make gives, so that five lines of 25 do not fit.
    auto text = std::unique_ptr<TTextGraphic>(
        TTextGraphic::Create("a<br>b<br>c<br>d<br>e", 100, 60, 0, "fonts/face.mvec", 25, nullptr));
    EXPECT_EQ(text->GetLineCount(), 5);
    EXPECT_EQ(text->GetBottomScrollLine(1.0f), 3);  // 75 > 60 at the third line from the end
    text->SetPadding(10);
    // The padding is added to each line, which makes them 35 high.
    EXPECT_EQ(text->GetBottomScrollLine(1.0f), 4);  // 70 > 60 already at the second
    // At this scale all five lines together take 17.5 pixels, so nothing needs scrolling and the
    // result is the first line.
    EXPECT_EQ(text->GetBottomScrollLine(0.1f), 0);
}

TEST_F(TextLayoutTest, SettersLayOutAgainOnlyWhenTheValueChanged) {
    auto text = Make("abc");
    // The address stands for the layout: laying out again would replace the line objects, so an
    // unchanged address shows that the setters below left it alone.
    const TTextLine* before = text->GetLines()[0].get();
    text->SetText("abc");
    text->SetFont("fonts/face.mvec");
    text->SetFontSize(25);
    text->SetColor(TColor(0, 0, 0, 1));
    text->SetAlignment(0);
    text->SetRotation(360.0f, 0, 0);
    // This value does change, as the getter shows, but the lines do not depend on it and stay as
    // they are.
    text->SetRotationAlign(3);
    EXPECT_EQ(text->GetLines()[0].get(), before);
    EXPECT_EQ(text->GetRotationAlign(), 3);
    EXPECT_EQ(text->GetRotationCos(), 1.0f);
    EXPECT_EQ(text->GetRotationSin(), 0.0f);

    text->SetFontSize(50);
    EXPECT_EQ(text->GetLines()[0]->height, 50);
    text->SetFont("");
    EXPECT_STREQ(text->GetFontName().CStr(), "__DEFAULT");
    text->SetColor(TColor(1, 0, 0, 1));
    EXPECT_EQ(text->GetLines()[0]->runs[0].color, TColor(1, 0, 0, 1));
    text->SetRotation(90.0f, 5, 5);
    // The cosine of 90 degrees is not exactly zero in floating point, so it gets a tolerance,
    // while the sine must be exactly 1.
    EXPECT_NEAR(text->GetRotationCos(), 0.0f, 1e-6f);
    EXPECT_EQ(text->GetRotationSin(), 1.0f);
}

TEST_F(TextLayoutTest, HostileMarkupEndsInBoundedLines) {
    // Forty levels, more than the font stack stores, each with its own size and then closed again.
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "<font size='" + std::to_string(i + 1) + "'>x";
    for (int i = 0; i < 40; ++i)
        nested += "</font>y";
    const std::string cases[] = {
        nested,
        "<font size='99999999999999999999'>big</font><br pad='99999999999999999999'>x",
        "<outline size='99999999' track='wide'>wide text</outline>",
        "<tab pos='99999999999999999999'>a<tab pos='-99999999999999999999'>b",
        "<font face='" + std::string(300, 'q') + "'>rest",
        "<font color=\"#ff00ff'>unbalanced\\",
        std::string("\xFF\xFE<b\xC3") + "\x80>" + std::string(5, '\xE2'),
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c.substr(0, 40));
        // Widths below one glyph force the most line breaks, and 10000 leaves most texts
        // unwrapped.
        for (int width : {-5, 0, 1, 100, 10000}) {
            auto text = Make(c.c_str(), width);
            // A line count within the text's length shows that breaking moved forward through the
            // text and did not keep adding empty lines.
            EXPECT_LE(text->GetLineCount(), TString(c.c_str()).Length());
            for (const auto& line : text->GetLines()) {
                EXPECT_GE(line->height, 0);
                EXPECT_LE(line->height, 1024 + 1024 + 512);
            }
        }
    }
}

}  // namespace
