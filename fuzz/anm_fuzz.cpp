// Animation descriptions in the binary ".anm" form from arbitrary bytes: counts and text lengths
// are checked against the bytes left, a file cut inside a record fails the read.
#include "anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReadAnimationDescription(data, size, ".anm");
}
