// The character holder of the sample's level 1, its first line lengthened to 10, 100 or 1,000
// guests (copies of its first guest, a second apart), built as a level's start builds it and torn
// down again: the time that takes, and the memory the built holder holds (the heap in use and the
// resident set after building it less before, in MB, and the heap per guest in KB). A guest's particle effects are
// built only when it comes, so what a level holds should not grow much with guests still to come.
// The staged game tree beside the build folder is read as at start-up; no textures are drawn.
// Memory freed by one size is reused by the next: for each size's figure run it on its own
// (--benchmark_filter=BM_BuildLongGuestLine/1000).
#include "core/foundation/file_map.h"
#include "core/shell/TSettings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/characters/TCharacterHolder.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The heap in use (LuaJIT's own allocator maps its memory apart: the resident set shows it).
double HeapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Line 1 of level 1 in the cached level file, holding `guests` guests.
bool LengthenFirstLine(int guests) {
    TiXmlDocument* levels = TResourceManager::GetInstance()->GetXmlDocument(OC50::TString("levels/pack01.xml"));
    TiXmlElement* root = levels ? levels->FirstChildElement("levels") : nullptr;
    TiXmlElement* level = root ? root->FirstChildElement("level1") : nullptr;
    TiXmlElement* line = level ? level->FirstChildElement("line1") : nullptr;
    TiXmlElement* first = line ? line->FirstChildElement("customer") : nullptr;
    if (!first)
        return false;
    TiXmlElement guest(*first);
    while (line->FirstChildElement())
        line->RemoveChild(line->FirstChildElement());
    for (int i = 0; i < guests; ++i) {
        guest.SetAttribute("abs_time", 2 + i);
        line->InsertEndChild(guest);
    }
    return true;
}

void BM_BuildLongGuestLine(benchmark::State& state) {
    const std::string stage = BenchStageFolder();
    std::string user = (std::filesystem::temp_directory_path() / "qzguestsbenchXXXXXX").string();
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
    SetLevelNumber(1);
    const int guests = int(state.range(0));
    std::unique_ptr<BenchLevelSession> session = std::make_unique<BenchLevelSession>();
    // A holder of the level as shipped loads the shared textures and scripts first, which a level
    // holds whatever its lines.
    std::make_unique<TCharacterHolder>().reset();
    if (!LengthenFirstLine(guests)) {
        state.SkipWithError("the staged level 1 has no guest in line 1");
    } else {
        // Measured on the first holder only: later ones reuse the memory freed before them.
        double resident = -1.0, heap = 0.0;
        for (auto _ : state) {
            const double residentStart = ResidentMegabytes(), heapStart = HeapMegabytes();
            auto holder = std::make_unique<TCharacterHolder>();
            if (resident < 0.0) {
                resident = ResidentMegabytes() - residentStart;
                heap = HeapMegabytes() - heapStart;
            }
            benchmark::DoNotOptimize(holder->GetLine(0).size());
        }
        state.counters["guests"] = double(guests);
        state.counters["resident_MB"] = resident;
        state.counters["heap_MB"] = heap;
        state.counters["heap_KB_per_guest"] = heap * 1024.0 / double(guests);
    }
    session.reset();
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
BENCHMARK(BM_BuildLongGuestLine)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
