// The 2D particle renderer on the null device: quads from the particle members, colours and
// alphas, the blend mode and alpha test around the draw, the shared arrays, runs of frames under
// an animated texture, the six-vertex form and collections of 16,384 particles.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/particles/T2dParticleRenderer.h"
#include "core/particles/TParticleCollection.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TBasicEffect.h"
#include "core/shell/TSettings.h"
#include "core/sprites/TAnimatedTexture.h"
#include "platform/gpu/null/gpu_device_null.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace OC50;

namespace {

// Fed in below as a colour, an alpha, a blend mode and a frame number, where each test pins what a
// NaN turns into.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Shared set-up for the particle tests. Each test creates its own renderers, while the pool, the
// null device and the 2D block come from here. Spawn fills the pool, DrawFrame sends it through
// one complete frame, and the test then reads what the device recorded.
class ParticleRendererTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        SetGameArea(1024, 768);
        // The downcast holds because the device was started as "null" two lines up. The raw
        // pointer doesn't own it; the fixture's device does.
        null = static_cast<qzgpu::NullDevice*>(device.get());
    }

    // Particles with the renderer's defaults, the newest first in the live list; each set by `edit`.
    void Spawn(T2dParticleRenderer& r, int n, const std::function<void(float*, int)>& edit = nullptr) {
        // Only the first Spawn of a test sizes the pool, with n records of ten floats, so a later
        // Spawn can't count on more room than the first one asked for. A failed ASSERT in here
        // leaves only Spawn; the test itself runs on.
        if (pool.GetCapacity() == 0) {
            ASSERT_TRUE(pool.SetCapacity(n, 10, nullptr));
        }
        for (int i = 0; i < n; ++i) {
            float* p = pool.TakeFree();
            ASSERT_NE(p, nullptr);
            // The defaults go in first, so an edit needs to write only the members it cares about.
            // The float offsets used by the edits are 0-1 position, 2-3 up vector, 4 scale, 5-8
            // colour and 9 frame.
            std::memcpy(p, r.GetDefaultParticle(), sizeof(float) * 10);
            if (edit) edit(p, i);
            pool.AddLive(p);
        }
    }

    // One frame in which the renderer draws the pool.
    void DrawFrame(T2dParticleRenderer& r, TVec3 origin, float alpha, int capacity = -2) {
        // Clearing first makes the draw count, the primitives and the last vertices belong to this
        // frame alone.
        null->ClearRecord();
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        // -2 stands for the pool's own capacity. It can't be -1, because one test passes -1 as a
        // real, invalid capacity.
        r.Draw(origin, alpha, &pool.GetLiveList(), capacity == -2 ? pool.GetCapacity() : capacity);
        renderer->End2d();
        renderer->EndDraw(0);
    }

    std::vector<TColorVertex> LastVertices() const {
        const std::vector<uint8_t>& bytes = null->LastVertices();
        // The device keeps plain bytes, so they are copied into typed vertices rather than read
        // through a cast pointer.
        std::vector<TColorVertex> out(bytes.size() / sizeof(TColorVertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TColorVertex));
        return out;
    }

    TBasicEffect* Effect() const { return dynamic_cast<TBasicEffect*>(renderer->Get2dEffect().get()); }

    TParticleCollection pool;
    qzgpu::NullDevice* null = nullptr;
};

struct Corner {
    float x, y;
};

}  // namespace

TEST_F(ParticleRendererTest, QuadsFollowPositionUpVectorAndScale) {
    // q is the position plus the origin shifted by half a pixel: (109.5, 69.5).
    const struct {
        const char* what;
        float up[2];
        float scale;
        Corner corners[4];
    } cases[] = {
        {"default", {0, -1}, 1, {{93.5f, 61.5f}, {125.5f, 61.5f}, {93.5f, 77.5f}, {125.5f, 77.5f}}},
        {"a quarter turn", {1, 0}, 1, {{117.5f, 53.5f}, {117.5f, 85.5f}, {101.5f, 53.5f}, {101.5f, 85.5f}}},
        {"scale 2", {0, -1}, 2, {{77.5f, 53.5f}, {141.5f, 53.5f}, {77.5f, 85.5f}, {141.5f, 85.5f}}},
        {"an up vector of length 2", {0, -2}, 1, {{77.5f, 53.5f}, {141.5f, 53.5f}, {77.5f, 85.5f}, {141.5f, 85.5f}}},
        {"scale 0", {0, -1}, 0, {{109.5f, 69.5f}, {109.5f, 69.5f}, {109.5f, 69.5f}, {109.5f, 69.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        T2dParticleRenderer r;
        r.SetTexture(MakeTexture(32, 16, 0));
        EXPECT_EQ(r.GetSize().x, 32);
        // Without this the particle of the case before would still be in the live list.
        pool.Clear();
        Spawn(r, 1, [&](float* p, int) {
            p[0] = 10;
            p[1] = 20;
            p[2] = c.up[0];
            p[3] = c.up[1];
            p[4] = c.scale;
        });
        DrawFrame(r, TVec3(100, 50, 0), 1.0f);
        EXPECT_EQ(r.GetLastDrawCalls(), 1);
        const std::vector<TColorVertex> v = LastVertices();
        ASSERT_EQ(v.size(), 4u);
        // Corners come as top left, top right, bottom left, bottom right in texture terms, and
        // keep their texture coordinates however the quad is turned.
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FLOAT_EQ(v[k].x, c.corners[k].x);
            EXPECT_FLOAT_EQ(v[k].y, c.corners[k].y);
            EXPECT_EQ(v[k].z, 0.0f);
            EXPECT_EQ(v[k].u, uv[k][0]);
            EXPECT_EQ(v[k].v, uv[k][1]);
            EXPECT_EQ(v[k].color.argb, 0xFFFFFFFFu);
        }
        // Two triangles share the diagonal from corner 1 to corner 2; the six-vertex form further
        // down spells out this same order.
        EXPECT_EQ(null->LastIndices(), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    }
}

// Channels are clamped to 0..1, multiplied by 255 and truncated: 0.5 gives 127 (7F) and 0.25 gives
// 63 (3F), while 1e30 ends at FF. NaN and negative values become 0, for a colour as for either
// alpha. A draw alpha of 2 leaves an opaque particle at FF instead of wrapping round.
TEST_F(ParticleRendererTest, ColoursAreClampedAndTheAlphaScaledByTheDrawAlpha) {
    const struct {
        float colour[4];
        float drawAlpha;
        uint32_t argb;
    } cases[] = {
        {{1, 1, 1, 0.5f}, 0.5f, 0x3FFFFFFFu},  // 127 x 0.5 = 63
        {{2, kNaNf, -1, 1}, 1, 0xFFFF0000u},
        {{0.5f, 0.25f, 1e30f, 1}, 2, 0xFF7F3FFFu},
        {{1, 1, 1, 1}, kNaNf, 0x00FFFFFFu},
        {{1, 1, 1, 1}, -1, 0x00FFFFFFu},
        {{1, 1, 1, kNaNf}, 1, 0x00FFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argb);
        T2dParticleRenderer r;
        pool.Clear();
        // The record holds red, green, blue, alpha from float 5 on, whereas the expected values
        // have alpha in the top byte.
        Spawn(r, 1, [&](float* p, int) { std::memcpy(p + 5, c.colour, sizeof(c.colour)); });
        DrawFrame(r, TVec3(10, 10, 0), c.drawAlpha);
        const std::vector<TColorVertex> v = LastVertices();
        ASSERT_EQ(v.size(), 4u);
        for (const TColorVertex& vertex : v) EXPECT_EQ(vertex.color.argb, c.argb);
    }
}

TEST_F(ParticleRendererTest, TheBlendModeAndAlphaTestHoldOnlyDuringTheDraw) {
    T2dParticleRenderer r;
    const float values[4] = {2.9f, 0, 0, 0};
    // Only the first of the four floats counts, and it is truncated, so 2.9 selects mode 2.
    r.SetOption(TString("blendmode"), values);
    EXPECT_EQ(r.GetBlendMode(), 2);
    const float other[4] = {4, 4, 4, 4};
    // Option names are case-sensitive, and an unknown name is ignored: both calls leave mode 2 in
    // place.
    r.SetOption(TString("BlendMode"), other);
    r.SetOption(TString("alpha"), other);
    EXPECT_EQ(r.GetBlendMode(), 2);
    // The conversion has to be defined for every float: NaN gives 0, -1.5 truncates towards zero
    // to -1, and 1e30 stops at INT_MAX. A plain cast to int would be undefined for the first and
    // the last.
    for (const auto& [value, mode] : std::vector<std::pair<float, int>>{{kNaNf, 0}, {-1.5f, -1}, {1e30f, INT_MAX}}) {
        const float v[4] = {value, 0, 0, 0};
        r.SetOption(TString("blendmode"), v);
        EXPECT_EQ(r.GetBlendMode(), mode);
    }
    // A null value array must be survived; the mode it leaves behind isn't checked, and the loop
    // below sets its own.
    r.SetOption(TString("blendmode"), nullptr);

    Spawn(r, 1);
    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        const float v[4] = {static_cast<float>(mode), 0, 0, 0};
        r.SetOption(TString("blendmode"), v);
        DrawFrame(r, TVec3(10, 10, 0), 1.0f);
        // The device drew with the particles' reference (0 switches the test off; the frame's only
        // draw set it last); the effect is back at the defaults.
        EXPECT_EQ(null->DrawCount(), 1u);
        // Modes 1 and 5 are the ones that BlendModeTest shows writing the source without mixing in
        // the target (blending off, or ONE/ZERO). They draw with the alpha test off, the other
        // five with it on.
        EXPECT_EQ(device->GetRenderState(qzgpu::RenderState::AlphaTestEnable), mode == 1 || mode == 5 ? 0u : 1u);
        EXPECT_EQ(Effect()->GetBlendMode(), 0);
        EXPECT_EQ(Effect()->GetAlphaTestRef(), 1);
    }
    // The effect keeps the particle texture.
    auto texture = MakeTexture(8, 8, 0);
    // Unlike the blend mode and the alpha reference, the texture isn't put back after the draw.
    r.SetTexture(texture);
    DrawFrame(r, TVec3(10, 10, 0), 1.0f);
    EXPECT_EQ(Effect()->GetTexture(), texture);
}

// The static arrays take twice the capacity, at 4 vertices and 6 indices per particle: 300 gives
// 300 x 2 x 4 = 2400 and 300 x 2 x 6 = 3600. They never shrink while a renderer lives, so 100
// after 300 changes nothing. 16-bit indices reach 65536 vertices, which caps 16384 (131072 if
// doubled) at 65536 and 98304. INT_MAX checks that the doubling doesn't overflow.
TEST_F(ParticleRendererTest, TheSharedArraysGrowForTwiceTheCapacityAsFarAsIndicesReach) {
    {
        T2dParticleRenderer r;
        T2dParticleRenderer other;
        // The count is static, so this holds only if no other renderer is alive in the process;
        // the inner block exists to destroy both before the checks after it.
        EXPECT_EQ(T2dParticleRenderer::GetLiveRenderers(), 2);
        // One live particle is enough, since the arrays follow the capacity argument and not the
        // length of the list.
        Spawn(r, 1);
        const struct {
            int capacity;
            int vertices;
            int indices;
        } steps[] = {
            {0, 0, 0},          {-1, 0, 0},           {300, 2400, 3600},   {100, 2400, 3600},
            {700, 5600, 8400},  {16384, 65536, 98304}, {16385, 65536, 98304}, {INT_MAX, 65536, 98304},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.capacity);
            DrawFrame(r, TVec3(0, 0, 0), 1.0f, s.capacity);
            EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), s.vertices);
            EXPECT_EQ(T2dParticleRenderer::GetSharedIndexCount(), s.indices);
            // A capacity of 0 or less draws nothing, even though a particle is live.
            EXPECT_EQ(r.GetLastDrawCalls(), s.capacity > 0 ? 1 : 0);
        }
        // Another renderer shares them.
        DrawFrame(other, TVec3(0, 0, 0), 1.0f, 16384);
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 65536);
    }
    // Freed with the last renderer; the next one builds them at its first draw.
    EXPECT_EQ(T2dParticleRenderer::GetLiveRenderers(), 0);
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 0);
    EXPECT_EQ(T2dParticleRenderer::GetSharedIndexCount(), 0);
    T2dParticleRenderer r;
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 0);
    DrawFrame(r, TVec3(0, 0, 0), 1.0f, 10);
    // 10 x 2 x 4: the arrays start afresh rather than from the earlier maximum.
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 80);
}

// 16384 particles of four vertices are exactly the 65536 that 16-bit indices can address, so this
// is the largest collection one full set of arrays can hold.
TEST_F(ParticleRendererTest, SixteenThousandParticlesAreAllDrawnInBatchedRuns) {
    T2dParticleRenderer r;
    Spawn(r, 16384, [](float* p, int i) {
        // Spreads the particles over a grid 1000 wide, rows 0 to 16.
        p[0] = static_cast<float>(i % 1000);
        p[1] = static_cast<float>(i / 1000);
    });
    // With the collection's capacity, and with a capacity the caller got wrong.
    for (int capacity : {16384, 10, 1}) {
        SCOPED_TRACE(capacity);
        // Drops earlier messages, so the check at the end of the loop sees only what this frame
        // logged.
        log.Take();
        DrawFrame(r, TVec3(0, 0, 0), 1.0f, capacity);
        EXPECT_EQ(null->PrimitivesDrawn(), 2u * 16384u);
        // With the right capacity two draws must do. With a wrong one the number of batches is
        // left open, up to one per particle, but no particle may be lost.
        EXPECT_LE(null->DrawCount(), capacity == 16384 ? 2u : 16384u);
        EXPECT_EQ(log.Take(), std::vector<std::string>{});
    }
}

TEST_F(ParticleRendererTest, BrokenIndexedVertsDrawsSixVertexListsWithoutIndices) {
    // The setting is read when a renderer is constructed. It is cleared straight after, so r keeps
    // the six-vertex form while the temporary two lines later gets the indexed one.
    TSettings::SetSetting(TString("brokenindexedverts"), TString("1"));
    T2dParticleRenderer r;
    TSettings::SetSetting(TString("brokenindexedverts"), TString(""));
    EXPECT_TRUE(r.IsBrokenIndexedVerts());
    EXPECT_FALSE(T2dParticleRenderer().IsBrokenIndexedVerts());
    r.SetTexture(MakeTexture(32, 16, 0));
    Spawn(r, 2, [](float* p, int i) {
        p[0] = 10.0f + 100.0f * static_cast<float>(i);
        p[1] = 20;
    });
    DrawFrame(r, TVec3(100, 50, 0), 1.0f);
    // Two particles, doubled, at six vertices each: 2 x 2 x 6 = 24, and no index array at all.
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 24);
    EXPECT_EQ(T2dParticleRenderer::GetSharedIndexCount(), 0);
    EXPECT_EQ(null->PrimitivesDrawn(), 4u);
    EXPECT_TRUE(null->LastIndices().empty());
    const std::vector<TColorVertex> v = LastVertices();
    ASSERT_EQ(v.size(), 12u);
    // The newest particle (at x 110) first; corners in the order of the two triangles.
    const Corner want[6] = {{193.5f, 61.5f}, {225.5f, 61.5f}, {193.5f, 77.5f}, {225.5f, 61.5f}, {225.5f, 77.5f}, {193.5f, 77.5f}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, want[i].x);
        EXPECT_FLOAT_EQ(v[i].y, want[i].y);
        EXPECT_EQ(v[i].u, uv[i][0]);
        EXPECT_EQ(v[i].v, uv[i][1]);
        EXPECT_FLOAT_EQ(v[6 + i].x, want[i].x - 100);
    }
}

TEST_F(ParticleRendererTest, EmptyAndFailedTexturesDrawWithoutThem) {
    T2dParticleRenderer r;
    // No texture counts as 1 x 1, so the quad keeps an area and shows the plain colour.
    r.SetTexture(nullptr);
    EXPECT_EQ(r.GetSize().x, 1);
    EXPECT_EQ(r.GetSize().y, 1);
    Spawn(r, 1);
    DrawFrame(r, TVec3(10, 10, 0), 1.0f);
    EXPECT_EQ(LastVertices().size(), 4u);
    EXPECT_FALSE(Effect()->GetTexture());
    // A texture that failed to load has no size: its particles shrink to nothing.
    r.SetTexture(std::make_shared<qztest::DeviceTexture>(nullptr, 0, 0));
    DrawFrame(r, TVec3(10, 10, 0), 1.0f);
    EXPECT_EQ(r.GetSize().x, 0);
    EXPECT_EQ(r.GetLastDrawCalls(), 1);
    // Drawing outside a 2D block or without a list does nothing harmful.
    r.Draw(TVec3(0, 0, 0), 1.0f, nullptr, 10);
    EXPECT_EQ(r.GetLastDrawCalls(), 0);
    // The order and sizes of these allocations are the record layout: 2 + 2 + 1 + 4 + 1 = 10
    // floats. The numeric offsets written by the tests above depend on it, so a change here means
    // changing them too.
    EXPECT_EQ(r.GetInitScript(),
              TString("pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\npFrame = "
                      "Allocate(1);\n"));
    EXPECT_EQ(r.GetFloatsPerParticle(), 10);
    const std::vector<float> defaults(r.GetDefaultParticle(), r.GetDefaultParticle() + 10);
    EXPECT_EQ(defaults, (std::vector<float>{0, 0, 0, -1, 1, 1, 1, 1, 1, 0}));
}

namespace {

// An animated texture of three frames, each its own device texture (so each run reaches the
// device as a draw of its own): frame 0 16x16 registered at (8, 15), frame 1 20x12 at (2, 3),
// frame 2 8x8 at (0, 0).
class AnimatedParticles : public ParticleRendererTest {
protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        // Has to come before the texture is made, since its "user:" name is looked up in this
        // folder.
        SetUserDataFolder(TString(dir.Path().c_str()));
        // The file system keeps what it mapped by name: a name of its own for each test.
        const std::string stem = "sparks" + std::to_string(++made);
        ASSERT_TRUE(qztest::WriteFile(dir.File(stem + ".xml"), R"(<sequence><img name="sparks.png"/><framelist>
            <frame x="0" y="0" w="16" h="16" regx="8" regy="15"/>
            <frame x="16" y="0" w="20" h="12" regx="2" regy="3"/>
            <frame x="36" y="0" w="8" h="8" regx="0" regy="0"/>
            </framelist></sequence>)"));
        texture = std::make_shared<TAnimatedTexture>(TString(("user:" + stem).c_str()));
        ASSERT_TRUE(texture->ReadDescription(TString(""), TString()));
        const uint32_t sizes[3][2] = {{16, 16}, {20, 12}, {8, 8}};
        for (int i = 0; i < 3; ++i) {
            frames.push_back(MakeTexture(sizes[i][0], sizes[i][1], 0));
            // The frames are registered under the texture's name plus "[0]", "[1]" and "[2]"
            // before LoadFramesFromAtlas runs, as that is where it finds them.
            assets.RegisterAsset(TString(("user:" + stem + "[" + std::to_string(i) + "]").c_str()), frames.back(), false);
        }
        // Only the XML is written, not sparks.png, so the texture is marked loaded by hand.
        texture->SetLoadState(TAsset::kLoaded);
        texture->LoadFramesFromAtlas();
        ASSERT_EQ(texture->GetFrameCount(), 3);
    }
    void TearDown() override {
        // Reset while the temporary folder still exists; the folder goes only when the fixture's
        // members are destroyed.
        SetUserDataFolder(TString());
        ParticleRendererTest::TearDown();
    }

    TAssetManager assets;
    qztest::TempDir dir{"qzparticleanim"};
    std::shared_ptr<TAnimatedTexture> texture;
    std::vector<std::shared_ptr<qztest::DeviceTexture>> frames;
    // Static, because every test gets a new fixture object and a plain member would start again at
    // 0, repeating the file name.
    static inline int made = 0;
};

}  // namespace

// Runs follow the list order and aren't merged across it: the last particle shares frame 0 with
// the first two, yet needs a third draw because frame 1 lies between them.
TEST_F(AnimatedParticles, EachRunOfOneFrameIsOneDraw) {
    T2dParticleRenderer r;
    r.SetTexture(texture);
    // Spawned oldest first, so the list reads 0, 0, 1, 1, 0 from its front.
    const float listed[5] = {0, 0, 1, 1, 0};
    // The newest particle leads the list, so the last one spawned (i = 4) takes listed[0].
    Spawn(r, 5, [&](float* p, int i) { p[9] = listed[4 - i]; });
    null->SetCallRecordLimit(1u << 20);
    DrawFrame(r, TVec3(100, 50, 0), 1.0f);
    EXPECT_EQ(r.GetLastDrawCalls(), 3);
    // Each run reaches the device with its own frame's texture: 8, 8 and 4 vertices.
    std::vector<uint32_t> vertices;
    for (const qzgpu::RecordedCall& call : null->Calls())
        if (call.kind == qzgpu::CallKind::DrawIndexedUser) vertices.push_back(call.value);
    EXPECT_EQ(vertices, (std::vector<uint32_t>{8, 8, 4}));
}

// The shift keeps every frame's registration point on one spot. Frame 0 starts at (101.5, 61.5)
// and adds (8, 15); frame 1 starts at (107.5, 73.5) and adds (2, 3); frame 2 starts at (109.5,
// 76.5) and adds nothing. All give (109.5, 76.5). Scale multiplies the shift as well as the size.
// The frame number is truncated, NaN counts as 0, and a number outside 0..2 skips the particle
// instead of wrapping or clamping.
TEST_F(AnimatedParticles, FramesMoveTheQuadByTheirRegistrationPointsAndSizes) {
    const struct {
        float frame;
        float scale;
        bool drawn;
        Corner first;  // the corner for (-0.5, -0.5)
    } cases[] = {
        // Frame 0 at q = (109.5, 69.5): 16 x 16.
        {0, 1, true, {101.5f, 61.5f}},
        {0.9f, 1, true, {101.5f, 61.5f}},
        {kNaNf, 1, true, {101.5f, 61.5f}},
        // Frame 1: registration (8, 15) - (2, 3) = (6, 12) and half the size difference (2, -2).
        {1, 1, true, {109.5f + 8 - 10, 69.5f + 10 - 6}},
        {1, 2, true, {109.5f + 16 - 20, 69.5f + 20 - 12}},
        {2.9f, 1, true, {109.5f + 8 - 4 - 4, 69.5f + 15 - 4 - 4}},
        {-1, 1, false, {}},
        {3, 1, false, {}},
        {1e9f, 1, false, {}},
        {-1e30f, 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        T2dParticleRenderer r;
        r.SetTexture(texture);
        pool.Clear();
        Spawn(r, 1, [&](float* p, int) {
            p[0] = 10;
            p[1] = 20;
            p[4] = c.scale;
            p[9] = c.frame;
        });
        DrawFrame(r, TVec3(100, 50, 7), 1.0f);
        EXPECT_EQ(r.GetLastDrawCalls(), c.drawn ? 1 : 0);
        if (!c.drawn) {
            // Nothing was sent after the record was cleared, so there are no vertices to look at.
            EXPECT_EQ(null->DrawCount(), 0u);
            continue;
        }
        const std::vector<TColorVertex> v = LastVertices();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, c.first.x);
        EXPECT_FLOAT_EQ(v[0].y, c.first.y);
        // The origin's z of 7 arrives as 1, while the 0 used in the first test stays 0.
        EXPECT_EQ(v[0].z, 1.0f);
    }
}
