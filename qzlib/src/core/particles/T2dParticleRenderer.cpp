/*
 * Turns particle records into quads in vertex and index arrays that all renderers share, and hands
 * them to TRenderer in batches. Draw sizes the arrays with MakeRoom, sets up the 2D effect, then
 * walks the list itself or through DrawAnimated. Both paths write with WriteQuad, which counts
 * quads in mWritten and calls Flush when a batch is full; a last Flush draws the rest before the
 * effect's blend state is put back.
 */
#include "core/particles/T2dParticleRenderer.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TRect.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TSprite.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace OC50 {

namespace {

// Shared by every 2D particle renderer, main thread only.
int gLiveRenderers = 0;
std::unique_ptr<TColorVertex[]> gVertices;
std::unique_ptr<uint16_t[]> gIndices;
// Counted in vertices, while gIndexQuads counts quads and is 0 when the arrays were last made for
// drawing without indices.
int gVertexCapacity = 0;
int gIndexQuads = 0;

constexpr float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
constexpr float kTexCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The two triangles of a quad, over its corners.
constexpr int kQuadOrder[6] = {0, 1, 2, 1, 3, 2};

int VerticesPerParticle(bool broken) { return broken ? 6 : 4; }

// Quads the shared arrays hold for drawing with or without indices.
int RoomParticles(bool broken) {
    // The same array holds a different number of quads per mode: 24 vertices are 6 quads with
    // indices, 4 without. While gIndexQuads is 0 an indexed renderer sees no room, so MakeRoom
    // builds the indices it needs.
    const int quads = gVertexCapacity / VerticesPerParticle(broken);
    return broken ? quads : std::min(quads, gIndexQuads);
}

uint8_t ScaleAlpha(uint8_t alpha, float factor) {
    const float scaled = static_cast<float>(alpha) * factor;
    // The negated test also sends NaN to 0, and the cast below then sees values from 0 to 255
    // only. Alpha 255 at factor 0.5 is 127.5, cut to 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer() {
    mBrokenIndexedVerts = TPlatform::GetSetting(TString("brokenindexedverts"), TString()).ToInt(0) != 0;
    ++gLiveRenderers;
}

T2dParticleRenderer::~T2dParticleRenderer() {
    if (--gLiveRenderers == 0) {
        gVertices.reset();
        gIndices.reset();
        // The counters must fall with the arrays, or the next renderer's MakeRoom would find room
        // in memory that is gone.
        gVertexCapacity = 0;
        gIndexQuads = 0;
    }
}

int T2dParticleRenderer::GetSharedVertexCapacity() { return gVertexCapacity; }
int T2dParticleRenderer::GetSharedIndexCount() { return gIndices ? gIndexQuads * 6 : 0; }
int T2dParticleRenderer::GetLiveRenderers() { return gLiveRenderers; }

void T2dParticleRenderer::SetTexture(std::shared_ptr<TTexture> texture) {
    mTexture = std::move(texture);
    // Clearing the texture keeps the last size.
    if (mTexture) mSize = TVec2(static_cast<float>(mTexture->GetWidth()), static_cast<float>(mTexture->GetHeight()));
}

void T2dParticleRenderer::SetOption(const TString& name, const float* values) {
    if (name == TString("blendmode") && values != nullptr) mBlendMode = SaturateToInt32(values[0]);
}

TString T2dParticleRenderer::GetInitScript() {
    // The order is the record layout: Allocate hands out floats from 0 upwards, and WriteQuad and
    // DrawAnimated read them by fixed number (scale at 4, frame at 9). A member moved or inserted
    // here shifts the ones after it.
    return TString(
        "pPosition = Allocate(2);\n"
        "pUp = Allocate(2);\n"
        "pScale = Allocate(1);\n"
        "pColor = Allocate(4);\n"
        "pFrame = Allocate(1);\n");
}

void T2dParticleRenderer::MakeRoom(int capacity) {
    // A collection above the limit still draws, in several batches, so no more room than this is
    // needed.
    const int wanted = std::min(capacity, kMaxRoomParticles);
    if (RoomParticles(mBrokenIndexedVerts) >= wanted) return;
    // Room for twice the request, as far as 16-bit indices reach.
    const int quads = static_cast<int>(std::min<int64_t>(int64_t{capacity} * 2, kMaxRoomParticles));
    const int v = VerticesPerParticle(mBrokenIndexedVerts);
    // For 100 records: 200 quads, so 800 vertices with indices or 1200 without. Old contents are
    // lost, so this may run only while nothing waits to be flushed.
    gVertexCapacity = quads * v;
    gVertices = std::make_unique<TColorVertex[]>(static_cast<size_t>(gVertexCapacity));
    for (int i = 0; i < gVertexCapacity; ++i) {
        const int corner = mBrokenIndexedVerts ? kQuadOrder[i % 6] : i % 4;
        gVertices[i].u = kTexCoords[corner][0];
        gVertices[i].v = kTexCoords[corner][1];
    }
    gIndices.reset();
    gIndexQuads = 0;
    if (mBrokenIndexedVerts) return;
    gIndices = std::make_unique<uint16_t[]>(static_cast<size_t>(quads) * 6);
    // Quad k owns vertices 4k to 4k+3: quad 1 gets the indices 4, 5, 6, 5, 7, 6.
    for (int k = 0; k < quads; ++k)
        for (int i = 0; i < 6; ++i) gIndices[k * 6 + i] = static_cast<uint16_t>(4 * k + kQuadOrder[i]);
    gIndexQuads = quads;
}

// The up vector turns the quad: (0, -1) leaves the texture upright, (1, 0) points its top edge to
// the right. It is not normalised, so an up vector of length 2 doubles the quad.
void T2dParticleRenderer::WriteQuad(const float* p, const TVec3& c, float alpha) {
    const int v = VerticesPerParticle(mBrokenIndexedVerts);
    const float sx = mSize.x * p[4];
    const float sy = mSize.y * p[4];
    const float qx = p[0] + c.x;
    const float qy = p[1] + c.y;
    const float ux = p[2];
    const float uy = p[3];
    TColor32 colour(TColor(p[5], p[6], p[7], p[8]));
    colour.SetAlpha(ScaleAlpha(colour.GetAlpha(), alpha));
    TColorVertex corners[4];
    for (int k = 0; k < 4; ++k) {
        const float kx = kCorners[k][0];
        const float ky = kCorners[k][1];
        corners[k].x = qx - kx * sx * uy - ky * sy * ux;
        corners[k].y = qy + kx * sx * ux - ky * sy * uy;
        corners[k].z = c.z;
        corners[k].color = colour;
        corners[k].u = kTexCoords[k][0];
        corners[k].v = kTexCoords[k][1];
    }
    TColorVertex* out = gVertices.get() + static_cast<size_t>(mWritten) * v;
    if (mBrokenIndexedVerts)
        for (int i = 0; i < 6; ++i) out[i] = corners[kQuadOrder[i]];
    else
        for (int i = 0; i < 4; ++i) out[i] = corners[i];
    ++mWritten;
    // A full run is drawn at once; writing starts again at the arrays' start.
    if (mWritten >= std::min(kMaxParticlesPerDraw, RoomParticles(mBrokenIndexedVerts))) Flush();
}

void T2dParticleRenderer::Flush() {
    if (mWritten == 0) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    const int written = mWritten;
    // Reset before the renderer is checked, so quads that cannot be drawn are dropped and do not
    // pile up past the arrays' end.
    mWritten = 0;
    if (renderer == nullptr) return;
    ++mLastDrawCalls;
    if (mBrokenIndexedVerts) {
        TVertexSet set(gVertices.get(), written * 6);
        renderer->DrawVertices(kTriangleList, set);
        return;
    }
    TVertexSet set(gVertices.get(), written * 4);
    renderer->DrawIndexedVertices(kTriangleList, set, gIndices.get(), written * 6);
}

void T2dParticleRenderer::Draw(const TVec3& origin, float alpha, TParticleList* particles, int capacity) {
    // Reset ahead of the early returns, so a Draw with nothing to do reports 0 calls.
    mLastDrawCalls = 0;
    mWritten = 0;
    if (capacity <= 0 || particles == nullptr) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer == nullptr) return;
    auto* effect = dynamic_cast<TBasicEffect*>(renderer->Get2dEffect().get());
    MakeRoom(capacity);
    if (effect != nullptr) {
        effect->SetTexture(mTexture);
        effect->SetBlendMode(mBlendMode);
        effect->SetAlphaTestRef(mBlendMode == 1 || mBlendMode == 5 ? 0 : 1);
    }
    // Direct3D pixel centres.
    const TVec3 shifted(origin.x - 0.5f, origin.y - 0.5f, origin.z);
    const std::shared_ptr<TAnimatedTexture> animated = TAnimatedTexture::Cast(mTexture.get());
    if (animated) {
        DrawAnimated(*animated, shifted, alpha, *particles);
    } else {
        for (auto it = particles->Begin(), end = particles->End(); !it->Equals(*end); it->Next())
            if (float** record = it->Get(); record != nullptr && *record != nullptr) WriteQuad(*record, shifted, alpha);
        Flush();
    }
    // Both paths above have flushed by now; restoring the state earlier would draw the last batch
    // with the wrong blend mode.
    if (effect != nullptr) {
        effect->SetBlendMode(0);
        effect->SetAlphaTestRef(1);
    }
}

void T2dParticleRenderer::DrawAnimated(TAnimatedTexture& animated, const TVec3& origin, float alpha,
                                       TParticleList& particles) {
    const int frameCount = animated.GetFrameCount();
    // Frame 0 is the reference: the other frames are placed so that their registration point falls
    // where frame 0 has its own.
    const TPoint r0 = animated.GetFrameRegPoint(0);
    const TRect rect0 = animated.GetFrameRect(0);
    const float w0 = static_cast<float>(static_cast<int64_t>(rect0.right) - rect0.left);
    const float h0 = static_cast<float>(static_cast<int64_t>(rect0.bottom) - rect0.top);
    int current = -1;
    TVec2 d;
    for (auto it = particles.Begin(), end = particles.End(); !it->Equals(*end); it->Next()) {
        float** record = it->Get();
        if (record == nullptr || *record == nullptr) continue;
        const float* p = *record;
        const int32_t f = SaturateToInt32(p[9]);
        // A frame the texture lacks has nothing to show.
        if (f < 0 || f >= frameCount) continue;
        if (f != current) {
            // The quads written so far belong to the previous frame and must be drawn before the
            // texture changes. Frames 2, 2, 3, 2 make three draws.
            Flush();
            animated.SetFrame(f);
            current = f;
            const TPoint rf = animated.GetFrameRegPoint(f);
            d = TVec2(static_cast<float>(static_cast<int64_t>(r0.x) - rf.x),
                      static_cast<float>(static_cast<int64_t>(r0.y) - rf.y));
            mSize = TVec2(static_cast<float>(animated.GetWidth()), static_cast<float>(animated.GetHeight()));
        }
        const float scale = p[4];
        // A quad is centred on its position, so a wider frame needs half the growth added back.
        // Frame 0 being 20 wide with its point at 5, a frame 30 wide with its point at 8 moves by
        // -3 + 5 = 2 times the scale, and both points lie 5 left of the particle.
        const TVec3 c(origin.x + d.x * scale + (mSize.x - w0) / 2 * scale,
                      origin.y + d.y * scale + (mSize.y - h0) / 2 * scale, 1.0f);
        WriteQuad(p, c, alpha);
    }
    Flush();
}

}  // namespace OC50
