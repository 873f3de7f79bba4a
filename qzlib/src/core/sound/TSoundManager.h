#pragma once

// The one sound singleton: the device, the playing instances with their master and group
// volumes, the system pause, the end-of-sound notifications for the main thread, and the sound
// thread that services the instances.

#include "core/foundation/TMutex.h"
#include "core/sound/TSoundNotification.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace OC50 {

class TSound;
class TSoundInstance;
class TSoundManagerData;
class TSoundThread;

class TSoundManager {
public:
    static TSoundManager* GetInstance();

    // backend: "sdl" for the running engine, "manual" for tests. startThread false leaves the
    // servicing to whoever calls Update (tests).
    explicit TSoundManager(const char* backend = "sdl", bool startThread = true);
    virtual ~TSoundManager();

    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    bool Init();

    // Volumes are stored unclamped; the instance clamps its level.
    void SetMasterVolume(float volume);
    void SetGroupVolume(std::int32_t group, float volume);
    // -1 answers the master volume alone. Main thread.
    float GetVolume(std::int32_t group) const;
    float GetEffectiveVolume(std::int32_t group);
    void ApplyVolumes();

    void AddInstance(std::shared_ptr<TSoundInstance> instance);
    // -1 stops every group.
    void StopGroup(std::int32_t group);
    void PauseAll(bool pause);
    bool IsSystemPaused() const { return m_systemPause.load(); }

    // Sound thread: drops finished instances, applies volumes and fades, refills buffers.
    void Update();
    // Main thread, every frame: lets go of what the sound thread finished, delivers notifications
    // every second frame.
    void OnFrame();

    void PostNotification(const TSoundNotification& notification);
    void DeliverNotifications();
    void SetInstanceOwner(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> owner);
    // Keeps a sound reference until the main thread's next OnFrame, so no asset ends on the
    // sound thread.
    void ReleaseOnMainThread(std::shared_ptr<TSound> sound);
    // Keeps a sound whose file did not load for the manager's life, so that a later request of its
    // name finds it failed instead of reading (and naming) the file again. Any thread.
    void KeepFailedSound(std::shared_ptr<TSound> sound);

    // The thread that made the manager: the one that owns sounds and instances.
    bool IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }

    // Diagnostics and tests.
    std::size_t GetPlayingCount();
    std::size_t GetNotificationCount();
    TSoundManagerData* GetData() const { return m_data.get(); }

private:
    std::deque<TSoundNotification*> m_notifications;
    std::unique_ptr<TSoundManagerData> m_data;
    std::atomic<bool> m_systemPause{false};
    std::unique_ptr<TSoundThread> m_thread;
    float m_masterVolume = 1.0f;
    std::map<std::int32_t, float> m_groupVolumes;
    std::set<std::shared_ptr<TSoundInstance>> m_playing;
    // What the sound thread let go of, released by the main thread.
    std::vector<std::shared_ptr<TSoundInstance>> m_finishedInstances;
    // A leaf lock: spoolers hand their sounds over while holding their own lock.
    std::mutex m_finishedSoundsLock;
    std::vector<std::shared_ptr<TSound>> m_finishedSounds;
    std::vector<std::shared_ptr<TSound>> m_failedSounds;  // under m_finishedSoundsLock
    int m_frameCounter = 0;
    const std::thread::id m_mainThread = std::this_thread::get_id();
    mutable TMutex m_lock;
};

} // namespace OC50
