// The game's attribute readers, its geometry and path helpers and its sprite helpers, without a
// GPU.
#include "game/core/GameFixtures.h"
#include "game/core/level/TBoundingBox.h"
#include "game/core/data/game_utils.h"

#include "core/render/RendererTestSupport.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using OC50::TColor;
using OC50::TPoint;
using OC50::TRect;
using OC50::TString;
using OC50::TVec2;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<std::string> Split(const char* text, const char* separator, bool removeBlank = false) {
    std::vector<TString> pieces;
    SplitString(TString(text), TString(separator), pieces, removeBlank);
    std::vector<std::string> out;
    for (const TString& p : pieces)
        out.emplace_back(p.CStr());
    return out;
}

class SizedTexture : public OC50::TTexture {
public:
    SizedTexture(uint32_t w, uint32_t h) : mW(w), mH(h) {}
    uint32_t GetWidth() override { return mW; }
    uint32_t GetHeight() override { return mH; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(OC50::TTextureSourceRect*, bool*) override { return false; }

private:
    uint32_t mW, mH;
};

} // namespace

TEST(GameUtils, NumberReadsUntilTheTextRunsOut) {
    // Each read in turn; the default (-7) shows where the text has no more numbers.
    struct Case {
        std::string text;
        std::vector<float> floats;
        std::vector<int32_t> ints;
    } cases[] = {
        {"", {-7}, {-7}},
        {"10 20", {10, 20, -7}, {10, 20, -7}},
        {"x=5;y=-3", {5, -3, -7}, {5, -3, -7}},
        {"255,128,0", {255, 128, 0, -7}, {255, 128, 0, -7}},
        // A run of signs alone reads 0; a run reads its leading number only.
        {"+-", {0, -7}, {0, -7}},
        {"--5", {0, -7}, {0, -7}},
        {"1-2", {1, -7}, {1, -7}},
        // The float set holds "e", the integer set does not.
        {"1e", {1, -7}, {1, -7}},
        {"1e99999", {kInf, -7}, {1, 99999, -7}},
        {"1.5e2, -3", {150, -3, -7}, {1, 5, 2, -3, -7}},
        // Integers saturate instead of keeping the low 32 bits.
        {"99999999999 -99999999999 4294967396", {1e11f, -1e11f, 4294967396.0f}, {INT_MAX, INT_MIN, INT_MAX}},
        {std::string(10000, ','), {-7}, {-7}},
        {"\xC3\xA9" "12\xE2\x82\xAC" "3", {12, 3, -7}, {12, 3, -7}},
    };
    for (const Case& c : cases) {
        TTextCursor floats{TString(c.text.c_str())};
        for (float expected : c.floats)
            EXPECT_EQ(ParseFloatToken(floats, -7), expected) << c.text.substr(0, 40);
        EXPECT_TRUE(floats.AtEnd());
        TTextCursor ints{TString(c.text.c_str())};
        for (int32_t expected : c.ints)
            EXPECT_EQ(ParseIntToken(ints, -7), expected) << c.text.substr(0, 40);
    }
    // The position counts characters and stops after the run; after the last number it is the end.
    TTextCursor cursor(TString("\xC3\xA9" "12, 3;"));
    EXPECT_EQ(ParseIntToken(cursor, 0), 12);
    EXPECT_EQ(cursor.GetPosition(), 3);
    EXPECT_EQ(ParseIntToken(cursor, 0), 3);
    EXPECT_EQ(cursor.GetPosition(), 6);
    EXPECT_EQ(ParseIntToken(cursor, -1), -1);
    EXPECT_EQ(cursor.GetPosition(), 7);
}

TEST(GameUtils, TypedParsers) {
    struct VecCase {
        const char* text;
        TVec2 expected;
    } vecs[] = {{"", {0, 0}}, {"7", {7, 0}}, {"1.5e2, -3", {150, -3}}, {"x", {0, 0}}, {"1e39,0", {kInf, 0}}};
    for (const VecCase& c : vecs)
        EXPECT_EQ(ParseVec2(TString(c.text)), c.expected) << c.text;

    const TRect fallback(0, 0, 100, 50);
    EXPECT_EQ(ParseIntRect(TString("10,20"), fallback), TRect(10, 20, 100, 50));
    EXPECT_EQ(ParseIntRect(TString("5"), fallback), TRect(5, 0, 100, 50));
    EXPECT_EQ(ParseIntRect(TString("1 2 3 4 5"), fallback), TRect(1, 2, 3, 4));
    EXPECT_EQ(ParseIntRect(TString("99999999999,0,0,-99999999999"), fallback), TRect(INT_MAX, 0, 0, INT_MIN));
    EXPECT_EQ(ParseIntPoint(TString("3"), TPoint(8, 9)), TPoint(3, 9));
    EXPECT_EQ(ParseIntPoint(TString(""), TPoint(8, 9)), TPoint(8, 9));

    struct ColorCase {
        const char* text;
        TColor expected;
    } colors[] = {
        {"255,0,0", {1, 0, 0, 1}},
        {"255,128,0", {1, 128 / 255.0f, 0, 1}},
        {"", {0, 0, 0, 1}},
        // Channels outside a byte are clamped: a negative one does not become a huge unsigned value.
        {"-5,300,99999999999,-1", {0, 1, 1, 0}},
        {"0,0,0,4294967296", {0, 0, 0, 1}},
    };
    for (const ColorCase& c : colors)
        EXPECT_EQ(ParseColor(TString(c.text)), c.expected) << c.text;
}

TEST(GameUtils, LerpAndPointOnSegment) {
    EXPECT_EQ(Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Lerp(2, 4, -1), 2.0f);
    EXPECT_EQ(Lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(Lerp(2, 4, kNaN), 2.0f);
    EXPECT_EQ(Lerp(2, 4, kInf), 4.0f);

    struct Case {
        TVec2 point, end, start;
        bool on;
    } cases[] = {
        {{5, 5}, {10, 10}, {0, 0}, true},
        {{11, 11}, {10, 10}, {0, 0}, false},
        {{0, 0}, {10, 10}, {0, 0}, true},
        {{-1, -1}, {10, 10}, {0, 0}, false},
        {{5, 6}, {10, 10}, {0, 0}, false},
        // Segments parallel to an axis hold no point by this test, even their own middle.
        {{5, 0}, {10, 0}, {0, 0}, false},
        {{0, 5}, {0, 10}, {0, 0}, false},
        {{0, 0}, {0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPointOnSegment(c.point, c.end, c.start), c.on) << c.point.x << "," << c.point.y;
}

TEST(GameUtils, BoundingBoxParse) {
    struct Case {
        const char* text;
        std::vector<TVec2> points;
    } cases[] = {
        // Three points, each followed by ";".
        {"0,0;10,0;10,10;", {{0, 0}, {10, 0}, {10, 10}}},
        {"0,0;10,0;10,10; ", {{0, 0}, {10, 0}, {10, 10}}},
        {"0,0;10,0;10,10;  ", {{0, 0}, {10, 0}, {10, 10}}},
        {" 0, 0 ; 10 ,0;10,10", {{0, 0}, {10, 0}, {10, 10}}},
        // An empty piece between separators, and a piece of one number, is a point at 0, 0.
        {"5,5;;6,6", {{5, 5}, {0, 0}, {6, 6}}},
        {"3", {{0, 0}}},
        // The piece before a lone ";" is one.
        {";", {{0, 0}}},
    };
    for (const Case& c : cases) {
        TBoundingBox box;
        box.Parse(TString(c.text));
        EXPECT_EQ(box.GetPoints(), c.points) << c.text;
    }
    TBoundingBox box;
    EXPECT_EQ(box.top + box.left + box.right + box.bottom, 0.0f);
    box.Parse(TString("0,0;10,0;10,10;"));
    EXPECT_EQ(box.top, 0.0f);
    EXPECT_EQ(box.left, 0.0f);
    EXPECT_EQ(box.right, 10.0f);
    EXPECT_EQ(box.bottom, 10.0f);
    box.Parse(TString());
    EXPECT_EQ(box.GetPoints().size(), 3u);
    box.Parse(TString("-4,7;2,-9"));
    EXPECT_EQ(box.top, -9.0f);
    EXPECT_EQ(box.left, -4.0f);
    EXPECT_EQ(box.right, 2.0f);
    EXPECT_EQ(box.bottom, 7.0f);
}

TEST(GameUtils, PointInPolygon) {
    struct Case {
        const char* polygon;
        TVec2 origin, point;
        bool inside;
    } cases[] = {
        {"0,0;10,0;10,10;0,10", {100, 100}, {105, 105}, true},
        {"0,0;10,0;10,10;0,10", {100, 100}, {115, 105}, false},
        // On the right edge: outside after the nudge; on the left edge: inside.
        {"0,0;10,0;10,10;0,10", {100, 100}, {110, 105}, false},
        {"0,0;10,0;10,10;0,10", {100, 100}, {100, 105}, true},
        // A triangle: inside it, and inside its rectangle but outside it.
        {"0,0;10,0;10,10;", {0, 0}, {8, 2}, true},
        {"0,0;10,0;10,10;", {0, 0}, {2, 8}, false},
        {"", {0, 0}, {0, 0}, false},
        {"5,5", {0, 0}, {5, 5}, false},
        {"0,0;10,10", {0, 0}, {5, 5}, false},
        {"0,0;0,0;0,0", {0, 0}, {0, 0}, false},
        {"0,0;10,0;10,0;10,10;0,10;0,10", {0, 0}, {5, 5}, true},
        // Flat: every point on one line.
        {"0,5;10,5;20,5", {0, 0}, {5, 5}, false},
        // A coordinate beyond float range reads infinite; the answer is defined.
        {"1e39,0;0,10;0,0", {0, 0}, {1, 1}, true},
    };
    for (const Case& c : cases) {
        TBoundingBox box;
        box.Parse(TString(c.polygon));
        EXPECT_EQ(PointInPolygon(c.point, c.origin, box), c.inside) << c.polygon << " at " << c.point.x << "," << c.point.y;
    }
}

TEST(GameUtils, SplitStringAndPaths) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("1,2;3,4", ";"), (V{"1,2", "3,4"}));
    EXPECT_EQ(Split("a;;b", ";"), (V{"a", "", "b"}));
    EXPECT_EQ(Split(";a;", ";"), (V{"", "a"}));
    EXPECT_EQ(Split(";;;", ";"), (V{"", "", ""}));
    EXPECT_EQ(Split("", ";"), V{});
    EXPECT_EQ(Split("abc", ";"), V{"abc"});
    EXPECT_EQ(Split("abc", ""), V{"abc"});
    EXPECT_EQ(Split("a::b::", "::"), (V{"a", "b"}));
    EXPECT_EQ(Split(" a; b c;d ", ";", true), (V{"a", "b c", "d"}));
    // Appends to what the list holds.
    std::vector<TString> out{TString("x")};
    SplitString(TString("y"), TString(";"), out, false);
    EXPECT_EQ(out.size(), 2u);

    struct PathCase {
        const char* path;
        const char* extension;
        const char* replaced;  // RemoveExtension with ".png"
        const char* removed;   // and with ""
    } paths[] = {
        {"buttons/ok.png", ".png", "buttons/ok.png", "buttons/ok"},
        {"config/sounds.xml", ".xml", "config/sounds.png", "config/sounds"},
        {"dir/", "", "dir/", "dir/"},
        {".xml", ".xml", ".png", ""},
        {"a.b/c", "", "a.b/c.png", "a.b/c"},
        {"a.tar.gz", ".gz", "a.tar.png", "a.tar"},
        {"", "", ".png", ""},
    };
    for (const PathCase& c : paths) {
        EXPECT_STREQ(GetExtension(TString(c.path)).CStr(), c.extension) << c.path;
        EXPECT_STREQ(RemoveExtension(TString(c.path), TString(".png")).CStr(), c.replaced) << c.path;
        EXPECT_STREQ(RemoveExtension(TString(c.path), TString()).CStr(), c.removed) << c.path;
    }
}

TEST(GameUtils, SpriteHelpersWriteOnlyTheirEntries) {
    OC50::TSpritePtr sprite = OC50::TSprite::Create(0);
    OC50::TMat3& m = sprite->GetDrawSpec().matrix;
    m = OC50::TMat3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    SetSpriteScale(sprite, 0.5f, 3.0f);
    SetSpritePosition(sprite, TVec2(-10, 20.5f));
    const OC50::TMat3 a(0.5f, 2, 3, 4, 3.0f, 6, -10, 20.5f, 9);
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(m[r].x, a[r].x) << r;
        EXPECT_EQ(m[r].y, a[r].y) << r;
        EXPECT_EQ(m[r].z, a[r].z) << r;
    }
    SetSpriteScale(sprite, 2.0f);
    SetSpritePosition(sprite, TPoint(INT_MAX, -3));
    EXPECT_EQ(m[0].x, 2.0f);
    EXPECT_EQ(m[1].y, 2.0f);
    EXPECT_EQ(m[2].x, 2147483648.0f);
    EXPECT_EQ(m[2].y, -3.0f);
    EXPECT_EQ(m[0].y, 2.0f);
    EXPECT_EQ(m[2].z, 9.0f);
    // A null sprite is ignored.
    SetSpriteScale(nullptr, 1.0f);
    SetSpritePosition(nullptr, TVec2());
    SetSpriteProgress(nullptr, 0.5f, true);
}

TEST(GameUtils, SpriteProgressCutsTheSourceRectangle) {
    struct Case {
        float fraction;
        bool horizontal;
        TRect expected;
    } cases[] = {
        {0.5f, true, {0, 0, 50, 20}},   {0.5f, false, {0, 0, 101, 10}}, {0.0f, true, {0, 0, 0, 20}},
        {1.0f, true, {0, 0, 101, 20}},  {-1.0f, true, {0, 0, 0, 20}},   {2.0f, false, {0, 0, 101, 20}},
        {kNaN, true, {0, 0, 0, 20}},    {kInf, true, {0, 0, 101, 20}},  {-kInf, false, {0, 0, 101, 0}},
        {0.999f, true, {0, 0, 100, 20}},
    };
    for (const Case& c : cases) {
        OC50::TSpritePtr sprite = OC50::TSprite::Create(0, std::make_shared<SizedTexture>(101, 20));
        SetSpriteProgress(sprite, c.fraction, c.horizontal);
        EXPECT_EQ(sprite->GetDrawSpec().sourceRect, c.expected) << c.fraction << " " << c.horizontal;
        // The caller turns the rectangle on.
        EXPECT_EQ(sprite->GetDrawSpec().flags, 0u);
    }
    // Without a texture the sprite stays as it was.
    OC50::TSpritePtr bare = OC50::TSprite::Create(0);
    bare->GetDrawSpec().sourceRect = TRect(1, 2, 3, 4);
    SetSpriteProgress(bare, 0.5f, true);
    EXPECT_EQ(bare->GetDrawSpec().sourceRect, TRect(1, 2, 3, 4));
    // The largest texture side is cut to the int range.
    OC50::TSpritePtr huge = OC50::TSprite::Create(0, std::make_shared<SizedTexture>(0xFFFFFFFFu, 4));
    SetSpriteProgress(huge, 1.0f, true);
    EXPECT_EQ(huge->GetDrawSpec().sourceRect, TRect(0, 0, INT_MAX, 4));
}

TEST(GameUtils, CreateTextSpriteFromAStyleElement) {
    auto doc = qzgametest::LoadFixture("text_style.xml");
    TiXmlElement* style = doc->RootElement()->FirstChildElement("style");
    ASSERT_NE(style, nullptr);
    OC50::TTextSpritePtr sprite =
        CreateTextSprite(style, OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetWidth(), 200u);
    EXPECT_EQ(sprite->GetHeight(), 60u);
    EXPECT_EQ(sprite->GetLayer(), 1);
    EXPECT_EQ(sprite->GetAlignment(), OC50::TTextSprite::kAlignCenter | OC50::TTextSprite::kAlignVCenter);
    EXPECT_EQ(sprite->GetDrawSpec().blendMode, 0);
    EXPECT_EQ(sprite->GetDrawSpec().matrix[2].x, 120.0f);
    EXPECT_EQ(sprite->GetDrawSpec().matrix[2].y, 40.0f);
    const OC50::TTextGraphic* text = sprite->GetTextGraphic();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetFontName().CStr(), "fonts/bold.mvec");
    EXPECT_EQ(text->GetFontSize(), 24);
    EXPECT_EQ(text->GetColor(), TColor(1, 200 / 255.0f, 40 / 255.0f, 1));
    // "line_padding" is the room between the lines, not the turn's alignment.
    EXPECT_EQ(text->GetPadding(), 3);
    EXPECT_EQ(text->GetRotationAlign(), 0);
    EXPECT_EQ(text->GetText(), TString());

    // Missing attributes: empty font, an empty box, black, at 0, 0; negative sides are no box and
    // no side is larger than the screen.
    TiXmlElement bare("style");
    bare.SetAttribute("w", "-5");
    bare.SetAttribute("h", "99999999999");
    OC50::TTextSpritePtr plain = CreateTextSprite(&bare, 0, OC50::TTextSprite::kAlignRight);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetWidth(), 0u);
    EXPECT_EQ(plain->GetHeight(), static_cast<uint32_t>(kTextBoxH));
    EXPECT_EQ(plain->GetAlignment(), OC50::TTextSprite::kAlignRight);
    EXPECT_EQ(plain->GetTextGraphic()->GetColor(), TColor(0, 0, 0, 1));
    EXPECT_EQ(plain->GetDrawSpec().matrix[2].x, 0.0f);

    // No element: no sprite, and a log line says why.
    qztest::RendererLog log;
    EXPECT_FALSE(CreateTextSprite(nullptr, 0, 0));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"ERROR: CreateTextSprite: no style element"});
}
