/*
 * Streams queued sources into a looping device ring of two halves. Play marks a start as pending;
 * Service then picks the half that is free, has FillBuffer decode into the scratch block, copies
 * that into the ring and carries out the start. Fades move only when SetGroupVolume runs, so it
 * must be called regularly for a fading stop or pause to finish. Public calls nest under one lock
 * (SetVolume calls SetGroupVolume, which may call Stop), so the mutex has to let its own thread in
 * again.
 */
#include "core/sound/TSoundSpooler.h"

#include "core/foundation/log.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundNotification.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

namespace {

constexpr const char* kSourceFile = "TSoundSpooler.cpp";

// Every spooler decodes into this one block, and only the sound thread fills it.
alignas(16) std::uint8_t gSpoolScratch[TSoundSpooler::kBufferSize];

bool Check(qzaudio::Result result, int line) {
    if (qzaudio::Succeeded(result))
        return true;
    WriteSoundError(result, kSourceFile, line);
    return false;
}

} // namespace

TSoundFade::TSoundFade(float duration, float from, float to, bool stopAtEnd, bool pauseAtEnd)
    : m_clock(TClock::Create()), m_duration(duration), m_from(from), m_to(to), m_stopAtEnd(stopAtEnd),
      m_pauseAtEnd(pauseAtEnd) {
    m_clock->Resume();
}

bool TSoundFade::Evaluate(float& value) const {
    const float t = static_cast<float>(m_clock->GetTime()) / 1000.0f;
    // The clock gives milliseconds, the duration is in seconds. Fading 1 to 0 over 2 s, at 500 ms:
    // k = 0.25 and the value is 0.75. The spooler makes fades only with a duration above 0, which
    // keeps the division defined.
    if (t <= m_duration) {
        const float k = t / m_duration;
        value = (1.0f - k) * m_from + k * m_to;
        return true;
    }
    value = m_to;
    return false;
}

// Without a source, a device or a buffer, m_buffer stays null. The methods allow for that, and
// Service then judges the sound's end by the play clock.
TSoundSpooler::TSoundSpooler(std::shared_ptr<TClock> playClock, std::shared_ptr<TSoundDataSource> source,
                             std::shared_ptr<TSound> owner, bool loop)
    : m_loop(loop), m_playClock(std::move(playClock)) {
    TMutexLock lock(&m_lock);
    if (!source)
        return;
    m_queue.push_back({std::move(owner), source});

    qzaudio::BufferFormat format;
    // A negative count becomes 0 here; cast directly, -1 would turn into 4294967295.
    format.channels = static_cast<std::uint32_t>(std::max(source->GetChannels(), 0));
    format.sampleRate = static_cast<std::uint32_t>(std::max(source->GetSampleRate(), 0));
    format.bitsPerSample = 16;

    qzaudio::Device* device = GetDirectSound();
    if (!device) {
        WriteLog("Warning: No DirectSound handle found. No sound device on system?");
        return;
    }
    qzaudio::BufferPtr buffer;
    if (!Check(device->CreateBuffer(format, kBufferSize, buffer), __LINE__))
        return;
    m_buffer = std::move(buffer);
    // Kept for the record only: nothing in the engine waits for these positions.
    if (!Check(m_buffer->SetNotificationPositions({{0, 1}, {kHalfSize, 2}}), __LINE__))
        return;
    m_startPending = true;
}

TSoundSpooler::~TSoundSpooler() {
    TMutexLock lock(&m_lock);
    Stop(0.0f);
    // The device frees the ring only once its mixer can no longer be reading it.
    m_buffer.reset();
}

void TSoundSpooler::SetInstance(std::weak_ptr<TSoundInstance> instance) { m_instance = std::move(instance); }

void TSoundSpooler::Play(bool rewind, float fadeIn) {
    TMutexLock lock(&m_lock);
    m_fade.reset();
    if (fadeIn > 0.0f)
        m_fade = std::make_unique<TSoundFade>(fadeIn, 0.0f, 1.0f, false, false);
    // Applied at once with the last group factor, so a fade-in is already near silence before the
    // ring starts.
    SetGroupVolume(m_groupFactor);
    if (rewind) {
        if (m_buffer)
            StopBuffer();
        m_position = 0;
        m_exhausted = QueuedDuration() == 0.0;
    }
    // The ring is not started here: Service does it once half 1 holds data.
    if (m_buffer && !m_playing) {
        m_startPending = true;
        m_playing = true;
    }
}

void TSoundSpooler::Stop(float fadeOut) {
    TMutexLock lock(&m_lock);
    m_fade.reset();
    if (m_buffer && m_playing) {
        // A fading stop leaves the ring playing and m_done unset; SetGroupVolume calls Stop(0)
        // when the ramp is over.
        if (fadeOut > 0.0f) {
            m_fade = std::make_unique<TSoundFade>(fadeOut, 1.0f, 0.0f, true, false);
        } else {
            StopBuffer();
            m_playing = false;
            m_done = true;
        }
    } else {
        m_done = true;
    }
    m_startPending = true;
}

void TSoundSpooler::Pause(bool pause, float fade) {
    TMutexLock lock(&m_lock);
    m_fade.reset();
    if (pause) {
        // As with Stop, the ring plays on until SetGroupVolume finds the ramp over. A pause never
        // sets m_done, so the sound can be resumed; the fade length is not used on resuming.
        if (fade > 0.0f) {
            m_fade = std::make_unique<TSoundFade>(fade, 1.0f, 0.0f, false, true);
            return;
        }
        if (m_buffer && m_playing) {
            StopBuffer();
            m_playing = false;
        }
        return;
    }
    if (m_buffer) {
        StartBuffer();
        m_playing = true;
    }
}

std::int32_t TSoundSpooler::VolumeToHundredthsDb(float volume) {
    // NaN and negatives are silence; above 1 is full level.
    if (!(volume > 0.0f))
        return qzaudio::kVolumeMin;
    if (volume > 1.0f)
        volume = 1.0f;
    // For 0.25 this is -5000 * 0.75 = -3750. The smallest positive factors come out near -5000, so
    // the step down to kVolumeMin happens only at 0.
    return static_cast<std::int32_t>(-5000.0f * (1.0f - volume));
}

void TSoundSpooler::SetGroupVolume(float groupVolume) {
    TMutexLock lock(&m_lock);
    m_groupFactor = groupVolume;
    float fadeFactor = 1.0f;
    if (m_fade && !m_fade->Evaluate(fadeFactor)) {
        // Both flags are read first, since Stop and Pause destroy the fade that holds them.
        const bool stop = m_fade->StopsAtEnd();
        const bool pause = m_fade->PausesAtEnd();
        if (stop)
            Stop(0.0f);
        else if (pause)
            Pause(true, 0.0f);
        m_fade.reset();
    }
    // The factors multiply: group 0.5, fade 0.5 and own 1 give 0.25. A ramp that has just ended
    // still counts here with its final value.
    const std::int32_t level = VolumeToHundredthsDb(m_groupFactor * fadeFactor * m_ownFactor);
    if (!m_buffer || !RestoreIfLost())
        return;
    Check(m_buffer->SetVolume(level), __LINE__);
}

void TSoundSpooler::SetVolume(float volume) {
    TMutexLock lock(&m_lock);
    if (volume >= 1.0f)
        volume = 1.0f;
    // NaN fails both comparisons in the right way and ends up as 0, so m_ownFactor stays within 0
    // to 1.
    if (!(volume > 0.0f))
        volume = 0.0f;
    m_ownFactor = volume;
    SetGroupVolume(m_groupFactor);
}

bool TSoundSpooler::RestoreIfLost() {
    std::uint32_t status = 0;
    // A status query that fails is logged and counts as not lost. Callers must have checked that
    // m_buffer is set.
    if (!Check(m_buffer->GetStatus(&status), __LINE__) || !(status & qzaudio::kStatusBufferLost))
        return true;
    if (!Check(m_buffer->Restore(), __LINE__)) {
        // A buffer that cannot come back would hold the instance, silent, for ever.
        m_playing = false;
        m_done = true;
        return false;
    }
    // The ring is silent now: refill half 1 at the next service and start it again from there.
    m_lastFilledHalf = 2;
    m_startPending = true;
    return true;
}

void TSoundSpooler::RestartPlayClock() {
    TMutexLock lock(&m_lock);
    if (!m_playClock)
        return;
    m_playClock->Reset();
    m_playClock->Resume();
}

void TSoundSpooler::PausePlayClock(bool pause) {
    TMutexLock lock(&m_lock);
    if (!m_playClock)
        return;
    if (pause)
        m_playClock->Pause();
    else
        m_playClock->Resume();
}

std::uint32_t TSoundSpooler::GetPlayTime() const {
    TMutexLock lock(&m_lock);
    return m_playClock ? m_playClock->GetTime() : 0;
}

bool TSoundSpooler::Service(bool force) {
    TMutexLock lock(&m_lock);
    if (!m_buffer) {
        const double durationMs = QueuedDuration() * 1000.0;
        const bool active = m_playClock && m_playClock->GetTime() <= durationMs;
        // Without a device the clock is the only end a sound has; a loop never ends by itself.
        if (!active && !m_loop)
            m_done = true;
        return active;
    }
    // Paused or stopped: not active, but m_done is left as it is.
    if (!m_playing)
        return false;

    std::uint32_t playCursor = 0xFFFFFFFFu;
    std::uint32_t writeCursor = 0xFFFFFFFFu;
    if (!Check(m_buffer->GetCurrentPosition(&playCursor, &writeCursor), __LINE__)) {
        // With both cursors at the largest value the choice below falls on half 1, as if playback
        // were in the second half.
        playCursor = 0xFFFFFFFFu;
        writeCursor = 0xFFFFFFFFu;
    }

    // The half to fill is the one playback has left. With halves of 262144 bytes, a play cursor at
    // 1000 asks for half 2; play 300000 and write 310000 ask for half 1. With play at 520000 and
    // write wrapped round to 4000, the device is already writing in half 1, so nothing is touched.
    std::int32_t half;
    if (m_startPending || force)
        half = 1;
    else if (playCursor < kHalfSize)
        half = 2;
    else if (writeCursor > kHalfSize)
        half = 1;
    else
        return true;

    // Service runs many times per half; without this test each pass would overwrite the half with
    // later data.
    if (half == m_lastFilledHalf) {
        if (m_startPending) {
            m_startPending = false;
            StartBuffer();
        }
        return true;
    }
    // The end comes one half after the data. If the data runs out in half 1, half 2 is then filled
    // with pure silence and becomes m_endHalf; when half 1 is called for again, playback has
    // entered the silence and everything real has been heard.
    if (m_exhausted && half != m_endHalf && m_endHalf != 0) {
        m_done = true;
        StopBuffer();
        m_playing = false;
        return false;
    }

    m_lastFilledHalf = half;
    std::uint32_t written = 0;
    m_exhausted = !FillBuffer(kHalfSize, gSpoolScratch, written, m_loop);
    if (written == 0)
        m_endHalf = half;

    void* region1 = nullptr;
    void* region2 = nullptr;
    std::uint32_t bytes1 = 0;
    std::uint32_t bytes2 = 0;
    const std::uint32_t offset = half == 1 ? 0 : kHalfSize;
    if (!Check(m_buffer->Lock(offset, kHalfSize, &region1, &bytes1, &region2, &bytes2, 0), __LINE__))
        return false;
    // FillBuffer zeroed the half first, so whatever was not written goes out as silence.
    std::memcpy(region1, gSpoolScratch, bytes1);
    // A locked range may come in two pieces; the second continues where the first left off.
    if (region2)
        std::memcpy(region2, gSpoolScratch + bytes1, bytes2);
    Check(m_buffer->Unlock(region1, bytes1, region2, bytes2), __LINE__);

    // Started only after the copy, so the ring does not begin with stale contents.
    if (m_startPending) {
        m_startPending = false;
        StartBuffer();
    }
    return true;
}

// Fills dest across source borders without a gap: if 100000 bytes end a source, the remaining
// 162144 of a half come from its start again when looping, else from the next queued source.
// Answers false once the queue has run empty.
bool TSoundSpooler::FillBuffer(std::uint32_t size, std::uint8_t* dest, std::uint32_t& written, bool loop) {
    std::memset(dest, 0, size);
    written = 0;
    bool ended = m_queue.empty();
    while (size > 0 && !ended) {
        TSoundDataSource& source = *m_queue.front().source;
        const std::uint64_t length = source.GetLength();
        const bool fromStart = m_position == 0;
        std::uint32_t chunk = size;
        // The sum is 64-bit so that a large position cannot wrap. Reaching the length exactly
        // already ends the source.
        if (static_cast<std::uint64_t>(m_position) + size >= length) {
            chunk = length > m_position ? static_cast<std::uint32_t>(length - m_position) : 0;
            ended = true;
        }
        const std::uint32_t read = chunk ? source.Read(dest + written, m_position, chunk) : 0;
        // A short read counts as the end of the source, whatever length it reported.
        if (read < chunk) {
            chunk = read;
            ended = true;
        }
        m_position += chunk;
        written += chunk;
        size -= chunk;
        if (!ended)
            continue;
        if (loop) {
            // A loop whose source yields nothing from its start would spin here for ever: it
            // stays a silent loop instead.
            if (fromStart && chunk == 0)
                return true;
            ended = false;
            m_position = 0;
        } else {
            // Taken off the queue before PostEnd, which looks at the queue to tell whether another
            // source follows.
            QueuedSource played = std::move(m_queue.front());
            m_queue.pop_front();
            m_position = 0;
            ended = m_queue.empty();
            PostEnd(played);
            // This may be the sound's last reference: it ends on the main thread.
            if (TSoundManager* manager = TSoundManager::GetInstance())
                manager->ReleaseOnMainThread(std::move(played.owner));
        }
    }
    return !ended;
}

void TSoundSpooler::PostEnd(const QueuedSource& played) {
    TSoundManager* manager = TSoundManager::GetInstance();
    if (!m_listener || !manager)
        return;
    // The playing set holds the instance while the sound thread services it, so this reference
    // is never its last.
    std::shared_ptr<TSoundInstance> instance = m_instance.lock();
    if (!instance)
        return;
    TSoundNotification notification;
    notification.instance = instance;
    notification.listener = m_listener;
    // After the last source the notice carries its duration, 1.5 s giving 1500. Otherwise the
    // position stays 0 and the instance passes to the next source's owner.
    if (m_queue.empty()) {
        notification.position = static_cast<std::uint32_t>(played.source->GetDuration() * 1000.0);
    } else {
        manager->SetInstanceOwner(instance, m_queue.front().owner);
    }
    manager->PostNotification(notification);
}

// Counts the front source in full, even when part of it has been played.
double TSoundSpooler::QueuedDuration() const {
    double total = 0.0;
    for (const QueuedSource& queued : m_queue)
        total += queued.source->GetDuration();
    return total;
}

void TSoundSpooler::StopBuffer() { Check(m_buffer->Stop(), __LINE__); }

// Looping makes the cursor wrap from half 2 to half 1; the end is left to Service.
void TSoundSpooler::StartBuffer() { Check(m_buffer->Play(qzaudio::kPlayLooping), __LINE__); }

} // namespace OC50
