#pragma once
// A running level session whose hint holder records each station task event as
// "<kind>/<index>:<state>", for the world's tests that follow the task protocol of their stations.
#include "game/app/TAppLevelSession.h"
#include "game/core/THintEvents.h"
#include "game/core/THintStationEvent.h"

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

} // namespace qzgametest
