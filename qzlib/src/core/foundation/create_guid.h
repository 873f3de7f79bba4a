#pragma once

#include <cstdint>

namespace OC50 {

// Fills the four words with a new random (version 4) GUID, in the GUID's memory order.
void CreateGuid(std::uint32_t guid[4]);

} // namespace OC50
