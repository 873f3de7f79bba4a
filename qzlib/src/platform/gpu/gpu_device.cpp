/*
 * Holds what the device's back ends share: sizes and counts worked out from vertex flags and
 * primitive types, default states and checks of state values, the textures' pixel memory, and the
 * choice of back end by name. The table functions are pure, answer 0 or false for values outside
 * their enums, and can be called from any thread. A texture's pixels travel through Lock and
 * Unlock: a lock hands out the memory, and the unlock of a write lock raises the dirty flag and
 * the content version. The mutex guards the lock state and the dirty flag, while ids, versions and
 * counters are atomics.
 */
#include "platform/gpu/gpu_device.h"

#include "platform/gpu/gl/gpu_device_gl.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace qzgpu {

Matrix4 Matrix4::Identity() {
    // The braces zero all sixteen floats, so only the diagonal is left to set.
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// With row vectors the left matrix acts first: v * (A * B) equals (v * A) * B, so world * view *
// projection is the order for a combined transform. The sum goes into a separate matrix, so an
// operand may also be the one assigned to.
Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Adds up the fields the flags name: position, normal and texture coordinates give 12 + 12 + 8 =
// 32 bytes, as in kFormatLit; a transformed position with colour and coordinates gives 16 + 4 + 8
// = 28, as in kFormatScreen.
uint32_t VertexSizeOf(uint32_t flags) {
    const uint32_t known = kVertexPosition | kVertexPositionRhw | kVertexNormal | kVertexDiffuse | kVertexTex1;
    if (flags & ~known) return 0;
    const bool xyz = (flags & kVertexPosition) != 0;
    const bool rhw = (flags & kVertexPositionRhw) != 0;
    // Equal means neither position or both, and exactly one is required.
    if (xyz == rhw) return 0;
    uint32_t size = xyz ? 12 : 16;
    if (flags & kVertexNormal) size += 12;
    if (flags & kVertexDiffuse) size += 4;
    if (flags & kVertexTex1) size += 8;
    return size;
}

// Integer division drops leftovers: 7 vertices make 2 listed triangles, but 5 in a strip or fan,
// where each vertex after the second adds one.
uint32_t PrimitiveCount(PrimitiveType type, uint32_t count) {
    switch (type) {
        case PrimitiveType::PointList: return count;
        case PrimitiveType::LineList: return count / 2;
        // The count is unsigned, so without the test 0 - 1 would wrap to 4294967295 lines.
        case PrimitiveType::LineStrip: return count >= 2 ? count - 1 : 0;
        case PrimitiveType::TriangleList: return count / 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return count >= 3 ? count - 2 : 0;
    }
    return 0;
}

uint32_t DefaultRenderState(RenderState s) {
    switch (s) {
        case RenderState::DepthEnable: return 1;
        case RenderState::DepthWriteEnable: return 1;
        case RenderState::DepthFunc: return static_cast<uint32_t>(CompareFunc::LessEqual);
        case RenderState::AlphaTestEnable: return 0;
        case RenderState::AlphaRef: return 0;
        case RenderState::AlphaFunc: return static_cast<uint32_t>(CompareFunc::Always);
        case RenderState::AlphaBlendEnable: return 0;
        // One and Zero replace the target's colour with the source's, so switching blending on
        // without setting factors changes nothing in the picture.
        case RenderState::SrcBlend: return static_cast<uint32_t>(BlendFactor::One);
        case RenderState::DestBlend: return static_cast<uint32_t>(BlendFactor::Zero);
        case RenderState::SeparateAlphaBlendEnable: return 0;
        case RenderState::SrcBlendAlpha: return static_cast<uint32_t>(BlendFactor::One);
        case RenderState::DestBlendAlpha: return static_cast<uint32_t>(BlendFactor::Zero);
        case RenderState::CullMode: return static_cast<uint32_t>(CullMode::CounterClockwise);
        case RenderState::ShadeMode: return static_cast<uint32_t>(ShadeMode::Gouraud);
        case RenderState::FillMode: return static_cast<uint32_t>(FillMode::Solid);
        case RenderState::AntialiasedLineEnable: return 0;
        case RenderState::Lighting: return 1;
        case RenderState::Ambient: return 0;
        case RenderState::SpecularEnable: return 0;
        case RenderState::Clipping: return 1;
        case RenderState::ScissorTestEnable: return 0;
        // White with full alpha, which leaves a colour unchanged when modulated with it.
        case RenderState::TextureFactor: return 0xFFFFFFFFu;
        case RenderState::Count: break;
    }
    return 0;
}

uint32_t DefaultSamplerState(SamplerState s) {
    switch (s) {
        case SamplerState::AddressU:
        case SamplerState::AddressV: return static_cast<uint32_t>(TextureAddress::Wrap);
        case SamplerState::MinFilter:
        case SamplerState::MagFilter: return static_cast<uint32_t>(TextureFilter::Point);
        case SamplerState::MipFilter: return static_cast<uint32_t>(TextureFilter::None);
        case SamplerState::Count: break;
    }
    return 0;
}

// By default only stage 0 works: its colour is texture times vertex colour, its alpha the
// texture's alone. Stage 1 is disabled, which ends the chain there.
uint32_t DefaultStageState(uint32_t stage, StageState s) {
    switch (s) {
        case StageState::ColorOp:
            return static_cast<uint32_t>(stage == 0 ? StageOp::Modulate : StageOp::Disable);
        case StageState::AlphaOp:
            return static_cast<uint32_t>(stage == 0 ? StageOp::SelectArg1 : StageOp::Disable);
        case StageState::ColorArg1:
        case StageState::AlphaArg1: return static_cast<uint32_t>(StageArg::Texture);
        case StageState::ColorArg2:
        case StageState::AlphaArg2: return static_cast<uint32_t>(StageArg::Current);
        case StageState::Count: break;
    }
    return 0;
}

bool IsValidRenderStateValue(RenderState s, uint32_t value) {
    // Works for enums that number their values from 0 without gaps and end in Count; a new value
    // must go before Count to be accepted.
    auto below = [value](auto count) { return value < static_cast<uint32_t>(count); };
    switch (s) {
        case RenderState::DepthEnable:
        case RenderState::DepthWriteEnable:
        case RenderState::AlphaTestEnable:
        case RenderState::AlphaBlendEnable:
        case RenderState::SeparateAlphaBlendEnable:
        case RenderState::AntialiasedLineEnable:
        case RenderState::Lighting:
        case RenderState::SpecularEnable:
        case RenderState::Clipping:
        case RenderState::ScissorTestEnable: return value <= 1;
        case RenderState::AlphaRef: return value <= 255;
        case RenderState::DepthFunc:
        case RenderState::AlphaFunc: return below(CompareFunc::Count);
        case RenderState::SrcBlend:
        case RenderState::DestBlend:
        case RenderState::SrcBlendAlpha:
        case RenderState::DestBlendAlpha: return below(BlendFactor::Count);
        case RenderState::CullMode: return below(CullMode::Count);
        case RenderState::ShadeMode: return below(ShadeMode::Count);
        case RenderState::FillMode: return below(FillMode::Count);
        case RenderState::Ambient:
        // Every 32-bit word is a colour, so there is nothing to reject.
        case RenderState::TextureFactor: return true;
        case RenderState::Count: break;
    }
    return false;
}

bool IsValidSamplerStateValue(SamplerState s, uint32_t value) {
    switch (s) {
        case SamplerState::AddressU:
        case SamplerState::AddressV: return value < static_cast<uint32_t>(TextureAddress::Count);
        case SamplerState::MinFilter:
        case SamplerState::MagFilter:
            // None lies below Count too, so a range check would let it through; these two filters
            // must name a real one.
            return value == static_cast<uint32_t>(TextureFilter::Point) ||
                   value == static_cast<uint32_t>(TextureFilter::Linear);
        case SamplerState::MipFilter: return value < static_cast<uint32_t>(TextureFilter::Count);
        case SamplerState::Count: break;
    }
    return false;
}

bool IsValidStageStateValue(StageState s, uint32_t value) {
    switch (s) {
        case StageState::ColorOp:
        case StageState::AlphaOp: return value < static_cast<uint32_t>(StageOp::Count);
        case StageState::ColorArg1:
        case StageState::ColorArg2:
        case StageState::AlphaArg1:
        case StageState::AlphaArg2: return value < static_cast<uint32_t>(StageArg::Count);
        case StageState::Count: break;
    }
    return false;
}

uint32_t BytesPerPixel(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: return 4;
        case Format::R5G6B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4: return 2;
        case Format::Unknown: break;
    }
    return 0;
}

const char* FormatName(Format f) {
    switch (f) {
        case Format::A8R8G8B8: return "A8R8G8B8";
        case Format::X8R8G8B8: return "X8R8G8B8";
        case Format::R5G6B5: return "R5G6B5";
        case Format::A1R5G5B5: return "A1R5G5B5";
        case Format::A4R4G4B4: return "A4R4G4B4";
        case Format::Unknown: break;
    }
    return "Unknown";
}

// ---------------------------------------------------------------------------------------------

PixelTraffic& GetPixelTraffic() {
    static PixelTraffic traffic;
    return traffic;
}

namespace {
// Atomic because textures may be made on several threads at once. Starting at 1 means that 0 is
// not handed out as an id.
std::atomic<uint64_t> gNextTextureId{1};
}

Texture::Texture(const TextureDesc& desc, std::vector<uint8_t>&& pixels, uint32_t pitch)
    : desc_(desc), bytes_(pixels.size()), pitch_(pitch), id_(gNextTextureId.fetch_add(1)) {
    // The pixels are copied because the storage must come from malloc to suit its deleter, which a
    // vector's memory does not. At least one byte is asked for, since malloc(0) may return null
    // and would look like a failure here.
    pixels_.reset(static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes_, 1))));
    if (!pixels_) throw std::bad_alloc();
    if (bytes_ != 0) std::memcpy(pixels_.get(), pixels.data(), bytes_);
}

Texture::Texture(const TextureDesc& desc, PixelMemory&& pixels, size_t bytes, uint32_t pitch)
    : desc_(desc), pixels_(std::move(pixels)), bytes_(bytes), pitch_(pitch), id_(gNextTextureId.fetch_add(1)) {}

Texture::~Texture() {
    // The back end's object goes first, while the pixels and the mutex still exist.
    backend_.reset();
    if (counters_) {
        counters_->count.fetch_sub(1);
        // Takes off the current bytes_, which matches what SetCounters added only if the size has
        // not changed in between; ReleasePixels sets it to 0.
        counters_->bytes.fetch_sub(bytes_);
    }
}

// Meant to be called once per texture, as nothing is taken off counters set earlier.
void Texture::SetCounters(std::shared_ptr<TextureCounters> counters) {
    counters_ = std::move(counters);
    if (counters_) {
        counters_->count.fetch_add(1);
        counters_->bytes.fetch_add(bytes_);
    }
}

Result Texture::Lock(LockMode mode, LockedRect& out) {
    // Cleared first, so that a failed lock leaves a null pointer and not an old one.
    out = LockedRect{};
    if (mode != LockMode::ReadWrite && mode != LockMode::ReadOnly && mode != LockMode::Discard)
        return kErrInvalidCall;
    {
        // The mutex is held only for this early test, which spares a locked texture the read-back.
        // It must be free again before the back end is called, because the back end has to hold it
        // to write the pixels and a std::mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> g(mutex_);
        if (locked_) return kErrAlreadyLocked;
    }
    // A render target's pixels are on the GPU: fetch them before handing them out.
    if (IsRenderTarget() && backend_) {
        Result r = backend_->BeforeRenderTargetLock(*this);
        if (Failed(r)) return r;
    }
    std::lock_guard<std::mutex> g(mutex_);
    // Tested again because another thread may have locked the texture while the mutex was free; of
    // two callers that both passed the first test, one gets the error here.
    if (locked_) return kErrAlreadyLocked;
    locked_ = true;
    // A render target counts as read-only whatever the mode, so its unlock does not mark the
    // memory for upload over what was drawn.
    readOnlyLock_ = mode == LockMode::ReadOnly || IsRenderTarget();
    out.bits = pixels_.get();
    out.pitch = static_cast<int32_t>(pitch_);
    return kOk;
}

Result Texture::Unlock() {
    std::lock_guard<std::mutex> g(mutex_);
    if (!locked_) return kErrNotLocked;
    locked_ = false;
    if (!readOnlyLock_) {
        // The flag asks for an upload and is cleared by whoever does it; the version only grows,
        // so others can compare it with a value they kept.
        dirty_ = true;
        MarkChanged();
    }
    readOnlyLock_ = false;
    return kOk;
}

bool Texture::IsLocked() const {
    std::lock_guard<std::mutex> g(mutex_);
    return locked_;
}

// ---------------------------------------------------------------------------------------------

Result CreateDevice(const std::string& backend, void* sdlWindow, const PresentParams& params,
                    std::unique_ptr<Device>& out) {
    // A device already held in out is destroyed before the new one is made, and out stays empty on
    // failure.
    out.reset();
    if (backend == "null") {
        out = std::make_unique<NullDevice>(params);
        return kOk;
    }
    if (backend == "gl") {
        std::unique_ptr<GlDevice> dev;
        Result r = CreateGlDevice(static_cast<SDL_Window*>(sdlWindow), params, dev);
        if (Succeeded(r)) out = std::move(dev);
        return r;
    }
    // Names must match exactly, so "GL" ends here as well.
    return kErrInvalidCall;
}

}  // namespace qzgpu
