#pragma once
// The SDL2 back end: one SDL audio device at 44.1 kHz stereo 16-bit whose callback runs the mixer.
// SDL_AUDIODRIVER picks the driver ("dummy" discards, "disk" writes SDL_DISKAUDIOFILE).
#include "platform/audio/audio_device.h"

#include <memory>

namespace qzaudio {

// kErrNoDriver when SDL has no working audio driver or device.
Result CreateSdlDevice(std::unique_ptr<Device>& out);

} // namespace qzaudio
