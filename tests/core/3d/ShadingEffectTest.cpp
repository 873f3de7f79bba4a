// The 3D effects on the null device, drawn through the renderer's effect chain: light slots,
// ambient colours, shade modes, the inking pass and its dirty flag, clones, class names, and the
// input a model file can hold.
#include "SceneTestSupport.h"

#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSilhouette.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/render/TSurfaceTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// A light told apart by its diffuse red.
TLight Tagged(float tag, bool enabled = true) {
    TLight light;
    // Green, blue and alpha are the same in every tagged light, so Slots() can tell lights apart
    // by the red value alone.
    light.diffuse = TColor(tag, 1, 1, 1);
    light.direction = TVec3(0, 0, 1);
    light.enabled = enabled;
    return light;
}

// Copies the vertices into a heap array and hands that array over to the mesh, so the caller's
// vectors can go away afterwards. Empty vectors are allowed: the bad-input test builds meshes
// without vertices or without indices this way.
std::shared_ptr<TMeshImpl> LitMesh(const std::vector<TLitVertex>& vertices, const std::vector<uint16_t>& indices) {
    std::unique_ptr<TLitVertex[]> array(new TLitVertex[vertices.size()]);
    std::copy(vertices.begin(), vertices.end(), array.get());
    return std::make_shared<TMeshImpl>("m", std::move(array), static_cast<uint32_t>(vertices.size()), indices,
                                       kTriangleList);
}

// The sphere is centred at z 4, between the 0.5 and 20 that SetUp passes to Perspective, so the
// tests can draw it without setting up a camera.
std::shared_ptr<TMeshImpl> Sphere() {
    const scenetest::LitSphere s = scenetest::MakeLitSphere(TVec3(0, 0, 4), 1, 8, 12);
    return LitMesh(s.vertices, s.indices);
}

// Changes the first effect in place and returns that same object. A test that still needs the
// first effect without a successor has to pass a clone.
std::shared_ptr<TEffect> Chain(std::shared_ptr<TEffect> first, std::shared_ptr<TEffect> second) {
    first->SetNext(std::move(second));
    return first;
}

// Each test draws through an effect, then looks either at the state the back end was asked for
// (impl->GetWantedState()) or at what the null device recorded (Null()). The state holds what the
// last pass of a chain left, while the record counts the draws of all passes since ClearRecord().
class ShadingEffectTest : public scenetest::SceneDrawing {
protected:
    void SetUp() override {
        scenetest::SceneDrawing::SetUp();
        renderer->SetProjectionMatrix(scenetest::Perspective(1.0f, 4.0f / 3.0f, 0.5f, 20.0f));
        sphere = Sphere();
    }
    void TearDown() override {
        // Empties the scene lights while the renderer is still up, before the base class tears
        // down.
        renderer->GetData()->SetSceneLights({});
        scenetest::SceneDrawing::TearDown();
    }

    // One mesh through the effect chain, drawn out to the device.
    void DrawWith(const std::shared_ptr<TEffect>& effect, TMesh& mesh) {
        renderer->SetEffect(effect);
        mesh.Draw();
        // The flush comes last so that the draw has reached the device's record before a test
        // reads it.
        Flush();
    }

    // The enabled slots of the back end's light list, by tag; a disabled slot reads -1.
    std::vector<float> Slots() {
        // Only trailing disabled slots are cut off. One between two enabled slots stays as -1, so
        // a gap shows: 0.5, disabled, 0.7 reads {0.5, -1, 0.7} and fails against {0.5, 0.7}.
        std::vector<float> tags;
        for (const TLight& light : impl->GetWantedState().lights) tags.push_back(light.enabled ? light.diffuse.r : -1);
        while (!tags.empty() && tags.back() == -1) tags.pop_back();
        return tags;
    }

    std::shared_ptr<TMeshImpl> sphere;
};

}  // namespace

TEST_F(ShadingEffectTest, LightSlotsTakeOwnLightsThenSceneLights) {
    struct Case {
        const char* what;
        bool toon;
        std::vector<TLight> own;
        std::vector<TLight> scene;
        std::vector<float> slots;
    };
    // The second light is disabled, so the first four enabled ones are 0.1, 0.3, 0.4 and 0.5. A
    // count that included disabled lights would stop at 0.4.
    const std::vector<TLight> nine = {Tagged(0.1f), Tagged(0.2f, false), Tagged(0.3f), Tagged(0.4f), Tagged(0.5f),
                                      Tagged(0.6f), Tagged(0.7f), Tagged(0.8f), Tagged(0.9f)};
    const Case cases[] = {
        {"no own lights, three scene lights", false, {}, {Tagged(0.1f), Tagged(0.2f), Tagged(0.3f)}, {0.1f, 0.2f, 0.3f}},
        {"two own and three scene lights: the third scene light is left out", false, {Tagged(0.5f), Tagged(0.6f)},
         {Tagged(0.1f), Tagged(0.2f), Tagged(0.3f)}, {0.5f, 0.6f, 0.1f, 0.2f}},
        {"a disabled own light leaves no gap", false, {Tagged(0.5f), Tagged(0.6f, false), Tagged(0.7f)}, {},
         {0.5f, 0.7f}},
        {"nine scene lights, one disabled: the first four enabled", false, {}, nine, {0.1f, 0.3f, 0.4f, 0.5f}},
        {"no lights at all", false, {}, {}, {}},
        {"toon: three slots at most", true, {Tagged(0.5f), Tagged(0.6f)}, nine, {0.5f, 0.6f, 0.1f}},
        {"toon: a disabled own light leaves no gap", true, {Tagged(0.5f, false), Tagged(0.6f)}, {}, {0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every slot lit by the pass before, so a slot this pass leaves alone shows.
        for (int slot = 0; slot < 6; ++slot) impl->SetLight(slot, Tagged(0.99f));
        // Set before the draw, because the slots are filled while the effect draws. An empty list
        // matters too: it removes the scene lights of the previous case.
        renderer->GetData()->SetSceneLights(c.scene);
        std::shared_ptr<TEffect> effect;
        if (c.toon) {
            auto toon = TToonShadingEffect::Create();
            // A disabled own light keeps its index inside the effect. The gap is closed only when
            // the lights go out to the back end's slots.
            for (size_t i = 0; i < c.own.size(); ++i) toon->SetLight(static_cast<int>(i), c.own[i]);
            effect = toon;
        } else {
            auto lit = T3dEffect::Create();
            for (size_t i = 0; i < c.own.size(); ++i) lit->SetLight(static_cast<int>(i), c.own[i]);
            effect = lit;
        }
        DrawWith(effect, *sphere);
        EXPECT_EQ(Slots(), c.slots);
    }
}

// A one-light effect drawn after a four-light one: slots 1 to 3 do not keep the first one's lights.
TEST_F(ShadingEffectTest, AFewerLightPassLeavesNoStaleSlot) {
    auto four = T3dEffect::Create();
    // In float, 0.1f times 1, 2, 3 and 4 rounds to the same values as the literals 0.1f to 0.4f,
    // so the exact comparison below holds.
    for (int i = 0; i < 4; ++i) four->SetLight(i, Tagged(0.1f * static_cast<float>(i + 1)));
    auto one = T3dEffect::Create();
    // Index 2 is used with 0 and 1 left at their disabled default, so the light has to move down
    // to back-end slot 0 and every slot after it has to be off.
    one->SetLight(2, Tagged(0.9f));
    DrawWith(four, *sphere);
    EXPECT_EQ(Slots(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    DrawWith(one, *sphere);
    EXPECT_EQ(Slots(), (std::vector<float>{0.9f}));
    // In one chain, the second pass is lit by its own light only.
    DrawWith(Chain(four->Clone(), one->Clone()), *sphere);
    EXPECT_EQ(Slots(), (std::vector<float>{0.9f}));
}

// There are three sources: the effect's own colour, the renderer's colour for a 3D effect without
// its own, and whatever the back end already holds for a toon effect without its own. The last
// makes a toon pass depend on the pass before it.
TEST_F(ShadingEffectTest, AmbientColourOwnRenderersOrThePreviousPasses) {
    const TColor own(0.2f, 0.4f, 0.6f, 1), toonOwn(0.8f, 0.6f, 0.4f, 1);
    auto lit = [&](bool ownAmbient) {
        auto e = T3dEffect::Create();
        e->SetAmbientColor(own);
        e->SetOwnAmbient(ownAmbient);
        return e;
    };
    auto toon = [&](bool ownAmbient) {
        auto e = TToonShadingEffect::Create();
        e->SetAmbientColor(toonOwn);
        e->SetOwnAmbient(ownAmbient);
        return e;
    };
    struct Case {
        const char* what;
        std::shared_ptr<TEffect> effect;
        TColor expected;
    };
    // The renderer's ambient colour is read here, while the table is built, so the expected value
    // is fixed before the loop starts writing grey to the back end.
    const Case cases[] = {
        {"3D effect with its own", lit(true), own},
        {"3D effect without: the renderer's", lit(false), renderer->GetAmbientColor()},
        {"toon without its own keeps the previous pass's", Chain(lit(true), toon(false)), own},
        {"toon with its own", Chain(lit(true), toon(true)), toonOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A grey that is neither own nor toonOwn. If a pass failed to send its own colour, this
        // grey would stay in the state and the comparison would fail.
        impl->SetAmbientColor(TColor(0.5f, 0.5f, 0.5f, 0.5f));
        DrawWith(c.effect, *sphere);
        EXPECT_EQ(impl->GetWantedState().ambientColor, c.expected);
    }
}

// The state is read after the whole chain has run, so a chained case checks the second pass only.
// In the flat then toon case, the 1 set by the first pass must have become 3.
TEST_F(ShadingEffectTest, ShadeModes) {
    auto lit = [](int mode) {
        auto e = T3dEffect::Create();
        e->SetShadeMode(mode);
        return e;
    };
    struct Case {
        const char* what;
        std::shared_ptr<TEffect> effect;
        int shadeMode, cullMode;
    };
    const Case cases[] = {
        {"flat", lit(1), 1, 3},
        {"smooth", lit(2), 2, 3},
        {"the toon path asked of a 3D effect", lit(3), 3, 3},
        {"toon after a flat pass", Chain(lit(1), TToonShadingEffect::Create()), 3, 3},
        {"toon whatever it read", TToonShadingEffect::Create(), 3, 3},
        {"inking: flat, no culling", Chain(lit(2), TInkingEffect::Create()), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawWith(c.effect, *sphere);
        EXPECT_EQ(impl->GetWantedState().shadeMode, c.shadeMode);
        EXPECT_EQ(impl->GetWantedState().cullMode, c.cullMode);
    }
}

// The first pass makes the material and ambient light the ink colour and marks the effect dirty;
// later passes with the same colour do not.
TEST_F(ShadingEffectTest, InkingMarksItselfDirtyOnlyWhenItsInkChanges) {
    // The material and ambient checks read the effect after the draw, because the pass itself
    // writes the ink colour into them; SetInkColor alone is not what is tested.
    auto ink = TInkingEffect::Create();
    ink->SetInkColor(TColor(0.2f, 0, 0.4f, 1));
    DrawWith(ink, *sphere);
    EXPECT_TRUE(ink->IsDirty());
    EXPECT_EQ(ink->GetMaterial().diffuse, TColor(0.2f, 0, 0.4f, 1));
    EXPECT_EQ(ink->GetMaterial().emissive, TColor(0.2f, 0, 0.4f, 1));
    EXPECT_EQ(ink->GetMaterial().power, 0.0f);
    EXPECT_EQ(ink->GetAmbientColor(), TColor(0.2f, 0, 0.4f, 1));
    // The pass also switches on the effect's own ambient. Without that, a 3D effect sends the
    // renderer's ambient colour and the ink colour would not reach the back end.
    EXPECT_TRUE(ink->GetOwnAmbient());
    EXPECT_EQ(impl->GetWantedState().ambientColor, TColor(0.2f, 0, 0.4f, 1));
    // The flag is set anew by each pass, not just raised: an unchanged second pass takes it back
    // to false, so it tells only about the latest pass.
    DrawWith(ink, *sphere);
    EXPECT_FALSE(ink->IsDirty());
    ink->SetInkColor(TColor(1, 1, 1, 1));
    DrawWith(ink, *sphere);
    EXPECT_TRUE(ink->IsDirty());
}

// The inking pass draws no mesh: only 2D-format quads in pixels, six vertices a segment, under
// the matrices it found, which it puts back.
TEST_F(ShadingEffectTest, AnInkingPassDrawsOnlyItsOutlineQuads) {
    // A world matrix that is not the identity, so that a pass which reset the matrix instead of
    // restoring it would be caught.
    const TMat4 world = scenetest::Translation(0.1f, 0, 0).Transpose();
    renderer->SetWorldMatrix(world);
    // Copies, not references: they must keep the values from before the pass for the exact
    // comparisons below, which allow a tolerance of 0.
    const TMat4 view = renderer->GetViewMatrix(), projection = renderer->GetProjectionMatrix();
    Null().ClearRecord();
    renderer->SetEffect(TInkingEffect::Create());
    sphere->Draw();
    scenetest::ExpectMatNear(renderer->GetWorldMatrix(), world, 0, "world");
    scenetest::ExpectMatNear(renderer->GetViewMatrix(), view, 0, "view");
    scenetest::ExpectMatNear(renderer->GetProjectionMatrix(), projection, 0, "projection");
    // What the pass drew is what the silhouette of the mesh gives under these matrices.
    TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1));
    // Build takes its matrices from the renderer, so it has to run while the world and projection
    // of the pass are still set. The width 3 and black match the defaults of a new TInkingEffect.
    uint32_t count = 0;
    const TColorVertex* expected =
        silhouette.Build(sphere->GetLitVertices(), sphere->GetVertexCount(), sphere->GetIndices(), sphere->GetIndexCount(),
                         count);
    Flush();
    ASSERT_EQ(Null().DrawCount(), 1u);
    const qzgpu::DrawCall& draw = Null().LastDraw();
    EXPECT_EQ(draw.format.flags, qzgpu::kFormatColor2d.flags);
    EXPECT_EQ(draw.type, qzgpu::PrimitiveType::TriangleList);
    // These checks use ASSERT because memcmp then reads count vertices from both sides: a shorter
    // record has to end the test before that.
    ASSERT_GT(count, 0u);
    EXPECT_EQ(count % 6, 0u);
    ASSERT_EQ(draw.vertexCount, count);
    ASSERT_EQ(Null().LastVertices().size(), count * sizeof(TColorVertex));
    EXPECT_EQ(std::memcmp(Null().LastVertices().data(), expected, count * sizeof(TColorVertex)), 0);
    // Silhouettes share their line buffer, so expected must be read before the next inking pass
    // below builds its own outline.
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(expected[i].color.argb, 0xFF000000u);

    // After an ordinary pass: the mesh, then its outline.
    Null().ClearRecord();
    // The same matrices as in the first half, so the outline must come to the same vertex count.
    // It is the last draw because the inking effect is second in the chain.
    renderer->SetWorldMatrix(world);
    renderer->SetProjectionMatrix(projection);
    DrawWith(Chain(T3dEffect::Create(), TInkingEffect::Create()), *sphere);
    EXPECT_EQ(Null().DrawCount(), 2u);
    EXPECT_EQ(Null().LastDraw().format.flags, qzgpu::kFormatColor2d.flags);
    EXPECT_EQ(Null().LastDraw().vertexCount, count);

    // Vertices of another layout have no normals to read: no outline.
    std::vector<TColorVertex3d> colored(sphere->GetVertexCount());
    // The sphere's own indices and vertex count, so every index is in range and the mesh cannot be
    // refused for that. The count of 0 also shows that an inking effect alone does not draw the
    // mesh itself.
    std::vector<uint16_t> indices(sphere->GetIndices(), sphere->GetIndices() + sphere->GetIndexCount());
    std::unique_ptr<TColorVertex3d[]> array(new TColorVertex3d[colored.size()]);
    auto coloredMesh = std::make_shared<TMeshImpl>("c", std::move(array), static_cast<uint32_t>(colored.size()),
                                                   indices, kTriangleList);
    Null().ClearRecord();
    DrawWith(TInkingEffect::Create(), *coloredMesh);
    EXPECT_EQ(Null().DrawCount(), 0u);
}

// A clone copies lights, material and modes by value but shares its texture and its next effect
// with the original. Changing the successor through one of the two therefore changes it for both.
TEST_F(ShadingEffectTest, ClonesAreIndependentAndKeepTheirClass) {
    auto picture = TSurfaceTexture::Create(4, 4, true, 0, true, true);
    auto lit = T3dEffect::Create();
    lit->SetTexture(picture);
    lit->SetLight(0, Tagged(0.3f));
    TMaterial material;
    material.diffuse = TColor(1, 0, 0, 1);
    lit->SetMaterial(material);
    lit->SetShadeMode(1);
    lit->SetNext(TToonShadingEffect::Create());
    // The cast checks that Clone() returns the derived class behind the base pointer. ASSERT
    // follows since the copy is dereferenced next.
    auto copy = std::dynamic_pointer_cast<T3dEffect>(lit->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetTexture(), picture);
    EXPECT_EQ(copy->GetNext(), lit->GetNext());
    EXPECT_EQ(copy->GetLight(0), lit->GetLight(0));
    EXPECT_EQ(copy->GetMaterial(), material);
    EXPECT_EQ(copy->GetShadeMode(), 1);
    // Changes go to the copy and are then looked for in the original: light 1 must still be
    // disabled there and the material still red.
    copy->SetLight(1, Tagged(0.4f));
    material.diffuse = TColor(0, 1, 0, 1);
    copy->SetMaterial(material);
    EXPECT_FALSE(lit->GetLight(1).enabled);
    EXPECT_EQ(lit->GetMaterial().diffuse, TColor(1, 0, 0, 1));

    auto toon = TToonShadingEffect::Create();
    toon->SetToonTexture(picture);
    toon->SetLight(2, Tagged(0.5f));
    auto toonCopy = std::dynamic_pointer_cast<TToonShadingEffect>(toon->Clone());
    ASSERT_TRUE(toonCopy);
    EXPECT_EQ(toonCopy->GetToonTexture(), picture);
    toonCopy->SetLight(2, Tagged(0.6f));
    EXPECT_EQ(toon->GetLight(2).diffuse.r, 0.5f);

    auto ink = TInkingEffect::Create();
    ink->SetInkColor(TColor(0, 0, 1, 1));
    ink->SetLineWidth(5);
    auto inkCopy = std::dynamic_pointer_cast<TInkingEffect>(ink->Clone());
    ASSERT_TRUE(inkCopy);
    EXPECT_EQ(inkCopy->GetInkColor(), TColor(0, 0, 1, 1));
    EXPECT_EQ(inkCopy->GetLineWidth(), 5.0f);

    struct Kind {
        std::shared_ptr<TEffect> effect;
        const char* name;
        bool basic, threeD, toonKind, inking;
    };
    // An inking effect also counts as a T3dEffect and a TBasicEffect, while a toon effect is
    // neither. Code that picks out 3D effects with IsKindOf therefore gets inking passes as well
    // but no toon passes.
    const Kind kinds[] = {
        {lit, "T3dEffect", true, true, false, false},
        {toon, "TToonShadingEffect", false, false, true, false},
        {ink, "TInkingEffect", true, true, false, true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(k.effect->GetClassName(), k.name);
        EXPECT_TRUE(k.effect->IsKindOf(TEffect::ClassId()));
        EXPECT_EQ(k.effect->IsKindOf(TBasicEffect::ClassId()), k.basic);
        EXPECT_EQ(k.effect->IsKindOf(T3dEffect::ClassId()), k.threeD);
        EXPECT_EQ(k.effect->IsKindOf(TToonShadingEffect::ClassId()), k.toonKind);
        EXPECT_EQ(k.effect->IsA(TInkingEffect::ClassId()), k.inking);
        EXPECT_STREQ(k.effect->Clone()->GetClassName(), k.name);
    }
    // The defaults: 3D drawing states, wrap addressing, a black 3-pixel ink.
    EXPECT_EQ(TInkingEffect::Create()->GetCullMode(), 3);
    EXPECT_TRUE(TToonShadingEffect::Create()->GetDepthTest());
    EXPECT_EQ(T3dEffect::Create()->GetAddressU(), 1);
    EXPECT_EQ(T3dEffect::Create()->GetShadeMode(), 2);
    // AnInkingPassDrawsOnlyItsOutlineQuads relies on these two defaults: it compares a new
    // effect's outline with a silhouette built from black and width 3.
    EXPECT_EQ(TInkingEffect::Create()->GetInkColor(), TColor(0, 0, 0, 1));
    EXPECT_EQ(TInkingEffect::Create()->GetLineWidth(), 3.0f);
}

// Meshes and settings a model file can hold, through a lit pass and an inking pass: nothing is
// read past a mesh, and every drawn vertex is finite.
TEST_F(ShadingEffectTest, BadMeshesAndSettingsDrawSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const scenetest::LitSphere s = scenetest::MakeLitSphere(TVec3(0, 0, 4), 1, 6, 8);
    std::vector<TLitVertex> withNan = s.vertices;
    withNan[10].x = nan;
    std::vector<TLitVertex> atEye = s.vertices;
    // All position components are 0, which puts this vertex at the eye, where there is no
    // direction from the eye to measure its normal against.
    atEye[12] = TLitVertex{0, 0, 0, 0, 0, 1, 0, 0};
    std::vector<uint16_t> odd = s.indices;
    // One index short of a whole triangle, so the last triangle has only two corners.
    odd.pop_back();
    std::vector<uint16_t> past = s.indices;
    // The vertex count itself is the smallest index out of range, which catches a check that is
    // off by one; 65535 is the largest a 16-bit index can hold.
    past[4] = static_cast<uint16_t>(s.vertices.size());
    past[40] = 65535;
    TMat4 singular;
    // With one row all zero the matrix has no inverse, so code that needs the inverse of the world
    // matrix meets its failing case.
    singular[1] = TVec4(0, 0, 0, 0);
    struct Case {
        const char* what;
        std::vector<TLitVertex> vertices;
        std::vector<uint16_t> indices;
        float width;
        TMat4 world;
    };
    const Case cases[] = {
        {"no vertices", {}, s.indices, 3, {}},
        {"no indices", s.vertices, {}, 3, {}},
        {"an odd index count", s.vertices, odd, 3, {}},
        {"indices past the vertex count", s.vertices, past, 3, {}},
        {"a NaN position", withNan, s.indices, 3, {}},
        {"a vertex at the eye", atEye, s.indices, 3, {}},
        {"a singular world", s.vertices, s.indices, 3, singular},
        {"width 0", s.vertices, s.indices, 0, {}},
        {"width -1", s.vertices, s.indices, -1, {}},
        {"width NaN", s.vertices, s.indices, nan, {}},
    };
    // More lights than there are slots, and neither effect of the chain has its own, so each drawn
    // case must end with exactly four enabled.
    std::vector<TLight> nine(9, Tagged(0.5f));
    renderer->GetData()->SetSceneLights(nine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both matrices are set again for each case, so the singular world does not carry over
        // into the width cases after it.
        renderer->SetWorldMatrix(c.world);
        renderer->SetProjectionMatrix(scenetest::Perspective(1.0f, 4.0f / 3.0f, 0.5f, 20.0f));
        auto ink = TInkingEffect::Create();
        ink->SetLineWidth(c.width);
        auto mesh = LitMesh(c.vertices, c.indices);
        Null().ClearRecord();
        DrawWith(Chain(T3dEffect::Create(), ink), *mesh);
        // A mesh without vertices or indices draws nothing at all.
        if (c.vertices.empty() || c.indices.empty()) continue;
        EXPECT_EQ(Slots().size(), 4u);
        const std::vector<uint8_t>& bytes = Null().LastVertices();
        // Without outline segments, as a NaN width gives, the last draw is the lit mesh. Its
        // vertices have another layout and must not be read as TColorVertex.
        if (Null().LastDraw().format.flags != qzgpu::kFormatColor2d.flags) continue;
        for (size_t at = 0; at + sizeof(TColorVertex) <= bytes.size(); at += sizeof(TColorVertex)) {
            TColorVertex v;
            // Copied out instead of cast, since a byte buffer gives no promise of a TColorVertex
            // object or its alignment.
            std::memcpy(&v, bytes.data() + at, sizeof v);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << at;
        }
    }
    renderer->SetWorldMatrix(TMat4());

    // Toon without ramp or texture takes the path with nothing on its stages.
    Null().ClearRecord();
    DrawWith(TToonShadingEffect::Create(), *sphere);
    EXPECT_EQ(Null().DrawCount(), 1u);
    // A missing ramp neither stops the draw nor sends it down another path: the toon settings are
    // still there, with a null texture at index 3.
    EXPECT_TRUE(Null().Toon().has_value());
    EXPECT_EQ(Null().LastDrawTextures()[3], nullptr);
}
