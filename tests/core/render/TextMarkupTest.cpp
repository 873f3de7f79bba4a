// The mark-up parser: tag reading and matching, attributes, colours and numbers, the two stacks
// and what a tag reports to the layout.
#include "core/render/TTextMarkupState.h"

#include <gtest/gtest.h>

#include <string>

using namespace OC50;

namespace {

struct Parsed {
    bool tag = false;
    // A row that expects no tag also expects this -1, so a length cannot be mistaken for
    // characters to skip.
    int length = -1;
    int lineBreak = 0, pad = 0, cursor = 0, alignment = 0, tab = 0;
};

// Calls ParseTag on a state that the caller keeps, so several calls in a row act like the tags of
// one text. Breaks, cursors and tabs come back in the result, while styles, fonts and links are
// read from the state afterwards.
Parsed Parse(TTextMarkupState& state, const char* text, int index = 0) {
    Parsed out;
    std::uint8_t lineBreak = 0, cursor = 0, alignment = 0;
    out.tag = state.ParseTag(TString(text), index, out.length, lineBreak, out.pad, cursor, alignment, out.tab);
    out.lineBreak = lineBreak;
    out.cursor = cursor;
    out.alignment = alignment;
    return out;
}

class TextMarkupTest : public testing::Test {
protected:
    void SetUp() override {
        state.Reset();
        // Level 0 of the font stack. Its face, size and grey are what the tests expect again once
        // every opened level is closed, and the grey is also the link colour outside a coloured
        // link.
        state.SetBaseFont(TFontState{"fonts/base.mvec", 16, TColor(0.5f, 0.5f, 0.5f, 1.0f)});
    }
    TTextMarkupState state;
};

TEST_F(TextMarkupTest, TagsSwitchStylesAndReportBreaksCursorsAndTabs) {
    struct Case {
        const char* text;
        bool tag;
        // The length runs from "<" to ">" with blanks included, so it is how far the layout has to
        // move on. The pad keeps the number as written, while the tab is in layout units, four to
        // a pixel: 75 gives 300.
        int length, lineBreak, pad, cursor, alignment, tab;
        int bold, italic, underline;
    };
    // Numbers too large for an int are held at a limit and do not wrap round: 1024 either way for
    // a pad, 4 << 20 layout units for a tab. An unknown tag such as "zz" is still a tag and is
    // skipped whole, but text without both angle brackets is not, and nothing is reported for it.
    const Case cases[] = {
        {"<b>", true, 3, 0, 0, 0, 0, 0, 1, 0, 0},
        {"<B>", true, 3, 0, 0, 0, 0, 0, 1, 0, 0},
        {"<bold>", true, 6, 0, 0, 0, 0, 0, 1, 0, 0},
        {"<br>", true, 4, 1, 0, 0, 0, 0, 0, 0, 0},
        {"<BR pad='7'>", true, 12, 1, 7, 0, 0, 0, 0, 0, 0},
        {"<br pad='99999999999999999999'>", true, 31, 1, 1024, 0, 0, 0, 0, 0, 0},
        {"<br pad='-99999999999999999999'>", true, 32, 1, -1024, 0, 0, 0, 0, 0, 0},
        {"</p>", true, 4, 1, 0, 0, 0, 0, 0, 0, 0},
        {"<i>", true, 3, 0, 0, 0, 0, 0, 0, 1, 0},
        {"<u>", true, 3, 0, 0, 0, 0, 0, 0, 0, 1},
        {"<cursor>", true, 8, 0, 0, 1, 0, 0, 0, 0, 0},
        {"<tab pos='75'>", true, 14, 0, 0, 0, 0, 300, 0, 0, 0},
        {"<tab pos=' -3'>", true, 15, 0, 0, 0, 0, -12, 0, 0, 0},
        {"<tab pos='99999999999999999999'>", true, 32, 0, 0, 0, 0, 4 << 20, 0, 0, 0},
        {"<tab>", true, 5, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<center>", true, 8, 0, 0, 0, 1, 0, 0, 0, 0},
        {"<unknown tag='1'>", true, 17, 0, 0, 0, 0, 0, 0, 0, 1},  // "u" is underline
        {"<zz>", true, 4, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<b", false, -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"b>", false, -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"", false, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Styles live in the state, so without this the bold of one row would show up in the next.
        state.Reset();
        const Parsed p = Parse(state, c.text);
        EXPECT_EQ(p.tag, c.tag);
        EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(p.lineBreak, c.lineBreak);
        EXPECT_EQ(p.pad, c.pad);
        EXPECT_EQ(p.cursor, c.cursor);
        EXPECT_EQ(p.alignment, c.alignment);
        EXPECT_EQ(p.tab, c.tab);
        EXPECT_EQ(state.m_bold, c.bold);
        EXPECT_EQ(state.m_italic, c.italic);
        EXPECT_EQ(state.m_underline, c.underline);
    }
    // Closing tags switch off; a tag is only read where its "<" stands.
    Parse(state, "<b>");
    // The index points at the "<" in the middle of the text, and the call below it shows that the
    // parser does not search forward for one.
    EXPECT_TRUE(Parse(state, "x</b>", 1).tag);
    EXPECT_EQ(state.m_bold, 0);
    EXPECT_FALSE(Parse(state, "x<b>", 0).tag);
}

TEST_F(TextMarkupTest, FontTagsStackSizesColoursAndFaces) {
    // Unquoted values count as absent, but the level still opens and is balanced by "/font".
    Parse(state, "<font size=20>");
    EXPECT_EQ(state.m_fontDepth, 1);
    EXPECT_EQ(state.CurrentFont().size, 16);
    Parse(state, "</font>");
    EXPECT_EQ(state.m_fontDepth, 0);

    // Eight digits without "#" carry alpha; with "#" the colour is read from the low three bytes.
    Parse(state, "<font color='FF000080'>");
    // Read as red, green, blue, alpha: FF, 00, 00 and 80, which is 128 of 255.
    EXPECT_EQ(state.CurrentFont().color, TColor(1.0f, 0.0f, 0.0f, 128 / 255.0f));
    Parse(state, "<font color='#FF000080'>");
    // The same digits after "#" lose their first byte: 00, 00, 80 is a half blue, and alpha is
    // full.
    EXPECT_EQ(state.CurrentFont().color, TColor(0.0f, 0.0f, 128 / 255.0f, 1.0f));
    Parse(state, "<font color='#ffffffffffffffffffff'>");
    EXPECT_EQ(state.CurrentFont().color, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(state.m_fontDepth, 3);

    // Tag names are lower-cased; a value keeps its case after "=" up to the next blank.
    Parse(state, "<font face = 'Big'>");
    // The blank after "=" ends the stretch in which case is kept, so "Big" is lower-cased here.
    // Below, "Big" follows "=" directly and keeps its capital, while "Font" comes after a blank
    // and loses it.
    EXPECT_STREQ(state.CurrentFont().face.CStr(), "big");
    Parse(state, "<FONT FACE='Big Font' SIZE='99999999999999999999'>");
    EXPECT_STREQ(state.CurrentFont().face.CStr(), "Big font");
    EXPECT_EQ(state.CurrentFont().size, 1024);
    // The new level starts from the previous one.
    EXPECT_EQ(state.CurrentFont().color, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    Parse(state, "<font size='-5'>");
    // A negative size is raised to 0, as a huge one is cut to 1024 above.
    EXPECT_EQ(state.CurrentFont().size, 0);

    // Six levels are open here, so four of these closing tags find nothing to close. The depth
    // must stop at 0, or later font tags would be stored at the wrong level.
    for (int i = 0; i < 10; ++i)
        Parse(state, "</font>");
    EXPECT_EQ(state.m_fontDepth, 0);
    EXPECT_STREQ(state.CurrentFont().face.CStr(), "fonts/base.mvec");
}

TEST_F(TextMarkupTest, FortyNestedFontsKeepTheDeepestStoredLevelAndBalance) {
    for (int i = 1; i <= 40; ++i)
        Parse(state, ("<font size='" + std::to_string(i) + "'>").c_str());
    EXPECT_EQ(state.m_fontDepth, 40);
    EXPECT_EQ(state.CurrentFont().size, 31);  // levels past 31 are counted, not stored
    for (int i = 0; i < 9; ++i)
        Parse(state, "</font>");
    // Nine closing tags bring the depth from 40 to 31, the deepest level that is stored, so the
    // size has not changed yet. The next one uncovers level 30.
    EXPECT_EQ(state.CurrentFont().size, 31);
    Parse(state, "</font>");
    EXPECT_EQ(state.CurrentFont().size, 30);
    // Thirty of these close what is left and ten are surplus.
    for (int i = 0; i < 40; ++i)
        Parse(state, "</font>");
    EXPECT_EQ(state.m_fontDepth, 0);
    EXPECT_EQ(state.CurrentFont().size, 16);  // entry 0 untouched
}

TEST_F(TextMarkupTest, AlignmentTagsPushAndPopWithoutCheckingWhatTheyClose) {
    // No alignment tag is open, which is different from left, whose value is 0.
    EXPECT_EQ(state.CurrentAlignment(), -1);
    Parse(state, "<center>");
    EXPECT_EQ(state.CurrentAlignment(), 1);
    Parse(state, "<right>");
    EXPECT_EQ(state.CurrentAlignment(), 2);
    // The tag names left but closes the "right" opened last; a closing tag takes off one level
    // whatever its name, so "center" is current again.
    Parse(state, "</left>");
    EXPECT_EQ(state.CurrentAlignment(), 1);
    Parse(state, "</center>");
    Parse(state, "</center>");
    EXPECT_EQ(state.m_alignmentDepth, 0);
    EXPECT_EQ(state.CurrentAlignment(), -1);

    // The first 31 fill the stored levels with left. The nine after them are counted but not
    // stored, so the current alignment stays left although the last tags said right.
    for (int i = 0; i < 40; ++i)
        Parse(state, i < 31 ? "<left>" : "<right>");
    EXPECT_EQ(state.m_alignmentDepth, 40);
    EXPECT_EQ(state.CurrentAlignment(), 0);
    // Had the nine unstored levels not been counted, these closing tags would run out of levels
    // early in a text that nests as deeply.
    for (int i = 0; i < 40; ++i)
        Parse(state, "</right>");
    EXPECT_EQ(state.CurrentAlignment(), -1);
}

TEST_F(TextMarkupTest, LinksAndOutlines) {
    Parse(state, "<a id='go' color='#00ff00'>");
    EXPECT_STREQ(state.m_linkId.CStr(), "go");
    EXPECT_EQ(state.m_linkColor, TColor(0.0f, 1.0f, 0.0f, 1.0f));
    Parse(state, "</a>");
    EXPECT_TRUE(state.m_linkId.IsEmpty());
    // Closing a link gives the link colour back to the current font's, here the base grey. A link
    // tag without a colour takes the same one.
    EXPECT_EQ(state.m_linkColor, TColor(0.5f, 0.5f, 0.5f, 1.0f));
    Parse(state, "<a>");
    EXPECT_TRUE(state.m_linkId.IsEmpty());
    EXPECT_EQ(state.m_linkColor, TColor(0.5f, 0.5f, 0.5f, 1.0f));

    Parse(state, "<outline color='#0000ff' track='wide' size='3'>");
    EXPECT_EQ(state.m_outlineColor, TColor(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(state.m_outlineTrack, 1);
    EXPECT_EQ(state.m_outlineWidth, 3.0f);
    Parse(state, "<outline track='odd'>");
    // A track that is present but unknown leaves the earlier setting alone, while a tag without
    // the attribute, as in the next call, sets it back to 0.
    EXPECT_EQ(state.m_outlineTrack, 1);
    Parse(state, "<outline>");
    EXPECT_EQ(state.m_outlineTrack, 0);
    // A missing size means 2, not the last width used. The colour is treated differently and stays
    // as the earlier tag set it.
    EXPECT_EQ(state.m_outlineWidth, 2.0f);
    EXPECT_EQ(state.m_outlineColor, TColor(0.0f, 0.0f, 1.0f, 1.0f));
    Parse(state, "<outline size='99999999999999999999'>");
    EXPECT_EQ(state.m_outlineWidth, 256.0f);
    Parse(state, "</outline>");
    EXPECT_EQ(state.m_outlineWidth, 0.0f);
    EXPECT_EQ(state.m_outlineColor, TColor());
}

TEST_F(TextMarkupTest, TagTextIsCutAt128CharactersAndAttributesNeedBothQuotes) {
    // Blanks outside quotes are not counted; the rest of a long tag is left to the layout.
    const std::string longTag = "<font face='" + std::string(200, 'x') + "'>";
    // "<fontface='" takes 11 of the 128 counted characters, so the cut comes after 117 of the 200
    // letters and the closing quote is not reached. The level opens all the same.
    EXPECT_EQ(Parse(state, longTag.c_str()).length, 129);  // 128 tag characters and one blank
    EXPECT_EQ(state.m_fontDepth, 1);
    EXPECT_EQ(state.CurrentFont().face, TString("fonts/base.mvec"));  // quote never closed

    std::u32string tag;
    // The result is the position just after ">" in the whole text, 10 + 1, not the length of the
    // tag, which is 9 here.
    EXPECT_EQ(TTextMarkupState::ReadTag(U"ab< B  r  >", 2, &tag), 11);
    EXPECT_EQ(tag, U"<br>");
    EXPECT_EQ(TTextMarkupState::ReadTag(U"<b", 0, &tag), -1);

    struct Case {
        const char32_t* tag;
        const char* name;
        bool found;
        const char32_t* value;
    };
    // The tags are written the way ReadTag leaves them, with no blanks outside quotes, so a name
    // directly follows the tag's own name or the value before it.
    const Case cases[] = {
        {U"<fontsize='12'>", "size", true, U"12"},
        {U"<fontsize=\"12\">", "size", true, U"12"},
        {U"<fontsize=12>", "size", false, U""},
        {U"<fontsize='12>", "size", false, U""},
        {U"<fontsize=\"a'b\">", "size", true, U"a'b"},
        {U"<fontsize='a\"b'>", "size", true, U"b"},  // a double quote is looked for first
        {U"<fontcolor='1'size='2'>", "size", true, U"2"},
        {U"<fontface='size'>", "size", false, U""},  // found inside a value, no pair after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        std::u32string value;
        EXPECT_EQ(TTextMarkupState::GetAttribute(c.tag, c.name, &value), c.found);
        // The value is compared just for attributes that are found; for the others the result
        // alone counts.
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(TextMarkupTest, DecodingWalksCodePointsAndSurvivesBrokenSequences) {
    // One, two and three bytes become one character each, which is why positions in the layout
    // count characters and not bytes.
    EXPECT_EQ(DecodeText(TString("a\xC3\xA9\xE2\x82\xAC")), U"a\u00E9\u20AC");
    const std::u32string broken = DecodeText(TString("a\xC3(\xFF"));
    // How many characters the broken bytes become is left open. The test asks that decoding ends
    // and keeps the good character in front.
    EXPECT_GE(broken.size(), 2u);
    EXPECT_EQ(broken.front(), U'a');
    EXPECT_EQ(EncodeText(U"a\u00E9"), TString("a\xC3\xA9"));
}

}  // namespace
