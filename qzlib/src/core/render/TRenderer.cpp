#include "core/render/TRenderer.h"

#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"
#include "core/render/TVertexSet.h"

#include <cmath>

namespace OC50 {

namespace {

TRenderer* gRenderer = nullptr;

void Log(const char* text) { WriteLog(UnescapePercent(TString(text))); }

// Asked by the loader, on its own thread, whether waiting for a load makes sense.
bool IsNullRenderer() { return TRendererImpl::AnswersNullRenderer(); }

}  // namespace

TRenderer* TRenderer::GetInstance() {
    if (gRenderer == nullptr) gRenderer = new TRenderer();
    return gRenderer;
}

TRenderer* TRenderer::PeekInstance() { return gRenderer; }

void TRenderer::Destroy() {
    if (gRenderer == nullptr) return;
    TTextureTracker::GetInstance()->Clear();
    TLoader::SetNullRendererQuery(nullptr);
    TLoader::SetRendererLock(nullptr);
    delete gRenderer;
    gRenderer = nullptr;
}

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
    mImpl->SetViewport(v.left, v.top, v.right, v.bottom);
}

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

bool TRenderer::BeginDraw() {
    // A second BeginDraw would take the lock once more and leave it held after EndDraw.
    if (IsDrawing()) {
        Log("ERROR: Calling BeginDraw inside a BeginDraw or BeginRenderTarget block!");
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
        Log("ERROR: Calling EndDraw outside of a BeginDraw block!");
        return;
    }
    FlushDrawCache();
    mImpl->EndScene(static_cast<uint32_t>(flags));
    mData->inBeginDraw = false;
    mData->lock.Unlock();
    mImpl->AfterEndDraw(static_cast<uint32_t>(flags));
}

bool TRenderer::BeginRenderTarget(std::shared_ptr<TTexture> target) {
    FlushDrawCache();
    if (mData->inBeginDraw || mData->inRenderTarget) return false;
    mData->lock.Lock(TMutex::kInfinite);
    mData->inRenderTarget = true;
    const bool ok = mImpl->BeginRenderTarget(target);
    mData->inRenderTarget = ok;
    mData->inBeginDraw = ok;
    if (!ok) {
        mData->lock.Unlock();
        ReapplyScreenViewport();
    }
    ClearZBuffer(1.0f);
    return mData->inRenderTarget;
}

void TRenderer::EndRenderTarget() {
    if (!mData->inRenderTarget) {
        Log("ERROR: Calling EndRenderTarget outside of a BeginRenderTarget block!");
        return;
    }
    FlushDrawCache();
    mImpl->EndRenderTarget();
    mData->inRenderTarget = false;
    mData->inBeginDraw = false;
    mData->lock.Unlock();
    ReapplyScreenViewport();
}

bool TRenderer::Begin2d() {
    if (mData->in2d) {
        Log("Begin2d called when already in Begin2d state");
        return false;
    }
    if (mData->in3d) {
        Log("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        Log("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    SetEffect(Get2dEffect());
    // The 2D drawing defaults, every block: a drawer's change lasts until the next Begin2d.
    if (auto* effect = dynamic_cast<TBasicEffect*>(mData->default2dEffect.get())) {
        effect->SetPlainAlphaBlend(true);
        effect->SetAlphaWrite(true);
        effect->SetAddressU(0);
        effect->SetAddressV(0);
        effect->SetBlendMode(0);
        effect->SetCullMode(1);
        effect->SetDepthTest(false);
        effect->SetDepthWrite(false);
        effect->SetFilter(1);
    }
    const TMat4 identity;
    if (!mData->viewDefault) {
        SetViewMatrix(identity);
        mData->viewDefault = true;
    }
    if (!mData->worldDefault) {
        SetWorldMatrix(identity);
        mData->worldDefault = true;
    }
    if (!mData->backEndIn2d) mData->backEndIn2d = mImpl->Begin2d();
    mData->in2d = mData->backEndIn2d;
    if (!mData->projectionDefault) {
        SetOrthoProjection(0.0f, 1.0f);
        mData->projectionDefault = true;
    }
    return mData->in2d;
}

void TRenderer::End2d() {
    if (!mData->in2d) {
        Log("End2d called when not in Begin2d state");
        return;
    }
    if (!IsDrawing()) Log("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    mImpl->End2d();
    const TMat4 identity;
    if (!mData->viewDefault) SetViewMatrix(identity);
    if (!mData->worldDefault) SetWorldMatrix(identity);
    mData->in2d = false;
}

bool TRenderer::Begin3d() {
    if (mData->in2d) {
        Log("Begin3d called when already in Begin2d state");
        return false;
    }
    if (mData->in3d) {
        Log("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        Log("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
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
        Log("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing()) Log("Calling End3d after EndDraw or EndRenderTarget!");
    mImpl->End3d();
    const TMat4 identity;
    SetWorldMatrix(identity);
    SetViewMatrix(identity);
    mData->in3d = false;
}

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

void TRenderer::PushViewport(const TRect& r) {
    mData->viewportStack.push_back(mImpl->GetViewport());
    SetViewport(r);
}

void TRenderer::PopViewport() {
    std::vector<TRect>& stack = mData->viewportStack;
    if (stack.size() < 2) return;
    const TRect below = stack[stack.size() - 2];
    SetViewport(below);
    stack.pop_back();
}

void TRenderer::RestoreViewportStack(size_t depthBefore, const TRect& before) {
    if (depthBefore != 0) return;
    FlushDrawCache();
    mData->viewportStack.clear();
    mData->projectionDefault = false;
    mImpl->SetViewport(before.left, before.top, before.right, before.bottom);
}

void TRenderer::PushClipRect(const TRect& r) {
    FlushDrawCache();
    mData->clipStack.push_back(r);
    mImpl->SetClipRect(r);
}

void TRenderer::PopClipRect() {
    std::vector<TRect>& stack = mData->clipStack;
    if (stack.size() <= 1) return;
    FlushDrawCache();
    stack.pop_back();
    mImpl->SetClipRect(stack.back());
}

TRect TRenderer::GetClipRect() const {
    return mData->clipStack.empty() ? TRect(0, 0, 0, 0) : mData->clipStack.back();
}

void TRenderer::SetEffect(std::shared_ptr<TEffect> effect) {
    if (mData->in2d) return;
    if (effect != mData->currentEffect) FlushDrawCache();
    mData->currentEffect = std::move(effect);
}

void TRenderer::ClearZBuffer(float value) {
    if (std::isnan(value)) {
        Log("ERROR: ClearZBuffer called with a depth that is not a number!");
        return;
    }
    FlushDrawCache();
    mImpl->ClearZBuffer(value);
}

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
