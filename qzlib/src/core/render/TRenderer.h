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
#include "core/render/TRendererData.h"
#include "core/render/TRendererImpl.h"

#include <memory>

namespace OC50 {

class TEffect;
class TTexture;
class TVertexSet;
class TColor;
class TRect;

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

    // A copy of the next finished frame goes into this texture (empty cancels). Only a texture of
    // the game area's size with storage of its own is taken; anything else is dropped silently.
    void SetCaptureTexture(std::shared_ptr<TTexture> texture);
    std::shared_ptr<TTexture> GetCaptureTexture() const { return mData->captureTexture; }

    // Drawing inside a 2D or 3D block; misuse and bad sets are logged and draw nothing.
    void DrawVertices(int primitiveType, const TVertexSet& set);
    void DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount);
    // Replaces the pixels of a rectangle of the current target, or of a texture.
    void FillRect(const TRect& rect, const TColor& color, std::shared_ptr<TTexture> target = nullptr);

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

    TRendererData* mData;
    TRendererImpl* mImpl;
};

}  // namespace OC50
