#pragma once
// The fragments a draw makes: its triangles' pixel centres inside the drawing area, counted the
// way a rasteriser covers them, so that the device without a driver can say how much a frame
// fills. Lines count a fragment per pixel of their longer side, points one each; a triangle with
// a vertex behind the eye counts none (the 2D frames have none).
#include "platform/gpu/gpu_device_common.h"

namespace qzgpu {

uint64_t CountFragments(const DrawCall& call, const Matrix4& worldViewProjection, const Viewport& viewport,
                        const Rect& area);

}  // namespace qzgpu
