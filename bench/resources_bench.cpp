// The resource manager's listing of the asset files and the level group's queueing, over 20,000
// names spread across the groups' folders and others (images, animation descriptions, other
// XML, sounds and scripts). The listing runs through the file map as at start-up.
#include "core/foundation/TString.h"
#include "core/foundation/file_map.h"
#include "game/core/data/TResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kNames = 20000;

std::vector<OC50::TString> MakeNames() {
    static const char* const kFolders[] = {
        "buttons", "surfaces", "fx", "levels", "collections", "trophies", "game", "game/game_ui", "characters",
        "characters/01", "characters/ned", "characters/mirra", "game/world01", "game/world02", "characters/04",
        "mainmenu", "metamap", "minigame", "cutscenes", "config/world01", "audio/sfx", "other/stuff"};
    static const char* const kEndings[] = {".png", ".xml", ".PNG", ".jpg", ".ogg", ".lua"};
    std::vector<OC50::TString> names;
    names.reserve(kNames);
    char name[96];
    for (int i = 0; i < kNames; ++i) {
        const char* folder = kFolders[i % std::size(kFolders)];
        // Every third image has its description beside it: an animation.
        const int base = i / 2;
        const char* ending = i % 2 == 1 && base % 3 == 0 ? ".xml" : kEndings[(i / 2) % std::size(kEndings)];
        std::snprintf(name, sizeof name, "%s/sub%d/Item%05d%s", folder, (i / 5) % 4, base, ending);
        names.emplace_back(name);
    }
    return names;
}

// The names as one-byte files of the file map, which keeps pointers to the names.
void RegisterNames() {
    static std::vector<std::string> keep;
    static const char kBytes[] = "x";
    keep.clear();
    for (const OC50::TString& name : MakeNames())
        keep.emplace_back(name.CStr());
    for (const std::string& name : keep)
        OC50::RegisterMemoryFile(name.c_str(), kBytes, 1);
}

void BM_ListAssetFiles(benchmark::State& state) {
    const std::vector<OC50::TString> names = MakeNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(TResourceManager::ListAssetFiles(names));
}
BENCHMARK(BM_ListAssetFiles)->Unit(benchmark::kMillisecond);

void BM_ListFileMap(benchmark::State& state) {
    RegisterNames();
    for (auto _ : state) {
        TResourceManager resources;
        benchmark::DoNotOptimize(resources.GetAssetFiles().size());
    }
    OC50::ShutdownFileSystem();
}
BENCHMARK(BM_ListFileMap)->Unit(benchmark::kMillisecond);

void BM_QueueLevelGroup(benchmark::State& state) {
    RegisterNames();
    TResourceManager resources;
    for (auto _ : state) {
        resources.QueueLevelGroup();
        benchmark::DoNotOptimize(resources.GetQueuedCount());
    }
    state.counters["listed"] = double(resources.GetAssetFiles().size());
    state.counters["queued"] = double(resources.GetQueuedCount());
    OC50::ShutdownFileSystem();
}
BENCHMARK(BM_QueueLevelGroup)->Unit(benchmark::kMillisecond);

} // namespace
