/*
 * Turns the renderer's calls into work on one graphics device: scenes, render targets, viewports,
 * scissor, transforms, clears, fills and draws. Rectangles are kept in game-area coordinates, and
 * the letterbox offset and window scale are added only on the way to the device. What drawing code
 * wants is collected in mWanted, while mApplied stands for what the device was last given; both go
 * to the shared draw helpers with each draw. When beginning a scene finds the device lost, mLost
 * is set, and scenes, draws and clears then return early until SetDeviceState is told of a reset.
 * A render-target block swaps in the texture's size as the screen size, and its end puts the saved
 * target, scissor, screen and viewport back.
 */
#include "core/render/TRendererImpl.h"

#include "core/render/TDxTextureData.h"

#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TSettings.h"

#include "core/render/TVertexSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace OC50 {

namespace {

// Set by the constructor and cleared by the destructor, so GetInstance gives null outside the
// object's life.
std::atomic<TRendererImpl*> gRendererImpl{nullptr};
// While this is off, ClearInsteadOfFill declines and FillRect draws its quad instead.
std::atomic<bool> gDrawShortcuts{true};
// Whether the live back end has a device; read by the loader thread.
std::atomic<bool> gHasDevice{false};


// The letterbox offset applies only while the front end draws to the screen.
bool DrawingToScreen() {
    // With no front end there can be no render-target block, so the screen is assumed and the
    // letterbox offset applies.
    const TRenderer* renderer = TRenderer::PeekInstance();
    return renderer == nullptr || renderer->IsDrawingToScreen();
}

// Callers add offsets in 64 bits and narrow here: a right edge of 2147483647 moved by 100 stays at
// 2147483647 instead of wrapping to a negative number.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// Negative values become 0, since a plain cast would turn -5 into 4294967291.
uint32_t ToUnsigned(int64_t v) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<uint32_t>::max()));
}

// One axis of a viewport cut to a screen extent: start raised to 0 and kept inside, end lowered
// to the extent and never before the start. An empty extent gives an empty span at 0.
void CutSpan(int64_t start, int64_t end, int64_t extent, int64_t& lo, int64_t& hi) {
    if (extent <= 0) {
        lo = hi = 0;
        return;
    }
    lo = std::max<int64_t>(start, 0);
    // A start at or past the extent is pulled back to the last pixel. With an extent of 800, the
    // span 900..1000 becomes 799..800, one pixel wide and not empty, while -50..900 becomes
    // 0..800.
    if (lo >= extent) lo = extent - 1;
    hi = std::min<int64_t>(end, extent);
    if (hi < lo) hi = lo;
}

// Integer part of value x factor + 0.5, as the device's unsigned field.
int64_t Scaled(int64_t value, double factor) {
    // Halves round up: 101 at factor 1.5 is 151.5, and adding 0.5 before the floor gives 152. The
    // clamp works on the double, before the cast, so the result fits an unsigned 32-bit field.
    const double v = std::floor(static_cast<double>(value) * factor + 0.5);
    return static_cast<int64_t>(std::clamp(v, 0.0, 4294967295.0));
}

// Copies row by row without transposing. FromDevice reads the same layout back, so the two must
// change together.
qzgpu::Matrix4 ToDevice(const TMat4& m) {
    qzgpu::Matrix4 d{};
    for (int r = 0; r < 4; ++r) {
        const TVec4& row = m[static_cast<size_t>(r)];
        d.m[r][0] = row.x;
        d.m[r][1] = row.y;
        d.m[r][2] = row.z;
        d.m[r][3] = row.w;
    }
    return d;
}

TMat4 FromDevice(const qzgpu::Matrix4& d) {
    return TMat4(TVec4(d.m[0][0], d.m[0][1], d.m[0][2], d.m[0][3]), TVec4(d.m[1][0], d.m[1][1], d.m[1][2], d.m[1][3]),
                 TVec4(d.m[2][0], d.m[2][1], d.m[2][2], d.m[2][3]), TVec4(d.m[3][0], d.m[3][1], d.m[3][2], d.m[3][3]));
}

}  // namespace

TRendererImpl::TRendererImpl() {
    gRendererImpl.store(this);
    ResetDeviceStateShadows();
    // Device failures are only ever logged: nothing here may stop the game with a dialog.
}

TRendererImpl::~TRendererImpl() {
    SetCursor(nullptr, 0, 0);
    mResourceQuery = false;
    // If the device was lost and never reset, the loader is still paused; it is resumed here
    // because nothing would do so once this object is gone.
    if (mLoaderSuspended) {
        if (TLoader* loader = TLoader::GetInstance()) loader->Resume();
        mLoaderSuspended = false;
    }
    ReleaseSavedRenderTarget();
    // From here on AnswersNullRenderer answers true, on whichever thread it is asked.
    gHasDevice.store(false);
    gRendererImpl.store(nullptr);
}

TRendererImpl* TRendererImpl::GetInstance() { return gRendererImpl.load(); }

void TRendererImpl::SetDrawShortcuts(bool on) { gDrawShortcuts.store(on); }

bool TRendererImpl::AreDrawShortcutsOn() { return gDrawShortcuts.load(); }

// The generation goes up only when the pointer really changes, so handing in the same device twice
// does not count as a new one. Removing the device also drops the saved render target, which is a
// texture of that device.
void TRendererImpl::SetDevice(qzgpu::Device* device) {
    if (device != mDevice.load()) ++mDeviceGeneration;
    mDevice.store(device);
    gHasDevice.store(device != nullptr);
    if (device == nullptr) ReleaseSavedRenderTarget();
}

// Told of each change in the device's life. A loss pauses the loader; a reset resumes it, sets the
// viewport again, discards what was believed about device state and clears mLost so that drawing
// can go on. Creation and reset also choose the texture formats.
void TRendererImpl::SetDeviceState(int state) {
    qzgpu::Device* device = GetDevice();

    // A reset that follows no loss leaves the loader alone.
    if (state == kStateReset && mLoaderSuspended) {
        mLoaderSuspended = false;
        if (TLoader* loader = TLoader::GetInstance()) loader->Resume();
    }
    // mDeviceState still holds the previous state here and is overwritten further down, so a
    // second report of the same loss does not pause the loader again.
    if (state == kStateLost && mDeviceState != kStateLost) {
        // No texture may be created on the loader thread while the device is gone: hold its run
        // lock (once the job in progress has finished) until the next reset.
        if (!mLoaderSuspended) {
            if (TLoader* loader = TLoader::GetInstance()) loader->Pause();
        }
        mLoaderSuspended = true;
    }

    // Nothing else is held per device here: the device layer has no cube textures to create or
    // release.
    if (state != kStateRestored) ++mDeviceGeneration;
    mDeviceState = state;
    // Textures made from now on take the formats this device offers.
    if ((state == kStateCreated || state == kStateReset) && device != nullptr) TDxTextureData::ChooseFormats(*device);

    if (state == kStateReset) {
        // Before the first display mode there is no screen size; the reset device's own viewport
        // (its whole back buffer) is better than an empty one.
        if (mScreenRect.GetWidth() > 0 && mScreenRect.GetHeight() > 0)
            SetViewport(0, 0, mScreenRect.GetWidth(), mScreenRect.GetHeight());
        if (device != nullptr) {
            // SetLight can grow the wanted list past the number of lights the device takes, so the
            // count is capped before the slots are switched off.
            const size_t lights = std::min<size_t>(mWanted.lights.size(), qzgpu::kMaxLights);
            for (size_t i = 0; i < lights; ++i) {
                const qzgpu::Result r = device->LightEnable(static_cast<uint32_t>(i), false);
                if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
            }
        }
        // The reset device holds default states again, so neither mirror may match it.
        mApplied.Invalidate();
        ResetDeviceStateShadows();
        // Its transforms are the identity again: the next Begin2d must install its own, or 2D
        // drawing lands off the screen until something else sets the projection.
        if (TRenderer* renderer = TRenderer::PeekInstance()) {
            TRendererData* data = renderer->GetData();
            data->viewDefault = data->worldDefault = data->projectionDefault = false;
        }
        // The device can be drawn to again.
        mLost.store(false);
    }
    // A target saved from the earlier device must not be put back on a new one. With the saved
    // flag cleared, a later EndRenderTarget restores only the screen size and the viewport.
    if (state == kStateCreated || state == kStateDestroyed || state == kStateLost) ReleaseSavedRenderTarget();
    if (state == kStateDestroyed || state == kStateLost) mResourceQuery = false;
}

// The flag is separate from the pointer because a null saved target can still be one that has to
// be put back.
void TRendererImpl::ReleaseSavedRenderTarget() {
    mSavedRenderTarget.reset();
    mHasSavedRenderTarget = false;
}

// Only a lost device sets mLost, after which the device is not asked again until a reset. Other
// failures are reported and leave mLost alone, so the next frame tries again.
bool TRendererImpl::BeginDraw() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return false;
    const qzgpu::Result r = device->BeginScene();
    if (qzgpu::Succeeded(r)) return true;
    if (r == qzgpu::kErrDeviceLost) {
        WriteLogLiteral("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
        mLost.store(true);
        return false;
    }
    ReportDeviceError(r, __LINE__);
    return false;
}

// Ends the scene of a frame or, through EndRenderTarget, of a render-target block. If a capture is
// waiting, the pixels are then read into memory and copied to the capture texture, which has to
// come after the device's EndScene so that all the drawing is in them.
void TRendererImpl::EndScene(uint32_t flags) {
    (void)flags;
    // A depth clear that no draw needed ends with its scene and cannot wipe depth in the next one.
    mDepthClearPending = false;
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
    // The copy below writes w x h words of four bytes, so the surface must be at least that large
    // and have four bytes per pixel. It may be larger than the texture's own size.
    if (!surface || w == 0 || h == 0 || w > surface->Width() || h > surface->Height() ||
        qzgpu::BytesPerPixel(surface->GetFormat()) != 4) {
        // The request stays, so the next frame tries again.
        WriteLogLiteral("Error getting the DX surface for a capture texture!");
        return;
    }

    // Rows are packed with no padding, hence the pitch of w * 4 bytes passed below: 1024 x 768
    // takes 786432 words at 4096 bytes a row. Multiplying as size_t keeps the product from
    // wrapping at 32 bits.
    std::vector<uint32_t> pixels(size_t{w} * h);
    r = device->ReadPixels(nullptr, qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)},
                           pixels.data(), w * 4);
    if (qzgpu::Failed(r)) {
        ReportDeviceError(r, __LINE__);
        WriteLogLiteral("Failed to get a back buffer surface from DirectX");
        // Unlike the surface check above, a failed read cancels the request, so it is not repeated
        // frame after frame.
        renderer->SetCaptureTexture(nullptr);
        return;
    }

    qzgpu::LockedRect locked;
    // The locked pitch is in bytes and can be wider than w * 4, so rows are copied one at a time.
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
    // A request is served once. It is also dropped when the lock failed.
    renderer->SetCaptureTexture(nullptr);
}

void TRendererImpl::AfterEndDraw(uint32_t flags) { (void)flags; }

bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
    if (!texture || !texture->IsRenderTarget()) return false;
    const qzgpu::TexturePtr target = texture->GetDeviceTexture();
    if (!target || !target->IsRenderTarget()) return false;
    // The size passed on is the texture's own, which can be smaller than the device texture behind
    // it; drawing is then confined to the top left part.
    return BeginRenderTargetSurface(target, static_cast<int>(texture->GetWidth()),
                                    static_cast<int>(texture->GetHeight()));
}

// Saves the current target, scissor, screen size and viewport, makes the texture the target and
// begins a scene on it. True means that EndRenderTarget must follow; false means the earlier state
// is in place and nothing needs ending. Each saved value has a single slot, so a block opened
// inside another would overwrite the outer one's values.
bool TRendererImpl::BeginRenderTargetSurface(const qzgpu::TexturePtr& target, int width, int height) {
    if (!target || !target->IsRenderTarget() || width <= 0 || height <= 0 ||
        static_cast<uint32_t>(width) > target->Width() || static_cast<uint32_t>(height) > target->Height())
        return false;
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) {
        WriteLogLiteral("BeginRenderTarget called with no D3D device active.");
        return false;
    }

    mSavedRenderTarget = device->GetRenderTarget();
    mHasSavedRenderTarget = true;
    mSavedScissor = device->GetScissorRect();
    mSavedScreenRect = mScreenRect;
    // While the block is open the texture counts as the screen: viewport cuts, the 2D projection
    // and ClearZBuffer go by this size.
    mScreenRect.right = width;
    mScreenRect.bottom = height;
    mSavedViewportRect = mViewportRect;
    const TRect whole(0, 0, width, height);
    TRenderer* renderer = TRenderer::PeekInstance();
    // Taken before the push below, so that the end of the block can tell whether the viewport
    // stack was in use. If it was empty, the viewport comes back from mSavedViewportRect instead.
    mSavedViewportDepth = renderer != nullptr ? renderer->GetData()->viewportStack.size() : 0;

    qzgpu::Result r = device->SetRenderTarget(target);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    // Pushed once the texture is the target: the device refuses a viewport larger than the
    // back buffer it would otherwise be checked against.
    if (renderer != nullptr) renderer->PushViewport(whole);
    else SetViewport(0, 0, width, height);
    if (BeginDraw()) return true;

    // No scene began (device lost): nothing will end this block, so put the screen back now
    // rather than leave every later frame drawing into the texture.
    RestoreScreenTarget(*device, true);
    return false;
}

void TRendererImpl::EndRenderTarget() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) {
        WriteLogLiteral("EndRenderTarget called with no D3D device active.");
        return;
    }
    EndScene(0);
    // The flag is false when the device was lost or made anew during the block; target and scissor
    // are then left as they are, while the screen size and viewport still come back.
    RestoreScreenTarget(*device, mHasSavedRenderTarget);
}

// Shared by the normal end of a block and by a block whose scene could not begin. The target goes
// back before the viewport, because the device checks a viewport against the current target's
// size.
void TRendererImpl::RestoreScreenTarget(qzgpu::Device& device, bool restoreTarget) {
    if (restoreTarget) {
        qzgpu::Result r = device.SetRenderTarget(mSavedRenderTarget);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
        ReleaseSavedRenderTarget();
        r = device.SetScissorRect(mSavedScissor);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
    // Has to come before any viewport is set below: ApplyViewport cuts to mScreenRect, so a
    // screen-sized viewport would otherwise be cut to the texture's size.
    mScreenRect = mSavedScreenRect;
    if (TRenderer* renderer = TRenderer::PeekInstance()) {
        renderer->PopViewport();
        renderer->RestoreViewportStack(mSavedViewportDepth, mSavedViewportRect);
    } else {
        SetViewport(mSavedViewportRect.left, mSavedViewportRect.top, mSavedViewportRect.right,
                    mSavedViewportRect.bottom);
    }
}

// True without a device, and also while the "shutdown" setting is "1", even if a device is still
// there. The device is checked through the atomic flag, which the loader thread can read.
bool TRendererImpl::AnswersNullRenderer() {
    return !gHasDevice.load() || TSettings::GetSetting(TString("shutdown"), TString()) == TString("1");
}

TString TRendererImpl::GetOption(const TString& key) const {
    // Worked out on each call and tested first, so an answer stored under this key by
    // SetOptionAnswer is not used.
    if (key == TString("gfxnull")) return AnswersNullRenderer() ? TString("1") : TString("0");
    const auto it = mOptionAnswers.find(key);
    return it != mOptionAnswers.end() ? it->second : TString();
}

// Storing an empty answer removes the key, which reads the same through GetOption as a key that
// was never set.
void TRendererImpl::SetOptionAnswer(const TString& key, const TString& answer) {
    if (answer.IsEmpty())
        mOptionAnswers.erase(key);
    else
        mOptionAnswers[key] = answer;
}

void TRendererImpl::SetOption(const TString& key, const TString& value) {
    // Only "failure" has an effect, and that is a log line. Other keys are not kept, so GetOption
    // does not give them back from here.
    if (key == TString("failure")) WriteLog(TString::Format(TString("DirectX Failure: %s"), value));
}

uint32_t TRendererImpl::GetMaxPrimitiveCount() const {
    qzgpu::Device* device = GetDevice();
    // Without a device the answer is 0, so a caller that splits its work by this number has to
    // check for it first.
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
    // Set before the viewport, which is cut to it. In the other order, growing from 800 to 1024
    // would leave the device with a viewport cut at 800.
    mScreenRect = TRect(0, 0, width, height);
    SetViewport(0, 0, width, height);
}

// Takes edges, not a size. mViewportRect keeps the rectangle as asked for, uncut, because
// SetOrthoProjection needs the parts that stick out of the screen. If the device refuses, the old
// rectangle is put back so that the member still matches the device; without a device nothing
// changes.
qzgpu::Result TRendererImpl::SetViewport(int left, int top, int right, int bottom) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) return qzgpu::kErrNotAvailable;
    const TRect old = mViewportRect;
    mViewportRect = TRect(left, top, right, bottom);
    const qzgpu::Result r = ApplyViewport(*device, mViewportRect, mScreenRect);
    if (qzgpu::Failed(r)) {
        mViewportRect = old;
        ReportDeviceError(r, __LINE__);
    }
    return r;
}

// Cuts to the screen, adds the letterbox offset, scales, then cuts to the window, in that order.
// It leaves mViewportRect alone, which lets ClearInsteadOfFill use it for a short-lived viewport.
qzgpu::Result TRendererImpl::ApplyViewport(qzgpu::Device& device, const TRect& viewport, const TRect& screen) {
    const bool toScreen = DrawingToScreen();
    const int64_t ox = toScreen ? mLetterbox.x : 0;
    const int64_t oy = toScreen ? mLetterbox.y : 0;
    int64_t x0, x1, y0, y1;
    CutSpan(viewport.left, viewport.right, screen.GetWidth(), x0, x1);
    CutSpan(viewport.top, viewport.bottom, screen.GetHeight(), y0, y1);
    // A negative offset cannot push the start below 0; the width and height stay as they were cut.
    int64_t x = std::max<int64_t>(ox + x0, 0);
    int64_t y = std::max<int64_t>(oy + y0, 0);
    int64_t width = x1 - x0;
    int64_t height = y1 - y0;
    // For example, with an 800-wide viewport, a letterbox x of 100 and a factor of 1.5, x becomes
    // 150 and the width 1200, ending at 1350, which is 900 window units. If the window is only 850
    // wide, the end moves to 1275 and the width becomes 1125.
    if (mScaleOn) {
        const double f = mScaleFactor;
        x = Scaled(x, f);
        y = Scaled(y, f);
        width = Scaled(width, f);
        height = Scaled(height, f);
        // A host window narrower than the scaled game area cuts the viewport at its edge; a cut
        // past the start leaves it empty rather than wrapping round.
        if (static_cast<double>(mWindowWidth) < static_cast<double>(x + width) / f)
            width = std::max<int64_t>(Scaled(mWindowWidth, f) - x, 0);
        if (static_cast<double>(mWindowHeight) < static_cast<double>(y + height) / f)
            height = std::max<int64_t>(Scaled(mWindowHeight, f) - y, 0);
    }
    const qzgpu::Viewport vp{ToUnsigned(x), ToUnsigned(y), ToUnsigned(width), ToUnsigned(height), 0.0f, 1.0f};
    return device.SetViewport(vp);
}

// Only stores the values; they reach the device with the next viewport that is set. A factor that
// is zero, negative, infinite or NaN becomes 1, because ApplyViewport divides by it.
void TRendererImpl::SetViewportScale(bool on, float factor, int windowWidth, int windowHeight) {
    mScaleOn = on;
    mScaleFactor = (std::isfinite(factor) && factor > 0.0f) ? factor : 1.0f;
    mWindowWidth = std::max(windowWidth, 0);
    mWindowHeight = std::max(windowHeight, 0);
}

// The rectangle is remembered even without a device. It reaches the device moved by the letterbox
// offset but, unlike a viewport, not cut to the screen.
void TRendererImpl::SetClipRect(const TRect& rect) {
    mClipRect = rect;
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) return;
    const bool toScreen = DrawingToScreen();
    const int64_t ox = toScreen ? mLetterbox.x : 0;
    const int64_t oy = toScreen ? mLetterbox.y : 0;
    const qzgpu::Rect scissor{Saturate(rect.left + ox), Saturate(rect.top + oy), Saturate(rect.right + ox),
                              Saturate(rect.bottom + oy)};
    const qzgpu::Result r = device->SetScissorRect(scissor);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    const TRect& s = mScreenRect;
    // The scissor test is needed only if the screen reaches past the clip on some side. On an 800
    // x 600 screen, a clip of (0, 0, 800, 600) turns it off and (10, 0, 800, 600) turns it on.
    // Both rectangles are compared without the letterbox offset.
    const bool inside = s.left < rect.left || s.right > rect.right || s.top < rect.top || s.bottom > rect.bottom;
    SetRenderStateCached(*device, qzgpu::RenderState::ScissorTestEnable, inside ? 1u : 0u);
}

// No copy is kept on this side, and the same goes for the view and projection. Without a device
// the matrix is simply dropped.
void TRendererImpl::SetWorldMatrix(const TMat4& m) {
    if (qzgpu::Device* device = GetDevice()) {
        const qzgpu::Result r = device->SetTransform(qzgpu::TransformKind::World, ToDevice(m));
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
}

void TRendererImpl::SetViewMatrix(const TMat4& m) {
    if (qzgpu::Device* device = GetDevice()) {
        const qzgpu::Result r = device->SetTransform(qzgpu::TransformKind::View, ToDevice(m));
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
}

void TRendererImpl::SetProjectionMatrix(const TMat4& m) {
    if (qzgpu::Device* device = GetDevice()) {
        const qzgpu::Result r = device->SetTransform(qzgpu::TransformKind::Projection, ToDevice(m));
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
}

namespace {

// With no device, or when the read fails, the caller's matrix keeps what it held, so callers
// should fill it beforehand. Reading into a local first means a failed call cannot leave it half
// written.
void ReadTransform(qzgpu::Device* device, qzgpu::TransformKind kind, TMat4& out) {
    if (device == nullptr) return;
    qzgpu::Matrix4 d{};
    const qzgpu::Result r = device->GetTransform(kind, d);
    if (qzgpu::Failed(r)) {
        ReportDeviceError(r, __LINE__);
        return;
    }
    out = FromDevice(d);
}

}  // namespace

void TRendererImpl::GetWorldMatrix(TMat4& m) const { ReadTransform(GetDevice(), qzgpu::TransformKind::World, m); }
void TRendererImpl::GetViewMatrix(TMat4& m) const { ReadTransform(GetDevice(), qzgpu::TransformKind::View, m); }
void TRendererImpl::GetProjectionMatrix(TMat4& m) const {
    ReadTransform(GetDevice(), qzgpu::TransformKind::Projection, m);
}

// Builds a projection in units counted from the viewport's corner. The device's viewport is cut to
// the screen, so the same part is cut off here, or the picture would be squeezed into what
// remains. A viewport from -50 to 750 on an 800-wide screen has w = 800, l = 50 and r = 800: 750
// units across 750 visible pixels.
void TRendererImpl::SetOrthoProjection(float nearPlane, float farPlane) {
    const TRect& v = mViewportRect;
    const TRect& s = mScreenRect;
    const double w = static_cast<double>(v.GetWidth());
    const double h = static_cast<double>(v.GetHeight());
    double l = 0, t = 0, r = w, b = h;
    if (v.left < s.left) l = static_cast<double>(s.left) - v.left;
    if (v.top < s.top) t = static_cast<double>(s.top) - v.top;
    if (v.right > s.right) r = w + (static_cast<double>(s.right) - v.right);
    if (v.bottom > s.bottom) b = h + (static_cast<double>(s.bottom) - v.bottom);
    // Adding 0.5 to all four edges moves the drawing half a pixel left and up without changing its
    // size. Direct3D 9 needs such a shift for texels to fall one to one on pixels.
    TMat4 m;
    // An empty viewport would give a projection of infinities: the one there is stays.
    if (!m.SetOrthoOffCenter(static_cast<float>(l + 0.5), static_cast<float>(r + 0.5), static_cast<float>(b + 0.5),
                             static_cast<float>(t + 0.5), nearPlane, farPlane))
        return;
    SetProjectionMatrix(m);
}

// Fills by one of several routes: writing words into a locked texture when one is given, a device
// clear inside a render-target block, and on the screen either a clear or a quad. Right and bottom
// are exclusive, and an empty rectangle does nothing.
void TRendererImpl::FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& color,
                             const std::shared_ptr<TTexture>& target) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer == nullptr) return;
    // Tells the code below whether a frame or block is already open or whether the fill has to
    // open and close a frame of its own.
    const bool wasDrawing = renderer->IsDrawing();
    if (left >= right || top >= bottom) return;

    if (target) {
        // The caller's clamp is not trusted: the rectangle is cut to the texture again.
        right = std::min(right, target->GetWidth());
        bottom = std::min(bottom, target->GetHeight());
        if (left >= right || top >= bottom) return;
        void* bits = nullptr;
        int pitch = 0;
        if (!target->Lock(&bits, &pitch, 0)) return;
        // The pitch counts 32-bit pixels here, not bytes: with a pitch of 256, row 2 starts at
        // word 512. A pitch smaller than the right edge would let one row's fill run into the
        // next, so nothing is written then.
        if (bits != nullptr && pitch >= static_cast<int>(right)) {
            const uint32_t word = TColor32(color).argb;
            for (uint32_t y = top; y < bottom; ++y) {
                uint32_t* row = static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
                std::fill(row + left, row + right, word);
            }
        }
        target->Unlock();
        return;
    }

    // Each edge is scaled and truncated on its own, so two fills that share an edge still meet
    // after scaling: 101 at 1.5 becomes 151 for both.
    if (mScaleOn && renderer->IsDrawingToScreen()) {
        const double f = mScaleFactor;
        left = static_cast<uint32_t>(std::clamp(std::trunc(left * f), 0.0, 4294967295.0));
        top = static_cast<uint32_t>(std::clamp(std::trunc(top * f), 0.0, 4294967295.0));
        right = static_cast<uint32_t>(std::clamp(std::trunc(right * f), 0.0, 4294967295.0));
        bottom = static_cast<uint32_t>(std::clamp(std::trunc(bottom * f), 0.0, 4294967295.0));
    }

    // Into a render target the pixels are replaced exactly, alpha included: a quad's alpha comes
    // from the stage's texture (white without one) and reaches the target only under alpha
    // write, so it could never clear a pixel to transparent (the sprite hit test needs that).
    if (wasDrawing && !renderer->IsDrawingToScreen()) {
        qzgpu::Device* device = GetDevice();
        if (device == nullptr || mLost.load()) return;
        // The device's clear covers the viewport, so the viewport is narrowed to the rectangle and
        // then put back, even when the clear failed. The one to restore is read from the device
        // because mViewportRect is the uncut rectangle.
        const qzgpu::Viewport kept = device->GetViewport();
        const qzgpu::Viewport area{left, top, right - left, bottom - top, kept.minZ, kept.maxZ};
        qzgpu::Result r = device->SetViewport(area);
        if (qzgpu::Succeeded(r)) r = device->Clear(qzgpu::kClearTarget, TColor32(color).argb, 1.0f);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
        r = device->SetViewport(kept);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
        return;
    }

    // Tried only inside an open frame. When it returns false it has not touched the device, and
    // the quad below does the whole fill.
    if (wasDrawing && ClearInsteadOfFill(left, top, right, bottom, color)) return;

    // Has to be made before the fill puts its own texture, blend, alpha-test and depth settings
    // into mWanted, which are not meant for later draws.
    TRenderStateSaver saver(&mWanted);
    if (!wasDrawing && !renderer->BeginDraw()) return;
    const bool was2d = renderer->IsIn2d();
    const bool was3d = renderer->IsIn3d();
    TMat4 view, world, projection;
    std::shared_ptr<TEffect> effect3d;
    // The quad needs a 2D block, so an open 3D block is closed first. Its transforms and effect
    // are read before that, because Begin2d installs its own.
    if (was3d) {
        view = renderer->GetViewMatrix();
        world = renderer->GetWorldMatrix();
        projection = renderer->GetProjectionMatrix();
        effect3d = renderer->GetData()->GetEffect();
        renderer->End3d();
    }
    const float keptFactor = mScaleFactor;
    if (!renderer->IsDrawingToScreen()) mScaleFactor = 1.0f;
    const bool began2d = !was2d && renderer->Begin2d();

    // Fill coordinates count from the game area's corner, but the 2D projection counts from the
    // viewport's. With a viewport starting at 100, a fill starting at 150 is drawn at 50.
    const TVec2 origin(static_cast<float>(mViewportRect.left), static_cast<float>(mViewportRect.top));
    const TVec2 corners[4] = {
        TVec2(static_cast<float>(left), static_cast<float>(top)) - origin,
        TVec2(static_cast<float>(right), static_cast<float>(top)) - origin,
        TVec2(static_cast<float>(right), static_cast<float>(bottom)) - origin,
        TVec2(static_cast<float>(left), static_cast<float>(bottom)) - origin,
    };
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    TColorVertex quad[4];
    BuildQuad(quad, corners, tex, color.a, color);
    // These settings make the quad replace what it covers. ClearInsteadOfFill relies on them to
    // give the same pixels, so a change here has to be matched there.
    mWanted.texture.reset();
    mWanted.blendMode = 5;
    mWanted.alphaTestRef = 0;
    mWanted.depthWrite = 0;
    mWanted.depthTest = 0;
    DrawVertices(kTriangleFan, TVertexSet(quad, 4));

    // A 2D block that was already open belongs to the caller and stays open.
    if (began2d) renderer->End2d();
    mScaleFactor = keptFactor;
    if (was3d) {
        // Comes after End2d, since SetEffect is ignored inside a 2D block and the caller's effect
        // would not come back.
        renderer->Begin3d();
        renderer->SetViewMatrix(view);
        renderer->SetWorldMatrix(world);
        renderer->SetProjectionMatrix(projection);
        // Begin2d made the 2D effect current; the 3D drawing after the fill goes on with its own.
        renderer->SetEffect(effect3d);
    }
    // Closes only a frame that this fill opened itself.
    if (!wasDrawing) renderer->EndDraw(1);
}

// The fill's quad replaces the colour of every pixel it covers (blend mode 5, no texture, no
// alpha or depth test) and writes alpha 1 under alpha write; a clear of the same pixels, cut by the
// same scissor, leaves the same target and costs the driver no fragments.
bool TRendererImpl::ClearInsteadOfFill(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                       const TColor& color) {
    // With scaling on, FillRect has already scaled the edges and ApplyViewport would scale them
    // again: 100 at 1.5 would go to 150 and then 225.
    if (!AreDrawShortcutsOn() || mScaleOn) return false;
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return false;
    // A culled quad would leave the pixels as they are.
    if (mWanted.cullMode == 2 || mWanted.cullMode == 3) return false;
    // Without alpha write the quad keeps the target's alpha, which a clear would not.
    const bool alphaWritten = mWanted.alphaWrite == 1;
    // An X8R8G8B8 back buffer has no alpha to preserve, so there the clear is allowed without
    // alpha write.
    if (!alphaWritten && device->GetCaps().backBufferFormat != qzgpu::Format::X8R8G8B8) return false;

    // Edges beyond the signed range are capped first, because the cast would make them negative
    // and turn the rectangle inside out.
    TRect area(static_cast<int32_t>(std::min<uint32_t>(left, INT32_MAX)),
               static_cast<int32_t>(std::min<uint32_t>(top, INT32_MAX)),
               static_cast<int32_t>(std::min<uint32_t>(right, INT32_MAX)),
               static_cast<int32_t>(std::min<uint32_t>(bottom, INT32_MAX)));
    // The quad would have been cut by the current viewport. The clear uses a viewport of its own,
    // so that cut has to be made by hand.
    area.Intersection(area, mViewportRect);
    // Nothing of the fill is visible, so it counts as done; returning false would send FillRect on
    // to draw a quad for nothing.
    if (area.left >= area.right || area.top >= area.bottom) return true;
    const qzgpu::Viewport kept = device->GetViewport();
    // Called directly, not through SetViewport, so that mViewportRect keeps describing the
    // caller's viewport.
    qzgpu::Result r = ApplyViewport(*device, area, mScreenRect);
    if (qzgpu::Succeeded(r)) r = device->Clear(qzgpu::kClearTarget, QuadColor(color, 1.0f).argb, 1.0f);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    r = device->SetViewport(kept);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    return true;
}

// The state holds 2 while the answer is not known, 0 when the adapter's description contains the
// text and 1 when it does not. Once it is 0 or 1 the description is not searched again.
bool TRendererImpl::AdapterIs(int32_t& state, const char* text) {
    if (state != 2) return state == 0;
    qzgpu::Device* device = GetDevice();
    const std::string& description = device != nullptr ? device->GetCaps().adapterDescription : std::string();
    // No description yet: asked again at the next mode-6 flush.
    if (description.empty()) return false;
    state = description.find(text) != std::string::npos ? 0 : 1;
    return state == 0;
}

bool TRendererImpl::IsMirage3() { return AdapterIs(mMirage3, "Mirage 3"); }

bool TRendererImpl::IsRadeon9600XT() { return AdapterIs(mRadeon9600XT, "Radeon 9600 XT"); }

// Passed as a callable so that the adapter's description is looked at only if the blend code asks.
// It captures this object and must not outlive it.
TAdditiveSixQuery TRendererImpl::AdditiveSix() {
    return [this] { return IsMirage3() || IsRadeon9600XT(); };
}

// Sends the mode at once instead of waiting for a draw. The alpha settings come from mApplied,
// since the mode has to fit what the device holds now, not what is wanted next. False means there
// is no device.
bool TRendererImpl::ApplyBlendMode(int mode) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) return false;
    SendBlendMode(*device, mode, mApplied.alphaWrite == 1, mApplied.plainAlphaBlend == 1,
                  AdditiveSix());
    return true;
}

// Only notes the request, and a later one replaces the depth. The next draw that tests or writes
// depth carries it out.
void TRendererImpl::RequestDepthClear(float depth) {
    mDepthClearPending = true;
    mPendingDepth = depth;
}

// Clears the depth of the whole screen area, not just the current viewport, by widening the
// device's viewport for the clear and putting it back. Without a screen size yet, only the current
// viewport's area is cleared. A pending request is dropped first, as this clear takes its place.
void TRendererImpl::ClearZBuffer(float depth) {
    mDepthClearPending = false;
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

// Turns off specular and clipping, and Begin3d turns both on again. Without a device the states
// are skipped and the answer is still true.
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

// Brings the device up to the wanted state without drawing. A pending depth clear stays pending.
void TRendererImpl::FlushState() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    FlushRenderState(*device, mWanted, mApplied, AdditiveSix());
}

void TRendererImpl::DrawVertices(int primitiveType, const TVertexSet& set) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    // The wanted state is tested, not the applied one, because the draw call below is what brings
    // the device up to date. Writing depth alone is reason enough to clear, since later draws may
    // test against what it leaves.
    if (mDepthClearPending && (mWanted.depthTest != 0 || mWanted.depthWrite != 0)) ClearZBuffer(mPendingDepth);
    DrawVertexSet(*device, mWanted, mApplied, primitiveType, set,
                  AdditiveSix());
}

void TRendererImpl::DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices,
                                        int indexCount) {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    // The same check as in DrawVertices; a pending clear has to happen before whichever kind of
    // draw comes first.
    if (mDepthClearPending && (mWanted.depthTest != 0 || mWanted.depthWrite != 0)) ClearZBuffer(mPendingDepth);
    DrawIndexedVertexSet(*device, mWanted, mApplied, primitiveType, set, indices, indexCount,
                         AdditiveSix());
}

// ---------------------------------------------------------------------------------------------
// Cursor, pointer and texture statistics.

namespace {

// A function-local static is made on first use, so it can be set before any back end exists, and
// it is shared by whichever back end is live.
std::function<TPoint()>& PointerSource() {
    static std::function<TPoint()> source;
    return source;
}

// A statistics value in its "%9d" column.
TString StatLine(const char* label, uint64_t value) {
    // The value is printed as a signed int, so it is capped first: 3000000000 bytes shows as
    // 2147483647 and not as a negative number.
    return TString::FormatPrintf("%s %9d\n", label,
                                 static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max())));
}

}  // namespace

void TRendererImpl::SetPointerSource(std::function<TPoint()> source) { PointerSource() = std::move(source); }

// A null texture leaves the cursor as it is, as does a surface of the wrong format or size.
void TRendererImpl::SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {
    if (!texture) return;
    // The device texture is asked for right below, so a texture that has not been loaded yet is
    // loaded on the spot.
    if (texture->GetLoadState() == TAsset::kNotLoaded) texture->LoadNow();
    const qzgpu::TexturePtr surface = texture->GetDeviceTexture();
    if (!surface) {
        WriteLogLiteral("ERROR setting cursor: Cursor surface null.");
        return;
    }
    // What a cursor can be made of: anything else would reach the window system unchecked.
    if (surface->GetFormat() != qzgpu::Format::A8R8G8B8 || surface->Width() == 0 || surface->Height() == 0 ||
        surface->Width() > kMaxCursorSide || surface->Height() > kMaxCursorSide) {
        WriteLogLiteral("ERROR setting cursor: GetSurfaceLevel failed.");
        return;
    }
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) return;
    // A negative hot spot becomes 0, because the device takes unsigned values and -1 would turn
    // into 4294967295.
    const qzgpu::Result r = device->SetCursorProperties(static_cast<uint32_t>(std::max(hotX, 0)),
                                                        static_cast<uint32_t>(std::max(hotY, 0)), surface);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
}

// Turns the pointer's position into game-area coordinates: a pointer at 250 with a letterbox of
// 100 gives 150. Without a pointer source the pointer counts as (0, 0), which the same letterbox
// turns into -100.
TPoint TRendererImpl::GetMousePosition() const {
    const TPoint pointer = PointerSource() ? PointerSource()() : TPoint(0, 0);
    const TPoint offset = DrawingToScreen() ? mLetterbox : TPoint(0, 0);
    return TPoint(pointer.x - offset.x, pointer.y - offset.y);
}

TPoint TRendererImpl::SetMousePosition(int x, int y) {
    qzgpu::Device* device = GetDevice();
    // An x of -1 moves nothing and makes the call a plain query; y is not tested. The result is
    // what the pointer source then reports, not necessarily the x and y passed in.
    if (x != -1 && device != nullptr) device->SetCursorPosition(x, y);
    return GetMousePosition();
}

// Only sets a flag, since the device does the counting and EndResourceQuery reads it. Turning it
// on without a device is logged and leaves it off.
void TRendererImpl::BeginResourceQuery(bool on) {
    if (!on) {
        mResourceQuery = false;
        return;
    }
    if (!mResourceQuery && GetDevice() != nullptr) mResourceQuery = true;
    if (!mResourceQuery)
        WriteLogLiteral("Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires that you're running the debug DX libs.");
}

// Writes the statistics to the log as one text. The flag stays set, so each later call writes
// another report until BeginResourceQuery(false).
void TRendererImpl::EndResourceQuery() {
    if (!mResourceQuery) return;
    qzgpu::TextureStats stats;
    if (qzgpu::Device* device = GetDevice()) {
        const qzgpu::Result r = device->GetTextureStats(stats);
        if (qzgpu::Failed(r)) {
            ReportDeviceError(r, __LINE__);
            // A failed call may have filled in part of the figures, so they are reset and the
            // report shows zeros.
            stats = qzgpu::TextureStats();
        }
    }
    // The device counts uploads (its video-memory copies) and what it holds; it knows nothing of
    // evictions, priorities or per-frame use.
    TString text("This frame:\n");
    text += TString("Thrashing                           ") + TString::FormatPrintf("%9s\n", "false");
    text += StatLine("Approx bytes downloaded by DX      ", stats.bytesUploadedThisFrame);
    text += StatLine("Number of objects evicted          ", 0);
    text += StatLine("Number of objects created in VRAM  ", stats.texturesUploadedThisFrame);
    text += StatLine("Priority of last object evicted    ", 0);
    text += StatLine("Number of objects on device        ", 0);
    text += StatLine("Number of objects on device in VRAM", 0);
    text += TString("Persistent data:\n");
    text += StatLine("Number of objects in video memory  ", stats.textureCount);
    text += StatLine("Number of bytes in video memory    ", stats.textureBytes);
    text += StatLine("Total managed objects              ", stats.textureCount);
    // The log ends the last line itself.
    text += TString::FormatPrintf("%s %9d", "Total bytes of managed objects     ",
                                  static_cast<int>(std::min<uint64_t>(stats.textureBytes,
                                                                      std::numeric_limits<int32_t>::max())));
    WriteLog(text);
}

void TRendererImpl::ApplyToonShading() {
    qzgpu::Device* device = GetDevice();
    if (device == nullptr || mLost.load()) return;
    // The qualifier is needed: inside the class the plain name finds this method and hides the
    // free function.
    OC50::ApplyToonShading(*device, mWanted, mApplied);
}

// Grows the list to reach the slot: setting light 3 in an empty list makes four entries, with 0 to
// 2 at their default values. Only the wanted state changes here, and a negative number is ignored.
void TRendererImpl::SetLight(int n, const TLight& light) {
    if (n < 0) return;
    const size_t slot = static_cast<size_t>(n);
    if (mWanted.lights.size() <= slot) mWanted.lights.resize(slot + 1);
    mWanted.lights[slot] = light;
}

}  // namespace OC50
