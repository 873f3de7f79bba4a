#include "game/core/level/TLevelSession.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"

TLevelSession* TLevelSession::sInstance = nullptr;
TLevelSession::TCreator TLevelSession::sCreator = nullptr;

namespace {

// The hint holder's source kind of a completed task.
constexpr int32_t kTaskCompletedEvent = 6;

} // namespace

void TLevelSession::SetCreator(TCreator creator) { sCreator = creator; }

void TLevelSession::Create() {
    DestroyInstance();
    // A line is written once while the files hold what they held: a level played again does not
    // name again what the last one named (files read again, ReloadConfig, are named again).
    if (!sCreator) {
        OC50::WriteLog("ERROR: TLevelSession::Create: no level session creator is installed");
        return;
    }
    sInstance = sCreator();
}

TLevelSession* TLevelSession::GetInstance() { return sInstance; }

void TLevelSession::DestroyInstance() {
    delete sInstance;
    sInstance = nullptr;
}

TLevelSession::TLevelSession() {
    TGlobals::GetInstance()->ResetTimeScale();
    TMusicPlayer::GetInstance()->PlayWorldMusic();
    sInstance = this;
}

void TLevelSession::EndOwned() {
    std::vector<std::function<void()>> ends;
    ends.swap(m_ends);
    for (const std::function<void()>& end : ends)
        end();
}

TLevelSession::~TLevelSession() {
    TTaskHolder* tasks = m_taskHolder;
    m_taskHolder = nullptr;
    delete tasks;
    if (sInstance == this)
        sInstance = nullptr;
}

void TLevelSession::LoadStoreState() {
    const int level = GetLevelNumber();
    TDataElement element = FindLevelElement(level);
    m_storeState.LoadFromXml(element);
    const bool firstOfWorld = level >= 1 && level <= kLevelCount && (level - 1) % kLevelsPerWorld == 0;
    if (!firstOfWorld)
        m_storeState = m_storeState.Max(::GetLevelState(-1)).Max(::GetStoreState(-1));
    // Only a level of the file records the state its successor starts from (and a level past
    // the last would name a key of no level, or none at all).
    if (element && level >= 1 && level <= kLevelCount)
        SetLevelState(m_storeState, level + 1);
}

void TLevelSession::SetPaused(bool pause) {
    TGlobals::GetInstance()->SetGamePause(pause);
    if (m_taskHolder)
        m_taskHolder->SetPaused(pause);
}

void TLevelSession::OnTaskCompleted(const TLevelTask&) {
    if (m_hintHolder)
        m_hintHolder->OnObjectEvent(kTaskCompletedEvent, nullptr);
}
