/*
 * Turns a lit triangle mesh into screen-space quads along its outline. Build computes one facing
 * value per vertex into a shared buffer, FindContours looks for triangles where that value changes
 * sign, and EmitQuad projects each segment found and writes six vertices to the shared line
 * buffer. Both buffers outlive the silhouette objects, and the line buffer may move while it
 * grows, so its address is fetched again after each reservation.
 */
#include "core/3d/scene/TSilhouette.h"

#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace OC50 {

namespace {

// The two scratch buffers every silhouette shares.
struct TSilhouetteScratch {
    std::unique_ptr<float[]> facing;
    size_t facingSize = 0;
    std::unique_ptr<TColorVertex[]> lines;
    size_t lineSize = 0;
};

TSilhouetteScratch& SilhouetteScratch() {
    static TSilhouetteScratch scratch;
    return scratch;
}

constexpr size_t kFirstLineSize = 50;

// Old values are not kept: every build writes all it reads.
void ReserveFacing(size_t n) {
    // The extra half spares a new allocation when a slightly larger mesh follows: 100 vertices
    // reserve 150 values.
    TSilhouetteScratch& s = SilhouetteScratch();
    if (n <= s.facingSize) return;
    const size_t size = n * 3 / 2;
    s.facing = std::make_unique<float[]>(size);
    s.facingSize = size;
}

// Unlike the facing values, lines already written must survive growth, since one build adds quad
// after quad. The first 50 vertices hold eight quads; the ninth needs 54 and grows the buffer to
// 81.
void ReserveLines(size_t needed) {
    TSilhouetteScratch& s = SilhouetteScratch();
    if (!s.lines) {
        s.lines = std::make_unique<TColorVertex[]>(kFirstLineSize);
        std::memset(static_cast<void*>(s.lines.get()), 0, kFirstLineSize * sizeof(TColorVertex));
        s.lineSize = kFirstLineSize;
    }
    if (s.lineSize > needed) return;
    const size_t size = needed * 3 / 2;
    auto grown = std::make_unique<TColorVertex[]>(size);
    std::memset(static_cast<void*>(grown.get()), 0, size * sizeof(TColorVertex));
    std::memcpy(static_cast<void*>(grown.get()), s.lines.get(), s.lineSize * sizeof(TColorVertex));
    s.lines = std::move(grown);
    s.lineSize = size;
}

// Zero counts as positive, so a contour running exactly through a vertex is neither missed nor
// counted twice. Facing values 0, -1, 2 cross on the first two edges and not on the third. Going
// round a triangle the sign changes an even number of times, so ordinary values give no crossing
// or two.
bool FacingCrossesZero(float a, float b) { return (a >= 0 && b < 0) || (a < 0 && b >= 0); }

TVec3 SilhouettePoint(const TLitVertex& v) { return TVec3(v.x, v.y, v.z); }

bool SilhouetteFinite(const TVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// The full transform is fixed here, whereas Build reads world and view again to find the eye. Both
// must describe the same placement, so the matrices should not change between construction and
// Build.
TSilhouette::TSilhouette(float width, const TColor& color) : mWidth(width), mColor(color) {
    if (const TRenderer* renderer = TRenderer::PeekInstance())
        mTransform = renderer->GetWorldMatrix() * renderer->GetViewMatrix() * renderer->GetProjectionMatrix();
}

TSilhouette::~TSilhouette() = default;

// Assigning a fresh struct also resets the sizes to 0, which makes the next build allocate again.
// Line pointers returned earlier are invalid afterwards.
void TSilhouette::ReleaseScratch() { SilhouetteScratch() = TSilhouetteScratch(); }
size_t TSilhouette::GetFacingCapacity() { return SilhouetteScratch().facingSize; }
size_t TSilhouette::GetLineCapacity() { return SilhouetteScratch().lineSize; }

TColorVertex* TSilhouette::Build(const TLitVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                 int indexCount, uint32_t& count) {
    count = 0;
    // The pointer may be null if no quad has been reserved yet, so callers have to go by the
    // count.
    if (vertices == nullptr || vertexCount == 0) return SilhouetteScratch().lines.get();
    ReserveFacing(vertexCount);

    // The eye in model space; a world x view without inverse leaves the eye at the origin.
    TMat4 worldView;
    if (const TRenderer* renderer = TRenderer::PeekInstance())
        worldView = renderer->GetWorldMatrix() * renderer->GetViewMatrix();
    const TVec4 eye4 = TVec4(0, 0, 0, 1) * worldView.Inverse();
    const TVec3 eye(eye4.x, eye4.y, eye4.z);

    float* facing = SilhouetteScratch().facing.get();
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const TLitVertex& v = vertices[i];
        // Points from the eye to the vertex, so a normal turned towards the eye gives a negative
        // value. With the eye at the origin, a vertex at (0,0,-5) and normal (0,0,1) give -5 / 5 =
        // -1.
        const TVec3 d = SilhouettePoint(v) - eye;
        const float length = d.Length();
        // A vertex at the eye sits on the contour.
        facing[i] = length == 0.0f ? 0.0f : Dot(d, TVec3(v.nx, v.ny, v.nz)) / length;
    }
    count = FindContours(vertices, vertexCount, indices, indexCount);
    // Fetched only now, because FindContours may have replaced the buffer.
    return SilhouetteScratch().lines.get();
}

uint32_t TSilhouette::FindContours(const TLitVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                   int indexCount) {
    const float* facing = SilhouetteScratch().facing.get();
    // A negative index count is treated as 0; without indices the vertices themselves are the
    // corners in order.
    const size_t corners = indices != nullptr ? static_cast<size_t>(indexCount > 0 ? indexCount : 0) : vertexCount;
    uint32_t emitted = 0;
    for (size_t t = 0; t + 3 <= corners; t += 3) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k) c[k] = indices != nullptr ? indices[t + k] : static_cast<uint32_t>(t + k);
        if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) continue;
        TVec3 points[2];
        int crossed = 0;
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = c[e], b = c[(e + 1) % 3];
            const float fa = facing[a], fb = facing[b];
            if (!FacingCrossesZero(fa, fb)) continue;
            if (crossed < 2) {
                // Never zero, as one of the two values is strictly negative. Each end is weighted
                // by the other end's value: 1 and -3 give 3/4 of a and 1/4 of b, where the
                // interpolated facing is 0.75 - 0.75 = 0.
                const float sum = std::fabs(fa) + std::fabs(fb);
                points[crossed] = SilhouettePoint(vertices[a]) * (std::fabs(fb) / sum) +
                                  SilhouettePoint(vertices[b]) * (std::fabs(fa) / sum);
            }
            ++crossed;
        }
        // NaN facing values can leave a single crossed edge: no segment there.
        if (crossed == 2 && EmitQuad(points[0], points[1], emitted)) emitted += 6;
    }
    return emitted;
}

bool TSilhouette::EmitQuad(const TVec3& p0, const TVec3& p1, uint32_t m) {
    // Must precede taking the output pointer below, since growing replaces the buffer.
    ReserveLines(static_cast<size_t>(m) + 6);
    float w = 0, h = 0;
    if (const TRenderer* renderer = TRenderer::PeekInstance()) {
        const TRect& viewport = renderer->GetViewport();
        w = static_cast<float>(viewport.right - viewport.left);
        h = static_cast<float>(viewport.bottom - viewport.top);
    }
    TVec3 screen[2];
    const TVec3* points[2] = {&p0, &p1};
    for (int k = 0; k < 2; ++k) {
        const TVec4 c = TVec4(points[k]->x, points[k]->y, points[k]->z, 1) * mTransform;
        // At the eye's depth the division has no answer.
        if (c.w == 0.0f) return false;
        const TVec4 n = c / c.w;
        // Maps -1..1 to pixels with y pointing down: in an 800 by 600 viewport (0, 1) becomes
        // (400, 0). The depth is passed through.
        screen[k] = TVec3((n.x + 1) * 0.5f * w, (1 - n.y) * 0.5f * h, n.z);
    }
    const TVec3& a = screen[0];
    const TVec3& b = screen[1];
    TVec3 d(b.x - a.x, b.y - a.y, 0);
    // A segment with no length on screen keeps a zero direction, so its quad has no area but stays
    // finite.
    if (d.LengthSquared() > 0) d.Normalize();
    const TVec3 o = TVec3(-d.y, d.x, 0) * (mWidth * 0.5f);
    if (!SilhouetteFinite(a) || !SilhouetteFinite(b) || !SilhouetteFinite(o)) return false;
    // Square caps: each end reaches half the width past its contour point, so the quad covers
    // the disc of the line's width around both ends and two segments meeting at any angle leave
    // no gap at their corner.
    const TVec3 e = d * std::fabs(mWidth * 0.5f);
    const TVec3 start = a - e, end = b + e;

    // Two triangles that share the diagonal from start - o to end + o.
    const TVec3 corners[6] = {start - o, start + o, end + o, end + o, end - o, start - o};
    TColorVertex* out = SilhouetteScratch().lines.get() + m;
    for (int k = 0; k < 6; ++k) out[k] = TColorVertex{corners[k].x, corners[k].y, corners[k].z, mColor, 0, 0};
    return true;
}

}  // namespace OC50
