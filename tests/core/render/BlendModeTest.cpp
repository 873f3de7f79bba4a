// Blend modes as the flush sends them, the two adapter quirks of mode 6, and modes outside the
// table, on the recording device.
#include "core/render/RendererTestSupport.h"
#include "core/render/TRenderState.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace OC50;
using qzgpu::BlendFactor;
using qzgpu::CallKind;
using qzgpu::RenderState;

namespace {

constexpr int kAny = -1;
constexpr int kOne = static_cast<int>(BlendFactor::One);
constexpr int kZero = static_cast<int>(BlendFactor::Zero);
constexpr int kSrcA = static_cast<int>(BlendFactor::SrcAlpha);
constexpr int kInvSrcA = static_cast<int>(BlendFactor::InvSrcAlpha);
constexpr int kInvSrcC = static_cast<int>(BlendFactor::InvSrcColor);
constexpr int kSrcC = static_cast<int>(BlendFactor::SrcColor);

// The render-state calls that reached the device, in order.
std::vector<std::pair<RenderState, uint32_t>> StateCalls(const qzgpu::NullDevice& device) {
    std::vector<std::pair<RenderState, uint32_t>> out;
    for (const qzgpu::RecordedCall& c : device.Calls())
        if (c.kind == CallKind::SetRenderState) out.emplace_back(static_cast<RenderState>(c.state), c.value);
    return out;
}

}  // namespace

// What the device holds after a mode is sent, for every mode and every pair of the alpha-write
// (A) and plain-alpha-blend (P) flags; kAny where the mode leaves a state alone.
TEST(BlendModeTest, DeviceBlendStatesPerModeAndFlags) {
    struct Expect {
        int separate, blend, src, dst, srcAlpha, dstAlpha;
    };
    for (int mode = 0; mode <= 6; ++mode) {
        for (int a = 0; a <= 1; ++a) {
            for (int p = 0; p <= 1; ++p) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " A " << a << " P " << p);
                const int srcA = a ? kOne : kZero, dstA = a ? kZero : kOne;
                Expect e{};
                switch (mode) {
                    case 0: e = {0, 1, kSrcA, kInvSrcA, srcA, dstA}; break;
                    case 1: e = {0, 0, p ? kAny : kZero, p ? kAny : kOne, srcA, dstA}; break;
                    case 2: e = {0, 1, kSrcA, kOne, srcA, dstA}; break;
                    case 3: e = {0, 1, kZero, kInvSrcC, srcA, dstA}; break;
                    case 4: e = {0, 1, kZero, kSrcC, srcA, dstA}; break;
                    case 5: e = {1, 1, kOne, kZero, srcA, dstA}; break;
                    default: e = {1, 1, p ? kSrcA : kZero, p ? kInvSrcA : kOne, a ? kOne : kZero, kOne}; break;
                }
                ResetDeviceStateShadows();
                qzgpu::NullDevice device;
                SendBlendMode(device, mode, a == 1, p == 1, {});
                auto check = [&](RenderState s, int want) {
                    if (want != kAny) { EXPECT_EQ(device.GetRenderState(s), static_cast<uint32_t>(want)) << int(s); }
                };
                check(RenderState::SeparateAlphaBlendEnable, e.separate);
                check(RenderState::AlphaBlendEnable, e.blend);
                check(RenderState::SrcBlend, e.src);
                check(RenderState::DestBlend, e.dst);
                check(RenderState::SrcBlendAlpha, e.srcAlpha);
                check(RenderState::DestBlendAlpha, e.dstAlpha);
            }
        }
    }
}

// The exact calls, less those the shadow already holds.
TEST(BlendModeTest, CallOrderAndTheShadow) {
    ResetDeviceStateShadows();
    qzgpu::NullDevice device;
    device.ClearRecord();
    SendBlendMode(device, 0, false, true, {});
    using V = std::vector<std::pair<RenderState, uint32_t>>;
    EXPECT_EQ(StateCalls(device), (V{{RenderState::SrcBlendAlpha, kZero},
                                     {RenderState::DestBlendAlpha, kOne},
                                     {RenderState::SeparateAlphaBlendEnable, 0},
                                     {RenderState::SrcBlend, kSrcA},
                                     {RenderState::DestBlend, kInvSrcA},
                                     {RenderState::AlphaBlendEnable, 1}}));
    // Mode 2 kept while only A changes: the flush sends the mode again, and with P on only the
    // two alpha factors reach the device.
    TRenderState wanted, applied;
    wanted.blendMode = 2;
    wanted.plainAlphaBlend = 1;
    wanted.alphaWrite = 1;
    ASSERT_TRUE(qzgpu::Succeeded(device.BeginScene()));
    FlushRenderState(device, wanted, applied);
    device.ClearRecord();
    wanted.alphaWrite = 0;
    FlushRenderState(device, wanted, applied);
    EXPECT_EQ(StateCalls(device), (V{{RenderState::SrcBlendAlpha, kZero}, {RenderState::DestBlendAlpha, kOne}}));
}

// Mode 6 on the two recognised adapters is plain ONE/ONE blending, whatever the flags; the
// description search is case-sensitive and settled once.
TEST(BlendModeTest, AdapterQuirksOfModeSix) {
    struct Case {
        const char* description;
        bool mirage3, radeon;
    } cases[] = {
        {"Mirage 3", true, false},
        {"ACME Mirage 3 Pro (rev 2)", true, false},
        {"MIRAGE 3", false, false},
        {"Radeon 9600 XT", false, true},
        {"ATI Radeon 9600 XT Family (Microsoft Corporation - WDDM)", false, true},
        {"Radeon 9600", false, false},
        {"radeon 9600 xt", false, false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ResetDeviceStateShadows();
        qzgpu::NullDevice device;
        device.SetAdapterDescription(c.description);
        TRendererImpl impl;
        impl.SetDevice(&device);
        EXPECT_EQ(impl.IsMirage3(), c.mirage3);
        EXPECT_EQ(impl.IsRadeon9600XT(), c.radeon);
        // Settled for the rest of the run.
        device.SetAdapterDescription("Mirage 3 Radeon 9600 XT");
        EXPECT_EQ(impl.IsMirage3(), c.mirage3);
        EXPECT_EQ(impl.IsRadeon9600XT(), c.radeon);

        impl.GetAppliedState().alphaWrite = 1;
        impl.GetAppliedState().plainAlphaBlend = 0;
        ASSERT_TRUE(impl.ApplyBlendMode(6));
        const bool quirk = c.mirage3 || c.radeon;
        EXPECT_EQ(device.GetRenderState(RenderState::SeparateAlphaBlendEnable), quirk ? 0u : 1u);
        EXPECT_EQ(device.GetRenderState(RenderState::SrcBlend), static_cast<uint32_t>(quirk ? kOne : kZero));
        EXPECT_EQ(device.GetRenderState(RenderState::DestBlend), static_cast<uint32_t>(kOne));
        impl.SetDevice(nullptr);
    }
    // Without a description the question stays open and is asked again later.
    ResetDeviceStateShadows();
    qzgpu::NullDevice device;
    device.SetAdapterDescription("");
    TRendererImpl impl;
    EXPECT_FALSE(impl.ApplyBlendMode(6));  // no device
    impl.SetDevice(&device);
    EXPECT_FALSE(impl.IsMirage3());
    device.SetAdapterDescription("Mirage 3");
    EXPECT_TRUE(impl.IsMirage3());
    impl.SetDevice(nullptr);
}

// A mode outside the table (a model file's -1 or 7) is logged by the flush that meets it, once,
// and then counts as applied.
TEST(BlendModeTest, UnknownModesAreLoggedOncePerChange) {
    qztest::RendererLog log;
    ResetDeviceStateShadows();
    qzgpu::NullDevice device;
    TRendererImpl impl;
    impl.SetDevice(&device);
    log.Take();
    impl.SetBlendMode(7);
    impl.FlushState();
    impl.FlushState();
    impl.SetBlendMode(0);
    impl.FlushState();
    impl.SetBlendMode(-1);
    impl.FlushState();
    impl.FlushState();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Unknown blendMode 7", "Unknown blendMode ffffffff"}));
    EXPECT_EQ(impl.GetAppliedState().blendMode, -1);
    impl.SetDevice(nullptr);
}
