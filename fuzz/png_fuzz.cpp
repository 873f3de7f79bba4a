// The PNG reader over arbitrary bytes.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return imagefuzz::Run("fuzz.png", data, size,
                          [](const char* name, OC50::TColor32** p, std::uint32_t* w, std::uint32_t* h) {
                              // Starts at a value that is neither 0 nor 1, so a load that succeeds
                              // without setting the flag aborts below. After a failed load the
                              // flag is not looked at.
                              std::uint32_t hasAlpha = 2;
                              const bool ok = OC50::LoadPng(name, p, w, h, &hasAlpha);
                              if (ok && hasAlpha > 1)
                                  std::abort();
                              return ok;
                          });
}
