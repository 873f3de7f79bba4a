/*
 * Works out how many pixels a draw call would cover, without drawing any. CountFragments walks the
 * vertices in the order the primitive type asks for, through the index list when there is one, and
 * ToScreen places each in pixels. Triangles and lines are then measured one by one and summed, so
 * pixels covered twice count twice. A vertex that cannot be placed carries valid = false to the
 * triangle or line that uses it, which then adds nothing.
 */
#include "platform/gpu/null/fragment_count.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qzgpu {

namespace {

struct ScreenPoint {
    float x = 0, y = 0;
    bool valid = true;
};

ScreenPoint ToScreen(const DrawCall& call, uint32_t vertex, const Matrix4& m, const Viewport& vp) {
    const uint8_t* at = call.vertices + size_t{vertex} * call.format.stride;
    float p[4] = {0, 0, 0, 1};
    // These vertices already hold pixel positions, so the matrix and the viewport are not applied.
    if (call.format.flags & kVertexPositionRhw) {
        std::memcpy(p, at, sizeof(float) * 2);
        return {p[0], p[1], true};
    }
    std::memcpy(p, at, sizeof(float) * 3);
    float clip[4];
    for (int c = 0; c < 4; ++c) clip[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    // The negated test turns down a NaN w as well as zero and negative ones, before the division
    // by it.
    if (!(clip[3] > 0)) return {0, 0, false};
    const float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    // Clip y points up while rows count down, hence 1 - ny. With vp.x = 0 and a width of 640, nx =
    // 0.5 lands at 1.5 * 0.5 * 640 = 480.
    return {static_cast<float>(vp.x) + (nx + 1) * 0.5f * static_cast<float>(vp.width),
            static_cast<float>(vp.y) + (1 - ny) * 0.5f * static_cast<float>(vp.height), true};
}

// Pixels whose centre lies in the triangle, row by row: each row's span between the edges that
// cross the centre line, half-open like the fill rule.
uint64_t TriangleFragments(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c, const Rect& area) {
    if (!a.valid || !b.valid || !c.valid) return 0;
    const ScreenPoint* v[3] = {&a, &b, &c};
    const float top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    // Starts at the first row whose centre is not above top and ends before the first whose centre
    // is not above bottom: 10.5 to 12.5 gives rows 10 and 11.
    const auto firstRow = std::max<int64_t>(area.top, static_cast<int64_t>(std::ceil(top - 0.5f)));
    const auto endRow = std::min<int64_t>(area.bottom, static_cast<int64_t>(std::ceil(bottom - 0.5f)));
    uint64_t count = 0;
    for (int64_t row = firstRow; row < endRow; ++row) {
        const float yc = static_cast<float>(row) + 0.5f;
        float lo = 0, hi = 0;
        int found = 0;
        for (int e = 0; e < 3; ++e) {
            const ScreenPoint& p = *v[e];
            const ScreenPoint& q = *v[(e + 1) % 3];
            // A level edge would divide by zero below; the other two edges bound the row.
            if (p.y == q.y) continue;
            // An edge owns its upper end but not its lower one, so a centre line through a corner
            // meets two edges or none, never three.
            const bool crosses = (p.y <= yc && yc < q.y) || (q.y <= yc && yc < p.y);
            if (!crosses) continue;
            const float x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
            if (found == 0) lo = hi = x;
            // Sorting the crossings by x makes the count the same for either winding.
            lo = std::min(lo, x), hi = std::max(hi, x);
            ++found;
        }
        if (found < 2) continue;
        const auto first = std::max<int64_t>(area.left, static_cast<int64_t>(std::ceil(lo - 0.5f)));
        const auto end = std::min<int64_t>(area.right, static_cast<int64_t>(std::ceil(hi - 0.5f)));
        if (end > first) count += static_cast<uint64_t>(end - first);
    }
    return count;
}

uint64_t LineFragments(const ScreenPoint& a, const ScreenPoint& b) {
    if (!a.valid || !b.valid) return 0;
    // From (10, 10) to (14, 12) this is max(4, 2) + 0.5, cut to 4.
    return static_cast<uint64_t>(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) + 0.5f);
}

}  // namespace

uint64_t CountFragments(const DrawCall& call, const Matrix4& worldViewProjection, const Viewport& viewport,
                        const Rect& area) {
    if (area.right <= area.left || area.bottom <= area.top) return 0;
    const uint32_t count = call.indices ? call.indexCount : call.vertexCount;
    auto point = [&](uint32_t i) {
        const uint32_t vertex = call.indices ? call.indices[i] : i;
        return ToScreen(call, vertex, worldViewProjection, viewport);
    };
    uint64_t total = 0;
    switch (call.type) {
        case PrimitiveType::PointList: return count;
        case PrimitiveType::LineList:
            // Adding to i instead of subtracting from count keeps a count of 0 from wrapping
            // round; a leftover vertex is ignored.
            for (uint32_t i = 0; i + 1 < count; i += 2) total += LineFragments(point(i), point(i + 1));
            return total;
        case PrimitiveType::LineStrip:
            for (uint32_t i = 0; i + 1 < count; ++i) total += LineFragments(point(i), point(i + 1));
            return total;
        case PrimitiveType::TriangleList:
            for (uint32_t i = 0; i + 2 < count; i += 3) total += TriangleFragments(point(i), point(i + 1), point(i + 2), area);
            return total;
        case PrimitiveType::TriangleStrip:
            for (uint32_t i = 0; i + 2 < count; ++i) total += TriangleFragments(point(i), point(i + 1), point(i + 2), area);
            return total;
        case PrimitiveType::TriangleFan: {
            if (count < 3) return 0;
            // Every triangle of the fan shares this corner, so it is placed once.
            const ScreenPoint first = point(0);
            for (uint32_t i = 1; i + 1 < count; ++i) total += TriangleFragments(first, point(i), point(i + 1), area);
            return total;
        }
    }
    return total;
}

}  // namespace qzgpu
