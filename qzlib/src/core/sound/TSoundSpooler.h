#pragma once

// Streams one playing sound into a device buffer: a ring of two halves, each refilled from the
// data source by the sound thread once the play cursor has moved into the other half, with the
// instance's volume, fades, pause and end detection.

#include "core/foundation/TClock.h"
#include "core/foundation/TMutex.h"
#include "core/sound/TSoundDataSource.h"
#include "platform/audio/audio_device.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace OC50 {

class TSound;
class TSoundInstance;
class TSoundListener;

// A linear volume ramp on its own clock; it advances only when the volume is applied.
class TSoundFade {
public:
    TSoundFade(float duration, float from, float to, bool stopAtEnd, bool pauseAtEnd);

    // value = the ramp at the clock's time; false once the ramp is over (value = to).
    bool Evaluate(float& value) const;

    bool StopsAtEnd() const { return m_stopAtEnd; }
    bool PausesAtEnd() const { return m_pauseAtEnd; }
    TClock& GetClock() const { return *m_clock; }

private:
    std::shared_ptr<TClock> m_clock;
    float m_duration;
    float m_from;
    float m_to;
    bool m_stopAtEnd;
    bool m_pauseAtEnd;
};

class TSoundSpooler {
public:
    static constexpr std::uint32_t kBufferSize = 524288;
    static constexpr std::uint32_t kHalfSize = kBufferSize / 2;

    TSoundSpooler(std::shared_ptr<TClock> playClock, std::shared_ptr<TSoundDataSource> source,
                  std::shared_ptr<TSound> owner, bool loop);
    virtual ~TSoundSpooler();

    TSoundSpooler(const TSoundSpooler&) = delete;
    TSoundSpooler& operator=(const TSoundSpooler&) = delete;

    void SetInstance(std::weak_ptr<TSoundInstance> instance);

    void Play(bool rewind, float fadeIn);
    void Stop(float fadeOut);
    void Pause(bool pause, float fade);
    // Also advances the fade and gives a lost buffer its memory back.
    void SetGroupVolume(float groupVolume);
    void SetVolume(float volume);
    // Sound thread: refills the half the cursors call for. Answers whether the sound is active.
    bool Service(bool force);

    bool IsDone() const { return m_done.load(); }

    // The play clock, which Service reads on the sound thread: only touched under the lock.
    // Time 0 and running.
    void RestartPlayClock();
    void PausePlayClock(bool pause);
    std::uint32_t GetPlayTime() const;

    // The device level for a factor: -10000 for silence, else linear from -5000 to 0.
    static std::int32_t VolumeToHundredthsDb(float volume);

    // State views for the sound manager's diagnostics and the tests.
    qzaudio::Buffer* GetBuffer() const { return m_buffer.get(); }
    TSoundFade* GetFade() const { return m_fade.get(); }
    bool IsPlaying() const { return m_playing; }
    bool IsStartPending() const { return m_startPending; }
    bool IsExhausted() const { return m_exhausted; }
    std::int32_t GetLastFilledHalf() const { return m_lastFilledHalf; }
    std::int32_t GetEndHalf() const { return m_endHalf; }

private:
    struct QueuedSource {
        std::shared_ptr<TSound> owner;
        std::shared_ptr<TSoundDataSource> source;
    };

    bool FillBuffer(std::uint32_t size, std::uint8_t* dest, std::uint32_t& written, bool loop);
    // Tells the listener that a source has played out, when one is attached.
    void PostEnd(const QueuedSource& played);
    double QueuedDuration() const;
    // False when the buffer was lost and could not be restored: the spooler has then ended.
    bool RestoreIfLost();
    void StopBuffer();
    void StartBuffer();

    std::deque<QueuedSource> m_queue;
    std::uint32_t m_position = 0;
    TSoundListener* m_listener = nullptr;  // nothing in the engine attaches one, so no end is posted
    std::weak_ptr<TSoundInstance> m_instance;
    float m_groupFactor = 1.0f;
    float m_ownFactor = 1.0f;
    std::unique_ptr<TSoundFade> m_fade;
    std::int32_t m_lastFilledHalf = 2;
    std::int32_t m_endHalf = 0;
    qzaudio::BufferPtr m_buffer;
    bool m_startPending = false;
    bool m_playing = false;
    std::atomic<bool> m_done{false};
    bool m_loop = false;
    bool m_exhausted = false;
    mutable TMutex m_lock;
    std::shared_ptr<TClock> m_playClock;
};

} // namespace OC50
