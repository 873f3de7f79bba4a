// The game object base: its starting values, what it reads from its element and its hit test.
#include "game/core/GameFixtures.h"
#include "game/core/data/data_ranges.h"
#include "game/core/level/TObject.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using OC50::TVec2;

namespace {

// A kind that records which of its setters ran.
class TestObject : public TObject {
public:
    int32_t GetType() override { return 5; }
    void Update(float) override {}
    void SetLayer(int32_t layer) override {
        ++setterCalls;
        TObject::SetLayer(layer);
    }
    void SetPosition(TVec2 position) override {
        ++setterCalls;
        TObject::SetPosition(position);
    }
    int setterCalls = 0;
};

} // namespace

TEST(GameObject, StartsEmptyAndKeepsItsFlags) {
    TestObject o;
    EXPECT_EQ(o.GetPosition(), TVec2(0, 0));
    EXPECT_EQ(o.GetOffset(), TVec2(0, 0));
    EXPECT_EQ(o.GetLayer(), 0);
    EXPECT_EQ(o.GetHighlightAlpha(), 0.0f);
    EXPECT_FALSE(o.IsDone());
    EXPECT_FALSE(o.IsLocked());
    EXPECT_EQ(o.GetIndex(), -1);
    EXPECT_TRUE(o.GetBoundingBox().GetPoints().empty());
    EXPECT_FALSE(o.HitTest(TVec2(0, 0)));
    o.Lock();
    EXPECT_TRUE(o.IsLocked());
    o.Unlock();
    EXPECT_FALSE(o.IsLocked());
    o.SetDone(true);
    EXPECT_TRUE(o.IsDone());
    o.SetOffset(TVec2(3, 4));
    o.GetPosition() = TVec2(1, 2);  // a reference to the member
    EXPECT_EQ(o.GetOffset(), TVec2(3, 4));
    EXPECT_EQ(o.GetPosition(), TVec2(1, 2));
    o.OnClick();
    o.InitFromLevel(nullptr);
}

TEST(GameObject, LoadFromXmlCases) {
    auto doc = qzgametest::LoadFixture("objects.xml");
    struct Case {
        const char* name;
        size_t points;
        float alpha;
        TVec2 position;
        int32_t layer;
    } cases[] = {
        {"full", 4, 0.5f, {100, 200}, 7},
        // Missing attributes overwrite what was set before; the polygon stays.
        {"bare", 3, 0, {0, 0}, 0},
        // Held to the layers data may give, not cut to the low 32 bits; "x" holds no number.
        {"huge_layer", 3, 0, {0, 0}, kMaxDataLayer},
        // A highlight alpha is held to 0..1.
        {"negative_layer", 3, 0, {0, 0}, -kMaxDataLayer},
        {"empty_bbox", 3, 0, {0, 0}, 0},
        {"triangle", 3, 0, {50, 50}, 0},
    };
    for (const Case& c : cases) {
        TestObject o;
        o.TObject::LoadFromXml(qzgametest::FixtureCase(*doc, "triangle"));
        o.GetPosition() = TVec2(9, 9);
        o.TObject::SetLayer(9);
        o.setterCalls = 0;
        o.LoadFromXml(qzgametest::FixtureCase(*doc, c.name));
        EXPECT_EQ(o.GetBoundingBox().GetPoints().size(), c.points) << c.name;
        EXPECT_EQ(o.GetHighlightAlpha(), c.alpha) << c.name;
        EXPECT_EQ(o.GetPosition(), c.position) << c.name;
        EXPECT_EQ(o.GetLayer(), c.layer) << c.name;
        // The members are written directly: a kind's setters do not run while it loads.
        EXPECT_EQ(o.setterCalls, 0) << c.name;
    }
    // A null element changes nothing.
    TestObject o;
    o.TObject::SetLayer(4);
    o.LoadFromXml(nullptr);
    EXPECT_EQ(o.GetLayer(), 4);
}

TEST(GameObject, HitTestAtItsPosition) {
    auto doc = qzgametest::LoadFixture("objects.xml");
    TestObject square;
    square.LoadFromXml(qzgametest::FixtureCase(*doc, "full"));
    square.SetOffset(TVec2(1000, 1000));  // not added
    struct Case {
        TVec2 point;
        bool hit;
    } cases[] = {{{105, 205}, true}, {{115, 205}, false}, {{110, 205}, false}, {{5, 5}, false}, {{1105, 1205}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(square.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    square.SetPosition(TVec2(0, 0));
    EXPECT_TRUE(square.HitTest(TVec2(5, 5)));

    TestObject triangle;
    triangle.LoadFromXml(qzgametest::FixtureCase(*doc, "triangle"));
    EXPECT_TRUE(triangle.HitTest(TVec2(58, 52)));
    EXPECT_FALSE(triangle.HitTest(TVec2(52, 58)));
    EXPECT_FALSE(triangle.HitTest(TVec2(70, 52)));

    TiXmlElement two("object");
    two.SetAttribute("bbox", "0,0;10,10");
    // Read-only, as the configuration lookups answer elements.
    const TiXmlElement* readOnly = &two;
    TestObject line;
    line.LoadFromXml(readOnly);
    line.InitFromLevel(readOnly);
    EXPECT_FALSE(line.HitTest(TVec2(5, 5)));
}
