// The sprite registry inside frames of the null device, its sprites showing textures that record
// their draws: the order inside a set and across sets, blend modes, adding twice and removing,
// layers outside the three sets, a sprite's layer changed while registered, draws outside a 2D
// block, sprites that change the sets while they draw, and the instance's life.
#include "core/render/RendererTestSupport.h"
#include "core/sprites/SpriteTestSupport.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

using OC50::TSprite;
using OC50::TSpritePtr;
using spritetest::DrawLog;
using spritetest::Names;
using spritetest::RecordingTexture;

namespace {

using Strings = std::vector<std::string>;

class SpriteHolderTest : public qztest::RendererFixture {
protected:
    // Starting the device is asserted, so a failure ends the test before its body uses the
    // renderer.
    void SetUp() override { ASSERT_TRUE(Start("null")); }
    void TearDown() override {
        // The registry goes before the base class takes the renderer down, so sprites it still
        // holds are released first. This also runs after tests that made no instance.
        TSpriteHolder::Destroy();
        qztest::RendererFixture::TearDown();
    }

    TSpritePtr Sprite(const std::string& name, int32_t layer) {
        return TSprite::Create(layer, std::make_shared<RecordingTexture>(name, draws));
    }

    // The names drawn by one draw of the layer inside a frame's 2D block.
    Strings Drawn(TSpriteHolder& holder, int32_t layer) {
        // The registry draws inside a frame's 2D block and refuses elsewhere, so the calls must
        // nest in this order. Clearing first leaves just this draw in the log, which the tests
        // also index into afterwards.
        draws.clear();
        EXPECT_TRUE(renderer->BeginDraw());
        EXPECT_TRUE(renderer->Begin2d());
        holder.Draw(layer);
        renderer->End2d();
        renderer->EndDraw(1);
        return Names(draws);
    }

    // The one log that the textures made by Sprite() write to. It belongs to the fixture, so it
    // outlives the sprites a test holds in its own body.
    DrawLog draws;
};

TEST_F(SpriteHolderTest, ASetDrawsByLayerAndEqualLayersInTheOrderTheyWereRegistered) {
    struct Registration {
        const char* name;
        int32_t layer;
    };
    struct Case {
        const char* what;
        std::vector<Registration> registrations;
        Strings expected;
    };
    // Lower layers draw first, and equal layers keep the order of registration: a, b, c on 5, 5,
    // -3 give c, a, b. INT_MIN beside INT_MAX rules out a comparison that subtracts one layer from
    // the other, which would overflow.
    const Case cases[] = {
        {"two of 5 and one of -3", {{"a", 5}, {"b", 5}, {"c", -3}}, {"c", "a", "b"}},
        {"the same registered the other way", {{"b", 5}, {"a", 5}, {"c", -3}}, {"c", "b", "a"}},
        {"the extremes", {{"max", INT_MAX}, {"zero", 0}, {"min", INT_MIN}}, {"min", "zero", "max"}},
        {"equals among others", {{"x", 1}, {"y", 0}, {"z", 1}, {"w", 0}}, {"y", "w", "x", "z"}},
    };
    for (const Case& c : cases) {
        // Made in one order and registered in the case's, twice over with fresh sprites at other
        // addresses: the same picture both times.
        for (int run = 0; run < 2; ++run) {
            std::map<std::string, TSpritePtr> made;
            for (const char* name : {"a", "b", "c", "max", "zero", "min", "w", "x", "y", "z"})
                made[name] = nullptr;
            TSpriteHolder holder;
            for (const Registration& r : c.registrations) {
                made[r.name] = Sprite(r.name, r.layer);
                holder.AddSprite(made[r.name], 0);
            }
            EXPECT_EQ(Drawn(holder, 0), c.expected) << c.what << ", run " << run;
            EXPECT_EQ(Drawn(holder, 0), c.expected) << c.what << ", drawn again";
        }
    }

    // Twenty of one layer registered against the order they were made in.
    TSpriteHolder holder;
    // The sprites are made as 0 to 19 and registered as 19 to 0. Drawing has to follow the second
    // order, so sorting equals by when they were made would turn the picture round.
    std::vector<TSpritePtr> made;
    for (int i = 0; i < 20; ++i)
        made.push_back(Sprite(std::to_string(i), 0));
    Strings expected;
    for (int i = 19; i >= 0; --i) {
        holder.AddSprite(made[size_t(i)], 0);
        expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(Drawn(holder, 0), expected);
    // Registered again, a sprite goes behind its equals.
    holder.RemoveSprite(made[19], 0);
    holder.AddSprite(made[19], 0);
    // "19" was registered first and so drew first. Removing and adding it gives it a new place
    // behind the other nineteen, so it moves from the front of the expected list to its end.
    expected.erase(expected.begin());
    expected.push_back("19");
    EXPECT_EQ(Drawn(holder, 0), expected);
}

TEST_F(SpriteHolderTest, AnUnsetBlendModeBecomesNormalAndEveryOtherIsKept) {
    struct Case {
        int before;
        int after;
    };
    // Registering writes 0 into the sprite's own draw spec when it finds -1. A value such as 7
    // passes through unchanged, so the registry doesn't check blend modes against a list.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{7, 7}}) {
        TSpriteHolder holder;
        TSpritePtr sprite = Sprite("s", 0);
        sprite->GetDrawSpec().blendMode = c.before;
        holder.AddSprite(sprite, 1);
        EXPECT_EQ(sprite->GetDrawSpec().blendMode, c.after) << c.before;
        ASSERT_EQ(Drawn(holder, 1), Strings{"s"});
        EXPECT_EQ(draws[0].drawState.blendMode, c.after) << c.before;
    }
}

TEST_F(SpriteHolderTest, AddingTwiceDrawsOnceRemovingOnceRemovesAndEachDrawTakesItsSets) {
    TSpriteHolder holder;
    // The layers are chosen against the sets: a on layer 9 in set 0 still draws before b on layer
    // -9 in set 1, because the set decides first and the layer only orders sprites within it.
    TSpritePtr a = Sprite("a", 9), b = Sprite("b", -9), c = Sprite("c", 0), d = Sprite("d", -1);
    holder.AddSprite(a, 0);
    holder.AddSprite(a, 0);
    holder.AddSprite(b, 1);
    holder.AddSprite(c, 2);
    holder.AddSprite(d, 0);
    // Set order first, then the sprites' layers inside each set.
    struct Case {
        int32_t layer;
        Strings expected;
    };
    const Case cases[] = {
        {0, {"d", "a"}},
        {1, {"b"}},
        {2, {"c"}},
        {TSpriteHolder::kAllLayers, {"d", "a", "b", "c"}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(Drawn(holder, row.layer), row.expected) << row.layer;

    // One removal takes the sprite added twice; a removal from another set, of a sprite never
    // registered, of none, or a second one changes nothing.
    holder.RemoveSprite(a, 1);
    // The stranger is a temporary that was never registered. Like the null below, it must leave
    // the sets as they are.
    holder.RemoveSprite(Sprite("stranger", 0), 0);
    holder.RemoveSprite(nullptr, 0);
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"d", "a", "b", "c"}));
    holder.RemoveSprite(a, 0);
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"d", "b", "c"}));
    holder.RemoveSprite(a, 0);
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"d", "b", "c"}));
    // One sprite in two sets draws in both.
    holder.AddSprite(c, 0);
    // c has layer 0 and now comes after d on -1 in set 0, and it still draws at its old place in
    // set 2. Duplicates are dropped within a set, not across sets.
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"d", "c", "b", "c"}));

    // Removing from empty sets.
    TSpriteHolder empty;
    empty.RemoveSprite(a, 0);
    empty.RemoveSprite(a, 2);
    EXPECT_EQ(Drawn(empty, TSpriteHolder::kAllLayers), Strings{});
    // Adding a sprite twice, and removing a stranger, a null or a sprite already gone, are all
    // silent. A log line from such a call would fail here.
    EXPECT_EQ(log.Take(), Strings{});
}

TEST_F(SpriteHolderTest, LayersOutsideTheThreeSetsAndMissingSpritesAreRefusedWithOneLineEach) {
    TSpriteHolder holder;
    TSpritePtr kept = Sprite("kept", 0);
    holder.AddSprite(kept, 0);
    // Empties the log, so the lines taken below come from the refused calls alone.
    log.Take();
    for (const int32_t layer : {-1, 3, INT_MAX, INT_MIN}) {
        TSpritePtr refused = Sprite("refused", 0);
        holder.AddSprite(refused, layer);
        // The blend mode is still unset, which shows that the layer is checked before AddSprite
        // changes anything in the sprite.
        EXPECT_EQ(refused->GetDrawSpec().blendMode, -1) << "untouched";
        holder.RemoveSprite(kept, layer);
        const std::string number = std::to_string(layer);
        const std::string why = ": layer " + number + " is not 0, 1 or 2; nothing done";
        EXPECT_EQ(log.Take(), (Strings{"ERROR: TSpriteHolder::AddSprite" + why,
                                       "ERROR: TSpriteHolder::RemoveSprite" + why}));
        EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), Strings{"kept"}) << layer;
    }
    // This list has -2 where the one above has -1: adding to and removing from -1 is refused, but
    // for Draw that number is not claimed to be an error here.
    for (const int32_t layer : {-2, 3, INT_MAX, INT_MIN}) {
        EXPECT_EQ(Drawn(holder, layer), Strings{}) << layer;
        EXPECT_EQ(log.Take(), Strings{"ERROR: TSpriteHolder::Draw: layer " + std::to_string(layer) +
                                      " is not 0, 1 or 2; nothing done"});
    }
    // Adding a null sprite is logged, although removing one is silent.
    holder.AddSprite(nullptr, 0);
    EXPECT_EQ(log.Take(), Strings{"ERROR: TSpriteHolder::AddSprite was given no sprite"});
    EXPECT_EQ(Drawn(holder, 0), Strings{"kept"});
}

TEST_F(SpriteHolderTest, ASpriteWhoseLayerChangesWhileRegisteredDrawsWhereItWasRegisteredUntilAddedAgain) {
    TSpriteHolder holder;
    TSpritePtr a = Sprite("a", 5), b = Sprite("b", 7), c = Sprite("c", 9);
    for (const TSpritePtr& s : {a, b, c})
        holder.AddSprite(s, 0);
    // SetLayer doesn't tell the registry. The order stays 5, 7, 9 as registered, although the
    // sprites now say 100, 7 and -5.
    a->SetLayer(100);
    c->SetLayer(-5);
    EXPECT_EQ(Drawn(holder, 0), (Strings{"a", "b", "c"}));
    holder.AddSprite(a, 0);  // still registered: nothing changes
    EXPECT_EQ(Drawn(holder, 0), (Strings{"a", "b", "c"}));
    // Found and removed under the layer it was registered with.
    holder.RemoveSprite(c, 0);
    EXPECT_EQ(Drawn(holder, 0), (Strings{"a", "b"}));
    // Adding a again would change nothing while it is registered, so it has to be removed first
    // for its new layer to count. With c also added anew the order becomes -5, 7, 100, which is c,
    // b, a.
    holder.RemoveSprite(a, 0);
    holder.AddSprite(a, 0);
    holder.AddSprite(c, 0);
    EXPECT_EQ(Drawn(holder, 0), (Strings{"c", "b", "a"}));
}

TEST_F(SpriteHolderTest, EachSpriteDrawsWithAFreshDrawStateAndItsWholeTree) {
    TSpriteHolder holder;
    TSpritePtr first = Sprite("first", 0);
    OC50::TDrawSpec& spec = first->GetDrawSpec();
    // The first sprite gets an alpha, an offset and a flip that its subtree inherits: the
    // grandchild, with nothing set of its own, is drawn at x 10 with alpha 0.5. The second sprite
    // must see none of it, or state would leak from one registered sprite to the next.
    spec.alpha = 0.5f;
    spec.matrix[2].x = 10;
    spec.matrix[2].y = 20;
    spec.flags = OC50::TDrawSpec::kDrawFlipHorizontal;
    TSpritePtr child = Sprite("child", 0), grandchild = Sprite("grandchild", 0);
    first->AddChild(child);
    child->AddChild(grandchild);
    holder.AddSprite(first, 0);
    holder.AddSprite(Sprite("second", 1), 0);

    ASSERT_EQ(Drawn(holder, 0), (Strings{"first", "child", "grandchild", "second"}));
    EXPECT_EQ(draws[2].drawState.matrix[2].x, 10.0f) << "the grandchild under its parents";
    EXPECT_EQ(draws[2].drawState.alpha, 0.5f);
    const OC50::TDrawSpec& second = draws[3].drawState;
    EXPECT_EQ(second.matrix[0].x, 1.0f);
    EXPECT_EQ(second.matrix[1].y, 1.0f);
    EXPECT_EQ(second.matrix[2].x, 0.0f);
    EXPECT_EQ(second.matrix[2].y, 0.0f);
    EXPECT_EQ(second.alpha, 1.0f);
    EXPECT_EQ(second.flags, 0u);
    EXPECT_TRUE(second.color == OC50::TColor(1, 1, 1, 1));
}

TEST_F(SpriteHolderTest, OutsideAFrameOrItsTwoDBlockNothingDrawsAndOneLineSaysSo) {
    TSpriteHolder holder;
    holder.AddSprite(Sprite("s", 0), 0);
    log.Take();
    holder.Draw(TSpriteHolder::kAllLayers);
    // A frame without Begin2d is not enough: this second call is refused like the one before the
    // frame, and each call writes its own line.
    ASSERT_TRUE(renderer->BeginDraw());
    holder.Draw(0);
    renderer->EndDraw(1);
    EXPECT_TRUE(draws.empty());
    const std::string line = "ERROR: TSpriteHolder::Draw was called outside a 2D block; nothing drawn";
    EXPECT_EQ(log.Take(), (Strings{line, line}));
    // The refused draws left the registration alone, so the sprite appears at the next proper
    // draw.
    EXPECT_EQ(Drawn(holder, 0), Strings{"s"});
}

TEST_F(SpriteHolderTest, SpritesThatChangeTheSetsWhileTheyDrawNeitherBreakTheWalkNorJoinIt) {
    TSpriteHolder holder;
    auto hooked = spritetest::HookSprite::Make(1, std::make_shared<RecordingTexture>("hooked", draws));
    TSpritePtr before = Sprite("before", 0), next = Sprite("next", 2), last = Sprite("last", 3);
    TSpritePtr late = Sprite("late", 9), other = Sprite("other", 0);
    for (const TSpritePtr& s : {before, TSpritePtr(hooked), next, last})
        holder.AddSprite(s, 0);
    holder.AddSprite(other, 1);
    // It drops itself (the registry's was the last hold) and the sprite after it, and registers
    // one that would come later in this set and in the next.
    std::weak_ptr<TSprite> gone = hooked;
    // The hook captures a raw pointer. A shared one would make the sprite hold itself through its
    // own hook, and it would never expire.
    hooked->hook = [&, self = hooked.get()] {
        // The sprite is still drawing when it removes the registry's hold on it, so the walk
        // itself has to keep it alive until its draw returns.
        holder.RemoveSprite(self->shared_from_this(), 0);
        holder.RemoveSprite(next, 0);
        holder.AddSprite(late, 0);
        holder.AddSprite(late, 1);
    };
    // The test lets go of its own hold, which leaves the registry's as the last.
    hooked.reset();
    // "next" was removed before its turn and is skipped. "late" joins neither set in this draw,
    // not even set 1, which the walk had not reached when it was added.
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"before", "hooked", "last", "other"}));
    EXPECT_TRUE(gone.expired());
    // The changes count from the next draw on: "late" has layer 9 and so comes after "last" on 3
    // in set 0, and after "other" on 0 in set 1.
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"before", "last", "late", "other", "late"}));

    // A draw that empties the registry ends the walk.
    auto clearing = spritetest::HookSprite::Make(0, std::make_shared<RecordingTexture>("clearing", draws));
    // "clearing" shares layer 0 with "before" and was added later, so it draws second. Whatever
    // would follow it in either set is gone by then.
    clearing->hook = [&] { holder.Clear(); };
    holder.AddSprite(clearing, 0);
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), (Strings{"before", "clearing"}));
    EXPECT_EQ(Drawn(holder, TSpriteHolder::kAllLayers), Strings{});
}

// A sprite that looks for the registry when it goes, as an object's destructor does.
class LookingSprite : public TSprite {
public:
    explicit LookingSprite(std::vector<std::string>& seen) : TSprite(0), m_seen(seen) {}
    ~LookingSprite() override {
        // Peeking matters here: asking for Instance() would make a new registry while the old one
        // is being taken down.
        TSpriteHolder* holder = TSpriteHolder::PeekInstance();
        m_seen.push_back(holder ? "registry" : "none");
        if (holder && other)
            holder->RemoveSprite(other, 0);
    }
    TSpritePtr other;

private:
    // The list is held by reference and written in the destructor, so it has to outlive the
    // sprite. A test that leaves such a sprite in the instance must clear, replace or destroy it
    // before its own list goes.
    std::vector<std::string>& m_seen;
};

TEST_F(SpriteHolderTest, TheInstanceIsMadeOnFirstUseReplacedByCreateAndNotMadeAgainByWhatGoesAfterIt) {
    EXPECT_EQ(TSpriteHolder::PeekInstance(), nullptr);
    TSpriteHolder* made = TSpriteHolder::Instance();
    EXPECT_EQ(TSpriteHolder::PeekInstance(), made);
    EXPECT_EQ(TSpriteHolder::Instance(), made);

    std::vector<std::string> seen;
    TSpritePtr kept = Sprite("kept", 0);
    TSpriteHolder::Instance()->AddSprite(kept, 2);
    TSpriteHolder::Instance()->AddSprite(std::make_shared<LookingSprite>(seen), 0);
    // Create replaces an instance that is in use. The old one releases its sprites, so the count
    // of "kept" falls back to the test's own hold, and the new one starts empty.
    TSpriteHolder::Create();
    EXPECT_EQ(seen, Strings{"none"}) << "the old registry is gone before its sprites go";
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(Drawn(*TSpriteHolder::Instance(), TSpriteHolder::kAllLayers), Strings{});

    // At shutdown: sprites the registry held, and objects that go after it, find none and
    // make none.
    TSpriteHolder::Instance()->AddSprite(std::make_shared<LookingSprite>(seen), 1);
    // This sprite was never registered. It goes after Destroy and adds the third "none", and the
    // null instance at the end shows that looking did not make a registry.
    auto later = std::make_shared<LookingSprite>(seen);
    TSpriteHolder::Destroy();
    later.reset();
    EXPECT_EQ(seen, (Strings{"none", "none", "none"}));
    EXPECT_EQ(TSpriteHolder::PeekInstance(), nullptr);
}

TEST_F(SpriteHolderTest, ClearingReleasesEverySpriteEvenWhenOneRemovesAnotherAsItGoes) {
    std::vector<std::string> seen;
    TSpriteHolder::Create();
    TSpriteHolder* holder = TSpriteHolder::Instance();
    TSpritePtr plain = Sprite("plain", 0);
    auto looking = std::make_shared<LookingSprite>(seen);
    // When this sprite goes, its destructor calls RemoveSprite for "plain" on the registry that is
    // just being cleared. Clear therefore can't rely on its sets staying untouched while it
    // releases sprites.
    looking->other = plain;
    std::weak_ptr<TSprite> gone = looking;
    holder->AddSprite(plain, 0);
    holder->AddSprite(looking, 0);
    holder->AddSprite(plain, 2);
    looking.reset();
    holder->Clear();
    EXPECT_TRUE(gone.expired());
    // Clear keeps the instance, unlike Create and Destroy, so the sprite that goes does find a
    // registry.
    EXPECT_EQ(seen, Strings{"registry"});
    // Two registrations and the hold in "other" are all gone, which leaves the test's own. The add
    // that follows shows that the registry can be used again.
    EXPECT_EQ(plain.use_count(), 1);
    EXPECT_EQ(Drawn(*holder, TSpriteHolder::kAllLayers), Strings{});
    holder->AddSprite(plain, 1);
    EXPECT_EQ(Drawn(*holder, TSpriteHolder::kAllLayers), Strings{"plain"});
}

} // namespace
