#pragma once
// A Collada "sampler2D" as the reader keeps it: the texture it samples and the filter and address
// modes an effect drawing with it takes.
#include <cstdint>
#include <memory>

namespace OC50 {

class TTexture;

struct TDaeSampler {
    std::shared_ptr<TTexture> texture;
    // 0 nearest, 1 linear.
    int32_t filter = -1;
    // Address modes for u and v: 0 clamp, 1 wrap, 2 mirror.
    int32_t wrapS = -1;
    int32_t wrapT = -1;
};

// The filter and the address mode a Collada name stands for.
int32_t DaeFilterFromName(const char* name);
int32_t DaeWrapFromName(const char* name);

}  // namespace OC50
