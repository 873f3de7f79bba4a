/*
 * Reads the mark-up tags of a text and keeps the state they set: a font stack, an alignment stack,
 * link, outline and bold, italic and underline flags. ParseTag works on decoded characters:
 * ReadTag copies one tag into a normalised string, MatchTag picks the branch by name, and
 * GetAttribute with the number and colour readers fetches the values. Lasting effects go into the
 * members, while one-off effects such as a line break or a tab go back through the reference
 * parameters. The state builds up from tag to tag, so tags have to be parsed in text order, with
 * Reset before a new pass.
 */
#include "core/render/TTextMarkupState.h"

#include <climits>
#include <cstring>

namespace OC50 {

namespace {

// Just the space counts. A tab or line break inside a tag is kept as one of its characters.
bool IsBlank(char32_t c) { return c == U' '; }

char32_t Lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c; }

// Like the C library's atoi, but saturating instead of overflowing.
std::int64_t ReadNumber(const std::u32string& value) {
    // Leading white space and one sign are skipped, and reading stops at the first other
    // character: " -12px" gives -12, and a value without digits gives 0.
    std::size_t i = 0;
    while (i < value.size() && (value[i] == U' ' || (value[i] >= U'\t' && value[i] <= U'\r')))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == U'+' || value[i] == U'-'))
        negative = value[i++] == U'-';
    std::int64_t number = 0;
    for (; i < value.size() && value[i] >= U'0' && value[i] <= U'9'; ++i) {
        number = number * 10 + (value[i] - U'0');
        if (number > INT_MAX)
            number = std::int64_t(INT_MAX) + 1;  // saturated; stays above any range
    }
    return negative ? -number : number;
}

// Clamps after reading, so a number too long for 32 bits ends at the nearer limit instead of
// wrapping.
std::int32_t ReadNumber(const std::u32string& value, std::int32_t low, std::int32_t high) {
    const std::int64_t number = ReadNumber(value);
    return static_cast<std::int32_t>(number < low ? low : number > high ? high : number);
}

// Hexadecimal up to the first other character, saturating at 0xFFFFFFFF.
std::uint32_t ReadHex(const std::u32string& value, std::size_t start) {
    std::uint64_t number = 0;
    for (std::size_t i = start; i < value.size(); ++i) {
        const char32_t c = value[i];
        int digit;
        if (c >= U'0' && c <= U'9')
            digit = int(c - U'0');
        else if (c >= U'a' && c <= U'f')
            digit = int(c - U'a') + 10;
        else if (c >= U'A' && c <= U'F')
            digit = int(c - U'A') + 10;
        else
            break;
        number = number * 16 + std::uint64_t(digit);
        // Holding the value at 32 bits after each digit keeps the next multiplication by 16 far
        // inside 64 bits.
        if (number > 0xFFFFFFFFu)
            number = 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(number);
}

// "#rrggbb"; with allowAlpha, a value of exactly 8 characters ("#" counted) is "rrggbbaa".
TColor ReadColor(const std::u32string& value, bool allowAlpha) {
    // The "#" is optional. Digits fill from the low end and short forms are not widened: "#f00"
    // reads as 0x000f00, which is red 0, green 15, blue 0. With allowAlpha, "11223380" gives 0x11,
    // 0x22, 0x33 and alpha 0x80; other lengths are opaque.
    const std::size_t start = (!value.empty() && value[0] == U'#') ? 1 : 0;
    const std::uint32_t number = ReadHex(value, start);
    TColor color;
    if (allowAlpha && value.size() == 8)
        color.Set((number >> 24) & 0xFF, (number >> 16) & 0xFF, (number >> 8) & 0xFF, number & 0xFF);
    else
        color.Set((number >> 16) & 0xFF, (number >> 8) & 0xFF, number & 0xFF, 255);
    return color;
}

bool Equals(const std::u32string& value, const char* text) {
    const std::size_t length = std::strlen(text);
    if (value.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        // Going through unsigned char keeps a byte above 127 from turning into a huge code point
        // where char is signed.
        if (value[i] != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

std::size_t Find(const std::u32string& text, const char* what, std::size_t from) {
    std::u32string needle;
    for (const char* p = what; *p; ++p)
        needle.push_back(static_cast<unsigned char>(*p));
    return text.find(needle, from);
}

}  // namespace

// The result is indexed by character, not by byte, which is what ParseTag's index and tagLength
// count in. A null string gives an empty result.
std::u32string DecodeText(const TString& text) {
    std::u32string out;
    const char* p = text.CStr();
    if (!p)
        return out;
    while (*p != 0) {
        out.push_back(static_cast<char32_t>(Utf8Decode(p)));
        const int step = Utf8ByteCount(p, 1);
        // Moving on by at least one byte makes the loop end even when the byte count comes back as
        // 0 or less.
        p += step > 0 ? step : 1;
    }
    return out;
}

TString EncodeText(const std::u32string& text) {
    TString out;
    for (char32_t c : text)
        out += static_cast<std::uint32_t>(c);
    return out;
}

// "a<b" becomes "a\<b". ParseTag gives the backslash no meaning of its own, so whoever walks the
// text has to honour it before calling ParseTag.
TString EscapeMarkup(const TString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.ByteLength()));
    for (const char* p = text.CStr(); *p != 0; ++p) {
        // Both are single bytes that no longer UTF-8 sequence holds.
        if (*p == '\\' || *p == '<')
            out.push_back('\\');
        out.push_back(*p);
    }
    return TString(out.c_str(), static_cast<int>(out.size()));
}

// Depth 0 makes m_fonts[0] the current entry again, but its contents are left as they are. The
// base alignment becomes -1, a value no alignment tag pushes.
void TTextMarkupState::Reset() {
    m_fontDepth = 0;
    m_bold = m_italic = m_underline = 0;
    m_alignmentDepth = 0;
    m_alignments[0] = -1;
    m_linkId = TString();
    m_linkColor = TColor();
    m_outlineWidth = 0.0f;
    m_outlineColor = TColor();
    m_outlineTrack = 0;
}

// Names are lowered and blanks outside quotes dropped, so FONT Size = "12" is stored as
// fontsize="12" and the later searches need one spelling. Characters after an equals sign keep
// their case until the next blank. Returns the text index just past the tag, or -1 when the text
// ends first.
int TTextMarkupState::ReadTag(const std::u32string& text, int index, std::u32string* tag) {
    tag->clear();
    bool inValue = false;
    bool inQuotes = false;
    for (std::size_t i = static_cast<std::size_t>(index < 0 ? 0 : index); i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'=')
            inValue = true;
        else if (IsBlank(c))
            inValue = false;
        if (c == U'"' || c == U'\'')
            inQuotes = !inQuotes;
        if (!IsBlank(c) || inQuotes)
            tag->push_back(inValue ? c : Lower(c));
        // A closing bracket ends the tag even inside quotes. The length limit counts the
        // characters kept, so dropped blanks do not use it up.
        if (c == U'>' || tag->size() >= kMaxTagLength)
            return static_cast<int>(i + 1);
    }
    return -1;
}

// Compares a prefix, starting after the opening bracket at position 0. Attributes may follow
// directly, since the blanks between are gone, but a longer word with the same start matches as
// well.
bool TTextMarkupState::MatchTag(const std::u32string& tag, const char* name) {
    const std::size_t length = std::strlen(name);
    if (tag.size() < 1 + length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (tag[1 + i] != static_cast<unsigned char>(name[i]))
            return false;
    }
    return true;
}

// Needs a quoted value: without quotes after the name it returns false and leaves value untouched.
// The name must be given in lower case, as ReadTag stores it.
bool TTextMarkupState::GetAttribute(const std::u32string& tag, const char* name, std::u32string* value) {
    const std::size_t at = Find(tag, name, 0);
    if (at == std::u32string::npos)
        return false;
    std::size_t open = tag.find(U'"', at);
    if (open == std::u32string::npos)
        open = tag.find(U'\'', at);
    if (open == std::u32string::npos)
        return false;
    std::size_t close = tag.find(U'"', open + 1);
    if (close == std::u32string::npos)
        close = tag.find(U'\'', open + 1);
    if (close == std::u32string::npos)
        return false;
    *value = tag.substr(open + 1, close - open - 1);
    return true;
}

void TTextMarkupState::PushAlignment(int alignment) {
    if (m_alignmentDepth < INT_MAX)
        ++m_alignmentDepth;
    // Past the end of the stack just the depth grows. The stored entries stay intact for when the
    // closing tags bring the depth back down.
    if (m_alignmentDepth < kStackDepth)
        m_alignments[m_alignmentDepth] = alignment;
}

void TTextMarkupState::PopAlignment() {
    if (m_alignmentDepth > 0)
        --m_alignmentDepth;
}

// Decodes the whole text on each call. A caller that parses many tags does better to decode once
// and use the other overload.
bool TTextMarkupState::ParseTag(const TString& text, int index, int& tagLength, std::uint8_t& lineBreak, int& pad,
                                std::uint8_t& cursor, std::uint8_t& alignmentChanged, int& tab) {
    return ParseTag(DecodeText(text), index, tagLength, lineBreak, pad, cursor, alignmentChanged, tab);
}

bool TTextMarkupState::ParseTag(const std::u32string& text, int index, int& tagLength, std::uint8_t& lineBreak,
                                int& pad, std::uint8_t& cursor, std::uint8_t& alignmentChanged, int& tab) {
    // Cleared even when the call fails, so a tab never carries over from an earlier tag. The other
    // outputs are written just when a tag sets them, so the caller has to initialise them.
    tab = 0;
    if (index < 0 || static_cast<std::size_t>(index) >= text.size() || text[static_cast<std::size_t>(index)] != U'<')
        return false;
    std::u32string tag;
    const int end = ReadTag(text, index, &tag);
    if (end < 0)
        return false;
    // Counted in source characters, dropped blanks included: a "b" tag with a blank on either side
    // of the letter has length 5, although three characters were kept.
    tagLength = end - index;

    std::u32string value;
    // Has to come before the test for "b", which is a prefix of "br" and would turn a line break
    // into bold.
    if (MatchTag(tag, "br")) {
        lineBreak = 1;
        if (GetAttribute(tag, "pad", &value))
            pad = ReadNumber(value, -kMaxPad, kMaxPad);
    } else if (MatchTag(tag, "/p")) {
        lineBreak = 1;
    } else if (MatchTag(tag, "a")) {
        // Without an id the previous link id stays in force; without a colour the link takes that
        // of the current font.
        if (GetAttribute(tag, "id", &value))
            m_linkId = EncodeText(value);
        m_linkColor = GetAttribute(tag, "color", &value) ? ReadColor(value, false) : CurrentFont().color;
    } else if (MatchTag(tag, "/a")) {
        m_linkId = TString();
        m_linkColor = CurrentFont().color;
    } else if (MatchTag(tag, "b")) {
        // Bold, italic and underline are flags, not depths: one closing tag ends them however many
        // were opened.
        m_bold = 1;
    } else if (MatchTag(tag, "/b")) {
        m_bold = 0;
    } else if (MatchTag(tag, "i")) {
        m_italic = 1;
    } else if (MatchTag(tag, "/i")) {
        m_italic = 0;
    } else if (MatchTag(tag, "u")) {
        m_underline = 1;
    } else if (MatchTag(tag, "/u")) {
        m_underline = 0;
    } else if (MatchTag(tag, "cursor")) {
        cursor = 1;
    } else if (MatchTag(tag, "center")) {
        PushAlignment(1);
        alignmentChanged = 1;
    } else if (MatchTag(tag, "/center")) {
        PopAlignment();
        alignmentChanged = 1;
    } else if (MatchTag(tag, "left")) {
        PushAlignment(0);
        alignmentChanged = 1;
    } else if (MatchTag(tag, "/left")) {
        PopAlignment();
        alignmentChanged = 1;
    } else if (MatchTag(tag, "right")) {
        PushAlignment(2);
        alignmentChanged = 1;
    } else if (MatchTag(tag, "/right")) {
        PopAlignment();
        alignmentChanged = 1;
    } else if (MatchTag(tag, "font")) {
        // The depth counts on past the stack so that the closing tags still balance.
        if (m_fontDepth < INT_MAX)
            ++m_fontDepth;
        if (m_fontDepth < kStackDepth) {
            // Starts from a copy of the enclosing font, so attributes left out are inherited:
            // size="12" inside a red font of size 20 gives red at 12. At depth 1 the parent is
            // entry 0, the base font.
            TFontState state = m_fonts[m_fontDepth - 1];
            if (GetAttribute(tag, "size", &value))
                state.size = ReadNumber(value, 0, kMaxFontSize);
            if (GetAttribute(tag, "color", &value))
                state.color = ReadColor(value, true);
            if (GetAttribute(tag, "face", &value))
                state.face = EncodeText(value);
            m_fonts[m_fontDepth] = state;
        }
    } else if (MatchTag(tag, "/font")) {
        // A surplus closing tag leaves the base font current instead of taking the depth below 0.
        if (m_fontDepth > 0)
            --m_fontDepth;
    } else if (MatchTag(tag, "outline")) {
        if (GetAttribute(tag, "color", &value))
            m_outlineColor = ReadColor(value, false);
        // A missing track means narrow, while a value other than "wide" or "narrow" keeps the
        // earlier setting. A missing colour likewise keeps the earlier one, but a missing size
        // goes back to 2.
        if (!GetAttribute(tag, "track", &value))
            m_outlineTrack = 0;
        else if (Equals(value, "wide"))
            m_outlineTrack = 1;
        else if (Equals(value, "narrow"))
            m_outlineTrack = 0;
        m_outlineWidth = GetAttribute(tag, "size", &value)
                             ? static_cast<float>(ReadNumber(value, 0, kMaxOutline))
                             : 2.0f;
    } else if (MatchTag(tag, "/outline")) {
        m_outlineTrack = 0;
        m_outlineWidth = 0.0f;
        m_outlineColor = TColor();
    } else if (MatchTag(tag, "tab")) {
        // Turned into quarter-pixel layout units: pos="10" gives 40. A position of 0 cannot be
        // told from no tab.
        if (GetAttribute(tag, "pos", &value))
            tab = 4 * ReadNumber(value, -kMaxTabPos, kMaxTabPos);
    }
    // An unknown tag also counts as parsed: it changes no state, and tagLength lets the caller
    // step over it.
    return true;
}

}  // namespace OC50
