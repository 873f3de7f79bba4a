/*
 * Takes vertices from the caller to the draw cache. A TVertexSet tags an array with its format and
 * count, BuildQuad fills four vertices, and the two draw functions run the current effect chain
 * over a set. For each effect SetTexture flushes the cache when the page changes, so batched
 * vertices are drawn with the texture they were added under. FillRect goes straight to the back
 * end and therefore flushes first. A set holds only a pointer to the vertices; its destructor
 * frees the record, not the array.
 */
#include "core/render/TVertexSet.h"

#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/render/TDrawCache.h"
#include "core/render/TAnimatedTextureBase.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"

#include <cmath>
#include <cstring>

namespace OC50 {

namespace {

// A plain cast would turn -1 into 4294967295 vertices.
uint32_t ClampCount(int count) { return count > 0 ? static_cast<uint32_t>(count) : 0u; }

// channel x 255 truncated, keeping the low 8 bits; huge, infinite and NaN channels must not reach
// an out-of-range float-to-int conversion.
uint8_t ChannelByte(float channel) {
    const double v = std::trunc(static_cast<double>(channel) * 255.0);
    if (!std::isfinite(v)) return 0;
    // Channels wrap instead of clamping: 1.5 gives 382 and then 126, while -0.5 gives -127 and
    // then 129.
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
    // Clears the vertex fields that the loop does not set.
    std::memset(static_cast<void*>(vertices), 0, sizeof(TColorVertex) * 4);
    const TColor32 word = QuadColor(color, alpha);
    const TVec2& r0 = texRect[0];
    const TVec2& r1 = texRect[1];
    // texRect holds two opposite corners, and the four are walked around the edge from the first.
    // Positions must come in the same order, or the image is drawn twisted or mirrored.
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

// Takes format and count from the other set; the void pointer is unchecked, so the array must hold
// that many vertices of that format.
TVertexSet::TVertexSet(const TVertexSet& other, void* vertices)
    : mRecord(new Record{other.GetFormat(), vertices, other.GetCount()}) {}

TVertexSet::TVertexSet(uint32_t format) : mRecord(new Record{format, nullptr, 0}) {}

TVertexSet::~TVertexSet() { delete mRecord; }

// Nothing compares the count with the array's real size; that is up to the caller.
void TVertexSet::SetCount(int count) { mRecord->count = ClampCount(count); }

// 0 stands for an unknown format, so a caller must check before dividing by the stride.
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

TColor32 QuadColor(const TColor& color, float alpha) {
    return TColor32(ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b), AlphaByte(alpha));
}

void BuildQuad(TColorVertex vertices[4], const TVec2 corners[4], const TVec2 texRect[2], float alpha,
               const TColor& color) {
    FillQuad(vertices, corners, texRect, alpha, color);
}

// The corners are changed in place: they come back transformed but without the offset, and a
// second call with the same array applies the matrix again.
void BuildQuad(const TVec2& offset, TColorVertex vertices[4], TVec2 corners[4], const TVec2 texRect[2],
               const TMat3& matrix, float alpha, const TColor& color) {
    TVec2 positions[4];
    for (int k = 0; k < 4; ++k) {
        corners[k] = corners[k] * matrix;
        // Added after the matrix, so the offset itself is neither rotated nor scaled.
        positions[k] = corners[k] + offset;
    }
    FillQuad(vertices, positions, texRect, alpha, color);
}

// ---------------------------------------------------------------------------------------------

namespace {


// A wrong state or primitive type is logged; a missing draw cache ends the draw silently.
bool CanDraw(TRenderer& renderer, const char* outsideText, const char* caller, int primitiveType) {
    const TRendererData* data = renderer.GetData();
    if (!data->in2d && !data->in3d) {
        WriteLogLiteral(outsideText);
        return false;
    }
    if (!IsValidPrimitiveType(primitiveType)) {
        WriteLog(TString::Format(TString("Warning: %s: unknown primitive type %d"), caller, primitiveType));
        return false;
    }
    return data->drawCache != nullptr;
}

// Cuts a rectangle to (0, 0, width, height); false when nothing of it is left to fill.
bool ClampToArea(TRect& r, int32_t width, int32_t height) {
    // In a width of 640, a span from -10 to 700 becomes 0 to 640, while one from 700 to 800 is
    // refused.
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

// Runs the current effect chain over a set: one pass per effect, batched when the effect lets
// the draw cache take it, drawn by the effect otherwise.
void RunEffectChain(TRenderer& renderer, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                    int indexCount, bool indexed) {
    TRendererData* data = renderer.GetData();
    TRendererImpl* impl = renderer.GetImpl();
    // The shared pointer keeps each effect alive through its own pass.
    std::shared_ptr<TEffect> effect = data->GetEffect();
    // Vertices batched under the old settings are drawn with them.
    if (effect && effect->IsDirty()) data->drawCache->Flush();
    auto add = [&] {
        if (indexed) data->drawCache->AddIndexedVertices(primitiveType, set, indices, indexCount);
        else data->drawCache->AddVertices(primitiveType, set);
    };
    if (!effect) {
        // No effect set (3D code that sets none): one pass with the back end's state as it is.
        add();
        return;
    }
    while (effect) {
        impl->SetTexture(SetTexture(*data, effect->GetTexture()));
        if (effect->Apply(*impl, *data)) add();
        else effect->Draw(*data, primitiveType, set, indexed ? indices : nullptr, indexed ? indexCount : 0);
        // The flush between passes draws this pass before the next effect changes the state. The
        // last pass stays batched, so a following draw can join it.
        effect = effect->GetNext();
        if (effect) data->drawCache->Flush();
    }
}

}  // namespace

void DrawVertices(TRenderer& renderer, int primitiveType, const TVertexSet& set) {
    if (!CanDraw(renderer, "DrawVertices called when not in Begin2d or Begin3d state", "DrawVertices",
                 primitiveType))
        return;
    RunEffectChain(renderer, primitiveType, set, nullptr, 0, false);
}

void DrawIndexedVertices(TRenderer& renderer, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                         int indexCount) {
    if (!CanDraw(renderer, "DrawIndexedVertices called when not in Begin2d or Begin3d state",
                 "DrawIndexedVertices", primitiveType))
        return;
    RunEffectChain(renderer, primitiveType, set, indices, indexCount, true);
}

void FillRect(TRenderer& renderer, const TRect& rect, const TColor& color, std::shared_ptr<TTexture> target) {
    TRendererData* data = renderer.GetData();
    TRendererImpl* impl = renderer.GetImpl();
    // Vertices batched earlier must reach the target before the fill, or they would later be drawn
    // over it.
    if (data->drawCache) data->drawCache->Flush();

    if (!target) {
        const TRect& viewport = impl->GetViewport();
        // The rectangle is relative to the viewport: with the viewport at (100, 50), (0, 0, 20,
        // 20) becomes (100, 50, 120, 70).
        TRect r(rect.left + viewport.left, rect.top + viewport.top, rect.right + viewport.left,
                rect.bottom + viewport.top);
        r.Intersection(r, viewport);
        // Also needed for the casts below, where a negative edge would become a huge unsigned
        // number.
        if (!ClampToArea(r, data->width, data->height)) return;
        impl->FillRect(static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top), static_cast<uint32_t>(r.right),
                       static_cast<uint32_t>(r.bottom), color, nullptr);
        data->projectionDefault = false;
        return;
    }

    if (target->IsRenderTarget()) {
        const TRect whole(0, 0, static_cast<int32_t>(target->GetWidth()), static_cast<int32_t>(target->GetHeight()));
        // Depths and rectangles are noted before the pushes, so that the state at entry can be put
        // back after the pops, whether or not the target could be begun.
        const size_t viewportDepth = data->viewportStack.size();
        const TRect viewportBefore = impl->GetViewport();
        const size_t clipDepth = data->clipStack.size();
        const TRect clipBefore = impl->GetClipRect();
        renderer.PushViewport(whole);
        renderer.PushClipRect(whole);
        if (renderer.BeginRenderTarget(target)) {
            // With the target begun, the call without a target fills through its viewport; the
            // null target ends the recursion after one step.
            FillRect(renderer, rect, color, nullptr);
            renderer.EndRenderTarget();
        } else {
            WriteLogLiteral("Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
        }
        renderer.PopClipRect();
        renderer.PopViewport();
        renderer.RestoreViewportStack(viewportDepth, viewportBefore);
        // With no clip pushed at entry, the stack is emptied again and the earlier clip rectangle
        // handed directly to the back end.
        if (clipDepth == 0) {
            data->clipStack.clear();
            impl->SetClipRect(clipBefore);
        }
        return;
    }

    // A plain texture has no viewport: the rectangle is in its own pixels and is cut only to its
    // size.
    TRect r = rect;
    if (!ClampToArea(r, static_cast<int32_t>(target->GetWidth()), static_cast<int32_t>(target->GetHeight())))
        return;
    impl->FillRect(static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top), static_cast<uint32_t>(r.right),
                   static_cast<uint32_t>(r.bottom), color, target);
    data->projectionDefault = false;
}

// Returns what the back end should bind: the texture, the current frame of an animated one, or
// null to draw untextured. textureAsGiven remembers that answer and resolvedTexture the page
// behind it; a flush happens only before resolvedTexture is written.
std::shared_ptr<TTexture> SetTexture(TRendererData& data, std::shared_ptr<TTexture> texture) {
    if (texture) {
        if (texture->GetLoadState() == TAsset::kNotLoaded) texture->LoadNow();
        if (texture->IsSlow()) texture.reset();
    }
    if (texture == data.textureAsGiven) return texture;

    // A region (a proxy) answers the page it stands for.
    std::shared_ptr<TTexture> page = texture ? texture->GetSourceTexture() : nullptr;
    if (texture && !page) {
        // An animated texture draws as the region of its current frame, untextured when that
        // frame is no region.
        if (TAnimatedTextureBase* animated = AsAnimated(texture.get())) {
            TTexturePtr frame = animated->GetCurrentFrameTexture();
            page = frame ? frame->GetSourceTexture() : nullptr;
            texture = page ? std::move(frame) : nullptr;
        }
    }
    // A region of a page draws from the page: regions of one page follow each other unflushed.
    if (page) {
        // Two regions of one page drawn in turn meet the same page here, so their vertices share a
        // batch.
        if (page != data.resolvedTexture) {
            if (data.drawCache) data.drawCache->Flush();
            data.resolvedTexture = page;
        }
    } else {
        if (data.drawCache) data.drawCache->Flush();
        data.resolvedTexture = texture;
    }
    // For an animated texture this is the frame, not the animation, so the early return above does
    // not match the animation and its current frame is looked up again on the next call.
    data.textureAsGiven = texture;
    return texture;
}

}  // namespace OC50
