#pragma once
// The platform started the engine main's way, with a window manager so that events reach the
// game, and a message callback that records every event the game is given.

#include "core/shell/PlatformFixture.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TWindowEvent.h"
#include "core/engine/TEventQueue.h"
#include "core/windows/TWindowManager.h"

#include <memory>
#include <vector>

namespace qztest {

class EngineFixture : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        OC50::PlatformServices().createWindowManager = [] { return std::make_shared<OC50::TWindowManager>(); };
        StartPlatform();
        Events().clear();
        Answer() = true;
        data->SetCallbacks(nullptr, nullptr, &Record, nullptr);
    }

    void TearDown() override {
        OC50::TEventQueue::SetSoundPauseHandler({});
        PlatformFixture::TearDown();
    }

    static std::vector<OC50::TWindowEvent>& Events() {
        static std::vector<OC50::TWindowEvent> events;
        return events;
    }
    // What the game answers.
    static bool& Answer() {
        static bool answer = true;
        return answer;
    }

private:
    static bool Record(const OC50::TWindowEvent* event) {
        Events().push_back(*event);
        return Answer();
    }
};

} // namespace qztest
