#include "core/render/TRendererImpl.h"

#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace OC50 {

namespace {

std::atomic<TRendererImpl*> gInstance{nullptr};
// Whether the live back end has a device; read by the loader thread.
std::atomic<bool> gHasDevice{false};

void Log(const char* text) { WriteLog(UnescapePercent(TString(text))); }

}  // namespace

TRendererImpl::TRendererImpl() {
    gInstance.store(this);
    ResetDeviceStateShadows();
    // Device failures are only ever logged: nothing here may stop the game with a dialog.
}

TRendererImpl::~TRendererImpl() {
    if (mLoaderSuspended) {
        if (TLoader* loader = TLoader::GetInstance()) loader->Resume();
        mLoaderSuspended = false;
    }
    ReleaseSavedRenderTarget();
    gHasDevice.store(false);
    gInstance.store(nullptr);
}

TRendererImpl* TRendererImpl::GetInstance() { return gInstance.load(); }

void TRendererImpl::SetDevice(qzgpu::Device* device) {
    mDevice.store(device);
    gHasDevice.store(device != nullptr);
    if (device == nullptr) ReleaseSavedRenderTarget();
}

void TRendererImpl::SetDeviceState(int state) {
    qzgpu::Device* device = GetDevice();

    if (state == kStateReset && mLoaderSuspended) {
        mLoaderSuspended = false;
        if (TLoader* loader = TLoader::GetInstance()) loader->Resume();
    }
    if (state == kStateLost && mDeviceState != kStateLost) {
        // No texture may be created on the loader thread while the device is gone: hold its run
        // lock (once the job in progress has finished) until the next reset.
        if (!mLoaderSuspended) {
            if (TLoader* loader = TLoader::GetInstance()) loader->Pause();
        }
        mLoaderSuspended = true;
    }

    // Nothing else is held per device here: the device layer has no cube textures or resource
    // queries to create or release.
    mDeviceState = state;

    if (state == kStateReset) {
        // Before the first display mode there is no screen size; the reset device's own viewport
        // (its whole back buffer) is better than an empty one.
        if (mScreenRect.GetWidth() > 0 && mScreenRect.GetHeight() > 0)
            SetViewport(0, 0, mScreenRect.GetWidth(), mScreenRect.GetHeight());
        if (device != nullptr) {
            const size_t lights = std::min<size_t>(mWanted.lights.size(), qzgpu::kMaxLights);
            for (size_t i = 0; i < lights; ++i) {
                const qzgpu::Result r = device->LightEnable(static_cast<uint32_t>(i), false);
                if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
            }
        }
        // The reset device holds default states again, so neither mirror may match it.
        mApplied.Invalidate();
        ResetDeviceStateShadows();
        // The device can be drawn to again.
        mLost.store(false);
    }
    if (state == kStateCreated || state == kStateDestroyed || state == kStateLost) ReleaseSavedRenderTarget();
}

void TRendererImpl::ReleaseSavedRenderTarget() {
    mSavedRenderTarget.reset();
    mHasSavedRenderTarget = false;
}

bool TRendererImpl::BeginDraw() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return false;
    const qzgpu::Result r = device->BeginScene();
    if (qzgpu::Succeeded(r)) return true;
    if (r == qzgpu::kErrDeviceLost) {
        Log("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
        mLost.store(true);
        return false;
    }
    ReportDeviceError(r, __LINE__);
    return false;
}

void TRendererImpl::EndScene(uint32_t flags) {
    (void)flags;
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) return;
    qzgpu::Result r = device->EndScene();
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);

    TRenderer* renderer = TRenderer::PeekInstance();
    std::shared_ptr<TTexture> capture = renderer != nullptr ? renderer->GetCaptureTexture() : nullptr;
    if (!capture) return;

    const qzgpu::TexturePtr surface = capture->GetDeviceTexture();
    const uint32_t w = capture->GetWidth();
    const uint32_t h = capture->GetHeight();
    if (!surface || w == 0 || h == 0 || w > surface->Width() || h > surface->Height() ||
        qzgpu::BytesPerPixel(surface->GetFormat()) != 4) {
        // The request stays, so the next frame tries again.
        Log("Error getting the DX surface for a capture texture!");
        return;
    }

    std::vector<uint32_t> pixels(size_t{w} * h);
    r = device->ReadPixels(nullptr, qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)},
                           pixels.data(), w * 4);
    if (qzgpu::Failed(r)) {
        ReportDeviceError(r, __LINE__);
        Log("Failed to get a back buffer surface from DirectX");
        renderer->SetCaptureTexture(nullptr);
        return;
    }

    qzgpu::LockedRect locked;
    r = surface->Lock(qzgpu::LockMode::ReadWrite, locked);
    if (qzgpu::Failed(r)) {
        ReportDeviceError(r, __LINE__);
    } else {
        // Both 32-bit formats take the A8R8G8B8 words as they are (X8R8G8B8 ignores the alpha).
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t{y} * static_cast<size_t>(locked.pitch),
                        pixels.data() + size_t{y} * w, size_t{w} * 4);
        r = surface->Unlock();
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
    renderer->SetCaptureTexture(nullptr);
}

void TRendererImpl::AfterEndDraw(uint32_t flags) { (void)flags; }

bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
    if (!texture || !texture->IsRenderTarget()) return false;
    const qzgpu::TexturePtr target = texture->GetDeviceTexture();
    if (!target || !target->IsRenderTarget()) return false;
    return BeginRenderTargetSurface(target, static_cast<int>(texture->GetWidth()),
                                    static_cast<int>(texture->GetHeight()));
}

bool TRendererImpl::BeginRenderTargetSurface(const qzgpu::TexturePtr& target, int width, int height) {
    if (!target || !target->IsRenderTarget() || width <= 0 || height <= 0 ||
        static_cast<uint32_t>(width) > target->Width() || static_cast<uint32_t>(height) > target->Height())
        return false;
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) {
        Log("BeginRenderTarget called with no D3D device active.");
        return false;
    }

    mSavedRenderTarget = device->GetRenderTarget();
    mHasSavedRenderTarget = true;
    mSavedScissor = device->GetScissorRect();
    mSavedScreenRect = mScreenRect;
    mScreenRect.right = width;
    mScreenRect.bottom = height;
    mSavedViewportRect = mViewportRect;

    qzgpu::Result r = device->SetRenderTarget(target);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    SetViewport(0, 0, width, height);
    if (BeginDraw()) return true;

    // No scene began (device lost): nothing will end this block, so put the screen back now
    // rather than leave every later frame drawing into the texture.
    RestoreScreenTarget(*device, true);
    return false;
}

void TRendererImpl::EndRenderTarget() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) {
        Log("EndRenderTarget called with no D3D device active.");
        return;
    }
    EndScene(0);
    RestoreScreenTarget(*device, mHasSavedRenderTarget);
}

void TRendererImpl::RestoreScreenTarget(qzgpu::Device& device, bool restoreTarget) {
    if (restoreTarget) {
        qzgpu::Result r = device.SetRenderTarget(mSavedRenderTarget);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
        ReleaseSavedRenderTarget();
        r = device.SetScissorRect(mSavedScissor);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
    mScreenRect = mSavedScreenRect;
    SetViewport(mSavedViewportRect.left, mSavedViewportRect.top, mSavedViewportRect.right,
                mSavedViewportRect.bottom);
}

bool TRendererImpl::AnswersNullRenderer() {
    return !gHasDevice.load() || TSettings::GetSetting(TString("shutdown"), TString()) == TString("1");
}

TString TRendererImpl::GetOption(const TString& key) const {
    if (key == TString("gfxnull")) return AnswersNullRenderer() ? TString("1") : TString("0");
    return TString();
}

void TRendererImpl::SetOption(const TString& key, const TString& value) {
    if (key == TString("failure")) WriteLog(TString::Format(TString("DirectX Failure: %s"), value));
}

uint32_t TRendererImpl::GetMaxPrimitiveCount() const {
    qzgpu::Device* device = GetDevice();
    return device != nullptr ? device->GetCaps().maxPrimitiveCount : 0;
}

bool TRendererImpl::RequiresSquareTextures() const {
    qzgpu::Device* device = GetDevice();
    return device != nullptr && device->GetCaps().squareTexturesOnly;
}

bool TRendererImpl::RequiresPow2Textures() const {
    qzgpu::Device* device = GetDevice();
    return device != nullptr && device->GetCaps().pow2TexturesOnly;
}

void TRendererImpl::SetScreenSize(int width, int height) {
    mScreenRect = TRect(0, 0, width, height);
    SetViewport(0, 0, width, height);
}

qzgpu::Result TRendererImpl::SetViewport(int left, int top, int right, int bottom) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) return qzgpu::kErrNotAvailable;
    if (left < 0 || top < 0 || right < left || bottom < top) return qzgpu::kErrInvalidCall;
    const TRect old = mViewportRect;
    mViewportRect = TRect(left, top, right, bottom);
    const qzgpu::Viewport vp{static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                             static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top), 0.0f, 1.0f};
    const qzgpu::Result r = device->SetViewport(vp);
    if (qzgpu::Failed(r)) {
        mViewportRect = old;
        ReportDeviceError(r, __LINE__);
    }
    return r;
}

void TRendererImpl::ClearZBuffer(float depth) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    const qzgpu::Viewport kept = device->GetViewport();
    const bool whole = mScreenRect.GetWidth() > 0 && mScreenRect.GetHeight() > 0;
    if (whole) {
        const qzgpu::Viewport screen{0, 0, static_cast<uint32_t>(mScreenRect.GetWidth()),
                                     static_cast<uint32_t>(mScreenRect.GetHeight()), kept.minZ, kept.maxZ};
        const qzgpu::Result r = device->SetViewport(screen);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
    qzgpu::Result r = device->Clear(qzgpu::kClearDepth, 0, depth);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    if (whole) {
        r = device->SetViewport(kept);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
}

bool TRendererImpl::Begin2d() {
    if (qzgpu::Device* device = GetDevice()) {
        SetRenderStateCached(*device, qzgpu::RenderState::SpecularEnable, 0);
        SetRenderStateCached(*device, qzgpu::RenderState::Clipping, 0);
    }
    return true;
}

bool TRendererImpl::Begin3d() {
    if (qzgpu::Device* device = GetDevice()) {
        SetRenderStateCached(*device, qzgpu::RenderState::SpecularEnable, 1);
        SetRenderStateCached(*device, qzgpu::RenderState::Clipping, 1);
    }
    return true;
}

void TRendererImpl::SetBlendMode(int mode) {
    // Refused here rather than at the flush, where the blend states would be left half set.
    if (mode < 0 || mode > 6) {
        WriteLog(TString::Format(TString("Unknown blendMode %x"), static_cast<unsigned int>(mode)));
        return;
    }
    mWanted.blendMode = mode;
}

void TRendererImpl::FlushState() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    FlushRenderState(*device, mWanted, mApplied);
}

void TRendererImpl::DrawVertices(int primitiveType, const TVertexSet& set) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    DrawVertexSet(*device, mWanted, mApplied, primitiveType, set);
}

void TRendererImpl::DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices,
                                        int indexCount) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    DrawIndexedVertexSet(*device, mWanted, mApplied, primitiveType, set, indices, indexCount);
}

}  // namespace OC50
