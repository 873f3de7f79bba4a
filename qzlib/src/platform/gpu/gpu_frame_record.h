#pragma once
// A frame's draws and clears, kept so that the next frame draws only where it differs.
//
// A back buffer that keeps its pixels from one frame to the next already holds the frame it
// showed. The device records a frame's clears and draws with the state each one read, and at
// Present compares them with the frame the back buffer holds: ops alike in both frames, in the same
// order, are paired; what is left, and the primitives that moved inside a paired draw, mark the
// changed area. Only that area is drawn again, every op cut to it by the scissor. A pixel outside
// it is touched by the same ops in the same order in both frames, so it already holds what drawing
// the whole frame would give it.
#include "platform/gpu/gpu_draw_call.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace qzgpu {

// A texture stage as a draw reads it: textures are told apart by their id and the version of their
// pixels; the pointer only keeps the current frame's texture alive.
struct StageTexture {
    TexturePtr texture;
    uint64_t id = 0;
    uint64_t version = 0;
};

using RenderStateValues = std::array<uint32_t, static_cast<size_t>(RenderState::Count)>;
using SamplerStateValues = std::array<std::array<uint32_t, static_cast<size_t>(SamplerState::Count)>, kMaxStages>;
using StageStateValues = std::array<std::array<uint32_t, static_cast<size_t>(StageState::Count)>, kMaxStages>;
using TransformSet = std::array<Matrix4, static_cast<size_t>(TransformKind::Count)>;
using LightSet = std::array<Light, kMaxLights>;
using LightSwitches = std::array<bool, kMaxLights>;
using StageTexturePointers = std::array<TexturePtr, kMaxStages>;
using StageTextures = std::array<StageTexture, kMaxStages>;

// The device state a draw or clear reads: one row per field, with its type in the device, its type
// in a DrawState, its name (the device's member adds "_") and when two states must agree on it (`s`
// is the state compared). The device's members, DrawState, its capture, restore and comparison are
// all made from this list, so a field added here is kept and compared everywhere.
#define QZGPU_DRAW_STATE_FIELDS(X)                                                                 \
    X(RenderStateValues, RenderStateValues, renderStates, true)                                   \
    X(SamplerStateValues, SamplerStateValues, samplerStates, true)                                \
    X(StageStateValues, StageStateValues, stageStates, true)                                      \
    X(TransformSet, TransformSet, transforms, true)                                               \
    X(LightSet, LightSet, lights, true)                                                           \
    X(LightSwitches, LightSwitches, lightEnabled, true)                                           \
    X(Material, Material, material, true)                                                         \
    X(std::optional<ToonShading>, std::optional<ToonShading>, toon, true)                         \
    X(StageTexturePointers, StageTextures, textures, true)                                        \
    X(Viewport, Viewport, viewport, true)                                                         \
    X(Rect, Rect, scissor, s.renderStates[EnumIndex(RenderState::ScissorTestEnable)] != 0)

// A field of the device state as a DrawState holds it, and back.
template <class T>
void CaptureField(T& to, const T& from) {
    to = from;
}
inline void CaptureField(StageTextures& to, const StageTexturePointers& from) {
    for (size_t i = 0; i < from.size(); ++i)
        to[i] = StageTexture{from[i], from[i] ? from[i]->Id() : 0, from[i] ? from[i]->ContentVersion() : 0};
}
template <class T>
void RestoreField(T& to, const T& from) {
    to = from;
}
inline void RestoreField(StageTexturePointers& to, const StageTextures& from) {
    for (size_t i = 0; i < from.size(); ++i)
        if (to[i] != from[i].texture) to[i] = from[i].texture;
}

// Everything a draw or clear reads from the device's state.
struct DrawState {
#define QZGPU_DRAW_STATE_MEMBER(deviceType, stateType, name, when) stateType name{};
    QZGPU_DRAW_STATE_FIELDS(QZGPU_DRAW_STATE_MEMBER)
#undef QZGPU_DRAW_STATE_MEMBER

    // Alike in every field of the list while it counts (textures by id and version).
    bool SameAs(const DrawState& o) const;
};

enum class FrameOpKind : uint8_t { Clear, Draw };

struct FrameOp {
    FrameOpKind kind = FrameOpKind::Draw;
    uint32_t state = 0;  // index into FrameRecord::states
    // A clear.
    uint32_t clearFlags = 0;
    uint32_t argb = 0;
    float depth = 0;
    // A draw: its vertices and indices are in the record's arrays.
    PrimitiveType type = PrimitiveType::TriangleList;
    VertexFormat format;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t primitiveCount = 0;
    size_t vertexOffset = 0;
    size_t indexOffset = 0;
    uint64_t hash = 0;
    // The target pixels the op can touch (a clear: its area), cut to the target and the scissor.
    Rect bounds{};
};

class FrameRecord {
public:
    // Starts an empty frame for a target of this size.
    void Start(uint32_t targetWidth, uint32_t targetHeight);
    bool Empty() const { return ops_.empty(); }
    // Memory the recorded vertices, indices and states take.
    size_t Bytes() const {
        return vertices_.size() + indices_.size() * sizeof(uint16_t) + states_.size() * sizeof(DrawState);
    }
    uint32_t TargetWidth() const { return width_; }
    uint32_t TargetHeight() const { return height_; }

    // The state the next ops read (the caller gives a new one only when its state changed).
    void UseState(DrawState&& state);
    bool HasState() const { return !states_.empty(); }
    const DrawState& LastState() const { return states_.back(); }
    void AddClear(uint32_t flags, uint32_t argb, float depth, const Rect& area);
    void AddDraw(const DrawCall& call);

    const std::vector<FrameOp>& Ops() const { return ops_; }
    const DrawState& StateOf(const FrameOp& op) const { return states_[op.state]; }
    size_t StateCount() const { return states_.size(); }
    // The op as the back end draws it (pointing into this record).
    DrawCall CallOf(const FrameOp& op) const;

    // Texture versions read again, for pixels changed after the op was recorded: the back end
    // draws what the texture holds now.
    void RefreshTextureVersions();
    // Lets the textures go (a kept frame needs only their ids and versions).
    void DropTextures();

private:
    uint32_t width_ = 0, height_ = 0;
    std::vector<FrameOp> ops_;
    std::vector<DrawState> states_;
    std::vector<uint8_t> vertices_;
    std::vector<uint16_t> indices_;
};

// A present shows at most this many boxes apart; past them one box round them all.
constexpr size_t kMaxChangedRects = 16;

// Where `now` may differ from `before`, the frame the back buffer holds: disjoint rectangles (at
// most kMaxChangedRects), or `whole` when the frames cannot be compared or the change covers most
// of the target.
struct ChangedArea {
    bool whole = false;
    std::vector<Rect> rects;
};

ChangedArea FindChangedArea(const FrameRecord& now, const FrameRecord& before);

// The target pixels a draw can touch under `state` on a target of this size (the whole clip area
// when its vertices cannot be placed).
Rect DrawBounds(const DrawCall& call, const DrawState& state, uint32_t targetWidth, uint32_t targetHeight);

}  // namespace qzgpu
