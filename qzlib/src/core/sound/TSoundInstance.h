#pragma once

// One playing occurrence of a sound: its own device buffer (spooler), play clock, pause, volume
// and loop state. Always held by shared pointers: the caller's and the sound manager's.

#include "core/foundation/TString.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace OC50 {

class TClock;
class TSound;
class TSoundSpooler;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    // Made by TSound::Play only.
    TSoundInstance(std::shared_ptr<TSound> owner, bool loop);
    virtual ~TSoundInstance();

    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    void Start(float fadeIn);
    void Stop(float fadeOut);
    void Pause(bool pause, float fade);
    void SetSystemPause(bool pause);

    // Own volume, clamped to 0..1 by the spooler; the group part comes from the sound manager.
    void SetVolume(float volume);
    void SetGroupVolume(float volume);

    // Sound thread: refills the buffer.
    bool Service();

    bool IsLooping() const { return m_loop.load(); }
    std::int32_t GetGroup() const;
    // Also called on the sound thread: stops an owner-less grouped or looping instance.
    bool IsDonePlaying();
    std::shared_ptr<TSound> GetOwner() const;

    void AttachToSpooler();

    // The notification path: takes a new owner; answers the strong reference it replaced.
    std::shared_ptr<TSound> SetOwner(std::shared_ptr<TSound> owner, bool weak);

    // Milliseconds played, under the spooler's lock (the sound thread reads the clock too).
    std::uint32_t GetPlayTime() const;

    // Diagnostics and tests; the clock unlocked, for tests that run the sound thread's pass
    // themselves.
    const std::shared_ptr<TClock>& GetPlayClock() const { return m_playClock; }
    TSoundSpooler* GetSpooler() const { return m_spooler.get(); }
    bool IsUserPaused() const { return m_userPause.load(); }
    bool IsSystemPaused() const { return m_systemPause.load(); }
    bool IsStopping() const { return m_stopping.load(); }

private:
    // Written by the main thread, and "stopping" also by the sound thread through IsDonePlaying.
    std::atomic<bool> m_userPause{false};
    std::atomic<bool> m_systemPause{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_loop{false};
    std::int32_t m_group = 0;
    std::shared_ptr<TClock> m_playClock;
    std::weak_ptr<TSound> m_ownerWeak;
    TString m_debugName;
    std::shared_ptr<TSound> m_ownerStrong;
    std::unique_ptr<TSoundSpooler> m_spooler;
};

} // namespace OC50
