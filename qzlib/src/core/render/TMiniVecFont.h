#pragma once
// One ".mvec" vector font: a table of glyph records sorted by character code and, per glyph, an
// outline of drawing commands in signed 16-bit coordinates of 1/128 font unit, y down. The font
// owns the file image it reads and derives the line metrics from it. Loaded fonts live in the
// font registry of TTextGraphic for the whole run.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OC50 {

class TMiniVecFont {
public:
    // Largest font file read; a bigger file is not a font.
    static constexpr std::size_t kMaxImageSize = 16u << 20;
    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::size_t kRecordSize = 18;

    // Reads the image, which the font keeps. An image shorter than the header or of another kind
    // (no "MVC4"), a glyph table or an outline offset beyond the image, or a font without height
    // leaves an empty font (no glyphs, no height), whose text `standIn` draws; each is logged,
    // naming `file` (the font file's name, when the image came from one) and the stand-in.
    TMiniVecFont* Load(std::vector<std::uint8_t> image, const char* file = nullptr,
                       const char* standIn = "the default font");

    // Index of the glyph of a character code, or -1.
    int FindGlyph(std::uint32_t code) const;
    int GetGlyphCount() const { return m_glyphCount; }
    // The glyph's outline commands; null outside 0 to count - 1. GetGlyphDataSize answers the
    // bytes from there to the end of the image, so that an outline reader stops inside it.
    const std::uint8_t* GetGlyphData(int index) const;
    std::size_t GetGlyphDataSize(int index) const;

    // Record values in font units; 0 outside the range.
    float GetAdvance(int index) const;
    float GetLeft(int index) const;
    float GetRight(int index) const;
    float GetTop(int index) const;
    float GetBottom(int index) const;

    float GetAscent() const { return m_ascent; }
    float GetDescent() const { return m_descent; }
    // Room above (true) or below (false) the glyph box within a line, in font units.
    float GetLineMargin(bool above) const { return above ? m_marginAbove : m_marginBelow; }
    float GetInkFraction() const { return kInkFraction; }
    // Vertical squeeze of a glyph taller than the line box; 1 outside the range.
    float GetGlyphHeightScale(int index) const;
    bool IsBold() const { return m_bold; }
    float GetBoldScale() const { return m_boldScale; }
    const std::vector<std::uint8_t>& GetImage() const { return m_image; }

private:
    static constexpr float kMarginAbove = 0.15f;
    static constexpr float kMarginBelow = 0.05f;
    static constexpr float kInkFraction = 1.0f - kMarginAbove - kMarginBelow;

    std::int16_t RecordValue(int index, std::size_t field) const;
    void Clear();

    std::vector<std::uint8_t> m_image;
    std::int32_t m_glyphCount = 0;
    std::vector<std::uint32_t> m_codes;
    std::vector<float> m_heightScales;
    float m_ascent = 0.0f;
    float m_descent = 0.0f;
    float m_marginAbove = 0.0f;
    float m_marginBelow = 0.0f;
    bool m_bold = false;
    float m_boldScale = 1.0f;
};

}  // namespace OC50
