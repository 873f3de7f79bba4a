// Store prices of damaged records (StoreConfigTest checks what they answer): the sums over every
// level a damaged store state or range names, on the fixture files of world 2 mounted as memory
// files over the staged game tree, as the test mounts them.
#include "core/foundation/file_map.h"
#include "core/shell/TSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/store_config.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/player/TStoreState.h"
#include "game/core/player/player_progress.h"
#include "game/core/runtime/TGlobals.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Takes the running program's path from /proc/self/exe and goes two folders up: /a/build/prog
// gives /a/stage. If the link cannot be read, the path is empty and the result is the relative
// "stage", so the caller has to check that the folder exists.
std::string BenchStageFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "stage").string();
}

void BM_DamagedStoreRecordsPriced(benchmark::State& state) {
    namespace fs = std::filesystem;
    const std::string stage = BenchStageFolder();
    // mkdtemp replaces the X's inside this string, so it cannot be const. It runs only once the
    // assets are found; the early return leaves no folder behind.
    std::string user = (fs::temp_directory_path() / "qzstorebenchXXXXXX").string();
    if (!fs::exists(stage + "/assets") || !mkdtemp(user.data())) {
        state.SkipWithError("no staged game tree beside the program");
        return;
    }
    const fs::path before = fs::current_path();
    fs::current_path(stage);
    OC50::TSettings::SetSetting("encryptionkey", "pnuvwyxsRTLK");
    OC50::SetUserDataFolder(OC50::TString(user.c_str()));
    OC50::InitFileSystem();
    // Owns the file bytes until the function ends, after ShutdownFileSystem, so the pointers
    // registered below stay valid throughout.
    std::map<std::string, std::string> files;
    const fs::path tree = fs::path(QZ_GAME_FIXTURES) / "store_world02";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Keyed by the path below the fixture folder with forward slashes, so a/b there is mounted
        // as a/b.
        files[fs::relative(entry.path(), tree).generic_string()].assign(std::istreambuf_iterator<char>(in),
                                                                         std::istreambuf_iterator<char>());
    }
    for (const auto& [name, bytes] : files) OC50::RegisterMemoryFile(name.c_str(), bytes.data(), unsigned(bytes.size()));
    TGlobals::Create();
    TPlayerSettings::Create();
    TPlayerSettings::GetInstance()->CreateNewUser("Ann");
    SetLevelNumber(21);
    TResourceManager::Create();
    // Both ends of the int range in every field, so differences between the two states do not fit
    // in an int.
    TStoreState damaged, negative;
    for (size_t i = 0; i < TStoreState::kFieldCount; ++i) {
        damaged.Field(i) = INT_MAX;
        negative.Field(i) = INT_MIN;
    }
    for (auto _ : state) {
        // The next range, INT_MIN to INT_MAX, names 2^32 levels, more than an int can count.
        benchmark::DoNotOptimize(GetStorePriceSum(29, 0, INT_MAX, 0));
        benchmark::DoNotOptimize(GetStorePriceSum(29, INT_MIN, INT_MAX, 0));
        benchmark::DoNotOptimize(GetStoreStateCost(TStoreState(), damaged));
        benchmark::DoNotOptimize(GetStoreStateCost(negative, damaged));
    }
    // What the test expects of the wall: 100004372.
    state.counters["wall"] = double(GetStorePriceSum(29, 0, INT_MAX, 0));
    // Undone in reverse: the managers go before the file system, and the working directory is
    // restored before the temporary folder is deleted.
    TResourceManager::Destroy();
    TPlayerSettings::Destroy();
    TGlobals::Destroy();
    OC50::ShutdownFileSystem();
    OC50::SetUserDataFolder(OC50::TString());
    OC50::TSettings::Clear();
    fs::current_path(before);
    fs::remove_all(user);
}
BENCHMARK(BM_DamagedStoreRecordsPriced)->Unit(benchmark::kMillisecond);

} // namespace
