/*
 * Holds the part of a device that does not depend on the back end: it checks each call, keeps the
 * current state in members, records the result through Record and passes accepted work to the
 * Do... functions. Draws and clears aimed at the back buffer go through IssueDraw and IssueClear,
 * which may gather them in frame_ instead of drawing at once. DrawDeferred later compares frame_
 * with kept_, the last frame presented, and replays the ops where the two differ. frameMode_ goes
 * from Idle to Plain or Deferred at the first such op, from Deferred to Immediate once the
 * gathered ops are drawn, and back to Idle at Present. Draws need an open scene, Clear does not,
 * and a lost device refuses both until Reset succeeds.
 */
#include "platform/gpu/gpu_device_common.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace qzgpu {

namespace {


// v & (v - 1) removes the lowest set bit, so the result is zero when there was just one: 64 & 63
// is 0, while 96 & 95 is 64. Zero would pass that test too, hence the separate check.
bool IsPow2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Atomic, so devices constructed on different threads still get different ids. Counting starts at
// 1, which leaves 0 unused by the first devices.
std::atomic<uint64_t> gNextDeviceId{1};

}  // namespace

// The table is indexed by the enum value, so its order must follow CallKind exactly. A value
// outside the enum gives "?" instead of a read past the table.
const char* CallKindName(CallKind k) {
    static const char* const kNames[] = {
        "TestCooperativeLevel", "Reset", "BeginScene", "EndScene", "Present", "Clear",
        "SetRenderState", "SetSamplerState", "SetStageState", "SetTransform", "SetViewport",
        "SetScissorRect", "SetLight", "LightEnable", "SetMaterial", "SetToonShading",
        "CreateTexture", "SetTexture", "SetRenderTarget", "ReadPixels", "DrawUser",
        "DrawIndexedUser", "SetCursorProperties", "SetCursorPosition", "ShowCursor",
    };
    // Catches a kind added without a name, or the reverse. Two names in swapped order still
    // compile, so check the order by hand.
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(CallKind::Count));
    const uint32_t i = EnumIndex(k);
    return i < EnumIndex(CallKind::Count) ? kNames[i] : "?";
}

// The constructing thread becomes the owner, and calls that test OnOwnerThread fail on other
// threads. ResetStates runs in the body because it reads params_ for the viewport and scissor
// size.
DeviceCommon::DeviceCommon(const PresentParams& params, const Caps& caps)
    : caps_(caps), params_(params), owner_(std::this_thread::get_id()), id_(gNextDeviceId.fetch_add(1)) {
    ResetStates();
}

DeviceCommon::~DeviceCommon() = default;

// Puts the tracked state back to defaults and drops the references to bound textures and the
// render target. It reads params_, so a caller that changes the mode must store the new params_
// first. Injected failures, cursor visibility and the gathered frame are left alone.
void DeviceCommon::ResetStates() {
    for (uint32_t i = 0; i < EnumIndex(RenderState::Count); ++i)
        renderStates_[i] = DefaultRenderState(static_cast<RenderState>(i));
    for (uint32_t s = 0; s < kMaxStages; ++s) {
        for (uint32_t i = 0; i < EnumIndex(SamplerState::Count); ++i)
            samplerStates_[s][i] = DefaultSamplerState(static_cast<SamplerState>(i));
        for (uint32_t i = 0; i < EnumIndex(StageState::Count); ++i)
            stageStates_[s][i] = DefaultStageState(s, static_cast<StageState>(i));
        textures_[s].reset();
    }
    for (Matrix4& m : transforms_) m = Matrix4::Identity();
    lights_.fill(Light{});
    lightEnabled_.fill(false);
    material_ = Material{};
    toon_.reset();
    renderTarget_.reset();
    // Makes RecordState capture a fresh state for the next recorded op instead of reusing the last
    // one.
    stateChanged_ = true;
    viewport_ = Viewport{0, 0, params_.width, params_.height, 0.0f, 1.0f};
    scissor_ = Rect{0, 0, static_cast<int32_t>(params_.width), static_cast<int32_t>(params_.height)};
}

// Returns r unchanged, so a method can report its result and return it in one expression. The rec
// lambdas in the methods below fill in the arguments of their own call.
Result DeviceCommon::Record(CallKind kind, uint32_t index, uint32_t state, uint32_t value, Result r) {
    OnCall(RecordedCall{kind, index, state, value, r});
    return r;
}

// Makes the next calls of this kind fail: with times 2, two calls that get as far as TakeInjected
// return code and the third goes through. A new injection replaces the old one, and times 0
// cancels it. An unknown kind is ignored, since it would index past injections_.
void DeviceCommon::InjectFailure(CallKind kind, Result code, uint32_t times) {
    if (EnumIndex(kind) >= EnumIndex(CallKind::Count)) return;
    injections_[EnumIndex(kind)] = Injection{code, times};
}

// Uses up one injected failure. Callers ask after their thread and argument checks, so a call
// refused by those does not spend a count.
Result DeviceCommon::TakeInjected(CallKind kind) {
    Injection& inj = injections_[EnumIndex(kind)];
    if (inj.times == 0) return kOk;
    --inj.times;
    return inj.code;
}

// Size of whatever is drawn into now: the render target texture if one is set, otherwise the back
// buffer.
uint32_t DeviceCommon::TargetWidth() const { return renderTarget_ ? renderTarget_->Width() : params_.width; }
uint32_t DeviceCommon::TargetHeight() const { return renderTarget_ ? renderTarget_->Height() : params_.height; }

// Intersects the viewport, the scissor if its test is on, and the current target. With a viewport
// of 0 to 640 and a scissor of 100 to 50, left becomes 100 and right 50.
Rect DeviceCommon::ClearArea() const {
    Rect a{static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
           static_cast<int32_t>(viewport_.x + viewport_.width), static_cast<int32_t>(viewport_.y + viewport_.height)};
    if (renderStates_[EnumIndex(RenderState::ScissorTestEnable)]) {
        a.left = std::max(a.left, scissor_.left);
        a.top = std::max(a.top, scissor_.top);
        a.right = std::min(a.right, scissor_.right);
        a.bottom = std::min(a.bottom, scissor_.bottom);
    }
    a.right = std::min<int32_t>(a.right, static_cast<int32_t>(TargetWidth()));
    a.bottom = std::min<int32_t>(a.bottom, static_cast<int32_t>(TargetHeight()));
    // An inverted result is collapsed to zero size, so 100 to 50 becomes 100 to 100 and callers
    // see an empty area, not a negative one.
    if (a.right < a.left) a.right = a.left;
    if (a.bottom < a.top) a.bottom = a.top;
    return a;
}

// ---------------------------------------------------------------------------------------------
// Loss and reset.

Result DeviceCommon::TestCooperativeLevel() {
    // Each poll of a lost device counts lostPolls_ down. After InjectDeviceLoss(2) two polls
    // return kErrDeviceLost and the third returns kErrDeviceNotReset, which tells the caller that
    // Reset may now be tried. Polling does not clear lost_; a successful Reset does.
    Result r = kOk;
    if (lost_) {
        if (lostPolls_ > 0) {
            --lostPolls_;
            r = kErrDeviceLost;
        } else {
            r = kErrDeviceNotReset;
        }
    }
    return Record(CallKind::TestCooperativeLevel, 0, 0, 0, r);
}

// Simulates a lost device. Reset is refused until lostPolls polls of TestCooperativeLevel have
// passed; with 0 it may be called at once.
void DeviceCommon::InjectDeviceLoss(uint32_t lostPolls) {
    lost_ = true;
    lostPolls_ = lostPolls;
}

// The refusals at the top change nothing. Past them the device counts as lost until DoReset has
// succeeded and the states are back at their defaults.
Result DeviceCommon::Reset(const PresentParams& params) {
    auto rec = [&](Result r) { return Record(CallKind::Reset, 0, params.width, params.height, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // A sample count of 0 or 1 means no multisampling here, so it passes whatever the caps say.
    if (params.width == 0 || params.height == 0 || params.width > caps_.maxTextureWidth ||
        params.height > caps_.maxTextureHeight ||
        (params.multisamples > 1 && params.multisamples > caps_.maxMultisamples))
        return rec(kErrInvalidCall);
    if (inScene_) return rec(kErrInvalidCall);
    if (lost_ && lostPolls_ > 0) return rec(kErrDeviceLost);
    // From here the old device state is gone whether or not the new mode takes.
    lost_ = true;
    // The gathered ops and the kept frame describe the old back buffer. Neither may decide what is
    // drawn in the new one, and the next Present has to show all of it.
    frameMode_ = FrameMode::Idle;
    frame_.Start(0, 0);
    keptValid_ = false;
    PresentChangeWhole();
    lostPolls_ = 0;
    if (Result inj = TakeInjected(CallKind::Reset); Failed(inj)) return rec(inj);
    Result r = DoReset(params);
    if (Failed(r)) return rec(r);
    // Must come before ResetStates, which sizes the viewport and scissor from params_. On failure
    // the old params_ stay in place.
    params_ = params;
    ++resetGeneration_;
    ResetStates();
    lost_ = false;
    return rec(kOk);
}

// ---------------------------------------------------------------------------------------------
// Frame.

Result DeviceCommon::BeginScene() {
    // Scenes do not nest. inScene_ is set only when the back end agrees, so after a failed begin
    // the draw calls are still refused.
    auto rec = [&](Result r) { return Record(CallKind::BeginScene, 0, 0, 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (inScene_) return rec(kErrInvalidCall);
    if (lost_) return rec(kErrDeviceLost);
    if (Result inj = TakeInjected(CallKind::BeginScene); Failed(inj)) return rec(inj);
    Result r = DoBeginScene();
    if (Succeeded(r)) inScene_ = true;
    return rec(r);
}

Result DeviceCommon::EndScene() {
    // Closes the scene even when an error is returned: once past the first two checks inScene_
    // ends up false, so the caller can begin another.
    auto rec = [&](Result r) { return Record(CallKind::EndScene, 0, 0, 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (!inScene_) return rec(kErrInvalidCall);
    // The scene's deferred ops are drawn inside it: its fragments, uploads and errors are its own.
    Result drawn = kOk;
    // Has to run while inScene_ is still true, otherwise DrawDeferred would open a scene of its
    // own inside this one. Immediate mode then makes later ops of the same frame draw at once, on
    // top of what was just replayed.
    if (!lost_ && frameMode_ == FrameMode::Deferred) {
        drawn = DrawDeferred();
        frameMode_ = FrameMode::Immediate;
        if (Failed(drawn)) keptValid_ = false;
    }
    inScene_ = false;
    if (Result inj = TakeInjected(CallKind::EndScene); Failed(inj)) return rec(inj);
    // A lost device skips the back end and reports success here; the loss shows up in draws and in
    // Present. If both steps fail, the error of DoEndScene wins over that of the deferred drawing.
    const Result r = lost_ ? kOk : DoEndScene();
    return rec(Failed(r) ? r : drawn);
}

// Draws what is still deferred, makes this frame the one to compare with, then shows the areas
// that changed.
Result DeviceCommon::Present() {
    auto rec = [&](Result r) { return Record(CallKind::Present, 0, 0, 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // The frame is given up: its ops and the kept frame no longer match any usable back buffer, so
    // the next frame starts from nothing and is shown whole.
    if (lost_) {
        frameMode_ = FrameMode::Idle;
        frame_.Start(0, 0);
        keptValid_ = false;
        PresentChangeWhole();
        return rec(kErrDeviceLost);
    }
    // Ops can still be waiting here, for example after a Clear issued without any scene.
    const Result drawn = frameMode_ == FrameMode::Deferred ? DrawDeferred() : kOk;
    // Runs before the injected failure is taken. The ops are already in the back buffer, so the
    // frame becomes the kept one even if showing it fails.
    EndFrame(Succeeded(drawn));
    // A present that fails before the back end keeps what changed for the next one.
    if (Result inj = TakeInjected(CallKind::Present); Failed(inj)) return rec(inj);
    // The back end is told which areas to show. Once it has been asked, collecting starts over
    // whatever it returns, and its own error takes precedence over a drawing error.
    Result r = DoPresent(presentChange_);
    presentChange_ = ChangedArea{};
    if (Succeeded(r) && Failed(drawn)) r = drawn;
    // The upload statistics cover one frame and start again here. Presents that returned earlier
    // leave them counting on.
    statTexturesUploaded_ = 0;
    statBytesUploaded_ = 0;
    return rec(r);
}

// Works inside or outside a scene. The area is worked out now, so a later change of viewport or
// scissor does not affect a clear that is still deferred.
Result DeviceCommon::Clear(uint32_t flags, uint32_t argb, float depth) {
    auto rec = [&](Result r) { return Record(CallKind::Clear, 0, flags, argb, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (flags == 0 || (flags & ~(kClearTarget | kClearDepth)) != 0) return rec(kErrInvalidCall);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(depth >= 0.0f && depth <= 1.0f)) return rec(kErrInvalidCall);
    if (lost_) return rec(kErrDeviceLost);
    if (Result inj = TakeInjected(CallKind::Clear); Failed(inj)) return rec(inj);
    const Rect area = ClearArea();
    // Nothing to clear is a success, but it is neither counted nor recorded as an op.
    if (area.right <= area.left || area.bottom <= area.top) return rec(kOk);
    ++issued_.clears;
    return rec(IssueClear(flags, argb, depth, area));
}

// ---------------------------------------------------------------------------------------------
// States.

Result DeviceCommon::SetRenderState(RenderState state, uint32_t value) {
    // The setters share this pattern: thread, arguments, injected failure, store, flag. None of
    // them tests lost_, so states can be set on a lost device, though a successful Reset
    // overwrites them with defaults.
    auto rec = [&](Result r) { return Record(CallKind::SetRenderState, 0, EnumIndex(state), value, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // The range test must come first; it also protects the array index further down.
    if (EnumIndex(state) >= EnumIndex(RenderState::Count) || !IsValidRenderStateValue(state, value)) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetRenderState); Failed(inj)) return rec(inj);
    renderStates_[EnumIndex(state)] = value;
    // Set even when the value is the same as before; the next recorded op then captures the state
    // again.
    stateChanged_ = true;
    return rec(kOk);
}

// An unknown state reads as 0, which the caller cannot tell from a stored 0.
uint32_t DeviceCommon::GetRenderState(RenderState state) const {
    return EnumIndex(state) < EnumIndex(RenderState::Count) ? renderStates_[EnumIndex(state)] : 0;
}

Result DeviceCommon::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    auto rec = [&](Result r) { return Record(CallKind::SetSamplerState, sampler, EnumIndex(state), value, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // Both indices are checked before the value, because the store below uses them unchecked.
    if (sampler >= kMaxStages || EnumIndex(state) >= EnumIndex(SamplerState::Count) || !IsValidSamplerStateValue(state, value))
        return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetSamplerState); Failed(inj)) return rec(inj);
    samplerStates_[sampler][EnumIndex(state)] = value;
    stateChanged_ = true;
    return rec(kOk);
}

uint32_t DeviceCommon::GetSamplerState(uint32_t sampler, SamplerState state) const {
    if (sampler >= kMaxStages || EnumIndex(state) >= EnumIndex(SamplerState::Count)) return 0;
    return samplerStates_[sampler][EnumIndex(state)];
}

Result DeviceCommon::SetStageState(uint32_t stage, StageState state, uint32_t value) {
    auto rec = [&](Result r) { return Record(CallKind::SetStageState, stage, EnumIndex(state), value, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (stage >= kMaxStages || EnumIndex(state) >= EnumIndex(StageState::Count) || !IsValidStageStateValue(state, value))
        return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetStageState); Failed(inj)) return rec(inj);
    stageStates_[stage][EnumIndex(state)] = value;
    stateChanged_ = true;
    return rec(kOk);
}

// As with the other getters there is no thread check, and a stage or state out of range gives 0.
uint32_t DeviceCommon::GetStageState(uint32_t stage, StageState state) const {
    if (stage >= kMaxStages || EnumIndex(state) >= EnumIndex(StageState::Count)) return 0;
    return stageStates_[stage][EnumIndex(state)];
}

Result DeviceCommon::SetTransform(TransformKind kind, const Matrix4& m) {
    auto rec = [&](Result r) { return Record(CallKind::SetTransform, EnumIndex(kind), 0, 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (EnumIndex(kind) >= EnumIndex(TransformKind::Count)) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetTransform); Failed(inj)) return rec(inj);
    transforms_[EnumIndex(kind)] = m;
    stateChanged_ = true;
    return rec(kOk);
}

// On failure out is left as it was.
Result DeviceCommon::GetTransform(TransformKind kind, Matrix4& out) const {
    if (EnumIndex(kind) >= EnumIndex(TransformKind::Count)) return kErrInvalidCall;
    out = transforms_[EnumIndex(kind)];
    return kOk;
}

Result DeviceCommon::SetViewport(const Viewport& vp) {
    auto rec = [&](Result r) { return Record(CallKind::SetViewport, 0, vp.width, vp.height, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // Added in 64 bits so the sum cannot wrap: x 4294967295 with width 2 would give 1 in 32 bits
    // and pass, here it gives 4294967297 and is refused.
    const uint64_t right = uint64_t{vp.x} + vp.width;
    const uint64_t bottom = uint64_t{vp.y} + vp.height;
    if (right > TargetWidth() || bottom > TargetHeight()) return rec(kErrInvalidCall);
    // NaN depths fail these comparisons and are refused. The order of minZ and maxZ is not
    // checked, so a reversed range is accepted.
    if (!(vp.minZ >= 0.0f && vp.minZ <= 1.0f && vp.maxZ >= 0.0f && vp.maxZ <= 1.0f)) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetViewport); Failed(inj)) return rec(inj);
    viewport_ = vp;
    stateChanged_ = true;
    return rec(kOk);
}

Result DeviceCommon::SetScissorRect(const Rect& r) {
    auto rec = [&](Result res) { return Record(CallKind::SetScissorRect, 0, 0, 0, res); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (Result inj = TakeInjected(CallKind::SetScissorRect); Failed(inj)) return rec(inj);
    // Kept as given; an inverted or outside rectangle lets nothing through.
    scissor_ = r;
    stateChanged_ = true;
    return rec(kOk);
}

Result DeviceCommon::SetLight(uint32_t index, const Light& light) {
    auto rec = [&](Result r) { return Record(CallKind::SetLight, index, EnumIndex(light.type), 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // Spot is the highest light type accepted.
    if (index >= kMaxLights || EnumIndex(light.type) > EnumIndex(LightType::Spot)) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetLight); Failed(inj)) return rec(inj);
    lights_[index] = light;
    stateChanged_ = true;
    return rec(kOk);
}

// Enabling is separate from SetLight: a light enabled without having been set uses the Light{}
// values from ResetStates.
Result DeviceCommon::LightEnable(uint32_t index, bool enable) {
    auto rec = [&](Result r) { return Record(CallKind::LightEnable, index, 0, enable ? 1 : 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (index >= kMaxLights) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::LightEnable); Failed(inj)) return rec(inj);
    lightEnabled_[index] = enable;
    stateChanged_ = true;
    return rec(kOk);
}

Result DeviceCommon::SetMaterial(const Material& material) {
    auto rec = [&](Result r) { return Record(CallKind::SetMaterial, 0, 0, 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (Result inj = TakeInjected(CallKind::SetMaterial); Failed(inj)) return rec(inj);
    material_ = material;
    stateChanged_ = true;
    return rec(kOk);
}

Result DeviceCommon::SetToonShading(const ToonShading* params) {
    auto rec = [&](Result r) { return Record(CallKind::SetToonShading, 0, 0, params ? 1 : 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (Result inj = TakeInjected(CallKind::SetToonShading); Failed(inj)) return rec(inj);
    // The parameters are copied, so the caller's struct may go away after the call. Null turns
    // toon shading off.
    if (params)
        toon_ = *params;
    else
        toon_.reset();
    stateChanged_ = true;
    return rec(kOk);
}

// ---------------------------------------------------------------------------------------------
// Textures and targets.

Result DeviceCommon::CheckTextureFormat(Format format, uint32_t usage) const {
    // Usage bits outside this set are refused, as is a format whose pixel size is 0.
    const uint32_t knownUsage = kUsageRenderTarget | kUsageDynamic | kUsageAutoMipmap | kUsageScratch;
    if (BytesPerPixel(format) == 0 || (usage & ~knownUsage) != 0) return kErrInvalidCall;
    const bool rt = (usage & kUsageRenderTarget) != 0;
    if (rt && (usage & kUsageScratch)) return kErrInvalidCall;
    // Targets are drawn into as 32-bit colour only.
    if (rt && format != Format::A8R8G8B8 && format != Format::X8R8G8B8) return kErrNotAvailable;
    return kOk;
}

Result DeviceCommon::CreateTexture(const TextureDesc& desc, TexturePtr& out) {
    // An empty block tells MakeTexture to allocate zeroed memory itself.
    PixelMemory none;
    return MakeTexture(desc, none, out);
}

Result DeviceCommon::CreateTextureFrom(const TextureDesc& desc, PixelMemory& pixels, TexturePtr& out) {
    // Has to be caught here, because MakeTexture takes an empty block as a request for new zeroed
    // memory. On success the texture owns the pixels. The block must hold rows without padding: 64
    // by 32 at 4 bytes per pixel is 256 bytes a row and 8192 in all.
    if (!pixels) {
        out.reset();
        if (OnOwnerThread()) Record(CallKind::CreateTexture, EnumIndex(desc.format), desc.width, desc.height, kErrInvalidCall);
        return kErrInvalidCall;
    }
    return MakeTexture(desc, pixels, out);
}

Result DeviceCommon::MakeTexture(const TextureDesc& desc, PixelMemory& given, TexturePtr& out) {
    // Any thread may create textures: this touches only the new texture and atomics.
    out.reset();
    // Calls from other threads are not recorded, so Record is reached from the owner thread alone
    // here.
    auto rec = [&](Result r) {
        if (OnOwnerThread()) Record(CallKind::CreateTexture, EnumIndex(desc.format), desc.width, desc.height, r);
        return r;
    };
    if (Result r = CheckTextureFormat(desc.format, desc.usage); Failed(r)) return rec(r);
    const uint32_t bpp = BytesPerPixel(desc.format);
    if (desc.width == 0 || desc.height == 0 || desc.width > caps_.maxTextureWidth ||
        desc.height > caps_.maxTextureHeight || desc.width > kMaxTextureSide || desc.height > kMaxTextureSide)
        return rec(kErrInvalidCall);
    // Scratch textures never reach the GPU, so its size demands do not apply to them.
    const bool gpu = (desc.usage & kUsageScratch) == 0;
    // With this cap 256 by 64 passes and 256 by 96 does not.
    if (gpu && caps_.pow2TexturesOnly && !(IsPow2(desc.width) && IsPow2(desc.height))) return rec(kErrInvalidCall);
    if (gpu && caps_.squareTexturesOnly && desc.width != desc.height) return rec(kErrInvalidCall);
    // Multiplied in 64 bits: 65536 by 65536 at 4 bytes is 2^34, which would wrap to 0 in 32 bits.
    // It must precede the pitch and byte sums below.
    if (uint64_t{desc.width} * desc.height * bpp > kMaxTextureBytes) return rec(kErrOutOfVideoMemory);
    if (Result inj = TakeInjected(CallKind::CreateTexture); Failed(inj)) return rec(inj);

    const uint32_t pitch = desc.width * bpp;
    const size_t bytes = static_cast<size_t>(pitch) * desc.height;
    PixelMemory pixels;
    // Noted before the move, since given is empty afterwards and the failure path needs to know
    // where the memory came from.
    const bool adopted = given != nullptr;
    if (adopted) {
        pixels = std::move(given);
    } else {
        pixels.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
        if (!pixels) return rec(kErrOutOfMemory);
        GetPixelTraffic().zeroed += bytes;
    }
    std::shared_ptr<Texture> tex;
    try {
        // std::move is only a cast, so if the allocation fails before the Texture constructor
        // runs, pixels still holds the block and the handler can hand it back.
        tex = std::make_shared<Texture>(desc, std::move(pixels), bytes, pitch);
    } catch (const std::bad_alloc&) {
        // The texture was never made: given memory goes back to the caller.
        if (pixels) given = std::move(pixels);
        return rec(kErrOutOfMemory);
    }
    // The back end goes first; a texture it refuses gets no counters or owner id and never reaches
    // out. Adopted pixels are taken out before tex is destroyed, so the caller gets them back.
    Result r = DoCreateTexture(*tex);
    if (Failed(r)) {
        if (adopted) given = tex->ReleasePixels();
        return rec(r);
    }
    tex->SetCounters(textureCounters_);
    // Ties the texture to this device by id, not by pointer.
    tex->SetOwnerId(id_);
    out = std::move(tex);
    return rec(kOk);
}

Result DeviceCommon::SetTexture(uint32_t stage, const TexturePtr& texture) {
    auto rec = [&](Result r) { return Record(CallKind::SetTexture, stage, 0, texture ? 1 : 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (stage >= kMaxStages) return rec(kErrInvalidCall);
    // Scratch textures have no GPU side, so they cannot be bound to a stage.
    if (!IsOurs(texture) || (texture && (texture->Desc().usage & kUsageScratch))) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetTexture); Failed(inj)) return rec(inj);
    // The stage shares ownership, so a bound texture stays alive when the caller lets go of it.
    textures_[stage] = texture;
    stateChanged_ = true;
    return rec(kOk);
}

Result DeviceCommon::SetRenderTarget(const TexturePtr& target) {
    auto rec = [&](Result r) { return Record(CallKind::SetRenderTarget, 0, 0, target ? 1 : 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (!IsOurs(target) || (target && !target->IsRenderTarget())) return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetRenderTarget); Failed(inj)) return rec(inj);
    // Drawing into a texture the deferred ops may sample: they are drawn first.
    if (target && frameMode_ == FrameMode::Deferred) {
        if (Result drawn = DrawDeferred(); Failed(drawn)) keptValid_ = false;
        frameMode_ = FrameMode::Immediate;
    }
    // The back end switches first: if it refuses, the tracked target, viewport and scissor keep
    // their values.
    Result r = DoSetRenderTarget(target);
    if (Failed(r)) return rec(r);
    renderTarget_ = target;
    // Must follow the assignment of renderTarget_, which TargetWidth and TargetHeight read.
    // Viewport and scissor set earlier are lost on each switch, including the one back to the back
    // buffer.
    viewport_ = Viewport{0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
    scissor_ = Rect{0, 0, static_cast<int32_t>(TargetWidth()), static_cast<int32_t>(TargetHeight())};
    stateChanged_ = true;
    return rec(kOk);
}

Result DeviceCommon::ReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) {
    auto rec = [&](Result r) { return Record(CallKind::ReadPixels, 0, 0, target ? 1 : 0, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (!IsOurs(target) || (target && !target->IsRenderTarget())) return rec(kErrInvalidCall);
    const int64_t w = target ? target->Width() : params_.width;
    const int64_t h = target ? target->Height() : params_.height;
    // The area must be non-empty and lie fully inside the source; it is not clipped to fit.
    if (dst == nullptr || area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top ||
        area.right > w || area.bottom > h)
        return rec(kErrInvalidCall);
    // Four bytes are needed per pixel, so an area 100 wide needs a pitch of at least 400.
    if (uint64_t{dstPitch} < uint64_t(area.right - area.left) * 4) return rec(kErrInvalidCall);
    if (lost_) return rec(kErrDeviceLost);
    if (Result inj = TakeInjected(CallKind::ReadPixels); Failed(inj)) return rec(inj);
    // Deferred ops belong to the back buffer, so they must be drawn before it is read. A texture
    // target needs no such step, since drawing into it is not deferred.
    if (!target && frameMode_ == FrameMode::Deferred) {
        const Result drawn = DrawDeferred();
        frameMode_ = FrameMode::Immediate;
        if (Failed(drawn)) {
            keptValid_ = false;
            return rec(drawn);
        }
    }
    return rec(DoReadPixels(target, area, dst, dstPitch));
}

// ---------------------------------------------------------------------------------------------
// Drawing.

Result DeviceCommon::CheckDraw(PrimitiveType type, const VertexFormat& format, const void* vertices,
                               uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                               bool indexed, DrawCall& call) const {
    // CheckDraw validates the arguments and fills call with them. The vertex and index pointers
    // are borrowed, not copied, so they must stay valid while call is in use.
    if (EnumIndex(type) < EnumIndex(PrimitiveType::PointList) || EnumIndex(type) > EnumIndex(PrimitiveType::TriangleFan)) return kErrInvalidCall;
    // A size of 0 marks flags that give no usable vertex. The stride may be larger than the
    // vertex, but not smaller, or neighbouring vertices would overlap.
    const uint32_t size = VertexSizeOf(format.flags);
    if (size == 0 || format.stride < size) return kErrInvalidCall;
    if (vertexCount > 0 && vertices == nullptr) return kErrInvalidCall;
    if (indexed && indexCount > 0 && indices == nullptr) return kErrInvalidCall;
    if (indexed) {
        // One index too high would read past the vertices: with 4 vertices, index 3 passes and
        // index 4 fails the whole draw. The cost grows with indexCount.
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount) return kErrInvalidCall;
    }
    // The product is taken in 64 bits; exactly 2^31 bytes is still accepted.
    const uint64_t bytes = uint64_t{format.stride} * vertexCount;
    if (bytes > (uint64_t{1} << 31)) return kErrInvalidCall;
    call.type = type;
    call.format = format;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.vertexCount = vertexCount;
    call.indices = indexed ? indices : nullptr;
    call.indexCount = indexed ? indexCount : 0;
    call.primitiveCount = PrimitiveCount(type, indexed ? indexCount : vertexCount);
    if (indexed && vertexCount == 0) call.primitiveCount = 0;
    if (call.primitiveCount > caps_.maxPrimitiveCount) return kErrInvalidCall;
    return kOk;
}

Result DeviceCommon::DrawUser(PrimitiveType type, const VertexFormat& format, const void* vertices,
                              uint32_t vertexCount) {
    // Arguments are checked before lost_, so a bad call gets kErrInvalidCall even on a lost
    // device.
    auto rec = [&](Result r) { return Record(CallKind::DrawUser, 0, EnumIndex(type), vertexCount, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (!inScene_) return rec(kErrInvalidCall);
    DrawCall call;
    if (Result r = CheckDraw(type, format, vertices, vertexCount, nullptr, 0, false, call); Failed(r)) return rec(r);
    if (lost_) return rec(kErrDeviceLost);
    if (Result inj = TakeInjected(CallKind::DrawUser); Failed(inj)) return rec(inj);
    // Too few vertices for one primitive is a success that draws nothing and is not counted.
    if (call.primitiveCount == 0) return rec(kOk);
    ++issued_.draws;
    issued_.primitives += call.primitiveCount;
    return rec(IssueDraw(call));
}

Result DeviceCommon::DrawIndexedUser(PrimitiveType type, const VertexFormat& format, const void* vertices,
                                     uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) {
    // The record carries indexCount in the index field and vertexCount in the value field.
    auto rec = [&](Result r) { return Record(CallKind::DrawIndexedUser, indexCount, EnumIndex(type), vertexCount, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    if (!inScene_) return rec(kErrInvalidCall);
    DrawCall call;
    if (Result r = CheckDraw(type, format, vertices, vertexCount, indices, indexCount, true, call); Failed(r))
        return rec(r);
    if (lost_) return rec(kErrDeviceLost);
    if (Result inj = TakeInjected(CallKind::DrawIndexedUser); Failed(inj)) return rec(inj);
    if (call.primitiveCount == 0) return rec(kOk);
    ++issued_.draws;
    issued_.primitives += call.primitiveCount;
    return rec(IssueDraw(call));
}

// ---------------------------------------------------------------------------------------------
// Frames drawn where they change.

Result DeviceCommon::IssueDraw(const DrawCall& call) {
    // Drawing into a texture bypasses the frame record and reaches the back end at once. The
    // texture is marked as changed because draws that sample it will look different.
    if (renderTarget_) {
        renderTarget_->MarkChanged();
        return DoDraw(call);
    }
    // The order matters: StartFrameOps picks the mode, LimitFrame may still drop it to Plain, and
    // RecordState must come before AddDraw so the op refers to the state it was issued with.
    StartFrameOps();
    LimitFrame();
    if (frameMode_ == FrameMode::Plain) return DoDraw(call);
    RecordState();
    frame_.AddDraw(call);
    // A deferred draw reports success now; an error shows up later, when EndScene, Present or
    // ReadPixels replays it.
    if (frameMode_ != FrameMode::Immediate) return kOk;
    // Immediate ops are recorded as well, so the next frame has a full list to compare with. Their
    // bounds go straight to the area to present, since DrawDeferred has already run for this
    // frame.
    AddPresentChange(frame_.Ops().back().bounds);
    return DoDraw(call);
}

Result DeviceCommon::IssueClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) {
    // Follows the same path as IssueDraw, with an area that Clear has already cut to viewport,
    // scissor and target.
    if (renderTarget_) {
        renderTarget_->MarkChanged();
        return DoClear(flags, argb, depth, area);
    }
    StartFrameOps();
    LimitFrame();
    if (frameMode_ == FrameMode::Plain) return DoClear(flags, argb, depth, area);
    RecordState();
    frame_.AddClear(flags, argb, depth, area);
    if (frameMode_ != FrameMode::Immediate) return kOk;
    AddPresentChange(frame_.Ops().back().bounds);
    return DoClear(flags, argb, depth, area);
}

void DeviceCommon::StartFrameOps() {
    // Chooses the mode at the first back buffer op of a frame; later ops leave it alone.
    if (frameMode_ != FrameMode::Idle) return;
    // Redrawing only the changes relies on the previous pixels still being in the back buffer
    // after a Present, so KeepsBackBuffer must hold.
    if (redrawChangesOnly_ && KeepsBackBuffer()) {
        frameMode_ = FrameMode::Deferred;
        frame_.Start(params_.width, params_.height);
        stateChanged_ = true;
    } else {
        frameMode_ = FrameMode::Plain;
        // Plain ops are not recorded, so there is nothing to tell which part changed.
        PresentChangeWhole();
    }
}

// A frame that never ends (drawn and read back without a Present) or sends far more than a game
// frame is drawn as it comes from here on, and not kept.
void DeviceCommon::LimitFrame() {
    // The limits are 65536 ops or 64 << 20, which is 67108864 bytes. They are tested before the
    // next op is added, so the bytes can end up over the limit by one op.
    constexpr size_t kMaxOps = 65536, kMaxBytes = size_t{64} << 20;
    if (frameMode_ == FrameMode::Plain || (frame_.Ops().size() < kMaxOps && frame_.Bytes() < kMaxBytes)) return;
    // The gathered ops must reach the back buffer before the op that is about to be drawn
    // directly.
    if (frameMode_ == FrameMode::Deferred) (void)DrawDeferred();
    frameMode_ = FrameMode::Plain;
    keptValid_ = false;
    PresentChangeWhole();
}

void DeviceCommon::RecordState() {
    // Draws in a row with nothing changed between them share one captured state, which keeps the
    // record small and lets DrawDeferred skip restoring it.
    bool changed = stateChanged_ || !frame_.HasState();
    if (!changed) {
        // Pixels written into a bound texture change what the next draw shows.
        const DrawState& last = frame_.LastState();
        // An empty stage counts as version 0. One stage that differs is enough, so the loop stops
        // there.
        for (uint32_t s = 0; s < kMaxStages && !changed; ++s)
            changed = (textures_[s] ? textures_[s]->ContentVersion() : 0) != last.textures[s].version;
    }
    if (!changed) return;
    frame_.UseState(CaptureState());
    stateChanged_ = false;
}

// The field list macro expands to one capture per field, copying member name_ into s.name.
// RestoreState uses the same list, so a field added there is both saved and put back.
DrawState DeviceCommon::CaptureState() const {
    DrawState s;
#define QZGPU_CAPTURE_FIELD(deviceType, stateType, name, when) CaptureField(s.name, name##_);
    QZGPU_DRAW_STATE_FIELDS(QZGPU_CAPTURE_FIELD)
#undef QZGPU_CAPTURE_FIELD
    return s;
}

// Writes the members directly, without records, checks or stateChanged_, so a replay does not look
// like calls from the application.
void DeviceCommon::RestoreState(const DrawState& s) {
#define QZGPU_RESTORE_FIELD(deviceType, stateType, name, when) RestoreField(name##_, s.name);
    QZGPU_DRAW_STATE_FIELDS(QZGPU_RESTORE_FIELD)
#undef QZGPU_RESTORE_FIELD
}

// Replays the gathered ops in order, limited to where they differ from the kept frame, and returns
// the first failure. It leaves frameMode_ to the caller, which must change it or the ops would be
// drawn again.
Result DeviceCommon::DrawDeferred() {
    frame_.RefreshTextureVersions();
    ChangedArea area;
    // Without a valid kept frame the back buffer contents are unknown, so all of it is redrawn.
    if (keptValid_)
        area = FindChangedArea(frame_, kept_);
    else
        area.whole = true;
    // The frame matches the last one, so the back buffer already shows it and no draw is sent.
    if (!area.whole && area.rects.empty()) return kOk;
    if (area.whole)
        PresentChangeWhole();
    else
        for (const Rect& rect : area.rects) AddPresentChange(rect);

    // The replay overwrites the state members. The caller may have set states since the last op,
    // so both these and the pending change flag are saved and put back at the end.
    const DrawState live = CaptureState();
    const bool liveChanged = stateChanged_;
    Result first = kOk;
    // Remembers the first failure and lets the remaining ops run.
    auto keep = [&first](Result r) {
        if (Failed(r) && Succeeded(first)) first = r;
    };
    // Outside a scene the replay is a scene of its own (fragment counting brackets scenes).
    const bool ownScene = !inScene_;
    if (ownScene) keep(DoBeginScene());
    const uint32_t scissorTest = EnumIndex(RenderState::ScissorTestEnable);
    // Draws in a row share their state: it is put back (and cut) once for them.
    constexpr uint32_t kNoState = std::numeric_limits<uint32_t>::max();
    uint32_t restored = kNoState;
    // Replays one op, within cut if one is given. Bounds of 0 to 100 and a cut of 80 to 200 on
    // both axes leave 80 to 100; a cut starting at 100 leaves nothing and the op is skipped.
    auto run = [&](const FrameOp& op, const Rect* cut) {
        Rect touched = op.bounds;
        if (cut) {
            touched = Rect{std::max(touched.left, cut->left), std::max(touched.top, cut->top),
                           std::min(touched.right, cut->right), std::min(touched.bottom, cut->bottom)};
            if (touched.right <= touched.left || touched.bottom <= touched.top) return;
        }
        if (op.kind == FrameOpKind::Clear) {
            RestoreState(frame_.StateOf(op));
            // The clear has put back the uncut scissor, so the next draw must restore and cut its
            // state again even if it uses the same one.
            restored = kNoState;
            keep(DoClear(op.clearFlags, op.argb, op.depth, touched));
            return;
        }
        if (op.state != restored) {
            RestoreState(frame_.StateOf(op));
            restored = op.state;
            // The cut is applied through the scissor. If the op had its scissor test on, the two
            // rectangles are intersected; if not, its stored scissor has no effect and the cut
            // replaces it. The test is switched on only after that choice has read it.
            if (cut) {
                scissor_ = renderStates_[scissorTest]
                               ? Rect{std::max(scissor_.left, cut->left), std::max(scissor_.top, cut->top),
                                      std::min(scissor_.right, cut->right), std::min(scissor_.bottom, cut->bottom)}
                               : *cut;
                renderStates_[scissorTest] = 1;
            }
        }
        // Tested for each draw, not just after a restore, because draws sharing the state also
        // share an empty scissor.
        if (cut && (scissor_.right <= scissor_.left || scissor_.bottom <= scissor_.top)) return;
        keep(DoDraw(frame_.CallOf(op)));
    };
    if (area.whole) {
        for (const FrameOp& op : frame_.Ops()) run(op, nullptr);
    } else {
        for (const Rect& rect : area.rects) {
            // The scissor is still cut to the previous rectangle, so the state has to be restored
            // for this one. All ops are run per rectangle, in order, so later ones still cover
            // earlier ones.
            restored = kNoState;
            for (const FrameOp& op : frame_.Ops()) run(op, &rect);
        }
    }
    // The scene opened above is ended even if some ops failed.
    if (ownScene) keep(DoEndScene());
    RestoreState(live);
    stateChanged_ = liveChanged;
    // A draw that failed part way may have left any pixels.
    if (Failed(first)) PresentChangeWhole();
    return first;
}

// Adds an area for the next Present to show. Empty areas are dropped, and once the whole buffer is
// marked, single areas add nothing.
void DeviceCommon::AddPresentChange(const Rect& area) {
    if (presentChange_.whole || area.right <= area.left || area.bottom <= area.top) return;
    // Beyond a few boxes one around them all costs less to show than each on its own.
    std::vector<Rect>& rects = presentChange_.rects;
    if (rects.size() < kMaxChangedRects) {
        rects.push_back(area);
        return;
    }
    // With the list full, 0 to 10 and 90 to 100 become one box from 0 to 100. That box is then the
    // only entry, so the list can grow again.
    Rect all = area;
    for (const Rect& r : rects)
        all = Rect{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                   std::max(all.bottom, r.bottom)};
    rects.assign(1, all);
}

// The single rectangles are dropped because the whole flag covers them.
void DeviceCommon::PresentChangeWhole() {
    presentChange_.whole = true;
    presentChange_.rects.clear();
}

// Finishes the frame at Present: a recorded frame becomes the one the next is compared with,
// provided its ops were drawn without error.
void DeviceCommon::EndFrame(bool drawnWell) {
    switch (frameMode_) {
        // No op reached the back buffer, so the kept frame still describes it and its validity
        // stays as it was.
        case FrameMode::Idle: break;
        case FrameMode::Plain: keptValid_ = false; break;
        case FrameMode::Deferred:
        case FrameMode::Immediate:
            // Swapping avoids copying the ops. frame_ is left with the older frame until
            // StartFrameOps starts it again.
            std::swap(kept_, frame_);
            // The kept frame is used for comparing, not for replay, so it has no need of the
            // textures themselves.
            kept_.DropTextures();
            keptValid_ = drawnWell;
            break;
    }
    frameMode_ = FrameMode::Idle;
}

// ---------------------------------------------------------------------------------------------
// Cursor and statistics.

Result DeviceCommon::SetCursorProperties(uint32_t hotX, uint32_t hotY, const TexturePtr& image) {
    auto rec = [&](Result r) { return Record(CallKind::SetCursorProperties, 0, hotX, hotY, r); };
    if (!OnOwnerThread()) return rec(kErrWrongThread);
    // The null test must come first, as the later ones read the image. The hot spot must lie
    // inside it: for a width of 32, hotX may be 0 to 31.
    if (!image || !IsOurs(image) || image->GetFormat() != Format::A8R8G8B8 || hotX >= image->Width() || hotY >= image->Height())
        return rec(kErrInvalidCall);
    if (Result inj = TakeInjected(CallKind::SetCursorProperties); Failed(inj)) return rec(inj);
    return rec(DoSetCursorProperties(hotX, hotY, *image));
}

void DeviceCommon::SetCursorPosition(int32_t x, int32_t y) {
    if (!OnOwnerThread()) {
        // Coordinates are recorded as unsigned, so an x of -1 appears as 4294967295.
        Record(CallKind::SetCursorPosition, 0, static_cast<uint32_t>(x), static_cast<uint32_t>(y), kErrWrongThread);
        return;
    }
    DoSetCursorPosition(x, y);
    Record(CallKind::SetCursorPosition, 0, static_cast<uint32_t>(x), static_cast<uint32_t>(y), kOk);
}

bool DeviceCommon::ShowCursor(bool show) {
    // The earlier visibility is returned in both cases; on the wrong thread that is the value
    // still in force.
    const bool was = cursorVisible_;
    if (!OnOwnerThread()) {
        Record(CallKind::ShowCursor, 0, 0, show ? 1 : 0, kErrWrongThread);
        return was;
    }
    cursorVisible_ = show;
    DoShowCursor(show);
    Record(CallKind::ShowCursor, 0, 0, show ? 1 : 0, kOk);
    return was;
}

Result DeviceCommon::GetTextureStats(TextureStats& out) const {
    // The upload figures restart when Present reaches the back end, while count and bytes are read
    // from the counters shared with the textures.
    out.bytesUploadedThisFrame = statBytesUploaded_;
    out.texturesUploadedThisFrame = statTexturesUploaded_;
    out.textureCount = textureCounters_->count;
    out.textureBytes = textureCounters_->bytes;
    return kOk;
}

}  // namespace qzgpu
