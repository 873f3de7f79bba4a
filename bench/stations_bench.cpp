// The station holder of the sample's level 6 (its store words: the bar counter and bar blender,
// the plate, the ice box, the juice bar, the fireworks and the rest, and the tables of its four
// lines), as one frame of the level session drives it: the hover test with a pointer that moves
// over the bar, then the update of every station. The staged game tree beside the build folder
// is read as at start-up (configuration and level file); no textures are drawn.
#include "core/foundation/file_map.h"
#include "core/shell/TSettings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/stations/TStationHolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The level's store words, without the other holders of a running level.
class BenchLevelSession : public TLevelSession {
public:
    BenchLevelSession() { LoadStoreState(); }
};

std::string BenchStageFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "stage").string();
}

void BM_StationHolderHoverAndUpdateLevel6(benchmark::State& state) {
    const std::string stage = BenchStageFolder();
    std::string user = (std::filesystem::temp_directory_path() / "qzstationsbenchXXXXXX").string();
    if (!std::filesystem::exists(stage + "/assets") || !mkdtemp(user.data())) {
        state.SkipWithError("no staged game tree beside the program");
        return;
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(stage);
    OC50::TSettings::SetSetting("encryptionkey", "pnuvwyxsRTLK");
    OC50::SetUserDataFolder(OC50::TString(user.c_str()));
    OC50::InitFileSystem();
    TGlobals::Create();
    TPlayerSettings::Create();
    TSpriteHolder::Create();
    TResourceManager::Create();
    TResourceManager::GetInstance()->QueueFolder("levels", true);
    TResourceManager::GetInstance()->LoadStep();
    SetLevelNumber(6);
    {
        BenchLevelSession session;
        TStationHolder stations;
        int frame = 0;
        for (auto _ : state) {
            TGlobals::GetInstance()->UpdateTimers();
            // Along the bottom row of stations and the bar, where most of them are tested.
            const OC50::TVec2 pointer(float(frame * 7 % 1024), float(600 + frame * 3 % 168));
            benchmark::DoNotOptimize(stations.UpdateHover(pointer));
            stations.Update();
            ++frame;
        }
        state.counters["stations"] = double(stations.GetObjects().size());
    }
    TMusicPlayer::Destroy();
    TResourceManager::Destroy();
    TSpriteHolder::Destroy();
    TPlayerSettings::Destroy();
    TGlobals::Destroy();
    OC50::ShutdownFileSystem();
    OC50::SetUserDataFolder(OC50::TString());
    OC50::TSettings::Clear();
    std::filesystem::current_path(before);
    std::filesystem::remove_all(user);
}
BENCHMARK(BM_StationHolderHoverAndUpdateLevel6)->Unit(benchmark::kMicrosecond);

} // namespace
