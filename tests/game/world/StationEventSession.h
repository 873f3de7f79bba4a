#pragma once
// A running level session whose hint holder records each station task event as
// "<kind>/<index>:<state>", for the world's tests that follow the task protocol of their stations;
// and the fixture that starts such sessions from a level of store words over the test's files.
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/level/TTaskHolder.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/StationPointers.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"

#include <string>
#include <vector>

namespace qzgametest {

class StationEventLog : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        if (sourceKind != THintStationEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintStationEvent*>(record);
        events.push_back(std::to_string(event.kind) + "/" + std::to_string(event.index) + ":" +
                         std::to_string(event.taskState));
    }
    std::vector<std::string> events;
};

class StationEventSession : public TAppLevelSession {
public:
    StationEventSession() { m_hintHolder = &recorder; }
    ~StationEventSession() override { m_hintHolder = nullptr; }
    StationEventLog recorder;
};

// Recording sessions of a level made of the store words and level children a test gives.
class RecordedLevelFixture : public LevelPlayFixture {
protected:
    void TearDown() override {
        EndLevelPlay();
        LevelPlayFixture::TearDown();
    }

    // A file written after the start-up load, read again in place.
    void ReplaceFile(const std::string& relative, const std::string& text) {
        Add(relative, text);
        TResourceManager::GetInstance()->ReloadConfig();
    }
    // A level of the store words and level attributes given (and children `inside`); the log
    // lines and sounds gathered so far are dropped.
    void StartLevel(const std::string& words, const std::string& inside = "") {
        TLevelSession::DestroyInstance();
        SetLevelFile("<levels><level1 goal='1000' expert='2000' level_time='100' " + words + ">" + inside +
                     "</level1></levels>");
        m_warnings.clear();
        m_sounds.clear();
        TLevelSession::SetCreator([]() -> TLevelSession* { return new StationEventSession(); });
        TLevelSession::Create();
        m_session = static_cast<StationEventSession*>(TLevelSession::GetInstance());
    }
    TStationHolder& Stations() { return *m_session->GetStationHolder(); }
    TCharacterHolder& Characters() { return *m_session->GetCharacterHolder(); }
    TWaiter& Waiter() { return *Characters().GetWaiter(); }
    TTaskHolder& Tasks() { return *m_session->GetTaskHolder(); }
    std::vector<std::string>& Events() { return m_session->recorder.events; }
    std::string Tray() { return TrayKinds(Waiter()); }
    // The first listed object of the kind and index (-1: any), as the type the test wants.
    template <class T>
    T* Find(int32_t kind, int32_t index = -1) {
        for (const auto& object : Stations().GetObjects())
            if (object->GetType() == kind && (index == -1 || object->GetIndex() == index))
                return dynamic_cast<T*>(object.get());
        return nullptr;
    }
    StationEventSession* m_session = nullptr;
};

} // namespace qzgametest
