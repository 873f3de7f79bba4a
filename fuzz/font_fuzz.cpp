// ".mvec" font images from arbitrary bytes: the reader, every record accessor and a walk over
// each outline that stays inside the bytes the reader says are there.
#include "core/render/TMiniVecFont.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The command lengths of the outline format, by command byte.
std::size_t CommandLength(std::uint8_t op) {
    static const std::size_t kLength[] = {0, 1, 2, 2, 5, 5, 9, 4, 1};
    return op >= 1 && op <= 8 ? kLength[op] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    OC50::TMiniVecFont font;
    font.Load(std::vector<std::uint8_t>(data, data + size));
    float sum = font.GetAscent() + font.GetDescent() + font.GetLineMargin(true) + font.GetLineMargin(false);
    for (int i = -1; i <= font.GetGlyphCount(); ++i) {
        sum += font.GetAdvance(i) + font.GetLeft(i) + font.GetRight(i) + font.GetGlyphHeightScale(i);
        const std::uint8_t* outline = font.GetGlyphData(i);
        const std::size_t available = font.GetGlyphDataSize(i);
        for (std::size_t at = 0; outline && at < available;) {
            const std::size_t length = CommandLength(outline[at]);
            if (length == 0 || outline[at] == 8)
                break;
            at += length;
        }
    }
    for (std::uint32_t code : {0u, 32u, 'W' + 0u, 0xADu, 0x20ACu, 0xFFFFFFFFu})
        sum += static_cast<float>(font.FindGlyph(code));
    volatile float keep = sum;
    (void)keep;
    return 0;
}
