#pragma once
// The back end for tests: nothing plays until Pull asks for frames, so cursors and output are
// exact and repeatable.
#include "platform/audio/audio_device.h"

#include <memory>

namespace qzaudio {

class Mixer;

class ManualDevice final : public Device {
public:
    ManualDevice();
    ~ManualDevice() override;

    const char* GetBackendName() const override { return "manual"; }
    Result CreateBuffer(const BufferFormat& format, uint32_t bytes, BufferPtr& out) override;
    Result SetPrimaryFormat(const BufferFormat& format) override;

    // Mixes frames stereo frames into out and moves every playing buffer on by them.
    void Pull(int16_t* out, uint32_t frames);
    // What a system event does to a real device: every buffer is lost and must be restored.
    void LoseBuffers();
    // A removed device: buffers lost, Restore and new buffers refused until it comes back.
    void SetRemoved(bool removed);

private:
    std::shared_ptr<Mixer> m_mixer;
};

} // namespace qzaudio
