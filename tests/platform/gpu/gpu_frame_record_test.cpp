// The changed area between two recorded frames: what it must cover and what it may leave out.
#include "platform/gpu/gpu_frame_record.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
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
    std::vector<uint16_t> extraIndices;  // the extra draw is indexed when given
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
        if (extraFirst && !extra.empty()) r.AddDraw(ExtraCall());
        if (spriteState) r.UseState(DrawState(*spriteState));
        r.AddDraw(Call(sprites));
        if (!extraFirst && !extra.empty()) r.AddDraw(ExtraCall());
        return r;
    }

    DrawCall ExtraCall() const {
        DrawCall c = Call(extra);
        if (!extraIndices.empty()) {
            c.indices = extraIndices.data();
            c.indexCount = static_cast<uint32_t>(extraIndices.size());
            c.primitiveCount = c.indexCount / 3;
        }
        return c;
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
        std::function<void(Frame&)> both = nullptr;  // made in both frames first
    };
    // An indexed quad, its corners in order.
    const auto indexedQuad = [](Frame& f) {
        const PixelVertex q[4] = {{100, 120, 0, 1, ~0u, 0, 0}, {130, 120, 0, 1, ~0u, 1, 0},
                                  {130, 140, 0, 1, ~0u, 1, 1}, {100, 140, 0, 1, ~0u, 0, 1}};
        f.extra.assign(q, q + 4);
        f.extraIndices = {0, 1, 2, 0, 2, 3};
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
        {"one sprite of the merged draw shows another picture in place (texture coordinates only)",
         [](Frame& f) {
             for (int i = 0; i < 6; ++i) f.sprites[size_t(i)].u = 1 - f.sprites[size_t(i)].u;
         },
         {firstSprite},
         {lastSprite, corner}},
        {"one corner's colour of one sprite",
         [](Frame& f) { f.sprites[2].argb = 0xFFFF0000u; },
         {firstSprite},
         {lastSprite, corner}},
        {"indices only: an indexed quad draws one of its triangles twice",
         [](Frame& f) { f.extraIndices = {0, 1, 2, 0, 1, 2}; },
         {added},
         {firstSprite, corner},
         false,
         indexedQuad},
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
        if (c.both) {
            c.both(before);
            c.both(now);
        }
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

namespace frame_record_test {

// A device whose back buffer keeps its pixels, so its frames are drawn where they change. Each draw
// that reaches the back end keeps the device state it was drawn under.
class KeepingDevice : public NullDevice {
public:
    KeepingDevice() : NullDevice(PresentParams{kFrameW, kFrameH, false, 0}) {}

    // The device state's fields as the device holds them, from the one list of fields.
    struct Live {
#define ROW_LIVE_MEMBER(deviceType, stateType, name, when) deviceType name{};
        QZGPU_DRAW_STATE_FIELDS(ROW_LIVE_MEMBER)
#undef ROW_LIVE_MEMBER
        std::array<uint64_t, kMaxStages> textureVersions{};
    };
    Live Now() const {
        Live l;
#define ROW_LIVE_COPY(deviceType, stateType, name, when) l.name = name##_;
        QZGPU_DRAW_STATE_FIELDS(ROW_LIVE_COPY)
#undef ROW_LIVE_COPY
        for (uint32_t s = 0; s < kMaxStages; ++s) l.textureVersions[s] = textures_[s] ? textures_[s]->ContentVersion() : 0;
        return l;
    }
    void Set(const Live& l) {
#define ROW_LIVE_SET(deviceType, stateType, name, when) name##_ = l.name;
        QZGPU_DRAW_STATE_FIELDS(ROW_LIVE_SET)
#undef ROW_LIVE_SET
        MarkStateChanged();
    }
    // Each draw that reached the back end: its first vertex's x and the state it was drawn under.
    std::vector<std::pair<float, Live>> drawnUnder;
    size_t clearsDrawn = 0;

    // A change of one field of the state, made in the device's members (then marked changed, as
    // every setter does), with the state it starts from.
    struct Change {
        std::string name;
        std::function<void(KeepingDevice&)> base, change;
    };
    // One change per value in every field of the list: each render, sampler and stage state, each
    // word of a transform, light, material, viewport or scissor, each light switch, toon on and
    // each of its words, each stage's texture swapped for another or given new pixels.
    static std::vector<Change> FieldChanges() {
        std::vector<Change> out;
#define ROW_FIELD_CHANGES(deviceType, stateType, name, when) \
    AddChanges(out, #name, [](KeepingDevice& d) -> deviceType& { return d.name##_; });
        QZGPU_DRAW_STATE_FIELDS(ROW_FIELD_CHANGES)
#undef ROW_FIELD_CHANGES
        return out;
    }

    void MarkStateChanged() { SetMaterial(Material(material_)); }
    TexturePtr textureA, textureB;

protected:
    bool KeepsBackBuffer() const override { return true; }
    Result DoDraw(const DrawCall& call) override {
        float x = 0;
        std::memcpy(&x, call.vertices, sizeof x);
        drawnUnder.emplace_back(x, Now());
        return NullDevice::DoDraw(call);
    }
    Result DoClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) override {
        ++clearsDrawn;
        return NullDevice::DoClear(flags, argb, depth, area);
    }

private:
    template <class Get>
    static void AddChanges(std::vector<Change>& out, const std::string& name, Get get) {
        using T = std::remove_reference_t<decltype(get(std::declval<KeepingDevice&>()))>;
        AddChangesOf<T>(out, name, get);
    }

    template <class T, class Get>
    static void AddChangesOf(std::vector<Change>& out, const std::string& name, Get get) {
        if constexpr (std::is_same_v<T, bool>) {
            out.push_back({name, nullptr, [get](KeepingDevice& d) { get(d) = !get(d); }});
        } else if constexpr (std::is_same_v<T, TexturePtr>) {
            out.push_back({name + " another texture", [get](KeepingDevice& d) { get(d) = d.textureA; },
                           [get](KeepingDevice& d) { get(d) = d.textureB; }});
            // Written once: the frame after shows the same pixels again.
            out.push_back({name + " new pixels", [get](KeepingDevice& d) { get(d) = d.textureA; },
                           [written = std::make_shared<bool>(false)](KeepingDevice& d) {
                               LockedRect lr;
                               if (!*written && Succeeded(d.textureA->Lock(LockMode::Discard, lr))) d.textureA->Unlock();
                               *written = true;
                           }});
        } else if constexpr (std::is_same_v<T, std::optional<ToonShading>>) {
            out.push_back({name + " on", nullptr, [get](KeepingDevice& d) { get(d) = ToonShading{}; }});
            AddWordChanges<ToonShading>(out, name, [get](KeepingDevice& d) -> ToonShading& {
                if (!get(d)) get(d) = ToonShading{};
                return *get(d);
            });
        } else if constexpr (IsArray<T>::value) {
            for (size_t i = 0; i < std::tuple_size_v<T>; ++i)
                AddChangesOf<typename T::value_type>(out, name + "[" + std::to_string(i) + "]",
                                                     [get, i](KeepingDevice& d) -> auto& { return get(d)[i]; });
        } else {
            AddWordChanges<T>(out, name, get);
        }
    }

    // The lowest bit of each word: a value a little off (a float the next one up), never out of range.
    template <class T, class Get>
    static void AddWordChanges(std::vector<Change>& out, const std::string& name, Get get) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
        for (size_t w = 0; w < sizeof(T) / 4; ++w)
            out.push_back({name + " word " + std::to_string(w), [get](KeepingDevice& d) { (void)get(d); },
                           [get, w](KeepingDevice& d) { reinterpret_cast<uint8_t*>(&get(d))[w * 4] ^= 1; }});
    }

    template <class T>
    struct IsArray : std::false_type {};
    template <class E, size_t N>
    struct IsArray<std::array<E, N>> : std::true_type {};
};

template <class T>
bool SameLive(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
inline bool SameLive(const std::optional<ToonShading>& a, const std::optional<ToonShading>& b) {
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(ToonShading)) == 0);
}
inline bool SameLive(const StageTexturePointers& a, const StageTexturePointers& b) { return a == b; }

// The fields in which two live states differ, by name.
std::string LiveDifference(const KeepingDevice::Live& a, const KeepingDevice::Live& b) {
    std::string out;
#define ROW_LIVE_DIFF(deviceType, stateType, name, when) \
    if (!SameLive(a.name, b.name)) out += #name " ";
    QZGPU_DRAW_STATE_FIELDS(ROW_LIVE_DIFF)
#undef ROW_LIVE_DIFF
    if (a.textureVersions != b.textureVersions) out += "texture pixels ";
    return out;
}

struct FlatQuad {
    FlatVertex v[4];
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
};

// The frame of the rows: a clear of the target and two textured, indexed quads in clip space (the
// transforms are the identity). The left one, over most of the target, is drawn under the change
// when one is given; the state is then put back for the right one, so drawing the left one again
// means putting its own state back.
constexpr float kRowLeftX = -1.0f;
void DrawRowFrame(KeepingDevice& d, const KeepingDevice::Change* change = nullptr) {
    const FlatQuad left{{{kRowLeftX, 1, 0.5f, ~0u, 0, 0}, {0.4f, 1, 0.5f, ~0u, 1, 0}, {0.4f, -1, 0.5f, ~0u, 1, 1}, {kRowLeftX, -1, 0.5f, ~0u, 0, 1}}};
    const FlatQuad right{{{0.4f, 1, 0.5f, ~0u, 0, 0}, {1, 1, 0.5f, ~0u, 1, 0}, {1, -1, 0.5f, ~0u, 1, 1}, {0.4f, -1, 0.5f, ~0u, 0, 1}}};
    ASSERT_EQ(d.BeginScene(), kOk);
    ASSERT_EQ(d.Clear(kClearTarget, 0xFF102030u, 1.0f), kOk);
    const KeepingDevice::Live base = d.Now();
    if (change) {
        change->change(d);
        d.MarkStateChanged();
    }
    ASSERT_EQ(d.DrawIndexedUser(PrimitiveType::TriangleList, kFormatColor2d, left.v, 4, left.indices, 6), kOk);
    if (change) d.Set(base);
    ASSERT_EQ(d.DrawIndexedUser(PrimitiveType::TriangleList, kFormatColor2d, right.v, 4, right.indices, 6), kOk);
    ASSERT_EQ(d.EndScene(), kOk);
    ASSERT_EQ(d.Present(), kOk);
}

}  // namespace frame_record_test

// Every field of the draw state, each render, sampler and stage state, each word of the others,
// changed alone for one draw of a frame of the same draws: that draw is drawn again under the state
// as set (put back from the record, as the state is another by then), and the frame after, the same
// again, draws nothing. The rows come from the one list of fields, so a field added to it has rows
// at once.
TEST(FrameRecordTest, EveryFieldChangedAloneDrawsItsDrawAgainUnderIt) {
    const std::vector<KeepingDevice::Change> changes = KeepingDevice::FieldChanges();
    ASSERT_GT(changes.size(), size_t(EnumIndex(RenderState::Count)));
    for (const KeepingDevice::Change& c : changes) {
        SCOPED_TRACE(c.name);
        KeepingDevice d;
        ASSERT_EQ(d.CreateTexture({4, 4, Format::A8R8G8B8, 0}, d.textureA), kOk);
        ASSERT_EQ(d.CreateTexture({4, 4, Format::A8R8G8B8, 0}, d.textureB), kOk);
        // The scissor counts while its test is on: on, round the whole target.
        ASSERT_EQ(d.SetRenderState(RenderState::ScissorTestEnable, 1), kOk);
        ASSERT_EQ(d.SetTexture(0, d.textureA), kOk);
        if (c.base) c.base(d);
        d.MarkStateChanged();
        for (int frame = 0; frame < 2; ++frame) DrawRowFrame(d);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        d.drawnUnder.clear();
        DrawRowFrame(d);
        ASSERT_TRUE(d.drawnUnder.empty()) << "the same frame again draws nothing";

        // The state the left quad is drawn under, as the change makes it.
        KeepingDevice probe;
        probe.textureA = d.textureA;
        probe.textureB = d.textureB;
        const KeepingDevice::Live base = d.Now();
        probe.Set(base);
        c.change(probe);
        const KeepingDevice::Live changed = probe.Now();
        ASSERT_NE(LiveDifference(changed, base), "") << "the change changes a field";

        d.drawnUnder.clear();
        DrawRowFrame(d, &c);
        size_t left = 0;
        for (const auto& [x, live] : d.drawnUnder) {
            if (x != kRowLeftX) continue;
            ++left;
            EXPECT_EQ(LiveDifference(live, changed), "");
        }
        EXPECT_EQ(left, 1u) << "the left quad is drawn again";
        d.drawnUnder.clear();
        DrawRowFrame(d, &c);
        EXPECT_TRUE(d.drawnUnder.empty()) << "the frame with the change again draws nothing";
    }
}

// A burst of small changes all over a frame of many draws: each rectangle would draw again every
// op that meets it, so the changed area never draws more ops than the frame has.
TEST(FrameRecordTest, AFrameCutIntoManyRectanglesNeverReplaysMoreThanTheWholeFrame) {
    struct Case {
        const char* name;
        int sprites, moved;
        int spacing = 32;  // between the sprites' places
    };
    for (const Case c : {Case{"a few sprites of many moved", 48, 4}, Case{"a burst over a frame of many draws", 48, 25},
                         Case{"a burst over a frame of few draws", 8, 8},
                         Case{"a burst far apart over a frame of few draws", 4, 4, 96}}) {
        SCOPED_TRACE(c.name);
        KeepingDevice d;
        int frame = 0;
        auto draw = [&] {
            ASSERT_EQ(d.BeginScene(), kOk);
            ASSERT_EQ(d.Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
            std::vector<PixelVertex> q;
            AddQuad(q, 0, 0, kFrameW, kFrameH);
            ASSERT_EQ(d.DrawUser(PrimitiveType::TriangleList, kFormatScreen, q.data(), 6), kOk);
            for (int k = 0; k < c.sprites; ++k) {
                // Sprites each inside a tile of its own, free tiles between two; the first `moved` of
                // them, spread over the target, move: each is a changed place of its own.
                const int columns = int(kFrameW) / c.spacing, spot = k * 29 % (columns * (int(kFrameH) / c.spacing));
                const float x = float(spot % columns * c.spacing) + 6 + (k < c.moved ? float(frame % 2) * 3 : 0),
                            y = float(spot / columns * c.spacing) + 6;
                q.clear();
                AddQuad(q, x, y, x + 4, y + 4);
                ASSERT_EQ(d.DrawUser(PrimitiveType::TriangleList, kFormatScreen, q.data(), 6), kOk);
            }
            ASSERT_EQ(d.EndScene(), kOk);
            ASSERT_EQ(d.Present(), kOk);
            ++frame;
        };
        draw();
        for (int k = 0; k < 4; ++k) {
            d.drawnUnder.clear();
            d.clearsDrawn = 0;
            draw();
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            EXPECT_FALSE(d.drawnUnder.empty()) << "frame " << frame;
            EXPECT_LE(d.drawnUnder.size() + d.clearsDrawn, size_t(c.sprites) + 2) << "frame " << frame;
        }
    }
}

// Changed places under layers over the whole target (as a menu's sea, shore and frame are) are
// drawn again apart, though every layer is drawn again in each: one box round them would draw those
// layers over all the pixels between. One box is drawn where it costs less, pixels times the ops
// that cover them with each op's own cost (a sprite's pieces round a small notch). Where the places
// would draw more ops than the frame has, or are more than a present shows apart, the merges that
// cost least are made: the pieces of a ship that change on rows of tiles of other spans join, not
// the ship and a gull far away. A box that meets another place takes it in: they never overlap.
TEST(FrameRecordTest, ChangedPlacesStayApartUnlessOneBoxRoundThemCostsLess) {
    constexpr int32_t kMenuW = 1024, kMenuH = 768;
    enum class Expect { Apart, OneBox, Whole, Shown };
    struct Case {
        const char* name;
        std::vector<std::vector<qzgpu::Rect>> movers;  // each a draw of its quads, moved 1 pixel right
        size_t stills;                                 // still sprites, as a menu's buttons and labels
        Expect expect;
        std::vector<qzgpu::Rect> untouched;
    };
    const qzgpu::Rect gap{400, 0, 800, kMenuH};
    const std::vector<qzgpu::Rect> ship = {{100, 400, 300, 470}}, gull = {{860, 200, 910, 230}};
    // Mast, sail, hull and keel, each within a row of tiles.
    const std::vector<qzgpu::Rect> shipInPieces = {
        {160, 386, 200, 398}, {130, 402, 240, 414}, {100, 418, 300, 430}, {150, 434, 260, 446}};
    std::vector<std::vector<qzgpu::Rect>> many;
    for (int32_t k = 0; k < 20; ++k) many.push_back({{40 + 200 * (k % 5), 40 + 180 * (k / 5), 50 + 200 * (k % 5), 50 + 180 * (k / 5)}});
    const std::vector<Case> cases = {
        {"a ship at the left, a gull far right", {ship, gull}, 12, Expect::Apart, {gap}},
        {"a ship in pieces at the left, a gull far right", {shipInPieces, gull}, 12, Expect::Apart, {gap}},
        {"a sprite's pieces round a notch", {{{64, 64, 112, 80}, {64, 80, 96, 96}}}, 12, Expect::OneBox, {{0, 0, 40, 40}}},
                // The box round the two small ones meets the long one between them.
        {"a long place between two small ones", {{{4, 4, 10, 10}}, {{4, 20, 106, 28}}, {{4, 36, 10, 42}}}, 12, Expect::Shown, {gap}},
        {"two far corners of a frame of few draws", {{{8, 8, 48, 24}}, {{960, 740, 1000, 760}}}, 0, Expect::Whole, {}},
        {"more places than a present shows apart", many, 100, Expect::Shown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = [&](float dx) {
            FrameRecord r;
            r.Start(kMenuW, kMenuH);
            r.UseState(PlainState());
            r.AddClear(kClearTarget, 0xFF000000u, 1.0f, qzgpu::Rect{0, 0, kMenuW, kMenuH});
            std::vector<std::vector<PixelVertex>> draws(3 + c.movers.size() + c.stills);
            for (size_t layer = 0; layer < 3; ++layer) AddQuad(draws[layer], 0, 0, kMenuW, kMenuH);
            for (size_t m = 0; m < c.movers.size(); ++m)
                for (const qzgpu::Rect& q : c.movers[m])
                    AddQuad(draws[3 + m], float(q.left) + dx, float(q.top), float(q.right) + dx, float(q.bottom));
            for (size_t k = 0; k < c.stills; ++k)
                AddQuad(draws[3 + c.movers.size() + k], 412, 250 + float(k % 12) * 40, 612, 280 + float(k % 12) * 40);
            for (const auto& d : draws) r.AddDraw(Call(d));
            return r;
        };
        const ChangedArea area = FindChangedArea(record(1), record(0));
        ASSERT_EQ(area.whole, c.expect == Expect::Whole);
        if (c.expect == Expect::OneBox) {
            EXPECT_EQ(area.rects.size(), 1u);
        }
        if (c.expect == Expect::Apart) {
            EXPECT_GE(area.rects.size(), c.movers.size());
        }
        EXPECT_LE(area.rects.size(), kMaxChangedRects);
        EXPECT_TRUE(Disjoint(area));
        for (const auto& mover : c.movers)
            for (const qzgpu::Rect& q : mover) EXPECT_TRUE(Covers(area, qzgpu::Rect{q.left, q.top, q.right + 1, q.bottom}));
        for (const qzgpu::Rect& r : c.untouched) EXPECT_FALSE(Touches(area, r)) << r.left << "," << r.top;
    }
}
