/*
 * Drives one playing sound by combining user pause, system pause and stopping into orders for its
 * spooler and play clock. The two pauses are kept apart, so the spooler runs again only when both
 * are off, while stopping overrides them. The owner is held strongly or weakly depending on a
 * setting, which decides whether a lost sound can be noticed during play.
 */
#include "core/sound/TSoundInstance.h"

#include "core/foundation/TClock.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TSoundSpooler.h"

namespace OC50 {

namespace {

bool WarnOnDeadSound() { return GetSettingBool("warnondeadsound"); }

} // namespace

TSoundInstance::TSoundInstance(std::shared_ptr<TSound> owner, bool loop) : m_playClock(TClock::Create()) {
    m_ownerStrong = owner;
    // With the setting on, the instance must not keep its sound alive, or the loss could not be
    // noticed. The file name is copied because the log line is written when the owner is already
    // gone.
    if (WarnOnDeadSound()) {
        m_ownerWeak = owner;
        m_debugName = owner ? owner->GetFileName() : TString();
        m_ownerStrong.reset();
    }
    m_spooler = std::make_unique<TSoundSpooler>(m_playClock, owner ? owner->GetDataSource() : nullptr, owner, loop);
    m_loop = loop;
    m_group = owner ? owner->GetGroup() : 0;
}

TSoundInstance::~TSoundInstance() {
    m_spooler.reset();
}

void TSoundInstance::AttachToSpooler() { m_spooler->SetInstance(weak_from_this()); }

void TSoundInstance::Start(float fadeIn) {
    const TSoundManager* manager = TSoundManager::GetInstance();
    // The system pause is taken over first because it decides whether the spooler plays now; if
    // paused, the later SetSystemPause(false) sets it going.
    SetSystemPause(manager && manager->IsSystemPaused());
    if (!m_systemPause)
        m_spooler->Play(true, fadeIn);
    m_userPause = false;
    m_spooler->RestartPlayClock();
}

void TSoundInstance::Stop(float fadeOut) {
    m_stopping = true;
    m_spooler->Stop(fadeOut);
}

void TSoundInstance::Pause(bool pause, float fade) {
    // Once stopping, a pause request cuts a running fade-out short, and a resume is ignored.
    if (m_stopping) {
        if (pause)
            Stop(0.0f);
        return;
    }
    if (pause == m_userPause)
        return;
    // The wish is recorded even under a system pause. If the user pauses meanwhile,
    // SetSystemPause(false) finds m_userPause set and leaves the spooler paused.
    m_userPause = pause;
    if (m_systemPause)
        return;
    m_spooler->Pause(pause, fade);
    m_spooler->PausePlayClock(pause);
}

void TSoundInstance::SetSystemPause(bool pause) {
    if (m_stopping) {
        if (pause)
            Stop(0.0f);
        return;
    }
    if (pause == m_systemPause)
        return;
    m_systemPause = pause;
    if (!m_userPause)
        m_spooler->Pause(pause, 0.0f);
    // The clock follows the system pause even under a user pause.
    m_spooler->PausePlayClock(pause);
}

void TSoundInstance::SetVolume(float volume) { m_spooler->SetVolume(volume); }

void TSoundInstance::SetGroupVolume(float volume) { m_spooler->SetGroupVolume(volume); }

bool TSoundInstance::Service() { return m_spooler->Service(false); }

std::uint32_t TSoundInstance::GetPlayTime() const { return m_spooler->GetPlayTime(); }

std::int32_t TSoundInstance::GetGroup() const {
    // A sound's group never changes, so the copy answers without taking a reference to the
    // owner here: on the sound thread that reference could be the owner's last.
    return m_group;
}

bool TSoundInstance::IsDonePlaying() {
    // An ungrouped sound that does not loop may play to its end without an owner.
    if ((GetGroup() != 0 || IsLooping()) && WarnOnDeadSound() && m_ownerWeak.expired()) {
        WriteLog(TString::FormatPrintf("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                                       static_cast<const void*>(this), m_debugName.CStr()));
        Stop(0.0f);
        return true;
    }
    return m_spooler->IsDone();
}

std::shared_ptr<TSound> TSoundInstance::GetOwner() const {
    if (std::shared_ptr<TSound> owner = m_ownerWeak.lock())
        return owner;
    return m_ownerStrong;
}

std::shared_ptr<TSound> TSoundInstance::SetOwner(std::shared_ptr<TSound> owner, bool weak) {
    std::shared_ptr<TSound> replaced;
    if (weak) {
        m_ownerWeak = owner;
    } else {
        // The old reference goes back to the caller, who chooses the thread on which it is
        // released.
        replaced = std::move(m_ownerStrong);
        m_ownerStrong = std::move(owner);
    }
    return replaced;
}

} // namespace OC50
