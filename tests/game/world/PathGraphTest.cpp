// The walk-path graph: routes on a square of equal ways round (the first found in the build order
// stays), an island no link reaches, the same point, names and nearest points with their ties,
// links given twice, and path files that disagree with their own count or hold no numbers: they
// are kept to the tables and named, and every route between their points stays bounded.
#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"
#include "game/world/path/TPathGraph.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pathgraphtest {

using OC50::TString;
using OC50::TVec2;

// A square 0-1-2-3 of 100 px sides (both ways round from 0 to 2 are 200 long), an island 4, and
// names: "a" twice (points 1 and 3), "start" on 0.
constexpr const char* kSquarePath = R"(<root points_quantity="5">
  <points>
    <p x="0" y="0"><properties name="start"/></p>
    <p x="100" y="0"><properties name="a"/></p>
    <point x="100" y="100"/>
    <p x="0" y="100"><properties name="a"/></p>
    <p x="500" y="500"><properties name="island"/></p>
  </points>
  <links><l p1="0" p2="1"/><l p1="1" p2="2"/><l p1="2" p2="3"/><l p1="3" p2="0"/><l p1="1" p2="0"/><l p1="0" p2="1"/></links>
</root>)";

class PathGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearWarningsOnce();
        OC50::SetLogObserver([this](const TString& line) {
            // The path's own lines and the count's range.
            if (std::string(line.CStr()).find("Warning: ") != std::string::npos)
                m_warnings.emplace_back(line.CStr());
        });
    }
    void TearDown() override { OC50::SetLogObserver(nullptr); }

    void Load(TPathGraph& graph, const char* text) {
        TiXmlDocument document;
        document.Parse(text);
        graph.LoadFromTop(document.RootElement());
    }
    static std::string Route(const TPathGraph& graph, TVec2 from, TVec2 to) {
        TPathGraph::TRoute route;
        graph.FindRoute(from, to, route);
        std::string text;
        for (const TVec2& point : route)
            text += (text.empty() ? "" : " ") + std::to_string(int(point.x)) + "," + std::to_string(int(point.y));
        return text;
    }

    std::vector<std::string> m_warnings;
};

TEST_F(PathGraphTest, RoutesFollowTheNextHopsAndEndOnTheTarget) {
    TPathGraph graph;
    Load(graph, kSquarePath);
    ASSERT_EQ(5, graph.GetPointCount());
    struct Case {
        const char* name;
        TVec2 from, to;
        const char* route;
    };
    const Case cases[] = {
        {"a direct link", {0, 0}, {100, 0}, "0,0 100,0"},
        {"two ways of 200: the one through 1 is found first", {0, 0}, {100, 100}, "0,0 100,0 100,100"},
        {"and back the same way", {100, 100}, {0, 0}, "100,100 100,0 0,0"},
        {"1 to 3 through 0, found before 2", {100, 0}, {0, 100}, "100,0 0,0 0,100"},
        {"the same point twice", {100, 100}, {100, 100}, "100,100 100,100"},
        {"an island: straight from the start", {0, 0}, {500, 500}, "0,0 500,500"},
        {"from the island", {500, 500}, {100, 0}, "500,500 100,0"},
        // No point lies at (7, 7): point 0 starts the walk; the route still ends at the target.
        {"from no point", {7, 7}, {100, 100}, "0,0 100,0 100,100"},
        {"to no point: hops toward point 0", {100, 100}, {3, 4}, "100,100 100,0 3,4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.route, Route(graph, c.from, c.to)) << c.name;
    EXPECT_FLOAT_EQ(200.0f, graph.GetRouteLength(0, 2));
    EXPECT_EQ(TPathGraph::kNoLink, graph.GetRouteLength(0, 4));
    EXPECT_EQ(-1, graph.GetNextHop(0, 4));
    EXPECT_EQ(4, graph.GetNextHop(4, 4));
    // The second point named "a" is named once; the first counts.
    ASSERT_EQ(1u, m_warnings.size());
    EXPECT_NE(std::string::npos, m_warnings[0].find("is named \"a\" as point 1 is; the first counts")) << m_warnings[0];
}

TEST_F(PathGraphTest, ARouteIsAppendedToWhatTheListHolds) {
    TPathGraph graph;
    Load(graph, kSquarePath);
    TPathGraph::TRoute route{TVec2(9, 9)};
    graph.FindRoute(TVec2(0, 0), TVec2(100, 0), route);
    EXPECT_EQ(3u, route.size());
    EXPECT_EQ(TVec2(9, 9), route.front());
}

TEST_F(PathGraphTest, NamesAndNearestPoints) {
    TPathGraph graph;
    Load(graph, kSquarePath);
    EXPECT_EQ(TVec2(100, 0), graph.GetPointByName(TString("a"))) << "the first of two points named a";
    EXPECT_EQ(TVec2(0, 0), graph.GetPointByName(TString("start")));
    EXPECT_EQ(TVec2(500, 500), graph.GetPointByName(TString("island")));
    EXPECT_EQ(TVec2(0, 0), graph.GetPointByName(TString("nowhere")));
    EXPECT_EQ(TVec2(0, 0), graph.GetPointByName(TString("")));

    EXPECT_EQ(TVec2(100, 0), graph.GetNearestPoint(TVec2(90, -5)));
    EXPECT_EQ(TVec2(100, 0), graph.GetNearestPoint(TVec2(100, 50))) << "1 and 2 equally near: the lower index";
    EXPECT_EQ(TVec2(0, 0), graph.GetNearestPoint(TVec2(50, 50))) << "four equally near";
    EXPECT_EQ(TVec2(500, 500), graph.GetNearestPoint(TVec2(1e6f, 1e6f)));

    TPathGraph empty;
    EXPECT_EQ(TVec2(12, 34), empty.GetNearestPoint(TVec2(12, 34)));
    EXPECT_EQ(TVec2(0, 0), empty.GetPointByName(TString("a")));
}

TEST_F(PathGraphTest, ALinkGivenTwiceOrBothWaysIsOneUndirectedLink) {
    TPathGraph graph;
    Load(graph, kSquarePath);
    for (int i = 0; i < graph.GetPointCount(); ++i)
        for (int j = 0; j < graph.GetPointCount(); ++j) {
            EXPECT_EQ(graph.GetLinkLength(i, j), graph.GetLinkLength(j, i)) << i << " " << j;
            EXPECT_EQ(graph.GetRouteLength(i, j), graph.GetRouteLength(j, i)) << i << " " << j;
        }
    EXPECT_FLOAT_EQ(100.0f, graph.GetLinkLength(0, 1));
    EXPECT_EQ(0.0f, graph.GetLinkLength(2, 2));
    EXPECT_EQ(TPathGraph::kNoLink, graph.GetLinkLength(0, 2));
}

TEST_F(PathGraphTest, PathFilesThatDisagreeWithThemselvesStayInsideTheTables) {
    const std::string twoPoints = "<points><p x='0' y='0'/><p x='10' y='0'><properties name='b'/></p></points>";
    struct Case {
        const char* name;
        std::string text;
        int count;
        int warnings;
        const char* route;  // from (0, 0) to (10, 0)
    };
    const Case cases[] = {
        // A count below the points listed takes them, in one line.
        {"a count of -1", "<root points_quantity='-1'>" + twoPoints + "<links><l p1='0' p2='1'/></links></root>", 2, 1,
         "0,0 10,0"},
        {"a count of 0", "<root points_quantity='0'>" + twoPoints + "</root>", 2, 1, "0,0 10,0"},
        {"a count of \" 1 \"", "<root points_quantity=' 1 '>" + twoPoints + "</root>", 2, 1, "0,0 10,0"},
        {"a count of 1e9 is held to the tables, then to the points listed",
         "<root points_quantity='1e9'>" + twoPoints + "</root>", 2, 2, "0,0 10,0"},
        {"a count beyond the tables", "<root points_quantity='1000000000'>" + twoPoints + "</root>", 2, 2,
         "0,0 10,0"},
        {"a count of no number takes the points listed", "<root points_quantity='abc'>" + twoPoints + "</root>", 2,
         1, "0,0 10,0"},
        // Without a count the points listed are the count; a misspelt count is named by the file's
        // sweep alone (DataLinesTest), so the graph adds no line of its own.
        {"no count takes the points listed", "<root>" + twoPoints + "</root>", 2, 0, "0,0 10,0"},
        {"fewer points listed than counted", "<root points_quantity='5'>" + twoPoints + "</root>", 2, 1, "0,0 10,0"},
        {"more points than counted, a link to one of them",
         "<root points_quantity='1'>" + twoPoints + "<links><l p1='0' p2='1'/></links></root>", 2, 1, "0,0 10,0"},
        // A link's end that is no point's number is named and the link left out.
        {"a link to a name", "<root points_quantity='2'>" + twoPoints + "<links><l p1='abc' p2='1'/></links></root>", 2,
         1, "0,0 10,0"},
        {"links outside the points and to itself",
         "<root points_quantity='2'>" + twoPoints +
             "<links><l p1='0' p2='2'/><l p1='-1' p2='0'/><l p1='1' p2='1'/><l p1='0' p2='1'/></links></root>",
         2, 2, "0,0 10,0"},
        {"no root", "<path points_quantity='2'/>", 0, 1, "0,0 10,0"},
        // No point is made up at (0, 0) for the count.
        {"no points or links elements", "<root points_quantity='3'/>", 0, 1, "0,0 10,0"},
    };
    for (const Case& c : cases) {
        m_warnings.clear();
        TPathGraph graph;
        Load(graph, c.text.c_str());
        EXPECT_EQ(c.count, graph.GetPointCount()) << c.name;
        EXPECT_EQ(c.warnings, int(m_warnings.size())) << c.name;
        EXPECT_EQ(c.route, Route(graph, TVec2(0, 0), TVec2(10, 0))) << c.name;
    }
    m_warnings.clear();
    TPathGraph none;
    none.LoadFromTop(nullptr);
    EXPECT_EQ(0, none.GetPointCount());
    EXPECT_EQ("3,4 5,6", Route(none, TVec2(3, 4), TVec2(5, 6))) << "without points: straight to the target";
}

TEST_F(PathGraphTest, PointsOfNoNumberKeepEveryRouteShort) {
    TPathGraph graph;
    Load(graph, R"(<root points_quantity="4"><points>
        <p x="nan" y="0"/><p x="0" y="nan"/><p x="inf" y="-inf"/><p x="1" y="1"/></points>
      <links><l p1="0" p2="1"/><l p1="1" p2="2"/><l p1="2" p2="3"/><l p1="3" p2="0"/><l p1="0" p2="2"/></links></root>)");
    ASSERT_EQ(4, graph.GetPointCount());
    for (const TVec2& from : graph.GetPoints())
        for (const TVec2& to : graph.GetPoints()) {
            TPathGraph::TRoute route;
            graph.FindRoute(from, to, route);
            // Start, at most N - 1 points between, the target.
            EXPECT_LE(route.size(), 5u);
            EXPECT_GE(route.size(), 2u);
        }
    EXPECT_EQ(TVec2(1, 1), graph.GetNearestPoint(TVec2(2, 2))) << "no distance of no number is nearer";
}

// A point of no number is named once and never walked to: no link reaches it and its name finds
// the first point with a place, with no second line; every other point keeps its links.
TEST_F(PathGraphTest, APointOfNoNumberIsNeverWalkedTo) {
    TPathGraph graph;
    Load(graph, R"(<root points_quantity="3"><points>
        <p x="0" y="0"><properties name="a"/></p><p x="nan" y="5"><properties name="lost"/></p>
        <p x="10" y="0"><properties name="b"/></p></points>
      <links><l p1="0" p2="1"/><l p1="1" p2="2"/><l p1="0" p2="2"/></links></root>)");
    ASSERT_EQ(1u, m_warnings.size());
    EXPECT_NE(std::string::npos, m_warnings[0].find("point 1 is at \"nan\",\"5\"")) << m_warnings[0];
    EXPECT_EQ("0,0 10,0", Route(graph, TVec2(0, 0), TVec2(10, 0)));
    EXPECT_EQ(TVec2(0, 0), graph.GetPointByName("lost"));
    EXPECT_EQ(TVec2(10, 0), graph.GetPointByName("b"));
    EXPECT_EQ(1u, m_warnings.size()) << "the point's line names it; asking for it adds none";
    graph.GetPointByName("nowhere");
    ASSERT_EQ(2u, m_warnings.size()) << "a name no point carries";
    EXPECT_NE(std::string::npos, m_warnings[1].find("has no point named \"nowhere\"; 0,0 is used")) << m_warnings[1];
}

} // namespace pathgraphtest
