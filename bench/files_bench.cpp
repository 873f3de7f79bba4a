// Opening and reading small files through the file API.
#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace OC50;

namespace {

// Both benchmarks run the same read loop over one shared folder tree and differ only in the list
// of names they pass, so the gap between their times is the cost of loose files against container
// entries. The tree is built on first use, before the timed loop starts, and lives until the
// program exits. While it lives, the working folder of the whole process is its root.
constexpr int kFileCount = 1000;
constexpr std::size_t kFileSize = 200;

// A working folder holding assets/small/ with kFileCount loose files and the container
// assets/small.qzp with as many entries (packed/...), made once per run.
struct SmallFileTree {
    fs::path root;
    fs::path oldCwd;
    std::vector<std::string> names;
    std::vector<std::string> packedNames;

    SmallFileTree() {
        root = fs::temp_directory_path() / ("qzfilesbench-" + std::to_string(std::random_device{}()));
        const std::string bytes(kFileSize, 'x');
        for (int i = 0; i < kFileCount; ++i) {
            char name[32];
            // Names run from small/f0000.txt to small/f0999.txt: 15 characters and the terminator,
            // well within the 32 bytes.
            std::snprintf(name, sizeof name, "small/f%04d.txt", i);
            names.emplace_back(name);
            fs::create_directories(root / "assets" / "small");
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement.
            std::ofstream(root / "assets" / name, std::ios::binary) << bytes;
        }
        TAssetPackWriter pack;
        for (int i = 0; i < kFileCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "packed/f%04d.txt", i);
            packedNames.emplace_back(name);
            pack.AddEntry(name, bytes);
        }
        pack.WriteToFile((root / "assets" / "small.qzp").string());
        // The old folder must be saved before the switch, or the destructor could not return to
        // it.
        oldCwd = fs::current_path();
        fs::current_path(root);
        InitFileSystem();
    }
    ~SmallFileTree() {
        ShutdownFileSystem();
        fs::current_path(oldCwd);
        // The overload with an error code reports a failed removal without throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

SmallFileTree& Tree() {
    static SmallFileTree tree;
    return tree;
}

void ReadEach(benchmark::State& state, const std::vector<std::string>& names) {
    char buffer[kFileSize];
    for (auto _ : state) {
        for (const std::string& name : names) {
            TFile* f = FileOpen(name.c_str(), FileModeRead);
            if (!f) {
                state.SkipWithError("a file did not open");
                return;
            }
            benchmark::DoNotOptimize(FileRead(f, buffer, sizeof buffer));
            FileClose(f);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    // With 1000 names of 200 bytes, one iteration counts as 200,000 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(names.size() * kFileSize));
}

void BM_ReadSmallFilesLoose(benchmark::State& state) { ReadEach(state, Tree().names); }
BENCHMARK(BM_ReadSmallFilesLoose)->Unit(benchmark::kMillisecond);

void BM_ReadSmallFilesPacked(benchmark::State& state) { ReadEach(state, Tree().packedNames); }
BENCHMARK(BM_ReadSmallFilesPacked)->Unit(benchmark::kMillisecond);

} // namespace
