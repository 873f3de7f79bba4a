#pragma once
// Shared by the image reader harnesses: the input as a memory file, read by one reader; a
// buffer that comes back must be as large as the answered size says.
#include "core/foundation/file_map.h"
#include "core/render/image_codecs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace imagefuzz {

template <typename Reader>
int Run(const char* name, const std::uint8_t* data, std::size_t size, Reader read) {
    if (size > (1u << 20))
        return 0;
    static const std::uint8_t empty = 0;
    OC50::RegisterMemoryFile(name, size ? data : &empty, static_cast<unsigned>(size));
    OC50::TColor32* pixels = nullptr;
    std::uint32_t width = 0, height = 0;
    if (read(name, &pixels, &width, &height)) {
        if (!pixels || !OC50::ImageSizeAllowed(width, height))
            std::abort();
        // The last pixel: the address checker sees a buffer shorter than the size.
        volatile std::uint32_t last = pixels[std::size_t{width} * height - 1].argb;
        (void)last;
    } else if (pixels) {
        std::abort();
    }
    OC50::FreeImagePixels(pixels, name);
    return 0;
}

} // namespace imagefuzz
