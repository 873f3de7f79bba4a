// Cut-scene chapters from arbitrary XML: the text is chapter 1's document, a cut-scene screen is
// built from it on the null device (no window manager: its Lua functions and the chapter's road
// are left out) and runs 600 timer steps of 16 ms on the game's timers, drawing every 30th,
// Next pressed now and then and Skip once. Nothing may crash or hang, and every sprite goes
// with the screen.
#include "null_renderer.h"

#include "core/foundation/TTaskList.h"
#include "core/foundation/file_map.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/cutscene/TCutScene.h"
#include "platform/os/os_clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kCutSceneSteps = 600;
constexpr char kChapterPath[] = "config/cutscenes/chapter01.xml";

uint64_t gCutSceneClock = 1000;
OC50::TTaskList gCutSceneTasks;
// A memory file's bytes outlive its registration.
std::string gChapterText;

void RegisterChapter(const std::string& text) {
    gChapterText = text;
    OC50::RegisterMemoryFile(kChapterPath, gChapterText.data(), static_cast<unsigned>(gChapterText.size()));
}

void DrawCutScene(TCutScene& scene) {
    OC50::TRenderer* renderer = NullRenderer();
    if (renderer && renderer->BeginDraw()) {
        scene.Draw();
        renderer->EndDraw(0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NullRenderer();
    const uint32_t key[4] = {1, 2, 3, 4};
    OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    qzos::SetMonotonicSource([] { return gCutSceneClock; });
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&gCutSceneTasks);
    TSpriteHolder::Create();
    RegisterChapter("<root/>");
    // Over the file map, with the chapter in its configuration cache.
    TResourceManager::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    RegisterChapter(std::string(reinterpret_cast<const char*>(data), size));
    TResourceManager::GetInstance()->ReloadConfig();
    // Without player settings the chapter and the level are their defaults: chapter 1, level 1.
    {
        TCutScene scene;
        for (int step = 0; step < kCutSceneSteps; ++step) {
            gCutSceneClock += 16;
            scene.OnTimer();
            if (step % 53 == 40)
                scene.NextButtonClick();
            if (step == 500)
                scene.SkipButtonClick();
            if (step % 30 == 0)
                DrawCutScene(scene);
            gCutSceneTasks.RunAll(0);
        }
    }
    if (TFxSprite::GetLiveCount() != 0 || OC50::TSprite::GetLiveCount() != 0)
        std::abort();
    gCutSceneTasks.DeleteAll();
    return 0;
}
