// Silhouettes: where the contour crosses a triangle, the quads it becomes on the screen, the
// shared buffers and their growth, and the input a model file can hold.
#include "SceneTestSupport.h"

#include "core/3d/scene/TSilhouette.h"
#include "core/render/TVertexSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// A vertex at p whose facing value, seen from the origin, is f: its normal is f times the unit
// vector from the eye.
TLitVertex FacingVertex(const TVec3& p, float f) {
    TVec3 n = p;
    n.Normalize();
    n = n * f;
    return TLitVertex{p.x, p.y, p.z, n.x, n.y, n.z, 0, 0};
}

struct Quad {
    TVec3 v[6];
    uint32_t color = 0;
    // The quad's ends, half the width past the contour points A and B.
    TVec3 Start() const { return (v[0] + v[1]) * 0.5f; }
    TVec3 End() const { return (v[2] + v[4]) * 0.5f; }
    TVec3 Along() const {
        TVec3 d = End() - Start();
        d.z = 0;
        d.Normalize();
        return d;
    }
    TVec3 A() const { return Start() + Along() * (Width() * 0.5f); }
    TVec3 B() const { return End() - Along() * (Width() * 0.5f); }
    float Width() const { return (v[1] - v[0]).Length(); }
    // Whether a screen point lies in one of the quad's two triangles.
    bool Covers(float x, float y) const {
        auto inside = [x, y](const TVec3& a, const TVec3& b, const TVec3& c) {
            auto side = [x, y](const TVec3& p, const TVec3& q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
            const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
            return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
        };
        return inside(v[0], v[1], v[2]) || inside(v[3], v[4], v[5]);
    }
};

std::vector<Quad> QuadsOf(const TColorVertex* out, uint32_t count) {
    std::vector<Quad> quads(count / 6);
    for (uint32_t i = 0; i < count; ++i) {
        quads[i / 6].v[i % 6] = TVec3(out[i].x, out[i].y, out[i].z);
        quads[i / 6].color = out[i].color.argb;
    }
    return quads;
}

class SilhouetteTest : public scenetest::SceneDrawing {
protected:
    // Where the identity transform puts a model-space point on the 64 by 48 viewport.
    TVec3 Screen(const TVec3& p) const {
        return TVec3((p.x + 1) * 0.5f * static_cast<float>(kWidth), (1 - p.y) * 0.5f * static_cast<float>(kHeight),
                     p.z);
    }
    std::vector<Quad> Build(const std::vector<TLitVertex>& vertices, const std::vector<uint16_t>& indices,
                            float width = 3, TColor color = TColor(0, 0, 0, 1)) {
        TSilhouette silhouette(width, color);
        uint32_t count = 1234;
        const TColorVertex* out = silhouette.Build(vertices.data(), static_cast<uint32_t>(vertices.size()),
                                                   indices.empty() ? nullptr : indices.data(),
                                                   static_cast<int>(indices.size()), count);
        EXPECT_EQ(count % 6, 0u);
        return count == 0 ? std::vector<Quad>() : QuadsOf(out, count);
    }
};

}  // namespace

TEST_F(SilhouetteTest, ContourThroughOneTriangle) {
    ASSERT_EQ(renderer->GetViewport(), TRect(0, 0, kWidth, kHeight));
    const TVec3 p0(0, 0, 5), p1(0.4f, 0.2f, 5), p2(-0.2f, 0.4f, 5);
    struct Case {
        const char* what;
        float f[3];
        int segments;
        TVec3 a, b;  // model-space ends
    };
    const Case cases[] = {
        {"-1, 1, 1: middle of the first edge to middle of the third", {-1, 1, 1}, 1, (p0 + p1) * 0.5f,
         (p2 + p0) * 0.5f},
        {"0, 0, -1: zero counts positive, second corner to first", {0, 0, -1}, 1, p1, p0},
        {"1, -1, 1: first edge then second", {1, -1, 1}, 1, (p0 + p1) * 0.5f, (p1 + p2) * 0.5f},
        {"all facing the eye", {-1, -0.5f, -2}, 0, {}, {}},
        {"all facing away", {1, 0, 2}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TLitVertex> v = {FacingVertex(p0, c.f[0]), FacingVertex(p1, c.f[1]), FacingVertex(p2, c.f[2])};
        for (bool indexed : {true, false}) {
            const std::vector<Quad> quads = Build(v, indexed ? std::vector<uint16_t>{0, 1, 2} : std::vector<uint16_t>{});
            ASSERT_EQ(static_cast<int>(quads.size()), c.segments);
            if (c.segments == 0) continue;
            scenetest::ExpectVecNear(quads[0].A(), Screen(c.a), 1e-3f, "start");
            scenetest::ExpectVecNear(quads[0].B(), Screen(c.b), 1e-3f, "end");
            EXPECT_NEAR(quads[0].Width(), 3.0f, 1e-4f);
        }
    }
}

// The six vertices cover the segment's rectangle, drawn out by half the width at both ends, as two
// triangles, each a quarter turn from it.
TEST_F(SilhouetteTest, QuadsHaveTheSameWidthInEveryDirection) {
    struct Case {
        const char* what;
        TVec3 a, b;
    };
    // Ends chosen so that the screen segments (x scaled by 32, y by 24) are 9.6 pixels long.
    const Case cases[] = {
        {"horizontal", TVec3(-0.15f, 0.1f, 5), TVec3(0.15f, 0.1f, 5)},
        {"vertical", TVec3(0.1f, -0.2f, 5), TVec3(0.1f, 0.2f, 5)},
        {"diagonal", TVec3(0, 0, 5), TVec3(0.212132f, 0.282843f, 5)},
    };
    for (float width : {3.0f, 1.0f, 7.5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " width " + std::to_string(width));
            // Corner 0 at the origin's side: the contour runs from the middle of edge 0-1 to the
            // middle of edge 2-0, so corners 1 and 2 lie at twice the ends.
            const TVec3 origin(0, 0, 5);
            const TVec3 p1 = c.a * 2.0f - origin, p2 = c.b * 2.0f - origin;
            const std::vector<Quad> quads =
                Build({FacingVertex(origin, -1), FacingVertex(p1, 1), FacingVertex(p2, 1)}, {0, 1, 2}, width);
            ASSERT_EQ(quads.size(), 1u);
            const Quad& q = quads[0];
            EXPECT_NEAR(q.Width(), width, 1e-4f);
            EXPECT_NEAR((q.v[2] - q.v[4]).Length(), width, 1e-4f);
            EXPECT_NEAR((q.B() - q.A()).Length(), 9.6f, 1e-3f);
            EXPECT_NEAR((q.End() - q.Start()).Length(), 9.6f + width, 1e-3f) << "half the width past each end";
            const TVec3 along = q.B() - q.A(), across = q.v[1] - q.v[0];
            EXPECT_NEAR(Dot(along, across), 0.0f, 1e-3f);
            // S-o, S+o, E+o, E+o, E-o, S-o.
            EXPECT_EQ(q.v[2], q.v[3]);
            EXPECT_EQ(q.v[0], q.v[5]);
        }
    }
}

// Two segments meeting at a sharp corner: every point within half the line width of the corner
// is drawn, on the outside of the turn too.
TEST_F(SilhouetteTest, SegmentsMeetingAtACornerLeaveNoGap) {
    // Triangles (0, 1, 2) and (0, 2, 3) share the edge 0-2, whose middle is the corner: the
    // contour comes in from the middle of 0-1 and turns back towards the middle of 3-0.
    const std::vector<TLitVertex> v = {FacingVertex(TVec3(0, 0, 5), -1), FacingVertex(TVec3(0.4f, 0, 5), 1),
                                       FacingVertex(TVec3(0, 0.4f, 5), 1), FacingVertex(TVec3(0.4f, 0.3f, 5), 1)};
    for (float width : {3.0f, 6.0f}) {
        SCOPED_TRACE(width);
        const std::vector<Quad> quads = Build(v, {0, 1, 2, 0, 2, 3}, width);
        ASSERT_EQ(quads.size(), 2u);
        const TVec3 corner = Screen(TVec3(0, 0.2f, 5));
        scenetest::ExpectVecNear(quads[0].B(), corner, 1e-3f, "first segment's end");
        scenetest::ExpectVecNear(quads[1].A(), corner, 1e-3f, "second segment's start");
        for (int step = 0; step < 72; ++step) {
            const float angle = static_cast<float>(step) * 3.14159265f / 36.0f;
            const float r = width * 0.49f;
            const float x = corner.x + r * std::cos(angle), y = corner.y + r * std::sin(angle);
            EXPECT_TRUE(quads[0].Covers(x, y) || quads[1].Covers(x, y)) << "angle step " << step;
        }
    }
}

TEST_F(SilhouetteTest, EachSilhouetteDrawsInItsOwnColour) {
    const std::vector<TLitVertex> v = {FacingVertex(TVec3(0, 0, 5), -1), FacingVertex(TVec3(0.4f, 0, 5), 1),
                                       FacingVertex(TVec3(0, 0.4f, 5), 1)};
    const std::vector<Quad> red = Build(v, {0, 1, 2}, 3, TColor(1, 0, 0, 1));
    const std::vector<Quad> green = Build(v, {0, 1, 2}, 3, TColor(0, 1, 0, 0.5f));
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(red[0].color, 0xFFFF0000u);
    EXPECT_EQ(green[0].color, 0x7F00FF00u);
}

// 100 vertices, 40 triangles crossed once each: the line buffer grows from 50 by half again of
// what each quad needs, the facing values to 150, and a second build grows neither.
TEST_F(SilhouetteTest, SharedBuffersGrowByHalfAgainAndAreReused) {
    std::vector<TLitVertex> v;
    for (int i = 0; i < 100; ++i) {
        const float angle = static_cast<float>(i % 50) * 0.125f;
        const float radius = i < 50 ? 0.2f : 0.4f;
        v.push_back(FacingVertex(TVec3(radius * std::cos(angle), radius * std::sin(angle), 5), i < 50 ? -1.0f : 1.0f));
    }
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < 40; ++i) indices.insert(indices.end(), {i, static_cast<uint16_t>(50 + i),
                                                                       static_cast<uint16_t>(51 + i)});
    TSilhouette::ReleaseScratch();
    EXPECT_EQ(TSilhouette::GetLineCapacity(), 0u);
    EXPECT_EQ(Build(v, indices).size(), 40u);
    EXPECT_EQ(TSilhouette::GetLineCapacity(), 288u);  // 50, 81, 126, 189, 288
    EXPECT_EQ(TSilhouette::GetFacingCapacity(), 150u);
    EXPECT_EQ(Build(v, indices).size(), 40u);
    EXPECT_EQ(TSilhouette::GetLineCapacity(), 288u);
    EXPECT_EQ(TSilhouette::GetFacingCapacity(), 150u);
    // A smaller mesh does not shrink them.
    EXPECT_EQ(Build(std::vector<TLitVertex>(v.begin(), v.begin() + 3), {}).size(), 0u);
    EXPECT_EQ(TSilhouette::GetLineCapacity(), 288u);
    TSilhouette::ReleaseScratch();
    EXPECT_EQ(TSilhouette::GetLineCapacity(), 0u);
    EXPECT_EQ(TSilhouette::GetFacingCapacity(), 0u);
}

// A sphere seen from outside through a perspective: every contour point ends exactly two
// segments, and following them from any segment visits all of them once.
TEST_F(SilhouetteTest, AClosedConvexMeshGivesOneClosedLoop) {
    renderer->SetProjectionMatrix(scenetest::Perspective(1.0f, 4.0f / 3.0f, 0.5f, 20.0f));
    const scenetest::LitSphere sphere = scenetest::MakeLitSphere(TVec3(0.3f, 0.2f, 4), 1, 12, 20);
    const std::vector<Quad> quads = Build(sphere.vertices, sphere.indices);
    ASSERT_GE(quads.size(), 12u);
    // Segment ends, two per quad; ends of different segments that are one contour point
    // agree to rounding.
    std::vector<TVec3> ends;
    for (const Quad& q : quads) {
        ends.push_back(q.A());
        ends.push_back(q.B());
    }
    auto same = [](const TVec3& a, const TVec3& b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
    // The other end at the same point as end e, or -1.
    auto partner = [&](size_t e) {
        int found = -1, matches = 0;
        for (size_t k = 0; k < ends.size(); ++k) {
            if (k / 2 == e / 2 || !same(ends[k], ends[e])) continue;
            found = static_cast<int>(k);
            ++matches;
        }
        EXPECT_EQ(matches, 1) << "end " << e;
        return found;
    };
    // From quad 0's far end around the loop until it comes back to quad 0.
    size_t visited = 1;
    size_t end = 1;
    for (;;) {
        const int next = partner(end);
        ASSERT_GE(next, 0);
        const size_t quad = static_cast<size_t>(next) / 2;
        if (quad == 0) {
            EXPECT_EQ(next, 0) << "the loop closes at quad 0's start";
            break;
        }
        ++visited;
        ASSERT_LE(visited, quads.size());
        end = static_cast<size_t>(next) ^ 1u;  // the quad's other end
    }
    EXPECT_EQ(visited, quads.size());
}

// What a model file or a caller can hand a silhouette: nothing is read past the mesh, and every
// vertex written has a finite position.
TEST_F(SilhouetteTest, BadInputGivesNoSegmentsOrFiniteOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TVec3 p0(0, 0, 5), p1(0.4f, 0.2f, 5), p2(-0.2f, 0.4f, 5);
    const std::vector<TLitVertex> tri = {FacingVertex(p0, -1), FacingVertex(p1, 1), FacingVertex(p2, 1)};
    TMat4 perspective = scenetest::Perspective(1.0f, 4.0f / 3.0f, 0.5f, 20.0f);
    TMat4 singular;
    singular[2] = TVec4(0, 0, 0, 0);
    struct Case {
        const char* what;
        std::vector<TLitVertex> vertices;
        std::vector<uint16_t> indices;
        float width;
        TMat4 world, projection;
        size_t segments;
    };
    TLitVertex nanVertex = tri[1];
    nanVertex.x = nan;
    // A contour point at the eye's depth: the perspective's w is z, and the crossing lands on z 0.
    const std::vector<TLitVertex> atEyeDepth = {FacingVertex(TVec3(0, 0, -1), -1), FacingVertex(TVec3(0.4f, 0, 1), 1),
                                                FacingVertex(TVec3(0, 0.4f, 1), 1)};
    const Case cases[] = {
        {"no vertices", {}, {0, 1, 2}, 3, {}, {}, 0},
        {"no indices: the vertices in threes", tri, {}, 3, {}, {}, 1},
        {"odd index count: the last triangle is incomplete", tri, {0, 1, 2, 0, 1}, 3, {}, {}, 1},
        {"indices past the vertex count", tri, {0, 1, 3, 0, 1, 2, 65535, 0, 1}, 3, {}, {}, 1},
        {"a NaN position", {tri[0], nanVertex, tri[2]}, {0, 1, 2}, 3, {}, {}, 0},
        {"a vertex at the eye", {FacingVertex(TVec3(0, 0, 0), 0), tri[1], tri[2]}, {0, 1, 2}, 3, {}, {}, 0},
        {"a singular world", tri, {0, 1, 2}, 3, singular, {}, 1},
        {"width 0", tri, {0, 1, 2}, 0, {}, {}, 1},
        {"width -1", tri, {0, 1, 2}, -1, {}, {}, 1},
        {"width NaN", tri, {0, 1, 2}, nan, {}, {}, 0},
        {"a contour point at the eye's depth", atEyeDepth, {0, 1, 2}, 3, {}, perspective, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->SetWorldMatrix(c.world);
        renderer->SetProjectionMatrix(c.projection);
        const std::vector<Quad> quads = Build(c.vertices, c.indices, c.width);
        EXPECT_EQ(quads.size(), c.segments);
        for (const Quad& q : quads)
            for (const TVec3& p : q.v) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (c.width == -1 && !quads.empty()) {
            EXPECT_NEAR(quads[0].Width(), 1.0f, 1e-4f);
        }
    }
}
