#pragma once
// The renderer's back end: the only part of the renderer that talks to the GPU device. It follows
// the device through creation, reset, loss and destruction (driven by the platform's device
// handling), begins and ends scenes, switches render targets, and keeps the wanted and applied
// render-state records that are flushed before each draw.
//
// The device belongs to the platform, which hands it over with SetDevice; the back end never
// owns it. Everything here runs on the thread that owns the device.
#include "core/foundation/TMat4.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/render/TRenderState.h"
#include "platform/gpu/gpu_device.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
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

    // Fills that replace their rectangle with one colour become clears, and text that stays the
    // same from frame to frame is drawn from a texture of its own (on by default). Off draws both
    // the plain way, so that benchmarks and tests can compare the two. Process-wide.
    static void SetDrawShortcuts(bool on);
    static bool AreDrawShortcutsOn();
    // Counts the device's creations, resets, losses and ends: what was made for one device
    // generation is made again for the next.
    uint32_t GetDeviceGeneration() const { return mDeviceGeneration; }

    // Options: "gfxnull" is answered, "failure" is logged; other keys are ignored.
    TString GetOption(const TString& key) const;
    void SetOption(const TString& key, const TString& value);
    // Makes GetOption answer a key this back end knows nothing of (an empty answer removes it),
    // so callers can be run against a back end that answers it, such as "16bitmode".
    void SetOptionAnswer(const TString& key, const TString& answer);
    // The "gfxnull" answer, safe on any thread (the loader asks it while it waits).
    static bool AnswersNullRenderer();

    // Device capabilities; zero / false while there is no device.
    uint32_t GetMaxPrimitiveCount() const;
    bool RequiresSquareTextures() const;
    bool RequiresPow2Textures() const;

    // Game area and viewport.
    void SetScreenSize(int width, int height);
    const TRect& GetScreenRect() const { return mScreenRect; }
    // Stores the rectangle and puts it on the device (cut to the screen rectangle); the old
    // rectangle comes back when the device refuses it. Without a device nothing is stored.
    qzgpu::Result SetViewport(int left, int top, int right, int bottom);
    const TRect& GetViewport() const { return mViewportRect; }
    // The device viewport of a viewport rectangle: cut to the screen, moved by the letterbox
    // offset on the screen, scaled when the viewport scale is on.
    qzgpu::Result ApplyViewport(qzgpu::Device& device, const TRect& viewport, const TRect& screen);
    // Where the game area starts inside the back buffer; the display sets it with each mode.
    void SetLetterboxOffset(const TPoint& offset) { mLetterbox = offset; }
    const TPoint& GetLetterboxOffset() const { return mLetterbox; }
    // Drawing scaled into a host window of the given size. A factor that is not a positive
    // finite number counts as 1.
    void SetViewportScale(bool on, float factor, int windowWidth, int windowHeight);
    bool IsViewportScaleOn() const { return mScaleOn; }
    float GetViewportScaleFactor() const { return mScaleFactor; }
    // Clip (scissor) rectangle, moved by the letterbox offset on the screen; the scissor test is
    // on when an edge lies inside the screen rectangle.
    void SetClipRect(const TRect& rect);
    const TRect& GetClipRect() const { return mClipRect; }
    // Clears the depth buffer under the screen rectangle.
    void ClearZBuffer(float depth);
    // The same clear, carried out before the next draw that tests or writes depth; dropped when
    // the scene or render-target block ends first, so a 2D frame never clears depth at all.
    void RequestDepthClear(float depth);
    void DropDepthClear() { mDepthClearPending = false; }
    bool IsDepthClearPending() const { return mDepthClearPending; }

    // Transforms on the device; without a device the readers leave the matrix as it was.
    void SetWorldMatrix(const TMat4& m);
    void SetViewMatrix(const TMat4& m);
    void SetProjectionMatrix(const TMat4& m);
    void GetWorldMatrix(TMat4& m) const;
    void GetViewMatrix(TMat4& m) const;
    void GetProjectionMatrix(TMat4& m) const;
    // The 2D projection over the viewport (its part outside the screen cut off), pixel centres
    // on whole coordinates; an empty viewport keeps the projection there is.
    void SetOrthoProjection(float nearPlane, float farPlane);

    // Replaces the pixels of a rectangle (right and bottom exclusive) with a colour: on the
    // current target through a quad of its own (opening a frame and a 2D block when needed), or
    // in the pixels of a target texture (cut to the texture).
    void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& color,
                  const std::shared_ptr<TTexture>& target);

    // Device switches of the drawing states.
    bool Begin2d();
    bool Begin3d();
    void End2d() {}
    void End3d() {}

    // Adapters on which blend mode 6 is plain additive blending; settled by the first mode-6
    // flush that finds an adapter description, then kept for the run.
    bool IsMirage3();
    bool IsRadeon9600XT();
    // Sends the blend states of a mode for the applied flags; false only without a device.
    bool ApplyBlendMode(int mode);

    // The wanted record: setters write it at any time; nothing reaches the device before a draw.
    void SetShadeMode(int mode) { mWanted.shadeMode = mode; }
    // Any value is taken; one outside 0..6 is logged when a flush meets it.
    void SetBlendMode(int mode) { mWanted.blendMode = mode; }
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
    // Light n of the device (from 0); the list first grows to n + 1 with default lights. A
    // negative n is ignored.
    void SetLight(int n, const TLight& light);
    void SetTexture(std::shared_ptr<TTexture> texture) { mWanted.texture = std::move(texture); }
    std::shared_ptr<TTexture> GetTexture() const { return mWanted.texture; }
    void SetRampTexture(std::shared_ptr<TTexture> texture) { mWanted.rampTexture = std::move(texture); }

    // The hardware cursor: an A8R8G8B8 image of at most kMaxCursorSide pixels a side, loaded
    // first when it is not; anything else is refused with a log line and the cursor stays. An
    // empty texture does nothing. The platform sets it again after every reset.
    static constexpr uint32_t kMaxCursorSide = 256;
    void SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
    // Where the platform's pointer is, in back-buffer pixels; the display sets it, tests too.
    static void SetPointerSource(std::function<TPoint()> source);
    // The pointer in game-area pixels: less the letterbox offset while drawing to the screen.
    TPoint GetMousePosition() const;
    // Moves the pointer to (x, y) in window pixels unless x is -1; answers GetMousePosition.
    TPoint SetMousePosition(int x, int y);
    // Texture statistics for the log: on starts collecting (a log line when there is no device
    // to ask), off stops. A loss or the device's end stops it too.
    void BeginResourceQuery(bool on);
    // Writes the device's texture statistics while collecting: thirteen lines, zero where the
    // device knows nothing. Answers at once.
    void EndResourceQuery();
    bool IsResourceQueryOn() const { return mResourceQuery; }

    // The toon-shading path of a lit draw in shade mode 3 (the draw calls run it after the flush).
    void ApplyToonShading();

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
    // FillRect's shortcut inside a frame on the screen: true when a clear did the fill.
    bool ClearInsteadOfFill(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& color);

    TAdditiveSixQuery AdditiveSix();
    // Whether the adapter description contains a text: 2 not known yet, 0 yes, 1 no.
    bool AdapterIs(int32_t& state, const char* text);

    int32_t mMirage3 = 2;
    int32_t mRadeon9600XT = 2;
    TRenderState mWanted;
    TRenderState mApplied;
    TPoint mLetterbox;
    bool mScaleOn = false;
    std::map<TString, TString> mOptionAnswers;
    float mScaleFactor = 1.0f;
    int mWindowWidth = 0;
    int mWindowHeight = 0;
    TRect mScreenRect;
    TRect mSavedScreenRect;
    TRect mViewportRect;
    TRect mSavedViewportRect;
    // Viewport-stack depth before a render-target block (see BeginRenderTargetSurface).
    size_t mSavedViewportDepth = 0;
    TRect mClipRect;
    bool mLoaderSuspended = false;
    bool mResourceQuery = false;
    int mDeviceState = 0;
    uint32_t mDeviceGeneration = 0;
    std::atomic<bool> mLost{false};
    bool mDepthClearPending = false;
    float mPendingDepth = 1.0f;
    std::atomic<qzgpu::Device*> mDevice{nullptr};
    // The target from before BeginRenderTarget; an empty pointer there is the back buffer.
    bool mHasSavedRenderTarget = false;
    qzgpu::TexturePtr mSavedRenderTarget;
    // Switching targets resets the device's scissor rectangle; the screen's comes back after.
    qzgpu::Rect mSavedScissor;
};

}  // namespace OC50
