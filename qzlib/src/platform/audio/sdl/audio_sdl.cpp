#include "platform/audio/sdl/audio_sdl.h"

#include "platform/audio/audio_mixer.h"

#include <SDL.h>

#include <atomic>

namespace qzaudio {

namespace {

constexpr Uint16 kCallbackFrames = 1024;

class SdlDevice final : public Device {
public:
    SdlDevice(SDL_AudioDeviceID id, std::shared_ptr<Mixer> mixer) : m_id(id), m_mixer(std::move(mixer)) {}

    ~SdlDevice() override {
        // Closing waits for a callback in progress; buffers still held elsewhere stay valid but lost.
        m_mixer->SetRemoved(true);
        SDL_CloseAudioDevice(m_id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* GetBackendName() const override { return "sdl"; }

    Result CreateBuffer(const BufferFormat& format, uint32_t bytes, BufferPtr& out) override {
        return m_mixer->CreateBuffer(format, bytes, out);
    }

    Result SetPrimaryFormat(const BufferFormat& format) override { return CheckPrimaryFormat(format); }

    static void Callback(void* userdata, Uint8* stream, int len) {
        // The device holds the mixer until the device is closed, so the pointer outlives every call.
        static_cast<Mixer*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / (2 * kDeviceChannels));
    }

private:
    SDL_AudioDeviceID m_id;
    std::shared_ptr<Mixer> m_mixer;
};

} // namespace

Result CreateSdlDevice(std::unique_ptr<Device>& out) {
    out.reset();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kErrNoDriver;
    // The device id is known only after opening; the probe reads it through a shared cell.
    auto id = std::make_shared<std::atomic<SDL_AudioDeviceID>>(0);
    auto mixer = std::make_shared<Mixer>([id] {
        const SDL_AudioDeviceID dev = id->load();
        return dev != 0 && SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_STOPPED;
    });
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kDeviceRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kDeviceChannels);
    want.samples = kCallbackFrames;
    want.callback = &SdlDevice::Callback;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return kErrNoDriver;
    }
    id->store(dev);
    auto device = std::make_unique<SdlDevice>(dev, mixer);
    SDL_PauseAudioDevice(dev, 0);
    out = std::move(device);
    return kOk;
}

} // namespace qzaudio
