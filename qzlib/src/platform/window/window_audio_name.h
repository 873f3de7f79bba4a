#pragma once
// The name of the default sound output, for the hardware report.
#include <string>

namespace qzwin {

// The system's name of the first sound output device; empty when there is none or the sound
// system cannot start. Starts and stops the sound system's device list; main thread only.
std::string AudioOutputName();

} // namespace qzwin
