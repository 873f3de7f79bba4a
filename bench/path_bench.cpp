// The walk-path graph: a level's load (every route between every pair worked out) for grids of
// 64, 256 and 512 points, each joined to its right and lower neighbours; and 10,000 routes on
// the 512-point grid between points far apart, as the characters ask for them during play.
#include "game/world/path/TPathGraph.h"

#include <tinyxml.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kPathGridColumns = 16;

// Points on a 16-column grid 40 px apart; the last row may be short.
std::string GridPath(int points) {
    std::string text = "<root points_quantity='" + std::to_string(points) + "'><points>";
    for (int i = 0; i < points; ++i)
        text += "<p x='" + std::to_string(40 * (i % kPathGridColumns)) + "' y='" +
                std::to_string(40 * (i / kPathGridColumns)) + "'/>";
    text += "</points><links>";
    for (int i = 0; i < points; ++i) {
        if (i % kPathGridColumns + 1 < kPathGridColumns && i + 1 < points)
            text += "<l p1='" + std::to_string(i) + "' p2='" + std::to_string(i + 1) + "'/>";
        if (i + kPathGridColumns < points)
            text += "<l p1='" + std::to_string(i) + "' p2='" + std::to_string(i + kPathGridColumns) + "'/>";
    }
    return text + "</links></root>";
}

void BM_PathGraphLoad(benchmark::State& state) {
    const int points = int(state.range(0));
    TiXmlDocument document;
    document.Parse(GridPath(points).c_str());
    for (auto _ : state) {
        TPathGraph graph;
        graph.LoadFromTop(document.FirstChildElement());
        benchmark::DoNotOptimize(graph.GetRouteLength(0, points - 1));
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_PathGraphLoad)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_PathGraphRoutes10000(benchmark::State& state) {
    constexpr int kPoints = 512;
    TiXmlDocument document;
    document.Parse(GridPath(kPoints).c_str());
    TPathGraph graph;
    graph.LoadFromTop(document.FirstChildElement());
    const auto& points = graph.GetPoints();
    size_t hops = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            TPathGraph::TRoute route;
            graph.FindRoute(points[size_t(i * 37 % kPoints)], points[size_t(kPoints - 1 - i * 11 % kPoints)], route);
            hops += route.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["points_per_route"] = double(hops) / double(state.iterations() * 10000);
}
BENCHMARK(BM_PathGraphRoutes10000)->Unit(benchmark::kMillisecond);

} // namespace
