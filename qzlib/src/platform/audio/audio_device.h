#pragma once
// The sound device the engine plays through: one device mixing to 44.1 kHz stereo 16-bit, and
// secondary buffers of 16-bit PCM at their own rate and channel count, each a ring the engine
// writes through Lock/Unlock while the device plays it looping or once. Back ends: "sdl" (an SDL2
// audio device whose callback mixes) and "manual" (a test pulls frames; nothing moves otherwise).
//
// Threads: every call may come from any thread. The mixer reads a buffer only under the device's
// lock; Lock hands out a copy of the regions that Unlock writes back, so a writer never races the
// mixer and the lock is held only for the copies.
#include "platform/error_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qzaudio {

// Results: 32-bit codes, negative on failure, logged as one hex number.
using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kErrInvalidParam = static_cast<Result>(0x8A5A0001u);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8A5A0002u);
constexpr Result kErrBufferLost = static_cast<Result>(0x8A5A0003u);
constexpr Result kErrNoDriver = static_cast<Result>(0x8A5A0004u);
constexpr Result kErrBadFormat = static_cast<Result>(0x8A5A0005u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8A5A0006u);
constexpr Result kErrAlreadyLocked = static_cast<Result>(0x8A5A0007u);
constexpr Result kErrNotLocked = static_cast<Result>(0x8A5A0008u);

inline bool Failed(Result r) { return r < 0; }
inline bool Succeeded(Result r) { return r >= 0; }

// Every code's name ("BUFFERLOST") and description, for the engine's log line.
qzplatform::ErrorTable Errors();
// "UNKNOWN_ERROR" for codes not in the table.
inline const char* ErrorName(Result r) { return qzplatform::ErrorName(Errors(), r); }

// The device's own mix format.
constexpr uint32_t kDeviceRate = 44100;
constexpr uint32_t kDeviceChannels = 2;

// Volume and pan in hundredths of a decibel of attenuation.
constexpr int32_t kVolumeMin = -10000;  // silence
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;    // right side silent
constexpr int32_t kPanRight = 10000;    // left side silent
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;
constexpr uint32_t kFrequencyOriginal = 0;

// Play flags.
constexpr uint32_t kPlayLooping = 1;
// Lock flags.
constexpr uint32_t kLockFromWriteCursor = 1;
constexpr uint32_t kLockEntireBuffer = 2;
// Status bits.
constexpr uint32_t kStatusPlaying = 1;
constexpr uint32_t kStatusBufferLost = 2;
constexpr uint32_t kStatusLooping = 4;

// A notification offset meaning "when the buffer stops".
constexpr uint32_t kNotifyOffsetStop = 0xFFFFFFFFu;

// How far the write cursor runs ahead of the play cursor.
constexpr uint32_t kWriteLatencyMs = 10;

struct BufferFormat {
    uint32_t channels = 2;         // 1 or 2
    uint32_t sampleRate = 44100;   // frames per second, kFrequencyMin..kFrequencyMax
    uint32_t bitsPerSample = 16;   // 16 only
    uint32_t BlockAlign() const { return channels * bitsPerSample / 8; }
};

// Kept on the buffer; nothing waits on them, so they only record what the engine asked for.
struct NotifyPosition {
    uint32_t offset = 0;
    int32_t eventId = 0;
};

class Buffer {
public:
    virtual ~Buffer() = default;

    // Up to two regions of the ring from offset (or the write cursor) on: the second is the part
    // that wraps to the start, or null. The bytes read as the ring held them; one lock at a time.
    virtual Result Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                        uint32_t* bytes2, uint32_t flags) = 0;
    // Writes back the first bytes1 and bytes2 bytes of the regions of the last lock.
    virtual Result Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) = 0;

    virtual Result Play(uint32_t flags) = 0;
    // Stops; the play cursor stays where it is.
    virtual Result Stop() = 0;
    virtual Result GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) = 0;
    virtual Result SetCurrentPosition(uint32_t playCursor) = 0;

    virtual Result SetVolume(int32_t volume) = 0;
    virtual Result GetVolume(int32_t* volume) = 0;
    virtual Result SetPan(int32_t pan) = 0;
    virtual Result GetPan(int32_t* pan) = 0;
    // kFrequencyOriginal goes back to the format's rate.
    virtual Result SetFrequency(uint32_t frequency) = 0;
    virtual Result GetFrequency(uint32_t* frequency) = 0;

    // Only while stopped.
    virtual Result SetNotificationPositions(const std::vector<NotifyPosition>& positions) = 0;
    virtual std::vector<NotifyPosition> GetNotificationPositions() = 0;

    virtual Result GetStatus(uint32_t* status) = 0;
    // Gives a lost buffer back its memory: stopped, cursor 0, silent until written. Fails while
    // the device is gone.
    virtual Result Restore() = 0;

    virtual uint32_t GetSize() const = 0;
    virtual BufferFormat GetFormat() const = 0;
};

using BufferPtr = std::shared_ptr<Buffer>;

class Device {
public:
    virtual ~Device() = default;

    virtual const char* GetBackendName() const = 0;
    // bytes: a whole number of frames, at least one.
    virtual Result CreateBuffer(const BufferFormat& format, uint32_t bytes, BufferPtr& out) = 0;
    // The mix format: only 44.1 kHz stereo 16-bit is accepted.
    virtual Result SetPrimaryFormat(const BufferFormat& format) = 0;
};

// backend: "sdl" or "manual". On failure out is empty.
Result CreateDevice(const std::string& backend, std::unique_ptr<Device>& out);

} // namespace qzaudio
