// The JPEG reader over arbitrary bytes.
#include "image_fuzz.h"

// Passes LoadJpeg to the shared runner, which aborts if success comes without pixels or failure
// leaves some behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return imagefuzz::Run("fuzz.jpg", data, size, [](const char* name, OC50::TColor32** p, std::uint32_t* w,
                                                     std::uint32_t* h) { return OC50::LoadJpeg(name, p, w, h); });
}
