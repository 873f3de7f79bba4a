/*
 * Exercises the path from a wanted render-state record to the device calls it causes. The fixture
 * tests edit `wanted`, flush it against `applied`, then read the null device's call log or its
 * resulting states. A flush also updates `applied`, so flushing twice shows what gets repeated.
 * Below the two records sits a second filter, the device state shadows, which drops values already
 * sent. Clearing the call log between steps resets the counts but neither the records nor the
 * shadows. The later tests reach the same flush state through the draw functions, and the first
 * few check the record without a device.
 */
#include "core/render/TRenderState.h"

#include "core/render/TVertexSet.h"
#include "core/render/TestTexture.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OC50;
using qzgpu::CallKind;
using qzgpu::RenderState;
using qzgpu::SamplerState;
using qzgpu::StageState;
using rendertest::TestTexture;

namespace {

// The device getters answer plain integers, so scoped enum values are cast before they are
// compared.
uint32_t U(auto e) { return static_cast<uint32_t>(e); }

// A fresh device with wanted and applied records as the back end holds them.
class RenderStateFlush : public testing::Test {
protected:
    // The shadows are not tied to a device object, so values left by an earlier test would
    // suppress calls to this new device. The log is cleared last, which keeps the set-up out of
    // tests that expect an empty log.
    void SetUp() override {
        ResetDeviceStateShadows();
        ASSERT_TRUE(qzgpu::Succeeded(device.BeginScene()));
        device.ClearRecord();
    }

    // The same `applied` goes in each time, so a flush compares against what the previous one left
    // behind.
    void Flush() { FlushRenderState(device, wanted, applied); }

    size_t CallsOf(CallKind kind) const { return device.CallCount(kind); }

    // Gives a 4 by 4 texture with storage on the test's device, opaque white by default. A failed
    // creation is reported but does not stop the test.
    std::shared_ptr<TestTexture> MakeTexture(uint32_t argb = 0xFFFFFFFFu) {
        auto t = std::make_shared<TestTexture>(4, 4);
        EXPECT_TRUE(t->CreateOn(device, argb));
        return t;
    }

    qzgpu::NullDevice device;
    // Both records start out invalidated and therefore equal, so a test only needs to set the
    // fields it is about.
    TRenderState wanted;
    TRenderState applied;
};

}  // namespace

TEST(TRenderStateTest, NewRecordIsInvalidated) {
    TRenderState r;
    EXPECT_EQ(r.shadeMode, -1);
    EXPECT_EQ(r.blendMode, -1);
    EXPECT_EQ(r.addressModes[7][1], -1);
    // The two write flags use 2 as their invalid value, where the modes above use -1.
    EXPECT_EQ(r.depthWrite, 2);
    EXPECT_EQ(r.alphaWrite, 2);
    EXPECT_EQ(r.alphaTestRef, -1);
    // The null texture is a real object, distinct from a null pointer. A record can therefore tell
    // "nothing known" from "no texture wanted".
    EXPECT_EQ(r.texture, TRenderState::NullTexture());
    EXPECT_NE(r.texture, nullptr);
    EXPECT_FLOAT_EQ(r.ambientColor.a, -1.0f);
    EXPECT_FLOAT_EQ(r.material.ambient.a, -100.0f);

    // Invalidation keeps the other colour components and empties the lights.
    r.ambientColor = TColor(0.5f, 0.25f, 0.125f, 1.0f);
    r.material.ambient = TColor(0.5f, 0.5f, 0.5f, 0.5f);
    r.lights.resize(3);
    r.Invalidate();
    EXPECT_FLOAT_EQ(r.ambientColor.r, 0.5f);
    EXPECT_FLOAT_EQ(r.ambientColor.a, -1.0f);
    EXPECT_FLOAT_EQ(r.material.ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(r.material.ambient.a, -100.0f);
    EXPECT_TRUE(r.lights.empty());
}

TEST(TRenderStateTest, StageIndexIsBounded) {
    TRenderState r;
    EXPECT_TRUE(r.SetTextureAddress(1, 2, 7));
    EXPECT_EQ(r.addressModes[7][0], 1);
    EXPECT_EQ(r.addressModes[7][1], 2);
    // Stages run from 0 to 7, so 8 is the first one refused; a negative stage must be refused too.
    for (int stage : {8, -1, 1000}) EXPECT_FALSE(r.SetTextureAddress(1, 1, stage));
}

TEST(TRenderStateTest, SaverPutsTheRecordBack) {
    TRenderState r;
    r.blendMode = 2;
    r.texture = std::make_shared<TestTexture>(1, 1);
    // This second reference keeps the texture alive and lets the check below compare identity
    // after the record has dropped its own.
    const auto texture = r.texture;
    {
        // The record is put back when the saver goes out of scope, so the checks have to follow
        // the closing brace.
        TRenderStateSaver saver(&r);
        r.blendMode = 5;
        r.texture.reset();
        r.lights.resize(2);
    }
    EXPECT_EQ(r.blendMode, 2);
    EXPECT_EQ(r.texture, texture);
    EXPECT_TRUE(r.lights.empty());
}

TEST(TRenderStateTest, LightAndMaterialEquality) {
    TLight a, b;
    EXPECT_TRUE(a == b);
    b.attenuation1 = -0.0f;  // attenuations compare bit for bit
    EXPECT_FALSE(a == b);
    // Copying `a` back removes the attenuation difference, so the next inequality can come from
    // `enabled` alone.
    b = a;
    b.enabled = false;
    EXPECT_FALSE(a == b);

    TMaterial m, n;
    EXPECT_TRUE(m == n);
    n.power = 1;
    EXPECT_FALSE(m == n);
}

TEST_F(RenderStateFlush, EqualRecordsSendNothing) {
    Flush();
    EXPECT_TRUE(device.Calls().empty());

    // Only the fields a setter changed go out, and a second flush repeats none of them.
    wanted.cullMode = 1;
    Flush();
    EXPECT_EQ(device.Calls().size(), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::CullMode), U(qzgpu::CullMode::None));
    device.ClearRecord();
    Flush();
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(RenderStateFlush, InvalidationValuesAreNeverSent) {
    applied.blendMode = 3;
    wanted.blendMode = -1;  // the value an invalidated record holds
    // Invalidating overwrites the 3 with -1, so both records hold -1 and the flush finds no
    // difference to send.
    applied.Invalidate();
    Flush();
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(RenderStateFlush, TextureBindsOncePerPage) {
    auto page = MakeTexture();
    auto a = std::make_shared<TestTexture>(2, 2);
    auto b = std::make_shared<TestTexture>(2, 2);
    // Neither region gets storage of its own; both draw from the page, which is why binding is
    // decided by page and not by texture object.
    a->MakeRegionOf(page, {0, 0, 0.5f, 0.5f});
    b->MakeRegionOf(page, {0.5f, 0, 0.5f, 0.5f});

    wanted.texture = page;
    Flush();
    wanted.texture = page;
    Flush();
    EXPECT_EQ(CallsOf(CallKind::SetTexture), 1u);

    // Two regions of the page just bound: no rebinding.
    wanted.texture = a;
    Flush();
    wanted.texture = b;
    Flush();
    EXPECT_EQ(CallsOf(CallKind::SetTexture), 1u);
    // The two fields part here: `texture` follows the region last wanted, while `boundTexture`
    // names the page the device really holds.
    EXPECT_EQ(applied.texture, b);
    EXPECT_EQ(applied.boundTexture, page);

    // The page itself after one of its regions binds again.
    wanted.texture = page;
    Flush();
    // The page is already bound, yet a second call goes out: the last applied texture was region
    // `b`, and the shortcut covers regions, not the page itself.
    EXPECT_EQ(CallsOf(CallKind::SetTexture), 2u);
}

TEST_F(RenderStateFlush, NoTextureIsSentEveryFlush) {
    wanted.texture.reset();
    Flush();
    Flush();
    // After a flush `applied` holds the null texture object while `wanted` still holds a null
    // pointer. The two never match, so each flush sends the call again.
    EXPECT_EQ(CallsOf(CallKind::SetTexture), 2u);
    EXPECT_EQ(applied.texture, TRenderState::NullTexture());
    EXPECT_EQ(applied.boundTexture, TRenderState::NullTexture());
    // The shadow absorbs the repeated stage set-up.
    EXPECT_EQ(device.StageStateSets(0, StageState::ColorOp), 1u);
}

TEST_F(RenderStateFlush, AlphaFlagsResendTheBlendMode) {
    wanted.blendMode = 2;
    wanted.plainAlphaBlend = 1;
    wanted.alphaWrite = 1;
    Flush();
    EXPECT_EQ(device.GetRenderState(RenderState::DestBlend), U(qzgpu::BlendFactor::One));
    device.ClearRecord();

    // The blend mode stays 2 in both records, so the alpha flag alone has to trigger the resend.
    wanted.alphaWrite = 0;
    Flush();
    // Only the two alpha factors differ from what the shadow holds.
    EXPECT_EQ(device.RenderStateSets(RenderState::SrcBlendAlpha), 1u);
    EXPECT_EQ(device.RenderStateSets(RenderState::DestBlendAlpha), 1u);
    EXPECT_EQ(device.RenderStateSets(RenderState::SrcBlend), 0u);
    // A source factor of zero keeps the drawn alpha out of the target, which is how alpha writing
    // is turned off while colour still blends.
    EXPECT_EQ(device.GetRenderState(RenderState::SrcBlendAlpha), U(qzgpu::BlendFactor::Zero));
    EXPECT_EQ(applied.blendMode, 2);
}

TEST_F(RenderStateFlush, BlendModesSetTheDeviceFactors) {
    struct Case {
        int mode;
        bool blend;
        bool separate;
        qzgpu::BlendFactor src, dst;
    } cases[] = {
        {0, true, false, qzgpu::BlendFactor::SrcAlpha, qzgpu::BlendFactor::InvSrcAlpha},
        {2, true, false, qzgpu::BlendFactor::SrcAlpha, qzgpu::BlendFactor::One},
        {3, true, false, qzgpu::BlendFactor::Zero, qzgpu::BlendFactor::InvSrcColor},
        {4, true, false, qzgpu::BlendFactor::Zero, qzgpu::BlendFactor::SrcColor},
        {5, true, true, qzgpu::BlendFactor::One, qzgpu::BlendFactor::Zero},
    };
    // With plain alpha blending and alpha writing both on, mode 5 is the one case in the table
    // that needs separate alpha factors.
    wanted.plainAlphaBlend = 1;
    wanted.alphaWrite = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        wanted.blendMode = c.mode;
        Flush();
        EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), c.blend ? 1u : 0u);
        EXPECT_EQ(device.GetRenderState(RenderState::SeparateAlphaBlendEnable), c.separate ? 1u : 0u);
        EXPECT_EQ(device.GetRenderState(RenderState::SrcBlend), U(c.src));
        EXPECT_EQ(device.GetRenderState(RenderState::DestBlend), U(c.dst));
    }
    // Mode 1 stands outside the table because it turns blending off, which leaves no blend factors
    // worth checking.
    wanted.blendMode = 1;
    Flush();
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    // Mode 1 draws fully opaque: the alpha comes from the texture factor.
    EXPECT_EQ(device.GetStageState(0, StageState::AlphaArg1), U(qzgpu::StageArg::TextureFactor));

    // An unknown mode counts as applied, so it is not tried again every flush.
    wanted.blendMode = 7;
    Flush();
    EXPECT_EQ(applied.blendMode, 7);
}

TEST_F(RenderStateFlush, DepthTestOffWithWriteOnKeepsZBuffering) {
    wanted.depthTest = 0;
    wanted.depthWrite = 1;
    Flush();
    // Switching the depth buffer off would stop depth writes as well. It stays on with a
    // comparison that always passes, so pixels are not rejected but their depth is still stored.
    EXPECT_EQ(device.GetRenderState(RenderState::DepthEnable), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::DepthWriteEnable), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::DepthFunc), U(qzgpu::CompareFunc::Always));
}

TEST_F(RenderStateFlush, LightsGrowAndDisabledLightsOnlySwitchOff) {
    // A light set at index 3 on an empty array leaves 0..2 as default lights.
    wanted.lights.resize(4);
    wanted.lights[3].diffuse = TColor(1, 0, 0, 1);
    Flush();
    // `applied` has no lights yet, so all four count as changed, including the three defaults.
    // Each needs its parameters and its switch, giving 4 + 4 calls.
    EXPECT_EQ(CallsOf(CallKind::LightEnable), 4u);
    EXPECT_EQ(CallsOf(CallKind::SetLight), 4u);

    device.ClearRecord();
    wanted.lights[1].enabled = false;
    wanted.lights[1].diffuse = TColor(0, 1, 0, 1);
    Flush();
    EXPECT_EQ(CallsOf(CallKind::LightEnable), 1u);
    // The new diffuse colour is held back because a disabled light cannot show it.
    EXPECT_EQ(CallsOf(CallKind::SetLight), 0u);
    EXPECT_EQ(device.Calls().back().value, 0u);  // switched off
}

TEST_F(RenderStateFlush, AddressModesOfEveryStageReachTheDevice) {
    wanted.SetTextureAddress(1, 2, 0);
    wanted.SetTextureAddress(2, 1, 6);  // beyond the shadow's samplers
    Flush();
    EXPECT_EQ(device.GetSamplerState(0, SamplerState::AddressU), U(qzgpu::TextureAddress::Wrap));
    EXPECT_EQ(device.GetSamplerState(0, SamplerState::AddressV), U(qzgpu::TextureAddress::Mirror));
    EXPECT_EQ(device.GetSamplerState(6, SamplerState::AddressU), U(qzgpu::TextureAddress::Mirror));
    EXPECT_EQ(device.GetSamplerState(6, SamplerState::AddressV), U(qzgpu::TextureAddress::Wrap));
    device.ClearRecord();
    Flush();
    // Stage 6 has no shadow entry to drop a repeat, so the silence here comes from comparing the
    // records.
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(RenderStateFlush, ShadowDropsRepeatedValuesUntilReset) {
    SetRenderStateCached(device, RenderState::Lighting, 1);
    SetRenderStateCached(device, RenderState::Lighting, 1);
    SetSamplerStateCached(device, 3, SamplerState::MinFilter, U(qzgpu::TextureFilter::Point));
    SetSamplerStateCached(device, 3, SamplerState::MinFilter, U(qzgpu::TextureFilter::Point));
    // Four requests make two calls, since the second of each pair repeats a value the shadow
    // already holds.
    EXPECT_EQ(device.Calls().size(), 2u);
    ResetDeviceStateShadows();
    SetRenderStateCached(device, RenderState::Lighting, 1);
    EXPECT_EQ(device.Calls().size(), 3u);
}

TEST_F(RenderStateFlush, WireframeShadeModeOnlyForLitVerticesAndOnlyDuringTheDraw) {
    TLitVertex lit[3];
    lit[1].x = 1;
    lit[2].y = 1;
    wanted.shadeMode = 4;
    DrawVertexSet(device, wanted, applied, kTriangleList, TVertexSet(lit, 3));
    // The fill mode is put back straight after the draw, so wireframe cannot leak into later
    // drawing.
    EXPECT_EQ(device.RenderStateSets(RenderState::FillMode), 2u);  // wireframe, then solid
    EXPECT_EQ(device.GetRenderState(RenderState::FillMode), U(qzgpu::FillMode::Solid));
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(device.DrawCount(), 1u);

    device.ClearRecord();
    // `shadeMode` is still 4 here; the vertex type alone keeps wireframe from being set.
    TColorVertex flat[3] = {};
    DrawVertexSet(device, wanted, applied, kTriangleList, TVertexSet(flat, 3));
    // The device is already at solid fill, yet the call is recorded, so this reset is not dropped
    // as a repeat.
    EXPECT_EQ(device.RenderStateSets(RenderState::FillMode), 1u);  // only the solid fill after the draw
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 0u);
}

TEST_F(RenderStateFlush, PrimitiveCounts) {
    // Lists divide and drop the remainder: 7 vertices give 7 / 2 = 3 lines or 7 / 3 = 2 triangles.
    // A triangle strip gives count - 2, so 5 vertices make 3. Counts too small must give 0,
    // because 0 - 2 in unsigned arithmetic would wrap to 4294967294. The unknown type 9 also gives
    // 0.
    struct Case {
        int type;
        uint32_t count;
        uint32_t primitives;
    } cases[] = {
        {kLineList, 7, 3}, {kTriangleList, 7, 2}, {kTriangleStrip, 2, 0}, {kTriangleFan, 2, 0},
        {kLineStrip, 0, 0}, {kTriangleFan, 0, 0}, {kPointList, 5, 5},    {kTriangleStrip, 5, 3},
        {9, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " x " << c.count);
        EXPECT_EQ(PrepareRenderStateDraw(device, wanted, applied, 2, c.type, c.count), c.primitives);
    }
}

TEST_F(RenderStateFlush, BadDrawsAreRefused) {
    TColorVertex v[3] = {};
    // Index 3 is one past the end of a three-vertex set, the smallest overrun there is.
    const uint16_t past[3] = {0, 1, 3};
    DrawIndexedVertexSet(device, wanted, applied, kTriangleList, TVertexSet(v, 3), past, 3);
    DrawVertexSet(device, wanted, applied, 0, TVertexSet(v, 3));
    DrawVertexSet(device, wanted, applied, 7, TVertexSet(v, 3));
    DrawVertexSet(device, wanted, applied, kTriangleList, TVertexSet(v, 0));
    TVertexSet none(TVertexSet::kNone);
    DrawVertexSet(device, wanted, applied, kTriangleList, none);
    // One check covers all five refusals: a bad index, two unusable primitive types, a set of zero
    // vertices and a set of no kind.
    EXPECT_EQ(device.DrawCount(), 0u);

    const uint16_t good[3] = {0, 1, 2};
    DrawIndexedVertexSet(device, wanted, applied, kTriangleList, TVertexSet(v, 3), good, 3);
    // The same vertices draw once the indices stay within 0 to 2, so the refusal above was due to
    // the index.
    EXPECT_EQ(device.DrawCount(), 1u);
}

TEST_F(RenderStateFlush, DeviceVertexFormats) {
    EXPECT_EQ(DeviceVertexFormat(0).stride, 32u);
    EXPECT_EQ(DeviceVertexFormat(1).stride, 24u);
    EXPECT_EQ(DeviceVertexFormat(2).stride, 24u);
    EXPECT_EQ(DeviceVertexFormat(3).stride, 28u);
    // An unknown format number falls back to the lit format.
    EXPECT_EQ(DeviceVertexFormat(9).flags, qzgpu::kFormatLit.flags);
}
