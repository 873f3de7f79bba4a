// Walk-path files from arbitrary text: the graph is loaded, every named point is looked up, the
// nearest point is asked for each point and a few positions, and routes are found between every
// pair of points (the first 64 of larger graphs). Nothing a path file holds may read outside the
// tables or make a route longer than the points it can pass.
#include "game/world/path/TPathGraph.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kRoutedPoints = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str());
    TPathGraph graph;
    graph.LoadFromTop(document.FirstChildElement());
    const int32_t count = graph.GetPointCount();
    if (count < 0 || count > TPathGraph::kMaxPoints)
        std::abort();
    for (const char* name : {"character_start", "dog_start", "monkey_point01", "monkey_place02", ""})
        graph.GetPointByName(OC50::TString(name));
    for (const OC50::TVec2& point : graph.GetPoints())
        graph.GetNearestPoint(point);
    graph.GetNearestPoint(OC50::TVec2(-1e30f, 1e30f));
    const int32_t routed = std::min(count, kRoutedPoints);
    const auto& points = graph.GetPoints();
    for (int32_t i = 0; i < routed; ++i)
        for (int32_t j = 0; j < routed; ++j) {
            TPathGraph::TRoute route;
            graph.FindRoute(points[size_t(i)], points[size_t(j)], route);
            // The start, at most N - 1 points between, and the target.
            if (route.size() < 2 || route.size() > size_t(count) + 1)
                std::abort();
        }
    TPathGraph::TRoute route;
    graph.FindRoute(OC50::TVec2(1e9f, 1e9f), OC50::TVec2(-1.0f, -1.0f), route);
    if (route.size() < 2 || route.size() > size_t(std::max(count, 1)) + 1)
        std::abort();
    return 0;
}
