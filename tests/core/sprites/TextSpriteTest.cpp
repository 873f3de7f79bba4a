// The text sprite without a GPU: alignment and its offset, what Create hands to the text graphic,
// bounds that know only the texture and the children, and the turn handed to the text.
#include "core/render/TTextGraphic.h"
#include "core/sprites/SpriteTestSupport.h"
#include "core/sprites/TTextSprite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace OC50;
using spritetest::DrawLog;
using spritetest::Names;
using spritetest::RecordingTexture;

namespace {

using spritetest::Root;

}  // namespace

// The expected offsets are fractions of the 200 x 50 box: flag 1 gives half the width, 2 the full
// width, 4 half the height, 8 the full height. So 1 | 8 gives (100, 50). Flag 4 wins over 8, which
// is why 12 gives 25, and 0x10 moves nothing.
TEST(TextSprite, AlignmentOffsets) {
    struct Case {
        uint32_t flags;
        float x, y;
    } cases[] = {
        {0, 0, 0},      {1, 100, 0},    {2, 200, 0},   {3, 100, 0},  // bit 1 wins over bit 2
        {4, 0, 25},     {8, 0, 50},     {12, 0, 25},   {1 | 8, 100, 50},
        {2 | 4, 200, 25}, {0x10, 0, 0}, {0xFFFFFFFF, 100, 25},
    };
    TTextSprite sprite(200, 50, 0);
    for (const Case& c : cases) {
        sprite.SetAlignment(c.flags);
        // The flags read back unchanged, even bits that do not affect the offset, and the text
        // graphic must hold the same value as the sprite.
        EXPECT_EQ(sprite.GetAlignment(), c.flags);
        EXPECT_EQ(sprite.GetTextGraphic()->GetAlignment(), c.flags);
        EXPECT_EQ(sprite.GetAlignmentOffset().x, c.x) << c.flags;
        EXPECT_EQ(sprite.GetAlignmentOffset().y, c.y) << c.flags;
    }
    sprite.SetAlignment(1);
    // The new flag joins the ones already set, 1 and 4 making 5, and the offset has to follow at
    // once: half of both sides, (100, 25).
    sprite.AddFlags(4);
    EXPECT_EQ(sprite.GetAlignment(), 5u);
    EXPECT_EQ(sprite.GetAlignmentOffset().x, 100.0f);
    EXPECT_EQ(sprite.GetAlignmentOffset().y, 25.0f);
    // Sides are unsigned: the largest box still gives a positive offset.
    TTextSprite huge(0xFFFFFFFFu, 70000, 0);
    huge.SetAlignment(2 | 8);
    // A float has 24 significant bits, so 4294967295 rounds up to 2^32. Read as a signed int, the
    // width would be -1. The height of 70000 would not fit in 16 bits.
    EXPECT_EQ(huge.GetAlignmentOffset().x, 4294967296.0f);
    EXPECT_EQ(huge.GetAlignmentOffset().y, 70000.0f);
}

TEST(TextSprite, CreateHandsItsSettingsToTheTextGraphic) {
    TTextSprite plain(30, 20, 0);
    const TTextGraphic* graphic = plain.GetTextGraphic();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->GetText(), TString());
    EXPECT_EQ(graphic->GetFontSize(), 10);
    EXPECT_EQ(graphic->GetWidth(), 30);
    EXPECT_EQ(graphic->GetHeight(), 20);
    EXPECT_EQ(graphic->GetColor().r + graphic->GetColor().g + graphic->GetColor().b, 0.0f);
    EXPECT_EQ(graphic->GetColor().a, 1.0f);
    // Kept for comparison: Create with a default-constructed font name must leave the font that
    // the constructor chose.
    const TString constructedFont = graphic->GetFontName();

    const TColor red(1, 0, 0, 0.5f);
    TTextSpritePtr made = TTextSprite::Create(30, 20, 0, TString(), 14, red, 3);
    EXPECT_EQ(made->GetLayer(), 3);
    EXPECT_EQ(made->GetAlignment(), 0u);
    EXPECT_EQ(made->GetTextGraphic()->GetAlignment(), 0u);
    EXPECT_EQ(made->GetTextGraphic()->GetFontName(), constructedFont);
    EXPECT_EQ(made->GetTextGraphic()->GetFontSize(), 14);
    EXPECT_EQ(made->GetTextGraphic()->GetColor().r, 1.0f);
    EXPECT_EQ(made->GetTextGraphic()->GetColor().a, 0.5f);

    // Half of each side of the 30 x 20 box gives the offset (15, 10) checked below.
    TTextSpritePtr named = TTextSprite::Create(30, 20, 1 | 4, TString("fonts/bold.mvec"), -3, red, 0);
    EXPECT_EQ(named->GetTextGraphic()->GetFontName(), TString("fonts/bold.mvec"));
    EXPECT_EQ(named->GetAlignmentOffset().x, 15.0f);
    EXPECT_EQ(named->GetAlignmentOffset().y, 10.0f);

    // The sprite's setters are checked through the text graphic, since that is where the values
    // have to arrive.
    named->SetText(TString("Hello"));
    named->SetRotationAlign(2);
    named->SetPadding(7);
    EXPECT_EQ(named->GetTextGraphic()->GetText(), TString("Hello"));
    EXPECT_EQ(named->GetTextGraphic()->GetRotationAlign(), 2);
    EXPECT_EQ(named->GetTextGraphic()->GetPadding(), 7);

    EXPECT_STREQ(named->GetClassName(), "TTextSprite");
    EXPECT_TRUE(named->IsKindOf(TTextSprite::ClassId()));
    EXPECT_TRUE(named->IsKindOf(TSprite::ClassId()));
    // IsA accepts the base class too, so it cannot serve as a test for the exact class.
    EXPECT_TRUE(named->IsA(TSprite::ClassId()));
    EXPECT_FALSE(TSprite::Create(0)->IsKindOf(TTextSprite::ClassId()));
}

TEST(TextSprite, BoundsKnowTheTextureAndChildrenOnly) {
    DrawLog log;
    TTextSpritePtr sprite = TTextSprite::Create(300, 100, 0, TString(), 10, TColor(0, 0, 0, 1), 0);
    sprite->SetText(TString("Some text that is drawn but never measured"));
    sprite->GetDrawSpec().matrix[2] = TVec3(50, 40, 1);
    // Without a texture: empty, so never hit, hidden or not, whatever the threshold.
    EXPECT_EQ(sprite->GetBounds(Root(), -1), kEmptySpriteBounds);
    EXPECT_FALSE(sprite->HitTest(TPoint(50, 40), Root(), -1, -1));

    // With flags 0 the 20 x 10 image is centred on (50, 40), giving (40, 35, 60, 45). With the
    // pivot flag its corner lies at the place minus the offset: 50 - 2 = 48 and 40 - 3 = 37. A
    // source rectangle replaces the texture's size, so 4 x 6 gives (48, 37, 52, 43).
    sprite->SetTexture(std::make_shared<RecordingTexture>("t", log, 20, 10));
    struct Case {
        uint32_t flags;
        TVec2 offset;
        TRect source;
        TRect bounds;
    } cases[] = {
        {0, TVec2(), TRect(), TRect(40, 35, 60, 45)},
        {TDrawSpec::kDrawPivotOffset, TVec2(2, 3), TRect(), TRect(48, 37, 68, 47)},
        {TDrawSpec::kDrawSourceRect, TVec2(), TRect(0, 0, 4, 6), TRect(48, 37, 52, 43)},
        // Flips and a stored turn are not applied to the box.
        {TDrawSpec::kDrawFlipHorizontal | TDrawSpec::kDrawSourceRotated | TDrawSpec::kDrawSourceRect, TVec2(),
         TRect(0, 0, 4, 6), TRect(48, 37, 52, 43)},
    };
    for (const Case& c : cases) {
        sprite->GetDrawSpec().flags = c.flags;
        sprite->GetDrawSpec().offset = c.offset;
        sprite->GetDrawSpec().sourceRect = c.source;
        EXPECT_EQ(sprite->GetBounds(Root(), -1), c.bounds) << c.flags;
    }
    // The last case's source rectangle is still stored, but without its flag it has no effect, so
    // the box is (40, 35, 60, 45) again.
    sprite->GetDrawSpec().flags = 0;
    // Unlike a plain TSprite, a hidden text sprite can still be hit. The threshold makes no
    // difference either; the left and top edges count as inside and the right edge does not.
    sprite->SetVisible(false);
    for (int32_t threshold : {-1, 0, 128, 255, 300}) {
        EXPECT_TRUE(sprite->HitTest(TPoint(40, 35), Root(), threshold, -1)) << threshold;
        EXPECT_FALSE(sprite->HitTest(TPoint(60, 40), Root(), threshold, -1)) << threshold;
    }
    // Children count unless depth is 0; NaN places saturate.
    TSpritePtr child = TSprite::Create(0, std::make_shared<RecordingTexture>("c", log, 4, 4));
    // The child's place is relative to the sprite: (100, 0) lands on (150, 40), so its 4 x 4 image
    // covers (148, 38, 152, 42) and stretches the union to x = 152.
    child->GetDrawSpec().matrix[2] = TVec3(100, 0, 1);
    sprite->AddChild(child);
    EXPECT_EQ(sprite->GetBounds(Root(), -1), TRect(40, 35, 152, 45));
    EXPECT_EQ(sprite->GetBounds(Root(), 0), TRect(40, 35, 60, 45));
    TDrawSpec nan = Root();
    // Only x becomes NaN, so both x corners read 0 while y keeps 35 to 45.
    nan.matrix[2].x = std::nanf("");
    EXPECT_EQ(sprite->GetBounds(nan, 0), TRect(0, 35, 0, 45));
    // Neither measuring nor hit testing may draw a texture.
    EXPECT_EQ(log.size(), 0u);
}

TEST(TextSprite, DrawOrderAndTheTurnOfTheText) {
    DrawLog log;
    TTextSpritePtr sprite = TTextSprite::Create(200, 50, 1 | 8, TString(), 10, TColor(0, 0, 0, 1), 0);
    sprite->SetTexture(std::make_shared<RecordingTexture>("self", log));
    // The front child is added first, so the expected order can come only from the layers: -2
    // before the sprite's own image, 2 after it.
    sprite->AddChild(TSprite::Create(2, std::make_shared<RecordingTexture>("front", log)));
    sprite->AddChild(TSprite::Create(-2, std::make_shared<RecordingTexture>("behind", log)));
    // A quarter turn, scaled 2, flipped: the text is turned about its alignment point.
    TDrawSpec drawState(TVec2(300, 200), 0.5f, 2.0f, TDrawSpec::kDrawFlipHorizontal);
    drawState.matrix.Rotate(1.5707964f);
    sprite->Draw(drawState, -1);
    EXPECT_EQ(Names(log), (std::vector<std::string>{"behind", "self", "front"}));
    // Sine and cosine must come out with length 1, so the scale of 2 is divided out, and the flip
    // does not change their signs.
    EXPECT_NEAR(sprite->GetTextGraphic()->GetRotationCos(), 0.0f, 1e-5f);
    EXPECT_NEAR(sprite->GetTextGraphic()->GetRotationSin(), 1.0f, 1e-5f);
    log.clear();
    sprite->Draw(Root(), 0);
    EXPECT_EQ(Names(log), (std::vector<std::string>{"self"}));
    // Each draw replaces the turn: nothing of the earlier quarter turn may remain after drawing
    // with an unrotated spec.
    EXPECT_EQ(sprite->GetTextGraphic()->GetRotationCos(), 1.0f);
    log.clear();
    // Hiding stops the sprite and its children from drawing, although bounds and hit tests still
    // count it.
    sprite->SetVisible(false);
    sprite->Draw(Root(), -1);
    EXPECT_TRUE(log.empty());

    // Degenerate specs and boxes draw nothing harmful.
    sprite->SetVisible(true);
    // Scales of 0 and NaN leave no direction to take a turn from, and 1e30 squared is beyond the
    // float range. Nothing is compared here; Draw just has to return.
    for (float scale : {0.0f, std::nanf(""), 1e30f}) sprite->Draw(TDrawSpec(TVec2(0, 0), 1, scale, 0), -1);
    // The boxes run from no area, through a width above 16 bits, to the largest unsigned sides,
    // each with all alignment bits set. None has a texture, so the bounds stay empty despite the
    // text.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{0, 0}, {70000, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        TTextSpritePtr box = TTextSprite::Create(w, h, 0xFFFFFFFFu, TString(), 10, TColor(1, 1, 1, 1), 0);
        box->SetText(TString("A box of text"));
        box->Draw(Root(), -1);
        EXPECT_EQ(box->GetBounds(Root(), -1), kEmptySpriteBounds);
    }
}
