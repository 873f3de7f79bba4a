// The changed area between two recorded frames: what it must cover and what it may leave out.
#include "platform/gpu/gpu_frame_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace qzgpu;

namespace frame_record_test {

constexpr uint32_t kFrameW = 256, kFrameH = 192;

struct PixelVertex {
    float x, y, z, rhw;
    uint32_t argb;
    float u, v;
};

struct FlatVertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};

void AddQuad(std::vector<PixelVertex>& out, float l, float t, float r, float b) {
    const PixelVertex c[4] = {{l, t, 0, 1, ~0u, 0, 0}, {r, t, 0, 1, ~0u, 1, 0}, {r, b, 0, 1, ~0u, 1, 1}, {l, b, 0, 1, ~0u, 0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(c[i]);
}

DrawState PlainState() {
    DrawState s;
    for (uint32_t i = 0; i < EnumIndex(RenderState::Count); ++i) s.renderStates[i] = DefaultRenderState(static_cast<RenderState>(i));
    for (Matrix4& m : s.transforms) m = Matrix4::Identity();
    s.viewport = Viewport{0, 0, kFrameW, kFrameH, 0, 1};
    s.scissor = qzgpu::Rect{0, 0, int32_t(kFrameW), int32_t(kFrameH)};
    return s;
}

DrawCall Call(const std::vector<PixelVertex>& v) {
    DrawCall c;
    c.type = PrimitiveType::TriangleList;
    c.format = kFormatScreen;
    c.vertices = reinterpret_cast<const uint8_t*>(v.data());
    c.vertexCount = static_cast<uint32_t>(v.size());
    c.primitiveCount = c.vertexCount / 3;
    return c;
}

// A frame: a whole-target clear, a background quad, then sprites in one draw (under a state of
// their own when one is given).
struct Frame {
    DrawState state = PlainState();
    std::optional<DrawState> spriteState;
    std::vector<PixelVertex> background, sprites, extra;
    bool extraFirst = false;

    Frame() {
        AddQuad(background, 0, 0, kFrameW, kFrameH);
        for (int k = 0; k < 8; ++k) AddQuad(sprites, 10.0f + 28 * k, 40, 30.0f + 28 * k, 60);
    }

    FrameRecord Record() const {
        FrameRecord r;
        r.Start(kFrameW, kFrameH);
        DrawState s = state;
        r.UseState(DrawState(s));
        r.AddClear(kClearTarget, 0xFF000000u, 1.0f, qzgpu::Rect{0, 0, int32_t(kFrameW), int32_t(kFrameH)});
        r.AddDraw(Call(background));
        if (extraFirst && !extra.empty()) r.AddDraw(Call(extra));
        if (spriteState) r.UseState(DrawState(*spriteState));
        r.AddDraw(Call(sprites));
        if (!extraFirst && !extra.empty()) r.AddDraw(Call(extra));
        return r;
    }
};

bool Covers(const ChangedArea& a, const qzgpu::Rect& r) {
    if (a.whole) return true;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            bool in = false;
            for (const qzgpu::Rect& c : a.rects) in = in || (x >= c.left && x < c.right && y >= c.top && y < c.bottom);
            if (!in) return false;
        }
    return true;
}

bool Touches(const ChangedArea& a, const qzgpu::Rect& r) {
    if (a.whole) return true;
    for (const qzgpu::Rect& c : a.rects)
        if (c.left < r.right && r.left < c.right && c.top < r.bottom && r.top < c.bottom) return true;
    return false;
}

bool Disjoint(const ChangedArea& a) {
    for (size_t i = 0; i < a.rects.size(); ++i)
        for (size_t j = i + 1; j < a.rects.size(); ++j) {
            const qzgpu::Rect &p = a.rects[i], &q = a.rects[j];
            if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) return false;
        }
    return true;
}

}  // namespace frame_record_test

using namespace frame_record_test;

TEST(FrameRecordTest, ChangedAreaCoversWhatChangedAndLeavesTheRest) {
    struct Case {
        std::string name;
        std::function<void(Frame&)> change;
        std::vector<qzgpu::Rect> covered;    // must be inside the changed area
        std::vector<qzgpu::Rect> untouched;  // must be outside it
        bool whole = false;
    };
    const qzgpu::Rect firstSprite{10, 40, 30, 60}, lastSprite{206, 40, 226, 60}, corner{0, 150, 40, 192};
    const qzgpu::Rect all{0, 0, int32_t(kFrameW), int32_t(kFrameH)}, moved{15, 40, 35, 60}, added{100, 120, 130, 140};
    const std::vector<Case> cases = {
        {"nothing changed", [](Frame&) {}, {}, {all}},
        {"one sprite of the merged draw moved",
         [](Frame& f) {
             for (int i = 0; i < 6; ++i) f.sprites[size_t(i)].x += 5;
         },
         {firstSprite, moved},
         {lastSprite, corner}},
        {"one sprite of the merged draw fades in place",
         [](Frame& f) {
             for (int i = 0; i < 6; ++i) f.sprites[size_t(i)].argb = 0x80FFFFFFu;
         },
         {firstSprite},
         {lastSprite, corner}},
        {"one sprite of the merged draw changes colour in place",
         [](Frame& f) {
             for (int i = 0; i < 6; ++i) f.sprites[size_t(i)].argb = 0xFFFF0000u;
         },
         {firstSprite},
         {lastSprite, corner}},
        {"blending turned on",
         [](Frame& f) { f.state.renderStates[EnumIndex(RenderState::AlphaBlendEnable)] ^= 1; }, {}, {}, true},
        {"another blend factor",
         [](Frame& f) {
             f.state.renderStates[EnumIndex(RenderState::DestBlend)] = static_cast<uint32_t>(BlendFactor::One);
         },
         {}, {}, true},
        {"a sprite drawn only now", [](Frame& f) { AddQuad(f.extra, 100, 120, 130, 140); }, {added}, {firstSprite, corner}},
        {"a texture's pixels changed",
         [](Frame& f) {
             f.state.textures[0].id = 5;
             f.state.textures[0].version = 2;
         },
         {}, {}, true},
        {"a vertex past the eye",
         [](Frame& f) {
             f.state.transforms[EnumIndex(TransformKind::Projection)].m[3][3] = -1;
         },
         {}, {}, true},
        {"a vertex that is no number",
         [](Frame& f) { f.sprites[0].x = std::numeric_limits<float>::quiet_NaN(); }, {}, {}, true},
        {"the scissor rectangle moved while the test is off",
         [](Frame& f) { f.state.scissor = qzgpu::Rect{1, 2, 3, 4}; }, {}, {all}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame before, now;
        c.change(now);
        const ChangedArea area = FindChangedArea(now.Record(), before.Record());
        EXPECT_EQ(area.whole, c.whole);
        EXPECT_TRUE(Disjoint(area));
        for (const qzgpu::Rect& r : c.covered) EXPECT_TRUE(Covers(area, r)) << r.left << "," << r.top;
        for (const qzgpu::Rect& r : c.untouched) EXPECT_FALSE(Touches(area, r)) << r.left << "," << r.top;
    }
}

// Sprites blended before under a state of their own now share the background's state: one state of
// this frame is compared with each state of the other it meets, and the sprites are drawn again.
TEST(FrameRecordTest, AStateSharedNowIsComparedWithEachStateItHadBefore) {
    Frame before, now;
    before.spriteState = before.state;
    before.spriteState->renderStates[EnumIndex(RenderState::AlphaBlendEnable)] = 1;
    const ChangedArea area = FindChangedArea(now.Record(), before.Record());
    ASSERT_FALSE(area.whole);
    EXPECT_TRUE(Covers(area, qzgpu::Rect{10, 40, 226, 60}));
    EXPECT_FALSE(Touches(area, qzgpu::Rect{0, 150, 40, 192}));
}

// Two see-through sprites that swap order change where they overlap, though each draw is as before.
TEST(FrameRecordTest, OpsThatSwapOrderMarkWhereTheyAre) {
    Frame before, now;
    AddQuad(before.extra, 100, 100, 140, 140);
    now.extra = before.extra;
    now.extraFirst = true;
    const ChangedArea area = FindChangedArea(now.Record(), before.Record());
    ASSERT_FALSE(area.whole);
    EXPECT_TRUE(Covers(area, qzgpu::Rect{100, 100, 140, 140}) || Covers(area, qzgpu::Rect{10, 40, 226, 60}));
}

// Small changes all over the target are handed out as few rectangles, or as the whole target.
TEST(FrameRecordTest, ScatteredChangesBecomeFewRectanglesOrTheWholeTarget) {
    Frame before, now;
    for (int k = 0; k < 40; ++k) {
        AddQuad(before.extra, float(k * 6 % 250), float(k * 37 % 180), float(k * 6 % 250 + 3), float(k * 37 % 180 + 3));
        AddQuad(now.extra, float(k * 6 % 250) + 1, float(k * 37 % 180), float(k * 6 % 250 + 4), float(k * 37 % 180 + 3));
    }
    const ChangedArea area = FindChangedArea(now.Record(), before.Record());
    EXPECT_TRUE(area.whole || area.rects.size() <= 32);
    EXPECT_TRUE(Disjoint(area));
    for (int k = 0; k < 40; ++k)
        EXPECT_TRUE(Covers(area, qzgpu::Rect{k * 6 % 250, k * 37 % 180, k * 6 % 250 + 4, k * 37 % 180 + 3}));
}

// A frame of another size, or a transformed draw, is placed through its viewport and transforms.
TEST(FrameRecordTest, TransformedDrawsArePlacedThroughTheirTransforms) {
    DrawState s = PlainState();
    // y down, pixel units: x' = x / 128 - 1, y' = 1 - y / 96.
    Matrix4& p = s.transforms[EnumIndex(TransformKind::Projection)];
    p = Matrix4{};
    p.m[0][0] = 2.0f / kFrameW;
    p.m[1][1] = -2.0f / kFrameH;
    p.m[2][2] = 1;
    p.m[3][0] = -1;
    p.m[3][1] = 1;
    p.m[3][3] = 1;
    s.transforms[EnumIndex(TransformKind::World)].m[3][0] = 50;  // moved right by 50
    const FlatVertex tri[3] = {{10, 10, 0, ~0u, 0, 0}, {30, 10, 0, ~0u, 0, 0}, {30, 20, 0, ~0u, 0, 0}};
    DrawCall c;
    c.format = kFormatColor2d;
    c.vertices = reinterpret_cast<const uint8_t*>(tri);
    c.vertexCount = 3;
    c.primitiveCount = 1;
    const qzgpu::Rect r = DrawBounds(c, s, kFrameW, kFrameH);
    EXPECT_LE(r.left, 60);
    EXPECT_GE(r.left, 55);
    EXPECT_GE(r.right, 80);
    EXPECT_LE(r.right, 85);
    EXPECT_LE(r.top, 10);
    EXPECT_GE(r.bottom, 20);

    FrameRecord small, large;
    small.Start(kFrameW, kFrameH);
    large.Start(kFrameW * 2, kFrameH);
    EXPECT_TRUE(FindChangedArea(small, large).whole);
}
