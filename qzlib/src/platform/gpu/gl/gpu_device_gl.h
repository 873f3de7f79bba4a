#pragma once
// The device on OpenGL 2.1 (compatibility profile) through an SDL2 window. Frames go into a back
// buffer of our own (antialiased frames through a multisampled buffer resolved into it), stored top
// row first like every render target: what the driver's swap does with the window's buffers never
// reaches the next frame. Present copies into the window what its buffer lacks and shows it: the
// boxes that changed where the window system shows boxes or tells a buffer's age, else the whole
// frame; stretched over the window when the sizes differ; nothing when nothing changed. After the
// window changed (its size as SDL or the driver gives it), whole frames until both agree. Where the
// window system shows boxes without a swap and the window has the frame's size, frames go straight
// into the window's back buffer instead (rows bottom first), which keeps them: a present only shows
// the boxes; any swap (a size change, an exposed window, a reset) goes back to our own buffer. Fixed
// function throughout, but for the toon path, which is a small GLSL 1.20 program. GL has no device
// loss: losses are injected or come from Reset.
#include "platform/gpu/gl/gl_window_system.h"
#include "platform/gpu/gpu_device_common.h"

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace qzgpu {

struct GlApi;
struct GlShared;

class GlDevice : public DeviceCommon {
public:
    ~GlDevice() override;

    const char* BackendName() const override { return "gl"; }
    // The window drawn into (the device's own hidden one when none was given).
    SDL_Window* Window() const { return window_; }

    // The swap interval the driver reports for the device's context (0 immediate, 1 vertical
    // sync, -1 adaptive).
    int ReportedSwapInterval();

    // Present shows frames through these in place of what the window system offers (tests put
    // doubles of drivers here); empty hooks are the window system's own. The next frame is shown whole.
    void SetWindowSystem(GlWindowSystem system);
    // Which way the window system offers to show part of a frame ("whole copy" for none).
    const std::string& WindowSystemName() const;
    // For benchmarks: with false Present leaves the window alone (no copy into it, nothing shown;
    // the frame is still flushed, so rasterised), so that the present's cost shows beside the
    // frame's. On again, the next frame is shown whole.
    void SetWindowCopy(bool on);

    // For textures: reads a render target's pixels into its memory (owner thread only).
    Result ReadTargetIntoTexture(Texture& texture);

protected:
    Result DoReset(const PresentParams& params) override;
    Result DoBeginScene() override;
    Result DoEndScene() override;
    Result DoPresent(const ChangedArea& changed) override;
    Result DoClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) override;
    Result DoCreateTexture(Texture& texture) override;
    Result DoSetRenderTarget(const TexturePtr& target) override;
    Result DoReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) override;
    Result DoDraw(const DrawCall& call) override;
    Result DoSetCursorProperties(uint32_t hotX, uint32_t hotY, Texture& image) override;
    void DoSetCursorPosition(int32_t x, int32_t y) override;
    void DoShowCursor(bool show) override;
    bool KeepsBackBuffer() const override;

private:
    friend Result CreateGlDevice(SDL_Window* window, const PresentParams& params, std::unique_ptr<GlDevice>& out,
                                 std::string* detail);
    struct Impl;
    GlDevice(const PresentParams& params, const Caps& caps, std::unique_ptr<Impl> impl);

    void MakeCurrent();
    void ApplySwapInterval(const PresentParams& params);
    Result CreateBackBuffer(const PresentParams& params);
    void DestroyBackBuffer();
    // The multisampled frame into the back buffer: the given boxes of it, or all of it.
    void ResolveBackBuffer(const std::vector<Rect>* boxes = nullptr);
    // The back buffer's boxes into the window's back buffer of this size (rows flipped; stretched
    // over it when the sizes differ).
    void CopyToWindow(const std::vector<Rect>& boxes, int windowWidth, int windowHeight);
    // The size the driver gives the window's buffer; SDL's when it cannot tell.
    void DriverSize(int sdlWidth, int sdlHeight, int& width, int& height);
    // Shows the whole frame after the window changed, and notes whether SDL and the driver agree
    // on the size it was shown at.
    void ShowSettling(int sdlWidth, int sdlHeight, int driverWidth, int driverHeight);
    // Whether frames can go straight into the window's back buffer: the window system shows boxes
    // without a swap, the window, SDL and the driver all have the frame's size and it is shown
    // settled at it, the frame is not antialiased and the window's buffer is like our own.
    bool FitsWindowDrawing(int sdlWidth, int sdlHeight, int driverWidth, int driverHeight) const;
    // Into the window's back buffer from the next frame on (it takes the last frame whole first),
    // and back into our own (which takes the window's frame).
    void EnterWindowDrawing();
    void LeaveWindowDrawing();
    // True while the screen is the target and frames go into the window, whose rows run bottom to
    // top; GlRow gives GL's first row of a band of rows counted from the top.
    bool DrawsWindowRows() const;
    int32_t GlRow(int32_t top, int32_t height) const;
    uint32_t TargetFramebuffer() const;
    void BindTargetFramebuffer();
    Result EnsureRenderTarget(Texture& texture);
    Result EnsureUploaded(Texture& texture, uint32_t stage);
    void ApplySampler(uint32_t stage, Texture& texture);
    Result BindStage(uint32_t stage, bool useStageTexture);
    // The device keeps a mirror of the GL state and sends only what differs from it; Forget
    // makes it send everything again.
    void Forget();
    void SetCap(uint32_t cap, bool on);
    void SelectUnit(uint32_t unit);
    void SelectClientUnit(uint32_t unit);
    void BindTexture(uint32_t unit, uint32_t name);
    void SetUnitEnabled(uint32_t unit, bool on);
    void SetEnv(uint32_t unit, uint32_t slot, uint32_t pname, int32_t value);
    void SetScissorBox(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetDepthMask(bool on);
    void LoadMatrix(uint32_t mode, const Matrix4& matrix);
    // Blending is left off for a draw whose fragments all have full alpha (FragmentsOpaque).
    void ApplyRenderStates(bool opaqueFragments);
    bool FragmentsOpaque(const DrawCall& call, uint32_t activeStages);
    void ApplyCombiners(uint32_t activeStages);
    void ApplyLighting(const DrawCall& call);
    bool EnsureToonProgram();
    void ApplyToon();
    void DeleteDeadObjects();
    Result TakeGlError();

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Impl> impl_;
};

// Makes a GL device drawing into `window` (made with SDL_WINDOW_OPENGL), or, when window is null,
// into a hidden window of its own. SDL's video subsystem is started when it is not running, and
// left running. Full screen and size of a given window are the window layer's; Present scales.
// On failure `detail` (when given) says why, e.g. no GL context could be made.
Result CreateGlDevice(SDL_Window* window, const PresentParams& params, std::unique_ptr<GlDevice>& out,
                      std::string* detail = nullptr);

}  // namespace qzgpu
