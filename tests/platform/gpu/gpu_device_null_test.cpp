/*
 * Drives the null GPU device through its public calls and checks what it answers, counts and
 * records. Google Test builds a new fixture for each test, so each one starts from a fresh 64 by
 * 48 device with zero counters and default states. The tests set state, open a scene, draw raw
 * vertex bytes, close the scene and then ask the device what reached it. Draws count only between
 * BeginScene and EndScene, and a lost device must go through Reset before it draws again. Refused
 * calls are checked twice over: by their result code and by the state or counter they must leave
 * alone.
 */
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace qzgpu;

namespace {

// Byte layout of kFormatColor2d: 12 bytes of position, 4 of colour and 8 of texture coordinates,
// 24 in all.
struct NullColorVertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};
// The device reads vertices as raw bytes, so padding or a changed member would shift each field
// after it.
static_assert(sizeof(NullColorVertex) == 24);

class NullDeviceTest : public testing::Test {
protected:
    // Built on the thread that runs the test, which is the one the device later accepts calls
    // from.
    NullDeviceTest() : dev(PresentParams{64, 48, false, 0}) {}

    // The unit square with its corners in order round the edge, which is what a triangle fan
    // needs. A triangle list needs the indices 0, 1, 2, 0, 2, 3 to draw the same area.
    std::vector<NullColorVertex> Quad() const {
        return {{0, 0, 0, 0xFF102030u, 0, 0}, {1, 0, 0, 0xFF102030u, 1, 0}, {1, 1, 0, 0xFF102030u, 1, 1},
                {0, 1, 0, 0xFF102030u, 0, 1}};
    }

    NullDevice dev;
};

TEST_F(NullDeviceTest, CountsStateChangesAndDraws) {
    // Both sets are accepted, so this state's count is 2: it grows with each accepted call and
    // does not track distinct states.
    ASSERT_EQ(dev.SetRenderState(RenderState::AlphaBlendEnable, 1), kOk);
    ASSERT_EQ(dev.SetRenderState(RenderState::AlphaBlendEnable, 0), kOk);
    ASSERT_EQ(dev.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha)), kOk);
    ASSERT_EQ(dev.SetSamplerState(0, SamplerState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear)), kOk);
    ASSERT_EQ(dev.SetStageState(0, StageState::AlphaOp, static_cast<uint32_t>(StageOp::Modulate)), kOk);
    // A refused value is not counted and leaves the state alone.
    EXPECT_EQ(dev.SetRenderState(RenderState::CullMode, 99), kErrInvalidCall);
    // kMaxStages is the number of stages, so as an index it lies one past the last.
    EXPECT_EQ(dev.SetSamplerState(kMaxStages, SamplerState::MinFilter, 0), kErrInvalidCall);

    EXPECT_EQ(dev.RenderStateSets(RenderState::AlphaBlendEnable), 2u);
    EXPECT_EQ(dev.RenderStateSets(RenderState::SrcBlend), 1u);
    EXPECT_EQ(dev.RenderStateSets(RenderState::CullMode), 0u);
    // The refused 99 left the default in place.
    EXPECT_EQ(dev.GetRenderState(RenderState::CullMode), static_cast<uint32_t>(CullMode::CounterClockwise));
    EXPECT_EQ(dev.SamplerStateSets(0, SamplerState::MinFilter), 1u);
    EXPECT_EQ(dev.StageStateSets(0, StageState::AlphaOp), 1u);

    const auto quad = Quad();
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(dev.BeginScene(), kOk);
    ASSERT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad.data(), 4), kOk);
    ASSERT_EQ(dev.DrawIndexedUser(PrimitiveType::TriangleList, kFormatColor2d, quad.data(), 4, indices, 6), kOk);
    ASSERT_EQ(dev.EndScene(), kOk);

    EXPECT_EQ(dev.DrawCount(), 2u);
    EXPECT_EQ(dev.DrawCount(PrimitiveType::TriangleFan), 1u);
    EXPECT_EQ(dev.DrawCount(PrimitiveType::TriangleList), 1u);
    // The fan of 4 vertices gives 4 - 2 = 2 triangles and the list of 6 indices gives 6 / 3 = 2,
    // so the total is 4.
    EXPECT_EQ(dev.PrimitivesDrawn(), 4u);
    // The copy is held as bytes, 4 * 24 = 96 of them. A wrong size must stop the test here, or the
    // memcmp would read past the end.
    ASSERT_EQ(dev.LastVertices().size(), sizeof(NullColorVertex) * 4);
    EXPECT_EQ(std::memcmp(dev.LastVertices().data(), quad.data(), sizeof(NullColorVertex) * 4), 0);
    EXPECT_EQ(dev.LastIndices(), std::vector<uint16_t>(indices, indices + 6));
    EXPECT_EQ(dev.LastDraw().primitiveCount, 2u);

    // The record keeps the order of calls.
    const auto& calls = dev.Calls();
    // Guards calls[0] and back() below, which are undefined on an empty vector.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, CallKind::SetRenderState);
    EXPECT_EQ(calls[0].state, static_cast<uint32_t>(RenderState::AlphaBlendEnable));
    EXPECT_EQ(calls[0].value, 1u);
    // EndScene is still the last entry, so the getters called since then added nothing to the
    // record.
    EXPECT_EQ(calls.back().kind, CallKind::EndScene);
}

// One draw and the answer it must get. A row that expects kOk is an empty draw: accepted, yet not
// counted.
struct BadDraw {
    const char* what;
    // Kept as an int so that rows can hold numbers outside the enum, such as 0, 7 and -1.
    int type;
    uint32_t vertexCount;
    std::vector<uint16_t> indices;  // empty: a plain draw
    VertexFormat format;
    Result expected;
};

TEST_F(NullDeviceTest, RefusesBadDrawsAndDrawsNothingForEmptyOnes) {
    // An index must be below the vertex count: with 4 vertices, 3 is the last good one and 4 is
    // refused. A stride of 20 is refused because the flags of kFormatColor2d call for 24 bytes.
    // Two vertices make no whole triangle of a strip, which is an empty draw and no error.
    const BadDraw cases[] = {
        {"index beyond the vertex count", 4, 4, {0, 1, 4}, kFormatColor2d, kErrInvalidCall},
        {"index far beyond the vertex count", 4, 3, {0, 1, 65535}, kFormatColor2d, kErrInvalidCall},
        {"no vertices", 4, 0, {}, kFormatColor2d, kOk},
        {"no indices", 4, 4, {}, kFormatColor2d, kOk},
        {"primitive type 0", 0, 3, {}, kFormatColor2d, kErrInvalidCall},
        {"primitive type 7", 7, 3, {}, kFormatColor2d, kErrInvalidCall},
        {"negative primitive type", -1, 3, {}, kFormatColor2d, kErrInvalidCall},
        {"too few vertices for a strip", 5, 2, {}, kFormatColor2d, kOk},
        {"stride below the vertex size", 4, 3, {}, VertexFormat{kFormatColor2d.flags, 20}, kErrInvalidCall},
        {"two positions", 4, 3, {}, VertexFormat{kVertexPosition | kVertexPositionRhw, 28}, kErrInvalidCall},
        {"no position", 4, 3, {}, VertexFormat{kVertexDiffuse, 4}, kErrInvalidCall},
    };
    const auto quad = Quad();
    ASSERT_EQ(dev.BeginScene(), kOk);
    for (const BadDraw& c : cases) {
        SCOPED_TRACE(c.what);
        const auto type = static_cast<PrimitiveType>(c.type);
        Result r;
        // Picked by name because an empty index list otherwise means a plain draw. Renaming that
        // row would silently send it down the DrawUser branch, where its 4 vertices do make a
        // triangle.
        if (std::string(c.what) == "no indices")
            r = dev.DrawIndexedUser(type, c.format, quad.data(), c.vertexCount, nullptr, 0);
        else if (c.indices.empty())
            r = dev.DrawUser(type, c.format, quad.data(), c.vertexCount);
        else
            r = dev.DrawIndexedUser(type, c.format, quad.data(), c.vertexCount, c.indices.data(),
                                    static_cast<uint32_t>(c.indices.size()));
        EXPECT_EQ(r, c.expected) << ErrorName(r);
        // The counter is not reset between rows, so it must still be zero after each one.
        EXPECT_EQ(dev.DrawCount(), 0u);
    }
    // A null vertex pointer is refused when the count asks for 3 vertices.
    EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleList, kFormatColor2d, nullptr, 3), kErrInvalidCall);
    ASSERT_EQ(dev.EndScene(), kOk);
    // Outside a scene nothing is drawn.
    EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad.data(), 4), kErrInvalidCall);
    EXPECT_EQ(dev.DrawCount(), 0u);
}

struct TextureCase {
    const char* what;
    TextureDesc desc;
    Result expected;
};

TEST_F(NullDeviceTest, RefusesTexturesItCannotMakeWithoutAllocating) {
    // The side limit comes before the memory limit: the enormous texture breaks both and gets
    // kErrInvalidCall. A side of 8192 is allowed, so 8192 * 4096 * 4 bytes = 128 MiB gets as far
    // as the memory limit and gets kErrOutOfVideoMemory.
    const TextureCase cases[] = {
        {"zero width", {0, 16, Format::A8R8G8B8, 0}, kErrInvalidCall},
        {"zero height", {16, 0, Format::A8R8G8B8, 0}, kErrInvalidCall},
        {"enormous", {0xFFFFFFFFu, 0xFFFFFFFFu, Format::A8R8G8B8, 0}, kErrInvalidCall},
        {"beyond the largest side", {8193, 4, Format::R5G6B5, 0}, kErrInvalidCall},
        {"beyond the memory one texture may take", {8192, 4096, Format::A8R8G8B8, 0}, kErrOutOfVideoMemory},
        {"unknown format", {16, 16, Format::Unknown, 0}, kErrInvalidCall},
        {"unknown usage bit", {16, 16, Format::A8R8G8B8, 0x100}, kErrInvalidCall},
        {"scratch render target", {16, 16, Format::A8R8G8B8, kUsageRenderTarget | kUsageScratch}, kErrInvalidCall},
        {"16-bit render target", {16, 16, Format::R5G6B5, kUsageRenderTarget}, kErrNotAvailable},
        {"A8R8G8B8", {100, 60, Format::A8R8G8B8, 0}, kOk},
        {"X8R8G8B8 render target", {32, 32, Format::X8R8G8B8, kUsageRenderTarget}, kOk},
        {"R5G6B5", {3, 5, Format::R5G6B5, kUsageDynamic}, kOk},
        {"A1R5G5B5", {8, 8, Format::A1R5G5B5, kUsageAutoMipmap}, kOk},
        {"A4R4G4B4", {8, 8, Format::A4R4G4B4, kUsageScratch}, kOk},
    };
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts out non-null on purpose: the null check after a failure then proves that
        // CreateTexture cleared the pointer.
        TexturePtr t = std::make_shared<Texture>(TextureDesc{}, std::vector<uint8_t>{}, 0);
        const Result r = dev.CreateTexture(c.desc, t);
        EXPECT_EQ(r, c.expected) << ErrorName(r);
        if (Failed(r)) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        LockedRect lr;
        ASSERT_EQ(t->Lock(LockMode::ReadWrite, lr), kOk);
        // Rows are packed without padding: 3 pixels of R5G6B5 take 6 bytes, not 8.
        EXPECT_EQ(lr.pitch, static_cast<int32_t>(c.desc.width * BytesPerPixel(c.desc.format)));
        EXPECT_NE(lr.bits, nullptr);
        EXPECT_EQ(t->Unlock(), kOk);
    }
    // The loop's pointer was the test's only hold on each texture, so the totals must be back at
    // zero here, with nothing left over from the refused rows.
    TextureStats stats;
    ASSERT_EQ(dev.GetTextureStats(stats), kOk);
    EXPECT_EQ(stats.textureCount, 0u);  // every texture above has been dropped again
    EXPECT_EQ(stats.textureBytes, 0u);
    // The format query must agree with what CreateTexture did above for render targets.
    EXPECT_EQ(dev.CheckTextureFormat(Format::X8R8G8B8, kUsageRenderTarget), kOk);
    EXPECT_EQ(dev.CheckTextureFormat(Format::A4R4G4B4, kUsageRenderTarget), kErrNotAvailable);
}

TEST_F(NullDeviceTest, LocksOneAtATimeAndOnlyWritesMarkTheTextureChanged) {
    TexturePtr t;
    ASSERT_EQ(dev.CreateTexture({4, 4, Format::A8R8G8B8, 0}, t), kOk);
    {
        // ClearDirtyLocked and IsDirtyLocked are called with the texture's mutex held. The braces
        // release it before Lock and Unlock run on this same thread.
        std::lock_guard<std::mutex> g(t->Mutex());
        t->ClearDirtyLocked();
    }
    LockedRect lr;
    ASSERT_EQ(t->Lock(LockMode::ReadOnly, lr), kOk);
    LockedRect second;
    // One lock at a time, even when the one held is read-only. The refused call hands out no
    // pointer.
    EXPECT_EQ(t->Lock(LockMode::ReadWrite, second), kErrAlreadyLocked);
    EXPECT_EQ(second.bits, nullptr);
    ASSERT_EQ(t->Unlock(), kOk);
    EXPECT_EQ(t->Unlock(), kErrNotLocked);
    {
        std::lock_guard<std::mutex> g(t->Mutex());
        EXPECT_FALSE(t->IsDirtyLocked());
    }
    // Nothing is written between Lock and Unlock, so it is the lock mode and not a change of bytes
    // that marks the texture dirty.
    ASSERT_EQ(t->Lock(LockMode::Discard, lr), kOk);
    ASSERT_EQ(t->Unlock(), kOk);
    std::lock_guard<std::mutex> g(t->Mutex());
    EXPECT_TRUE(t->IsDirtyLocked());
}

TEST_F(NullDeviceTest, LossThenResetRestoresDefaultsAndDrawingWorksAgain) {
    const auto quad = Quad();
    ASSERT_EQ(dev.SetRenderState(RenderState::Lighting, 0), kOk);
    TexturePtr tex;
    ASSERT_EQ(dev.CreateTexture({4, 4, Format::A8R8G8B8, 0}, tex), kOk);
    ASSERT_EQ(dev.SetTexture(0, tex), kOk);

    // The 2 is how many times TestCooperativeLevel answers kErrDeviceLost before it turns to
    // kErrDeviceNotReset. BeginScene, Present and the early Reset do not use it up: the two calls
    // that do are the one just before that Reset and the one just after.
    dev.InjectDeviceLoss(2);
    EXPECT_EQ(dev.BeginScene(), kErrDeviceLost);
    EXPECT_EQ(dev.Present(), kErrDeviceLost);
    EXPECT_EQ(dev.TestCooperativeLevel(), kErrDeviceLost);
    // Not resettable yet.
    EXPECT_EQ(dev.Reset(PresentParams{64, 48, false, 0}), kErrDeviceLost);
    EXPECT_EQ(dev.TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(dev.TestCooperativeLevel(), kErrDeviceNotReset);
    // Asking again changes nothing; the answer stays until a Reset succeeds.
    EXPECT_EQ(dev.TestCooperativeLevel(), kErrDeviceNotReset);

    // A failing reset leaves the device waiting for another.
    dev.InjectFailure(CallKind::Reset, kErrOutOfVideoMemory);
    EXPECT_EQ(dev.Reset(PresentParams{80, 60, false, 0}), kErrOutOfVideoMemory);
    EXPECT_EQ(dev.TestCooperativeLevel(), kErrDeviceNotReset);

    ASSERT_EQ(dev.Reset(PresentParams{80, 60, false, 0}), kOk);
    EXPECT_EQ(dev.TestCooperativeLevel(), kOk);
    EXPECT_EQ(dev.GetPresentParams().width, 80u);
    // Lighting was set to 0 before the loss, so 1 shows that the reset put the default back.
    EXPECT_EQ(dev.GetRenderState(RenderState::Lighting), 1u);
    // Viewport and scissor follow the new 80 by 60 size, not the 64 by 48 the device was made
    // with.
    EXPECT_EQ(dev.GetViewport().width, 80u);
    EXPECT_EQ(dev.GetScissorRect().bottom, 60);

    ASSERT_EQ(dev.BeginScene(), kOk);
    EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad.data(), 4), kOk);
    EXPECT_EQ(dev.LastDrawTextures()[0], nullptr);  // the reset unbound it
    ASSERT_EQ(dev.EndScene(), kOk);
    EXPECT_EQ(dev.Present(), kOk);
    EXPECT_EQ(dev.DrawCount(), 1u);
}

TEST_F(NullDeviceTest, LossInsideASceneRefusesDrawsUntilReset) {
    const auto quad = Quad();
    ASSERT_EQ(dev.BeginScene(), kOk);
    // With 0 there is no waiting time: Reset works as soon as the scene has ended, without a
    // TestCooperativeLevel call first.
    dev.InjectDeviceLoss(0);
    EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad.data(), 4), kErrDeviceLost);
    EXPECT_EQ(dev.Clear(kClearTarget, 0, 1.0f), kErrDeviceLost);
    EXPECT_EQ(dev.Reset(dev.GetPresentParams()), kErrInvalidCall);  // the scene must end first
    // EndScene must succeed on a lost device, or the scene could not be closed and Reset would
    // stay refused.
    EXPECT_EQ(dev.EndScene(), kOk);
    EXPECT_EQ(dev.Reset(dev.GetPresentParams()), kOk);
    EXPECT_EQ(dev.DrawCount(), 0u);
}

TEST_F(NullDeviceTest, CallRecordKeepsTheLatestCallsWithinItsLimit) {
    dev.SetCallRecordLimit(100);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(dev.SetRenderState(RenderState::AlphaRef, i % 256), kOk);
    EXPECT_LE(dev.Calls().size(), 100u);
    // The last value set is 999 % 256 = 231, so the entries dropped are the old ones.
    EXPECT_EQ(dev.Calls().back().value, 999u % 256);
    // The totals are kept apart from the trimmed record and still show all 1000 calls.
    EXPECT_EQ(dev.CallCount(CallKind::SetRenderState), 1000u);
    EXPECT_EQ(dev.RenderStateSets(RenderState::AlphaRef), 1000u);
}

TEST_F(NullDeviceTest, InjectedFailuresAnswerOnceThenCallsWorkAgain) {
    const auto quad = Quad();
    // The failure is tied to one kind of call, so BeginScene passes and does not use it up.
    dev.InjectFailure(CallKind::DrawUser, kErrOutOfVideoMemory, 1);
    ASSERT_EQ(dev.BeginScene(), kOk);
    EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad.data(), 4), kErrOutOfVideoMemory);
    EXPECT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, quad.data(), 4), kOk);
    EXPECT_EQ(dev.DrawCount(), 1u);
}

TEST_F(NullDeviceTest, ViewportMustLieInsideTheTargetAndTargetsResetIt) {
    // 60 + 10 = 70 runs past the width of 64; the next one has a far depth above 1. Neither may
    // change the viewport.
    EXPECT_EQ(dev.SetViewport({60, 0, 10, 48, 0, 1}), kErrInvalidCall);
    EXPECT_EQ(dev.SetViewport({0, 0, 64, 48, 0, 1.5f}), kErrInvalidCall);
    EXPECT_EQ(dev.GetViewport().width, 64u);
    // A smaller viewport first, so that the change to the target's full size below can be seen.
    ASSERT_EQ(dev.SetViewport({10, 10, 20, 20, 0, 1}), kOk);

    TexturePtr rt, plain;
    ASSERT_EQ(dev.CreateTexture({16, 8, Format::A8R8G8B8, kUsageRenderTarget}, rt), kOk);
    ASSERT_EQ(dev.CreateTexture({16, 8, Format::A8R8G8B8, 0}, plain), kOk);
    // Same size and format as rt; only the render target usage is missing.
    EXPECT_EQ(dev.SetRenderTarget(plain), kErrInvalidCall);
    ASSERT_EQ(dev.SetRenderTarget(rt), kOk);
    EXPECT_EQ(dev.GetViewport().width, 16u);
    EXPECT_EQ(dev.GetViewport().height, 8u);
    EXPECT_EQ(dev.SetViewport({0, 0, 20, 8, 0, 1}), kErrInvalidCall);
    ASSERT_EQ(dev.SetRenderTarget(nullptr), kOk);
    // Going back to the back buffer sets its full size again. The width of 20 chosen earlier is
    // not restored.
    EXPECT_EQ(dev.GetViewport().width, 64u);
}

TEST_F(NullDeviceTest, ClearKeepsToViewportAndScissorAndReadsBack) {
    ASSERT_EQ(dev.Clear(kClearTarget | kClearDepth, 0xFF0000FFu, 1.0f), kOk);
    ASSERT_EQ(dev.SetViewport({4, 4, 8, 8, 0, 1}), kOk);
    ASSERT_EQ(dev.SetScissorRect({6, 0, 64, 48}), kOk);
    ASSERT_EQ(dev.SetRenderState(RenderState::ScissorTestEnable, 1), kOk);
    // The viewport covers x and y from 4 up to but not including 12, and the scissor starts at x =
    // 6. The clear therefore fills x 6 to 11 and y 4 to 11.
    ASSERT_EQ(dev.Clear(kClearTarget, 0x80FF0000u, 1.0f), kOk);

    std::vector<uint32_t> px(64 * 48);
    ASSERT_EQ(dev.ReadPixels(nullptr, {0, 0, 64, 48}, px.data(), 64 * 4), kOk);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 64 + x]; };
    EXPECT_EQ(at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(at(5, 5), 0xFF0000FFu);   // inside the viewport, left of the scissor
    EXPECT_EQ(at(6, 4), 0xFFFF0000u);   // the back buffer keeps no alpha
    EXPECT_EQ(at(11, 11), 0xFFFF0000u);
    EXPECT_EQ(at(12, 11), 0xFF0000FFu);

    // Three ways to be refused: a rectangle wider than the target, a pitch of 252 bytes for rows
    // of 256, and a rectangle of zero width.
    EXPECT_EQ(dev.ReadPixels(nullptr, {0, 0, 65, 48}, px.data(), 65 * 4), kErrInvalidCall);
    EXPECT_EQ(dev.ReadPixels(nullptr, {0, 0, 64, 48}, px.data(), 63 * 4), kErrInvalidCall);
    EXPECT_EQ(dev.ReadPixels(nullptr, {5, 5, 5, 6}, px.data(), 64 * 4), kErrInvalidCall);

    // A whole-screen clear after the partial one covers it; a reset leaves black, whatever was
    // cleared before it.
    ASSERT_EQ(dev.SetRenderState(RenderState::ScissorTestEnable, 0), kOk);
    ASSERT_EQ(dev.SetViewport({0, 0, 64, 48, 0, 1}), kOk);
    ASSERT_EQ(dev.Clear(kClearTarget, 0xFF00FF00u, 1.0f), kOk);
    ASSERT_EQ(dev.ReadPixels(nullptr, {0, 0, 64, 48}, px.data(), 64 * 4), kOk);
    EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF00FF00u), 64 * 48);
    ASSERT_EQ(dev.Clear(kClearTarget, 0xFF123456u, 1.0f), kOk);
    ASSERT_EQ(dev.Reset(PresentParams{32, 16, false, 0}), kOk);
    std::vector<uint32_t> small(32 * 16);
    ASSERT_EQ(dev.ReadPixels(nullptr, {0, 0, 32, 16}, small.data(), 32 * 4), kOk);
    EXPECT_EQ(std::count(small.begin(), small.end(), 0xFF000000u), 32 * 16);
}

TEST_F(NullDeviceTest, OnlyTheOwningThreadReachesTheDeviceButAnyThreadMakesTextures) {
    // Each starts at a value the test does not expect, so a call that never ran would show.
    Result state = kOk, scene = kOk, create = kErrInvalidCall;
    TexturePtr made;
    // The thread only stores results; they are read after join, which makes its writes visible
    // here.
    std::thread other([&] {
        state = dev.SetRenderState(RenderState::Lighting, 0);
        scene = dev.BeginScene();
        create = dev.CreateTexture({8, 8, Format::A8R8G8B8, 0}, made);
        LockedRect lr;
        if (made && Succeeded(made->Lock(LockMode::Discard, lr))) {
            static_cast<uint32_t*>(lr.bits)[0] = 0xFFFFFFFFu;
            made->Unlock();
        }
    });
    other.join();
    EXPECT_EQ(state, kErrWrongThread);
    EXPECT_EQ(scene, kErrWrongThread);
    EXPECT_EQ(create, kOk);
    // The refused call from the other thread must not have changed the state.
    EXPECT_EQ(dev.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(dev.SetTexture(0, made), kOk);
}

TEST_F(NullDeviceTest, TakesOnlyTexturesItMade) {
    NullDevice other;
    TexturePtr foreign, foreignTarget;
    ASSERT_EQ(other.CreateTexture({8, 8, Format::A8R8G8B8, 0}, foreign), kOk);
    ASSERT_EQ(other.CreateTexture({8, 8, Format::A8R8G8B8, kUsageRenderTarget}, foreignTarget), kOk);
    // A well-formed texture, 8 * 8 * 4 = 256 bytes at a pitch of 32, so the refusal can only rest
    // on the device not having made it.
    auto handMade = std::make_shared<Texture>(TextureDesc{8, 8, Format::A8R8G8B8, 0}, std::vector<uint8_t>(256), 32);
    EXPECT_EQ(dev.SetTexture(0, foreign), kErrInvalidCall);
    EXPECT_EQ(dev.SetTexture(0, handMade), kErrInvalidCall);
    EXPECT_EQ(dev.SetRenderTarget(foreignTarget), kErrInvalidCall);
    EXPECT_EQ(dev.SetCursorProperties(0, 0, foreign), kErrInvalidCall);
    uint32_t px[64];
    // Buffer, pitch and rectangle all fit, which leaves the foreign target as the reason.
    EXPECT_EQ(dev.ReadPixels(foreignTarget, {0, 0, 8, 8}, px, 32), kErrInvalidCall);
}

TEST_F(NullDeviceTest, CursorNeedsAnArgbImageWithTheHotSpotInside) {
    TexturePtr img, wrong;
    ASSERT_EQ(dev.CreateTexture({32, 32, Format::A8R8G8B8, 0}, img), kOk);
    ASSERT_EQ(dev.CreateTexture({32, 32, Format::R5G6B5, 0}, wrong), kOk);
    EXPECT_EQ(dev.SetCursorProperties(0, 0, nullptr), kErrInvalidCall);
    EXPECT_EQ(dev.SetCursorProperties(0, 0, wrong), kErrInvalidCall);
    // The hot spot must be a pixel of the image: 31 is the last column of 32.
    EXPECT_EQ(dev.SetCursorProperties(32, 0, img), kErrInvalidCall);
    ASSERT_EQ(dev.SetCursorProperties(3, 4, img), kOk);
    dev.SetCursorPosition(10, 11);
    // ShowCursor returns the visibility from before the call: false the first time, true the
    // second.
    EXPECT_FALSE(dev.ShowCursor(true));
    EXPECT_TRUE(dev.ShowCursor(true));
    EXPECT_EQ(dev.Cursor().hotX, 3u);
    EXPECT_EQ(dev.Cursor().y, 11);
    EXPECT_TRUE(dev.Cursor().visible);
}

}  // namespace

namespace {

// Byte layout of kFormatScreen: x and y are already in target pixels, and rhw makes it 4 bytes
// longer than NullColorVertex.
struct NullScreenVertex {
    float x, y, z, rhw;
    uint32_t argb;
    float u, v;
};
static_assert(sizeof(NullScreenVertex) == 28);

// A pre-transformed quad from (l, t) to (r, b), drawn as a fan.
std::vector<NullScreenVertex> NullScreenQuad(float l, float t, float r, float b) {
    return {{l, t, 0, 1, 0xFFFFFFFFu, 0, 0}, {r, t, 0, 1, 0xFFFFFFFFu, 1, 0}, {r, b, 0, 1, 0xFFFFFFFFu, 1, 1},
            {l, b, 0, 1, 0xFFFFFFFFu, 0, 1}};
}

}  // namespace

// The fragments a draw fills: pixel centres inside its triangles, cut to the viewport and the
// scissor rectangle; counted only while asked for.
TEST_F(NullDeviceTest, CountsFragmentsOfTheDrawingArea) {
    // Edges are in pixels, and a pixel counts when its centre, at a half, lies inside. In the last
    // row, x from 0.4 to 2.6 holds the centres 0.5, 1.5 and 2.5, while y from 0.6 to 2.4 holds
    // only 1.5, giving 3 * 1.
    struct Case {
        const char* what;
        float l, t, r, b;
        bool scissor;
        uint64_t fragments;
    } const cases[] = {
        {"the whole target", 0, 0, 64, 48, false, 64 * 48},
        {"a quad inside", 10, 5, 30, 15, false, 20 * 10},
        {"half off the left and the top", -10, -8, 10, 8, false, 10 * 8},
        {"past the target", 60, 40, 100, 100, false, 4 * 8},
        {"cut to the scissor rectangle", 0, 0, 64, 48, true, 16 * 16},
        {"edges between pixel centres", 0.4f, 0.6f, 2.6f, 2.4f, false, 3 * 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set either way in each row, so the scissor row does not carry over into the next.
        ASSERT_EQ(dev.SetRenderState(RenderState::ScissorTestEnable, c.scissor ? 1 : 0), kOk);
        ASSERT_EQ(dev.SetScissorRect(Rect{8, 8, 24, 24}), kOk);
        const auto quad = NullScreenQuad(c.l, c.t, c.r, c.b);
        ASSERT_EQ(dev.BeginScene(), kOk);
        dev.SetFragmentCounting(false);
        ASSERT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatScreen, quad.data(), 4), kOk);
        dev.SetFragmentCounting(true);
        // Read after the first draw, so the difference below belongs to the second draw alone.
        const uint64_t before = dev.GetIssueCounts().fragments;
        ASSERT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatScreen, quad.data(), 4), kOk);
        // The fan's two triangles share a diagonal; pixels on it must count once, or the sum would
        // exceed the area.
        EXPECT_EQ(dev.GetIssueCounts().fragments - before, c.fragments);
        ASSERT_EQ(dev.EndScene(), kOk);
    }
    dev.SetFragmentCounting(false);

    // Transformed vertices go through the transforms and the viewport: the unit quad scaled to
    // clip space covers the whole target.
    Matrix4 toClip = Matrix4::Identity();
    // Row 3 holds the translation: x' = 2x - 1 and y' = 1 - 2y. Corner (0, 0) goes to (-1, 1), the
    // top left, and (1, 1) to (1, -1), the bottom right.
    toClip.m[0][0] = 2, toClip.m[1][1] = -2, toClip.m[3][0] = -1, toClip.m[3][1] = 1;
    ASSERT_EQ(dev.SetTransform(TransformKind::Projection, toClip), kOk);
    ASSERT_EQ(dev.SetRenderState(RenderState::ScissorTestEnable, 0), kOk);
    dev.SetFragmentCounting(true);
    const uint64_t before = dev.GetIssueCounts().fragments;
    const auto unit = Quad();
    ASSERT_EQ(dev.BeginScene(), kOk);
    ASSERT_EQ(dev.DrawUser(PrimitiveType::TriangleFan, kFormatColor2d, unit.data(), 4), kOk);
    ASSERT_EQ(dev.EndScene(), kOk);
    EXPECT_EQ(dev.GetIssueCounts().fragments - before, 64u * 48u);
}
