#pragma once
// What a back end is handed to draw.
#include "platform/gpu/gpu_device.h"

namespace qzgpu {

// An enumerator as the index it names.
constexpr uint32_t EnumIndex(auto e) { return static_cast<uint32_t>(e); }

// A draw that passed every check, handed to the back end.
struct DrawCall {
    PrimitiveType type = PrimitiveType::TriangleList;
    VertexFormat format;
    const uint8_t* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;  // null for a plain draw
    uint32_t indexCount = 0;
    uint32_t primitiveCount = 0;
};

}  // namespace qzgpu
