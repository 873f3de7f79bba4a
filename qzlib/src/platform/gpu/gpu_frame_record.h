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
#include <vector>

namespace qzgpu {

// Everything a draw or clear reads from the device's state. Textures are told apart by their id
// and the version of their pixels; the pointers only keep the current frame's textures alive.
struct DrawState {
    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> renderStates{};
    std::array<std::array<uint32_t, static_cast<size_t>(SamplerState::Count)>, kMaxStages> samplerStates{};
    std::array<std::array<uint32_t, static_cast<size_t>(StageState::Count)>, kMaxStages> stageStates{};
    std::array<Matrix4, static_cast<size_t>(TransformKind::Count)> transforms{};
    std::array<Light, kMaxLights> lights{};
    std::array<bool, kMaxLights> lightEnabled{};
    Material material{};
    bool toonOn = false;
    ToonShading toon{};
    std::array<TexturePtr, kMaxStages> textures{};
    std::array<uint64_t, kMaxStages> textureIds{};
    std::array<uint64_t, kMaxStages> textureVersions{};
    Viewport viewport{};
    Rect scissor{};

    // Alike in everything but the pointers.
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

// Where `now` may differ from `before`, the frame the back buffer holds: disjoint rectangles, or
// `whole` when the frames cannot be compared or the change covers most of the target.
struct ChangedArea {
    bool whole = false;
    std::vector<Rect> rects;
};

ChangedArea FindChangedArea(const FrameRecord& now, const FrameRecord& before);

// The target pixels a draw can touch under `state` on a target of this size (the whole clip area
// when its vertices cannot be placed).
Rect DrawBounds(const DrawCall& call, const DrawState& state, uint32_t targetWidth, uint32_t targetHeight);

}  // namespace qzgpu
