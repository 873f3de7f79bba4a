// Hint scripts from arbitrary text, run: the text is the level's hint file
// "config/hints/level01.xml" (whose scripts level 1 knows as "hint_tree" and "hint_coin", the
// names the seeds give them), and text after a line "<!--panel-->" is the bubbles' look
// "config/game_ui/panel_hint.xml" (else a fixed one). A hint holder runs first without a level
// (its polls find nothing to ask, its actions nothing to act on), then as the session of a small
// level builds it; both get events of every kind made from the input's bytes, clicks, and in the
// end the player's stop. After a few seconds the level's time is ended and the level must end
// within a few frames: nothing a hint file holds may keep a level open for good, crash, or read
// outside what it was given.
#include "core/foundation/file_map.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/hints/THintWaiterEvent.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/level_file.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "level_session_fuzz.h"
#include "platform/os/os_clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFreeFrames = 120;
constexpr int kPlayFrames = 200;
// The level's end waits for its banners and for the OK the harness gives a trophy panel.
constexpr int kEndFrames = 600;

uint64_t gHintNow = 1000;
constexpr const char* kPanelMark = "<!--panel-->";
constexpr const char* kHintsPath = "config/hints/level01.xml";
constexpr const char* kPanelPath = "config/game_ui/panel_hint.xml";
constexpr const char* kHintLevelFile =
    "<levels><level1 goal='10' expert='20' max_bonus='2' level_time='3'><tasks level_score='5'/></level1></levels>";
// Short fades, so a run sees bubbles come and go.
constexpr const char* kHintPanelLook = R"(<panel_hint button_pos="-60,18" arrow_move_distance="1.3"
  arrow_move_speed="6.2" fade_in_delay="0.1" fade_out_delay="0.2"><text_hint w="120" h="40" size="14"/></panel_hint>)";

// The memory files' bytes: they must outlive their registration.
std::string gHintsFile;
std::string gPanelFile;

void RegisterHintFiles(const std::string& bytes) {
    const size_t mark = bytes.find(kPanelMark);
    gHintsFile = bytes.substr(0, mark);
    gPanelFile = mark == std::string::npos ? kHintPanelLook : bytes.substr(mark + std::strlen(kPanelMark));
    OC50::RegisterMemoryFile(kHintsPath, gHintsFile.data(), unsigned(gHintsFile.size()));
    OC50::RegisterMemoryFile(kPanelPath, gPanelFile.data(), unsigned(gPanelFile.size()));
}

// One event a frame, each kind with its own record, its fields from the input's bytes (wildcards
// and values out of every range among them); kinds outside 1..6 carry no record.
void SendHintEvent(THintHolder& hints, const std::uint8_t* data, std::size_t size, int frame) {
    auto value = [&](std::size_t i) { return size ? int32_t(int8_t(data[(i * 7 + std::size_t(frame)) % size])) : 0; };
    switch (frame % 8) {
    case 0: {
        const THintCustomerEvent record(0, value(0) % 7, value(1) % 13, value(2) % 12, value(3));
        hints.OnObjectEvent(THintCustomerEvent::kSourceKind, &record);
        break;
    }
    case 1: {
        const THintMonkeyEvent record(0, value(0) % 5, value(1) % 4);
        hints.OnObjectEvent(THintMonkeyEvent::kSourceKind, &record);
        break;
    }
    case 2: {
        const THintWaiterEvent record(0, value(0) * 16);
        hints.OnObjectEvent(THintWaiterEvent::kSourceKind, &record);
        break;
    }
    case 3: {
        const THintStationEvent record(0, value(0) % 3, value(1) % 35, value(2) % 5, 0);
        hints.OnObjectEvent(THintStationEvent::kSourceKind, &record);
        break;
    }
    case 4: {
        const THintItemEvent record(0, value(0) * 16, value(1) % 4);
        hints.OnObjectEvent(THintItemEvent::kSourceKind, &record);
        break;
    }
    case 5: hints.OnObjectEvent(6, nullptr); break;
    case 6: hints.OnObjectEvent(value(0), nullptr); break;
    default:
        if (value(1) % 3 == 0)
            hints.ButtonClick();
        else if (value(1) % 3 == 1)
            hints.OnLevelClick();
        break;
    }
}

void NextHintFrame() {
    gHintNow += 16;
    TGlobals::GetInstance()->UpdateTimers();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzos::SetMonotonicSource([] { return gHintNow; });
    RegisterHintFiles("<root/>");
    OC50::RegisterMemoryFile(kLevelFilePath, kHintLevelFile, unsigned(std::strlen(kHintLevelFile)));
    StartLevelSessionHarness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    RegisterHintFiles(std::string(reinterpret_cast<const char*>(data), size));
    TResourceManager::GetInstance()->ReloadConfig();

    {
        THintHolder hints;
        for (int frame = 0; frame < kFreeFrames; ++frame) {
            SendHintEvent(hints, data, size, frame);
            NextHintFrame();
            hints.Update();
            hints.HasActiveHint();
            hints.IsQueueEmpty();
        }
        hints.Stop();
        if (hints.HasActiveHint() || !hints.IsQueueEmpty())
            std::abort();
    }

    TLevelSession::Create();
    TAppLevelSession* session = TAppLevelSession::Get();
    if (!session || !session->GetHints())
        std::abort();
    for (int frame = 0; frame < kPlayFrames + kEndFrames && !session->HasLevelEnded(); ++frame) {
        if (frame == kPlayFrames)
            session->EndTime();
        SendHintEvent(*session->GetHints(), data, size, frame);
        if (frame % 45 == 44)
            session->OnMouseDown(OC50::TPoint(512, 384));
        if (TTrophyHolder* trophies = session->GetTrophies(); trophies && trophies->IsPanelShown())
            trophies->TrophyButtonOkClick();
        NextHintFrame();
        session->Update();
        session->IsHintShown();
        session->IsHintQueueEmpty();
    }
    if (!session->HasLevelEnded())
        std::abort();
    TLevelSession::DestroyInstance();
    return 0;
}
