// Effects: their fields and dirty flag, chains, and the effect messages of the model files
// (written, read back, built by the factory, parsed from bytes).
#include "core/3d/effect.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/T2dEffect.h"
#include "core/render/TestTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// Stands in for the 3D effect classes, which register their creators.
class TFake3dEffect : public TBasicEffect {
public:
    const char* GetClassName() const override { return "TFake3dEffect"; }
};

// Names the texture but does not register it with the asset manager, so a caller that wants it
// found by name must do that and keep the pointer.
std::shared_ptr<rendertest::TestTexture> Texture(const char* name) {
    auto t = std::make_shared<rendertest::TestTexture>(4, 4);
    t->SetName(name);
    return t;
}

class EffectTest : public testing::Test {
protected:
    void SetUp() override { log.Take(); }
    // Creators are registered with the class and outlive a test, so each part is reset. A leftover
    // 3D creator would build an effect where a test expects the warning that none is available.
    void TearDown() override {
        for (auto part : {TEffect::TMessagePart::Inking, TEffect::TMessagePart::ToonShading,
                          TEffect::TMessagePart::Effect3d})
            TEffect::RegisterCreator(part, nullptr);
    }
    qztest::RendererLog log;
    TAssetManager assets;
};

}  // namespace

TEST_F(EffectTest, NewEffectsBlendModesAndDirtyChains) {
    auto e = T2dEffect::Create();
    EXPECT_EQ(e->GetBlendMode(), 0);
    EXPECT_EQ(e->GetCullMode(), 1);
    EXPECT_TRUE(e->GetPlainAlphaBlend() && e->GetAlphaWrite());
    EXPECT_FALSE(e->GetDepthTest() || e->GetDepthWrite());
    EXPECT_EQ(e->GetAlphaTestRef(), 1);
    EXPECT_EQ(e->GetFilter(), 1);
    EXPECT_EQ(e->GetAddressU(), 0);
    EXPECT_EQ(e->GetAddressV(), 0);
    EXPECT_EQ(e->GetTexture(), nullptr);
    // Asking also clears the flag, which is why the same question gives true and then false. The
    // order of such calls matters throughout this test.
    EXPECT_TRUE(e->IsDirty());
    EXPECT_FALSE(e->IsDirty());

    e->SetBlendMode(1);
    // The blend mode takes the alpha test reference along: mode 1 sets it to 0 and mode 2 puts it
    // back to 1.
    EXPECT_EQ(e->GetAlphaTestRef(), 0);
    e->SetBlendMode(2);
    EXPECT_EQ(e->GetAlphaTestRef(), 1);
    EXPECT_TRUE(e->IsDirty());
    e->SetBlendMode(2);  // the same mode again
    EXPECT_FALSE(e->IsDirty());
    e->SetTexture(Texture("a.png"));  // the renderer notices textures itself
    EXPECT_FALSE(e->IsDirty());

    // A -> B where only B changed: A answers for the chain and clears B alone.
    auto a = std::make_shared<TEffect>();
    auto b = std::make_shared<TEffect>();
    a->SetNext(b);
    // One call may clear just one effect of the chain, so the loop asks until none is dirty
    // instead of counting on a number of calls.
    while (a->IsDirty()) {}
    b->SetCullMode(3);
    EXPECT_TRUE(a->IsDirty());
    EXPECT_FALSE(a->IsDirty());
    // A clone is a new effect of the class continuing into the same chain.
    auto clone = a->Clone();
    EXPECT_NE(clone, a);
    // The next effect is shared, not cloned, so a later change to b shows in both chains.
    EXPECT_EQ(clone->GetNext(), b);
    EXPECT_STREQ(T2dEffect::Create()->Clone()->GetClassName(), "T2dEffect");
    EXPECT_TRUE(e->IsKindOf(TBasicEffect::ClassId()) && e->IsKindOf(TEffect::ClassId()));
    EXPECT_FALSE(a->IsKindOf(TBasicEffect::ClassId()));
    // The 3D defaults do not mark the effect dirty.
    e->SetDefaults();
    // Cull mode went from 1 to 3 and address U from 0 to 1, yet the flag stays down; code that
    // relies on IsDirty will not notice SetDefaults.
    EXPECT_EQ(e->GetCullMode(), 3);
    EXPECT_EQ(e->GetAddressU(), 1);
    EXPECT_FALSE(e->IsDirty());
}

// Each row builds a message (or writes an effect into one), lets the factory build the effect
// from it for a model file, and says what comes out.
TEST_F(EffectTest, MessagesAndTheFactory) {
    // The registry holds weak references: the test keeps the textures alive.
    std::vector<std::shared_ptr<TTexture>> textures;
    // Both wood.png entries exist so that the order of the search shows in the name found.
    // /stone.png is a decoy: joining an empty folder and the name with a slash would find it
    // instead of stone.png.
    for (const char* name : {"models/hut/wood.png", "wood.png", "stone.png", "/stone.png"}) {
        textures.push_back(Texture(name));
        assets.RegisterAsset(name, textures.back(), false);
    }

    using Build = std::function<void(OcProtoBuf::Effect&)>;
    // One row: how the message is made, and what the factory must return and log. The five numbers
    // are checked against the getters in the order named; filter and the addresses are skipped for
    // an effect that is not a TBasicEffect.
    struct Case {
        const char* name;
        const char* file;
        bool registerFake;
        Build build;
        const char* className;  // null: no effect
        int blend, cull, filter, addressU, addressV;
        const char* texture;  // null: none
        std::vector<std::string> logged;
    };
    // Turns an effect maker into a message builder, so such a row exercises WriteMessage as well
    // as the reading side.
    auto written = [](std::function<std::shared_ptr<TEffect>()> make) {
        return [make](OcProtoBuf::Effect& m) { make()->WriteMessage(m); };
    };
    const std::vector<Case> cases = {
        {"a 2D effect round trip", "m.o3d", false, written([] {
             // Blend, cull, filter and address U all differ from the 2D defaults (0, 1, 1, 0), so
             // a field lost on the way would show. Address V stays at its default.
             auto e = T2dEffect::Create();
             e->SetBlendMode(4);
             e->SetCullMode(2);
             e->SetFilter(0);
             e->SetAddressU(2);
             return e;
         }),
         "T2dEffect", 4, 2, 0, 2, 0, nullptr, {}},
        {"blend 5 is written as 1 and reads as -1", "m.o3d", false, written([] {
             auto e = T2dEffect::Create();
             e->SetBlendMode(5);
             return e;
         }),
         "T2dEffect", -1, 1, 1, 0, 0, nullptr, {}},
        {"blend 6 and cull 7 read as -1", "m.o3d", false, written([] {
             auto e = T2dEffect::Create();
             e->SetBlendMode(6);
             e->SetCullMode(7);
             e->SetFilter(9);
             return e;
         }),
         "T2dEffect", -1, -1, -1, 0, 0, nullptr, {}},
        {"only a basic part is refused", "m.o3d", false,
         [](OcProtoBuf::Effect& m) { m.mutable_basic_effect()->set_texture("wood.png"); }, nullptr, 0, 0, 0, 0, 0,
         nullptr,
         {"An un-subclassed TBasicEffect was found in the o3d file.  TBasicEffects cannot be instantiated."}},
        {"only an abstract part: a plain effect with absent enums at -1", "m.o3d", false,
         [](OcProtoBuf::Effect& m) { m.mutable_abstract_effect()->set_depth_test(true); }, "TEffect", -1, -1, 0, 0,
         0, nullptr, {}},
        {"no part: no effect", "m.o3d", false, [](OcProtoBuf::Effect&) {}, nullptr, 0, 0, 0, 0, 0, nullptr, {}},
        {"a 2D part without a basic part reads the basic defaults", "m.o3d", false,
         [](OcProtoBuf::Effect& m) { m.mutable_effect2d(); }, "T2dEffect", -1, -1, -1, -1, -1, nullptr, {}},
        {"2D and 3D parts: the 3D part wins", "m.o3d", true,
         [](OcProtoBuf::Effect& m) {
             m.mutable_effect2d();
             m.mutable_effect3d();
         },
         "TFake3dEffect", -1, -1, -1, -1, -1, nullptr, {}},
        {"a 3D part before its class registered: no effect", "m.o3d", false,
         [](OcProtoBuf::Effect& m) { m.mutable_effect3d(); }, nullptr, 0, 0, 0, 0, 0, nullptr,
         {"Warning: TEffect::CreateFromMessage: no 3D effect class is available"}},
        {"inking and toon shading: inking decides", "m.o3d", false,
         [](OcProtoBuf::Effect& m) {
             // Neither part has a creator here, so the warning is the evidence of which one was
             // picked: it names inking although toon shading was added first.
             m.mutable_toon_shading();
             m.mutable_inking();
         },
         nullptr, 0, 0, 0, 0, 0, nullptr, {"Warning: TEffect::CreateFromMessage: no inking effect class is available"}},
        {"the texture beside the model file", "models/hut/hut.o3d", false, written([] {
             auto e = T2dEffect::Create();
             // The texture's own name has no folder. With the model in models/hut the search tries
             // models/hut/wood.png before wood.png, and both are registered.
             e->SetTexture(Texture("wood.png"));
             return e;
         }),
         "T2dEffect", 0, 1, 1, 0, 0, "models/hut/wood.png", {}},
        {"then the texture alone", "models/barn/barn.o3d", false,
         [](OcProtoBuf::Effect& m) {
             m.mutable_effect2d();
             // No models/barn/wood.png is registered, so the search falls back to the name as
             // written. Setting the texture creates the basic part, but its enums stay absent and
             // read as -1.
             m.mutable_basic_effect()->set_texture("wood.png");
         },
         "T2dEffect", -1, -1, -1, -1, -1, "wood.png", {}},
        {"a model file without a folder tries the name alone", "hut.o3d", false,
         [](OcProtoBuf::Effect& m) {
             m.mutable_effect2d();
             m.mutable_basic_effect()->set_texture("stone.png");
         },
         "T2dEffect", -1, -1, -1, -1, -1, "stone.png", {}},
        {"a texture that names nothing", "models/hut/hut.o3d", false,
         [](OcProtoBuf::Effect& m) {
             m.mutable_effect2d();
             // A texture that cannot be found costs only the texture: the effect is still built
             // and nothing is logged.
             m.mutable_basic_effect()->set_texture("nothing.png");
         },
         "T2dEffect", -1, -1, -1, -1, -1, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each row, with an empty creator where the row wants none, so that one row's fake
        // class cannot reach the next.
        TEffect::RegisterCreator(TEffect::TMessagePart::Effect3d,
                                 c.registerFake ? TEffect::TCreator([] { return std::make_shared<TFake3dEffect>(); })
                                                : TEffect::TCreator());
        OcProtoBuf::Effect message;
        c.build(message);
        // Through the bytes, as a model file holds it.
        std::string bytes;
        ASSERT_TRUE(message.SerializeToString(&bytes));
        OcProtoBuf::Effect parsed;
        ASSERT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
        std::shared_ptr<TEffect> e = TEffect::CreateFromMessage(TString(c.file), parsed);
        EXPECT_EQ(log.Take(), c.logged);
        // The log is compared before this because rows without an effect end here; past this point
        // e is dereferenced.
        if (c.className == nullptr) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->GetClassName(), c.className);
        EXPECT_EQ(e->GetBlendMode(), c.blend);
        EXPECT_EQ(e->GetCullMode(), c.cull);
        if (auto* basic = dynamic_cast<TBasicEffect*>(e.get())) {
            EXPECT_EQ(basic->GetFilter(), c.filter);
            EXPECT_EQ(basic->GetAddressU(), c.addressU);
            EXPECT_EQ(basic->GetAddressV(), c.addressV);
        }
        auto texture = e->GetTexture();
        // EXPECT_STREQ accepts null pointers and treats two nulls as equal, so rows without a
        // texture need no branch.
        EXPECT_STREQ(texture ? texture->GetName().CStr() : nullptr, c.texture);
    }
}

TEST_F(EffectTest, ChainsAndBadBytes) {
    // Three effects become three nested messages, the next one last, and read back in order.
    auto first = T2dEffect::Create();
    auto second = std::make_shared<TEffect>();
    auto third = T2dEffect::Create();
    third->SetBlendMode(3);
    first->SetNext(second);
    second->SetNext(third);
    OcProtoBuf::Effect message;
    first->WriteMessage(message);
    ASSERT_TRUE(message.has_next() && message.next().has_next());
    EXPECT_FALSE(message.next().next().has_next());
    std::string bytes = message.SerializeAsString();
    OcProtoBuf::Effect parsed;
    ASSERT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    auto chain = TEffect::CreateFromMessage(TString("m.o3d"), parsed);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->GetNext(), nullptr);
    ASSERT_NE(chain->GetNext()->GetNext(), nullptr);
    // The class is kept for each link: the plain effect between two 2D ones comes back plain.
    EXPECT_STREQ(chain->GetNext()->GetClassName(), "TEffect");
    EXPECT_EQ(chain->GetNext()->GetNext()->GetBlendMode(), 3);

    // Truncated bytes fail as a whole.
    for (size_t cut : {size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ParseO3dMessage(bytes.data(), cut, parsed));
    }
    // An unknown enum value is dropped by the parser: the field reads as absent (-1).
    const char unknownBlend[] = {10, 2, 32, 9};
    ASSERT_TRUE(ParseO3dMessage(unknownBlend, sizeof unknownBlend, parsed));
    EXPECT_EQ(TEffect::CreateFromMessage(TString("m.o3d"), parsed)->GetBlendMode(), -1);

    // `next` nested past the parser's limit fails the parse; a chain that deep made in memory is
    // cut where the limit lies instead of running the stack out.
    OcProtoBuf::Effect deep;
    OcProtoBuf::Effect* at = &deep;
    for (int i = 0; i < 100; ++i) {
        // Gives each of the 100 messages a part, since a message without one makes no effect. The
        // last next, added on the final turn, stays empty.
        at->mutable_abstract_effect();
        at = at->mutable_next();
    }
    bytes = deep.SerializeAsString();
    EXPECT_FALSE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    auto cut = TEffect::CreateFromMessage(TString("m.o3d"), deep);
    int length = 0;
    for (auto e = cut; e; e = e->GetNext()) ++length;
    EXPECT_EQ(length, kO3dMaxNesting);
    // The log was last emptied in SetUp, so this single line also shows that the failed parses and
    // the unknown enum value logged nothing.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "Warning: TEffect::CreateFromMessage: the effect chain is nested too deeply; the rest is dropped"}));
}
