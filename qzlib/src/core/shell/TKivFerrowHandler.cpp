/*
 * Connects the game state to a host window. Game events arrive through SetState and go out as text
 * messages by PostHostMessage; host requests come back as numbers in the "windowmessage" value and
 * are carried out by HandleHostRequest. Both directions meet in the single PortalState, where
 * restart and menu requests wait as flags until a Query method consumes them. The pause functions
 * keep the portal clock and cursor in step, and UpdateSound works out from the flags whether the
 * volume must be off, so it has to be called after they change.
 */
#include "core/shell/TKivFerrowHandler.h"

#include "core/foundation/TClock.h"
#include "core/shell/TGameState.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_host_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace OC50 {

namespace {

constexpr uint32_t kScoreBroadcastGapMs = 5000;

int gLiveHandlers = 0;

// The 32-bit count wraps after about 49.7 days; unsigned subtraction still gives the right gap, so
// from 4294967290 to 5 is 11.
uint32_t TickCount() { return static_cast<uint32_t>(qzos::MonotonicMs()); }

bool TalksToHost() { return PortalState().kivMode || PortalState().ferrowMode; }

TClock& PortalClock() {
    std::shared_ptr<TClock>& clock = PortalState().portalClock;
    if (!clock)
        clock = TClock::Create();
    return *clock;
}

long PortalSeconds() { return static_cast<long>(PortalClock().GetTime() / 1000); }

long ToLong(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }
int ToInt(const char* text) { return static_cast<int>(ToLong(text)); }

TString GameStateValue(const char* name) {
    TGameState* state = TGameState::GetInstance();
    return state ? state->GetState(name) : TString();
}

void UpdateSound() {
    TPortalState& s = PortalState();
    // A Brell edition has no host to start its game: the game state's own mute serves it.
    if (!TalksToHost())
        return;
    // One cause is enough. Outside ferrow mode the sound also stays off until the game is running.
    const bool silent = s.hostMute || s.gamePause || s.hostPause || s.gameMute || (!s.ferrowMode && !s.gameRunning);
    const TPlatformServices& services = PlatformServices();
    // silenced marks that the volume has already been taken over. A second cause therefore does
    // not save 0 over the real volume, which returns only when the last cause is gone.
    if (silent && !s.silenced) {
        s.savedVolume = services.getMasterVolume ? services.getMasterVolume() : 0.0f;
        if (services.setMasterVolume)
            services.setMasterVolume(0.0f);
        s.silenced = true;
    } else if (!silent && s.silenced) {
        if (services.setMasterVolume)
            services.setMasterVolume(s.savedVolume);
        s.savedVolume = 0.0f;
        s.silenced = false;
    }
}

void EnterHostPause() {
    TPortalState& s = PortalState();
    if (s.hostPause)
        return;
    s.hostPause = true;
    s.hostPauseStart = TickCount();
    // The clock stands while either pause is on. Each pause touches it only when the other is off,
    // so Pause and Resume stay paired however the two overlap.
    if (s.gamePause)
        return;
    PortalClock().Pause();
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->ShowCursor(false);
    // The arrow, without forgetting the game's own cursor image.
    if (PlatformServices().setDeviceCursor)
        PlatformServices().setDeviceCursor(nullptr, 0, 0);
}

void LeaveHostPause() {
    TPortalState& s = PortalState();
    if (!s.hostPause)
        return;
    s.hostPause = false;
    // A pause from tick 1000 to 4000 adds 3000 here; PortalGetHostPausedTime reports the sum.
    s.hostPausedTime += TickCount() - s.hostPauseStart;
    s.hostPauseStart = 0;
    if (s.gamePause)
        return;
    PortalClock().Resume();
    if (TPlatform* platform = TPlatform::GetInstance()) {
        const TPlatformData* data = platform->GetData();
        platform->SetCursor(data->GetCursorImage(), data->GetCursorHotSpot().x, data->GetCursorHotSpot().y);
        platform->ShowCursor(true);
    }
}

void SetGamePause(bool on) {
    TPortalState& s = PortalState();
    if (s.gamePause == on)
        return;
    s.gamePause = on;
    if (!s.hostPause) {
        if (on)
            PortalClock().Pause();
        else
            PortalClock().Resume();
        if (s.ferrowMode)
            PostHostMessage(on ? "GamePause(\"<data>true</data>\")" : "GamePause(\"<data>false</data>\")", true);
    }
    UpdateSound();
}

void PostLoading(int percent) {
    const TPortalState& s = PortalState();
    if (!s.kivMode || s.readySent)
        return;
    percent = std::clamp(percent, 0, 100);
    PostHostMessage(TString::FormatPrintf("LoadBroadcast(\"<data><percentcomplete>%d</percentcomplete></data>\")",
                                          percent),
                    true);
}

void BroadcastScore(const char* value) {
    TPortalState& s = PortalState();
    if (!s.gameRunning)
        return;
    const uint32_t now = TickCount();
    // Zero means no score was sent yet, so the first goes out at once. After one at tick 10000, a
    // score at 14999 is dropped and one at 15000 is sent.
    if (s.lastScoreBroadcast != 0 && now - s.lastScoreBroadcast < kScoreBroadcastGapMs)
        return;
    // A tick that happens to be 0 is stored as 1, to keep 0 for that meaning.
    s.lastScoreBroadcast = now ? now : 1;
    PostHostMessage(TString::FormatPrintf("ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")",
                                          ToLong(value), PortalSeconds()),
                    false);
}

void SubmitScore(long score) {
    TPortalState& s = PortalState();
    if (s.ferrowMode) {
        PostHostMessage(TString::FormatPrintf("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d</level>"
                                              "<sublevel>%d</sublevel></game>\")",
                                              score, PortalSeconds(), s.level, s.sublevel),
                        false);
        s.scoreSubmitted = true;
    } else {
        PostHostMessage(TString::FormatPrintf("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")", score,
                                              PortalSeconds()),
                        false);
    }
}

bool IsRestartDue() {
    const TPortalState& s = PortalState();
    // A negative interval means none was given. The comparison is strict: with 60 the restart
    // becomes due at second 61.
    return s.communicationInterval >= 0 && PortalSeconds() > s.communicationInterval;
}

// The number one blank after "-com_interval"; none (-1) when the switch is absent or no number
// follows it.
int32_t CommunicationInterval(const char* commandLine) {
    const std::string_view line = commandLine ? commandLine : "";
    const std::size_t at = line.find("-com_interval");
    // The switch has 13 characters and the blank one more, so the number starts at 14:
    // "-com_interval 90" gives 90, and a line ending with the switch gives -1.
    if (at == std::string_view::npos || at + 14 >= line.size())
        return -1;
    const char* start = commandLine + at + 14;
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE must be cleared first.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE)
        return -1;
    // Where long has 64 bits, 3000000000 is cut to 2147483647 here instead of wrapping.
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

void HandleHostRequest(int code) {
    TPortalState& s = PortalState();
    switch (code) {
    case 1:
        // Only a flag: the game acts on it when it asks through QueryJumpToMenu.
        s.jumpToMenuRequested = true;
        break;
    case 2:
        s.hostMute = true;
        break;
    case 3:
        s.hostMute = false;
        break;
    case 4:
        if (HasPortalHostSwitch() && PlatformServices().releaseMouseCapture)
            PlatformServices().releaseMouseCapture();
        EnterHostPause();
        break;
    case 5:
    case 6:
    case 9:
    case 10:
        LeaveHostPause();
        break;
    case 7:
        s.gameRunning = true;
        s.lastScoreBroadcast = 0;
        // gamePause must be cleared before LeaveHostPause, which otherwise returns before resuming
        // the clock and restoring the cursor.
        s.gamePause = false;
        LeaveHostPause();
        PortalClock().Reset();
        // Needed when the game's own pause alone had stopped the clock, as LeaveHostPause then
        // does nothing.
        PortalClock().Resume();
        s.breakpoint = 0;
        // From the menu no restart is asked for; anywhere else a start request means a restart.
        if (s.atMenu)
            s.atMenu = false;
        else
            s.restartRequested = true;
        break;
    case 8:
        s.restartRequested = true;
        break;
    default:
        return;
    }
    // A request that starts, pauses or mutes the game is heard at once.
    UpdateSound();
}

void AddHandler() {
    PlatformServices().pausedMs = &PortalGetHostPausedTime;
    // Every handler works on the one portal state: a second would post everything twice. With
    // "-pq=" nothing is posted, so its own handler joins one an edition switch installed.
    if (TKivFerrowHandler::LiveCount() > 0 && !HasPortalHostSwitch())
        return;
    TGameState::GetInstance();
    TGameState::AddHandler(new TKivFerrowHandler);
}

} // namespace

TPortalState& PortalState() {
    static TPortalState state;
    return state;
}

TKivFerrowHandler::TKivFerrowHandler() { ++gLiveHandlers; }

TKivFerrowHandler::~TKivFerrowHandler() { --gLiveHandlers; }

int TKivFerrowHandler::LiveCount() { return gLiveHandlers; }

bool TKivFerrowHandler::SetState(const char* name, const char* value) {
    if (!name)
        return false;
    if (!value)
        value = "";
    TPortalState& s = PortalState();
    const std::string_view key = name;
    const bool host = TalksToHost();

    if (key == "windowmessage") {
        if (host)
            HandleHostRequest(ToInt(value));
        return true;
    }
    if (key == "loadbroadcast") {
        PostLoading(100);
        return true;
    }
    if (key == "sessionready") {
        if (host && !s.readySent) {
            s.readySent = true;
            PostHostMessage("SessionReady(\"<data></data>\")", true);
        }
        return true;
    }
    if (key == "cmdline") {
        if (s.ferrowMode)
            s.communicationInterval = CommunicationInterval(value);
        else if (std::strstr(value, "-brell"))
            m_brell = true;
        return false;
    }
    if (key == "level") {
        s.level = ToInt(value);
        // TGameState stores a value before offering it, so the partner value is read back from
        // there; the changed value itself comes from the argument.
        s.sublevel = GameStateValue("sublevel").ToInt();
        return false;
    }
    if (key == "sublevel") {
        s.level = GameStateValue("level").ToInt();
        s.sublevel = ToInt(value);
        return false;
    }
    if (!host)
        return false;

    if (key == "pause") {
        SetGamePause(ToInt(value) != 0);
    } else if (key == "mute") {
        s.gameMute = ToInt(value) != 0;
        UpdateSound();
        // Taking "mute" makes TGameState::SetState return before its own volume code, so only
        // UpdateSound saves and restores the volume.
        return true;
    } else if (key == "breaknow") {
        ++s.breakpoint;
        PostHostMessage(TString::FormatPrintf("GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")", s.breakpoint),
                        true);
    } else if (key == "score") {
        BroadcastScore(value);
    } else if (key == "gamemode") {
        PostHostMessage(TString::Format("GameReady(\"<data><mode>%s</mode></data>\")", TString(value)), true);
    } else if (key == "gameover") {
        // The final score comes from the game state and is posted ahead of GameEnd, which in kiv
        // mode can also start a host pause.
        SubmitScore(ToLong(GameStateValue("score").CStr()));
        s.gameRunning = false;
        PostHostMessage("GameEnd(\"<gamedata></gamedata>\")", true);
    } else if (key == "restartbutton") {
        if (s.ferrowMode && IsRestartDue() && s.scoreSubmitted)
            PostHostMessage("Restart", false);
    }
    return false;
}

const char* TKivFerrowHandler::GetState(const char* name, const char* value) {
    const TPortalState& s = PortalState();
    const std::string_view key = name ? name : "";
    if (key == "systemmode") {
        // The text is kept in m_answer because the caller reads the pointer after the return.
        // Brell is tested first and wins over both modes.
        if (m_brell)
            m_answer = "brell";
        else if (s.kivMode)
            m_answer = "kiv";
        else if (s.ferrowMode)
            m_answer = "ferrow";
        else
            return value;
        return m_answer.CStr();
    }
    if (key == "restartbutton")
        return IsRestartDue() ? "1" : "0";
    return value;
}

bool TKivFerrowHandler::QueryRestartMode() {
    TPortalState& s = PortalState();
    if (!TalksToHost() || !s.restartRequested)
        return false;
    // One request gives one yes: the flag is cleared as it is reported.
    s.restartRequested = false;
    s.gameRunning = true;
    UpdateSound();
    return true;
}

bool TKivFerrowHandler::QueryJumpToMenu() {
    TPortalState& s = PortalState();
    if (!TalksToHost() || !s.jumpToMenuRequested)
        return false;
    s.jumpToMenuRequested = false;
    // Remembered so that the host's next start request does not ask for a restart as well.
    s.atMenu = true;
    s.gameRunning = false;
    UpdateSound();
    return true;
}

bool TKivFerrowHandler::QueryMuteGame() { return PortalState().silenced; }

bool TKivFerrowHandler::QueryUnused() { return TalksToHost() && PortalState().hostPause; }

void InstallKivHandler() {
    PortalState().kivMode = true;
    PortalClock();
    AddHandler();
}

void InstallFerrowHandler() {
    PortalState().ferrowMode = true;
    AddHandler();
}

// No mode flag is set, so unless a mode was installed too, nothing is posted and host requests are
// ignored.
void InstallBrellHandler() { AddHandler(); }

uint32_t PortalGetHostPausedTime() {
    const TPortalState& s = PortalState();
    if (!TalksToHost())
        return 0;
    // The pause in progress counts already, so the platform time stands still during it
    // instead of jumping back when it ends.
    return s.hostPausedTime + (s.hostPause ? TickCount() - s.hostPauseStart : 0);
}

void PostHostMessage(const TString& text, bool pause) {
    TPortalState& s = PortalState();
    if (!TalksToHost())
        return;
    // Nothing is sent in this case, so the game counts as running without a start request and no
    // pause is entered.
    if (HasPortalHostSwitch()) {
        s.gameRunning = true;
        return;
    }
    if (s.ferrowMode)
        pause = false;
    // The text and its zero, eight bytes a message; bytes after the zero are zeros.
    const char* bytes = text.CStr();
    const std::size_t total = static_cast<std::size_t>(text.ByteLength()) + 1;
    // Counting the zero, "Restart" fills exactly one message of 8 bytes; an 8-byte text needs a
    // second one that holds only zeros.
    for (std::size_t at = 0; at < total; at += 8) {
        unsigned char piece[8] = {};
        std::memcpy(piece, bytes + at, std::min<std::size_t>(8, total - at));
        const auto word = [&piece](int first) {
            // Lowest byte first, whatever the machine's own order: "Rest" becomes 0x74736552.
            return static_cast<uint32_t>(piece[first]) | static_cast<uint32_t>(piece[first + 1]) << 8 |
                   static_cast<uint32_t>(piece[first + 2]) << 16 | static_cast<uint32_t>(piece[first + 3]) << 24;
        };
        qzos::PostHostMessage(qzos::kHostUserMessage, word(0), word(4));
    }
    // Paused only after the whole text is out; the sound update follows because the pause is one
    // of its causes.
    if (pause)
        EnterHostPause();
    UpdateSound();
}

} // namespace OC50
