#pragma once
// The walk points and links of the running world, with the shortest route between every pair
// of points worked out once at load, so that a character's route during play is only a walk
// along the next-hop table. The level session builds it first and deletes it last; nothing
// changes it after Load. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/core/data/data_element.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>


class TPathGraph {
public:
    // No link and no route; compared by exact equality.
    static constexpr float kNoLink = 100000000.0f;
    // The tables grow with the square of the count and the routes with its cube.
    static constexpr int32_t kMaxPoints = 512;

    using TRoute = std::list<OC50::TVec2>;

    TPathGraph() = default;
    TPathGraph(const TPathGraph&) = delete;
    TPathGraph& operator=(const TPathGraph&) = delete;

    // The cached document of the path (a missing one leaves the graph empty, logged), then
    // every route.
    void Load(const OC50::TString& path);
    // Load's reading of a path document's top element, which is "root"; none or another leaves
    // the graph empty.
    void LoadFromTop(TDataElement top);

    // (0, 0) for a name no point carries, named once a level; the first point with a place for
    // the name of a point that has none (named at load).
    OC50::TVec2 GetPointByName(const OC50::TString& name) const;
    // The lowest index of equally near points; the position itself without points.
    OC50::TVec2 GetNearestPoint(OC50::TVec2 position) const;
    // Appends the start point, the points between in walking order, and `to` itself. A position
    // that is no point's counts as point 0; without points the route is `from`, `to`.
    void FindRoute(OC50::TVec2 from, OC50::TVec2 to, TRoute& route) const;

    // The path's file, for the log.
    const OC50::TString& GetFile() const { return m_file; }
    int32_t GetPointCount() const { return m_count; }
    const std::vector<OC50::TVec2>& GetPoints() const { return m_points; }
    float GetLinkLength(int32_t i, int32_t j) const { return m_linkLengths[Cell(i, j)]; }
    float GetRouteLength(int32_t i, int32_t j) const { return m_routeLengths[Cell(i, j)]; }
    int32_t GetNextHop(int32_t i, int32_t j) const { return m_nextHops[Cell(i, j)]; }

private:
    size_t Cell(int32_t i, int32_t j) const { return size_t(i) * size_t(m_count) + size_t(j); }
    void Clear(int32_t count);
    void ComputeRoutes();

    // The document's name, for the log.
    OC50::TString m_file;
    std::map<OC50::TString, int32_t> m_names;
    // Names of points that have no place (named at load).
    std::set<OC50::TString> m_unplaced;
    std::vector<OC50::TVec2> m_points;
    // N x N, row by row.
    std::vector<float> m_linkLengths;
    std::vector<float> m_routeLengths;
    std::vector<int32_t> m_nextHops;
    int32_t m_count = 0;
};
