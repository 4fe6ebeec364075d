// The embedding interface: checked calls, and a move that re-routes only what it affects.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "kelvara/router.h"
#include "test_support.h"

using namespace kelvara;

namespace {

// a and b far apart on top, c and d below, e in the way of c-d.
struct Scene {
    Router r;
    int a, b, c, d, e, top, bottom;
    Scene() {
        a = r.addVertex(0, 0);
        b = r.addVertex(4000, 0);
        c = r.addVertex(0, 6000);
        d = r.addVertex(4000, 6000);
        e = r.addVertex(2000, 6000);
        top = r.addEdge(a, b);
        bottom = r.addEdge(c, d);
    }
};

}  // namespace

TEST(Router, MistakesThrowAndChangeNothing) {
    Scene s;
    const std::string before = std::to_string(s.r.vertexIds().size()) + "/" + std::to_string(s.r.edgeIds().size());
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"no vertex 9", [&] { s.r.addEdge(s.a, 9); }},
        {"no vertex -1", [&] { s.r.moveVertex(-1, 0, 0); }},
        {"no edge 7", [&] { s.r.polyline(7); }},
        {"heuristic 0 does not exist", [&] { s.r.setHeuristic(0); }},
        {"heuristic 4 does not exist", [&] { s.r.setHeuristic(4); }},
        {"x 10000001 is outside", [&] { s.r.addVertex(10000001, 0); }},
        {"y -10000001 is outside", [&] { s.r.moveVertex(s.a, 0, -10000001); }},
        {"width -1 is outside", [&] { s.r.addVertex(0, 0, -1, 10); }},
        {"height 1000001 is outside", [&] { s.r.addVertex(0, 0, 10, 1000001); }},
        // What the graph file could not hold: a size of 0, a box reaching beyond the range.
        {"width 0 is outside 1..1000000", [&] { s.r.addVertex(0, 0, 0, 10); }},
        {"x 10000000 is outside -9999850..9999850", [&] { s.r.addVertex(10000000, 0); }},
        {"y -9999999 is outside -9500000..9500000", [&] { s.r.addVertex(0, -9999999, 10, 1000000); }},
        {"x 9999999 is outside", [&] { s.r.moveVertex(s.a, 9999999, 0); }},
    };
    for (const auto& [message, call] : cases) {
        SCOPED_TRACE(message);
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& err) {
            EXPECT_NE(std::string(err.what()).find(message), std::string::npos) << err.what();
        }
    }
    EXPECT_EQ(std::to_string(s.r.vertexIds().size()) + "/" + std::to_string(s.r.edgeIds().size()), before);
    EXPECT_EQ(s.r.heuristic(), 3);
    EXPECT_EQ(s.r.centre(s.a), Point(0, 0));
}

TEST(Router, VerticesByCentreAndSize) {
    Router r;
    const int v = r.addVertex(1001, -501, 301, 201, "v");
    const Node* n = r.graph().nodeById(v);
    EXPECT_EQ(r.centre(v), Point(1001, -501));
    EXPECT_EQ(r.graph().widthOf(n), 301);
    EXPECT_EQ(r.graph().heightOf(n), 201);
    EXPECT_EQ(n->name, "v");
    r.moveVertex(v, -7, 9);  // before a route: only the move
    EXPECT_EQ(r.centre(v), Point(-7, 9));
    EXPECT_EQ(r.graph().routedBy, 0);
}

TEST(Router, LoopsAndEdgesShareOneAscendingNumbering) {
    Router r;
    const int a = r.addVertex(0, 0), b = r.addVertex(3000, 0);
    EXPECT_EQ(r.addEdge(a, b), 0);
    EXPECT_EQ(r.addEdge(a, a), 1);
    EXPECT_EQ(r.addEdge(b, a), 2);
    EXPECT_EQ(r.edgeIds(), (std::vector<int>{0, 1, 2}));
    r.route();
    for (int e : r.edgeIds()) EXPECT_GE(r.polyline(e).size(), 2u) << "edge " << e;
    EXPECT_EQ(r.edgeSource(1), a);
    EXPECT_EQ(r.edgeTarget(2), a);
}

// A route the move does not affect is kept as it is, even a route no pass would make: a marker
// bend on the far edge survives the move's re-route with Heuristic 3 and goes with a full run.
TEST(Router, MoveReroutesOnlyTheEdgesItAffects) {
    for (bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "move");
        Scene s;
        s.r.route();
        EXPECT_GT(s.r.polyline(s.bottom).size(), 2u);  // around e
        Edge* top = s.r.graph().edges.at(s.top).get();
        VPoint marker = top->points.front();
        marker.point = Point(2000, -1234);
        marker.NastenkaId = -1;
        top->points.insert(std::next(top->points.begin()), marker);
        const std::vector<Point> marked = s.r.polyline(s.top);

        if (drag) {
            s.r.dragVertex(s.e, 2000, 9000);
            s.r.settle();
        } else {
            s.r.moveVertex(s.e, 2000, 9000);  // out of c-d's way
        }
        EXPECT_EQ(s.r.polyline(s.top), marked);
        EXPECT_EQ(s.r.polyline(s.bottom), (std::vector<Point>{s.r.centre(s.c), s.r.centre(s.d)}));
        EXPECT_EQ(test::checkInvariants(s.r.graph()), "");

        s.r.route();
        EXPECT_EQ(s.r.polyline(s.top).size(), 2u);
    }
}

TEST(Router, OtherHeuristicsRouteEverythingAfterAMove) {
    for (int h : {1, 2}) {
        SCOPED_TRACE(h);
        Scene s;
        s.r.setHeuristic(h);
        s.r.route();
        EXPECT_EQ(s.r.graph().routedBy, h);
        ASSERT_GT(s.r.polyline(s.bottom).size(), 2u);  // around e
        s.r.moveVertex(s.e, 2000, 9000);
        EXPECT_EQ(s.r.graph().routedBy, h);
        EXPECT_EQ(s.r.centre(s.e), Point(2000, 9000));
        // Routed again: with e out of its way, c-d runs straight.
        EXPECT_EQ(s.r.polyline(s.bottom), (std::vector<Point>{s.r.centre(s.c), s.r.centre(s.d)}));
        EXPECT_EQ(test::checkInvariants(s.r.graph()), "");
        EXPECT_EQ(s.r.metrics().violations, 0);
    }
}

TEST(Router, OrthogonalStyleGivesHorizontalAndVerticalSegments) {
    Scene s;
    EXPECT_EQ(s.r.style(), RouteStyle::Polyline);
    s.r.setStyle(RouteStyle::Orthogonal);
    EXPECT_EQ(s.r.graph().settings.style, RouteStyle::Orthogonal);
    s.r.route();
    for (int e : s.r.edgeIds()) {
        const std::vector<Point> line = s.r.polyline(e);
        for (size_t i = 1; i < line.size(); ++i)
            EXPECT_TRUE(line[i].x == line[i - 1].x || line[i].y == line[i - 1].y) << "edge " << e << " segment " << i;
    }
    EXPECT_EQ(test::checkInvariants(s.r.graph()), "");
}

TEST(Router, ANullGraphIsRefused) { EXPECT_THROW(Router(std::unique_ptr<Graph>()), std::invalid_argument); }
