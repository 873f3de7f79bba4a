/*
 * A device that draws nothing: it keeps the back buffer in memory, carries out colour clears and
 * pixel reads on it, and records the calls and draws it is given so that they can be asked about
 * later. A clear of the whole back buffer is only noted in wholeClear_, and SettleBackBuffer
 * writes it out before a partial clear or a read needs real pixels. Draws leave the pixels alone;
 * DoDraw copies their data and adds to the counters, which run on until ClearRecord.
 */
#include "platform/gpu/null/gpu_device_null.h"

#include "platform/gpu/null/fragment_count.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qzgpu {

namespace {

// Packs the three values into one map key: state in the low 32 bits, index from bit 32, kind from
// bit 48. Index 2 with state 5 gives 0x200000005 below the kind. An index has to stay under 65536,
// or it would run into the kind's bits.
uint64_t StateKey(CallKind kind, uint32_t index, uint32_t state) {
    return (uint64_t{static_cast<uint32_t>(kind)} << 48) | (uint64_t{index} << 32) | state;
}

class NullTextureBackend : public TextureBackend {
public:
    Result BeforeRenderTargetLock(Texture&) override { return kOk; }
};

}  // namespace

// Runs as an argument to the base constructor, before the device's members exist, so it must not
// read them. The stage and light limits come from the same constants that size the state arrays.
Caps NullDevice::MakeCaps() {
    Caps c;
    c.maxPrimitiveCount = 0xFFFFF;
    c.maxTextureWidth = 8192;
    c.maxTextureHeight = 8192;
    c.maxTextureStages = kMaxStages;
    c.maxLights = kMaxLights;
    c.maxMultisamples = 8;
    c.adapterDescription = "Null device";
    c.pixelShaderVersion = 0xFFFF0200u;
    c.vertexShaderVersion = 0xFFFE0200u;
    return c;
}

NullDevice::NullDevice(const PresentParams& params) : DeviceCommon(params, MakeCaps()) {
    // A constructor has no Result to return, so a back buffer that cannot be allocated is reported
    // as a lost device.
    if (Failed(DoReset(params))) InjectDeviceLoss(0);
}

NullDevice::~NullDevice() = default;

Result NullDevice::CheckTextureFormat(Format format, uint32_t usage) const {
    // Formats on the refused list fail here whatever the common check would say.
    for (Format refused : refusedFormats_)
        if (refused == format) return kErrNotAvailable;
    return DeviceCommon::CheckTextureFormat(format, usage);
}

Result NullDevice::DoReset(const PresentParams& params) {
    // A clear still pending belongs to the old buffer; left in place, it would later be painted
    // over the new one.
    wholeClear_.reset();
    try {
        // The width is widened first so that the product is not computed in 32 bits. A reset
        // leaves every pixel opaque black.
        backBuffer_.assign(static_cast<size_t>(params.width) * params.height, 0xFF000000u);
    } catch (const std::bad_alloc&) {
        // An empty buffer is what SettleBackBuffer checks for before it writes.
        backBuffer_.clear();
        return kErrOutOfMemory;
    }
    return kOk;
}

void NullDevice::OnCall(const RecordedCall& call) {
    // A limit of 0 keeps no log, but the counters below still run.
    if (callLimit_ == 0) {
        calls_.clear();
    } else {
        // A full log is cut to its newest half in one go, so the costly erase at the front does
        // not happen on every call. With a limit of 1000, the 1001st call drops 500 entries and
        // the log then holds 501.
        if (calls_.size() >= callLimit_)
            calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(calls_.size() - callLimit_ / 2));
        calls_.push_back(call);
    }
    ++callCounts_[static_cast<size_t>(call.kind)];
    // A failed call counts as a call but not as a state set.
    if (Failed(call.result)) return;
    switch (call.kind) {
        case CallKind::SetRenderState:
        case CallKind::SetSamplerState:
        case CallKind::SetStageState: ++stateSets_[StateKey(call.kind, call.index, call.state)]; break;
        default: break;
    }
}

uint32_t NullDevice::CallCount(CallKind kind) const {
    const auto i = static_cast<size_t>(kind);
    // A kind outside the table reads as 0 rather than past its end.
    return i < callCounts_.size() ? callCounts_[i] : 0;
}

uint32_t NullDevice::RenderStateSets(RenderState state) const {
    auto it = stateSets_.find(StateKey(CallKind::SetRenderState, 0, static_cast<uint32_t>(state)));
    return it == stateSets_.end() ? 0 : it->second;
}

uint32_t NullDevice::SamplerStateSets(uint32_t sampler, SamplerState state) const {
    auto it = stateSets_.find(StateKey(CallKind::SetSamplerState, sampler, static_cast<uint32_t>(state)));
    return it == stateSets_.end() ? 0 : it->second;
}

uint32_t NullDevice::StageStateSets(uint32_t stage, StageState state) const {
    auto it = stateSets_.find(StateKey(CallKind::SetStageState, stage, static_cast<uint32_t>(state)));
    return it == stateSets_.end() ? 0 : it->second;
}

uint32_t NullDevice::DrawCount(PrimitiveType type) const {
    const auto i = static_cast<size_t>(type);
    return i < drawsByType_.size() ? drawsByType_[i] : 0;
}

void NullDevice::ClearRecord() {
    calls_.clear();
    callCounts_.fill(0);
    stateSets_.clear();
    draws_ = 0;
    drawsByType_.fill(0);
    primitives_ = 0;
    // Reset together with the two arrays below, since its pointers lead into them.
    lastDraw_ = DrawCall{};
    lastVertices_.clear();
    lastIndices_.clear();
    lastDrawTextures_.fill(nullptr);
}

Result NullDevice::DoClear(uint32_t flags, uint32_t argb, float, const Rect& area) {
    // Only colour is stored here, so a clear of anything else succeeds with nothing to do.
    if (!(flags & kClearTarget)) return kOk;
    if (renderTarget_) {
        Texture& t = *renderTarget_;
        // Held until the last row is filled, as the pixels are written through a raw pointer.
        std::lock_guard<std::mutex> g(t.Mutex());
        uint8_t* base = t.MutablePixelsLocked();
        for (int32_t y = area.top; y < area.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * t.Pitch());
            std::fill(row + area.left, row + area.right, argb);
        }
        return kOk;
    }
    // Must come before the partial clear, where a negative width would turn into a huge count.
    if (area.top >= area.bottom || area.left >= area.right) return kOk;
    if (area.left == 0 && area.top == 0 && static_cast<uint32_t>(area.right) == params_.width &&
        static_cast<uint32_t>(area.bottom) == params_.height) {
        // Replaces any earlier pending colour, so repeated whole clears cost no pixel writes.
        wholeClear_ = argb;
        return kOk;
    }
    // The pending clear came first and has to be written first: a blue box cleared after a whole
    // red clear would otherwise be lost when the red is written.
    SettleBackBuffer();
    // One row filled, then copied.
    const size_t w = params_.width;
    uint32_t* first = backBuffer_.data() + static_cast<size_t>(area.top) * w + area.left;
    const size_t count = static_cast<size_t>(area.right - area.left);
    std::fill(first, first + count, argb);
    for (int32_t y = area.top + 1; y < area.bottom; ++y)
        std::memcpy(first + static_cast<size_t>(y - area.top) * w, first, count * sizeof(uint32_t));
    return kOk;
}

void NullDevice::SettleBackBuffer() {
    if (!wholeClear_) return;
    const uint32_t argb = *wholeClear_;
    // Dropped before the empty check, so the colour does not linger when there is no buffer to
    // fill.
    wholeClear_.reset();
    if (backBuffer_.empty()) return;
    const size_t w = params_.width;
    std::fill(backBuffer_.begin(), backBuffer_.begin() + static_cast<std::ptrdiff_t>(w), argb);
    // Copies the first row down. At 640 by 480, start runs from 640 to 306560, which makes 479
    // copies. The width cannot be 0 here, as the buffer would then be empty.
    for (size_t start = w; start < backBuffer_.size(); start += w)
        std::memcpy(backBuffer_.data() + start, backBuffer_.data(), w * sizeof(uint32_t));
}

Result NullDevice::DoCreateTexture(Texture& texture) {
    texture.SetBackend(std::make_unique<NullTextureBackend>());
    return kOk;
}

Result NullDevice::DoSetRenderTarget(const TexturePtr&) { return kOk; }

// Copies area to dst with its top left corner at the start, four bytes a pixel and dstPitch bytes
// from row to row. The area is not clipped here, so it must lie inside the source.
Result NullDevice::DoReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) {
    auto* out = static_cast<uint8_t*>(dst);
    const size_t rowBytes = static_cast<size_t>(area.right - area.left) * 4;
    if (target) {
        std::lock_guard<std::mutex> g(target->Mutex());
        const bool opaque = target->GetFormat() == Format::X8R8G8B8;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const uint8_t* src = target->PixelsLocked() + static_cast<size_t>(y) * target->Pitch() + area.left * 4;
            auto* row = out + static_cast<size_t>(y - area.top) * dstPitch;
            std::memcpy(row, src, rowBytes);
            // This format has no alpha, so its fourth byte is set to 0xFF and readers see opaque
            // pixels.
            if (opaque)
                for (size_t i = 3; i < rowBytes; i += 4) row[i] = 0xFF;
        }
        return kOk;
    }
    // Without this, a read straight after a whole clear would return the older pixels.
    SettleBackBuffer();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - area.top) * dstPitch);
        for (int32_t x = area.left; x < area.right; ++x)
            row[x - area.left] = backBuffer_[static_cast<size_t>(y) * params_.width + x] | 0xFF000000u;
    }
    return kOk;
}

Result NullDevice::DoDraw(const DrawCall& call) {
    ++draws_;
    ++drawsByType_[static_cast<size_t>(call.type)];
    primitives_ += call.primitiveCount;
    lastDraw_ = call;
    // The caller's arrays need only last for this call, so they are copied and lastDraw_ is
    // pointed at the copies below.
    lastVertices_.assign(call.vertices, call.vertices + size_t{call.format.stride} * call.vertexCount);
    if (call.indices)
        lastIndices_.assign(call.indices, call.indices + call.indexCount);
    else
        lastIndices_.clear();
    lastDraw_.vertices = lastVertices_.data();
    // Stays null for a draw without indices, which is how the two kinds are told apart.
    lastDraw_.indices = call.indices ? lastIndices_.data() : nullptr;
    lastDrawTextures_ = textures_;
    if (fragmentCounting_) {
        // World comes first because ToScreen multiplies a row vector from the left.
        const Matrix4 wvp = transforms_[EnumIndex(TransformKind::World)] * transforms_[EnumIndex(TransformKind::View)] *
                            transforms_[EnumIndex(TransformKind::Projection)];
        issued_.fragments += CountFragments(call, wvp, viewport_, ClearArea());
    }
    return kOk;
}

Result NullDevice::DoSetCursorProperties(uint32_t hotX, uint32_t hotY, Texture& image) {
    cursor_.hotX = hotX;
    cursor_.hotY = hotY;
    // Only the image's size is kept, not its pixels.
    cursor_.width = image.Width();
    cursor_.height = image.Height();
    return kOk;
}

void NullDevice::DoSetCursorPosition(int32_t x, int32_t y) {
    cursor_.x = x;
    cursor_.y = y;
}

void NullDevice::DoShowCursor(bool show) { cursor_.visible = show; }

}  // namespace qzgpu
