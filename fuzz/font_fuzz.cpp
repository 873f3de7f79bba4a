// ".mvec" font images from arbitrary bytes: the reader, every record accessor, a walk over
// each outline that stays inside the bytes the reader says are there, and the glyph rasteriser
// drawing the outlines on the null device and into a small texture.
#include "null_renderer.h"

#include "core/render/TMiniVecFont.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "platform/gpu/gpu_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The command lengths of the outline format, by command byte.
std::size_t CommandLength(std::uint8_t op) {
    static const std::size_t kLength[] = {0, 1, 2, 2, 5, 5, 9, 4, 1};
    return op >= 1 && op <= 8 ? kLength[op] : 0;
}

// Draws every glyph (at most 64) with a scale, pens, italic and turn taken from the input.
void DrawGlyphs(const OC50::TMiniVecFont& font, const std::uint8_t* data, std::size_t size) {
    OC50::TRenderer* renderer = NullRenderer();
    if (renderer == nullptr)
        return;
    static std::shared_ptr<OC50::TSurfaceTexture> canvas =
        OC50::TSurfaceTexture::Create(8, 8, true, OC50::TSurfaceTexture::kKeepPixelsKind, true, true);
    OC50::TQzMiniVecDraw* drawer = OC50::TQzMiniVecDraw::GetInstance();
    // The outlines die with this input; the cache must not keep their addresses.
    drawer->ClearCache();
    const std::uint8_t knob = size > 0 ? data[size - 1] : 0;
    drawer->m_scaleX = 0.25f + static_cast<float>(knob & 0x1F);
    drawer->m_scaleY = drawer->m_scaleX * ((knob & 0x20) ? 3.0f : 1.0f);
    drawer->m_penWidth[0] = (knob & 0x40) ? 2.5f : 0.0f;
    drawer->m_penWidth[1] = (knob & 0x80) ? 1.0f : 0.0f;
    drawer->m_italic = (knob & 1) != 0;
    drawer->m_cos = (knob & 2) ? 0.866f : 1.0f;
    drawer->m_sin = (knob & 2) ? 0.5f : 0.0f;
    if (!renderer->BeginDraw())
        return;
    if (renderer->Begin2d()) {
        const int count = font.GetGlyphCount() < 64 ? font.GetGlyphCount() : 64;
        for (int pass = 0; pass < 2; ++pass) {
            drawer->BeginText(3.5f, 40.25f, pass == 0 ? nullptr : canvas);
            for (int i = 0; i < count; ++i)
                drawer->DrawGlyph(font.GetGlyphData(i), font.GetGlyphDataSize(i), i * 40, 0);
            drawer->Flush();
        }
        renderer->End2d();
    }
    renderer->EndDraw(0);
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
    DrawGlyphs(font, data, size);
    volatile float keep = sum;
    (void)keep;
    return 0;
}
