#include "core/render/TVertexSet.h"

#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"

#include <cmath>
#include <cstring>

namespace OC50 {

namespace {

uint32_t ClampCount(int count) { return count > 0 ? static_cast<uint32_t>(count) : 0u; }

// channel x 255 truncated, keeping the low 8 bits; huge, infinite and NaN channels must not reach
// an out-of-range float-to-int conversion.
uint8_t ChannelByte(float channel) {
    const double v = std::trunc(static_cast<double>(channel) * 255.0);
    if (!std::isfinite(v)) return 0;
    double low = std::fmod(v, 256.0);
    if (low < 0) low += 256.0;
    return static_cast<uint8_t>(low);
}

uint8_t AlphaByte(float alpha) {
    const float a = std::trunc(alpha * 255.0f);
    if (!(a > 0.0f)) return 0;  // NaN too
    if (a >= 255.0f) return 255;
    return static_cast<uint8_t>(a);
}

void FillQuad(TColorVertex vertices[4], const TVec2 positions[4], const TVec2 texRect[2], float alpha,
              const TColor& color) {
    std::memset(static_cast<void*>(vertices), 0, sizeof(TColorVertex) * 4);
    const TColor32 word(ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b), AlphaByte(alpha));
    const TVec2& r0 = texRect[0];
    const TVec2& r1 = texRect[1];
    const TVec2 uv[4] = {{r0.x, r0.y}, {r1.x, r0.y}, {r1.x, r1.y}, {r0.x, r1.y}};
    for (int k = 0; k < 4; ++k) {
        vertices[k].x = positions[k].x;
        vertices[k].y = positions[k].y;
        vertices[k].z = 0.1f;
        vertices[k].color = word;
        vertices[k].u = uv[k].x;
        vertices[k].v = uv[k].y;
    }
}

}  // namespace

TVertexSet::TVertexSet(TLitVertex* vertices, int count) : mRecord(new Record{kLit, vertices, ClampCount(count)}) {}

TVertexSet::TVertexSet(TColorVertex3d* vertices, int count)
    : mRecord(new Record{kColor3d, vertices, ClampCount(count)}) {}

TVertexSet::TVertexSet(TColorVertex* vertices, int count)
    : mRecord(new Record{kColor2d, vertices, ClampCount(count)}) {}

TVertexSet::TVertexSet(TScreenVertex* vertices, int count)
    : mRecord(new Record{kScreen, vertices, ClampCount(count)}) {}

TVertexSet::TVertexSet(const TVertexSet& other, void* vertices)
    : mRecord(new Record{other.GetFormat(), vertices, other.GetCount()}) {}

TVertexSet::TVertexSet(uint32_t format) : mRecord(new Record{format, nullptr, 0}) {}

TVertexSet::~TVertexSet() { delete mRecord; }

void TVertexSet::SetCount(int count) { mRecord->count = ClampCount(count); }

uint32_t TVertexSet::StrideOf(uint32_t format) {
    switch (format) {
        case kLit: return sizeof(TLitVertex);
        case kColor3d: return sizeof(TColorVertex3d);
        case kColor2d: return sizeof(TColorVertex);
        case kScreen: return sizeof(TScreenVertex);
        default: return 0;
    }
}

uint32_t TVertexSet::TexCoordOffsetOf(uint32_t format) {
    switch (format) {
        case kLit: return offsetof(TLitVertex, u);
        case kColor3d: return offsetof(TColorVertex3d, u);
        case kColor2d: return offsetof(TColorVertex, u);
        case kScreen: return offsetof(TScreenVertex, u);
        default: return 0;
    }
}

void BuildQuad(TColorVertex vertices[4], const TVec2 corners[4], const TVec2 texRect[2], float alpha,
               const TColor& color) {
    FillQuad(vertices, corners, texRect, alpha, color);
}

void BuildQuad(const TVec2& offset, TColorVertex vertices[4], TVec2 corners[4], const TVec2 texRect[2],
               const TMat3& matrix, float alpha, const TColor& color) {
    TVec2 positions[4];
    for (int k = 0; k < 4; ++k) {
        corners[k] = corners[k] * matrix;
        positions[k] = corners[k] + offset;
    }
    FillQuad(vertices, positions, texRect, alpha, color);
}

// ---------------------------------------------------------------------------------------------

namespace {

void Log(const char* text) { WriteLog(UnescapePercent(TString(text))); }

bool CanDraw(TRenderer& renderer, const char* outsideText, const char* caller, int primitiveType) {
    const TRendererData* data = renderer.GetData();
    if (!data->in2d && !data->in3d) {
        Log(outsideText);
        return false;
    }
    if (!IsValidPrimitiveType(primitiveType)) {
        WriteLog(TString::Format(TString("%s: unknown primitive type %d"), caller, primitiveType));
        return false;
    }
    return data->drawCache != nullptr;
}

// Cuts a rectangle to (0, 0, width, height); false when nothing of it is left to fill.
bool ClampToArea(TRect& r, int32_t width, int32_t height) {
    if (r.left > width) return false;
    if (r.left < 0) r.left = 0;
    if (r.top > height) return false;
    if (r.top < 0) r.top = 0;
    if (r.right < 0) return false;
    if (r.right > width) r.right = width;
    if (r.bottom < 0) return false;
    if (r.bottom > height) r.bottom = height;
    return true;
}

// Draws the rectangle on the current target as one quad that replaces the pixels, opening a
// frame and a 2D block when none is open; the wanted drawing state is left as it was.
void FillOnTarget(TRenderer& renderer, const TRect& r, const TColor& color) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    TRendererImpl* impl = renderer.GetImpl();
    TRenderStateSaver saver(&impl->GetWantedState());

    const bool wasDrawing = renderer.IsDrawing();
    if (!wasDrawing && !renderer.BeginDraw()) return;
    const bool was2d = renderer.IsIn2d();
    const bool was3d = renderer.IsIn3d();
    if (was3d) renderer.End3d();
    const bool began2d = !was2d && renderer.Begin2d();

    const TRect& viewport = impl->GetViewport();
    const TVec2 origin(static_cast<float>(viewport.left), static_cast<float>(viewport.top));
    const TVec2 corners[4] = {
        TVec2(static_cast<float>(r.left), static_cast<float>(r.top)) - origin,
        TVec2(static_cast<float>(r.right), static_cast<float>(r.top)) - origin,
        TVec2(static_cast<float>(r.right), static_cast<float>(r.bottom)) - origin,
        TVec2(static_cast<float>(r.left), static_cast<float>(r.bottom)) - origin,
    };
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    TColorVertex quad[4];
    BuildQuad(quad, corners, tex, color.a, color);

    impl->SetTexture(nullptr);
    impl->SetBlendMode(5);
    impl->SetAlphaTestRef(0);
    impl->SetDepthWrite(false);
    impl->SetDepthTest(false);
    impl->DrawVertices(kTriangleFan, TVertexSet(quad, 4));

    if (began2d) renderer.End2d();
    if (was3d) renderer.Begin3d();
    if (!wasDrawing) renderer.EndDraw(1);
}

void FillTexturePixels(TTexture& texture, const TRect& r, const TColor& color) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    void* bits = nullptr;
    int pitch = 0;
    if (!texture.Lock(&bits, &pitch, 0)) return;
    const uint32_t word = TColor32(color).argb;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = static_cast<uint32_t*>(bits) + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = r.left; x < r.right; ++x) row[x] = word;
    }
    texture.Unlock();
}

}  // namespace

void DrawVertices(TRenderer& renderer, int primitiveType, const TVertexSet& set) {
    if (!CanDraw(renderer, "DrawVertices called when not in Begin2d or Begin3d state", "DrawVertices",
                 primitiveType))
        return;
    // One pass with the back end's wanted state; the effect chain runs its passes here once
    // effects exist.
    renderer.GetData()->drawCache->AddVertices(primitiveType, set);
}

void DrawIndexedVertices(TRenderer& renderer, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                         int indexCount) {
    if (!CanDraw(renderer, "DrawIndexedVertices called when not in Begin2d or Begin3d state",
                 "DrawIndexedVertices", primitiveType))
        return;
    renderer.GetData()->drawCache->AddIndexedVertices(primitiveType, set, indices, indexCount);
}

void FillRect(TRenderer& renderer, const TRect& rect, const TColor& color, std::shared_ptr<TTexture> target) {
    TRendererData* data = renderer.GetData();
    if (data->drawCache) data->drawCache->Flush();

    if (!target) {
        const TRect& viewport = renderer.GetImpl()->GetViewport();
        TRect r(rect.left + viewport.left, rect.top + viewport.top, rect.right + viewport.left,
                rect.bottom + viewport.top);
        r.Intersection(r, viewport);
        if (!ClampToArea(r, data->width, data->height)) return;
        FillOnTarget(renderer, r, color);
        data->projectionDefault = false;
        return;
    }

    if (target->IsRenderTarget()) {
        if (renderer.BeginRenderTarget(target)) {
            FillRect(renderer, rect, color, nullptr);
            renderer.EndRenderTarget();
        } else {
            Log("Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
        }
        return;
    }

    TRect r = rect;
    if (!ClampToArea(r, static_cast<int32_t>(target->GetWidth()), static_cast<int32_t>(target->GetHeight())))
        return;
    FillTexturePixels(*target, r, color);
    data->projectionDefault = false;
}

std::shared_ptr<TTexture> SetTexture(TRendererData& data, std::shared_ptr<TTexture> texture) {
    if (texture) {
        if (texture->GetLoadState() == TAsset::kNotLoaded) texture->LoadNow();
        if (texture->IsSlow()) texture.reset();
    }
    if (texture == data.textureAsGiven) return texture;

    // A region of a page draws from the page: regions of one page follow each other unflushed.
    if (std::shared_ptr<TTexture> page = texture ? texture->GetSourceTexture() : nullptr) {
        if (page != data.resolvedTexture) {
            if (data.drawCache) data.drawCache->Flush();
            data.resolvedTexture = page;
        }
    } else {
        if (data.drawCache) data.drawCache->Flush();
        data.resolvedTexture = texture;
    }
    data.textureAsGiven = texture;
    return texture;
}

}  // namespace OC50
