// Animation descriptions in the XML form from arbitrary bytes: missing parts fail the read with
// a log line, odd numbers and transforms read as numbers, nothing reads outside what was given.
#include "anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReadAnimationDescription(data, size, ".xml");
}
