#pragma once
// The one object through which everything draws. The window manager opens and closes each frame
// with it; drawers switch it into a 2D or 3D state and hand it their work; it checks that each
// call comes in the right state and passes the work to its back end.
//
// Calling order each frame: BeginDraw; any number of (Begin2d or Begin3d, drawing, End2d or
// End3d); EndDraw. A render-target block (BeginRenderTarget ... EndRenderTarget) is opened only
// outside a frame and holds 2D or 3D blocks of its own. Misuse is logged and does nothing.
//
// Main thread only, except the renderer lock, which other threads take while they touch
// texture storage.
#include "core/foundation/TColor.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TRect.h"
#include "core/render/TRendererData.h"
#include "core/render/TRendererImpl.h"

#include <memory>

namespace OC50 {

class TEffect;
class TTexture;
class TVertexSet;

class TRenderer {
public:
    // Made on the first call (the platform's start-up makes it).
    static TRenderer* GetInstance();
    // The renderer if it exists, without making one.
    static TRenderer* PeekInstance();
    static void Destroy();

    TRendererData* GetData() const { return mData; }
    TRendererImpl* GetImpl() const { return mImpl; }

    // Opens a frame: takes the renderer lock and begins the scene. False when the device cannot
    // draw, or when a frame or a render-target block is already open; the lock is then free.
    bool BeginDraw();
    // Closes the frame opened by BeginDraw; the word goes to the back end unchanged.
    void EndDraw(int flags);

    // Opens a block that draws into the texture; false inside a frame or another block.
    bool BeginRenderTarget(std::shared_ptr<TTexture> target);
    void EndRenderTarget();

    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d();

    bool IsDrawing() const { return mData->inBeginDraw || mData->inRenderTarget; }
    bool IsIn2d() const { return mData->in2d; }
    bool IsIn3d() const { return mData->in3d; }
    bool IsDrawingToScreen() const { return !mData->inRenderTarget; }

    // Ignored inside a 2D block (Begin2d's effect stays current until End2d).
    void SetEffect(std::shared_ptr<TEffect> effect);
    std::shared_ptr<TEffect> Get2dEffect() const { return mData->default2dEffect; }

    // Flushes, then clears the depth buffer of the current target; a NaN depth is refused.
    void ClearZBuffer(float value);
    // Clears the depth buffer before the first draw of the frame (or render-target block) that
    // tests or writes depth, and not at all when none does.
    void RequestDepthClear(float value);

    // A copy of the next finished frame goes into this texture (empty cancels). Only a texture of
    // the game area's size with storage of its own is taken; anything else is dropped silently.
    void SetCaptureTexture(std::shared_ptr<TTexture> texture);
    std::shared_ptr<TTexture> GetCaptureTexture() const { return mData->captureTexture; }

    // Transforms live on the device. Each setter flushes and marks its transform as no longer
    // the one Begin2d installed, so the next Begin2d installs it anew.
    void SetWorldMatrix(const TMat4& m);
    void SetViewMatrix(const TMat4& m);
    void SetProjectionMatrix(const TMat4& m);
    // The 2D projection over the current viewport.
    void SetOrthoProjection(float nearPlane, float farPlane);
    void GetWorldMatrix(TMat4& m) const { mImpl->GetWorldMatrix(m); }
    void GetViewMatrix(TMat4& m) const { mImpl->GetViewMatrix(m); }
    void GetProjectionMatrix(TMat4& m) const { mImpl->GetProjectionMatrix(m); }
    // By value: the identity when there is no device to read from.
    TMat4 GetWorldMatrix() const;
    TMat4 GetViewMatrix() const;
    TMat4 GetProjectionMatrix() const;
    // The render-state block's ambient colour, which nothing changes: (0, 0, 0, -1).
    TColor GetAmbientColor() const { return mData->renderStateBlock.ambientColor; }

    // Viewports: the current one is the back end's; the top of the stack mirrors it once the
    // stack is in use. Its bottom entry (the screen's, pushed after the game's start-up) is never
    // popped.
    const TRect& GetViewport() const { return mImpl->GetViewport(); }
    void SetViewport(const TRect& r);
    void PushViewport(const TRect& r);
    void PopViewport();
    // A block that pushed onto a stack of `depthBefore` entries has popped again: when the stack
    // was empty before, it is emptied again and `before` set directly, so a block run before the
    // first push leaves neither its viewport nor a stale bottom entry behind.
    void RestoreViewportStack(size_t depthBefore, const TRect& before);

    // Clip (scissor) rectangles: a pushed rectangle replaces the clip, it is not intersected
    // with the one below. The bottom entry is never popped.
    void PushClipRect(const TRect& r);
    void PopClipRect();
    // The top of the stack; (0, 0, 0, 0) when it is empty.
    TRect GetClipRect() const;

    // Drawing inside a 2D or 3D block; misuse and bad sets are logged and draw nothing.
    void DrawVertices(int primitiveType, const TVertexSet& set);
    void DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount);
    // Replaces the pixels of a rectangle of the current target, or of a texture.
    void FillRect(const TRect& rect, const TColor& color, std::shared_ptr<TTexture> target = nullptr);

    // Shows or hides the statistics overlay (Alt+F1).
    void ToggleStatistics() { mData->statisticsOn = !mData->statisticsOn; }
    bool IsStatisticsOn() const { return mData->statisticsOn; }

    // "initcache" (any value) sizes the draw cache for the device; "width" and "height" set the
    // game-area size and go on to the back end, like every other key.
    void SetOption(TString key, TString value);
    TString GetOption(TString key) const;

    // The renderer lock through the live renderer data; null when there is none.
    static TMutex* GetRendererLock();

private:
    TRenderer();
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    void FlushDrawCache();
    // The frame's duration and texture thrash into their rings; fps and thrash figures from them.
    void UpdateStatistics();
    void DrawStatisticsOverlay();
    void ReapplyScreenViewport();

    TRendererData* mData;
    TRendererImpl* mImpl;
};

}  // namespace OC50
