/*
 * Plays rings of 16-bit PCM by resampling them to the device rate and summing them into one stereo
 * stream. A writer fills a staging copy through Lock, Unlock copies it into the ring, and Mix
 * later reads the ring, scales it, adds it to a float accumulator and clips the sum. The mixer
 * lists its buffers by raw pointer while each buffer shares ownership of the mixer, so the lock
 * outlives the last buffer and a dying buffer must take itself off the list. One non-recursive
 * mutex in the mixer guards the changing state of all buffers, so nothing that takes it may be
 * called while it is held.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qzaudio {

namespace {

// 16 MiB. A buffer takes twice its size in memory, once for the ring and once for the staging
// copy.
constexpr uint32_t kMaxBufferBytes = 16u << 20;

// Hundredths of a decibel to a linear factor; the bottom of the range is silence.
float Attenuation(int32_t hundredthsDb) {
    if (hundredthsDb <= kVolumeMin)
        return 0.0f;
    // 2000 is 20 dB per factor of ten, times 100 hundredths: -600 gives 10^-0.3, about 0.501, and
    // 0 gives exactly 1.
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

int16_t Clip(float v) {
    // The range tests come before the cast because converting an out-of-range float to int16_t is
    // undefined.
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // Rounds to nearest with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<int16_t>(std::floor(v + 0.5f));
}

int16_t SampleAt(const uint8_t* ring, uint32_t frame, uint32_t channel, uint32_t channels) {
    int16_t s;
    // The ring is raw bytes, so memcpy avoids aliasing and alignment trouble. Stereo frame 3,
    // channel 1 is read at byte (3 * 2 + 1) * 2 = 14.
    std::memcpy(&s, ring + (static_cast<size_t>(frame) * channels + channel) * 2, 2);
    return s;
}

} // namespace

class MixBuffer final : public Buffer {
public:
    // Expects a format and size that Mixer::CreateBuffer has checked, so the division into frames
    // is exact. The mixer does not see the buffer until CreateBuffer registers it.
    MixBuffer(std::shared_ptr<Mixer> mixer, const BufferFormat& format, uint32_t bytes)
        : m_mixer(std::move(mixer)), m_format(format), m_size(bytes), m_frames(bytes / format.BlockAlign()),
          m_ring(bytes, 0), m_staging(bytes, 0), m_frequency(format.sampleRate) {
        UpdateGains();
        UpdateStep();
    }

    ~MixBuffer() override {
        // Unregistering waits for a mix in progress, so the callback never reads freed memory.
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        auto& list = m_mixer->m_buffers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    Result Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                uint32_t* bytes2, uint32_t flags) override {
        if (!region1 || !bytes1)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (m_lost)
            return kErrBufferLost;
        if (m_locked)
            return kErrAlreadyLocked;
        // The whole-buffer flag wins when both flags are set, and the caller's offset is ignored
        // under either one.
        if (flags & kLockEntireBuffer) {
            offset = 0;
            bytes = m_size;
        } else if (flags & kLockFromWriteCursor) {
            offset = WriteCursor();
        }
        if (offset >= m_size || bytes == 0 || bytes > m_size)
            return kErrInvalidParam;
        // Splits the request at the end of the ring: with 1000 bytes, offset 900 and a request for
        // 200, n1 is 100 and n2 is the 100 bytes at the start.
        const uint32_t n1 = std::min(bytes, m_size - offset);
        const uint32_t n2 = bytes - n1;
        // Refused before m_locked is set, so a caller that cannot take the wrapped part is not
        // left holding a lock.
        if (n2 > 0 && (!region2 || !bytes2))
            return kErrInvalidParam;
        // Staging mirrors the ring's offsets and is never resized, so the pointers handed out stay
        // valid after the mutex is released.
        std::memcpy(m_staging.data() + offset, m_ring.data() + offset, n1);
        std::memcpy(m_staging.data(), m_ring.data(), n2);
        m_locked = true;
        m_lockOffset = offset;
        m_lockBytes1 = n1;
        m_lockBytes2 = n2;
        *region1 = m_staging.data() + offset;
        *bytes1 = n1;
        if (region2)
            *region2 = n2 ? m_staging.data() : nullptr;
        if (bytes2)
            *bytes2 = n2;
        return kOk;
    }

    Result Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) override {
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (!m_locked)
            return kErrNotLocked;
        // The lock ends even if the checks below fail, so after a refused Unlock the written data
        // is dropped and the caller must Lock again.
        m_locked = false;
        // The pointers must be the ones Lock returned, but the counts may be smaller; bytes beyond
        // them never reach the ring.
        const bool firstOk = region1 == m_staging.data() + m_lockOffset && bytes1 <= m_lockBytes1;
        const bool secondOk = bytes2 == 0 || (region2 == m_staging.data() && bytes2 <= m_lockBytes2);
        if (!firstOk || !secondOk)
            return kErrInvalidParam;
        // A buffer lost while locked keeps its silence: Restore is what gives it memory again.
        if (m_lost)
            return kErrBufferLost;
        std::memcpy(m_ring.data() + m_lockOffset, m_staging.data() + m_lockOffset, bytes1);
        std::memcpy(m_ring.data(), m_staging.data(), bytes2);
        return kOk;
    }

    Result Play(uint32_t flags) override {
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (m_lost)
            return kErrBufferLost;
        // Starts from the current position without rewinding; on a buffer already playing, only
        // the looping choice can change.
        m_playing = true;
        m_looping = (flags & kPlayLooping) != 0;
        return kOk;
    }

    Result Stop() override {
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        m_playing = false;
        return kOk;
    }

    Result GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) override {
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (playCursor)
            *playCursor = PlayCursor();
        if (writeCursor)
            *writeCursor = WriteCursor();
        return kOk;
    }

    Result SetCurrentPosition(uint32_t playCursor) override {
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (playCursor >= m_size)
            return kErrInvalidParam;
        // Rounds down to a whole frame and clears the fraction: in a stereo buffer, byte 10
        // becomes frame 2, which reads back as byte 8.
        m_position = static_cast<uint64_t>(playCursor / m_format.BlockAlign()) << 32;
        return kOk;
    }

    Result SetVolume(int32_t volume) override {
        if (volume < kVolumeMin || volume > kVolumeMax)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        m_volume = volume;
        UpdateGains();
        return kOk;
    }

    Result GetVolume(int32_t* volume) override {
        if (!volume)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        *volume = m_volume;
        return kOk;
    }

    Result SetPan(int32_t pan) override {
        if (pan < kPanLeft || pan > kPanRight)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        m_pan = pan;
        UpdateGains();
        return kOk;
    }

    Result GetPan(int32_t* pan) override {
        if (!pan)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        *pan = m_pan;
        return kOk;
    }

    Result SetFrequency(uint32_t frequency) override {
        // Must come before the range check, which would refuse 0.
        if (frequency == kFrequencyOriginal)
            frequency = m_format.sampleRate;
        if (frequency < kFrequencyMin || frequency > kFrequencyMax)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        m_frequency = frequency;
        UpdateStep();
        return kOk;
    }

    Result GetFrequency(uint32_t* frequency) override {
        if (!frequency)
            return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        *frequency = m_frequency;
        return kOk;
    }

    Result SetNotificationPositions(const std::vector<NotifyPosition>& positions) override {
        for (const NotifyPosition& p : positions)
            if (p.offset != kNotifyOffsetStop && p.offset >= m_size)
                return kErrInvalidParam;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (m_playing)
            return kErrInvalidCall;
        m_notify = positions;
        return kOk;
    }

    std::vector<NotifyPosition> GetNotificationPositions() override {
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        return m_notify;
    }

    Result GetStatus(uint32_t* status) override {
        if (!status)
            return kErrInvalidParam;
        // Must run before the lock is taken: on finding the device gone, IsRemoved takes the same
        // mutex to mark the buffers, which would deadlock.
        m_mixer->IsRemoved();  // a device that went away loses its buffers before they answer
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        if (m_lost)
            *status = kStatusBufferLost;
        else
            *status = (m_playing ? kStatusPlaying : 0u) | (m_playing && m_looping ? kStatusLooping : 0u);
        return kOk;
    }

    Result Restore() override {
        if (m_mixer->IsRemoved())
            return kErrBufferLost;
        std::lock_guard<std::mutex> guard(m_mixer->m_lock);
        // A buffer that was not lost keeps its contents, its position and its playing state.
        if (!m_lost)
            return kOk;
        m_lost = false;
        m_playing = false;
        m_position = 0;
        std::fill(m_ring.begin(), m_ring.end(), 0);
        return kOk;
    }

    uint32_t GetSize() const override { return m_size; }
    BufferFormat GetFormat() const override { return m_format; }

    // Under the mixer's lock.
    void MarkLost() {
        // The ring and the position are left alone here; Restore resets them.
        m_lost = true;
        m_playing = false;
    }

    // Under the mixer's lock: adds this buffer's next frames into acc (stereo floats).
    void MixInto(float* acc, uint32_t frames) {
        if (!m_playing || m_lost)
            return;
        const uint32_t channels = m_format.channels;
        const uint8_t* ring = m_ring.data();
        const float gainLeft = m_gainLeft;
        const float gainRight = m_gainRight;
        for (uint32_t n = 0; n < frames; ++n) {
            // The high 32 bits are the source frame and the low 32 bits how far playback is
            // towards the next one, scaled to 0..1.
            const uint32_t frame = static_cast<uint32_t>(m_position >> 32);
            const float frac = static_cast<float>(m_position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            uint32_t next = frame + 1;
            bool nextSilent = false;
            // After the last frame a looping buffer blends into frame 0, while a one-shot buffer
            // blends into silence so it does not pick up its own beginning.
            if (next == m_frames) {
                next = 0;
                nextSilent = !m_looping;
            }
            float left = 0.0f;
            float right = 0.0f;
            for (uint32_t c = 0; c < channels; ++c) {
                const float a = SampleAt(ring, frame, c, channels);
                const float b = nextSilent ? 0.0f : static_cast<float>(SampleAt(ring, next, c, channels));
                // Linear interpolation: a = 100, b = 200 and frac = 0.25 give 125.
                const float s = a + (b - a) * frac;
                if (c == 0)
                    left = s;
                right = s;  // a mono buffer feeds both sides
            }
            acc[2 * n] += left * gainLeft;
            acc[2 * n + 1] += right * gainRight;
            m_position += m_step;
            if ((m_position >> 32) >= m_frames) {
                if (m_looping) {
                    m_position -= static_cast<uint64_t>(m_frames) << 32;
                } else {
                    // A one-shot buffer that runs out rewinds, unlike Stop, so the next Play
                    // starts at the beginning. Returning early leaves the rest of the chunk as the
                    // other buffers made it.
                    m_playing = false;
                    m_position = 0;
                    return;
                }
            }
        }
    }

private:
    uint32_t PlayCursor() const { return static_cast<uint32_t>(m_position >> 32) * m_format.BlockAlign(); }

    uint32_t WriteCursor() const {
        // Source frames played in the latency time, rounded up: 44100 Hz gives 441 and 22050 Hz
        // gives 221 rather than 220.5.
        const uint64_t latencyFrames = (static_cast<uint64_t>(m_frequency) * kWriteLatencyMs + 999) / 1000;
        // m_size is a whole number of frames, so the wrapped result still falls on a frame
        // boundary.
        return static_cast<uint32_t>((PlayCursor() + latencyFrames * m_format.BlockAlign()) % m_size);
    }

    // Run after each change of volume or pan, so the mixing loop needs no pow. Pan only weakens
    // the opposite side: at full volume, pan 1000 gives left about 0.316 and right 1.
    void UpdateGains() {
        const float volume = Attenuation(m_volume);
        m_gainLeft = volume * (m_pan > 0 ? Attenuation(-m_pan) : 1.0f);
        m_gainRight = volume * (m_pan < 0 ? Attenuation(m_pan) : 1.0f);
    }

    // Source frames to advance per output frame, in 32.32 fixed point: 22050 Hz gives 0x80000000,
    // half a frame. The widening to 64 bits must come before the shift.
    void UpdateStep() { m_step = (static_cast<uint64_t>(m_frequency) << 32) / kDeviceRate; }

    // Shared so that the destructor can still take the lock after the device has gone.
    std::shared_ptr<Mixer> m_mixer;
    const BufferFormat m_format;
    const uint32_t m_size;
    const uint32_t m_frames;
    std::vector<uint8_t> m_ring;     // what the mixer plays
    std::vector<uint8_t> m_staging;  // what a lock hands out, written back on unlock
    std::vector<NotifyPosition> m_notify;
    uint64_t m_position = 0;  // frames, 32.32 fixed point
    uint64_t m_step = 0;
    uint32_t m_frequency;
    int32_t m_volume = kVolumeMax;
    int32_t m_pan = 0;
    float m_gainLeft = 1.0f;
    float m_gainRight = 1.0f;
    bool m_playing = false;
    bool m_looping = false;
    bool m_lost = false;
    bool m_locked = false;
    // Where the open lock starts and how long its two regions are; meaningful only while m_locked
    // is set.
    uint32_t m_lockOffset = 0;
    uint32_t m_lockBytes1 = 0;
    uint32_t m_lockBytes2 = 0;
};

Result CheckPrimaryFormat(const BufferFormat& format) {
    return format.channels == kDeviceChannels && format.sampleRate == kDeviceRate && format.bitsPerSample == 16
               ? kOk
               : kErrBadFormat;
}

Mixer::Mixer(std::function<bool()> probe) : m_probe(std::move(probe)) {}

// The mixer must itself be owned by a shared_ptr, because shared_from_this hands each buffer its
// share. On failure out is left empty.
Result Mixer::CreateBuffer(const BufferFormat& format, uint32_t bytes, BufferPtr& out) {
    out.reset();
    if ((format.channels != 1 && format.channels != 2) || format.bitsPerSample != 16 ||
        format.sampleRate < kFrequencyMin || format.sampleRate > kFrequencyMax)
        return kErrBadFormat;
    // Relies on the format check above: zero channels would make BlockAlign zero and this a
    // division by zero.
    if (bytes == 0 || bytes % format.BlockAlign() != 0 || bytes > kMaxBufferBytes)
        return kErrInvalidParam;
    if (IsRemoved())
        return kErrNoDriver;
    auto buffer = std::make_shared<MixBuffer>(shared_from_this(), format, bytes);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_buffers.push_back(buffer.get());
    }
    out = std::move(buffer);
    return kOk;
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
    while (frames > 0) {
        // A request for 1024 frames takes two passes of 512, and other threads can get the lock
        // between them.
        const uint32_t chunk = std::min(frames, kChunkFrames);
        MixChunk(out, chunk);
        out += static_cast<size_t>(chunk) * kDeviceChannels;
        frames -= chunk;
    }
}

// frames must not exceed kChunkFrames, the accumulator's capacity. Clipping waits until all
// buffers are summed, so a loud sum that a later buffer cancels is not distorted.
void Mixer::MixChunk(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::fill(m_accumulator.begin(), m_accumulator.begin() + frames * kDeviceChannels, 0.0f);
    for (MixBuffer* buffer : m_buffers)
        buffer->MixInto(m_accumulator.data(), frames);
    for (uint32_t i = 0; i < frames * kDeviceChannels; ++i)
        out[i] = Clip(m_accumulator[i]);
}

void Mixer::LoseBuffers() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (MixBuffer* buffer : m_buffers)
        buffer->MarkLost();
}

// Passing false only clears the flag; buffers already lost stay lost until each is restored.
void Mixer::SetRemoved(bool removed) {
    m_removed = removed;
    if (removed)
        LoseBuffers();
}

// Once the probe reports the device gone, the answer sticks and the probe is not asked again until
// SetRemoved(false). Callers must not hold m_lock.
bool Mixer::IsRemoved() {
    if (m_removed)
        return true;
    if (m_probe && m_probe()) {
        SetRemoved(true);
        return true;
    }
    return false;
}

} // namespace qzaudio
