#pragma once
// Small ".mvec" images written by the tests, with glyph boxes chosen so that layout positions
// can be worked out by hand, and helpers that register them as memory files.
#include "core/foundation/file_map.h"
#include "core/render/TTextGraphic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rendertest {

// Font units; each glyph's outline is its box.
struct TestGlyph {
    std::uint32_t code;
    float left, right, top, bottom, advance;
};

inline void Put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Records in the order given (sorted unless a test wants otherwise).
inline std::vector<std::uint8_t> BuildFont(const std::vector<TestGlyph>& glyphs) {
    auto fixed = [](float v) { return static_cast<int>(v * 128.0f); };
    std::vector<std::uint8_t> records, outlines;
    const std::size_t base = 12 + 18 * glyphs.size();
    for (const TestGlyph& g : glyphs) {
        Put32(records, g.code);
        Put16(records, fixed(g.left));
        Put16(records, fixed(g.right));
        Put16(records, fixed(g.top));
        Put16(records, fixed(g.bottom));
        Put16(records, fixed(g.advance));
        Put32(records, static_cast<std::uint32_t>(base + outlines.size()));
        outlines.push_back(4);
        Put16(outlines, fixed(g.left));
        Put16(outlines, fixed(g.top));
        outlines.push_back(2);
        outlines.push_back(1);
        for (auto [x, y] : {std::pair{g.right, g.top}, {g.right, g.bottom}, {g.left, g.bottom}, {g.left, g.top}}) {
            outlines.push_back(5);
            Put16(outlines, fixed(x));
            Put16(outlines, fixed(y));
        }
        outlines.push_back(8);
    }
    std::vector<std::uint8_t> image = {'M', 'V', 'C', '4'};
    Put16(image, static_cast<int>(glyphs.size()));
    image.resize(12, 0);
    image.insert(image.end(), records.begin(), records.end());
    image.insert(image.end(), outlines.begin(), outlines.end());
    return image;
}

// The face font of the layout tests: printable ASCII and the soft hyphen, each 5 units wide
// from 0 to 5 (the blank has no ink), capitals 8 units tall, "g" 2 below the line, "_" 6 below
// (ignored by the descent), "É" taller than the line box. Ascent 8, descent 2: at size 25 a
// glyph is 10 pixels (40 layout units) wide.
inline std::vector<TestGlyph> FaceGlyphs() {
    std::vector<TestGlyph> glyphs;
    for (std::uint32_t c = 32; c < 127; ++c) {
        const float top = (c >= 'A' && c <= 'Z') ? -8.0f : -6.0f;
        const float bottom = c == 'g' ? 2.0f : c == '_' ? 6.0f : 0.0f;
        glyphs.push_back({c, 0.0f, c == ' ' ? 0.0f : 5.0f, c == ' ' ? 0.0f : top, bottom, 5.0f});
    }
    glyphs.push_back({0xAD, 0.0f, 5.0f, -3.0f, -2.0f, 5.0f});
    glyphs.push_back({0xC9, 0.0f, 5.0f, -11.0f, 0.0f, 5.0f});
    return glyphs;
}

// The fall-back font: "W", "x" and the Greek capital omega, 7 units wide; same line metrics.
inline std::vector<TestGlyph> FallbackGlyphs() {
    return {{'W', 0.0f, 7.0f, -8.0f, 0.0f, 7.0f},
            {'g', 0.0f, 7.0f, -6.0f, 2.0f, 7.0f},
            {'x', 0.0f, 7.0f, -6.0f, 0.0f, 7.0f},
            {0x3A9, 0.0f, 7.0f, -8.0f, 0.0f, 7.0f}};
}

// Registers images as memory files for the file API and starts every test with an empty font
// registry; the images must outlive the registration.
class FontFiles {
public:
    FontFiles() { OC50::TTextGraphic::ClearFonts(); }
    ~FontFiles() {
        OC50::TTextGraphic::ClearFonts();
        OC50::ShutdownFileSystem();
    }
    FontFiles(const FontFiles&) = delete;
    FontFiles& operator=(const FontFiles&) = delete;

    void Add(const char* name, std::vector<std::uint8_t> image) {
        m_images.push_back(std::move(image));
        const std::vector<std::uint8_t>& kept = m_images.back();
        OC50::RegisterMemoryFile(name, kept.data(), static_cast<unsigned>(kept.size()));
    }

private:
    std::vector<std::vector<std::uint8_t>> m_images;  // stable: only the vector of them grows
};

}  // namespace rendertest
