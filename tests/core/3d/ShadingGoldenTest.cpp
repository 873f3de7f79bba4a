// One sphere drawn on OpenGL through the renderer's frame, as a model part draws: lit by a
// directional light with a highlight, toon-shaded with a three-band ramp, and lit then inked
// with a 3-pixel black outline.
#include "SceneTestSupport.h"

#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/render/TSurfaceTexture.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// Dark, middle and bright bands along the ramp, where the toon path looks the light up.
uint32_t ThreeBands(uint32_t x, uint32_t) { return x < 11 ? 0xFF404040u : x < 22 ? 0xFFA0A0A0u : 0xFFFFFFFFu; }
uint32_t Warm(uint32_t, uint32_t) { return 0xFFFFB070u; }

class ShadingGoldenTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        if (!Start("gl")) {
            if (skipped) GTEST_SKIP() << "no OpenGL context here";
            FAIL();
        }
        SetGameArea(static_cast<int>(kWidth), static_cast<int>(kHeight));
        const scenetest::LitSphere s = scenetest::MakeLitSphere(TVec3(0.07f, -0.05f, 0), 1, 20, 32);
        std::unique_ptr<TLitVertex[]> vertices(new TLitVertex[s.vertices.size()]);
        std::copy(s.vertices.begin(), s.vertices.end(), vertices.get());
        sphere = std::make_shared<TMeshImpl>("sphere", std::move(vertices), static_cast<uint32_t>(s.vertices.size()),
                                             s.indices, kTriangleList);
    }

    // The light comes from the upper left, in front of the sphere.
    static TLight KeyLight() {
        TLight light;
        light.type = 0;
        TVec3 direction(1, -1, 1.5f);
        direction.Normalize();
        light.direction = direction;
        light.diffuse = TColor(1, 1, 1, 1);
        light.specular = TColor(1, 1, 1, 1);
        return light;
    }

    // A toon effect of the warm texture and the three-band ramp, lit by what it is given.
    static std::shared_ptr<TToonShadingEffect> Toon(const std::vector<TLight>& lights) {
        auto toon = TToonShadingEffect::Create();
        toon->SetTexture(qztest::FilledTexture(4, 4, Warm));
        toon->SetToonTexture(qztest::FilledTexture(32, 32, ThreeBands));
        TMaterial material;
        material.diffuse = TColor(1, 1, 1, 1);
        toon->SetMaterial(material);
        for (size_t i = 0; i < lights.size(); ++i) toon->SetLight(static_cast<int>(i), lights[i]);
        return toon;
    }

    static std::shared_ptr<T3dEffect> Lit() {
        auto effect = T3dEffect::Create();
        TMaterial material;
        material.diffuse = TColor(0.8f, 0.35f, 0.2f, 1);
        material.ambient = TColor(0.8f, 0.35f, 0.2f, 1);
        material.specular = TColor(1, 1, 1, 1);
        material.power = 24;
        effect->SetMaterial(material);
        effect->SetLight(0, KeyLight());
        effect->SetOwnAmbient(true);
        effect->SetAmbientColor(TColor(0.25f, 0.25f, 0.25f, 1));
        return effect;
    }

    // A frame as the engine draws one: background, a 3D block with the camera 4 units before the
    // sphere, the effect, the mesh; read back after the frame.
    qztest::Image Frame(const std::shared_ptr<TEffect>& effect) {
        return Frame(4, [&] {
            renderer->SetEffect(effect);
            sphere->Draw();
        });
    }
    // The same frame with the camera `distance` before the origin and what draw draws.
    qztest::Image Frame(float distance, const std::function<void()>& draw) {
        qztest::Image image(kWidth, kHeight);
        EXPECT_TRUE(renderer->BeginDraw());
        renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.55f, 0.75f, 0.9f, 1), nullptr);
        EXPECT_TRUE(renderer->Begin3d());
        renderer->ClearZBuffer(1.0f);
        renderer->SetViewMatrix(scenetest::Translation(0, 0, distance).Transpose());
        renderer->SetProjectionMatrix(scenetest::Perspective(0.7f, static_cast<float>(kWidth) / kHeight, 0.5f, 20));
        draw();
        renderer->End3d();
        renderer->EndDraw(1);
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, image.pixels.data(), kWidth * 4),
                  qzgpu::kOk);
        return image;
    }

    std::shared_ptr<TMeshImpl> sphere;
};

}  // namespace

TEST_F(ShadingGoldenTest, LitToonShadedAndInkedSphere) {
    const qztest::Image lit = Frame(Lit());
    EXPECT_TRUE(qztest::MatchesReference(lit, QZ_GOLDEN_DIR, "sphere_lit"));

    auto ramp = qztest::FilledTexture(32, 32, ThreeBands);
    auto warm = qztest::FilledTexture(4, 4, Warm);
    ASSERT_TRUE(ramp && warm);
    auto toon = TToonShadingEffect::Create();
    toon->SetTexture(warm);
    toon->SetToonTexture(ramp);
    TMaterial material;
    material.diffuse = TColor(1, 1, 1, 1);
    toon->SetMaterial(material);
    toon->SetLight(0, KeyLight());
    const qztest::Image toonShaded = Frame(toon);
    EXPECT_TRUE(qztest::MatchesReference(toonShaded, QZ_GOLDEN_DIR, "sphere_toon"));

    auto inked = Lit();
    inked->SetNext(TInkingEffect::Create());
    const qztest::Image outlined = Frame(inked);
    EXPECT_TRUE(qztest::MatchesReference(outlined, QZ_GOLDEN_DIR, "sphere_inked"));
    // The inking pass adds black and nothing else: every pixel that differs from the lit image
    // is black, and the middle row meets black on both sides before the fill.
    size_t blackened = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (outlined.At(x, y) != lit.At(x, y)) {
                EXPECT_EQ(outlined.At(x, y), 0xFF000000u) << x << "," << y;
                ++blackened;
            }
    EXPECT_GT(blackened, 40u);
    const uint32_t row = kHeight / 2, background = lit.At(0, row);
    uint32_t left = 0, right = kWidth - 1;
    while (left < kWidth && outlined.At(left, row) == background) ++left;
    while (right > 0 && outlined.At(right, row) == background) --right;
    EXPECT_EQ(outlined.At(left, row), 0xFF000000u);
    EXPECT_EQ(outlined.At(right, row), 0xFF000000u);
    EXPECT_EQ(outlined.At(kWidth / 2, row), lit.At(kWidth / 2, row));
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
}

// In one frame: a lit sphere, a toon-shaded one without lights, and a toon-shaded one lit from
// the lower right. The toon pass without lights draws black: the lit pass's light, still in
// slot 0 but switched off, does not reach it.
TEST_F(ShadingGoldenTest, ToonPassesTakeOnlyTheirOwnLightsAfterALitPass) {
    TLight fromTheRight = KeyLight();
    TVec3 direction(-1, 1, 1.5f);
    direction.Normalize();
    fromTheRight.direction = direction;
    const std::shared_ptr<TEffect> effects[] = {Lit(), Toon({}), Toon({fromTheRight})};
    const float across[] = {-2.2f, 0, 2.2f};

    const qztest::Image image = Frame(7.5f, [&] {
        for (int i = 0; i < 3; ++i) {
            renderer->SetWorldMatrix(scenetest::Translation(across[i], 0, 0).Transpose());
            renderer->SetEffect(effects[i]);
            sphere->Draw();
        }
    });
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "spheres_lit_then_toon"));
    EXPECT_EQ(0xFF000000u, image.At(kWidth / 2, kHeight / 2)) << "the unlit toon sphere";
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
}
