// The highlight sprites over textures that record their draws: the overlay each makes, their
// kinds, the highlight's alpha, colour and visibility step by step (NaN included), the overlay
// drawn in its place among the children, scale, textures, the destructor, and an animated one
// whose overlay shows its frame in every draw, by hand, while playing, after a switch to another
// texture and over a texture without frames.
#include "core/sprites/AnimPlayTestSupport.h"
#include "core/sprites/SpriteTestSupport.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/DrawnSprites.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TSpriteHL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using OC50::TAnimatedSprite;
using OC50::TColor;
using OC50::TSprite;
using OC50::TSpritePtr;
using spritetest::DrawLog;
using spritetest::Names;
using spritetest::RecordingTexture;
using spritetest::Root;

namespace {

using Strings = std::vector<std::string>;

const TColor kWhite(1, 1, 1, 1);
const TColor kOrange(1, 0.5f, 0, 1);

// What the overlay shows after one step, for either highlight sprite.
template <class THighlightSprite>
std::string AfterSteps(THighlightSprite& sprite, const std::function<void(THighlightSprite&)>& step) {
    step(sprite);
    const auto& overlay = *qzgametest::OverlayOf(sprite);
    // The numbers are printed to two or three digits, so float products such as 0.8 x 0.5 compare
    // as the text 0.4 and a NaN can be compared at all. The last number is the sprite's own draw
    // alpha, which these steps expect to stay 1.
    const OC50::TDrawSpec& spec = overlay.GetDrawSpec();
    char text[160];
    std::snprintf(text, sizeof text, "alpha %.3g %s, colour %.2g %.2g %.2g, own alpha %.3g", double(spec.alpha),
                  overlay.IsVisible() ? "shown" : "hidden", double(spec.color.r), double(spec.color.g),
                  double(spec.color.b), double(sprite.GetDrawSpec().alpha));
    return text;
}

// The steps run on one sprite in order, so a row starts from what the row above left and can't be
// moved alone. The overlay's alpha is the highlight alpha times the factor last given to
// SetHighlight: 0.8 x 0.5 = 0.4, and SetAlpha(0.2) then gives 0.2 x 0.5 = 0.1.
template <class THighlightSprite>
void CheckHighlightSteps(THighlightSprite& sprite) {
    using Step = std::function<void(THighlightSprite&)>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Step step;
        std::string expected;
    };
    // The rows after a NaN show that both inputs are kept apart and multiplied anew: after the NaN
    // factor, 0.5 brings back 0.2 x 0.5 = 0.1, and after the NaN alpha, 0.6 gives 0.6 x 0.5 = 0.3.
    // Scaling the overlay's current alpha instead would stay NaN for good.
    const Case cases[] = {
        {"as made", [](THighlightSprite&) {}, "alpha 1 hidden, colour 1 1 1, own alpha 1"},
        {"alpha 0.8", [](THighlightSprite& s) { s.SetAlpha(0.8f); }, "alpha 0.8 hidden, colour 1 1 1, own alpha 1"},
        {"on at 0.5", [](THighlightSprite& s) { s.SetHighlight(true, 0.5f, kOrange); },
         "alpha 0.4 shown, colour 1 0.5 0, own alpha 1"},
        {"off at 0.5", [](THighlightSprite& s) { s.SetHighlight(false, 0.5f, kWhite); },
         "alpha 0.4 hidden, colour 1 1 1, own alpha 1"},
        {"alpha 0.2 keeps the factor", [](THighlightSprite& s) { s.SetAlpha(0.2f); },
         "alpha 0.1 hidden, colour 1 1 1, own alpha 1"},
        {"on at full", [](THighlightSprite& s) { s.SetHighlight(true, 1.0f, kWhite); },
         "alpha 0.2 shown, colour 1 1 1, own alpha 1"},
        {"a NaN factor", [nan](THighlightSprite& s) { s.SetHighlight(true, nan, kWhite); },
         "alpha nan shown, colour 1 1 1, own alpha 1"},
        {"a factor again", [](THighlightSprite& s) { s.SetHighlight(true, 0.5f, kWhite); },
         "alpha 0.1 shown, colour 1 1 1, own alpha 1"},
        {"a NaN alpha", [nan](THighlightSprite& s) { s.SetAlpha(nan); }, "alpha nan shown, colour 1 1 1, own alpha 1"},
        {"an alpha again", [](THighlightSprite& s) { s.SetAlpha(0.6f); },
         "alpha 0.3 shown, colour 1 1 1, own alpha 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterSteps<THighlightSprite>(sprite, c.step), c.expected) << sprite.GetClassName() << ": " << c.what;
    // The getter answers the highlight alpha without the factor: 0.6 here, while the overlay
    // itself is drawn at 0.3.
    EXPECT_FLOAT_EQ(sprite.GetHighlightAlpha(), 0.6f);
}

// The overlay as it is made: a hidden, additive child of layer 1 of the owner's kind, no texture.
void CheckFreshOverlay(TSprite& owner, const TSprite& overlay, const char* overlayClass) {
    EXPECT_EQ(overlay.GetParent(), &owner);
    EXPECT_EQ(overlay.GetLayer(), 1);
    EXPECT_EQ(overlay.GetDrawSpec().blendMode, 2);
    EXPECT_FALSE(overlay.IsVisible());
    EXPECT_FALSE(overlay.GetTexture());
    EXPECT_STREQ(overlay.GetClassName(), overlayClass);
    // Hiding the overlay and giving it its blend mode must not touch the owner, which stays
    // visible with its blend mode unset at -1.
    EXPECT_TRUE(owner.IsVisible());
    EXPECT_EQ(owner.GetDrawSpec().blendMode, -1);
}

TEST(HighlightSprites, OverlaysKindsAndTheHighlightStepByStep) {
    // The layer passed to Create goes to the sprite. Its overlay is expected on layer 1 whether
    // the sprite is on 4 or 6, because a child's layer orders it among its siblings.
    auto plain = TSpriteHL::Create(4);
    auto animated = TAnimSpriteHL::Create(6);
    EXPECT_EQ(plain->GetLayer(), 4);
    EXPECT_EQ(animated->GetLayer(), 6);
    CheckFreshOverlay(*plain, *qzgametest::OverlayOf(*plain), "TSprite");
    CheckFreshOverlay(*animated, *qzgametest::OverlayOf(*animated), "TAnimatedSprite");
    EXPECT_STREQ(plain->GetClassName(), "TSpriteHL");
    EXPECT_STREQ(animated->GetClassName(), "TAnimSpriteHL");

    struct Kind {
        const char* name;
        OC50::TClassId id;
        bool plain, animated;
    };
    // The two highlight sprites are not kinds of each other: the animated one is a TAnimatedSprite
    // but not a TSpriteHL. Code that holds a plain TSprite therefore has to tell them apart before
    // it casts.
    const Kind kinds[] = {
        {"TSprite", TSprite::ClassId(), true, true},
        {"TAnimatedSprite", TAnimatedSprite::ClassId(), false, true},
        {"TSpriteHL", TSpriteHL::ClassId(), true, false},
        {"TAnimSpriteHL", TAnimSpriteHL::ClassId(), false, true},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(plain->IsKindOf(k.id), k.plain) << k.name;
        EXPECT_EQ(plain->IsA(k.id), k.plain) << k.name;
        EXPECT_EQ(animated->IsKindOf(k.id), k.animated) << k.name;
        EXPECT_EQ(animated->IsA(k.id), k.animated) << k.name;
    }
    EXPECT_EQ(TAnimatedSprite::Cast(animated.get()), animated);
    EXPECT_FALSE(TAnimatedSprite::Cast(plain.get()));

    CheckHighlightSteps(*plain);
    CheckHighlightSteps(*animated);
}

TEST(HighlightSprites, TheOverlayDrawsAfterTheImageInItsPlaceAmongTheChildrenAndScalesWithIt) {
    DrawLog draws;
    auto image = std::make_shared<RecordingTexture>("image", draws);
    auto sprite = TSpriteHL::Create(0, image);
    EXPECT_EQ(sprite->GetTexture(), image);
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetTexture(), image);
    // The children's layers sit around the overlay's layer 1: -1 draws before the sprite's own
    // image, 1 ties with the overlay, and 2 comes after it.
    sprite->AddChild(TSprite::Create(-1, std::make_shared<RecordingTexture>("behind", draws)));
    sprite->AddChild(TSprite::Create(1, std::make_shared<RecordingTexture>("level", draws)));
    sprite->AddChild(TSprite::Create(2, std::make_shared<RecordingTexture>("front", draws)));
    // This is the sprite's own alpha, set on its draw spec. SetAlpha below sets the highlight
    // alpha instead, and the two meet when the overlay is drawn.
    sprite->GetDrawSpec().alpha = 0.5f;
    sprite->SetScale(OC50::TVec2(2, 3));
    EXPECT_EQ(sprite->GetDrawSpec().matrix[0].x, 2.0f);
    EXPECT_EQ(sprite->GetDrawSpec().matrix[1].y, 3.0f);

    // With the highlight still off the overlay is hidden, so "image" is recorded once although
    // both the sprite and its overlay hold that texture.
    sprite->Draw(Root(), -1);
    EXPECT_EQ(Names(draws), (Strings{"behind", "image", "level", "front"}));

    draws.clear();
    sprite->SetAlpha(0.8f);
    sprite->SetHighlight(true, 0.5f, kOrange);
    sprite->Draw(Root(), -1);
    // The overlay came before the other layer-1 child: it was added first.
    ASSERT_EQ(Names(draws), (Strings{"behind", "image", "image", "level", "front"}));
    // Entry 1 is the sprite's own image and entry 2 the overlay's. The overlay inherits the
    // parent's scale and its 0.5 alpha: 0.5 x (0.8 x 0.5) = 0.2. The sprite's own draw keeps blend
    // mode -1.
    const OC50::TDrawSpec& overlay = draws[2].drawState;
    EXPECT_EQ(overlay.blendMode, 2);
    EXPECT_FLOAT_EQ(overlay.alpha, 0.5f * 0.4f) << "under the sprite's own alpha";
    EXPECT_TRUE(overlay.color == kOrange);
    EXPECT_EQ(overlay.matrix[0].x, 2.0f);
    EXPECT_EQ(overlay.matrix[1].y, 3.0f);
    EXPECT_EQ(draws[1].drawState.blendMode, -1);

    // Textures go to both, none included.
    auto other = std::make_shared<RecordingTexture>("other", draws);
    sprite->SetTexture(other);
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetTexture(), other);
    sprite->SetTexture(nullptr);
    EXPECT_FALSE(sprite->GetTexture());
    EXPECT_FALSE(qzgametest::OverlayOf(*sprite)->GetTexture());
    EXPECT_FALSE(qzgametest::OverlayOf(*TSpriteHL::Create(0))->GetTexture());
}

TEST(HighlightSprites, TheDestructorTakesTheOverlayOffAndReleasesIt) {
    auto plain = TSpriteHL::Create(0);
    auto animated = TAnimSpriteHL::Create(0);
    // These holds keep the overlays alive past their owners, so that the parent pointer can be
    // read afterwards. If the destructor left it set, it would point at a sprite that no longer
    // exists.
    TSpritePtr plainOverlay = qzgametest::OverlayOf(*plain);
    TSpritePtr animatedOverlay = qzgametest::OverlayOf(*animated);
    plain.reset();
    animated.reset();
    for (const TSpritePtr& overlay : {plainOverlay, animatedOverlay}) {
        EXPECT_EQ(overlay->GetParent(), nullptr);
        EXPECT_EQ(overlay.use_count(), 2);  // this loop's copy and the test's
    }

    // An overlay someone moved elsewhere stays where it went.
    auto moved = TSpriteHL::Create(0);
    TSpritePtr elsewhere = TSprite::Create(0);
    TSpritePtr overlay = qzgametest::OverlayOf(*moved);
    // Adding the overlay to another sprite changes its parent. The highlight sprite's destructor
    // must therefore take the overlay off only while it is still its own child, or it would pull
    // it out of its new place.
    elsewhere->AddChild(overlay);
    moved.reset();
    EXPECT_EQ(overlay->GetParent(), elsewhere.get());
}

// Frames in the description count from 1, while GetFrame and the recorded names count from 0:
// "main" shows sheet1, sheet3 and sheet2 for 100 ms each, then jumps to its start, a cycle of 300
// ms. "away" shows sheet0 for 100 ms and then goes over to the "walk" timeline of the other
// texture.
const char* const kFourFrames = R"X(<sequence><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="10" h="10"/><frame x="10" y="0" w="10" h="10"/>
  <frame x="20" y="0" w="10" h="10"/><frame x="30" y="0" w="10" h="10"/></framelist>
  <timeline name="main" frametime="100">
    <keyframe frame="2"/><keyframe frame="4"/><keyframe frame="3"/><keyframe jumpto="0"/></timeline>
  <timeline name="away" frametime="100">
    <keyframe frame="1"/><keyframe switchtotimeline="user:other&lt;walk&gt;"/></timeline>
</sequence>)X";
const char* const kOther = R"X(<sequence><img name="other.png"/><framelist>
  <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/></framelist>
  <timeline name="walk" frametime="100"><keyframe frame="2"/><keyframe frame="1"/></timeline>
</sequence>)X";

class AnimSpriteHLTest : public spritetest::PlayFixture {
protected:
    AnimSpriteHLTest() {
        sheet = Texture("sheet", kFourFrames);
        other = Texture("other", kOther);
    }
    // The highlight is on at full strength, so the overlay takes part in the draws. The sprite
    // runs on the fixture's clock, which lets DrawAt choose the time.
    std::shared_ptr<TAnimSpriteHL> Sprite() {
        auto sprite = TAnimSpriteHL::Create(0);
        sprite->SetTexture(sheet);
        sprite->SetClock(clock);
        sprite->SetHighlight(true, 1.0f, kWhite);
        return sprite;
    }
    // One draw at the time: the frame textures drawn, the sprite's then the overlay's.
    std::string DrawAt(TSprite& sprite, uint64_t t) {
        // The log is emptied before the draw, so the text covers this draw alone: two names when
        // the overlay shows, one when it is hidden, and an empty string when nothing was drawn.
        At(t);
        draws.clear();
        sprite.Draw(Root(), -1);
        std::string out;
        for (const std::string& name : Names(draws))
            out += (out.empty() ? "" : " ") + name;
        return out;
    }

    std::shared_ptr<OC50::TAnimatedTexture> sheet, other;
};

TEST_F(AnimSpriteHLTest, ThePlayingOverlayShowsTheSpritesFrameInEveryDraw) {
    auto sprite = Sprite();
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetTexture(), sheet);
    sprite->Play(OC50::TString("main"));
    Strings shown;
    // The times fall on and between the 100 ms borders. 299 is still the third keyframe and 300 is
    // the jump back to the first; 400 and 500 then repeat what 100 and 200 showed.
    for (const uint64_t t : {0, 50, 100, 150, 200, 299, 300, 400, 500})
        shown.push_back(DrawAt(*sprite, t));
    EXPECT_EQ(shown, (Strings{"sheet1 sheet1", "sheet1 sheet1", "sheet3 sheet3", "sheet3 sheet3", "sheet2 sheet2",
                              "sheet2 sheet2", "sheet1 sheet1", "sheet3 sheet3", "sheet2 sheet2"}));
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetFrame(), sprite->GetFrame());
    // Hidden, the overlay draws nothing; the sprite still animates.
    sprite->SetHighlight(false, 1.0f, kWhite);
    // 600 ms is two whole cycles of 300, so the sprite is back on frame 1. The hidden overlay has
    // that frame too, so it would not show an old picture if the highlight came on again.
    EXPECT_EQ(DrawAt(*sprite, 600), "sheet1");
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetFrame(), 1);
}

TEST_F(AnimSpriteHLTest, FramesSetByHandReachTheOverlayAsTheSpriteKeepsThem) {
    auto sprite = Sprite();
    struct Case {
        int32_t set;
        int32_t kept;
        const char* drawn;
    };
    // The rows share one sprite and depend on their order: -2 leaves the 3 of the row above, and 9
    // draws sheet1 because that was the last frame that could be applied.
    const Case cases[] = {
        {3, 3, "sheet3 sheet3"},
        {-2, 3, "sheet3 sheet3"},  // ignored by the sprite: the overlay keeps its frame too
        {1, 1, "sheet1 sheet1"},
        {9, 9, "sheet1 sheet1"},   // kept but not applied: the texture stays on its frame
        {-1, -1, ""},              // no image, for either
        {0, 0, "sheet0 sheet0"},
    };
    for (const Case& c : cases) {
        sprite->SetFrame(c.set);
        EXPECT_EQ(sprite->GetFrame(), c.kept) << c.set;
        EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetFrame(), c.kept) << c.set;
        EXPECT_EQ(DrawAt(*sprite, 0), c.drawn) << c.set;
    }
}

TEST_F(AnimSpriteHLTest, ASwitchToAnotherTextureAndTexturesWithoutFramesReachTheOverlayToo) {
    auto sprite = Sprite();
    sprite->Play(OC50::TString("away"));
    // "away" starts on its frame 1, drawn as sheet0. At 100 ms the switch starts "walk" on its
    // frame 2, drawn as other1, and 100 ms later its frame 1 follows as other0. The overlay has to
    // follow the texture as well as the frame.
    EXPECT_EQ(DrawAt(*sprite, 0), "sheet0 sheet0");
    EXPECT_EQ(DrawAt(*sprite, 100), "other1 other1");
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetTexture(), other);
    EXPECT_EQ(DrawAt(*sprite, 200), "other0 other0");

    // Without frames (a description that never loaded) nothing draws and the frames agree; a
    // plain texture draws as it is.
    auto none = std::make_shared<OC50::TAnimatedTexture>(OC50::TString("user:none"));
    ASSERT_EQ(none->GetFrameCount(), 0);
    sprite->StopAnimation();
    sprite->SetTexture(none);
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetTexture(), none);
    // Neither a frame set by hand nor a Play has anything to show here. The two draws 100 ms apart
    // check that time passing doesn't bring up a picture either.
    sprite->SetFrame(2);
    sprite->Play(OC50::TString("main"));
    EXPECT_EQ(DrawAt(*sprite, 300), "");
    EXPECT_EQ(DrawAt(*sprite, 400), "");
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetFrame(), sprite->GetFrame());
    sprite->SetTexture(std::make_shared<RecordingTexture>("plain", draws));
    EXPECT_EQ(DrawAt(*sprite, 500), "plain plain");
    // The plain texture has no frame 2 to carry over, so the overlay's frame is back at 0.
    EXPECT_EQ(qzgametest::OverlayOf(*sprite)->GetFrame(), 0);
}

} // namespace
