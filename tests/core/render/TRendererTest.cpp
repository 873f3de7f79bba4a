// The renderer's frame, render-target and drawing-state checks, on the recording null device.
#include "core/render/TRenderer.h"

#include "core/render/TBasicEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TVertexSet.h"

#include "core/render/RendererTestSupport.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace OC50;
using qztest::RendererFixture;

namespace {

// Adds the null back end and a lock probe to the shared fixture. The tests drive the renderer,
// then compare what it logged, what it reports of its own state, how often the lock is held and
// which calls the device recorded.
class RendererTest : public RendererFixture {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test goes on with a
    // renderer that failed to start.
    void SetUp() override { ASSERT_TRUE(Start("null")); }

    // The cast is unchecked. It holds because SetUp starts this fixture on the "null" back end and
    // on no other.
    qzgpu::NullDevice& Null() { return static_cast<qzgpu::NullDevice&>(*device); }

    // Whether another thread can take the renderer lock right now.
    bool LockFreeForOthers() {
        std::atomic<bool> taken{false};
        // The probe needs a thread of its own: the lock is recursive, so the thread that holds it
        // would get it again and the answer would say nothing.
        std::thread other([&] {
            TMutex* lock = TRenderer::GetRendererLock();
            // This must return without waiting for the holder. When the test thread holds the lock
            // it is blocked in join() below, so a waiting call would never come back.
            if (lock->Lock(0)) {
                taken = true;
                // Given back on the thread that took it; otherwise the probe itself would leave
                // the lock held and spoil the next check.
                lock->Unlock();
            }
        });
        // The thread writes to locals captured by reference, so it has to finish before the result
        // is read and they go out of scope.
        other.join();
        return taken;
    }
};

// One wrong sequence of calls and the exact messages it must log, in order. An empty list means
// that the call is refused through its return value alone.
struct MisuseCase {
    const char* name;
    std::function<void(TRenderer&, RendererFixture&)> run;
    std::vector<std::string> expectedLog;
};

// Each case leaves the renderer idle and the lock free, whatever the caller got wrong.
TEST_F(RendererTest, MisuseIsLoggedAndLeavesTheLockAsItFoundIt) {
    // Shared by the cases below, whose lambdas capture them by reference; all the cases run before
    // this test returns.
    auto target = MakeTexture(16, 16, qzgpu::kUsageRenderTarget);
    auto plain = MakeTexture(16, 16, 0);
    const std::vector<MisuseCase> cases = {
        {"BeginDraw twice",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             // The refused call must not add a hold on the lock: the single EndDraw that follows
             // has to bring the count back to 0.
             EXPECT_FALSE(r.BeginDraw());
             r.EndDraw(1);
         },
         {"ERROR: Calling BeginDraw inside a BeginDraw or BeginRenderTarget block!"}},
        {"EndDraw without BeginDraw", [](TRenderer& r, RendererFixture&) { r.EndDraw(1); },
         {"ERROR: Calling EndDraw outside of a BeginDraw block!"}},
        {"EndDraw twice",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             r.EndDraw(1);
             r.EndDraw(1);
         },
         {"ERROR: Calling EndDraw outside of a BeginDraw block!"}},
        {"EndRenderTarget without BeginRenderTarget", [](TRenderer& r, RendererFixture&) { r.EndRenderTarget(); },
         {"ERROR: Calling EndRenderTarget outside of a BeginRenderTarget block!"}},
        {"EndRenderTarget inside a frame",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             r.EndRenderTarget();
             // The stray call leaves the frame open, so EndDraw is still the right way to close it
             // and adds no message.
             EXPECT_TRUE(r.IsDrawing());
             r.EndDraw(1);
         },
         {"ERROR: Calling EndRenderTarget outside of a BeginRenderTarget block!"}},
        {"EndDraw inside a render-target block",
         [&](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginRenderTarget(target));
             r.EndDraw(1);
             // The wrong end call closes nothing: the block is still open and still aimed at the
             // texture until EndRenderTarget.
             EXPECT_TRUE(r.IsDrawing());
             EXPECT_FALSE(r.IsDrawingToScreen());
             r.EndRenderTarget();
         },
         {"ERROR: Calling EndDraw outside of a BeginDraw block!"}},
        {"BeginRenderTarget inside a frame",
         [&](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             EXPECT_FALSE(r.BeginRenderTarget(target));
             // The one hold is BeginDraw's. A refused target block may neither keep another nor
             // release this one.
             EXPECT_EQ(LockHolds(), 1);
             r.EndDraw(1);
         },
         {}},
        {"BeginRenderTarget inside a render-target block",
         [&](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginRenderTarget(target));
             EXPECT_FALSE(r.BeginRenderTarget(target));
             r.EndRenderTarget();
         },
         {}},
        {"BeginRenderTarget with a texture that is no render target",
         [&](TRenderer& r, RendererFixture&) { EXPECT_FALSE(r.BeginRenderTarget(plain)); }, {}},
        {"BeginRenderTarget with no texture",
         [&](TRenderer& r, RendererFixture&) { EXPECT_FALSE(r.BeginRenderTarget(nullptr)); }, {}},
        {"Begin2d outside a frame", [](TRenderer& r, RendererFixture&) { EXPECT_FALSE(r.Begin2d()); },
         {"ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"}},
        {"Begin3d outside a frame", [](TRenderer& r, RendererFixture&) { EXPECT_FALSE(r.Begin3d()); },
         {"ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"}},
        {"Begin2d twice",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             EXPECT_TRUE(r.Begin2d());
             EXPECT_FALSE(r.Begin2d());
             EXPECT_TRUE(r.IsIn2d());
             r.End2d();
             // One End2d is enough after two Begin2d calls, because the refused one did not nest.
             EXPECT_FALSE(r.IsIn2d());
             r.EndDraw(1);
         },
         {"Begin2d called when already in Begin2d state"}},
        {"Begin3d inside a 2D block",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             EXPECT_TRUE(r.Begin2d());
             EXPECT_FALSE(r.Begin3d());
             EXPECT_FALSE(r.IsIn3d());
             r.End2d();
             r.EndDraw(1);
         },
         {"Begin3d called when already in Begin2d state"}},
        {"Begin2d inside a 3D block, then Begin3d twice",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             EXPECT_TRUE(r.Begin3d());
             // Neither refused call disturbs the open 3D block, so the one End3d below closes it
             // without a message.
             EXPECT_FALSE(r.Begin2d());
             EXPECT_FALSE(r.Begin3d());
             r.End3d();
             r.EndDraw(1);
         },
         {"Begin2d called when already in Begin3d state", "Begin3d called when already in Begin3d state"}},
        {"End2d and End3d without their blocks",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             r.End2d();
             r.End3d();
             r.EndDraw(1);
         },
         {"End2d called when not in Begin2d state", "End3d called when not in Begin3d state"}},
        {"End2d after EndDraw still closes the block",
         [](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginDraw());
             EXPECT_TRUE(r.Begin2d());
             // Ending the frame with the 2D block still open is not what gets logged; the one
             // message comes from the late End2d. That call must still clear the 2D state, or the
             // next Begin2d would be refused as nested.
             r.EndDraw(1);
             r.End2d();
             EXPECT_FALSE(r.IsIn2d());
         },
         {"ERROR: Calling End2d after EndDraw or EndRenderTarget!"}},
        {"End3d after EndRenderTarget still closes the block",
         [&](TRenderer& r, RendererFixture&) {
             EXPECT_TRUE(r.BeginRenderTarget(target));
             EXPECT_TRUE(r.Begin3d());
             r.EndRenderTarget();
             r.End3d();
             EXPECT_FALSE(r.IsIn3d());
         },
         {"Calling End3d after EndDraw or EndRenderTarget!"}},
        {"ClearZBuffer with a depth that is not a number",
         [](TRenderer& r, RendererFixture&) { r.ClearZBuffer(std::nanf("")); },
         {"ERROR: ClearZBuffer called with a depth that is not a number!"}},
    };

    // The cases share one renderer and run in order, so a block or lock hold left behind by one
    // would upset those after it. The checks in the loop pin such a leak to the case that caused
    // it.
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*renderer, *this);
        // Taking the log also empties it, so each case is compared with its own messages alone.
        EXPECT_EQ(log.Take(), c.expectedLog);
        EXPECT_FALSE(renderer->IsDrawing());
        EXPECT_FALSE(renderer->IsIn2d());
        EXPECT_FALSE(renderer->IsIn3d());
        EXPECT_EQ(LockHolds(), 0);
        // Complements the hold count with the view from outside: another thread can really take
        // the lock.
        EXPECT_TRUE(LockFreeForOthers());
    }
}

TEST_F(RendererTest, TheLockIsHeldExactlyWhileAFrameOrTargetBlockIsOpen) {
    EXPECT_TRUE(LockFreeForOthers());
    ASSERT_TRUE(renderer->BeginDraw());
    EXPECT_EQ(LockHolds(), 1);
    EXPECT_FALSE(LockFreeForOthers());
    // Texture code on the drawing thread may take it again: it is recursive.
    {
        // The inner scope ends this second hold before EndDraw. If it lasted longer, the lock
        // would still be taken when the next probe expects it free.
        TMutexLock nested(TRenderer::GetRendererLock(), 0);
        EXPECT_TRUE(nested.IsLocked());
    }
    renderer->EndDraw(1);
    EXPECT_TRUE(LockFreeForOthers());

    auto target = MakeTexture(16, 16, qzgpu::kUsageRenderTarget);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    EXPECT_FALSE(LockFreeForOthers());
    renderer->EndRenderTarget();
    EXPECT_TRUE(LockFreeForOthers());
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(RendererTest, AFrameBeginsAndEndsOneScene) {
    // Drops what was recorded during start-up, so the counts below belong to this one frame.
    Null().ClearRecord();
    ASSERT_TRUE(renderer->BeginDraw());
    EXPECT_TRUE(renderer->IsDrawing());
    EXPECT_TRUE(renderer->IsDrawingToScreen());
    renderer->EndDraw(1);
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::BeginScene), 1u);
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::EndScene), 1u);
    EXPECT_FALSE(Null().InScene());
}

TEST_F(RendererTest, ALostDeviceRefusesFramesUntilItIsReset) {
    device->InjectDeviceLoss(1);
    EXPECT_FALSE(renderer->BeginDraw());
    EXPECT_EQ(log.Take(), std::vector<std::string>{"TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene"});
    EXPECT_FALSE(impl->IsDeviceReady());
    // The failure comes from BeginScene, part-way through BeginDraw. The caller got false and will
    // not call EndDraw, so BeginDraw itself must leave no hold behind.
    EXPECT_EQ(LockHolds(), 0);

    // Later frames do not reach the device at all, and say nothing more.
    Null().ClearRecord();
    EXPECT_FALSE(renderer->BeginDraw());
    auto target = MakeTexture(16, 16, qzgpu::kUsageRenderTarget);
    EXPECT_FALSE(renderer->BeginRenderTarget(target));
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::BeginScene), 0u);
    EXPECT_EQ(device->GetRenderTarget(), nullptr);  // the failed target block put the screen back
    EXPECT_EQ(LockHolds(), 0);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});

    // The order of these two polls matters: the first still reports the device as lost, the second
    // that it is waiting for a reset, and the reset follows after that.
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceNotReset);
    ResetLostDevice();
    EXPECT_TRUE(impl->IsDeviceReady());
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->EndDraw(1);
}

// A reset device holds identity transforms again; the first Begin2d after it installs its own
// projection, as it did in the first frame, so 2D drawing stays on the screen.
TEST_F(RendererTest, Begin2dAfterAResetInstallsItsProjectionAgain) {
    // Where a projection puts a screen point (the matrices have no comparison of their own).
    auto at = [](const TMat4& m) {
        // The point is a row vector, so it stands to the left of the matrix. The identity leaves
        // it at (10, 20), which is how a missing projection shows up in the comparisons below.
        const TVec3 p = TVec3(10, 20, 0) * m;
        return std::make_pair(p.x, p.y);
    };
    auto projectionOf2d = [&] {
        EXPECT_TRUE(renderer->BeginDraw());
        EXPECT_TRUE(renderer->Begin2d());
        // Read while the 2D block is open, so this is the matrix that 2D drawing would use.
        const TMat4 m = renderer->GetProjectionMatrix();
        renderer->End2d();
        renderer->EndDraw(1);
        return m;
    };
    const TMat4 first = projectionOf2d();
    // Guards the test itself: if the 2D projection were to leave the point where the identity
    // does, the last check could pass with no projection installed at all.
    ASSERT_NE(at(first), at(TMat4()));
    device->InjectDeviceLoss(0);
    ResetLostDevice();
    EXPECT_EQ(at(renderer->GetProjectionMatrix()), at(TMat4()));  // what the reset left
    EXPECT_EQ(at(projectionOf2d()), at(first));
}

TEST_F(RendererTest, ARenderTargetBlockDrawsIntoTheTextureAndPutsTheScreenBack) {
    auto target = MakeTexture(32, 32, qzgpu::kUsageRenderTarget);
    // Set before the block so that the last check can tell whether the block leaves the caller's
    // scissor rectangle as it was. Its right edge, 20, differs from the target's width of 32.
    ASSERT_EQ(device->SetScissorRect(qzgpu::Rect{4, 4, 20, 20}), qzgpu::kOk);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    EXPECT_FALSE(renderer->IsDrawingToScreen());
    EXPECT_EQ(device->GetRenderTarget(), target->GetDeviceTexture());
    EXPECT_EQ(impl->GetScreenRect(), TRect(0, 0, 32, 32));
    EXPECT_EQ(device->GetViewport().width, 32u);
    renderer->EndRenderTarget();

    EXPECT_TRUE(renderer->IsDrawingToScreen());
    // A null render target stands for the screen.
    EXPECT_EQ(device->GetRenderTarget(), nullptr);
    EXPECT_EQ(impl->GetScreenRect(), TRect(0, 0, kWidth, kHeight));
    // The renderer's own rectangles and the device's viewport are checked separately, since both
    // followed the target and both have to return to the screen's size.
    EXPECT_EQ(impl->GetViewport(), TRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(device->GetViewport().width, kWidth);
    EXPECT_EQ(device->GetViewport().height, kHeight);
    EXPECT_EQ(device->GetScissorRect().right, 20);
}

// The depth buffer asked to be cleared at a frame's or a target block's start is cleared once,
// right before the first draw that tests or writes depth, and never in a block that draws without.
TEST_F(RendererTest, TheDepthBufferIsClearedOnlyBeforeTheFirstDrawThatUsesIt) {
    // One block to draw: into a texture or the screen, with the effect's two depth flags, and the
    // number of device clears expected over the whole block.
    struct Case {
        const char* name;
        bool target, depthTest, depthWrite;
        uint32_t clears;
    };
    const Case cases[] = {
        {"2D frame", false, false, false, 0},      {"frame testing depth", false, true, false, 1},
        {"frame writing depth", false, false, true, 1}, {"2D target block", true, false, false, 0},
        {"target block testing depth", true, true, true, 1},
    };
    renderer->SetOption(TString("initcache"), TString("1"));
    auto target = MakeTexture(32, 32, qzgpu::kUsageRenderTarget);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Null().ClearRecord();
        // The frame has to ask for its depth clear explicitly. The target block makes no such
        // request here, yet its depth-testing row still expects one clear, so BeginRenderTarget
        // must arrange it.
        if (c.target) {
            ASSERT_TRUE(renderer->BeginRenderTarget(target));
        } else {
            ASSERT_TRUE(renderer->BeginDraw());
            renderer->RequestDepthClear(1.0f);  // as the window manager's frame does
        }
        ASSERT_TRUE(renderer->Begin2d());
        auto effect = std::static_pointer_cast<TBasicEffect>(renderer->Get2dEffect());
        // Both flags are set in each case, so the row alone decides and nothing carries over from
        // the case before.
        effect->SetDepthTest(c.depthTest);
        effect->SetDepthWrite(c.depthWrite);
        TColorVertex quad[4] = {};
        // Two draws, each flushed so that it reaches the device by itself. The second one shows
        // that the clear is not repeated: "frame testing depth" makes two draws but expects one
        // clear.
        for (int i = 0; i < 2; ++i) {
            renderer->DrawVertices(kTriangleFan, TVertexSet(quad, 4));
            renderer->GetData()->drawCache->Flush();
        }
        renderer->End2d();
        if (c.target) renderer->EndRenderTarget();
        else renderer->EndDraw(1);
        EXPECT_EQ(Null().CallCount(qzgpu::CallKind::Clear), c.clears);
        // The clear comes before the first draw.
        const auto& calls = Null().Calls();
        const auto firstDraw = std::find_if(calls.begin(), calls.end(),
                                            [](const qzgpu::RecordedCall& r) { return r.kind == qzgpu::CallKind::DrawUser; });
        // Without a recorded draw the search would return the end, and the count below would cover
        // the whole record and prove nothing about order.
        ASSERT_NE(firstDraw, calls.end());
        // Together with the total above, this leaves no room for a clear after the first draw: for
        // "frame writing depth" the total is 1 and the count before the draw is also 1.
        EXPECT_EQ(std::count_if(calls.begin(), firstDraw,
                                [](const qzgpu::RecordedCall& r) { return r.kind == qzgpu::CallKind::Clear; }),
                  c.clears);
    }
    // A refused block clears nothing and holds no lock.
    auto plain = MakeTexture(16, 16, 0);
    Null().ClearRecord();
    EXPECT_FALSE(renderer->BeginRenderTarget(plain));
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::Clear), 0u);
    EXPECT_EQ(LockHolds(), 0);
}

TEST_F(RendererTest, CaptureTakesOnlyAScreenSizedTextureWithItsOwnStorage) {
    // The other three each differ from this texture in one respect (a row too few, render-target
    // usage, a 16-bit format), so each refusal has a single possible cause.
    auto good = MakeTexture(kWidth, kHeight, 0);
    auto wrongSize = MakeTexture(kWidth, kHeight - 1, 0);
    auto renderTarget = MakeTexture(kWidth, kHeight, qzgpu::kUsageRenderTarget);
    auto sixteenBit = MakeTexture(kWidth, kHeight, 0, qzgpu::Format::R5G6B5);

    for (auto& refused : {wrongSize, renderTarget, sixteenBit}) {
        // No request has been accepted yet, so a null result shows that this texture was turned
        // down.
        renderer->SetCaptureTexture(refused);
        EXPECT_EQ(renderer->GetCaptureTexture(), nullptr);
    }
    renderer->SetCaptureTexture(good);
    EXPECT_EQ(renderer->GetCaptureTexture(), good);
    // A refused texture leaves the earlier request in place.
    renderer->SetCaptureTexture(wrongSize);
    EXPECT_EQ(renderer->GetCaptureTexture(), good);
    // Null is not a refused texture: it withdraws the pending request.
    renderer->SetCaptureTexture(nullptr);
    EXPECT_EQ(renderer->GetCaptureTexture(), nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(RendererTest, TheNextFinishedFrameIsCopiedIntoTheCaptureTexture) {
    auto capture = MakeTexture(kWidth, kHeight, 0);
    renderer->SetCaptureTexture(capture);
    ASSERT_TRUE(renderer->BeginDraw());
    // Fills the back buffer directly through the device, inside the frame, so that the copy made
    // when the frame ends has a known colour.
    ASSERT_EQ(device->Clear(qzgpu::kClearTarget, 0xFF204080u, 1.0f), qzgpu::kOk);
    renderer->EndDraw(1);
    // The request serves one frame: finishing the frame uses it up, and a later capture has to be
    // asked for again.
    EXPECT_EQ(renderer->GetCaptureTexture(), nullptr);

    qzgpu::LockedRect locked;
    ASSERT_EQ(capture->GetDeviceTexture()->Lock(qzgpu::LockMode::ReadOnly, locked), qzgpu::kOk);
    // The pitch is in bytes and may exceed the width times 4, so the step to the last row is made
    // on a byte pointer before the cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                        (kHeight - 1) * static_cast<size_t>(locked.pitch));
    // The last pixel of the last row is the one a copy that stops short, or uses a wrong pitch,
    // would miss.
    EXPECT_EQ(row[kWidth - 1], 0xFF204080u);
    EXPECT_EQ(capture->GetDeviceTexture()->Unlock(), qzgpu::kOk);
}

// The 3D block comes first on purpose: it turns both states on, so the zeros seen afterwards must
// come from Begin2d switching them off and cannot be values left from start-up.
TEST_F(RendererTest, Begin3dAndBegin2dSwitchTheDeviceStates) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    EXPECT_EQ(device->GetRenderState(qzgpu::RenderState::SpecularEnable), 1u);
    EXPECT_EQ(device->GetRenderState(qzgpu::RenderState::Clipping), 1u);
    renderer->End3d();
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_EQ(device->GetRenderState(qzgpu::RenderState::SpecularEnable), 0u);
    EXPECT_EQ(device->GetRenderState(qzgpu::RenderState::Clipping), 0u);
    renderer->End2d();
    renderer->EndDraw(1);
}

}  // namespace
