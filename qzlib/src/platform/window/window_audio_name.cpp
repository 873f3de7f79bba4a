/*
 * Asks SDL for playback device 0, copying the name before the audio subsystem is released, as SDL
 * owns the text.
 */
#include "platform/window/window_audio_name.h"

#include <SDL.h>

namespace qzwin {

std::string AudioOutputName() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return std::string();
    std::string name;
    if (SDL_GetNumAudioDevices(0) > 0) {
        if (const char* text = SDL_GetAudioDeviceName(0, 0))
            name = text;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return name;
}

} // namespace qzwin
