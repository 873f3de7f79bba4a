#pragma once

// The portal editions: a game embedded in a portal's host window announces itself, reports
// loading, scores and game ends, asks for breaks and obeys the host's requests to pause, mute,
// restart or return to the menu. The game talks to it only through game-state values; the
// host's requests arrive as the value "windowmessage". Kiv ("-kiv", "-pq=") and Ferrow
// ("-ferrow") editions talk to the host; a Brell edition ("-brell") only names itself.
// Main thread only.

#include "core/foundation/TString.h"
#include "core/shell/TGameStateHandler.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TClock;

// One record for the whole process; every portal handler works on it.
struct TPortalState {
    bool kivMode = false;
    bool ferrowMode = false;
    bool readySent = false;
    bool jumpToMenuRequested = false;
    bool restartRequested = false;
    bool hostMute = false;
    bool gameMute = false;
    bool silenced = false;
    float savedVolume = 0.0f;
    bool hostPause = false;
    bool gameRunning = false;
    bool gamePause = false;
    bool scoreSubmitted = false;
    int32_t breakpoint = 0;
    uint32_t hostPauseStart = 0;
    uint32_t hostPausedTime = 0;
    uint32_t lastScoreBroadcast = 0;  // 0: none since the game started
    int32_t level = 0;
    int32_t sublevel = 0;
    std::shared_ptr<TClock> portalClock;  // made on first use
    int32_t communicationInterval = -1;   // seconds; below 0 none
    bool atMenu = true;
};

// The process's portal state (tests start each case from a fresh one).
TPortalState& PortalState();

class TKivFerrowHandler : public TGameStateHandler {
public:
    TKivFerrowHandler();
    ~TKivFerrowHandler() override;

    bool SetState(const char* name, const char* value) override;
    const char* GetState(const char* name, const char* value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryUnused() override;

    // How many portal handlers live now.
    static int LiveCount();

private:
    bool m_brell = false;
    TString m_answer;
};

// Set the edition and append a portal handler to the game state's handlers. One serves all
// editions: a second edition switch adds no second handler, except with "-pq=" on the command
// line, where nothing is posted and "-pq=" installs its Kiv handler beside any other. Kiv also
// makes the portal clock.
void InstallKivHandler();
void InstallFerrowHandler();
void InstallBrellHandler();

// The milliseconds the host has kept the game paused, the pause in progress included; 0
// outside the Kiv and Ferrow editions. The platform time subtracts it.
uint32_t PortalGetHostPausedTime();

// Posts a text to the host as user messages of eight bytes each (four in each word,
// little-endian), the terminating zero included; with pause the host pause begins. Nothing
// outside the Kiv and Ferrow editions; with "-pq=" nothing is posted, the game only counts as
// running.
void PostHostMessage(const TString& text, bool pause);

} // namespace OC50
