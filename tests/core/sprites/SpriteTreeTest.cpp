// The sprite tree without a GPU: draw specs, child order, tree edits while drawing, bounds and the
// live-sprite count.
#include "core/render/RendererTestSupport.h"
#include "core/shell/TSettings.h"
#include "core/sprites/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace OC50;
using spritetest::DrawLog;
using spritetest::HookSprite;
using spritetest::Names;
using spritetest::RecordingTexture;
using Strings = std::vector<std::string>;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using spritetest::Root;

bool SameMatrix(const TMat3& a, const TMat3& b) {
    for (size_t r = 0; r < 3; ++r)
        if (a[r].x != b[r].x || a[r].y != b[r].y || a[r].z != b[r].z) return false;
    return true;
}

class SpriteTree : public testing::Test {
protected:
    std::shared_ptr<RecordingTexture> Tex(const std::string& name, uint32_t w = 10, uint32_t h = 10) {
        return std::make_shared<RecordingTexture>(name, log, w, h);
    }
    TSpritePtr Sprite(const std::string& name, int32_t layer) { return TSprite::Create(layer, Tex(name)); }

    DrawLog log;
    qztest::RendererLog engineLog;
};

}  // namespace

TEST(DrawSpec, ConstructorMatrices) {
    struct Case {
        float scale;
        float linear;  // the diagonal of the linear part
    } cases[] = {{1.0f, 1.0f}, {2.0f, 2.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        const TDrawSpec drawState(TVec2(10, 20), 0.5f, c.scale, 3);
        EXPECT_TRUE(SameMatrix(drawState.matrix, TMat3(c.linear, 0, 0, 0, c.linear, 0, 10, 20, 1))) << c.scale;
        EXPECT_EQ(drawState.alpha, 0.5f);
        EXPECT_EQ(drawState.flags, 3u);
        EXPECT_EQ(drawState.blendMode, -1);
        EXPECT_EQ(drawState.sourceRect, TRect());
        EXPECT_EQ(drawState.offset.x, 0.0f);
        EXPECT_EQ(drawState.color.r + drawState.color.g + drawState.color.b + drawState.color.a, 4.0f);
    }
    // A NaN scale counts as a change: the linear part goes NaN, the translation stays.
    const TDrawSpec nan(TVec2(10, 20), 1, kNaN, 0);
    EXPECT_TRUE(std::isnan(nan.matrix[0].x) && std::isnan(nan.matrix[1].y));
    EXPECT_EQ(nan.matrix[2].x, 10.0f);
    EXPECT_EQ(nan.matrix[2].y, 20.0f);
}

TEST(DrawSpec, CombineRules) {
    struct Case {
        uint32_t child, parent, flags;
        int childBlend, parentBlend, blend;
    } cases[] = {
        {1, 1, 0, -1, 2, 2},       // two horizontal flips cancel; the parent's mode reaches a -1 child
        {1, 0, 1, 3, 2, 3},        // the child's own mode wins
        {0, 3, 3, -1, -1, -1},     // both flips pass down
        {2, 1, 3, 0, -1, 0},       // mode 0 is a mode of its own, not "keep"
        {0, 0x3C, 0, -1, 6, 6},    // flag bits 4 and up stay the node's own
        {0x3C, 0, 0x3C, -1, -1, -1},
    };
    for (const Case& c : cases) {
        TDrawSpec child(TVec2(0, 0), 1, 1, c.child), parent(TVec2(0, 0), 1, 1, c.parent);
        child.blendMode = c.childBlend;
        parent.blendMode = c.parentBlend;
        const TDrawSpec out = child.Combine(parent);
        EXPECT_EQ(out.flags, c.flags) << c.child << " under " << c.parent;
        EXPECT_EQ(out.blendMode, c.blend) << c.childBlend << " under " << c.parentBlend;
    }

    // The child's transform applies first; alphas multiply; offset, colour and source rectangle
    // stay the child's.
    TDrawSpec child(TVec2(10, 0), 0.5f, 2.0f, TDrawSpec::kDrawSourceRect);
    child.color = TColor(1, 0, 0, 1);
    child.offset = TVec2(3, 4);
    child.sourceRect = TRect(1, 2, 3, 4);
    TDrawSpec parent(TVec2(100, 50), 0.5f, 1.0f, 0);
    parent.matrix.Rotate(1.5707964f);
    parent.matrix[2].x = 100;
    parent.matrix[2].y = 50;
    parent.color = TColor(0, 0, 1, 0.25f);
    parent.offset = TVec2(7, 7);
    parent.sourceRect = TRect(9, 9, 9, 9);
    const TDrawSpec out = child.Combine(parent);
    const TVec2 p = TVec2(1, 0) * out.matrix;  // (1,0) -> scaled 2, moved 10 -> (12,0) -> turned -> (0,12) + (100,50)
    EXPECT_NEAR(p.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p.y, 62.0f, 1e-4f);
    EXPECT_EQ(out.alpha, 0.25f);
    EXPECT_EQ(out.color.r, 1.0f);
    EXPECT_EQ(out.color.b, 0.0f);
    EXPECT_EQ(out.color.a, 1.0f);
    EXPECT_EQ(out.offset.x, 3.0f);
    EXPECT_EQ(out.sourceRect, TRect(1, 2, 3, 4));
}

TEST_F(SpriteTree, DrawOrderFollowsLayers) {
    struct Case {
        const char* what;
        std::vector<int32_t> layers;  // children a, b, c ... in the order added
        bool noSort;
        Strings order;
    } cases[] = {
        {"sorted", {3, -2, 0}, false, {"c1", "p", "c2", "c0"}},
        {"equal layers keep their order", {1, 1}, false, {"p", "c0", "c1"}},
        {"unsorted: the walk stops at the first child", {0, -1}, true, {"p", "c0", "c1"}},
        {"unsorted negatives in front", {-1, -3, 2, -2}, true, {"c0", "c1", "p", "c2", "c3"}},
        {"extreme layers", {INT_MAX, INT_MIN, 0}, false, {"c1", "p", "c2", "c0"}},
    };
    for (const Case& c : cases) {
        log.clear();
        TSpritePtr parent = Sprite("p", 0);
        for (size_t i = 0; i < c.layers.size(); ++i)
            parent->AddChild(Sprite("c" + std::to_string(i), c.layers[i]), c.noSort);
        parent->Draw(Root(), -1);
        EXPECT_EQ(Names(log), c.order) << c.what;
    }
}

TEST_F(SpriteTree, DepthVisibilityAndSetLayer) {
    TSpritePtr root = Sprite("root", 0);
    TSpritePtr mid = Sprite("mid", -1);
    TSpritePtr leaf = Sprite("leaf", 1);
    root->AddChild(mid);
    mid->AddChild(leaf);
    const struct {
        int32_t depth;
        Strings order;
    } depths[] = {{0, {"root"}}, {1, {"mid", "root"}}, {-1, {"mid", "leaf", "root"}}, {-1000, {"mid", "leaf", "root"}},
                  {INT_MIN, {"mid", "leaf", "root"}}, {INT_MAX, {"mid", "leaf", "root"}}};
    for (const auto& d : depths) {
        log.clear();
        root->Draw(Root(), d.depth);
        EXPECT_EQ(Names(log), d.order) << d.depth;
    }

    log.clear();
    mid->SetVisible(false);
    root->Draw(Root(), -1);
    EXPECT_EQ(Names(log), Strings({"root"}));
    mid->SetVisible(true);

    // A new layer re-sorts the parent, unless asked not to; the same layer changes nothing.
    TSpritePtr other = Sprite("other", 0);
    root->AddChild(other);
    mid->SetLayer(5, true);
    log.clear();
    root->Draw(Root(), 1);
    EXPECT_EQ(Names(log), Strings({"root", "mid", "other"}));
    root->SortChildren();
    log.clear();
    root->Draw(Root(), 1);
    EXPECT_EQ(Names(log), Strings({"root", "other", "mid"}));
    other->SetLayer(-1);
    log.clear();
    root->Draw(Root(), 1);
    EXPECT_EQ(Names(log), Strings({"other", "root", "mid"}));
    TSpritePtr lone = Sprite("lone", 0);
    lone->SetLayer(7);  // a root only stores it
    EXPECT_EQ(lone->GetLayer(), 7);
}

TEST_F(SpriteTree, AddRemoveAndMove) {
    TSpritePtr a = Sprite("a", 0), b = Sprite("b", 0);
    TSpritePtr x = Sprite("x", 2), y = Sprite("y", 1);
    a->AddChild(x, true);
    a->AddChild(y, true);
    // Adding a child again changes nothing and does not sort.
    a->AddChild(x);
    a->AddChild(x);
    a->Draw(Root(), -1);
    EXPECT_EQ(Names(log), Strings({"a", "x", "y"}));
    // Moving to another parent takes it from the first.
    b->AddChild(x);
    EXPECT_EQ(x->GetParent(), b.get());
    log.clear();
    a->Draw(Root(), -1);
    b->Draw(Root(), -1);
    EXPECT_EQ(Names(log), Strings({"a", "y", "b", "x"}));

    EXPECT_FALSE(a->RemoveChild(x));
    EXPECT_FALSE(a->RemoveChild(nullptr));
    EXPECT_TRUE(b->RemoveChild(x));
    EXPECT_EQ(x->GetParent(), nullptr);
    EXPECT_FALSE(b->RemoveChild(x));

    // A parent that dies leaves its children without a parent.
    a.reset();
    EXPECT_EQ(y->GetParent(), nullptr);
}

TEST_F(SpriteTree, CyclesAreRefused) {
    TSpritePtr top = Sprite("top", 0), mid = Sprite("mid", 0), low = Sprite("low", 0);
    top->AddChild(mid);
    mid->AddChild(low);
    engineLog.Take();
    low->AddChild(top);
    low->AddChild(mid);
    low->AddChild(low);
    low->AddChild(nullptr);
    const std::vector<std::string> lines = engineLog.Take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ERROR: TSprite::AddChild refused a sprite that is this one or one of its parents");
    EXPECT_EQ(lines[3], "ERROR: TSprite::AddChild was given no sprite");
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(mid->GetParent(), top.get());
    EXPECT_EQ(low->GetParent(), mid.get());
    top->Draw(Root(), -1);
    EXPECT_EQ(Names(log), Strings({"top", "mid", "low"}));
}

TEST_F(SpriteTree, DrawsThatChangeTheTree) {
    // Each case builds parent p with children a (layer -1), h (the hook sprite, layer 0), b (1) and
    // c (2) under a grandparent g; the hook runs when h draws its own image. Only the lists hold a,
    // b and c.
    using Hook = std::function<void(TSpritePtr& g, TSpritePtr& p, std::shared_ptr<HookSprite>& h, TSpritePtr b)>;
    struct Case {
        const char* what;
        Hook hook;
        Strings order;
    } cases[] = {
        {"h removes itself", [](TSpritePtr&, TSpritePtr& p, auto& h, TSpritePtr) { p->RemoveChild(h); },
         {"g", "a", "p", "h", "b", "c"}},
        {"h removes and frees the next sibling", [](TSpritePtr&, TSpritePtr& p, auto&, TSpritePtr b) { p->RemoveChild(b); },
         {"g", "a", "p", "h", "c"}},
        {"h removes its parent from the tree, dropping every other hold on it",
         [](TSpritePtr& g, TSpritePtr& p, auto&, TSpritePtr) {
             g->RemoveChild(p);
             p.reset();
         },
         {"g", "a", "p", "h", "b", "c"}},
        {"h is dropped everywhere while it draws",
         [](TSpritePtr&, TSpritePtr& p, auto& h, TSpritePtr) {
             p->RemoveChild(h);
             h.reset();
         },
         {"g", "a", "p", "h", "b", "c"}},
        {"h takes itself and the next sibling out and drops itself",
         [](TSpritePtr&, TSpritePtr& p, auto& h, TSpritePtr b) {
             p->RemoveChild(b);
             p->RemoveChild(h);
             h.reset();
         },
         {"g", "a", "p", "h", "c"}},
        // The walk stands on h, which the sort moves to the back: the rest waits for the next frame.
        {"h re-sorts its parent", [](TSpritePtr&, TSpritePtr&, auto& h, TSpritePtr) { h->SetLayer(9); },
         {"g", "a", "p", "h"}},
        {"h adds a child to its parent", [](TSpritePtr&, TSpritePtr& p, auto&, TSpritePtr) { p->AddChild(TSprite::Create(5)); },
         {"g", "a", "p", "h", "b", "c"}},
    };
    for (const Case& c : cases) {
        log.clear();
        TSpritePtr g = Sprite("g", 0);
        TSpritePtr p = Sprite("p", 0);
        std::shared_ptr<HookSprite> h = HookSprite::Make(0, Tex("h"));
        g->AddChild(p);
        std::weak_ptr<TSprite> b;
        {
            TSpritePtr a = Sprite("a", -1), bb = Sprite("b", 1), cc = Sprite("c", 2);
            for (const TSpritePtr& s : {a, TSpritePtr(h), bb, cc}) p->AddChild(s);
            b = bb;
        }
        h->hook = [&] { c.hook(g, p, h, b.lock()); };
        g->Draw(Root(), -1);
        EXPECT_EQ(Names(log), c.order) << c.what;
        // The tree left behind still draws whole.
        log.clear();
        g->Draw(Root(), -1);
        EXPECT_FALSE(log.empty()) << c.what;
    }
}

TEST_F(SpriteTree, Bounds) {
    // A 10 x 20 image centred on its place, a child 4 x 4 anchored at its top-left corner.
    TSpritePtr parent = TSprite::Create(0, Tex("p", 10, 20));
    parent->GetDrawSpec() = TDrawSpec(TVec2(100, 50), 1, 1, 0);
    TSpritePtr child = TSprite::Create(1, Tex("c", 4, 4));
    child->GetDrawSpec().flags = TDrawSpec::kDrawPivotOffset;
    child->GetDrawSpec().matrix[2].x = 20;
    parent->AddChild(child);
    EXPECT_EQ(parent->GetBounds(Root(), -1), TRect(95, 40, 124, 60));
    EXPECT_EQ(parent->GetBounds(Root(), 0), TRect(95, 40, 105, 60));
    // Hidden parts count.
    child->SetVisible(false);
    EXPECT_EQ(parent->GetBounds(Root(), -1), TRect(95, 40, 124, 60));
    // The parent's draw state carries the child along: scaled by 2 around the root's place.
    EXPECT_EQ(parent->GetBounds(TDrawSpec(TVec2(0, 0), 1, 2, 0), -1), TRect(190, 80, 248, 120));
    // No texture, no children: the empty rectangle; with a child only the child's.
    EXPECT_EQ(TSprite::Create(0)->GetBounds(Root(), -1), kEmptySpriteBounds);
    TSpritePtr holder = TSprite::Create(0);
    holder->AddChild(TSprite::Create(0, Tex("x", 4, 4)));
    EXPECT_EQ(holder->GetBounds(Root(), -1), TRect(-2, -2, 2, 2));
    EXPECT_EQ(holder->GetBounds(Root(), 0), kEmptySpriteBounds);

    // Scale 0 collapses to a point; NaN corners read 0; huge and infinite corners saturate.
    struct Case {
        float scale, x;
        TRect bounds;
    } cases[] = {
        {0.0f, 7.0f, TRect(7, 0, 7, 0)},
        {kNaN, 0.0f, TRect(0, 0, 0, 0)},
        {1e20f, 0.0f, TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX)},
        {kInf, 0.0f, TRect(0, 0, 0, 0)},  // 0 x infinity is NaN off the diagonal
        {1.0f, 3e9f, TRect(INT_MAX, -5, INT_MAX, 5)},
        {1.0f, kInf, TRect(0, -5, 0, 5)},  // the full product meets 0 x infinity too
    };
    for (const Case& c : cases) {
        TSpritePtr s = TSprite::Create(0, Tex("s"));
        EXPECT_EQ(s->GetBounds(TDrawSpec(TVec2(c.x, 0), 1, c.scale, 0), -1), c.bounds) << c.scale << " " << c.x;
    }
}

TEST_F(SpriteTree, BoundsOnlyHitTests) {
    TSpritePtr s = TSprite::Create(0, Tex("s", 10, 10));
    s->GetDrawSpec().matrix[2] = TVec3(50, 50, 1);  // bounds (45, 45, 55, 55)
    struct Case {
        TPoint point;
        bool hit;
    } cases[] = {{{45, 45}, true}, {{54, 54}, true}, {{55, 50}, false}, {{50, 55}, false}, {{44, 50}, false},
                 {{INT_MIN, INT_MIN}, false}, {{INT_MAX, INT_MAX}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(s->HitTest(c.point, Root(), -1, -1), c.hit) << c.point.x << "," << c.point.y;
    s->SetVisible(false);
    EXPECT_FALSE(s->HitTest(TPoint(50, 50), Root(), -1, -1));
    EXPECT_FALSE(TSprite::Create(0)->HitTest(TPoint(0, 0), Root(), -1, -1));
    // Only the sprite's own image at depth 0.
    TSpritePtr holder = TSprite::Create(0);
    holder->AddChild(TSprite::Create(0, Tex("x", 4, 4)));
    EXPECT_TRUE(holder->HitTest(TPoint(0, 0), Root(), -1, -1));
    EXPECT_FALSE(holder->HitTest(TPoint(0, 0), Root(), -1, 0));
    EXPECT_EQ(log.size(), 0u);  // a bounds test never draws
}

TEST_F(SpriteTree, ClassIdentity) {
    TSpritePtr s = TSprite::Create(0);
    EXPECT_STREQ(s->GetClassName(), "TSprite");
    EXPECT_TRUE(s->IsKindOf(TSprite::ClassId()));
    EXPECT_TRUE(s->IsA(TSprite::ClassId()));
    EXPECT_FALSE(s->IsKindOf(TTexture::ClassId()));
    EXPECT_EQ(s->GetTexture(), nullptr);
    auto t = Tex("t");
    s->SetTexture(t);
    EXPECT_EQ(s->GetTexture(), t);
    s->SetTexture(nullptr);
    EXPECT_EQ(s->GetTexture(), nullptr);
}

TEST(SpriteCount, WrittenOnEveryChange) {
    ASSERT_EQ(TSprite::GetLiveCount(), 0);
    std::vector<std::string> written;
    TSpritePtr a = TSprite::Create(0);
    written.push_back(TSettings::GetSetting("current_sprite_count").CStr());
    {
        TSpritePtr b = TSprite::Create(0);
        written.push_back(TSettings::GetSetting("current_sprite_count").CStr());
    }
    written.push_back(TSettings::GetSetting("current_sprite_count").CStr());
    EXPECT_EQ(written, Strings({"1", "2", "1"}));
    a.reset();
    EXPECT_EQ(TSettings::GetSetting("current_sprite_count"), TString("0"));
}
