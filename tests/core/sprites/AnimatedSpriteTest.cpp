// The animated sprite over animated textures whose frames record their draws: frames set by hand
// and by the playing timeline, textures shared between sprites or brought in by a switch, clocks,
// whole trees asked and paused through animated sprites only, bounds with the frame's own
// transform, and Lua keyframes that stop the animation or drop the sprite while it draws.
#include "core/sprites/AnimPlayTestSupport.h"
#include "core/sprites/SpriteTestSupport.h"
#include "core/sprites/TAnimatedSprite.h"

using namespace OC50;
using namespace spritetest;

namespace {

using spritetest::Root;

const char* const kSheetXml = R"X(<sequence><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="10" h="10" regx="5" regy="9"/><frame x="10" y="0" w="10" h="10"/>
  <frame x="20" y="0" w="20" h="10" regx="0" regy="0" xform="2 0 0 1 7 3"/></framelist>
  <timeline name="main" frametime="100"><keyframe frame="2"/><keyframe frame="3"/><keyframe jumpto="0"/></timeline>
  <timeline name="once" frametime="100"><keyframe frame="1"/><keyframe frame="2"/></timeline>
  <timeline name="away" frametime="100"><keyframe frame="1"/><keyframe switchtotimeline="user:other&lt;walk&gt;"/></timeline>
  <timeline name="drop" frametime="100"><keyframe frame="2"/><keyframe lua="DropSprite()"/><keyframe frame="3"/></timeline>
  <timeline name="halt" frametime="100"><keyframe frame="2"/><keyframe lua="StopSprite()"/><keyframe frame="3"/></timeline>
</sequence>)X";
const char* const kOtherXml = R"X(<sequence><img name="other.png"/><framelist>
  <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/><frame x="8" y="0" w="4" h="4"/></framelist>
  <timeline name="walk" frametime="100"><keyframe frame="3"/><keyframe frame="2"/></timeline>
</sequence>)X";

class AnimatedSpriteTest : public LuaPlayFixture {
protected:
    AnimatedSpriteTest() {
        sheet = Texture("sheet", kSheetXml);
        other = Texture("other", kOtherXml);
    }
    TAnimatedSpritePtr Sprite(int32_t layer = 0) {
        TAnimatedSpritePtr sprite = TAnimatedSprite::Create(layer);
        sprite->SetTexture(sheet);
        sprite->SetClock(clock);
        return sprite;
    }
    // The frame textures drawn by one draw of the sprite at the time.
    std::vector<std::string> DrawAt(TSprite& sprite, uint64_t t) {
        At(t);
        draws.clear();
        sprite.Draw(Root(), -1);
        return Names(draws);
    }

    std::shared_ptr<TAnimatedTexture> sheet, other;
};

// A Lua function that runs the hook once.
std::function<void()>* gHook = nullptr;
int RunHook(lua_State*) {
    if (gHook != nullptr && *gHook) {
        std::function<void()> hook = std::move(*gHook);
        *gHook = nullptr;
        hook();
    }
    return 0;
}

}  // namespace

TEST_F(AnimatedSpriteTest, FramesSetByHandAndTheTexturesItTakes) {
    TAnimatedSpritePtr sprite = Sprite();
    EXPECT_EQ(sprite->GetAnimatedTexture(), sheet);
    EXPECT_EQ(sprite->GetFrameCount(), 3);
    EXPECT_EQ(DrawAt(*sprite, 0), (std::vector<std::string>{"sheet0"}));
    sprite->SetFrame(-2);
    EXPECT_EQ(sprite->GetFrame(), 0);
    sprite->SetFrame(1);
    EXPECT_EQ(sheet->GetCurrentFrame(), 1);
    sprite->SetFrame(5);  // kept, not applied: the texture keeps its frame, now and at the draw
    EXPECT_EQ(sprite->GetFrame(), 5);
    EXPECT_EQ(sheet->GetCurrentFrame(), 1);
    EXPECT_EQ(DrawAt(*sprite, 0), (std::vector<std::string>{"sheet1"}));

    // -1 draws no image; the children still draw.
    TAnimatedSpritePtr child = Sprite(1);
    sprite->AddChild(child);
    sprite->SetFrame(-1);
    EXPECT_EQ(DrawAt(*sprite, 0), (std::vector<std::string>{"sheet0"}));

    // A plain texture: no animated texture, frame 0, one frame; none: one frame too.
    auto plain = std::make_shared<RecordingTexture>("plain", draws);
    sprite->SetTexture(plain);
    EXPECT_FALSE(sprite->GetAnimatedTexture());
    EXPECT_EQ(sprite->GetFrame(), 0);
    EXPECT_EQ(sprite->GetFrameCount(), 1);
    sprite->RemoveChild(child);
    EXPECT_EQ(DrawAt(*sprite, 0), (std::vector<std::string>{"plain"}));
    sprite->SetFrame(3);
    sprite->SetTexture(nullptr);
    EXPECT_EQ(sprite->GetFrame(), 3);
    EXPECT_EQ(sprite->GetFrameCount(), 1);

    // Cast: animated sprites owned by a shared pointer only.
    EXPECT_EQ(TAnimatedSprite::Cast(sprite.get()), sprite);
    EXPECT_FALSE(TAnimatedSprite::Cast(TSprite::Create(0).get()));
    EXPECT_FALSE(TAnimatedSprite::Cast(nullptr));
    TAnimatedSprite unowned(0);
    EXPECT_FALSE(TAnimatedSprite::Cast(&unowned));
    EXPECT_STREQ(sprite->GetClassName(), "TAnimatedSprite");
    EXPECT_TRUE(sprite->IsA(TSprite::ClassId()));
}

TEST_F(AnimatedSpriteTest, PlayingStoppingAndClocks) {
    TAnimatedSpritePtr sprite = Sprite();
    sprite->Play(TString("main"));
    ASSERT_TRUE(sprite->GetInstance());
    std::vector<std::string> shown;
    for (const uint64_t t : {0, 50, 100, 199, 200, 300})
        shown.push_back(DrawAt(*sprite, t).at(0));
    EXPECT_EQ(shown, (std::vector<std::string>{"sheet1", "sheet1", "sheet2", "sheet2", "sheet1", "sheet2"}));
    // A frame set by hand reaches the instance too: shown until the timeline's next frame.
    sprite->SetFrame(0);
    EXPECT_EQ(DrawAt(*sprite, 310), (std::vector<std::string>{"sheet0"}));
    EXPECT_EQ(DrawAt(*sprite, 400), (std::vector<std::string>{"sheet1"}));

    // A name the texture does not have stops; the shown frame stays.
    sprite->Play(TString("nothere"));
    EXPECT_FALSE(sprite->GetInstance());
    EXPECT_EQ(sprite->GetFrame(), 1);
    EXPECT_FALSE(sprite->IsAnimating(0));

    // Without an animated texture Play does nothing, even with an instance running.
    sprite->Play(TString("once"));
    auto running = sprite->GetInstance();
    sprite->SetTexture(std::make_shared<RecordingTexture>("plain", draws));
    sprite->Play(TString("main"));
    EXPECT_EQ(sprite->GetInstance(), running);
    sprite->StopAnimation();
    EXPECT_FALSE(sprite->GetInstance());
    EXPECT_FALSE(running->GetAnimation());
    sprite->StopAnimation();

    // No clock: the instance runs on its own, started at once; SetClock hands it the clock.
    TAnimatedSpritePtr loose = TAnimatedSprite::Create(0);
    loose->SetTexture(sheet);
    At(1000);
    loose->Play(TString("once"));
    auto own = loose->GetInstance()->GetClock();
    ASSERT_TRUE(own);
    EXPECT_EQ(DrawAt(*loose, 1000), (std::vector<std::string>{"sheet0"}));
    EXPECT_EQ(DrawAt(*loose, 1100), (std::vector<std::string>{"sheet1"}));
    loose->SetClock(clock);
    EXPECT_EQ(loose->GetClock(), clock);
    EXPECT_EQ(loose->GetInstance()->GetClock(), clock);
    EXPECT_FLOAT_EQ(loose->GetInstance()->GetTime(), 0.1f);
    loose->PlayAnimation(nullptr);
    EXPECT_FALSE(loose->GetInstance());
}

TEST_F(AnimatedSpriteTest, SharedTextureEachSpriteDrawsItsOwnFrame) {
    TSpritePtr root = TSprite::Create(0);
    TAnimatedSpritePtr a = Sprite(0), b = Sprite(1);
    a->SetFrame(1);
    b->SetFrame(2);
    root->AddChild(a);
    root->AddChild(b);
    EXPECT_EQ(DrawAt(*root, 0), (std::vector<std::string>{"sheet1", "sheet2"}));
    EXPECT_EQ(DrawAt(*root, 0), (std::vector<std::string>{"sheet1", "sheet2"}));
}

TEST_F(AnimatedSpriteTest, TreesAnimateAndPauseThroughAnimatedSpritesOnly) {
    TAnimatedSpritePtr top = Sprite();
    TAnimatedSpritePtr child = Sprite();
    TSpritePtr plain = TSprite::Create(0);
    TAnimatedSpritePtr hidden = Sprite();
    top->AddChild(child);
    top->AddChild(plain);
    plain->AddChild(hidden);
    hidden->Play(TString("main"));
    EXPECT_FALSE(top->IsAnimating(-1));  // below a plain sprite: not asked
    child->Play(TString("once"));
    EXPECT_FALSE(top->IsAnimating(0));
    EXPECT_TRUE(top->IsAnimating(1));
    EXPECT_TRUE(top->IsAnimating(std::numeric_limits<int32_t>::min()));
    // The timeline runs off its end: no longer animating.
    DrawAt(*top, 0);
    DrawAt(*top, 200);
    EXPECT_FALSE(child->IsAnimating(0));
    EXPECT_FALSE(top->IsAnimating(-1));
    EXPECT_EQ(child->GetFrame(), 1);

    // Paused and resumed as a tree, each instance continues from where it stood.
    child->Play(TString("main"));
    DrawAt(*top, 250);
    top->SetPaused(true, -1);
    EXPECT_TRUE(child->GetInstance()->IsPaused());
    EXPECT_FALSE(hidden->GetInstance()->IsPaused());
    DrawAt(*top, 5000);
    EXPECT_FLOAT_EQ(child->GetInstance()->GetTime(), 0.05f);
    EXPECT_EQ(child->GetFrame(), 1);
    top->SetPaused(false, -1);
    DrawAt(*top, 5049);
    EXPECT_EQ(child->GetFrame(), 1);
    DrawAt(*top, 5050);
    EXPECT_EQ(child->GetFrame(), 2);
    top->SetPaused(true, 0);
    EXPECT_FALSE(child->GetInstance()->IsPaused());
    EXPECT_TRUE(top->IsAnimating(-1));
}

TEST_F(AnimatedSpriteTest, ASwitchToAnotherTextureShowsItsFirstFrame) {
    TAnimatedSpritePtr sprite = Sprite();
    sprite->Play(TString("away"));
    EXPECT_EQ(DrawAt(*sprite, 0), (std::vector<std::string>{"sheet0"}));
    // The switch brings "user:other": the sprite takes it and shows the walk's first frame.
    EXPECT_EQ(DrawAt(*sprite, 100), (std::vector<std::string>{"other2"}));
    EXPECT_EQ(sprite->GetAnimatedTexture(), other);
    EXPECT_EQ(sprite->GetTexture(), other);
    EXPECT_EQ(sprite->GetInstance()->GetFrame(), 2);
    EXPECT_EQ(DrawAt(*sprite, 200), (std::vector<std::string>{"other1"}));
}

TEST_F(AnimatedSpriteTest, BoundsUseTheRegistrationPointAndTransformOfTheSpritesFrame) {
    TAnimatedSpritePtr sprite = Sprite();
    sprite->GetDrawSpec().matrix[2] = TVec3(100, 50, 1);
    EXPECT_EQ(sprite->GetBounds(Root(), -1), TRect(95, 41, 105, 51));
    EXPECT_FALSE(sprite->GetDrawSpec().flags & TDrawSpec::kDrawPivotOffset);
    sprite->SetFrame(2);
    // Frame 2: its own 2x horizontal scale and (7, 3) shift, before the sprite's placement.
    EXPECT_EQ(sprite->GetBounds(Root(), -1), TRect(107, 53, 147, 63));
    // Another sprite showing frame 0 of the shared texture does not change it.
    TAnimatedSpritePtr neighbour = Sprite();
    neighbour->SetFrame(0);
    EXPECT_EQ(sprite->GetBounds(Root(), -1), TRect(107, 53, 147, 63));
    // A pivot of the sprite's own wins over the registration point.
    sprite->GetDrawSpec().flags |= TDrawSpec::kDrawPivotOffset;
    sprite->GetDrawSpec().offset = TVec2(0, 0);
    EXPECT_EQ(sprite->GetBounds(Root(), -1), TRect(107, 53, 147, 63));
    EXPECT_TRUE(sprite->HitTest(TPoint(120, 55), Root(), -1, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(100, 50), Root(), -1, -1));
}

TEST_F(AnimatedSpriteTest, LuaKeyframesThatStopTheAnimationOrDropTheSpriteWhileItDraws) {
    lua_register(L, "DropSprite", &RunHook);
    lua_register(L, "StopSprite", &RunHook);
    std::function<void()> hook;
    gHook = &hook;

    TSpritePtr root = TSprite::Create(0);
    TAnimatedSpritePtr dropped = Sprite();
    root->AddChild(dropped);
    dropped->Play(TString("drop"));
    const std::string key = dropped->GetInstance()->GetLuaKey().CStr();
    std::weak_ptr<TAnimatedSprite> watch = dropped;
    hook = [&] {
        root->RemoveChild(dropped);
        dropped.reset();
    };
    EXPECT_EQ(DrawAt(*root, 0), (std::vector<std::string>{"sheet1"}));
    DrawAt(*root, 100);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Eval("gAnimData['" + key + "']"), "nil");

    TAnimatedSpritePtr halted = Sprite();
    At(1000);
    halted->Play(TString("halt"));
    hook = [&] { halted->StopAnimation(); };
    DrawAt(*halted, 1000);
    EXPECT_EQ(DrawAt(*halted, 1100), (std::vector<std::string>{"sheet1"}));
    EXPECT_FALSE(halted->GetInstance());
    EXPECT_EQ(DrawAt(*halted, 1200), (std::vector<std::string>{"sheet1"}));

    // Replaced by another animation from the Lua text: the new one plays.
    At(2000);
    halted->Play(TString("halt"));
    hook = [&] { halted->Play(TString("once")); };
    DrawAt(*halted, 2000);
    DrawAt(*halted, 2100);
    EXPECT_EQ(halted->GetInstance()->GetFullName(), TString("user:sheet<once>"));
    EXPECT_EQ(DrawAt(*halted, 2116), (std::vector<std::string>{"sheet0"}));
    gHook = nullptr;
}
