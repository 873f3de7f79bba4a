#pragma once
// The inline mark-up of engine texts: tags between "<" and ">" that change the font, size and
// colour, switch bold, italic and underline, open links, set an outline, change the alignment of
// the following lines, break lines, jump to tab positions and place a text cursor. The layout
// offers every character index to ParseTag first; each new run copies its look from this state.
#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <string>

namespace OC50 {

// One entry of the font stack.
struct TFontState {
    TString face;   // a ".mvec" name or "__DEFAULT"
    std::int32_t size = 16;
    TColor color;
};

class TTextMarkupState {
public:
    static constexpr int kStackDepth = 32;
    // Longest tag text read; the rest of a longer tag is laid out as text.
    static constexpr std::size_t kMaxTagLength = 128;
    // Values a tag may ask for, so that one tag cannot overflow line heights or ask for huge
    // glyphs.
    static constexpr std::int32_t kMaxFontSize = 1024;
    static constexpr std::int32_t kMaxPad = 1024;
    static constexpr std::int32_t kMaxOutline = 256;
    static constexpr std::int32_t kMaxTabPos = 1 << 20;

    // Depths back to 0, style switches off, no link and no outline. The font stack entries stay.
    void Reset();

    // Reads the tag that starts at `index` of a text (code points), if any, and applies it.
    // True when a tag was read (known or not): tagLength then counts its characters. The byte
    // outputs and pad are written only when a tag sets them; tab is cleared on every call.
    bool ParseTag(const std::u32string& text, int index, int& tagLength, std::uint8_t& lineBreak, int& pad,
                  std::uint8_t& cursor, std::uint8_t& alignmentChanged, int& tab);
    bool ParseTag(const TString& text, int index, int& tagLength, std::uint8_t& lineBreak, int& pad,
                  std::uint8_t& cursor, std::uint8_t& alignmentChanged, int& tab);

    // Helpers of the parser. ReadTag answers the index after the tag text, or -1 when the text
    // ends before ">"; MatchTag whether the tag text names the tag; GetAttribute the quoted value
    // of an attribute.
    static int ReadTag(const std::u32string& text, int index, std::u32string* tag);
    static bool MatchTag(const std::u32string& tag, const char* name);
    static bool GetAttribute(const std::u32string& tag, const char* name, std::u32string* value);
    void PushAlignment(int alignment);
    void PopAlignment();

    // The current entries; a depth of 32 or more reads the deepest entry.
    const TFontState& CurrentFont() const { return m_fonts[Clamp(m_fontDepth)]; }
    // -1 for the graphic's own alignment, else 0 left, 1 centre, 2 right.
    int CurrentAlignment() const { return m_alignments[Clamp(m_alignmentDepth)]; }
    // Entry 0 of the font stack belongs to the graphic.
    void SetBaseFont(const TFontState& font) { m_fonts[0] = font; }
    const TFontState& GetFontEntry(int depth) const { return m_fonts[Clamp(depth)]; }

    int m_fontDepth = 0;
    std::uint8_t m_bold = 0;
    std::uint8_t m_italic = 0;
    std::uint8_t m_underline = 0;
    int m_alignmentDepth = 0;
    TString m_linkId;
    TColor m_linkColor;
    float m_outlineWidth = 0.0f;
    TColor m_outlineColor;
    std::int32_t m_outlineTrack = 0;

private:
    static int Clamp(int depth) { return depth < 0 ? 0 : depth >= kStackDepth ? kStackDepth - 1 : depth; }

    TFontState m_fonts[kStackDepth];
    std::int32_t m_alignments[kStackDepth] = {-1};
};

// Code points of a UTF-8 text; a malformed sequence becomes one character 0.
std::u32string DecodeText(const TString& text);
TString EncodeText(const std::u32string& text);
// The text as mark-up that draws it as it stands: a backslash before each backslash and '<', so
// no tag starts and no character is taken for an escape. For what players type and their own
// files hold.
TString EscapeMarkup(const TString& text);

}  // namespace OC50
