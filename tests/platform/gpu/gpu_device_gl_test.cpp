// Draws through OpenGL (SDL's offscreen video driver in tests), reads back and compares with the
// image the renderer's conventions promise: pixel centres on whole coordinates, top row first,
// straight alpha, ARGB vertex colours.
#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gpu_device_gl.h"
#include "platform/gpu/golden_image.h"
#include "platform/gpu/x_window.h"
#include "support/TempDir.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>

#include <unistd.h>

using namespace qzgpu;
using qztest::Image;
using qztest::MatchesImage;
using qztest::ReadXWindow;
using qztest::ResizeXWindowFromOutside;

namespace {

constexpr uint32_t kW = 64, kH = 48;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t argb;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

struct ColorVertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(LitVertex) == 32);

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
uint32_t Ch(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Straight-alpha "source over": what blending with SrcAlpha / InvSrcAlpha gives.
uint32_t Over(uint32_t src, uint32_t dst, bool keepDstAlpha = true) {
    const float a = Ch(src, 24) / 255.0f;
    auto mix = [&](int shift) {
        return static_cast<uint32_t>(std::lround(Ch(src, shift) * a + Ch(dst, shift) * (1.0f - a)));
    };
    return ((keepDstAlpha ? Ch(dst, 24) : mix(24)) << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

// Corners of a rectangle in target pixels, as a fan, with texture coordinates 0..1.
std::vector<ScreenVertex> ScreenQuad(float l, float t, float r, float b, uint32_t argb) {
    return {{l, t, 0.5f, 1.0f, argb, 0, 0}, {r, t, 0.5f, 1.0f, argb, 1, 0}, {r, b, 0.5f, 1.0f, argb, 1, 1},
            {l, b, 0.5f, 1.0f, argb, 0, 1}};
}

// The renderer's 2D projection: left-handed orthographic over the viewport, y down, pixel
// centres on whole coordinates.
Matrix4 Ortho2d(float w, float h) {
    const float l = 0.5f, r = w + 0.5f, t = 0.5f, b = h + 0.5f, zn = 0.0f, zf = 1.0f;
    Matrix4 m{};
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

class GlDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        const Result r = CreateGlDevice(nullptr, PresentParams{kW, kH, false, 0}, dev, &why);
        if (r == kErrNotAvailable && why.rfind("no GL context", 0) == 0)
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER="
                         << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "unset")
                         << "): " << why;
        ASSERT_EQ(r, kOk) << ErrorName(r) << ": " << why;
    }

    Image Read(const TexturePtr& target = nullptr) {
        const uint32_t w = target ? target->Width() : dev->GetPresentParams().width;
        const uint32_t h = target ? target->Height() : dev->GetPresentParams().height;
        Image img(w, h);
        const Result r = dev->ReadPixels(target, {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)},
                                         img.pixels.data(), w * 4);
        EXPECT_EQ(r, kOk) << ErrorName(r);
        return img;
    }

    // The 2D set-up the renderer uses: no lighting, depth or culling.
    void Plain2dStates() {
        ASSERT_EQ(dev->SetRenderState(RenderState::Lighting, 0), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::DepthEnable, 0), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None)), kOk);
    }

    void Blend(bool on) {
        ASSERT_EQ(dev->SetRenderState(RenderState::AlphaBlendEnable, on ? 1 : 0), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha)), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha)), kOk);
    }

    // Texture alpha times vertex alpha, texture colour times vertex colour.
    void ModulateStage0() {
        ASSERT_EQ(dev->SetStageState(0, StageState::AlphaOp, static_cast<uint32_t>(StageOp::Modulate)), kOk);
        ASSERT_EQ(dev->SetStageState(0, StageState::AlphaArg2, static_cast<uint32_t>(StageArg::Diffuse)), kOk);
    }

    TexturePtr MakeTexture(uint32_t w, uint32_t h, Format f, const std::vector<uint8_t>& bytes, uint32_t usage = 0) {
        TexturePtr t;
        EXPECT_EQ(dev->CreateTexture({w, h, f, usage}, t), kOk);
        if (!t) return t;
        LockedRect lr;
        EXPECT_EQ(t->Lock(LockMode::Discard, lr), kOk);
        const uint32_t row = w * BytesPerPixel(f);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t{y} * static_cast<uint32_t>(lr.pitch),
                        bytes.data() + size_t{y} * row, row);
        EXPECT_EQ(t->Unlock(), kOk);
        return t;
    }

    void DrawFan(const std::vector<ScreenVertex>& q) {
        const Result r = dev->DrawUser(PrimitiveType::TriangleFan, kFormatScreen, q.data(), static_cast<uint32_t>(q.size()));
        ASSERT_EQ(r, kOk) << ErrorName(r);
    }

    std::unique_ptr<GlDevice> dev;
};

// A 4x4 texture of distinct colours with alpha from opaque to a quarter.
std::vector<uint32_t> TexelPattern() {
    std::vector<uint32_t> t(16);
    const uint32_t alphas[4] = {255, 192, 128, 64};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) t[y * 4 + x] = Argb(alphas[(x + y) % 4], 40 + x * 60, 30 + y * 70, 200 - x * 40);
    return t;
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b(words.size() * 4);
    std::memcpy(b.data(), words.data(), b.size());
    return b;
}

TEST_F(GlDeviceTest, ClearTexturedBlendedQuadAndFilledRectMatchTheExpectedImage) {
    const uint32_t background = Argb(255, 20, 60, 100);
    const auto texels = TexelPattern();
    TexturePtr tex = MakeTexture(4, 4, Format::A8R8G8B8, Bytes(texels));
    ASSERT_NE(tex, nullptr);

    ASSERT_EQ(dev->Clear(kClearTarget | kClearDepth, background, 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    Plain2dStates();
    Blend(true);
    ModulateStage0();
    ASSERT_EQ(dev->SetTexture(0, tex), kOk);
    // Texel centres on pixel centres: each texel covers 8x8 pixels, (8,8) to (39,39).
    DrawFan(ScreenQuad(7.5f, 7.5f, 39.5f, 39.5f, 0xFFFFFFFFu));
    // A filled rectangle: no texture, blending off, edges through pixel centres.
    Blend(false);
    ASSERT_EQ(dev->SetTexture(0, nullptr), kOk);
    DrawFan(ScreenQuad(44, 4, 60, 20, Argb(255, 250, 200, 10)));
    // A half-transparent vertex colour over the texture's corner.
    Blend(true);
    DrawFan(ScreenQuad(44, 24, 60, 40, Argb(128, 0, 0, 255)));
    ASSERT_EQ(dev->EndScene(), kOk);

    Image expected(kW, kH, background);
    for (uint32_t y = 8; y < 40; ++y)
        for (uint32_t x = 8; x < 40; ++x)
            expected.At(x, y) = Over(texels[((y - 8) / 8) * 4 + (x - 8) / 8], background);
    expected.Fill(44, 4, 60, 20, Argb(255, 250, 200, 10));
    expected.Fill(44, 24, 60, 40, Over(Argb(128, 0, 0, 255), background));
    EXPECT_TRUE(MatchesImage(Read(), expected, "gl_quad_and_rect"));
    EXPECT_EQ(dev->Present(), kOk);
}

TEST_F(GlDeviceTest, TransformedGeometryFollowsTheOrthographicPixelGrid) {
    ASSERT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    Plain2dStates();
    ASSERT_EQ(dev->SetTransform(TransformKind::Projection, Ortho2d(kW, kH)), kOk);
    // Whole coordinates are pixel centres: a quad from 10 to 20 covers pixels 10..19.
    const uint32_t c = Argb(255, 0, 255, 0);
    const ColorVertex quad[4] = {{10, 5, 0.1f, c, 0, 0}, {20, 5, 0.1f, c, 1, 0}, {20, 15, 0.1f, c, 1, 1},
                                 {10, 15, 0.1f, c, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(dev->DrawIndexedUser(PrimitiveType::TriangleList, kFormatColor2d, quad, 4, indices, 6), kOk);
    // A viewport moves the same quad: the projection covers the viewport, not the target.
    ASSERT_EQ(dev->SetViewport({30, 20, 32, 24, 0, 1}), kOk);
    ASSERT_EQ(dev->SetTransform(TransformKind::Projection, Ortho2d(32, 24)), kOk);
    ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad, 4), kOk);
    ASSERT_EQ(dev->EndScene(), kOk);

    Image expected(kW, kH, 0xFF000000u);
    expected.Fill(10, 5, 20, 15, c);
    expected.Fill(40, 25, 50, 35, c);
    EXPECT_TRUE(MatchesImage(Read(), expected, "gl_ortho_grid"));
}

// A scissored clear and a clockwise triangle under clockwise culling land the same way on the
// screen (copied into the window, whose rows run bottom first) and on a render target.
TEST_F(GlDeviceTest, ScreenAndRenderTargetAgreeOnRowsScissorAndWinding) {
    TexturePtr target;
    ASSERT_EQ(dev->CreateTexture({kW, kH, Format::A8R8G8B8, kUsageRenderTarget}, target), kOk);
    const uint32_t c = 0xFFFFFFFFu;
    const std::vector<ScreenVertex> clockwise = {
        {40, 4, 0.5f, 1, c, 0, 0}, {60, 4, 0.5f, 1, c, 0, 0}, {60, 24, 0.5f, 1, c, 0, 0}};
    const std::vector<ScreenVertex> counter = {
        {40, 30, 0.5f, 1, c, 0, 0}, {60, 50, 0.5f, 1, c, 0, 0}, {60, 30, 0.5f, 1, c, 0, 0}};
    for (const TexturePtr& t : {TexturePtr(), target}) {
        SCOPED_TRACE(t ? "render target" : "screen");
        ASSERT_EQ(dev->SetRenderTarget(t), kOk);
        ASSERT_EQ(dev->BeginScene(), kOk);
        ASSERT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::ScissorTestEnable, 1), kOk);
        ASSERT_EQ(dev->SetScissorRect({2, 3, 12, 9}), kOk);
        ASSERT_EQ(dev->Clear(kClearTarget, 0xFFFF0000u, 1.0f), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::ScissorTestEnable, 0), kOk);
        Plain2dStates();
        ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::CounterClockwise)), kOk);
        ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleList, kFormatScreen, clockwise.data(), 3), kOk);
        ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleList, kFormatScreen, counter.data(), 3), kOk);
        ASSERT_EQ(dev->EndScene(), kOk);
        const Image img = Read(t);
        EXPECT_EQ(img.At(2, 3), 0xFFFF0000u);
        EXPECT_EQ(img.At(11, 8), 0xFFFF0000u);
        EXPECT_EQ(img.At(12, 8), 0xFF000000u);
        EXPECT_EQ(img.At(11, 9), 0xFF000000u);
        EXPECT_EQ(img.At(1, 3), 0xFF000000u);
        EXPECT_EQ(img.At(58, 8), c);           // clockwise kept
        EXPECT_EQ(img.At(58, 34), 0xFF000000u);  // counter-clockwise culled
    }
    ASSERT_EQ(dev->SetRenderTarget(nullptr), kOk);
}

TEST_F(GlDeviceTest, CullModesCullTheWindingSeenOnScreen) {
    // Clockwise on screen (y down): top-left, top-right, bottom-right.
    const uint32_t c = 0xFFFFFFFFu;
    const std::vector<ScreenVertex> clockwise = {
        {4, 4, 0.5f, 1, c, 0, 0}, {28, 4, 0.5f, 1, c, 0, 0}, {28, 28, 0.5f, 1, c, 0, 0}};
    const std::vector<ScreenVertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        CullMode mode;
        bool cwDrawn, ccwDrawn;
    };
    for (Case k : {Case{CullMode::None, true, true}, Case{CullMode::Clockwise, false, true},
                   Case{CullMode::CounterClockwise, true, false}}) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        ASSERT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
        ASSERT_EQ(dev->BeginScene(), kOk);
        Plain2dStates();
        ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(k.mode)), kOk);
        ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleList, kFormatScreen, clockwise.data(), 3), kOk);
        std::vector<ScreenVertex> moved = counter;
        for (auto& v : moved) v.x += 32;
        ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleList, kFormatScreen, moved.data(), 3), kOk);
        ASSERT_EQ(dev->EndScene(), kOk);
        const Image img = Read();
        EXPECT_EQ(img.At(24, 8) == 0xFFFFFFFFu, k.cwDrawn);
        EXPECT_EQ(img.At(56, 8) == 0xFFFFFFFFu, k.ccwDrawn);
    }
}

TEST_F(GlDeviceTest, RenderTargetKeepsTopRowFirstWhenDrawnAsATexture) {
    TexturePtr rt;
    ASSERT_EQ(dev->CreateTexture({16, 16, Format::A8R8G8B8, kUsageRenderTarget}, rt), kOk);
    ASSERT_EQ(dev->SetRenderTarget(rt), kOk);
    ASSERT_EQ(dev->Clear(kClearTarget | kClearDepth, Argb(255, 255, 0, 0), 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    Plain2dStates();
    ASSERT_EQ(dev->SetTexture(0, nullptr), kOk);
    DrawFan(ScreenQuad(0, 0, 4, 4, Argb(255, 0, 255, 0)));  // top-left corner
    ASSERT_EQ(dev->EndScene(), kOk);

    // A lock of a render target is a read-back.
    LockedRect lr;
    ASSERT_EQ(rt->Lock(LockMode::ReadWrite, lr), kOk);
    const auto* px = static_cast<const uint32_t*>(lr.bits);
    EXPECT_EQ(px[0], Argb(255, 0, 255, 0));
    EXPECT_EQ(px[3 * 16 + 3], Argb(255, 0, 255, 0));
    EXPECT_EQ(px[4 * 16 + 4], Argb(255, 255, 0, 0));
    EXPECT_EQ(px[15 * 16 + 15], Argb(255, 255, 0, 0));
    ASSERT_EQ(rt->Unlock(), kOk);

    ASSERT_EQ(dev->SetRenderTarget(nullptr), kOk);
    ASSERT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    Plain2dStates();
    ASSERT_EQ(dev->SetTexture(0, rt), kOk);
    DrawFan(ScreenQuad(7.5f, 7.5f, 39.5f, 39.5f, 0xFFFFFFFFu));  // 2x magnified, point sampled
    ASSERT_EQ(dev->EndScene(), kOk);

    Image expected(kW, kH, 0xFF000000u);
    expected.Fill(8, 8, 40, 40, Argb(255, 255, 0, 0));
    expected.Fill(8, 8, 16, 16, Argb(255, 0, 255, 0));
    EXPECT_TRUE(MatchesImage(Read(), expected, "gl_render_target"));
    Image rtExpected(16, 16, Argb(255, 255, 0, 0));
    rtExpected.Fill(0, 0, 4, 4, Argb(255, 0, 255, 0));
    EXPECT_TRUE(MatchesImage(Read(rt), rtExpected, "gl_render_target_readback"));
}

TEST_F(GlDeviceTest, SixteenBitFormatsDrawTheirColours) {
    struct Case {
        const char* name;
        Format format;
        uint16_t texel;
        uint32_t expected;  // opaque black background, blending on
    };
    auto expand = [](uint32_t v, uint32_t bits) { return static_cast<uint32_t>(std::lround(v * 255.0 / ((1u << bits) - 1))); };
    const Case cases[] = {
        // red 255, green 128, blue 8 stored in 5-6-5
        {"R5G6B5", Format::R5G6B5, 0xFC01, Argb(255, 255, expand(32, 6), expand(1, 5))},
        {"A1R5G5B5 opaque", Format::A1R5G5B5, 0x83E0, Argb(255, 0, 255, 0)},
        {"A1R5G5B5 clear", Format::A1R5G5B5, 0x03E0, Argb(255, 0, 0, 0)},
        {"A4R4G4B4 half", Format::A4R4G4B4, 0x80F0, Over(Argb(expand(8, 4), 0, 255, 0), 0xFF000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(4 * 4 * 2);
        for (size_t i = 0; i < 16; ++i) std::memcpy(&bytes[i * 2], &c.texel, 2);
        TexturePtr tex = MakeTexture(4, 4, c.format, bytes);
        ASSERT_NE(tex, nullptr);
        ASSERT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
        ASSERT_EQ(dev->BeginScene(), kOk);
        Plain2dStates();
        Blend(true);
        ASSERT_EQ(dev->SetTexture(0, tex), kOk);
        DrawFan(ScreenQuad(0, 0, 16, 16, 0xFFFFFFFFu));
        ASSERT_EQ(dev->EndScene(), kOk);
        Image expected(kW, kH, 0xFF000000u);
        expected.Fill(0, 0, 16, 16, c.expected);
        EXPECT_TRUE(MatchesImage(Read(), expected, std::string("gl_format_") + FormatName(c.format)));
    }
}

TEST_F(GlDeviceTest, ChangedTexturesAreUploadedAgainWhenDrawn) {
    std::vector<uint32_t> red(16, Argb(255, 255, 0, 0));
    TexturePtr tex = MakeTexture(4, 4, Format::X8R8G8B8, Bytes(red));
    auto draw = [&] {
        ASSERT_EQ(dev->BeginScene(), kOk);
        Plain2dStates();
        ASSERT_EQ(dev->SetTexture(0, tex), kOk);
        DrawFan(ScreenQuad(0, 0, 8, 8, 0xFFFFFFFFu));
        ASSERT_EQ(dev->EndScene(), kOk);
    };
    draw();
    EXPECT_EQ(Read().At(3, 3), Argb(255, 255, 0, 0));
    // Written on another thread, as the loader does; the draw on ours picks it up.
    std::thread loader([&] {
        LockedRect lr;
        ASSERT_EQ(tex->Lock(LockMode::ReadWrite, lr), kOk);
        for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(lr.bits)[i] = Argb(0, 0, 0, 255);  // alpha ignored
        ASSERT_EQ(tex->Unlock(), kOk);
    });
    loader.join();
    draw();
    EXPECT_EQ(Read().At(3, 3), Argb(255, 0, 0, 255));
    TextureStats stats;
    ASSERT_EQ(dev->GetTextureStats(stats), kOk);
    EXPECT_EQ(stats.texturesUploadedThisFrame, 2u);
    EXPECT_EQ(stats.textureCount, 1u);
}

TEST_F(GlDeviceTest, InjectedLossResetsAndDrawingWorksAgain) {
    const auto texels = TexelPattern();
    TexturePtr tex = MakeTexture(4, 4, Format::A8R8G8B8, Bytes(texels));
    ASSERT_NE(tex, nullptr);

    dev->InjectDeviceLoss(1);
    EXPECT_EQ(dev->BeginScene(), kErrDeviceLost);
    EXPECT_EQ(dev->Present(), kErrDeviceLost);
    EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceNotReset);
    // The reset also changes the mode: a new size and antialiasing.
    const uint32_t samples = std::min(4u, dev->GetCaps().maxMultisamples);
    ASSERT_EQ(dev->Reset(PresentParams{80, 60, false, samples}), kOk);
    EXPECT_EQ(dev->TestCooperativeLevel(), kOk);

    ASSERT_EQ(dev->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    Plain2dStates();
    ASSERT_EQ(dev->SetTexture(0, tex), kOk);  // made before the loss, uploaded again
    DrawFan(ScreenQuad(23.5f, 11.5f, 55.5f, 43.5f, 0xFFFFFFFFu));
    ASSERT_EQ(dev->EndScene(), kOk);
    ASSERT_EQ(dev->Present(), kOk);

    Image expected(80, 60, 0xFF000000u);
    for (uint32_t y = 12; y < 44; ++y)
        for (uint32_t x = 24; x < 56; ++x) {
            const uint32_t t = texels[((y - 12) / 8) * 4 + (x - 24) / 8];
            expected.At(x, y) = 0xFF000000u | (t & 0x00FFFFFFu);  // blending is off after the reset
        }
    // Antialiasing may soften the quad's edges: allow those pixels.
    EXPECT_TRUE(MatchesImage(Read(), expected, "gl_after_reset", 2, samples > 1 ? 0.05 : 0.001));
}

TEST_F(GlDeviceTest, LitTrianglesTakeTheMaterialAndDirectionalLight) {
    ASSERT_EQ(dev->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None)), kOk);
    ASSERT_EQ(dev->SetStageState(0, StageState::ColorOp, static_cast<uint32_t>(StageOp::Disable)), kOk);
    Light light;
    light.direction = {0, 0, 1};  // straight into the screen, onto normals facing the viewer
    light.diffuse = {1, 1, 1, 1};
    ASSERT_EQ(dev->SetLight(0, light), kOk);
    ASSERT_EQ(dev->LightEnable(0, true), kOk);
    Material mat;
    mat.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    ASSERT_EQ(dev->SetMaterial(mat), kOk);
    ASSERT_EQ(dev->SetRenderState(RenderState::Ambient, Argb(255, 40, 40, 40)), kOk);
    mat.ambient = {1, 1, 1, 1};
    ASSERT_EQ(dev->SetMaterial(mat), kOk);
    // Identity transforms: clip space directly; the whole target.
    const LitVertex tri[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 0, 0},
                              {1, -1, 0.5f, 0, 0, -1, 0, 0}, {-1, -1, 0.5f, 0, 0, -1, 0, 0}};
    ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleFan, kFormatLit, tri, 4), kOk);
    ASSERT_EQ(dev->EndScene(), kOk);
    const Image img = Read();
    const uint32_t p = img.At(kW / 2, kH / 2);
    EXPECT_NEAR(Ch(p, 16), 128 + 40, 3);
    EXPECT_NEAR(Ch(p, 8), 64 + 40, 3);
    EXPECT_NEAR(Ch(p, 0), 255, 3);
}

TEST_F(GlDeviceTest, ToonPathTintsTheTextureByTheRamp) {
    if (dev->GetCaps().maxTextureStages < 4) GTEST_SKIP() << "fewer than four texture stages";
    std::vector<uint32_t> ramp(4, Argb(255, 128, 128, 128));
    std::vector<uint32_t> white(4, 0xFFFFFFFFu);
    TexturePtr rampTex = MakeTexture(2, 2, Format::X8R8G8B8, Bytes(ramp));
    TexturePtr tex = MakeTexture(2, 2, Format::X8R8G8B8, Bytes(white));
    ASSERT_EQ(dev->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.0f), kOk);
    ASSERT_EQ(dev->BeginScene(), kOk);
    ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None)), kOk);
    ASSERT_EQ(dev->SetTexture(2, rampTex), kOk);
    ASSERT_EQ(dev->SetTexture(3, tex), kOk);
    ToonShading toon;
    toon.lightDirection = {0, 0, 1};
    toon.lightDiffuse = {1, 1, 1, 1};
    toon.materialDiffuse = {1, 0.5f, 1, 1};
    ASSERT_EQ(dev->SetToonShading(&toon), kOk);
    const LitVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 1, 0},
                               {1, -1, 0.5f, 0, 0, -1, 1, 1}, {-1, -1, 0.5f, 0, 0, -1, 0, 1}};
    ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleFan, kFormatLit, quad, 4), kOk);
    ASSERT_EQ(dev->SetToonShading(nullptr), kOk);
    ASSERT_EQ(dev->EndScene(), kOk);
    const uint32_t p = Read().At(kW / 2, kH / 2);
    EXPECT_NEAR(Ch(p, 16), 128, 2);
    EXPECT_NEAR(Ch(p, 8), 64, 2);
    EXPECT_NEAR(Ch(p, 0), 128, 2);
}

TEST_F(GlDeviceTest, TwoDevicesEachDrawIntoTheirOwnContext) {
    std::unique_ptr<GlDevice> second;
    std::string why;
    ASSERT_EQ(CreateGlDevice(nullptr, PresentParams{16, 16, false, 0}, second, &why), kOk) << why;
    // The second device's context is current now; the first must still reach its own.
    ASSERT_EQ(dev->Clear(kClearTarget, Argb(255, 255, 0, 0), 1.0f), kOk);
    ASSERT_EQ(second->Clear(kClearTarget, Argb(255, 0, 0, 255), 1.0f), kOk);
    EXPECT_EQ(Read().At(5, 5), Argb(255, 255, 0, 0));
    uint32_t px[16 * 16];
    ASSERT_EQ(second->ReadPixels(nullptr, {0, 0, 16, 16}, px, 16 * 4), kOk);
    EXPECT_EQ(px[5 * 16 + 5], Argb(255, 0, 0, 255));
    second.reset();
    ASSERT_EQ(dev->Clear(kClearTarget, Argb(255, 0, 255, 0), 1.0f), kOk);
    EXPECT_EQ(Read().At(5, 5), Argb(255, 0, 255, 0));
}

TEST_F(GlDeviceTest, FullScreenToggleAndResizeGoThroughResetAndDrawAgain) {
    for (const PresentParams& p : {PresentParams{kW, kH, true, 0}, PresentParams{100, 70, false, 0},
                                   PresentParams{kW, kH, false, 0}}) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << (p.fullscreen ? " full screen" : ""));
        ASSERT_EQ(dev->Reset(p), kOk);
        ASSERT_EQ(dev->GetViewport().width, p.width);
        ASSERT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
        ASSERT_EQ(dev->BeginScene(), kOk);
        Plain2dStates();
        DrawFan(ScreenQuad(static_cast<float>(p.width) - 10, static_cast<float>(p.height) - 10,
                           static_cast<float>(p.width), static_cast<float>(p.height), Argb(255, 9, 99, 199)));
        ASSERT_EQ(dev->EndScene(), kOk);
        ASSERT_EQ(dev->Present(), kOk);
        Image expected(p.width, p.height, 0xFF000000u);
        expected.Fill(static_cast<int>(p.width) - 10, static_cast<int>(p.height) - 10, static_cast<int>(p.width),
                      static_cast<int>(p.height), Argb(255, 9, 99, 199));
        EXPECT_TRUE(MatchesImage(Read(), expected, "gl_mode_" + std::to_string(p.width)));
    }
}

TEST_F(GlDeviceTest, ATextureLockedWhileDrawnShowsItsPixelsOnceUnlocked) {
    TexturePtr tex;
    ASSERT_EQ(dev->CreateTexture({4, 4, Format::A8R8G8B8, 0}, tex), kOk);
    LockedRect lr;
    ASSERT_EQ(tex->Lock(LockMode::ReadWrite, lr), kOk);
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(lr.bits)[i] = Argb(255, 0, 200, 0);
    auto draw = [&] {
        ASSERT_EQ(dev->BeginScene(), kOk);
        Plain2dStates();
        ASSERT_EQ(dev->SetTexture(0, tex), kOk);
        DrawFan(ScreenQuad(0, 0, 8, 8, 0xFFFFFFFFu));
        ASSERT_EQ(dev->EndScene(), kOk);
    };
    draw();  // still being written: what it shows is not defined, but it must not read the pixels
    ASSERT_EQ(tex->Unlock(), kOk);
    draw();
    EXPECT_EQ(Read().At(4, 4), Argb(255, 0, 200, 0));

    // After a reset the texture is uploaded again, even while a reader holds it locked.
    dev->InjectDeviceLoss(0);
    ASSERT_EQ(dev->Reset(dev->GetPresentParams()), kOk);
    ASSERT_EQ(tex->Lock(LockMode::ReadOnly, lr), kOk);
    draw();
    ASSERT_EQ(tex->Unlock(), kOk);
    draw();
    EXPECT_EQ(Read().At(4, 4), Argb(255, 0, 200, 0));
}

}  // namespace

namespace {

// Draws that change one state at a time: textures on and off, a second stage, blending, the
// scissor, a render target and back, clears between them.
void DrawStateMix(Device& dev, const TexturePtr& tex, const TexturePtr& target) {
    auto fan = [&](float l, float t, float r, float b, uint32_t argb) {
        const auto q = ScreenQuad(l, t, r, b, argb);
        EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatScreen, q.data(), 4), kOk);
    };
    auto set = [&](RenderState s, uint32_t v) { EXPECT_EQ(dev.SetRenderState(s, v), kOk); };
    auto stage = [&](uint32_t s, StageState st, StageOp op) {
        EXPECT_EQ(dev.SetStageState(s, st, static_cast<uint32_t>(op)), kOk);
    };
    EXPECT_EQ(dev.Clear(kClearTarget | kClearDepth, Argb(255, 20, 60, 100), 1.0f), kOk);
    EXPECT_EQ(dev.BeginScene(), kOk);
    set(RenderState::Lighting, 0);
    set(RenderState::DepthEnable, 0);
    set(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
    set(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
    set(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
    stage(0, StageState::AlphaOp, StageOp::Modulate);
    EXPECT_EQ(dev.SetStageState(0, StageState::AlphaArg2, static_cast<uint32_t>(StageArg::Diffuse)), kOk);
    EXPECT_EQ(dev.SetTexture(0, tex), kOk);
    fan(4, 4, 28, 20, 0xFFFFFFFFu);
    fan(4, 4, 28, 20, 0xFFFFFFFFu);  // the same again
    set(RenderState::AlphaBlendEnable, 1);
    fan(20, 10, 44, 30, Argb(128, 255, 255, 255));
    EXPECT_EQ(dev.SetTexture(0, nullptr), kOk);
    fan(30, 2, 60, 12, Argb(160, 250, 40, 10));
    // A second stage modulating by the texture, then back to one stage.
    EXPECT_EQ(dev.SetTexture(1, tex), kOk);
    stage(1, StageState::ColorOp, StageOp::Modulate);
    EXPECT_EQ(dev.SetStageState(1, StageState::ColorArg1, static_cast<uint32_t>(StageArg::Texture)), kOk);
    EXPECT_EQ(dev.SetStageState(1, StageState::ColorArg2, static_cast<uint32_t>(StageArg::Current)), kOk);
    fan(2, 26, 30, 46, Argb(255, 200, 220, 90));
    stage(1, StageState::ColorOp, StageOp::Disable);
    fan(34, 34, 62, 46, Argb(200, 90, 200, 250));
    // A render target drawn and then shown through stage 0.
    EXPECT_EQ(dev.SetRenderTarget(target), kOk);
    EXPECT_EQ(dev.Clear(kClearTarget, Argb(255, 250, 250, 0), 1.0f), kOk);
    fan(2, 2, 6, 6, Argb(255, 0, 0, 255));
    EXPECT_EQ(dev.SetRenderTarget(nullptr), kOk);
    EXPECT_EQ(dev.SetTexture(0, target), kOk);
    set(RenderState::AlphaBlendEnable, 0);
    fan(44, 14, 52, 22, 0xFFFFFFFFu);
    // Scissored, and a scissored clear.
    set(RenderState::ScissorTestEnable, 1);
    EXPECT_EQ(dev.SetScissorRect({10, 12, 40, 18}), kOk);
    EXPECT_EQ(dev.SetTexture(0, nullptr), kOk);
    fan(0, 0, 64, 48, Argb(255, 10, 200, 40));
    EXPECT_EQ(dev.SetScissorRect({50, 30, 60, 40}), kOk);
    EXPECT_EQ(dev.Clear(kClearTarget, Argb(255, 255, 0, 255), 1.0f), kOk);
    set(RenderState::ScissorTestEnable, 0);
    EXPECT_EQ(dev.EndScene(), kOk);
}

}  // namespace

// Sending only what differs from what the context holds draws what sending everything drew, and
// a draw that changes nothing costs the draw call alone.
TEST_F(GlDeviceTest, FilteredStatesDrawTheSameImageWithFewerCalls) {
    const auto texels = TexelPattern();
    TexturePtr tex = MakeTexture(4, 4, Format::A8R8G8B8, Bytes(texels));
    TexturePtr target;
    ASSERT_EQ(dev->CreateTexture({8, 8, Format::A8R8G8B8, kUsageRenderTarget}, target), kOk);
    ASSERT_NE(tex, nullptr);

    auto run = [&](bool filtering) {
        dev->SetStateFiltering(filtering);
        const IssueCounts before = dev->GetIssueCounts();
        DrawStateMix(*dev, tex, target);
        const IssueCounts after = dev->GetIssueCounts();
        return std::make_pair(Read(), after.driverCalls - before.driverCalls);
    };
    const auto [everything, everythingCalls] = run(false);
    const auto [filtered, filteredCalls] = run(true);
    EXPECT_TRUE(MatchesImage(filtered, everything, "gl_filtered_states", 0, 0.0));
    EXPECT_LT(filteredCalls * 2, everythingCalls);

    // Once everything is sent, drawing the same quad again is one call.
    const auto q = ScreenQuad(4, 4, 28, 20, 0xFFFFFFFFu);
    ASSERT_EQ(dev->BeginScene(), kOk);
    ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleFan, kFormatScreen, q.data(), 4), kOk);
    const uint64_t calls = dev->GetIssueCounts().driverCalls;
    ASSERT_EQ(dev->DrawUser(PrimitiveType::TriangleFan, kFormatScreen, q.data(), 4), kOk);
    EXPECT_EQ(dev->GetIssueCounts().driverCalls - calls, 1u);
    ASSERT_EQ(dev->EndScene(), kOk);

    // A reset forgets what the context held: the first frame after it draws the same image.
    const PresentParams params = dev->GetPresentParams();
    ASSERT_EQ(dev->Reset(params), kOk);
    const auto [afterReset, afterResetCalls] = run(true);
    (void)afterResetCalls;
    EXPECT_TRUE(MatchesImage(afterReset, everything, "gl_filtered_states_after_reset", 0, 0.0));
}

// Fragments are counted only while asked for, and a clear writes none.
TEST_F(GlDeviceTest, FragmentCountingCountsWhatDrawsWrite) {
    auto frame = [&] {
        const auto q = ScreenQuad(4, 4, 14, 12, 0xFFFFFFFFu);  // 10 x 8 pixels
        EXPECT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
        EXPECT_EQ(dev->BeginScene(), kOk);
        EXPECT_EQ(dev->SetRenderState(RenderState::Lighting, 0), kOk);
        EXPECT_EQ(dev->SetRenderState(RenderState::DepthEnable, 0), kOk);
        EXPECT_EQ(dev->DrawUser(PrimitiveType::TriangleFan, kFormatScreen, q.data(), 4), kOk);
        EXPECT_EQ(dev->Clear(kClearTarget, 0xFF000000u, 1.0f), kOk);
        EXPECT_EQ(dev->EndScene(), kOk);
    };
    frame();
    EXPECT_EQ(dev->GetIssueCounts().fragments, 0u);
    dev->SetFragmentCounting(true);
    frame();
    EXPECT_EQ(dev->GetIssueCounts().fragments, 80u);
    EXPECT_EQ(dev->GetIssueCounts().draws, 2u);
}

// Blending is left off for a draw only when every fragment has full alpha; whatever makes one
// fragment translucent (a texel, a vertex, the texture factor, a later stage, a texture written
// again) keeps it on, and either way the image is what blending gives.
TEST_F(GlDeviceTest, BlendingIsLeftOffOnlyWhereEveryFragmentIsOpaque) {
    const uint32_t background = Argb(255, 20, 60, 100);
    const std::vector<uint32_t> opaque{Argb(255, 200, 40, 10), Argb(255, 10, 200, 40), Argb(255, 40, 10, 200),
                                       Argb(255, 90, 90, 90)};
    std::vector<uint32_t> oneClear = opaque;
    oneClear[3] = Argb(64, 250, 250, 0);
    struct Case {
        const char* name;
        const std::vector<uint32_t>* texels;
        Format format;
        uint32_t vertexAlpha;
        uint32_t factorAlpha;  // 0: the texture factor takes no part
        bool factorInStage1;
        bool writtenAgain;  // drawn once opaque, then one texel made translucent and drawn again
        bool blendOff;
    };
    const Case cases[] = {
        {"opaque", &opaque, Format::A8R8G8B8, 255, 0, false, false, true},
        {"no_alpha_format", &oneClear, Format::X8R8G8B8, 255, 0, false, false, true},
        {"one_clear_texel", &oneClear, Format::A8R8G8B8, 255, 0, false, false, false},
        {"vertex_alpha", &opaque, Format::A8R8G8B8, 128, 0, false, false, false},
        {"factor_alpha", &opaque, Format::A8R8G8B8, 255, 128, false, false, false},
        {"factor_in_stage1", &opaque, Format::A8R8G8B8, 255, 128, true, false, false},
        {"written_again", &opaque, Format::A8R8G8B8, 255, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev->Reset(dev->GetPresentParams());
        TexturePtr tex = MakeTexture(2, 2, c.format, Bytes(*c.texels));
        ASSERT_NE(tex, nullptr);
        auto draw = [&] {
            ASSERT_EQ(dev->Clear(kClearTarget, background, 1.0f), kOk);
            ASSERT_EQ(dev->BeginScene(), kOk);
            Plain2dStates();
            Blend(true);
            ModulateStage0();
            if (c.factorAlpha != 0) {
                ASSERT_EQ(dev->SetRenderState(RenderState::TextureFactor, Argb(c.factorAlpha, 255, 255, 255)), kOk);
                const uint32_t stage = c.factorInStage1 ? 1 : 0;
                const StageOp alphaOp = c.factorInStage1 ? StageOp::Modulate : StageOp::SelectArg1;
                if (c.factorInStage1) {
                    ASSERT_EQ(dev->SetStageState(1, StageState::ColorOp, static_cast<uint32_t>(StageOp::SelectArg2)), kOk);
                }
                ASSERT_EQ(dev->SetStageState(stage, StageState::AlphaOp, static_cast<uint32_t>(alphaOp)), kOk);
                ASSERT_EQ(dev->SetStageState(stage, StageState::AlphaArg1, static_cast<uint32_t>(StageArg::TextureFactor)), kOk);
            }
            ASSERT_EQ(dev->SetTexture(0, tex), kOk);
            // Each texel covers 8x8 pixels, (8,8) to (23,23).
            DrawFan(ScreenQuad(7.5f, 7.5f, 23.5f, 23.5f, Argb(c.vertexAlpha, 255, 255, 255)));
            ASSERT_EQ(dev->EndScene(), kOk);
        };
        draw();
        if (c.writtenAgain) {
            LockedRect lr;
            ASSERT_EQ(tex->Lock(LockMode::ReadWrite, lr), kOk);
            std::memcpy(static_cast<uint8_t*>(lr.bits) + lr.pitch + 4, &oneClear[3], 4);
            ASSERT_EQ(tex->Unlock(), kOk);
            draw();
        }
        const std::vector<uint32_t>& texels = c.writtenAgain ? oneClear : *c.texels;
        Image expected(kW, kH, background);
        for (uint32_t y = 8; y < 24; ++y)
            for (uint32_t x = 8; x < 24; ++x) {
                const uint32_t t = texels[((y - 8) / 8) * 2 + (x - 8) / 8];
                uint32_t a = c.format == Format::X8R8G8B8 ? 255 : Ch(t, 24);
                a = c.factorAlpha != 0 && !c.factorInStage1 ? c.factorAlpha : (a * c.vertexAlpha + 127) / 255;
                if (c.factorInStage1) a = (a * c.factorAlpha + 127) / 255;
                expected.At(x, y) = Over((a << 24) | (t & 0xFFFFFFu), background);
            }
        EXPECT_TRUE(MatchesImage(Read(), expected, std::string("gl_opaque_") + c.name));
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_FALSE, c.blendOff);
    }
}

namespace {

// One frame of a scene that changes a little from frame to frame, the way a level does: a
// background, sprites in one merged draw of which a few move and one fades in place, a sprite that
// comes and goes and is blended now one way, now another, two see-through quads that swap order, a transformed quad, an indexed draw, a scissored draw and a
// scissored clear, a texture whose pixels change under unchanged draws, and a render target drawn
// in the middle of the frame and shown through an unchanged draw.
struct ChangingScene {
    TexturePtr background, sprite, changing, target;
    std::vector<ScreenVertex> sprites;
    bool lonelyShown = true, lonelyAdded = false, swapped = false, redrawTarget = true, targetByDraw = false;
    float worldX = 0;
    Rect scissor{8, 8, 40, 30};
    std::vector<ScreenVertex> square;  // drawn last, opaque, when given
    uint32_t targetColor = 0xFF2040C0u, changingColor = 0xFF00FF00u;

    static void Fill(const TexturePtr& t, uint32_t argb) {
        LockedRect lr;
        ASSERT_EQ(t->Lock(LockMode::Discard, lr), kOk);
        for (uint32_t y = 0; y < t->Height(); ++y)
            for (uint32_t x = 0; x < t->Width(); ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t{y} * static_cast<uint32_t>(lr.pitch))[x] =
                    argb ^ ((x + y) % 2 ? 0x00303030u : 0);
        ASSERT_EQ(t->Unlock(), kOk);
    }

    void Make(Device& dev) {
        ASSERT_EQ(dev.CreateTexture({8, 8, Format::A8R8G8B8, 0}, background), kOk);
        ASSERT_EQ(dev.CreateTexture({4, 4, Format::A8R8G8B8, 0}, sprite), kOk);
        ASSERT_EQ(dev.CreateTexture({4, 4, Format::A8R8G8B8, 0}, changing), kOk);
        ASSERT_EQ(dev.CreateTexture({8, 8, Format::A8R8G8B8, kUsageRenderTarget}, target), kOk);
        Fill(background, 0xFF406080u);
        const auto texels = TexelPattern();
        LockedRect lr;
        ASSERT_EQ(sprite->Lock(LockMode::Discard, lr), kOk);
        for (uint32_t y = 0; y < 4; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t{y} * static_cast<uint32_t>(lr.pitch), &texels[y * 4], 16);
        ASSERT_EQ(sprite->Unlock(), kOk);
        Fill(changing, changingColor);
        for (int k = 0; k < 6; ++k) {
            const float x = 4.0f + 15.0f * k, y = 6.0f + 5.0f * k;
            const auto q = ScreenQuad(x, y, x + 12, y + 10, Argb(220, 255, 255, 255));
            for (int i : {0, 1, 2, 0, 2, 3}) sprites.push_back(q[static_cast<size_t>(i)]);
        }
    }

    // Changes a few things, as a frame of play does.
    void Step(uint32_t& seed) {
        auto next = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        const uint32_t moving = next(3);
        for (uint32_t m = 0; m < moving; ++m) {
            const size_t k = next(6);
            const float dx = static_cast<float>(next(9)) * 0.75f - 3.0f, dy = static_cast<float>(next(5)) * 0.5f - 1.0f;
            for (size_t v = k * 6; v < k * 6 + 6; ++v) {
                sprites[v].x += dx;
                sprites[v].y += dy;
            }
        }
        if (next(4) == 0) Fade(next(6));
        if (next(4) == 0) lonelyShown = !lonelyShown;
        if (next(4) == 0) lonelyAdded = !lonelyAdded;
        if (next(4) == 0) swapped = !swapped;
        if (next(5) == 0) worldX += 3.5f;
        if (next(6) == 0) scissor = Rect{static_cast<int32_t>(next(20)), static_cast<int32_t>(next(20)), 40, 34};
        redrawTarget = next(5) == 0;
        if (redrawTarget) targetColor ^= 0x00FF0000u;
        if (next(5) == 0) {
            changingColor ^= 0x0000FF80u;
            Fill(changing, changingColor);
        }
    }

    // Only the vertices' alpha of sprite k changes: the draw keeps its shape.
    void Fade(size_t k) {
        const uint32_t alpha = sprites[k * 6].argb >> 24 == 220 ? 110 : 220;
        for (size_t v = k * 6; v < k * 6 + 6; ++v) sprites[v].argb = Argb(alpha, 255, 255, 255);
    }

    // A frame where nothing moves: a sprite fades in place, the lonely sprite, shown, is blended
    // the other way (only a state changes), and the render target is drawn into (not cleared)
    // under the unchanged draws that show it.
    void StepQuietly(size_t k) {
        Fade(k);
        lonelyShown = true;
        lonelyAdded = !lonelyAdded;
        redrawTarget = targetByDraw = true;
        targetColor ^= 0x0000FF00u;
    }

    // The render target is drawn in the frames its colour changes, as a cached picture is.
    void Draw(Device& dev) {
        auto set = [&](RenderState s, uint32_t v) { ASSERT_EQ(dev.SetRenderState(s, v), kOk); };
        auto fan = [&](const std::vector<ScreenVertex>& q) {
            ASSERT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatScreen, q.data(), static_cast<uint32_t>(q.size())), kOk);
        };
        ASSERT_EQ(dev.Clear(kClearTarget | kClearDepth, Argb(255, 20, 20, 30), 1.0f), kOk);
        ASSERT_EQ(dev.BeginScene(), kOk);
        set(RenderState::Lighting, 0);
        set(RenderState::DepthEnable, 0);
        set(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
        set(RenderState::AlphaBlendEnable, 0);
        ASSERT_EQ(dev.SetSamplerState(0, SamplerState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear)), kOk);
        ASSERT_EQ(dev.SetSamplerState(0, SamplerState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear)), kOk);
        ASSERT_EQ(dev.SetTexture(0, background), kOk);
        fan(ScreenQuad(0, 0, kW, kH, 0xFFFFFFFFu));
        // The render target as it was, then drawn again between the back buffer's draws and shown.
        ASSERT_EQ(dev.SetTexture(0, target), kOk);
        fan(ScreenQuad(56, 22, 62, 28, 0xFFFFFFFFu));
        if (redrawTarget) {
            ASSERT_EQ(dev.SetRenderTarget(target), kOk);
            if (targetByDraw) {
                ASSERT_EQ(dev.SetTexture(0, nullptr), kOk);
                fan(ScreenQuad(0, 0, 8, 8, targetColor));
                ASSERT_EQ(dev.SetTexture(0, target), kOk);
            } else {
                ASSERT_EQ(dev.Clear(kClearTarget, targetColor, 1.0f), kOk);
            }
            ASSERT_EQ(dev.SetRenderTarget(nullptr), kOk);
            redrawTarget = targetByDraw = false;
        }
        fan(ScreenQuad(50, 30, 62, 44, 0xFFFFFFFFu));
        // Sprites blended, in one draw.
        set(RenderState::AlphaBlendEnable, 1);
        set(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
        set(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
        ASSERT_EQ(dev.SetStageState(0, StageState::AlphaOp, static_cast<uint32_t>(StageOp::Modulate)), kOk);
        ASSERT_EQ(dev.SetStageState(0, StageState::AlphaArg2, static_cast<uint32_t>(StageArg::Diffuse)), kOk);
        ASSERT_EQ(dev.SetTexture(0, sprite), kOk);
        ASSERT_EQ(dev.DrawUser(PrimitiveType::TriangleList, kFormatScreen, sprites.data(), static_cast<uint32_t>(sprites.size())), kOk);
        if (lonelyShown) {
            if (lonelyAdded) set(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::One));
            fan(ScreenQuad(30, 2, 44, 12, Argb(160, 255, 200, 200)));
            set(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
        }
        ASSERT_EQ(dev.SetTexture(0, changing), kOk);
        fan(ScreenQuad(2, 34, 14, 46, 0xFFFFFFFFu));
        // Two see-through quads over each other, in either order.
        ASSERT_EQ(dev.SetTexture(0, nullptr), kOk);
        const auto a = ScreenQuad(20, 20, 36, 36, Argb(128, 255, 0, 0)), b = ScreenQuad(28, 26, 44, 42, Argb(128, 0, 0, 255));
        fan(swapped ? b : a);
        fan(swapped ? a : b);
        // Transformed and indexed.
        ASSERT_EQ(dev.SetTransform(TransformKind::Projection, Ortho2d(kW, kH)), kOk);
        Matrix4 world = Matrix4::Identity();
        world.m[3][0] = worldX;
        ASSERT_EQ(dev.SetTransform(TransformKind::World, world), kOk);
        const ColorVertex tri[4] = {{4, 14, 0.5f, Argb(200, 250, 250, 0), 0, 0},
                                    {16, 14, 0.5f, Argb(200, 250, 250, 0), 1, 0},
                                    {16, 24, 0.5f, Argb(200, 0, 250, 250), 1, 1},
                                    {4, 24, 0.5f, Argb(200, 0, 250, 250), 0, 1}};
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev.DrawIndexedUser(PrimitiveType::TriangleList, kFormatColor2d, tri, 4, quad, 6), kOk);
        ASSERT_EQ(dev.SetTransform(TransformKind::World, Matrix4::Identity()), kOk);
        // Scissored draw and clear.
        set(RenderState::ScissorTestEnable, 1);
        ASSERT_EQ(dev.SetScissorRect(scissor), kOk);
        fan(ScreenQuad(0, 16, kW, 22, Argb(90, 255, 255, 255)));
        ASSERT_EQ(dev.SetScissorRect({56, 2, 62, 8}), kOk);
        ASSERT_EQ(dev.Clear(kClearTarget, Argb(255, 255, 128, 0), 1.0f), kOk);
        set(RenderState::ScissorTestEnable, 0);
        if (!square.empty()) {
            set(RenderState::AlphaBlendEnable, 0);
            fan(square);
        }
        ASSERT_EQ(dev.EndScene(), kOk);
    }
};

}  // namespace

// A frame drawn only where it differs from the one before shows what drawing it whole shows,
// frame after frame, and writes fewer fragments: none when nothing changed.
TEST_F(GlDeviceTest, FramesDrawnWhereTheyChangeMatchFramesDrawnWhole) {
    std::unique_ptr<GlDevice> whole;
    std::string why;
    ASSERT_EQ(CreateGlDevice(nullptr, PresentParams{kW, kH, false, 0}, whole, &why), kOk) << why;
    whole->SetRedrawChangesOnly(false);
    ChangingScene scenes[2];
    Device* devices[2] = {dev.get(), whole.get()};
    for (int d = 0; d < 2; ++d) {
        scenes[d].Make(*devices[d]);
        devices[d]->SetFragmentCounting(true);
    }
    ASSERT_FALSE(HasFatalFailure());
    uint32_t seeds[2] = {7, 7};
    uint64_t changedFragments = 0, wholeFragments = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Image images[2];
        uint64_t fragments[2];
        for (int d = 0; d < 2; ++d) {
            // Every tenth frame is the one before again; the three after it change only a fade and
            // a blend mode, which the changes elsewhere would otherwise hide in frames drawn whole.
            if (frame % 10 >= 6 && frame % 10 <= 8)
                scenes[d].StepQuietly(static_cast<size_t>(frame) % 6);
            else if (frame > 0 && frame % 10 != 5)
                scenes[d].Step(seeds[d]);
            // A target drawn again shows its new pixels through the draw before it the frame after:
            // the frame before the repeated one leaves it.
            if (frame % 10 == 4) scenes[d].redrawTarget = false;
            const uint64_t before = devices[d]->GetIssueCounts().fragments;
            scenes[d].Draw(*devices[d]);
            ASSERT_EQ(devices[d]->Present(), kOk);
            fragments[d] = devices[d]->GetIssueCounts().fragments - before;
            images[d] = Image(kW, kH);
            ASSERT_EQ(devices[d]->ReadPixels(nullptr, {0, 0, int32_t(kW), int32_t(kH)}, images[d].pixels.data(), kW * 4), kOk);
        }
        ASSERT_FALSE(HasFatalFailure()) << "frame " << frame;
        ASSERT_TRUE(MatchesImage(images[0], images[1], "gl_changed_areas_frame" + std::to_string(frame), 0, 0.0))
            << "frame " << frame;
        if (frame % 10 == 5) {
            EXPECT_EQ(fragments[0], 0u) << "frame " << frame << " is the one before again";
        }
        if (frame > 0) {
            changedFragments += fragments[0];
            wholeFragments += fragments[1];
        }
    }
    // On a target this small most changes reach a good share of it; a level's are a few sprites.
    EXPECT_LT(changedFragments * 4, wholeFragments * 3);
}

// The GL entry points beyond 1.1 the test calls itself, in any context; null when one is missing.
const GlApi* TestGl() {
    static GlApi gl;
    static std::string missing;
    static const bool loaded = gl.Load(missing);
    if (!loaded) ADD_FAILURE() << "OpenGL entry point missing: " << missing;
    return loaded ? &gl : nullptr;
}

// The pixels of the current context's read framebuffer in [0, width) x [0, height), top row first.
Image ReadRowsBottomFirst(uint32_t width, uint32_t height) {
    Image bottomFirst(width, height), out(width, height);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomFirst.pixels.data());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) out.At(x, y) = bottomFirst.At(x, height - 1 - y) | 0xFF000000u;
    return out;
}

// What a window of width x height shows of `frame` (a device's back buffer, read back) stretched
// over it: the frame scaled by a blit of the test's own in the current context (its bindings put
// back), from rows top first to rows bottom first as into a window, so that the filter meets the
// same places.
Image Stretched(const Image& frame, uint32_t width, uint32_t height) {
    if (frame.width == width && frame.height == height) return frame;
    const GlApi* api = TestGl();
    if (!api) return Image(width, height);
    const GlApi& gl = *api;
    Image out(width, height);
    GLint read = 0, draw = 0, texture = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLuint tex[2] = {}, fbo[2] = {};
    glGenTextures(2, tex);
    gl.GenFramebuffers(2, fbo);
    const Image* images[2] = {&frame, &out};
    for (int k = 0; k < 2; ++k) {
        glBindTexture(GL_TEXTURE_2D, tex[k]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(images[k]->width), GLsizei(images[k]->height), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, k == 0 ? frame.pixels.data() : nullptr);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo[k]);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[k], 0);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[1]);
    gl.BlitFramebuffer(0, 0, GLint(frame.width), GLint(frame.height), 0, GLint(height), GLint(width), 0,
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo[1]);
    out = ReadRowsBottomFirst(width, height);
    gl.DeleteFramebuffers(2, fbo);
    glDeleteTextures(2, tex);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) ADD_FAILURE() << "GL error " << e << " while stretching";
    return out;
}

// A window's width and height.
struct WindowSize {
    uint32_t width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// A window system as drivers run it, on the real window. The window has a size of its own, what
// the screen holds: SDL learns of a change with it, or, resized from outside under X, with its
// events a frame later (`ResizeFromOutside`). The driver sizes its buffers at a swap: the buffer a
// swap hands out has the window's size then, and holds magenta when that size is new. The window's
// back buffer is kept for `kept` swaps, then `buffers` buffers are handed out in turn, so that the
// next frame starts on the one swapped `buffers` swaps ago (0: every swap hands out a buffer of
// undefined content, magenta). What it offers beyond the swap: showing boxes of the back buffer,
// which keeps its pixels (a box past the buffer is an error, as the X server refuses it), or the
// buffer's age with a swap told what changed; and the size of the window's buffer as the window
// system tells it: the buffer's own (EGL), or the window's (GLX asks the X server). The window
// shows (`front`, top row first) what each swap or shown box put there, from its top left corner
// as X places it; a window of a new size shows magenta until something is put there.
class EmulatedWindow {
public:
    // Age: a swap puts the whole buffer on the screen (a compositor may read any of it); AgeDamage:
    // only the boxes it was told changed.
    enum class Offers { Swap, Boxes, Age, AgeDamage };
    enum class Tells { Buffer, Window };

    EmulatedWindow(Offers offers, Tells tells, int kept, int buffers)
        : offers_(offers), tells_(tells), kept_(kept), ring_(size_t(std::max(buffers, 1))), undefined_(buffers == 0) {}
    // Made and let go in the context of the device that presents through it.
    ~EmulatedWindow() {
        if (!fbo_ || SDL_GL_MakeCurrent(window_, context_) != 0) return;
        gl_.DeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &tex_);
    }

    Image front;
    int shows = 0;        // swaps and shown boxes
    uint64_t taken = 0;   // pixels they put on the screen
    std::string error;

    GlWindowSystem Hooks(const std::shared_ptr<EmulatedWindow>& self) {
        GlWindowSystem s;
        s.swap = [self](SDL_Window* w) { self->Swap(w, nullptr); };
        if (offers_ == Offers::Boxes)
            s.showBoxes = [self](SDL_Window* w, const std::vector<WindowBox>& boxes) { self->Show(w, boxes); };
        if (offers_ == Offers::Age || offers_ == Offers::AgeDamage) {
            s.bufferAge = [self](SDL_Window*) { return self->age_; };
            s.swapWithDamage = [self](SDL_Window* w, const std::vector<WindowBox>& boxes) {
                self->Swap(w, self->offers_ == Offers::AgeDamage ? &boxes : nullptr);
            };
        }
        s.bufferSize = [self](SDL_Window* w, int& width, int& height) {
            const WindowSize told = self->tells_ == Tells::Window ? self->SizeNow(w) : self->BufferSize(w);
            width = int(told.width);
            height = int(told.height);
            return true;
        };
        return s;
    }

    // The window takes this size before SDL hears of it (only where the window system tells the
    // window's size: elsewhere the window is sized by its program).
    void ResizeFromOutside(uint32_t width, uint32_t height) {
        size_ = {width, height};
        front = Image(width, height, kLost);
    }

    // The size the window has now; SDL's, once SDL's changes.
    WindowSize SizeNow(SDL_Window* window) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        const WindowSize sdl{uint32_t(w), uint32_t(h)};
        if (sdl != sdlSeen_) {
            sdlSeen_ = sdl;
            if (sdl != size_) ResizeFromOutside(sdl.width, sdl.height);
        }
        return size_;
    }

    // A driver that makes the window's back buffer again as soon as the window's size changes, not
    // at a swap: what it held is gone (magenta) under the frame drawn next.
    void Remake() {
        if (!fbo_) return;
        SDL_Window* current = SDL_GL_GetCurrentWindow();
        SDL_GLContext currentContext = SDL_GL_GetCurrentContext();
        SDL_GL_MakeCurrent(window_, context_);
        Save();
        const WindowSize size = SizeNow(window_);
        Put(Image(std::max(size.width, buffer_.width), std::max(size.height, buffer_.height), kLost));
        End();
        SDL_GL_MakeCurrent(current, currentContext);
    }

    // What the window shows when it shows `frame` (the device's back buffer, read back) stretched
    // over it.
    Image Expected(const Image& frame) {
        if (window_) SizeNow(window_);
        return Stretched(frame, size_.width, size_.height);
    }

private:
    static constexpr uint32_t kLost = 0xFFFF00FFu;

    struct Slot {
        Image image;  // rows bottom first, as the window's buffer holds them
        int swap = -1;
    };

    WindowSize BufferSize(SDL_Window* window) {
        if (buffer_.width == 0) buffer_ = SizeNow(window);
        return buffer_;
    }

    void Swap(SDL_Window* window, const std::vector<WindowBox>* damage) {
        Image back;
        if (!Begin(window, back)) return;
        Take(back, damage ? *damage : std::vector<WindowBox>{WindowBox{0, 0, int(back.width), int(back.height)}});
        const int n = swaps_++;
        // The buffer handed out next has the window's size now.
        const WindowSize next = SizeNow(window);
        const bool resized = next != buffer_;
        buffer_ = next;
        if (undefined_) {
            age_ = 0;
            Put(Image(next.width, next.height, kLost));
        } else if (n + 1 >= kept_) {
            ring_[size_t(n) % ring_.size()] = Slot{back, n};
            const Slot& slot = ring_[size_t(n + 1) % ring_.size()];
            const bool held = slot.swap >= 0 && slot.image.width == next.width && slot.image.height == next.height;
            age_ = held ? n + 1 - slot.swap : 0;
            Put(held ? slot.image : Image(next.width, next.height, kLost));
        } else {
            age_ = resized ? 0 : 1;
            if (resized) Put(Image(next.width, next.height, kLost));
        }
        End();
    }

    void Show(SDL_Window* window, const std::vector<WindowBox>& boxes) {
        Image back;
        if (!Begin(window, back)) return;
        for (const WindowBox& b : boxes)
            if (b.x < 0 || b.y < 0 || b.width <= 0 || b.height <= 0 || uint32_t(b.x + b.width) > back.width ||
                uint32_t(b.y + b.height) > back.height)
                error = "a box shown past the window's buffer";
        Take(back, boxes);
        End();
    }

    // The window's back buffer as it is now.
    bool Begin(SDL_Window* window, Image& back) {
        if (!fbo_ && !Setup(window)) return false;
        Save();
        const WindowSize size = BufferSize(window);
        SizeNow(window);
        back = Image(size.width, size.height);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, GLsizei(size.width), GLsizei(size.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     back.pixels.data());
        ++shows;
        return true;
    }

    // The boxes of the back buffer onto the screen, the buffer's top row on the window's.
    void Take(const Image& back, const std::vector<WindowBox>& boxes) {
        for (const WindowBox& b : boxes) taken += uint64_t(std::max(b.width, 0)) * uint64_t(std::max(b.height, 0));
        for (const WindowBox& b : boxes)
            for (int y = std::max(b.y, 0); y < std::min(b.y + b.height, int(back.height)); ++y) {
                const int row = int(back.height) - 1 - y;
                if (row >= int(front.height)) continue;
                for (int x = std::max(b.x, 0); x < std::min({b.x + b.width, int(back.width), int(front.width)}); ++x)
                    front.At(uint32_t(x), uint32_t(row)) = back.At(uint32_t(x), uint32_t(y)) | 0xFF000000u;
            }
    }

    // The next frame's back buffer.
    void Put(const Image& image) {
        glBindTexture(GL_TEXTURE_2D, tex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, image.pixels.data());
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl_.BlitFramebuffer(0, 0, GLint(image.width), GLint(image.height), 0, 0, GLint(image.width), GLint(image.height),
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    // The device's bindings and scissor, put back by End.
    void Save() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        scissor_ = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
    }

    void End() {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_));
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_));
        glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        if (scissor_) glEnable(GL_SCISSOR_TEST);
        if (const GLenum e = glGetError(); e != GL_NO_ERROR) error = "GL error " + std::to_string(e);
    }

    bool Setup(SDL_Window* window) {
        window_ = window;
        context_ = SDL_GL_GetCurrentContext();
        if (!gl_.Load(error)) return false;
        GLint texture = 0, draw = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGenTextures(1, &tex_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        gl_.GenFramebuffers(1, &fbo_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
        if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) error = "incomplete framebuffer";
        gl_.BindFramebuffer(GL_FRAMEBUFFER, GLuint(draw));
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        const WindowSize size = SizeNow(window);
        front = Image(size.width, size.height, kLost);
        return error.empty();
    }

    Offers offers_;
    Tells tells_;
    int kept_;
    std::vector<Slot> ring_;
    bool undefined_;
    int swaps_ = 0, age_ = 0;
    WindowSize size_, sdlSeen_, buffer_;
    GLint read_ = 0, draw_ = 0, texture_ = 0;
    GLboolean scissor_ = GL_FALSE;
    GlApi gl_;
    GLuint fbo_ = 0, tex_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// A row of the window table: a window system emulated as above, or (`own`) the one the context
// has, as the device found it, on a window of the test's.
struct WindowRow {
    const char* name;
    EmulatedWindow::Offers offers;
    EmulatedWindow::Tells tells;
    int kept, buffers;
    uint32_t samples;
    bool own = false;
    bool remakes = false;  // the window's buffer made again at each size change (EmulatedWindow::Remake)
};

// The window the device of an `own` row presents into: shown where there is a screen (under X a
// hidden window holds no pixels), at the screen's corner.
struct OwnWindow {
    SDL_Window* window = nullptr;
    uint32_t surfaceWidth = 0, surfaceHeight = 0;
    OwnWindow(uint32_t width, uint32_t height) : surfaceWidth(width), surfaceHeight(height) {
        window = SDL_CreateWindow("", 0, 0, int(width), int(height), SDL_WINDOW_OPENGL);
    }
    ~OwnWindow() {
        if (window) SDL_DestroyWindow(window);
    }
    // What it shows after a Present, in the presenting device's context: under X the window's
    // pixels; on SDL's offscreen driver the surface's, which keeps the size it was made with.
    bool Read(Image& out) {
        if (ReadXWindow(window, out)) return true;
        const GlApi* gl = TestGl();
        if (!gl) return false;
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        gl->BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        out = ReadRowsBottomFirst(surfaceWidth, surfaceHeight);
        gl->BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        return glGetError() == GL_NO_ERROR;
    }
};

// Runs a row of the window table: frames of a changing scene drawn where they change and shown
// through the row's window system, beside the same frames drawn whole, antialiased or not, across
// a reset to another size, while the window is resized from outside between swaps (down to 1x1
// and back, stretched larger and smaller than the frame). After every Present the window shows the
// frame drawn whole, stretched over it, from the first Present after a change on, and the device
// reads the frame drawn whole back (where it draws straight into the window too). Emulated, a
// frame that changed nowhere is not shown again, and where boxes are shown, a stretched frame too
// is shown by them. `ownName` gets the name of the window system an `own` row's device found.
void RunWindowRow(const WindowRow& c, std::string* ownName = nullptr) {
    using Offers = EmulatedWindow::Offers;
    using Tells = EmulatedWindow::Tells;
    // The scene takes the top left corner: its changes are a part of the frame, as a level's are.
    // Then smaller: SDL's offscreen driver keeps the surface it made first, so no window is larger.
    constexpr uint32_t kW1 = 3 * kW, kH1 = 3 * kH, kW2 = 2 * kW + 8, kH2 = 2 * kH + 8;
    constexpr int kFrames = 36, kResetFrame = 17;
    // Sizes the window takes from outside before a frame. SDL hears of it at once, or (where the
    // window system tells the window's size, as X does) a frame later or, resized and back before
    // SDL reads its events, never: only the driver can tell of it then, and before a frame that
    // changes (a frame that changed nowhere asks nobody).
    enum class Sdl { AtOnce, Later, Never };
    struct Resize {
        int frame;
        uint32_t width, height;
        Sdl sdl;
    };
    const Resize resizes[] = {
        {3, 150, 110, Sdl::AtOnce},  // stretched smaller; the next frame changes nowhere
        {7, 1, 1, Sdl::Later},       {9, 3, 2, Sdl::AtOnce},
        {10, kW1, kH1, Sdl::Later},  // the frame's own size again
        {12, 160, 120, Sdl::AtOnce},  // before a frame that changes nowhere
        {21, kW1, kH1, Sdl::Later},  // after the reset to kW2 x kH2: stretched larger, as full screen is
        {25, 100, 80, Sdl::Never},   {26, kW1, kH1, Sdl::Never},
        {30, kW2, kH2, Sdl::AtOnce}, {33, kW2 + 5, kH2 - 3, Sdl::AtOnce},
    };
    const bool failedBefore = testing::Test::HasFatalFailure();
    std::string why;
    std::unique_ptr<GlDevice> whole, shown;
    ASSERT_EQ(CreateGlDevice(nullptr, PresentParams{kW1, kH1, false, c.samples}, whole, &why), kOk) << why;
    whole->SetRedrawChangesOnly(false);
    std::unique_ptr<OwnWindow> own;
    if (c.own) {
        own = std::make_unique<OwnWindow>(kW1, kH1);
        ASSERT_NE(own->window, nullptr) << SDL_GetError();
    }
    ASSERT_EQ(CreateGlDevice(own ? own->window : nullptr, PresentParams{kW1, kH1, false, c.samples}, shown, &why), kOk)
        << why;
    if (ownName) *ownName = shown->WindowSystemName();
    std::shared_ptr<EmulatedWindow> window;
    if (!own) {
        window = std::make_shared<EmulatedWindow>(c.offers, c.tells, c.kept, c.buffers);
        shown->SetWindowSystem(window->Hooks(window));
    }
    SDL_Window* sdlWindow = shown->Window();
    ChangingScene scenes[2];
    Device* devices[2] = {shown.get(), whole.get()};
    for (int d = 0; d < 2; ++d) scenes[d].Make(*devices[d]);
    if (testing::Test::HasFatalFailure() && !failedBefore) return;
    uint32_t seeds[2] = {11, 11};
    uint64_t wholeFrames[2] = {}, taken[2] = {};
    int moves = 0;
    bool sdlLater = false;
    const Resize* heardLater = nullptr;
    for (int frame = 0; frame < kFrames; ++frame) {
        // A square hops over the rest of the frame: the box it leaves must reach a buffer the
        // swaps hand out again, though a frame after that no longer changes it.
        if (frame > 0 && frame % 8 != 4) ++moves;
        const float mx = 70.0f + float((moves * 11) % 56), my = 52.0f + float((moves * 5) % 44);
        if (frame == kResetFrame) {
            for (Device* d : devices) ASSERT_EQ(d->Reset(PresentParams{kW2, kH2, false, c.samples}), kOk);
        }
        bool resized = frame == 0 || frame == kResetFrame || sdlLater;
        // SDL reads its events: under X it learns the window's size from them.
        if (sdlLater && own) SDL_PumpEvents();
        if (sdlLater && !own) SDL_SetWindowSize(sdlWindow, int(heardLater->width), int(heardLater->height));
        sdlLater = false;
        for (const Resize& r : resizes) {
            if (r.frame != frame) continue;
            resized = true;
            const bool outside = r.sdl != Sdl::AtOnce && (own ? ResizeXWindowFromOutside(sdlWindow, r.width, r.height)
                                                              : c.tells == Tells::Window);
            if (!outside) {
                SDL_SetWindowSize(sdlWindow, int(r.width), int(r.height));
                continue;
            }
            if (window) window->ResizeFromOutside(r.width, r.height);
            sdlLater = r.sdl == Sdl::Later;
            heardLater = &r;
        }
        if (window && c.remakes && resized && frame > 0) window->Remake();
        const uint32_t w = devices[1]->GetPresentParams().width, h = devices[1]->GetPresentParams().height;
        const int showsBefore = window ? window->shows : 0;
        const uint64_t takenBefore = window ? window->taken : 0;
        Image front;
        for (int d = 0; d < 2; ++d) {
            // The square alone moves in every eighth frame, the scene in none.
            if (frame % 8 == 5 || frame % 8 == 6)
                scenes[d].StepQuietly(static_cast<size_t>(frame) % 6);
            else if (frame > 0 && frame % 8 != 4 && frame % 8 != 7)
                scenes[d].Step(seeds[d]);
            // A target drawn again shows through the draw before it the frame after.
            if (frame % 8 == 3) scenes[d].redrawTarget = false;
            scenes[d].square = ScreenQuad(mx, my, mx + 6, my + 6, Argb(255, 250, uint32_t(moves * 40) % 256, 60));
            scenes[d].Draw(*devices[d]);
            ASSERT_EQ(devices[d]->Present(), kOk) << "frame " << frame;
            if (d == 0 && own) {
                ASSERT_TRUE(own->Read(front)) << "frame " << frame;
            } else if (d == 0) {
                front = window->front;
            }
        }
        Image drawnWhole(w, h);
        ASSERT_EQ(whole->ReadPixels(nullptr, {0, 0, int32_t(w), int32_t(h)}, drawnWhole.pixels.data(), w * 4), kOk);
        const Image expected = window ? window->Expected(drawnWhole) : Stretched(drawnWhole, front.width, front.height);
        const bool stretched = expected.width != w || expected.height != h;
        if (window) {
            ASSERT_EQ(window->error, "") << "frame " << frame;
        }
        // Multisampled, a frame redrawn where it changed may differ from the frame drawn whole
        // in a few samples at the edge of a cut (llvmpipe; open): a few pixels are let pass,
        // stretched each as many as the filter spreads it over (up to 2 x 2 and the scale).
        const double differing = c.samples > 1 ? (stretched ? 0.004 : 0.001) : 0.0;
        ASSERT_TRUE(MatchesImage(front, expected, "gl_window_frame" + std::to_string(frame), 0, differing))
            << "frame " << frame << ", window " << expected.width << "x" << expected.height;
        // A read-back (a screenshot) is the frame too, wherever the device drew it.
        Image readBack(w, h);
        ASSERT_EQ(shown->ReadPixels(nullptr, {0, 0, int32_t(w), int32_t(h)}, readBack.pixels.data(), w * 4), kOk);
        ASSERT_TRUE(MatchesImage(readBack, drawnWhole, "gl_window_readback" + std::to_string(frame), 0,
                                 c.samples > 1 ? 0.001 : 0.0))
            << "frame " << frame;
        if (!window || resized) continue;
        const int nowShown = window->shows - showsBefore;
        EXPECT_EQ(nowShown, frame % 8 == 4 ? 0 : 1) << "frame " << frame;
        // What the frames since a change put on the screen, beside as many whole frames.
        wholeFrames[stretched] += uint64_t(nowShown) * expected.width * expected.height;
        taken[stretched] += window->taken - takenBefore;
    }
    // Where the window system shows boxes, the frames' changes are what reaches the screen,
    // stretched or not.
    if (window && (c.offers == Offers::Boxes || c.offers == Offers::AgeDamage)) {
        for (int stretched = 0; stretched < 2; ++stretched) {
            EXPECT_LT(taken[stretched] * 3, wholeFrames[stretched] * 2) << (stretched ? "stretched" : "unstretched");
        }
    }
    if (window) shown->SetWindowSystem({});
}

// Whatever the window system offers (the whole frame swapped, boxes shown, the buffer's age), what
// size it tells (the buffer's, the window's) and whatever its swap does with the window's buffers
// (kept, two or three handed out in turn after a while, or of undefined content).
TEST_F(GlDeviceTest, FramesInTheWindowAreWholeWhateverTheWindowSystemDoes) {
    using Offers = EmulatedWindow::Offers;
    using Tells = EmulatedWindow::Tells;
    const WindowRow rows[] = {
        {"swap, kept", Offers::Swap, Tells::Buffer, 1000, 1, 0},
        {"swap, kept 2 then 2 in turn", Offers::Swap, Tells::Buffer, 2, 2, 0},
        {"swap, kept 2 then 3 in turn", Offers::Swap, Tells::Window, 2, 3, 0},
        {"swap, undefined", Offers::Swap, Tells::Window, 0, 0, 0},
        {"swap, 2 in turn, 4x multisampled", Offers::Swap, Tells::Buffer, 0, 2, 4},
        {"boxes", Offers::Boxes, Tells::Window, 0, 2, 0},
        {"boxes, the buffer made again at each size change", Offers::Boxes, Tells::Window, 0, 2, 0, false, true},
        {"boxes, 4x multisampled", Offers::Boxes, Tells::Window, 0, 2, 4},
        {"age, kept 2 then 3 in turn", Offers::Age, Tells::Buffer, 2, 3, 0},
        {"age, 2 in turn", Offers::Age, Tells::Window, 0, 2, 0},
        {"age, undefined", Offers::Age, Tells::Buffer, 0, 0, 0},
        {"age, 3 in turn, 4x multisampled", Offers::Age, Tells::Buffer, 0, 3, 4},
        {"age, 2 in turn, only the damage shown", Offers::AgeDamage, Tells::Buffer, 0, 2, 0},
    };
    for (const WindowRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.samples <= dev->GetCaps().maxMultisamples) RunWindowRow(row);
    }
}

// The window table's row on the window system the context has, as the device finds it through the
// API of the context alone: here SDL's offscreen driver, EGL without a buffer age, whose surface
// keeps its size while SDL's window changes; under Xvfb (the test below) GLX with and without
// GLX_MESA_copy_sub_buffer, and EGL on X.
TEST_F(GlDeviceTest, TheWindowSystemTheContextHasShowsEveryFrameWhole) {
    const bool hidden = std::getenv("QZ_HIDE_GLX_EXTENSION") != nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool glx = driver && std::strcmp(driver, "x11") == 0 && !SDL_GetHintBoolean("SDL_VIDEO_X11_FORCE_EGL", SDL_FALSE);
    std::string name;
    RunWindowRow({"the context's own", EmulatedWindow::Offers::Swap, EmulatedWindow::Tells::Buffer, 0, 0, 0, true}, &name);
    // Mesa's EGL offers no buffer age on a pbuffer or an X window drawn by software.
    EXPECT_EQ(name, glx && !hidden ? "GLX_MESA_copy_sub_buffer" : "whole copy") << (driver ? driver : "no video driver");
}

// The row on the context's own window system run again under a real X server (Xvfb): on GLX, with
// GLX_MESA_copy_sub_buffer and with it taken out of the server's GLX string by a library preloaded
// into the run (as on drivers outside Mesa, where the device's start once crashed), and on EGL.
TEST(GlWindowSystemUnderXvfb, TheOwnWindowSystemRowPassesOnGlxWithAndWithoutCopySubBufferAndOnEgl) {
    if (std::getenv("QZ_GPU_UNDER_XVFB")) GTEST_SKIP() << "already under Xvfb";
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    struct Run {
        const char* name;
        std::string env;
    };
    const Run runs[] = {
        {"GLX", ""},
        // The preloaded library comes before the sanitizers' runtime, which then asks not to be told.
        {"GLX without GLX_MESA_copy_sub_buffer",
         std::string("QZ_HIDE_GLX_EXTENSION=GLX_MESA_copy_sub_buffer LD_PRELOAD='") + QZ_HIDE_GLX_EXTENSION_MODULE +
             "' ASAN_OPTIONS='" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0'"},
        {"EGL on X", "SDL_VIDEO_X11_FORCE_EGL=1"},
    };
    const qztest::TempDir folder("gpuxvfb");
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string log = folder.File("run.log");
        const std::string command = std::string("xvfb-run -a -s '-screen 0 640x480x24' env QZ_GPU_UNDER_XVFB=1 ") +
                                    "SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions='" + QZ_X11_LSAN_SUPPRESSIONS + "' " +
                                    run.env + " '" + self +
                                    "' --gtest_filter='GlDeviceTest.TheWindowSystemTheContextHas*' > '" + log +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        std::string output;
        if (status != 0) {
            std::ifstream in(log);
            output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (output.size() > 6000) output = output.substr(output.size() - 6000);
        }
        EXPECT_EQ(status, 0) << output;
        // The run must have run the row, not skipped it.
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("[       OK ] GlDeviceTest.TheWindowSystemTheContextHasShowsEveryFrameWhole"), std::string::npos)
            << text.substr(0, 4000);
    }
}

// A window stretched larger or smaller than the frame, or to a single pixel, shows each changed box
// with the frame pixels its filter takes in around the box: the only changes are patches cleared
// on whole tiles of the frame, whose edges are the box's, over a background of another colour.
// Resized from outside and back before SDL hears of it, the window is right again at once, though
// the driver hands out a buffer that held a frame copied for the other size: buffer ages count
// afresh from the whole frames shown then.
TEST_F(GlDeviceTest, AStretchedWindowShowsBoxesWithWhatTheFilterTakesInAroundThem) {
    using Offers = EmulatedWindow::Offers;
    constexpr uint32_t kBig = 2 * kW, kBigH = 2 * kH;
    constexpr int kFrames = 8, kAway = 3, kBack = 4;
    struct Case {
        const char* name;
        Offers offers;
        int buffers;
    };
    const Case cases[] = {{"boxes", Offers::Boxes, 2},
                          {"age, 3 in turn, only the damage shown", Offers::AgeDamage, 3},
                          {"age, 4 in turn", Offers::Age, 4}};
    const WindowSize sizes[] = {{kBig - 3, kBigH - 5}, {kW - 21, kH - 17}, {1, 1}};
    const Rect patches[] = {{16, 16, 32, 32}, {48, 32, 64, 48}};
    auto run = [&](const Case& c) {
        std::string why;
        std::unique_ptr<GlDevice> whole, shown;
        // Made larger: SDL's offscreen driver keeps the surface it made first.
        ASSERT_EQ(CreateGlDevice(nullptr, PresentParams{kBig, kBigH, false, 0}, whole, &why), kOk) << why;
        ASSERT_EQ(CreateGlDevice(nullptr, PresentParams{kBig, kBigH, false, 0}, shown, &why), kOk) << why;
        whole->SetRedrawChangesOnly(false);
        auto window = std::make_shared<EmulatedWindow>(c.offers, EmulatedWindow::Tells::Window, 0, c.buffers);
        shown->SetWindowSystem(window->Hooks(window));
        Device* devices[2] = {shown.get(), whole.get()};
        for (Device* d : devices) ASSERT_EQ(d->Reset(PresentParams{kW, kH, false, 0}), kOk);
        for (const WindowSize& size : sizes) {
            SDL_SetWindowSize(shown->Window(), int(size.width), int(size.height));
            uint64_t boxed = 0;
            for (int frame = 0; frame < kFrames; ++frame) {
                if (frame == kAway) window->ResizeFromOutside(size.width / 2 + 2, size.height / 2 + 2);
                if (frame == kBack) window->ResizeFromOutside(size.width, size.height);
                const uint64_t takenBefore = window->taken;
                for (Device* d : devices) {
                    ASSERT_EQ(d->Clear(kClearTarget, Argb(255, 20, 40, 160), 1.0f), kOk);
                    ASSERT_EQ(d->SetRenderState(RenderState::ScissorTestEnable, 1), kOk);
                    for (size_t k = 0; k < std::size(patches); ++k) {
                        // The first patch changes every frame, the second every other frame.
                        const bool lit = ((frame >> k) & 1) != 0;
                        ASSERT_EQ(d->SetScissorRect(patches[k]), kOk);
                        ASSERT_EQ(d->Clear(kClearTarget, lit ? Argb(255, 250, 250, 250) : Argb(255, 230, 30, 20), 1.0f), kOk);
                    }
                    ASSERT_EQ(d->SetRenderState(RenderState::ScissorTestEnable, 0), kOk);
                    ASSERT_EQ(d->Present(), kOk);
                }
                Image drawnWhole(kW, kH);
                ASSERT_EQ(whole->ReadPixels(nullptr, {0, 0, int32_t(kW), int32_t(kH)}, drawnWhole.pixels.data(), kW * 4), kOk);
                const Image expected = window->Expected(drawnWhole);
                ASSERT_EQ(window->error, "");
                ASSERT_TRUE(MatchesImage(window->front, expected, "gl_stretched_boxes_frame" + std::to_string(frame), 0, 0.0))
                    << size.width << "x" << size.height << ", frame " << frame;
                if (frame != 0 && frame != kAway && frame != kBack) boxed += window->taken - takenBefore;
            }
            // Where the window system shows boxes, less than half the window a frame once the size
            // settled (a 1x1 window is all box).
            if (c.offers != Offers::Age && size.width > 1) {
                EXPECT_LT(boxed * 2, uint64_t(kFrames - 3) * size.width * size.height) << size.width << "x" << size.height;
            }
        }
        shown->SetWindowSystem({});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

// Frames that start with a draw, whose ops all share one state, changing in two far corners: each
// changed area is drawn through its own cut, its first draw as well as those after a mid-frame
// depth clear (a see-through quad over the whole target shows a draw that is not cut).
TEST_F(GlDeviceTest, DrawsSharingAStateAreCutToEachChangedArea) {
    std::unique_ptr<GlDevice> whole;
    std::string why;
    ASSERT_EQ(CreateGlDevice(nullptr, PresentParams{kW, kH, false, 0}, whole, &why), kOk) << why;
    whole->SetRedrawChangesOnly(false);
    Device* devices[2] = {dev.get(), whole.get()};
    for (Device* d : devices) {
        ASSERT_EQ(d->SetRenderState(RenderState::Lighting, 0), kOk);
        ASSERT_EQ(d->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None)), kOk);
        ASSERT_EQ(d->SetRenderState(RenderState::AlphaBlendEnable, 1), kOk);
        ASSERT_EQ(d->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha)), kOk);
        ASSERT_EQ(d->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha)), kOk);
        d->SetFragmentCounting(true);
    }
    for (int frame = 0; frame < 5; ++frame) {
        const float shift = static_cast<float>(frame % 2) * 2;
        Image images[2];
        uint64_t fragments[2];
        for (int d = 0; d < 2; ++d) {
            const uint64_t before = devices[d]->GetIssueCounts().fragments;
            ASSERT_EQ(devices[d]->BeginScene(), kOk);
            auto fan = [&](const std::vector<ScreenVertex>& quad) {
                ASSERT_EQ(devices[d]->DrawUser(PrimitiveType::TriangleFan, kFormatScreen, quad.data(), 4), kOk);
            };
            fan(ScreenQuad(0, 0, kW, kH, Argb(255, 30, 60, 90)));
            fan(ScreenQuad(2 + shift, 2, 8 + shift, 8, Argb(255, 250, 250, 0)));
            fan(ScreenQuad(54 - shift, 38, 60 - shift, 44, Argb(255, 0, 250, 250)));
            // Still sprites between the corners: the frame has more ops than the two areas draw
            // again, so each is drawn through its own cut.
            for (int k = 0; k < 8; ++k) fan(ScreenQuad(20.0f + 3 * k, 20, 22.0f + 3 * k, 24, Argb(255, 200, 100, 50)));
            ASSERT_EQ(devices[d]->Clear(kClearDepth, 0, 1.0f), kOk);
            fan(ScreenQuad(0, 0, kW, kH, Argb(100, 255, 255, 255)));
            ASSERT_EQ(devices[d]->EndScene(), kOk);
            ASSERT_EQ(devices[d]->Present(), kOk);
            fragments[d] = devices[d]->GetIssueCounts().fragments - before;
            images[d] = Image(kW, kH);
            ASSERT_EQ(devices[d]->ReadPixels(nullptr, {0, 0, int32_t(kW), int32_t(kH)}, images[d].pixels.data(), kW * 4), kOk);
        }
        ASSERT_TRUE(MatchesImage(images[0], images[1], "gl_shared_state_frame" + std::to_string(frame), 0, 0.0))
            << "frame " << frame;
        if (frame > 0) {
            EXPECT_LT(fragments[0] * 4, fragments[1]) << "frame " << frame << " is drawn in two corners";
        }
    }
}
