#pragma once
// The renderer's back end: the only part of the renderer that talks to the GPU device. It follows
// the device through creation, reset, loss and destruction (driven by the platform's device
// handling), begins and ends scenes, switches render targets, and keeps the wanted and applied
// render-state records that are flushed before each draw.
//
// The device belongs to the platform, which hands it over with SetDevice; the back end never
// owns it. Everything here runs on the thread that owns the device.
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/render/TRenderState.h"
#include "platform/gpu/gpu_device.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace OC50 {

class TTexture;
class TVertexSet;

class TRendererImpl {
public:
    // The platform's device callbacks hand these to SetDeviceState.
    enum DeviceState : int {
        kStateRestored = 0,  // reset done, assets restored
        kStateReset = 1,     // the device has been reset; restoring begins
        kStateCreated = 2,
        kStateDestroyed = 3,
        kStateLost = 4,
    };

    TRendererImpl();
    ~TRendererImpl();
    TRendererImpl(const TRendererImpl&) = delete;
    TRendererImpl& operator=(const TRendererImpl&) = delete;

    // Null before construction and after destruction.
    static TRendererImpl* GetInstance();

    // The platform's device, or null when there is none. Not owned: the platform makes and
    // destroys it and tells the back end through SetDeviceState.
    void SetDevice(qzgpu::Device* device);
    qzgpu::Device* GetDevice() const { return mDevice.load(); }

    void SetDeviceState(int state);
    int GetDeviceState() const { return mDeviceState; }
    // False from a BeginScene that reported the device lost until the device has been reset.
    bool IsDeviceReady() const { return !mLost.load(); }
    // Whether the background loader is held back while the device is lost.
    bool IsLoaderSuspended() const { return mLoaderSuspended; }

    // Frame. BeginDraw begins the scene; false means nothing may be drawn this frame.
    bool BeginDraw();
    // Ends the scene and carries out a pending frame capture. The word is not used.
    void EndScene(uint32_t flags);
    // Runs after the front end released the renderer lock at the end of a frame.
    void AfterEndDraw(uint32_t flags);
    // Makes a render-target texture the target and begins a scene in it.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
    // The same for a device texture of the given image size (which may be smaller than the
    // texture's storage).
    bool BeginRenderTargetSurface(const qzgpu::TexturePtr& target, int width, int height);
    // Ends that scene and puts the back buffer back.
    void EndRenderTarget();

    // Options: "gfxnull" is answered, "failure" is logged; other keys are ignored.
    TString GetOption(const TString& key) const;
    void SetOption(const TString& key, const TString& value);
    // The "gfxnull" answer, safe on any thread (the loader asks it while it waits).
    static bool AnswersNullRenderer();

    // Device capabilities; zero / false while there is no device.
    uint32_t GetMaxPrimitiveCount() const;
    bool RequiresSquareTextures() const;
    bool RequiresPow2Textures() const;

    // Game area and viewport.
    void SetScreenSize(int width, int height);
    const TRect& GetScreenRect() const { return mScreenRect; }
    // Answers the device's result; the old rectangle stays when the device refuses the new one.
    qzgpu::Result SetViewport(int left, int top, int right, int bottom);
    const TRect& GetViewport() const { return mViewportRect; }
    // Clears the depth buffer under the screen rectangle.
    void ClearZBuffer(float depth);

    // Device switches of the drawing states.
    bool Begin2d();
    bool Begin3d();
    void End2d() {}
    void End3d() {}

    // The wanted record: setters write it at any time; nothing reaches the device before a draw.
    void SetShadeMode(int mode) { mWanted.shadeMode = mode; }
    // A mode outside 0..6 is logged and refused; the wanted mode stays.
    void SetBlendMode(int mode);
    void SetTextureFilter(int filter) { mWanted.textureFilter = filter; }
    void SetTextureAddress(int u, int v, int stage) { mWanted.SetTextureAddress(u, v, stage); }
    void SetCullMode(int mode) { mWanted.cullMode = mode; }
    void SetDepthWrite(bool on) { mWanted.depthWrite = on ? 1 : 0; }
    void SetDepthTest(bool on) { mWanted.depthTest = on ? 1 : 0; }
    void SetPlainAlphaBlend(bool on) { mWanted.plainAlphaBlend = on ? 1 : 0; }
    void SetAlphaWrite(bool on) { mWanted.alphaWrite = on ? 1 : 0; }
    void SetAlphaTestRef(uint8_t ref) { mWanted.alphaTestRef = ref; }
    void SetAmbientColor(const TColor& color) { mWanted.ambientColor = color; }
    void SetMaterial(const TMaterial& material) { mWanted.material = material; }
    void SetTexture(std::shared_ptr<TTexture> texture) { mWanted.texture = std::move(texture); }
    std::shared_ptr<TTexture> GetTexture() const { return mWanted.texture; }
    void SetRampTexture(std::shared_ptr<TTexture> texture) { mWanted.rampTexture = std::move(texture); }

    TRenderState& GetWantedState() { return mWanted; }
    TRenderState& GetAppliedState() { return mApplied; }

    // Flush and draw; nothing happens without a device or while it is lost.
    void FlushState();
    void DrawVertices(int primitiveType, const TVertexSet& set);
    void DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount);

private:
    // Puts back the screen's target (when one was saved), scissor, screen rectangle and viewport.
    void RestoreScreenTarget(qzgpu::Device& device, bool restoreTarget);
    void ReleaseSavedRenderTarget();

    TRenderState mWanted;
    TRenderState mApplied;
    TRect mScreenRect;
    TRect mSavedScreenRect;
    TRect mViewportRect;
    TRect mSavedViewportRect;
    TRect mClipRect;
    bool mLoaderSuspended = false;
    int mDeviceState = 0;
    std::atomic<bool> mLost{false};
    std::atomic<qzgpu::Device*> mDevice{nullptr};
    // The target from before BeginRenderTarget; an empty pointer there is the back buffer.
    bool mHasSavedRenderTarget = false;
    qzgpu::TexturePtr mSavedRenderTarget;
    // Switching targets resets the device's scissor rectangle; the screen's comes back after.
    qzgpu::Rect mSavedScissor;
};

}  // namespace OC50
