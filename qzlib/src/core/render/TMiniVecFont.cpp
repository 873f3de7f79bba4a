/*
 * Parses a font image held in memory and answers glyph lookups and measurements from it. Load is
 * the gate: it checks the header, the table and the outline offsets before it sets m_glyphCount,
 * then derives the line metrics and squeeze factors. The accessors test an index against
 * m_glyphCount alone and read straight from m_image, relying on those checks. A refused image
 * leaves the count at zero, so lookups find nothing and the accessors return their neutral values.
 */
#include "core/render/TMiniVecFont.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

namespace {

// Byte offsets inside an 18-byte glyph record. The 32-bit character code sits at 0, and the 32-bit
// outline offset at 14 ends the record.
constexpr std::size_t kFieldLeft = 4;
constexpr std::size_t kFieldRight = 6;
constexpr std::size_t kFieldTop = 8;
constexpr std::size_t kFieldBottom = 10;
constexpr std::size_t kFieldAdvance = 12;
constexpr std::size_t kFieldOffset = 14;
constexpr float kUnit = 1.0f / 128.0f;

// Assembles little-endian bytes one at a time, since 18-byte records leave fields unaligned. The
// casts come before the shifts so that a high top byte cannot overflow a signed int.
std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Leaves m_image alone, so GetImage still returns the bytes of a refused font.
void TMiniVecFont::Clear() {
    m_glyphCount = 0;
    m_codes.clear();
    m_heightScales.clear();
    m_ascent = 0.0f;
    m_descent = 0.0f;
    m_marginAbove = 0.0f;
    m_marginBelow = 0.0f;
    m_bold = false;
    m_boldScale = 1.0f;
}

// Returns this on failure too, so a caller learns of it from the glyph count or the height, not
// from the pointer.
TMiniVecFont* TMiniVecFont::Load(std::vector<std::uint8_t> image, const char* file, const char* standIn) {
    Clear();
    m_image = std::move(image);
    // Which file a line is about: a damaged font otherwise only shows as text in another face.
    const TString what = file ? TString::Format("Font file \"%s\"", file) : TString("Font image");
    if (m_image.size() < kHeaderSize || std::memcmp(m_image.data(), "MVC4", 4) != 0) {
        WriteLog(TString::Format("ERROR: %s is no font (%d bytes, of a font's %d-byte header beginning \"MVC4\"); "
                                 "%s draws its text.",
                                 what, int(m_image.size()), int(kHeaderSize), standIn));
        return this;
    }

    const std::size_t count = Read16(m_image.data() + 4);
    // The count has 16 bits, so this is at most 12 + 18 * 65535 = 1179642 and cannot overflow.
    // With two glyphs the first valid outline offset is 48.
    const std::size_t outlines = kHeaderSize + kRecordSize * count;
    if (outlines > m_image.size()) {
        WriteLog(TString::Format("ERROR: %s damaged: its glyph table runs past the end.", what));
        return this;
    }
    // Every outline must start inside the image, after the table.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t offset = Read32(m_image.data() + kHeaderSize + kRecordSize * i + kFieldOffset);
        if (offset < outlines || offset >= m_image.size()) {
            WriteLog(TString::Format("ERROR: %s damaged: a glyph outline lies outside the file.", what));
            return this;
        }
    }
    // Set only after the offsets have passed, because from here on the accessors trust the table.
    m_glyphCount = static_cast<std::int32_t>(count);
    m_codes.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        m_codes[i] = Read32(m_image.data() + kHeaderSize + kRecordSize * i);

    const int w = FindGlyph('W');
    if (w >= 0) {
        // With y down, a top above the baseline is negative: a raw -96 is -0.75 units and gives an
        // ascent of 0.75.
        m_ascent = -GetTop(w);
    } else {
        // No "W": the tallest ASCII glyph stands in, so the line still has a height.
        for (std::uint32_t code = 0; code < 128; ++code) {
            const int index = FindGlyph(code);
            if (index >= 0)
                m_ascent = std::max(m_ascent, -GetTop(index));
        }
    }
    for (std::uint32_t code = 0; code < 128; ++code) {
        // The underscore is left out so that its depth does not enlarge the descent of the line.
        const int index = code == '_' ? -1 : FindGlyph(code);
        if (index >= 0)
            m_descent = std::max(m_descent, GetBottom(index));
    }
    const float height = m_ascent + m_descent;
    if (!(height > 0.0f)) {
        // Nothing to scale a line by: no glyphs, so the layout falls back to another font.
        if (count > 0)
            WriteLog(TString::Format("ERROR: %s damaged: its glyphs have no height; %s draws its text.", what,
                                     standIn));
        // The glyph count is already set at this point, so unlike the earlier failures this one
        // has to clear again.
        Clear();
        return this;
    }
    // The glyph box takes 0.8 of the line, and 1.25 is 1 / 0.8. A height of 0.8 gets 0.15 above
    // and 0.05 below, which makes a line of 1.0.
    m_marginAbove = 1.25f * kMarginAbove * height;
    m_marginBelow = 1.25f * kMarginBelow * height;

    m_heightScales.assign(count, 1.0f);
    const float above = m_ascent + m_marginAbove;
    const float below = m_descent + m_marginBelow;
    for (std::size_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(i);
        // Each ratio is the share of the room on its side that the glyph uses. With 1.0 above and
        // a top of -1.25, t is 1.25 and the scale 0.8; dividing by the larger ratio makes both
        // ends fit.
        const float t = above > 0.0f ? -GetTop(index) / above : 0.0f;
        const float b = below > 0.0f ? GetBottom(index) / below : 0.0f;
        if (t > 1.0f || b > 1.0f)
            m_heightScales[i] = 1.0f / std::max(t, b);
    }
    return this;
}

// Binary search, which needs the codes in ascending order; Load takes them over as they stand in
// the file. An empty font gives high = -1 and skips the loop.
int TMiniVecFont::FindGlyph(std::uint32_t code) const {
    int low = 0;
    int high = m_glyphCount - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (m_codes[mid] == code)
            return mid;
        if (m_codes[mid] < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

// The pointer leads into m_image and must not be kept across another Load.
const std::uint8_t* TMiniVecFont::GetGlyphData(int index) const {
    if (index < 0 || index >= m_glyphCount)
        return nullptr;
    return m_image.data() + Read32(m_image.data() + kHeaderSize + kRecordSize * index + kFieldOffset);
}

std::size_t TMiniVecFont::GetGlyphDataSize(int index) const {
    if (index < 0 || index >= m_glyphCount)
        return 0;
    return m_image.size() - Read32(m_image.data() + kHeaderSize + kRecordSize * index + kFieldOffset);
}

// The cast to a signed type restores negative values: 0xFF80 becomes -128, which is -1.0 font unit
// after kUnit.
std::int16_t TMiniVecFont::RecordValue(int index, std::size_t field) const {
    if (index < 0 || index >= m_glyphCount)
        return 0;
    return static_cast<std::int16_t>(Read16(m_image.data() + kHeaderSize + kRecordSize * index + field));
}

float TMiniVecFont::GetAdvance(int index) const { return RecordValue(index, kFieldAdvance) * kUnit; }
float TMiniVecFont::GetLeft(int index) const { return RecordValue(index, kFieldLeft) * kUnit; }
float TMiniVecFont::GetRight(int index) const { return RecordValue(index, kFieldRight) * kUnit; }
float TMiniVecFont::GetTop(int index) const { return RecordValue(index, kFieldTop) * kUnit; }
float TMiniVecFont::GetBottom(int index) const { return RecordValue(index, kFieldBottom) * kUnit; }

float TMiniVecFont::GetGlyphHeightScale(int index) const {
    if (index < 0 || index >= m_glyphCount)
        return 1.0f;
    return m_heightScales[static_cast<std::size_t>(index)];
}

}  // namespace OC50
