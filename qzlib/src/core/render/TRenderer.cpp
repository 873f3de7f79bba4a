/*
 * Runs the frame: it opens and closes drawing to the screen or to a texture, switches between 2D
 * and 3D blocks, and passes state changes to the back end `mImpl`. Draws may wait in the draw
 * cache, so code that changes a matrix, a clip rectangle or the target flushes first, and waiting
 * draws go out under the state they were made for. The shared record `mData` holds the block
 * flags, the viewport and clip stacks and the lock, which is held from a successful BeginDraw or
 * BeginRenderTarget to its matching end. 2D and 3D blocks open only inside such a frame and do not
 * nest.
 */
#include "core/render/TRenderer.h"

#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "platform/os/os_clock.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"
#include "core/render/TVertexSet.h"

#include <algorithm>
#include <cmath>

namespace OC50 {

namespace {

TRenderer* gRenderer = nullptr;


// Asked by the loader, on its own thread, whether waiting for a load makes sense.
bool IsNullRenderer() { return TRendererImpl::AnswersNullRenderer(); }

}  // namespace

// The pointer is assigned only once the constructor has returned, so PeekInstance still answers
// null while the renderer is being built.
TRenderer* TRenderer::GetInstance() {
    if (gRenderer == nullptr) gRenderer = new TRenderer();
    return gRenderer;
}

TRenderer* TRenderer::PeekInstance() { return gRenderer; }

// The order matters: the tracker is cleared while the renderer still exists, and the loader loses
// its pointer to the lock before the delete frees the record that contains it. A later GetInstance
// builds a new renderer.
void TRenderer::Destroy() {
    if (gRenderer == nullptr) return;
    TTextureTracker::GetInstance()->Clear();
    TLoader::SetNullRendererQuery(nullptr);
    TLoader::SetRendererLock(nullptr);
    delete gRenderer;
    gRenderer = nullptr;
}

// Goes through the shared record rather than the renderer, so it creates nothing and answers null
// while there is no record.
TMutex* TRenderer::GetRendererLock() {
    TRendererData* data = TRendererData::GetInstance();
    return data != nullptr ? &data->lock : nullptr;
}

TRenderer::TRenderer() : mData(new TRendererData()), mImpl(new TRendererImpl()) {
    mData->drawCache = std::make_unique<TDrawCache>(mData, mImpl);
    mData->default2dEffect = T2dEffect::Create();
    // A thread that waits for a load gives this lock up meanwhile, so the loader can reach
    // texture storage.
    TLoader::SetRendererLock(&mData->lock);
    TLoader::SetNullRendererQuery(&IsNullRenderer);
}

// The draw cache was given both pointers and is owned by the record, so it is destroyed after the
// back end and its destructor must not use `mImpl`.
TRenderer::~TRenderer() {
    delete mImpl;
    mImpl = nullptr;
    delete mData;
    mData = nullptr;
}

void TRenderer::ReapplyScreenViewport() {
    // The back end put the screen's viewport back while the block was still open, so without
    // the letterbox offset; now that drawing goes to the screen again it applies.
    const TRect v = mImpl->GetViewport();
    // Goes straight to the back end, so neither the viewport stack nor the projection flag
    // changes.
    mImpl->SetViewport(v.left, v.top, v.right, v.bottom);
}

// "initcache" is a command handled here and goes no further. Width and height are noted in the
// shared record and still reach the back end like any other option.
void TRenderer::SetOption(TString key, TString value) {
    if (key == TString("initcache")) {
        if (mData->drawCache) mData->drawCache->InitBuffers();
        return;
    }
    if (key == TString("width")) mData->width = value.ToInt(0);
    else if (key == TString("height")) mData->height = value.ToInt(0);
    mImpl->SetOption(key, value);
}

TString TRenderer::GetOption(TString key) const { return mImpl->GetOption(key); }

void TRenderer::FlushDrawCache() {
    if (mData->drawCache) mData->drawCache->Flush();
}

namespace {

// The platform's clock; before the platform exists (tools, tests of the renderer alone) the
// monotonic clock it reads.
uint32_t PlatformTime() {
    if (const TPlatform* platform = TPlatform::GetInstance())
        return platform->GetTime();
    // The cut to 32 bits wraps after about 49.7 days; the unsigned differences taken from these
    // times stay right across one wrap.
    return static_cast<uint32_t>(qzos::MonotonicMs());
}

// Bytes the frame's draws brought into the texture budget, held within the ring's 32 bits.
uint32_t FrameThrash() {
    const int64_t bytes = TTextureTracker::GetInstance()->GetFrameThrash();
    return static_cast<uint32_t>(std::clamp<int64_t>(bytes, 0, UINT32_MAX));
}

// Shared by every renderer (there is one).
uint32_t gLastAveraging = 0;

}  // namespace

void TRenderer::UpdateStatistics() {
    TRendererData& d = *mData;
    const uint32_t now = PlatformTime();
    const uint32_t slot = d.frameSlot % 60;
    // The slot before the current one holds the previous frame's time; adding 59 instead of
    // subtracting 1 keeps the index in range, so slot 0 looks at slot 59.
    d.frameTime = now - d.timeRing[(slot + 59) % 60];
    d.timeRing[slot] = now;
    d.thrashRing[slot] = FrameThrash();
    d.frameSlot = (slot + 1) % 60;
    // Only the call that fills slot 59 brings `frameSlot` back to 0, so the figures below are
    // renewed once in 60 frames, when the whole ring belongs to this cycle.
    if (d.frameSlot != 0)
        return;
    // A clock that stood still for the whole cycle leaves the last figure.
    const uint32_t cycle = now - d.timeRing[0];
    if (cycle != 0)
        d.fps = 60000.0f / static_cast<float>(cycle);
    // Tested only at the end of a cycle: with cycles of 600 ms the first is too early and the
    // second, at 1200 ms, renews the figures.
    if (now - gLastAveraging > 1000u) {
        // A float sum, because sixty 32-bit byte counts can exceed what 32 bits hold.
        float sum = 0.0f;
        uint32_t largest = 0;
        for (uint32_t bytes : d.thrashRing) {
            sum += static_cast<float>(bytes);
            largest = std::max(largest, bytes);
        }
        d.averageThrash = sum / 60.0f;
        d.maximumThrash = largest;
        gLastAveraging = now;
    }
}

void TRenderer::DrawStatisticsOverlay() {
    TRendererData& d = *mData;
    // The text object is made on first use and kept; later frames only replace its text.
    if (!d.overlayText) {
        const TColor red(1, 0, 0, 1);
        d.overlayText.reset(TTextGraphic::Create(TString(), 512, 512, 0, TString(), 16, &red));
    }
    const TString text = TString::Format(
        TString("Orchard Version %d.%d.%d.%d %s<br>%4.1f FPS<tab pos='75'>%dms<tab pos='140'>Sprites: %d<br>"
                "Mem: %dkB<tab pos='140'>AvgTexThrash: %dkB<br>MaxMem: %dkB<tab pos='140'>MaxTexThrash: %dkB<br>"),
        5, 0, 11, 0, GetSettingBool(TString("cheatmode")) ? TString("CHEAT") : TString(), d.fps, d.frameTime,
        TPlatform::GetSetting(TString("current_sprite_count"), TString()).ToInt(0), GetMemoryCounter() / 1024,
        d.averageThrash * (1.0f / 1024.0f), GetMemoryMaxCounter() / 1024, d.maximumThrash / 1024u);
    // Drawn even when the 2D block cannot open: the fill and the text use whatever state is open.
    const bool ok = Begin2d();
    FillRect(TRect(0, 0, 320, 64), TColor(0, 0, 0, 0));
    d.overlayText->SetText(text);
    d.overlayText->Draw(TVec2(0, 0), 512, 1.0f, 1.0f, nullptr);
    // If Begin2d refused because a 2D block was already open, that block is left open.
    if (ok)
        End2d();
}

// On success the lock stays with the caller until EndDraw. On failure it has already been given
// back, and EndDraw must not follow.
bool TRenderer::BeginDraw() {
    // A second BeginDraw would take the lock once more and leave it held after EndDraw.
    if (IsDrawing()) {
        WriteLogLiteral("ERROR: Calling BeginDraw inside a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Before the lock, and whether or not the frame then opens.
    TTextureTracker::GetInstance()->BeginFrame();
    mData->lock.Lock(TMutex::kInfinite);
    mData->inBeginDraw = mImpl->BeginDraw();
    if (!mData->inBeginDraw) mData->lock.Unlock();
    return mData->inBeginDraw;
}

void TRenderer::EndDraw(int flags) {
    // Only a frame that BeginDraw opened holds the lock for EndDraw to give back.
    if (!mData->inBeginDraw || mData->inRenderTarget) {
        WriteLogLiteral("ERROR: Calling EndDraw outside of a BeginDraw block!");
        return;
    }
    // Flushed before the statistics so that textures used by the waiting draws count for this
    // frame. The overlay comes after them, shows the new figures and needs a flush of its own
    // before the scene ends.
    FlushDrawCache();
    UpdateStatistics();
    if (mData->statisticsOn) {
        DrawStatisticsOverlay();
        FlushDrawCache();
    }
    mImpl->EndScene(static_cast<uint32_t>(flags));
    mData->inBeginDraw = false;
    mData->lock.Unlock();
    // Runs with the lock released, so another thread may already hold it during this call.
    mImpl->AfterEndDraw(static_cast<uint32_t>(flags));
}

bool TRenderer::BeginRenderTarget(std::shared_ptr<TTexture> target) {
    // Comes before the refusal test, so even a refused call sends the waiting draws.
    FlushDrawCache();
    if (mData->inBeginDraw || mData->inRenderTarget) return false;
    mData->lock.Lock(TMutex::kInfinite);
    mData->inRenderTarget = true;
    const bool ok = mImpl->BeginRenderTarget(target);
    // The flag is already up during the back end's call and then takes its answer. Both flags rise
    // together, which makes a nested BeginRenderTarget fail and EndDraw refuse.
    mData->inRenderTarget = ok;
    mData->inBeginDraw = ok;
    if (!ok) {
        mData->lock.Unlock();
        ReapplyScreenViewport();
    }
    if (ok) RequestDepthClear(1.0f);
    return mData->inRenderTarget;
}

void TRenderer::EndRenderTarget() {
    if (!mData->inRenderTarget) {
        WriteLogLiteral("ERROR: Calling EndRenderTarget outside of a BeginRenderTarget block!");
        return;
    }
    // Has to happen while the target is still bound, or the waiting draws would miss it.
    FlushDrawCache();
    mImpl->EndRenderTarget();
    // The flags must be down before ReapplyScreenViewport, which relies on drawing going to the
    // screen again.
    mData->inRenderTarget = false;
    mData->inBeginDraw = false;
    mData->lock.Unlock();
    ReapplyScreenViewport();
}

bool TRenderer::Begin2d() {
    if (mData->in2d) {
        WriteLogLiteral("Begin2d called when already in Begin2d state");
        return false;
    }
    if (mData->in3d) {
        WriteLogLiteral("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        WriteLogLiteral("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Must come before `in2d` is set, since SetEffect ignores calls inside a 2D block.
    SetEffect(Get2dEffect());
    // The 2D drawing defaults, every block: a drawer's change lasts until the next Begin2d.
    if (auto* effect = dynamic_cast<TBasicEffect*>(mData->default2dEffect.get())) {
        effect->SetPlainAlphaBlend(true);
        effect->SetAlphaWrite(true);
        // By the codes in TRenderState, address mode 0 clamps, cull mode 1 culls nothing and
        // filter 1 is linear.
        effect->SetAddressU(0);
        effect->SetAddressV(0);
        effect->SetBlendMode(0);
        effect->SetCullMode(1);
        effect->SetDepthTest(false);
        effect->SetDepthWrite(false);
        effect->SetFilter(1);
    }
    const TMat4 identity;
    // The three default flags spare a flush and a resend when nothing changed since the last 2D
    // block. The setters lower the flag themselves, so it can be raised only after the call.
    if (!mData->viewDefault) {
        SetViewMatrix(identity);
        mData->viewDefault = true;
    }
    if (!mData->worldDefault) {
        SetWorldMatrix(identity);
        mData->worldDefault = true;
    }
    // End2d leaves `backEndIn2d` set and Begin3d lowers it, so a run of 2D blocks enters the back
    // end's 2D mode once. A failed attempt is tried again by the next Begin2d.
    if (!mData->backEndIn2d) mData->backEndIn2d = mImpl->Begin2d();
    mData->in2d = mData->backEndIn2d;
    // A changed viewport lowers this flag too, so the orthographic projection is then sent again.
    if (!mData->projectionDefault) {
        SetOrthoProjection(0.0f, 1.0f);
        mData->projectionDefault = true;
    }
    return mData->in2d;
}

void TRenderer::End2d() {
    if (!mData->in2d) {
        WriteLogLiteral("End2d called when not in Begin2d state");
        return;
    }
    // Logged but not refused: the block is still closed, otherwise `in2d` would stay set and block
    // later Begin2d and Begin3d calls.
    if (!IsDrawing()) WriteLogLiteral("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    mImpl->End2d();
    const TMat4 identity;
    // Only a matrix changed inside the block is put back to identity. These setters are also the
    // only flush here, so 2D draws can otherwise stay queued past the end of the block.
    if (!mData->viewDefault) SetViewMatrix(identity);
    if (!mData->worldDefault) SetWorldMatrix(identity);
    mData->in2d = false;
}

bool TRenderer::Begin3d() {
    if (mData->in2d) {
        WriteLogLiteral("Begin3d called when already in Begin2d state");
        return false;
    }
    if (mData->in3d) {
        WriteLogLiteral("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        WriteLogLiteral("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Makes the next Begin2d enter the back end's 2D mode again. The matrix setters below flush
    // waiting 2D draws before the switch and lower all three default flags, so that Begin2d also
    // restores its own matrices.
    mData->backEndIn2d = false;
    const TMat4 identity;
    SetViewMatrix(identity);
    SetWorldMatrix(identity);
    SetProjectionMatrix(identity);
    mData->in3d = mImpl->Begin3d();
    return mData->in3d;
}

void TRenderer::End3d() {
    if (!mData->in3d) {
        WriteLogLiteral("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing()) WriteLogLiteral("Calling End3d after EndDraw or EndRenderTarget!");
    mImpl->End3d();
    const TMat4 identity;
    // The projection is not reset; its default flag is down since Begin3d, so the next Begin2d
    // sends the orthographic one.
    SetWorldMatrix(identity);
    SetViewMatrix(identity);
    mData->in3d = false;
}

// Waiting draws still need the old matrix, hence the flush first. The default flag drops even when
// `m` is the identity.
void TRenderer::SetWorldMatrix(const TMat4& m) {
    FlushDrawCache();
    mData->worldDefault = false;
    mImpl->SetWorldMatrix(m);
}

void TRenderer::SetViewMatrix(const TMat4& m) {
    FlushDrawCache();
    mData->viewDefault = false;
    mImpl->SetViewMatrix(m);
}

void TRenderer::SetProjectionMatrix(const TMat4& m) {
    FlushDrawCache();
    mData->projectionDefault = false;
    mImpl->SetProjectionMatrix(m);
}

void TRenderer::SetOrthoProjection(float nearPlane, float farPlane) {
    FlushDrawCache();
    mData->projectionDefault = false;
    mImpl->SetOrthoProjection(nearPlane, farPlane);
}

TMat4 TRenderer::GetWorldMatrix() const {
    TMat4 m;
    GetWorldMatrix(m);
    return m;
}

TMat4 TRenderer::GetViewMatrix() const {
    TMat4 m;
    GetViewMatrix(m);
    return m;
}

TMat4 TRenderer::GetProjectionMatrix() const {
    TMat4 m;
    GetProjectionMatrix(m);
    return m;
}

namespace {

bool SameRect(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Replaces the top of the stack, or starts the stack if it is empty. An unchanged rectangle is
// still sent to the back end, but without a flush or a new projection.
void TRenderer::SetViewport(const TRect& r) {
    std::vector<TRect>& stack = mData->viewportStack;
    if (!stack.empty() && SameRect(stack.back(), r)) {
        mImpl->SetViewport(r.left, r.top, r.right, r.bottom);
        return;
    }
    if (stack.empty()) stack.push_back(r);
    else stack.back() = r;
    mData->projectionDefault = false;
    FlushDrawCache();
    mImpl->SetViewport(r.left, r.top, r.right, r.bottom);
}

// The pushed entry is a placeholder that SetViewport overwrites: with A in force, [A] becomes [A,
// A] and then [A, B]. On an empty stack only [B] remains, and the earlier viewport is not kept.
void TRenderer::PushViewport(const TRect& r) {
    mData->viewportStack.push_back(mImpl->GetViewport());
    SetViewport(r);
}

// SetViewport first writes the lower entry over the top, so [A, B] becomes [A, A], and dropping
// the top leaves [A]. A single entry has nothing below it and stays.
void TRenderer::PopViewport() {
    std::vector<TRect>& stack = mData->viewportStack;
    if (stack.size() < 2) return;
    const TRect below = stack[stack.size() - 2];
    SetViewport(below);
    stack.pop_back();
}

// Undoes a push made on an empty stack, which PopViewport cannot do because only one entry exists.
// The caller passes the depth and viewport from before the push; with any other depth nothing
// happens here.
void TRenderer::RestoreViewportStack(size_t depthBefore, const TRect& before) {
    if (depthBefore != 0) return;
    FlushDrawCache();
    mData->viewportStack.clear();
    mData->projectionDefault = false;
    mImpl->SetViewport(before.left, before.top, before.right, before.bottom);
}

// The rectangle is used as given, not cut to the one below it on the stack.
void TRenderer::PushClipRect(const TRect& r) {
    FlushDrawCache();
    mData->clipStack.push_back(r);
    mImpl->SetClipRect(r);
}

void TRenderer::PopClipRect() {
    std::vector<TRect>& stack = mData->clipStack;
    // The first rectangle pushed is never removed, so there is always one to return to.
    if (stack.size() <= 1) return;
    FlushDrawCache();
    stack.pop_back();
    mImpl->SetClipRect(stack.back());
}

TRect TRenderer::GetClipRect() const {
    return mData->clipStack.empty() ? TRect(0, 0, 0, 0) : mData->clipStack.back();
}

// Effects are compared by pointer: changing the settings of the current effect and setting it
// again causes no flush.
void TRenderer::SetEffect(std::shared_ptr<TEffect> effect) {
    if (mData->in2d) return;
    if (effect != mData->currentEffect) FlushDrawCache();
    mData->currentEffect = std::move(effect);
}

void TRenderer::ClearZBuffer(float value) {
    if (std::isnan(value)) {
        WriteLogLiteral("ERROR: ClearZBuffer called with a depth that is not a number!");
        return;
    }
    // Waiting draws must reach the depth buffer before it is cleared, not after.
    FlushDrawCache();
    mImpl->ClearZBuffer(value);
}

// Unlike ClearZBuffer, this only passes the request on and leaves waiting draws in the cache.
void TRenderer::RequestDepthClear(float value) {
    if (std::isnan(value)) {
        WriteLogLiteral("ERROR: ClearZBuffer called with a depth that is not a number!");
        return;
    }
    mImpl->RequestDepthClear(value);
}

// Null switches the capture off. A texture that fails the test is ignored silently, and the one
// set earlier stays in use.
void TRenderer::SetCaptureTexture(std::shared_ptr<TTexture> texture) {
    if (!texture) {
        mData->captureTexture.reset();
        return;
    }
    // The copy is written into the texture's own pixels: a region of another texture, a
    // render target (whose lock only reads back) or a 16-bit texture cannot take it.
    const TRect& screen = mImpl->GetScreenRect();
    const qzgpu::TexturePtr storage = texture->GetDeviceTexture();
    if (static_cast<int64_t>(texture->GetWidth()) != screen.GetWidth() ||
        static_cast<int64_t>(texture->GetHeight()) != screen.GetHeight() || texture->GetSourceTexture() ||
        !storage || storage->IsRenderTarget() || qzgpu::BytesPerPixel(storage->GetFormat()) != 4)
        return;
    mData->captureTexture = std::move(texture);
}

void TRenderer::DrawVertices(int primitiveType, const TVertexSet& set) {
    // The namespace is spelled out because the plain name would find this member function instead
    // of the free one; the same holds for the two functions below.
    OC50::DrawVertices(*this, primitiveType, set);
}

void TRenderer::DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices,
                                    int indexCount) {
    OC50::DrawIndexedVertices(*this, primitiveType, set, indices, indexCount);
}

void TRenderer::FillRect(const TRect& rect, const TColor& color, std::shared_ptr<TTexture> target) {
    OC50::FillRect(*this, rect, color, std::move(target));
}

}  // namespace OC50
