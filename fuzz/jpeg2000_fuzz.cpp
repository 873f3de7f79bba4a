// The JPEG 2000 reader over arbitrary bytes (JP2 files and bare code streams).
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return imagefuzz::Run("fuzz.jp2", data, size,
                          [](const char* name, OC50::TColor32** p, std::uint32_t* w, std::uint32_t* h) {
                              std::uint32_t hasAlpha = 0;
                              return OC50::LoadJpeg2000(name, p, w, h, &hasAlpha);
                          });
}
