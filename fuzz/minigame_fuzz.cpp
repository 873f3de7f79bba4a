// Mini-game level files from arbitrary text, played: every reader's lookup for the mini-game
// levels in and past 1..6, then a session of the current mini-game level on the fuzzed
// "minigame/levels.xml", run on a test clock with clicks now and then. After a few seconds of
// play its time is ended, and the level must then end within a few frames: nothing the level
// file holds may keep a mini-game level open for good, crash, or read outside what it was given.
#include "core/foundation/file_map.h"
#include "game/core/TGlobals.h"
#include "game/core/TResourceManager.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/minigame/mg_level_file.h"
#include "platform/os/os_clock.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMgPlayFrames = 200;
constexpr int kMgEndFrames = 60;

uint64_t gMgClock = 1000;
// A memory file's bytes outlive its registration.
std::string gMgLevelFile;

void RegisterMgLevels(const std::string& text) {
    gMgLevelFile = text;
    OC50::RegisterMemoryFile(kMgLevelFilePath, gMgLevelFile.data(), static_cast<unsigned>(gMgLevelFile.size()));
}

// One frame of the window's gameplay state.
bool StepMgSession(TMiniGameSession& session, int frame) {
    gMgClock += 16;
    TGlobals::GetInstance()->UpdateTimers();
    session.Update();
    if (frame % 7 == 3)
        session.OnMouseDown(OC50::TPoint(frame * 37 % 1024, frame * 53 % 768));
    session.SetMousePosition(OC50::TPoint(frame * 11 % 1024, frame * 13 % 768));
    return session.IsFinished();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzos::SetMonotonicSource([] { return gMgClock; });
    RegisterMgLevels("<levels/>");
    TGlobals::Create();
    TResourceManager::Create();
    // The mini-game part's group takes the level file into the cache.
    TResourceManager::GetInstance()->QueueFolder("minigame", true);
    TResourceManager::GetInstance()->LoadStep();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    RegisterMgLevels(std::string(reinterpret_cast<const char*>(data), size));
    TResourceManager::GetInstance()->ReloadConfig();
    for (int level : {INT_MIN, -1, 0, 1, 2, 5, 6, 7, 99, INT_MAX})
        FindMgLevelElement(level);
    // Without player settings the session plays mini-game level 1.
    TMiniGameSession::Create();
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    bool finished = false;
    for (int frame = 0; frame < kMgPlayFrames && !finished; ++frame)
        finished = StepMgSession(*session, frame);
    session->ClearTimeLeft();
    for (int frame = 0; frame < kMgEndFrames && !finished; ++frame)
        finished = StepMgSession(*session, kMgPlayFrames + frame);
    if (!finished)
        std::abort();
    TMiniGameSession::Destroy();
    if (TMiniGameSession::GetInstance())
        std::abort();
    return 0;
}
