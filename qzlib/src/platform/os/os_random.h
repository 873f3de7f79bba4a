#pragma once
#include <cstddef>

namespace qzos {

// Fills the buffer with bytes from the kernel's random source; answers false when no source
// could deliver them all.
bool FillRandom(void* buffer, std::size_t size);

} // namespace qzos
