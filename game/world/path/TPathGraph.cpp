#include "game/world/path/TPathGraph.h"

#include "core/foundation/log.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;
using OC50::TVec2;

void TPathGraph::Load(const TString& path) {
    TResourceManager* resources = TResourceManager::GetInstance();
    const bool loaded = resources && resources->GetXmlDocument(path);
    if (!loaded)
        OC50::WriteLog(TString::Format("Warning: TPathGraph: %s is not loaded; the characters walk straight", path));
    LoadFromTop(loaded ? TResourceManager::FindConfigRoot(path, nullptr) : nullptr);
}

void TPathGraph::Clear(int32_t count) {
    m_names.clear();
    m_unplaced.clear();
    m_count = count;
    m_points.assign(size_t(count), TVec2(0.0f, 0.0f));
    const size_t cells = size_t(count) * size_t(count);
    m_linkLengths.assign(cells, kNoLink);
    m_routeLengths.assign(cells, kNoLink);
    m_nextHops.assign(cells, -1);
    for (int32_t i = 0; i < count; ++i)
        m_linkLengths[Cell(i, i)] = 0.0f;
}

void TPathGraph::LoadFromTop(TDataElement top) {
    TDataElement root = top && std::string(top.Value()) == "root" ? top : nullptr;
    if (top && !root)
        OC50::WriteLog(TString("Warning: TPathGraph: the path has no \"root\" element; no points"));
    m_file = root && !root.File().IsEmpty() ? root.File() : TString("the path");
    TDataElement points = root ? root->FirstChildElement("points") : nullptr;
    TDataElement links = root ? root->FirstChildElement("links") : nullptr;
    // The count sizes every table: kept within what they are made for, and within the points the
    // file lists (a point it does not list would stand at 0,0). Without a count that is a number
    // the listed points are taken, as many as the tables hold.
    int32_t listed = 0;
    for (TDataElement point = points ? points->FirstChildElement() : nullptr; point && listed <= kMaxPoints;
         point = point->NextSiblingElement())
        ++listed;
    // A count below the points listed would leave points out that links and names reach: the
    // listed points count then, as they do without a count that is a number.
    double given = 0.0;
    int32_t count = std::min(listed, kMaxPoints);
    // Without a count the listed points are used without a word (a misspelt name is named by the
    // file's sweep, once).
    if (root && !root->Has("points_quantity")) {
    } else if (root && !ParseDataNumber(root, "points_quantity", &given)) {
        WriteWarningOnce(TString::Format("Warning: %s \"points_quantity\" is \"%s\"; the %d points it lists are used",
                                         DescribeElement(root), root.QuotedText("points_quantity"), count));
    } else if (root && given < double(count)) {
        WriteWarningOnce(TString::Format("Warning: %s \"points_quantity\" is \"%s\", below the %d points it lists; "
                                         "they are used",
                                         DescribeElement(root), root.QuotedText("points_quantity"), count));
    } else if (root) {
        count = RangedInt(root, "points_quantity", 0, kMaxPoints, 0);
        if (listed < count) {
            WriteWarningOnce(TString::Format("Warning: %s \"points_quantity\" is \"%s\"; it lists %d points, which "
                                             "are used",
                                             DescribeElement(root), root.QuotedText("points_quantity"), listed));
            count = listed;
        }
    }
    Clear(count);

    int32_t index = 0;
    for (TDataElement point = points ? points->FirstChildElement() : nullptr; point;
         point = point->NextSiblingElement(), ++index) {
        if (index >= count) {
            WriteWarningOnce(TString::Format("Warning: %s: the path lists more points than the %d it holds; the rest "
                                             "are skipped",
                                             DescribeElement(point), count));
            break;
        }
        TDataElement properties = point->FirstChildElement("properties");
        const TString name = properties ? properties.KeyText("name") : TString();
        // A point of no place: no link reaches it, so nobody walks there; who is sent to it by
        // name goes to the first point that has a place (the point's line says it all).
        double x = 0.0;
        double y = 0.0;
        if (!ParseDataNumber(point, "x", &x) || !ParseDataNumber(point, "y", &y)) {
            m_points[size_t(index)] = TVec2(NAN, NAN);
            WriteWarningOnce(TString::Format("Warning: %s: point %d is at \"%s\",\"%s\"; nobody walks there",
                                             DescribeElement(point), index, point.QuotedText("x"),
                                             point.QuotedText("y")));
            if (properties)
                m_unplaced.insert(name);
            continue;
        }
        // Held around the screen: a walk to a point far out would outlast the level.
        m_points[size_t(index)] = TVec2(RangedFloat(point, "x", kScreenPlace, 0.0f), RangedFloat(point, "y", kScreenPlace, 0.0f));
        if (properties && !m_names.emplace(name, index).second)
            WriteWarningOnce(TString::Format("Warning: %s: point %d is named \"%s\" as point %d is; the first counts",
                                             DescribeElement(properties), index, name, m_names[name]));
    }

    for (TDataElement link = links ? links->FirstChildElement() : nullptr; link;
         link = link->NextSiblingElement()) {
        // A link's end that is no point's number is named, and the link left out.
        int32_t ends[2] = {-1, -1};
        bool whole = true;
        for (int end = 0; end < 2; ++end) {
            const char* name = end == 0 ? "p1" : "p2";
            double number = 0.0;
            if (ParseDataNumber(link, name, &number) && number >= 0.0 && number < double(count) &&
                number == std::trunc(number)) {
                ends[end] = int32_t(number);
                continue;
            }
            WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\", none of the %d points; the link is "
                                             "left out",
                                             DescribeElement(link), name, link.QuotedText(name), count));
            // Its line says all: the rest of it is not named again.
            LeaveOutElement(link);
            whole = false;
            break;
        }
        if (!whole)
            continue;
        const int32_t p1 = ends[0];
        const int32_t p2 = ends[1];
        const float length = (m_points[size_t(p1)] - m_points[size_t(p2)]).Length();
        if (!std::isfinite(length))
            continue;
        m_linkLengths[Cell(p1, p2)] = length;
        m_linkLengths[Cell(p2, p1)] = length;
    }
    ComputeRoutes();
}

void TPathGraph::ComputeRoutes() {
    const int32_t n = m_count;
    m_routeLengths = m_linkLengths;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            m_nextHops[Cell(i, j)] = m_routeLengths[Cell(i, j)] != kNoLink ? j : -1;
    // Only a strictly shorter route replaces one found before, so equal routes keep the first
    // in this k, i, j order.
    for (int32_t k = 0; k < n; ++k) {
        const float* toK = &m_routeLengths[Cell(0, k)];
        const float* fromK = &m_routeLengths[Cell(k, 0)];
        for (int32_t i = 0; i < n; ++i) {
            const float ik = toK[size_t(i) * size_t(n)];
            if (i == k || ik == kNoLink)
                continue;
            float* fromI = &m_routeLengths[Cell(i, 0)];
            int32_t* hopsI = &m_nextHops[Cell(i, 0)];
            const int32_t hopIK = hopsI[k];
            for (int32_t j = 0; j < n; ++j) {
                const float kj = fromK[j];
                if (j == k || kj == kNoLink)
                    continue;
                const double sum = double(ik) + double(kj);
                if (fromI[j] == kNoLink || double(fromI[j]) > sum) {
                    hopsI[j] = hopIK;
                    fromI[j] = float(sum);
                }
            }
        }
    }
}

TVec2 TPathGraph::GetPointByName(const TString& name) const {
    const auto found = m_names.find(name);
    if (found != m_names.end())
        return m_points[size_t(found->second)];
    if (m_unplaced.count(name) != 0) {
        for (const TVec2& point : m_points)
            if (std::isfinite(point.x) && std::isfinite(point.y))
                return point;
        return TVec2(0.0f, 0.0f);
    }
    WriteWarningOnce(TString::Format("Warning: TPathGraph: %s has no point named \"%s\"; 0,0 is used", m_file, name));
    return TVec2(0.0f, 0.0f);
}

TVec2 TPathGraph::GetNearestPoint(TVec2 position) const {
    float best = 9999999.0f;
    TVec2 nearest = position;
    for (const TVec2& point : m_points) {
        const float distance = (point - position).Length();
        if (distance < best) {
            best = distance;
            nearest = point;
        }
    }
    return nearest;
}

void TPathGraph::FindRoute(TVec2 from, TVec2 to, TRoute& route) const {
    if (m_count == 0) {
        route.push_back(from);
        route.push_back(to);
        return;
    }
    int32_t start = 0;
    int32_t end = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_points[size_t(i)] == from)
            start = i;
        if (m_points[size_t(i)] == to)
            end = i;
    }
    // A shortest route visits each point once; positions that are no numbers can make the
    // hops circle, so the walk stops after as many hops as there are points.
    int32_t current = start;
    for (int32_t hops = 0; hops < m_count; ++hops) {
        route.push_back(m_points[size_t(current)]);
        current = m_nextHops[Cell(current, end)];
        if (current == end || current < 0)
            break;
    }
    route.push_back(to);
}
