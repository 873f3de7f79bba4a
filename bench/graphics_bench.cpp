// Graphics groups as game objects use them, without a resource manager (no textures: the cost of
// the trees, the sprites and the registry alone): building and deleting a group of 200 elements
// (10 sprite systems of 20 elements of the plain, highlight, animated and custom kinds, nested
// up to four levels), and a frame in which 500 registered groups of two systems each get a new
// position and a new layer, as objects that walk take their layer from their height.
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include <tinyxml.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kBenchKinds[] = {"sprite", "sprite_hl", "animated_sprite", "custom_sprite"};

// One system: a root and 19 elements below it, every fifth one a level deeper.
std::string BenchSystem(int index) {
    std::string xml = "<s" + std::to_string(index) + " type=\"sprite\" layer=\"" + std::to_string(index) +
                      "\" position=\"5,5\">";
    int open = 0;
    for (int i = 1; i < 20; ++i) {
        xml += "<e" + std::to_string(i) + " type=\"" + kBenchKinds[i % 4] + "\" position=\"" + std::to_string(i) +
               ",2\" layer=\"" + std::to_string(i % 3 - 1) + "\" scale=\"1.5,1.5\" alpha=\"0.8\"";
        if (i % 5 == 0 && open < 3) {
            xml += ">";
            ++open;
        } else {
            xml += "/>";
        }
    }
    for (int i = 19; open > 0; --i)
        if (i % 5 == 0) {
            xml += "</e" + std::to_string(i) + ">";
            --open;
        }
    return xml + "</s" + std::to_string(index) + ">";
}

std::string BenchGroup(int systems) {
    std::string xml = "<graphics holder_layer=\"1\" position=\"100,200\" layer=\"3\" alpha_state=\"active\">";
    for (int i = 0; i < systems; ++i)
        xml += BenchSystem(i);
    return xml + "</graphics>";
}

void BM_GraphicsBuildAndDelete(benchmark::State& state) {
    TSpriteHolder::Create();
    TiXmlDocument doc;
    doc.Parse(BenchGroup(10).c_str());
    int64_t elements = 0;
    for (auto _ : state) {
        TGraphics group(doc.RootElement());
        benchmark::DoNotOptimize(group.GetSpriteSystems().data());
        elements += 200;
    }
    state.SetItemsProcessed(elements);
    TSpriteHolder::Destroy();
}
BENCHMARK(BM_GraphicsBuildAndDelete)->Unit(benchmark::kMicrosecond);

void BM_GraphicsMoveAndLayer500(benchmark::State& state) {
    TSpriteHolder::Create();
    TiXmlDocument doc;
    doc.Parse(BenchGroup(2).c_str());
    std::vector<std::unique_ptr<TGraphics>> groups;
    for (int i = 0; i < 500; ++i)
        groups.push_back(std::make_unique<TGraphics>(doc.RootElement()));
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < groups.size(); ++i) {
            const float y = static_cast<float>((static_cast<int>(i) * 7 + frame) % 768);
            groups[i]->SetPosition(OC50::TVec2(static_cast<float>(i % 1024), y));
            groups[i]->SetLayer(static_cast<int32_t>(y));
        }
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 500);
    groups.clear();
    TSpriteHolder::Destroy();
}
BENCHMARK(BM_GraphicsMoveAndLayer500)->Unit(benchmark::kMicrosecond);

} // namespace
