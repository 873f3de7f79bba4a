#pragma once
// The mixer both back ends share: it owns the buffers' state under one lock and sums every playing
// buffer into the device's 44.1 kHz stereo 16-bit stream. Back ends differ only in who pulls.
#include "platform/audio/audio_device.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qzaudio {

class MixBuffer;

// Both back ends mix to one format only.
Result CheckPrimaryFormat(const BufferFormat& format);

class Mixer : public std::enable_shared_from_this<Mixer> {
public:
    // probe: asked, outside the lock, whether the device has gone away; may be empty.
    explicit Mixer(std::function<bool()> probe = {});

    Result CreateBuffer(const BufferFormat& format, uint32_t bytes, BufferPtr& out);

    // Writes frames stereo frames. Allocates nothing and holds the lock for one chunk at a time.
    void Mix(int16_t* out, uint32_t frames);

    // Every buffer becomes lost (stopped, lost bit set); Restore brings them back.
    void LoseBuffers();
    // A removed device loses every buffer and refuses Restore and new buffers until it returns.
    void SetRemoved(bool removed);
    bool IsRemoved();

private:
    friend class MixBuffer;
    static constexpr uint32_t kChunkFrames = 512;

    void MixChunk(int16_t* out, uint32_t frames);

    std::mutex m_lock;
    std::vector<MixBuffer*> m_buffers;  // registered while alive; read by the mixer under m_lock
    std::array<float, kChunkFrames * kDeviceChannels> m_accumulator{};
    std::function<bool()> m_probe;
    std::atomic<bool> m_removed{false};
};

} // namespace qzaudio
