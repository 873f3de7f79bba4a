// Level files from arbitrary text, played: every reader's lookup for levels in and past the
// sixty, then a level session on the fuzzed "levels/pack01.xml" run on a test clock with money
// and task reports each frame. After a few seconds of play its time is ended, and the level
// must then end within a few frames: nothing a level file holds may keep a level open for good,
// crash, or read outside what it was given.
#include "core/foundation/file_map.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/TGlobals.h"
#include "game/core/TResourceManager.h"
#include "game/core/TTaskHolder.h"
#include "game/core/level_file.h"
#include "platform/os/os_clock.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPlayFrames = 200;
constexpr int kEndFrames = 3;

uint64_t gNow = 1000;
// The memory file's bytes: they must outlive its registration.
std::string gLevelFile;

void RegisterLevelFile(const std::string& bytes) {
    gLevelFile = bytes;
    OC50::RegisterMemoryFile(kLevelFilePath, gLevelFile.data(), unsigned(gLevelFile.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzos::SetMonotonicSource([] { return gNow; });
    RegisterLevelFile("<levels/>");
    TGlobals::Create();
    TResourceManager::Create();
    // As the level part's load takes it into the cache; later runs read it again in place.
    TResourceManager::GetInstance()->QueueFolder("levels", true);
    TResourceManager::GetInstance()->LoadStep();
    TLevelSession::SetCreator(&TAppLevelSession::Make);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    RegisterLevelFile(std::string(reinterpret_cast<const char*>(data), size));
    TResourceManager::GetInstance()->ReloadConfig();
    for (int level : {INT_MIN, -1, 0, 1, 6, 7, 60, 61, 999, INT_MAX})
        FindLevelElement(level);

    TLevelSession::Create();
    TAppLevelSession* session = TAppLevelSession::Get();
    if (!session || !session->GetTaskHolder())
        std::abort();
    TTaskHolder& tasks = *session->GetTaskHolder();
    for (int frame = 0; frame < kPlayFrames + kEndFrames && !session->HasLevelEnded(); ++frame) {
        if (frame == kPlayFrames)
            session->EndTime();
        tasks.AddMoney(frame * 7);
        tasks.UpdateTask(frame % 9 - 1, frame);
        tasks.AddBonus(frame % 5 - 2);
        if (frame % 50 == 49)
            session->CompleteNextTask();
        gNow += 16;
        TGlobals::GetInstance()->UpdateTimers();
        session->Update();
        session->GetResult();
        tasks.GetTimeLeftFraction();
        tasks.GetBonusFraction();
    }
    if (!session->HasLevelEnded())
        std::abort();
    TLevelSession::DestroyInstance();
    return 0;
}
