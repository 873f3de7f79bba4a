// A commit of 100 changed preference values: encipherment, one transaction and its flushes.
#include "core/foundation/file_map.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace OC50;

namespace {

constexpr int kValues = 100;

// A user data folder of its own with a database holding one player, made once per run.
struct PrefsFolder {
    fs::path root;

    PrefsFolder() {
        root = fs::temp_directory_path() / ("qzprefsbench-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "user");
        SetUserDataFolder(TString((root / "user").string().c_str()));
        TSettings::SetSetting("encryptionkey", "Qz7kP2mX9aBc");
        TSettings::SetSetting("installkey", "/bench");
    }
    ~PrefsFolder() {
        ShutdownFileSystem();
        SetUserDataFolder(TString());
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_CommitHundredChangedValues(benchmark::State& state) {
    PrefsFolder folder;
    TPrefsDB db;
    const bool global = state.range(0) != 0;
    const int user = global ? -1 : 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < kValues; ++k)
            db.SetString(TString::Format("option%d", k), TString::Format("value %d of round %d", k, round), user,
                         false);
        db.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetLabel(global ? "globals" : "player");
}
BENCHMARK(BM_CommitHundredChangedValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same changes without the commit: what the in-memory side costs.
void BM_SetHundredValues(benchmark::State& state) {
    PrefsFolder folder;
    TPrefsDB db(false);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < kValues; ++k)
            db.SetString(TString::Format("option%d", k), TString::Format("value %d of round %d", k, round), 0, false);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SetHundredValues)->Unit(benchmark::kMicrosecond);

} // namespace
