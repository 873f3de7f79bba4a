// Mini-game files from arbitrary text, played: the text is "minigame/levels.xml", and after the
// marks "<!--emitters-->", "<!--object-->", "<!--glass-->", "<!--fx-->", "<!--environment-->",
// "<!--ships-->", "<!--seagulls-->", "<!--timer-->" and "<!--status-->" (in any order, each at most
// once) the emitter, fruit, glass, effect, scenery and HUD files (else the sample-like ones
// below). The HUD is refreshed every frame. Every
// reader's lookup for the mini-game levels in and past 1..6 runs, juice glasses are filled, then a
// session of the current mini-game level runs on a test clock with clicks on its fruits, an
// empty glass sliding in and a full one sliding out. After a
// few seconds of play its time is ended, and the level must then end within a bounded time:
// nothing these files hold may keep a mini-game level open for good, crash, or read outside what
// it was given; and every sprite goes with the session.
#include "null_renderer.h"

#include "core/foundation/TTaskList.h"
#include "core/foundation/file_map.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/sprites/TSprite.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/flying/TFXMoveImage.h"
#include "game/effects/fx/fx_utils.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameHud.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/minigame/effects/TFXMiniGameGlassSlide.h"
#include "game/minigame/mg_level_file.h"
#include "platform/os/os_clock.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr int kMgPlayFrames = 200;
constexpr int kMgFrameMs = 16;
// Past the time the last effects end, each bounded: a full glass slides out (at most its 30 s) and
// its piaster then flies (its trail's start delay, then at most its own 30 s); the fruits' flights
// run beside them. A few seconds more for the frames between.
constexpr float kMgEndSeconds =
    TFXMiniGameGlassSlide::kMaxSeconds + kMaxFxSeconds + TFXMoveImage::kMaxFlightSeconds + 5.0f;
constexpr int kMgEndFrames = int(kMgEndSeconds * 1000.0f / kMgFrameMs);

uint64_t gMgClock = 1000;
OC50::TTaskList gMgTasks;

struct MgFile {
    const char* mark;
    const char* path;
    const char* fallback;
    std::string bytes;
};
MgFile gMgFiles[] = {
    {nullptr, kMgLevelFilePath, "<levels/>", {}},
    {"<!--emitters-->", "config/minigame/emitters.xml",
     "<root first_emitter_position='0,500' first_focus_position='400,100' tutorial_activation_position='200,400'>"
     "<left><p position='-40,400'/></left><right><p position='1064,400'/></right><bottom><p position='500,800'/>"
     "</bottom><focus_points><p position='300,100'/><p position='700,100'/></focus_points></root>",
     {}},
    {"<!--object-->", "config/minigame/object.xml",
     "<object bbox='-24,-24;24,-24;24,24;-24,24' hl_alpha='0.6' layer='100' gravity='420' margin_left='-80' "
     "margin_right='1104' margin_top='-80' margin_bottom='840' scale='1' speed_off_range='-40,40'/>",
     {}},
    {"<!--glass-->", "config/minigame/glass.xml",
     "<root sprite_progress_offset='-28,44' sprite_progress_min_height='8' sprite_surface_offset='0,44'/>", {}},
    {"<!--fx-->", "config/minigame/fx_params.xml",
     "<effects><fx_object_collect speed='900'/><fx_object_throw_away speed='700'/>"
     "<positions object_end_pos='900,120'/>"
     "<fx_glass_in start_position='-60,120' end_position='900,120' layer='12' speed='1200'/>"
     "<fx_glass_out start_position='900,120' end_position='1090,120' layer='12' speed='500'/></effects>",
     {}},
    {"<!--environment-->", "config/minigame/environment.xml",
     "<root holder_layer='0'><sea type='sprite' texture='minigame/environment/sea' position='512,384'/></root>", {}},
    {"<!--ships-->", "config/minigame/ships.xml",
     "<ships><ship01 layer='-32' speed_range='20,40' appear_time_range='0,1' start_position='-130,300' "
     "end_position='1154,300'><graphics holder_layer='0'><hull type='sprite'/></graphics></ship01></ships>",
     {}},
    {"<!--seagulls-->", "config/minigame/seagulls.xml",
     "<root><gull01 direction='1' speed_range='40,100' position_y_range='120,220' scale_range='0.6,1' "
     "layer_range='-30,-20' appear_time_range='0,1' start_position_x='-40' end_position_x='1064'/></root>",
     {}},
    {"<!--timer-->", "config/game_ui/panel_timer_mg.xml",
     "<panel_timer pos_panel_timer='512,44'><text_level size='24' w='120' h='32'/></panel_timer>", {}},
    {"<!--status-->", "config/game_ui/panel_status_mg.xml",
     "<panel_status pos_glass='900,120'><text_points size='22' w='120' h='30'/></panel_status>", {}},
};

// Each file's text from the input: from its mark to the next mark (the level file from the start).
void RegisterMgFiles(const std::string& input) {
    for (MgFile& file : gMgFiles) {
        size_t begin = 0;
        if (file.mark) {
            begin = input.find(file.mark);
            if (begin == std::string::npos) {
                file.bytes = file.fallback;
                OC50::RegisterMemoryFile(file.path, file.bytes.data(), static_cast<unsigned>(file.bytes.size()));
                continue;
            }
            begin += std::strlen(file.mark);
        }
        size_t end = input.size();
        for (const MgFile& other : gMgFiles)
            if (other.mark) {
                const size_t next = input.find(other.mark, begin);
                end = std::min(end, next);
            }
        file.bytes = input.substr(begin, end - begin);
        OC50::RegisterMemoryFile(file.path, file.bytes.data(), static_cast<unsigned>(file.bytes.size()));
    }
}

// One frame of the window's gameplay state, with a click on a fruit now and then.
bool StepMgSession(TMiniGameSession& session, TMiniGameHud& hud, int frame) {
    gMgClock += kMgFrameMs;
    TGlobals::GetInstance()->UpdateTimers();
    hud.Update();
    session.Update();
    if (frame % 7 == 3) {
        OC50::TPoint at(frame * 37 % 1024, frame * 53 % 768);
        const auto& fruits = session.GetObjectHolder()->GetObjects();
        if (!fruits.empty() && frame % 2 == 1) {
            const OC50::TVec2 p = fruits.front()->GetPosition();
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f)
                at = OC50::TPoint(int32_t(p.x), int32_t(p.y));
        }
        session.OnMouseDown(at);
    }
    session.SetMousePosition(OC50::TPoint(frame * 11 % 1024, frame * 13 % 768));
    gMgTasks.RunAll(0);
    return session.IsFinished();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NullRenderer();
    const uint32_t key[4] = {1, 2, 3, 4};
    OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    qzos::SetMonotonicSource([] { return gMgClock; });
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&gMgTasks);
    TSpriteHolder::Create();
    RegisterMgFiles(std::string());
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
    RegisterMgFiles(std::string(reinterpret_cast<const char*>(data), size));
    TResourceManager::GetInstance()->ReloadConfig();
    TGlobals::GetInstance()->SeedShuffles(uint32_t(size));
    for (int level : {INT_MIN, -1, 0, 1, 2, 5, 6, 7, 99, INT_MAX})
        FindMgLevelElement(level);
    for (int kind : {-1, 0, 4, 5}) {
        TMiniGameGlass glass(kind);
        for (float fill : {0.0f, -1.0f, 0.001f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})
            glass.SetProgress(fill);
    }
    // Without player settings the session plays mini-game level 1.
    TMiniGameSession::Create();
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    // The glass slides as the window starts them: in at the show, out as a glass is full.
    session->GetEffectHolder()->AddGlassIn();
    session->GetEffectHolder()->AddGlassOut(int32_t(size % 7) - 1);
    auto hud = std::make_unique<TMiniGameHud>();
    bool finished = false;
    for (int frame = 0; frame < kMgPlayFrames && !finished; ++frame)
        finished = StepMgSession(*session, *hud, frame);
    session->ClearTimeLeft();
    for (int frame = 0; frame < kMgEndFrames && !finished; ++frame)
        finished = StepMgSession(*session, *hud, kMgPlayFrames + frame);
    if (!finished)
        std::abort();
    hud.reset();
    TMiniGameSession::Destroy();
    gMgTasks.RunAll(0);
    if (TMiniGameSession::GetInstance() || TFxSprite::GetLiveCount() != 0 || OC50::TSprite::GetLiveCount() != 0)
        std::abort();
    gMgTasks.DeleteAll();
    return 0;
}
