// The character base: the eight facing sectors with their exact bounds and mirrored sides, the
// four legs of the walking step (arriving, overshooting onto the target, turning at a point in
// the same frame), the empty route, the sprite's whole pixels, the shadow's configuration and a
// speed of no number.
#include "core/foundation/log.h"
#include "game/DrawnSprites.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/characters/TCharacter.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace charactertest {

using OC50::TVec2;

class Walker : public TCharacter {
public:
    int32_t GetType() override { return 99; }
    void Update(float seconds) override { Walk(seconds); }
    void UpdateAnimation() override { codes.push_back(GetDirectionCode()); }
    std::vector<int32_t> codes;
};

// A leg from the origin whose unit vector's y is exactly the value (searched among the x near
// the circle): the sector bounds are compared after the normalisation.
bool LegWithUnitY(float y, float sign, TVec2& leg) {
    float x = std::sqrt(1.0f - y * y);
    for (int step = 0; step < 4000; ++step) {
        const float tries[2] = {x + float(step) * 1e-7f, x - float(step) * 1e-7f};
        for (float candidate : tries) {
            TVec2 unit(sign * candidate, y);
            unit.Normalize();
            if (unit.y == y) {
                leg = TVec2(sign * candidate, y);
                return true;
            }
        }
    }
    return false;
}

class CharacterTest : public ::testing::Test {
protected:
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        TSpriteHolder::Destroy();
    }
};

TEST_F(CharacterTest, EachLegFacesOneOfEightSectors) {
    struct Case {
        const char* name;
        TVec2 leg;
        int32_t code;
    };
    const Case cases[] = {
        {"up", {0, -1}, 0},      {"up-right", {1, -1}, 1},  {"right", {1, 0}, 2},        {"down-right", {1, 1}, 3},
        {"down", {0, 5}, 4},     {"down-left", {-1, 1}, 5}, {"left", {-1, 0}, 6},        {"up-left", {-1, -1}, 7},
        {"none faces right", {0, 0}, 2}, {"steep left up is up", {-0.1f, -1}, 0},
        {"steep left down is down", {-0.1f, 1}, 4},
    };
    for (const Case& c : cases) {
        Walker walker;
        walker.SetDirection(TVec2(10, 10), TVec2(10, 10) + c.leg);
        EXPECT_EQ(c.code, walker.GetDirectionCode()) << c.name;
    }

    // On a bound the next sector down the list.
    struct Bound {
        float y;
        float sign;
        int32_t code;
    };
    const Bound bounds[] = {{-0.9238790273666382f, 1, 1}, {-0.38268300890922546f, 1, 2}, {0.38268300890922546f, 1, 3},
                            {0.9238790273666382f, 1, 4},  {-0.9238790273666382f, -1, 7}, {0.9238790273666382f, -1, 4}};
    for (const Bound& b : bounds) {
        TVec2 leg;
        ASSERT_TRUE(LegWithUnitY(b.y, b.sign, leg)) << b.y;
        Walker walker;
        walker.SetDirection(TVec2(0, 0), leg);
        EXPECT_EQ(b.code, walker.GetDirectionCode()) << b.y << " " << b.sign;
    }
}

TEST_F(CharacterTest, TheAnimationChangesOnlyWithTheCode) {
    Walker walker;
    walker.SetDirection(TVec2(0, 0), TVec2(0, 10));
    EXPECT_TRUE(walker.codes.empty()) << "down, as it started";
    walker.SetDirection(TVec2(0, 0), TVec2(10, 0));
    walker.SetDirection(TVec2(0, 0), TVec2(30, 1));
    walker.SetDirection(TVec2(0, 0), TVec2(-30, 1));
    EXPECT_EQ((std::vector<int32_t>{2, 6}), walker.codes);
    EXPECT_EQ(TVec2(-1, 0), TVec2(std::round(walker.GetDirection().x), std::round(walker.GetDirection().y)));
}

TEST_F(CharacterTest, EachLegArrivesWhenTheStepReachesOrPassesItsTarget) {
    struct Case {
        const char* name;
        TVec2 from, to;
        float seconds;
        TVec2 after;
        bool done;
    };
    // 100 px a second.
    const Case cases[] = {
        {"A, short of it", {0, 0}, {30, 40}, 0.25f, {15, 20}, false},
        {"A, passing it", {0, 0}, {30, 40}, 0.6f, {30, 40}, true},
        {"A, straight down", {0, 0}, {0, 40}, 0.5f, {0, 40}, true},
        {"B, right", {0, 0}, {40, 0}, 0.5f, {40, 0}, true},
        {"B, up-right, short", {0, 0}, {30, -40}, 0.1f, {6, -8}, false},
        {"C, up-left", {0, 0}, {-30, -40}, 1.0f, {-30, -40}, true},
        {"C, straight up", {0, 0}, {0, -40}, 0.2f, {0, -20}, false},
        {"D, down-left", {0, 0}, {-30, 40}, 0.5f, {-30, 40}, true},
        {"D, left, exactly there", {0, 0}, {-40, 0}, 0.4f, {-40, 0}, false},
    };
    for (const Case& c : cases) {
        Walker walker;
        walker.SetSpeed(100.0f);
        walker.SetPosition(c.from);
        walker.GetRoute().push_back(c.to);
        walker.SetDirection(c.from, c.to);
        const bool done = walker.Walk(c.seconds);
        EXPECT_EQ(c.done, done) << c.name;
        EXPECT_NEAR(c.after.x, walker.GetPosition().x, 1e-4f) << c.name;
        EXPECT_NEAR(c.after.y, walker.GetPosition().y, 1e-4f) << c.name;
    }
}

TEST_F(CharacterTest, AnOvershootEndsOnThePointAndTurnsInTheSameFrame) {
    Walker walker;
    walker.SetSpeed(100.0f);
    walker.SetPosition(TVec2(0, 0));
    // Standing on the first point: it is dropped without a move, and she turns to the next.
    walker.GetRoute() = {TVec2(0, 0), TVec2(50, 0), TVec2(50, -50)};
    EXPECT_FALSE(walker.Walk(1.0f));
    EXPECT_EQ(TVec2(0, 0), walker.GetPosition());
    EXPECT_EQ(TCharacter::kRight, walker.GetDirectionCode());
    // A step of 100 px reaches (50, 0) and stops there: the other 50 px are not carried on.
    EXPECT_FALSE(walker.Walk(1.0f));
    EXPECT_EQ(TVec2(50, 0), walker.GetPosition());
    EXPECT_EQ(TCharacter::kUp, walker.GetDirectionCode());
    EXPECT_EQ(1u, walker.GetRoute().size());
    EXPECT_TRUE(walker.Walk(1.0f));
    EXPECT_EQ(TVec2(50, -50), walker.GetPosition());
    EXPECT_EQ(TVec2(0, 0), walker.GetDirection());
    // With no route left every frame answers true and nothing moves.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(walker.Walk(1.0f));
    EXPECT_EQ(TVec2(50, -50), walker.GetPosition());
}

TEST_F(CharacterTest, TheSpriteStandsOnTheWholePixelTowardZero) {
    Walker walker;
    walker.SetPosition(TVec2(2.9f, -2.9f));
    const OC50::TMat3& m = walker.GetRootSprite()->GetDrawSpec().matrix;
    EXPECT_EQ(2.0f, m[2].x);
    EXPECT_EQ(-2.0f, m[2].y);
    EXPECT_EQ(TVec2(2.9f, -2.9f), walker.GetPosition());
    walker.SetPosition(TVec2(NAN, 3e38f));
    EXPECT_EQ(0.0f, m[2].x);
    EXPECT_EQ(float(INT32_MAX), m[2].y);
}

TEST_F(CharacterTest, TheShadowAndTheLayerComeFromTheConfiguration) {
    TiXmlDocument document;
    document.Parse(R"(<root position="10,20" layer="5" shadow_offset="3,36" shadow_layer="-1"/>)");
    Walker walker;
    // The shadow is drawn with the figure: the one child of its root.
    const std::vector<OC50::TSpritePtr> children = qzgametest::DrawnChildren(walker.GetRootSprite());
    ASSERT_EQ(1u, children.size());
    const OC50::TSpritePtr shadow = children.front();
    EXPECT_EQ(0, shadow->GetDrawSpec().blendMode);
    walker.LoadFromXml(document.RootElement());
    EXPECT_EQ((std::vector<OC50::TSpritePtr>{shadow}), qzgametest::DrawnChildren(walker.GetRootSprite()));
    EXPECT_EQ(-1, shadow->GetLayer());
    EXPECT_EQ(3.0f, shadow->GetDrawSpec().matrix[2].x);
    EXPECT_EQ(36.0f, shadow->GetDrawSpec().matrix[2].y);
    EXPECT_EQ(TVec2(10, 20), walker.GetPosition());
    walker.SetLayer(walker.GetLayer());
    EXPECT_EQ(5, walker.GetRootSprite()->GetLayer());
}

// Without a speed above 0 a character would stand on its way for good (and keep a guest or the
// level waiting): it reaches the route's end at once. Points of no number are passed over, and a
// leg of no length ends at once.
TEST_F(CharacterTest, WithoutASpeedACharacterArrivesAtOnceAndPointsOfNoNumberArePassedOver) {
    std::vector<std::string> warnings;
    OC50::SetLogObserver([&](const OC50::TString& line) { warnings.emplace_back(line.CStr()); });
    for (float speed : {NAN, INFINITY, -INFINITY, 0.0f, -5.0f}) {
        SCOPED_TRACE(speed);
        Walker walker;
        walker.SetSpeed(speed);
        EXPECT_FALSE(walker.GetSpeed() > 0.0f);
        walker.SetPosition(TVec2(1, 1));
        walker.GetRoute().push_back(TVec2(100, 1));
        walker.GetRoute().push_back(TVec2(100, 50));
        walker.SetDirection(TVec2(1, 1), TVec2(100, 1));
        EXPECT_TRUE(walker.Walk(0.5f));
        EXPECT_EQ(TVec2(100, 50), walker.GetPosition());
    }
    EXPECT_EQ(3u, warnings.size()) << "each speed of no number";
    OC50::SetLogObserver(nullptr);

    Walker walker;
    walker.SetSpeed(100.0f);
    walker.SetPosition(TVec2(0, 0));
    for (TVec2 point : {TVec2(NAN, 5), TVec2(10, 0), TVec2(INFINITY, 0), TVec2(10, 0), TVec2(10, 20)})
        walker.GetRoute().push_back(point);
    walker.SetDirection(TVec2(0, 0), TVec2(NAN, 5));
    int steps = 0;
    while (!walker.Walk(0.05f) && steps < 100)
        ++steps;
    EXPECT_EQ(TVec2(10, 20), walker.GetPosition());
    EXPECT_LT(steps, 10) << "the twice-listed point is a leg of no length";
}

} // namespace charactertest
