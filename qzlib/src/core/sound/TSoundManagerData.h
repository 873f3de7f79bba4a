#pragma once

// The sound device for the lifetime of the sound manager, and the process-wide view of it that
// the spoolers read.

#include "platform/audio/audio_device.h"

#include <memory>

namespace OC50 {

// The device while a TSoundManagerData holds one; null before, after, and when none could be made.
qzaudio::Device* GetDirectSound();

// Logs "DX Error: ..." for a failed device call and keeps its text as the last error text.
void WriteSoundError(qzaudio::Result result, const char* file, int line);

class TSoundManagerData {
public:
    // backend: "sdl" for the running engine, "manual" where a test drives the mix.
    explicit TSoundManagerData(const char* backend = "sdl");
    ~TSoundManagerData();

    TSoundManagerData(const TSoundManagerData&) = delete;
    TSoundManagerData& operator=(const TSoundManagerData&) = delete;

    qzaudio::Device* GetDevice() const { return m_device.get(); }

private:
    std::unique_ptr<qzaudio::Device> m_device;
};

} // namespace OC50
