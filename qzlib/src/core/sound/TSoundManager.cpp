/*
 * Keeps the set of playing instances and moves work between the main thread and the sound thread.
 * Instances enter through AddInstance; Update services them on the sound thread and sets finished
 * ones aside, and OnFrame releases those on the main thread. Notifications are queued in
 * PostNotification and reach their listeners from OnFrame. One lock guards instances, volumes and
 * notifications; a second guards the sounds waiting for release and the failed ones, so it can be
 * taken from inside other locks.
 */
#include "core/sound/TSoundManager.h"

#include "core/foundation/TClock.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundListener.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundThread.h"

#include <atomic>
#include <utility>

namespace OC50 {

namespace {

std::atomic<TSoundManager*> gManager{nullptr};

} // namespace

TSoundManager* TSoundManager::GetInstance() { return gManager.load(); }

TSoundManager::TSoundManager(const char* backend, bool startThread) {
    gManager = this;
    m_data = std::make_unique<TSoundManagerData>(backend);
    m_thread = std::make_unique<TSoundThread>();
    // The thread starts last, when the device data already exists.
    if (startThread)
        m_thread->Start(0);
}

TSoundManager::~TSoundManager() {
    // No update runs once the thread is gone.
    m_thread.reset();
    StopGroup(-1);
    std::vector<std::shared_ptr<TSoundInstance>> finished;
    std::vector<std::shared_ptr<TSound>> sounds;
    {
        TMutexLock lock(&m_lock);
        while (!m_notifications.empty()) {
            delete m_notifications.back();
            m_notifications.pop_back();
        }
        // StopGroup has already taken out the instances; this drops empty entries, which it skips.
        m_playing.clear();
        finished.swap(m_finishedInstances);
    }
    {
        std::lock_guard<std::mutex> guard(m_finishedSoundsLock);
        sounds.swap(m_finishedSounds);
        sounds.insert(sounds.end(), m_failedSounds.begin(), m_failedSounds.end());
        m_failedSounds.clear();
    }
    // Spoolers release their buffers while the device still exists.
    finished.clear();
    sounds.clear();
    m_data.reset();
    // The global pointer stays valid until here, because a sound's destructor asks the manager
    // whether it runs on the main thread. The exchange clears it only if it still names this
    // manager, so one created later stays reachable.
    TSoundManager* self = this;
    gManager.compare_exchange_strong(self, nullptr);
}

bool TSoundManager::Init() { return true; }

void TSoundManager::KeepFailedSound(std::shared_ptr<TSound> sound) {
    if (!sound)
        return;
    std::lock_guard<std::mutex> guard(m_finishedSoundsLock);
    // Nothing removes entries before the manager's destructor, so each failed sound costs one
    // small asset but no repeated file access.
    m_failedSounds.push_back(std::move(sound));
}

void TSoundManager::SetMasterVolume(float volume) {
    {
        TMutexLock lock(&m_lock);
        m_masterVolume = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(std::int32_t group, float volume) {
    {
        TMutexLock lock(&m_lock);
        m_groupVolumes[group] = volume;
    }
    ApplyVolumes();
}

// Takes no lock, so it belongs on the thread that sets the volumes; the sound thread uses
// GetEffectiveVolume.
float TSoundManager::GetVolume(std::int32_t group) const {
    if (group == -1)
        return m_masterVolume;
    const auto entry = m_groupVolumes.find(group);
    return entry == m_groupVolumes.end() ? m_masterVolume : m_masterVolume * entry->second;
}

float TSoundManager::GetEffectiveVolume(std::int32_t group) {
    TMutexLock lock(&m_lock);
    const auto entry = m_groupVolumes.find(group);
    // With a master volume of 0.5, a group set to 0.5 gives 0.25, and a group without an entry
    // gives 0.5.
    return entry == m_groupVolumes.end() ? m_masterVolume : m_masterVolume * entry->second;
}

void TSoundManager::ApplyVolumes() {
    TMutexLock lock(&m_lock);
    for (const std::shared_ptr<TSoundInstance>& instance : m_playing) {
        // GetEffectiveVolume takes m_lock again while it is held here, so this lock must stay
        // recursive. Update relies on the same.
        if (instance)
            instance->SetGroupVolume(GetEffectiveVolume(instance->GetGroup()));
    }
}

void TSoundManager::AddInstance(std::shared_ptr<TSoundInstance> instance) {
    TMutexLock lock(&m_lock);
    m_playing.insert(std::move(instance));
}

void TSoundManager::StopGroup(std::int32_t group) {
    std::vector<std::shared_ptr<TSoundInstance>> stopped;
    {
        TMutexLock lock(&m_lock);
        for (auto it = m_playing.begin(); it != m_playing.end();) {
            const std::shared_ptr<TSoundInstance>& instance = *it;
            if (instance && (group == -1 || instance->GetGroup() == group)) {
                instance->Stop(0.0f);
                // The copy must be made before the erase, which destroys the set's element and the
                // reference to it.
                stopped.push_back(instance);
                it = m_playing.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Main thread: the last references may go here, outside the lock.
}

void TSoundManager::PauseAll(bool pause) {
    if (pause == m_systemPause.load())
        return;
    // Set before the walk, so that an instance started from now on picks up the new state in its
    // Start.
    m_systemPause = pause;
    TMutexLock lock(&m_lock);
    for (const std::shared_ptr<TSoundInstance>& instance : m_playing) {
        if (instance)
            instance->SetSystemPause(pause);
    }
}

void TSoundManager::Update() {
    TMutexLock lock(&m_lock);
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        const std::shared_ptr<TSoundInstance>& instance = *it;
        if (!instance) {
            ++it;
            continue;
        }
        // Finished instances are sorted out before servicing. The push comes before the erase so
        // that the set's reference is not the last one, which would end the instance on the sound
        // thread.
        if (instance->IsDonePlaying()) {
            // The main thread lets go of it: its spooler and its sound end there.
            m_finishedInstances.push_back(instance);
            it = m_playing.erase(it);
            continue;
        }
        // The level is set before Service so that this pass already works with the current volume.
        instance->SetGroupVolume(GetEffectiveVolume(instance->GetGroup()));
        instance->Service();
        ++it;
    }
}

void TSoundManager::OnFrame() {
    std::vector<std::shared_ptr<TSoundInstance>> finished;
    std::vector<std::shared_ptr<TSound>> sounds;
    {
        TMutexLock lock(&m_lock);
        finished.swap(m_finishedInstances);
    }
    {
        std::lock_guard<std::mutex> guard(m_finishedSoundsLock);
        sounds.swap(m_finishedSounds);
    }
    // Both lists were swapped out under their locks and are emptied without them, so destructors
    // can take those locks themselves.
    finished.clear();
    sounds.clear();

    // The counter alternates between 0 and 1: the first call raises it and returns, the second
    // delivers and resets it. Releasing above happens on both.
    if (m_frameCounter != 1) {
        ++m_frameCounter;
        return;
    }
    DeliverNotifications();
    m_frameCounter = 0;
}

void TSoundManager::PostNotification(const TSoundNotification& notification) {
    TMutexLock lock(&m_lock);
    // The queue owns this heap copy until DeliverNotifications or the destructor deletes it.
    m_notifications.push_back(new TSoundNotification(notification));
}

void TSoundManager::DeliverNotifications() {
    m_lock.Lock();
    // The count is fixed at the start, so records queued again or posted by a listener wait for
    // the next delivery instead of extending this loop.
    std::size_t count = m_notifications.size();
    while (count-- > 0 && !m_notifications.empty()) {
        TSoundNotification* record = m_notifications.front();
        m_notifications.pop_front();
        // Listeners run without the lock, so they can call back into the manager without holding
        // up the sound thread. The record is already off the queue and belongs to this loop.
        m_lock.Unlock();

        bool keep = false;
        const std::shared_ptr<TSoundInstance> instance = record->instance;
        // A record whose instance has lost its owner, or which has no listener, is deleted
        // undelivered.
        if (instance && instance->GetOwner() && record->listener) {
            if (record->position == 0) {
                record->listener->OnNotify(instance);
            } else {
                record->listener->OnPositionReached(instance);
                keep = instance->GetPlayTime() < record->position;
            }
        }

        m_lock.Lock();
        if (keep)
            m_notifications.push_back(record);
        else
            delete record;
    }
    m_lock.Unlock();
}

void TSoundManager::SetInstanceOwner(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> owner) {
    if (!owner || !instance)
        return;
    // The reference it replaces may be the last one; it goes on the main thread.
    ReleaseOnMainThread(instance->SetOwner(std::move(owner), GetSettingBool("warnondeadsound")));
}

void TSoundManager::ReleaseOnMainThread(std::shared_ptr<TSound> sound) {
    if (!sound)
        return;
    std::lock_guard<std::mutex> guard(m_finishedSoundsLock);
    // This uses the second lock rather than m_lock, so a caller already holding a lock of its own
    // cannot deadlock with Update.
    m_finishedSounds.push_back(std::move(sound));
}

std::size_t TSoundManager::GetPlayingCount() {
    TMutexLock lock(&m_lock);
    return m_playing.size();
}

std::size_t TSoundManager::GetNotificationCount() {
    TMutexLock lock(&m_lock);
    return m_notifications.size();
}

} // namespace OC50
