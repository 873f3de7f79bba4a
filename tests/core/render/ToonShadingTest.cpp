// The toon-shading path of lit draws in shade mode 3: what it hands the device (null device, as a
// table), that it never runs for other vertex formats, that the next fixed-function draw binds
// its texture again, and a lit textured mesh in ramp bands on OpenGL.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/image_codecs.h"
#include "platform/gpu/golden_image.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OC50;
using qzgpu::SamplerState;
using qzgpu::StageState;

namespace {

// Draws small meshes through the renderer and checks what reaches the device: constants, textures
// and stage states on the null device, pixels on OpenGL. A test calls StartOn first, then sets
// shade mode, lights, material and ramp on impl and the texture on effect, and only then draws,
// because the draw is where these are combined. On the null device the outcome is read from its
// record of the last draw. The OpenGL test builds its own mesh, reads the frame back, and compares
// it with a stored image and with later frames.
uint32_t U(auto e) { return static_cast<uint32_t>(e); }

// Three bands along the ramp's diagonal, where the program looks it up: dark, middle, bright.
uint32_t Ramp(uint32_t x, uint32_t) { return x < 11 ? 0xFF303030u : x < 22 ? 0xFF909090u : 0xFFFFFFFFu; }
// Warm on top, cool below, half transparent: the drawn alpha must still be 1.
uint32_t Picture(uint32_t, uint32_t y) { return y < 8 ? 0x80FFC080u : 0x8080C0FFu; }

// The direction is the way the light travels, so (0, 0, 1) lights fully a normal of (0, 0, -1).
// Nothing is normalised here; callers pass unit vectors, which the constants test then expects
// back unchanged.
TLight Light(float dx, float dy, float dz, TColor diffuse, bool enabled = true) {
    TLight light;
    light.direction = TVec3(dx, dy, dz);
    light.diffuse = diffuse;
    light.enabled = enabled;
    return light;
}

// Each test picks its own backend, so the start-up sits in StartOn and not in SetUp.
class ToonShadingTest : public qztest::RendererFixture {
protected:
    // On false the effect has not been created, so the caller must stop before drawing.
    bool StartOn(const char* backend) {
        if (!Start(backend)) return false;
        renderer->SetOption(TString("initcache"), TString("1"));
        effect = std::make_shared<TBasicEffect>();
        return true;
    }

    // One lit triangle (format 0) or a triangle of another format, through the renderer's 3D
    // block with the effect's texture.
    void DrawTriangle(int format) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin3d());
        renderer->SetEffect(effect);
        // The normals face -z, against a light travelling along +z.
        TLitVertex lit[3] = {{0, 0, 0.5f, 0, 0, -1, 0, 0}, {1, 0, 0.5f, 0, 0, -1, 1, 0}, {0, 1, 0.5f, 0, 0, -1, 0, 1}};
        TColorVertex3d color[3] = {{0, 0, 0.5f, TColor32(0xFFFFFFFFu), 0, 0},
                                   {1, 0, 0.5f, TColor32(0xFFFFFFFFu), 1, 0},
                                   {0, 1, 0.5f, TColor32(0xFFFFFFFFu), 0, 1}};
        TScreenVertex screen[3] = {{0, 0, 0.5f, 1, TColor32(0xFFFFFFFFu), 0, 0},
                                   {8, 0, 0.5f, 1, TColor32(0xFFFFFFFFu), 1, 0},
                                   {0, 8, 0.5f, 1, TColor32(0xFFFFFFFFu), 0, 1}};
        // The vertex type alone selects the format, so each branch wraps a different array. Any
        // value other than 0, 1 or 2 draws the screen vertices.
        if (format == 0) renderer->DrawVertices(kTriangleList, TVertexSet(lit, 3));
        else if (format == 1) renderer->DrawVertices(kTriangleList, TVertexSet(color, 3));
        else if (format == 2) renderer->DrawVertices(kTriangleList, TVertexSet(reinterpret_cast<TColorVertex*>(color), 3));
        else renderer->DrawVertices(kTriangleList, TVertexSet(screen, 3));
        renderer->End3d();
        renderer->EndDraw(1);
    }

    // The cast is unchecked: call this only after StartOn("null"), never in the OpenGL test.
    qzgpu::NullDevice* Null() { return static_cast<qzgpu::NullDevice*>(device.get()); }
    std::shared_ptr<TBasicEffect> effect;
};

}  // namespace

TEST_F(ToonShadingTest, ConstantsAndStagesHandedToTheDevice) {
    ASSERT_TRUE(StartOn("null"));
    auto ramp = qztest::FilledTexture(32, 32, Ramp);
    auto picture = qztest::FilledTexture(16, 16, Picture);
    auto page = qztest::FilledTexture(32, 16, Picture);
    auto region = TProxyTexture::Create(TString("region.png"), TRect(16, 0, 32, 16), page, false);
    ASSERT_TRUE(ramp && picture && region);

    // One row holds the inputs of a draw and what the device must receive: the direction and
    // colour of light 0, the ramp's texture in stage 2 and the picture's in stage 3.
    struct Case {
        const char* what;
        std::vector<TLight> lights;
        TTexturePtr texture, rampTexture;
        int filter;
        qzgpu::Vec3F direction;
        qzgpu::ColorF lightDiffuse;
        qzgpu::TexturePtr stage2, stage3;
    };
    // These fractions are exact in binary, so the colours can be compared with EXPECT_EQ and no
    // tolerance.
    const TColor warm(1, 0.5f, 0.25f, 1);
    const Case cases[] = {
        {"one light", {Light(0, 0, 1, warm)}, picture, ramp, 1, {0, 0, 1}, {1, 0.5f, 0.25f, 1},
         ramp->GetDeviceTexture(), picture->GetDeviceTexture()},
        {"a second light has no say", {Light(0, 1, 0, warm), Light(1, 0, 0, TColor(0, 1, 0, 1))}, picture, ramp, 0,
         {0, 1, 0}, {1, 0.5f, 0.25f, 1}, ramp->GetDeviceTexture(), picture->GetDeviceTexture()},
        {"light 0 switched off: black", {Light(1, 0, 0, warm, false), Light(0, 1, 0, warm)}, picture, ramp, 1,
         {0, 0, 0}, {0, 0, 0, 0}, ramp->GetDeviceTexture(), picture->GetDeviceTexture()},
        {"no lights: black", {}, picture, ramp, 1, {0, 0, 0}, {0, 0, 0, 0}, ramp->GetDeviceTexture(),
         picture->GetDeviceTexture()},
        {"a region draws from its page", {Light(0, 0, 1, warm)}, region, ramp, 1, {0, 0, 1}, {1, 0.5f, 0.25f, 1},
         ramp->GetDeviceTexture(), page->GetDeviceTexture()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        impl->SetShadeMode(3);
        // The list is replaced whole, so no light of the previous row survives into this one; the
        // row without lights depends on that.
        impl->GetWantedState().lights = c.lights;
        TMaterial material;
        material.diffuse = TColor(0.5f, 0.75f, 1, 0.2f);
        impl->SetMaterial(material);
        impl->SetRampTexture(c.rampTexture);
        effect->SetTexture(c.texture);
        effect->SetFilter(c.filter);
        // The device's draw count runs on across draws, so without clearing, the second row would
        // already fail the check for exactly one draw.
        Null()->ClearRecord();
        DrawTriangle(0);
        ASSERT_EQ(Null()->DrawCount(), 1u);
        const auto& toon = Null()->Toon();
        ASSERT_TRUE(toon.has_value());
        EXPECT_EQ(toon->lightDirection.x, c.direction.x);
        EXPECT_EQ(toon->lightDirection.y, c.direction.y);
        EXPECT_EQ(toon->lightDirection.z, c.direction.z);
        EXPECT_EQ(toon->lightDiffuse.r, c.lightDiffuse.r);
        EXPECT_EQ(toon->lightDiffuse.g, c.lightDiffuse.g);
        EXPECT_EQ(toon->lightDiffuse.b, c.lightDiffuse.b);
        EXPECT_EQ(toon->lightDiffuse.a, c.lightDiffuse.a);
        EXPECT_EQ(toon->materialDiffuse.r, 0.5f);
        EXPECT_EQ(toon->materialDiffuse.g, 0.75f);
        EXPECT_EQ(toon->materialDiffuse.b, 1.0f);
        // Only alpha changes on the way: the material's 0.2 arrives doubled as 0.4, while red,
        // green and blue arrive as set.
        EXPECT_EQ(toon->materialDiffuse.a, 0.4f);
        const auto& bound = Null()->LastDrawTextures();
        // The path leaves stage 0 empty; the picture is found in stage 3 instead.
        EXPECT_EQ(bound[0], nullptr);
        EXPECT_EQ(bound[2], c.stage2);
        EXPECT_EQ(bound[3], c.stage3);
        // The effect's filter still goes to sampler 0, although no texture is bound there. Sampler
        // 3, which serves the picture, is linear whatever the effect asks: the row with filter 0
        // expects Point in sampler 0 and Linear in sampler 3.
        const uint32_t filter = U(c.filter == 1 ? qzgpu::TextureFilter::Linear : qzgpu::TextureFilter::Point);
        for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter}) {
            EXPECT_EQ(device->GetSamplerState(0, s), filter);
            EXPECT_EQ(device->GetSamplerState(3, s), U(qzgpu::TextureFilter::Linear));
        }
        EXPECT_EQ(device->GetSamplerState(3, SamplerState::AddressU), U(qzgpu::TextureAddress::Wrap));
        EXPECT_EQ(device->GetSamplerState(3, SamplerState::AddressV), U(qzgpu::TextureAddress::Wrap));
        EXPECT_EQ(device->GetStageState(3, StageState::ColorArg1), U(qzgpu::StageArg::Current));
        EXPECT_EQ(device->GetStageState(3, StageState::ColorOp), U(qzgpu::StageOp::Modulate));
        EXPECT_EQ(device->GetStageState(3, StageState::ColorArg2), U(qzgpu::StageArg::Texture));
        EXPECT_EQ(device->GetStageState(3, StageState::AlphaArg1), U(qzgpu::StageArg::Texture));
        EXPECT_EQ(device->GetStageState(3, StageState::AlphaOp), U(qzgpu::StageOp::SelectArg1));
    }
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
}

// Shade mode 3 asks for the path only for lit vertices; other formats draw fixed-function, and a
// fixed-function draw after the path switches the program off.
TEST_F(ToonShadingTest, OnlyLitVerticesTakeThePath) {
    ASSERT_TRUE(StartOn("null"));
    impl->SetShadeMode(3);
    // No texture and no ramp are set in this test, so the path must be chosen from shade mode and
    // vertex format alone.
    impl->GetWantedState().lights = {Light(0, 0, 1, TColor(1, 1, 1, 1))};
    for (int format : {1, 2, 3}) {
        DrawTriangle(format);
        EXPECT_FALSE(Null()->Toon().has_value()) << format;
    }
    DrawTriangle(0);
    EXPECT_TRUE(Null()->Toon().has_value());
    // This draw has to follow a lit one: only then does an empty record show that the program was
    // switched off, and not merely that it was never on.
    DrawTriangle(1);
    EXPECT_FALSE(Null()->Toon().has_value());
    impl->SetShadeMode(2);
    DrawTriangle(0);
    EXPECT_FALSE(Null()->Toon().has_value());
    // The record is not cleared in this test, so the count covers three draws in the loop and
    // three after it. It proves that the draws expected to skip the path still reached the device.
    EXPECT_EQ(Null()->DrawCount(), 6u);
}

// The path empties stage 0 behind the flush's back: the next fixed-function draw of the same
// region binds its page again.
TEST_F(ToonShadingTest, TheNextFixedFunctionDrawBindsItsPageAgain) {
    ASSERT_TRUE(StartOn("null"));
    auto page = qztest::FilledTexture(32, 16, Picture);
    auto region = TProxyTexture::Create(TString("again.png"), TRect(0, 0, 16, 16), page, false);
    ASSERT_TRUE(region);
    effect->SetTexture(region);
    impl->SetShadeMode(2);
    // The first draw puts the page in stage 0. The last one asks for that same page, so a renderer
    // that trusted its memory of stage 0 would skip the bind and leave the null set by the lit
    // draw in between.
    DrawTriangle(1);
    EXPECT_EQ(Null()->LastDrawTextures()[0], page->GetDeviceTexture());
    impl->SetShadeMode(3);
    DrawTriangle(0);
    EXPECT_EQ(Null()->LastDrawTextures()[0], nullptr);
    EXPECT_EQ(Null()->LastDrawTextures()[3], page->GetDeviceTexture());
    impl->SetShadeMode(2);
    DrawTriangle(1);
    EXPECT_EQ(Null()->LastDrawTextures()[0], page->GetDeviceTexture());
}

// A strip whose normals turn from facing left to facing right: the light straight on gives the
// ramp's three bands across it.
TEST_F(ToonShadingTest, LitTexturedMeshInRampBandsOnOpenGl) {
    if (!StartOn("gl")) {
        // Only a start that the fixture marked as skipped is excused; any other failure to start
        // fails the test.
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    // The ramp comes from a PNG file, as a game's does.
    qztest::TempDir folder("qztoon");
    // The folder must be set before the first "user:" path is used, since both the save and the
    // load below go through it.
    SetUserDataFolder(TString(folder.Path().c_str()));
    TAssetManager assets;
    assets.Update();  // the loader
    std::vector<TColor32> rampPixels;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) rampPixels.emplace_back(Ramp(x, y));
    ASSERT_TRUE(SavePng("user:ramp.png", 1, 32, 32, 32 * 4, rampPixels.data()));
    TTexturePtr ramp = TTexture::Get(TString("user:ramp.png"));
    ASSERT_TRUE(ramp);
    // Loads the ramp at once, so that the first frame cannot be drawn before its pixels are there.
    ramp->LoadNow();
    ASSERT_EQ(ramp->GetLoadState(), TAsset::kLoaded);
    auto picture = qztest::FilledTexture(16, 16, Picture);
    ASSERT_TRUE(picture);
    constexpr int kColumns = 32;
    std::vector<TLitVertex> mesh;
    // Column 0 gives x -0.9 and normal (-1, 0, 0), column 16 gives x 0 and normal (0, 0, -1),
    // column 32 gives x 0.9 and normal (1, 0, 0). The texture's top row lies on the upper edge.
    auto vertex = [](int column, float y) {
        const float s = static_cast<float>(column) / kColumns;
        const float angle = (s - 0.5f) * 3.1415927f;  // normals from -90 to +90 degrees
        return TLitVertex{-0.9f + 1.8f * s, y, 0.5f, std::sin(angle), 0, -std::cos(angle), s, y < 0 ? 1.0f : 0.0f};
    };
    for (int c = 0; c < kColumns; ++c) {
        const TLitVertex a = vertex(c, 0.6f), b = vertex(c + 1, 0.6f), d = vertex(c, -0.6f), e = vertex(c + 1, -0.6f);
        // Both triangles of a column run the same way round (top left, top right, bottom left,
        // then top right, bottom right, bottom left), so culling treats them alike. 32 columns
        // make 192 vertices.
        mesh.insert(mesh.end(), {a, b, d, b, e, d});
    }
    effect->SetTexture(picture);
    effect->SetFilter(0);
    impl->SetShadeMode(3);
    impl->SetRampTexture(ramp);
    TMaterial material;
    material.diffuse = TColor(1, 1, 1, 0.25f);
    impl->SetMaterial(material);

    const TMat4 identity(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1));
    // A default argument may not use a local variable, so the identity matrix is written out again
    // here. The lambda returns an image, which rules out ASSERT macros; hence the EXPECTs inside.
    auto frame = [&](const std::vector<TLight>& lights, const TMat4& world = TMat4(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0),
                                                                                  TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1))) {
        impl->GetWantedState().lights = lights;
        qztest::Image image(kWidth, kHeight);
        EXPECT_TRUE(renderer->BeginDraw());
        // The background is neither black nor a colour of the ramp or picture, so a black pixel
        // later on proves that the mesh was drawn there.
        renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.2f, 0.1f, 0.3f, 1), nullptr);
        EXPECT_TRUE(renderer->Begin3d());
        renderer->SetEffect(effect);
        renderer->SetWorldMatrix(world);
        renderer->DrawVertices(kTriangleList, TVertexSet(mesh.data(), static_cast<int>(mesh.size())));
        renderer->SetWorldMatrix(identity);
        renderer->End3d();
        renderer->EndDraw(1);
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, image.pixels.data(), kWidth * 4),
                  qzgpu::kOk);
        return image;
    };
    const TLight straightOn = Light(0, 0, 1, TColor(1, 1, 1, 1));
    const qztest::Image lit = frame({straightOn});
    EXPECT_TRUE(qztest::MatchesReference(lit, QZ_GOLDEN_DIR, "toon_ramp_bands"));
    // The middle row runs through the dark, middle and bright bands and back, alpha 1 all along.
    const uint32_t row = kHeight / 4;
    // A quarter of the way down is y 0.5, so the texture coordinate is (0.6 - 0.5) / 1.2, about
    // 0.083, or row 1 of 16: the warm half. The centre normal meets the white band, which leaves
    // the picture's colour unchanged. Alpha is 0xFF despite the picture's 0x80 and the material's
    // 0.25.
    EXPECT_EQ(lit.At(kWidth / 2, row), 0xFFFFC080u);
    for (uint32_t x = 4; x < kWidth - 4; ++x) EXPECT_EQ(lit.At(x, row) >> 24, 0xFFu) << x;
    std::vector<uint32_t> bands;
    // Collects runs of equal colour. The strip stops 5% of the width short of each side, and the
    // four skipped pixels must cover that gap, or background colour would add runs.
    for (uint32_t x = 4; x < kWidth - 4; ++x)
        if (bands.empty() || bands.back() != lit.At(x, row)) bands.push_back(lit.At(x, row));
    // Dark, middle, bright, middle, dark. A blended pixel at a band's edge would count as a
    // further run, so this also demands hard edges.
    EXPECT_EQ(bands.size(), 5u) << testing::PrintToString(bands);
    // Without lights the mesh is black; a second light changes nothing.
    const qztest::Image dark = frame({});
    EXPECT_EQ(dark.At(kWidth / 2, row), 0xFF000000u);
    // The second sample lies in the picture's cool half, so both colours are shown to go black.
    EXPECT_EQ(dark.At(kWidth / 2, kHeight * 3 / 4), 0xFF000000u);
    const qztest::Image twoLights = frame({straightOn, Light(1, 0, 0, TColor(0, 1, 0, 1))});
    EXPECT_TRUE(qztest::MatchesImage(twoLights, lit, "toon_second_light", 0, 0.0));
    // A world that flattens depth has no inverse: the normals keep their own directions, so the
    // strip (still in view at depth 0) shades as before.
    const TMat4 flat(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 0, 0), TVec4(0, 0, 0, 1));
    // Compared with the first frame and not with a stored image, so the two worlds must give the
    // same picture.
    EXPECT_TRUE(qztest::MatchesImage(frame({straightOn}, flat), lit, "toon_singular_world", 0, 0.0));
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;
    // The ramp is released while the asset manager and the file system it was loaded through are
    // still up.
    ramp.reset();
    ShutdownFileSystem();
    SetUserDataFolder(TString());
}
