// Heuristic 3: routes that enter no vertex but their own ends, boards, determinism, re-routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/metrics.h"
#include "kelvara/report.h"
#include "shortest_clean.h"
#include "test_support.h"

using namespace kelvara;
using test::build;
using test::checkInvariants;
using test::polyline;

namespace {
// A generated graph (seed given), routed by Heuristic 3.
// With maxSize > 0 the vertices have sizes of their own in [minSize, maxSize].
std::unique_ptr<Graph> routed3(Family f, int vertices, uint32_t seed, int minSize = 0, int maxSize = 0) {
    auto g = test::generated(f, vertices, seed, minSize, maxSize);
    g->Algorithm3();
    return g;
}

using test::entered;
using test::through;

// Vertices other than its ends that the route enters, each counted once.
int enteredByRoute(const Graph& g, const Edge* e) {
    std::vector<Point> pts = polyline(e);
    int n = 0;
    for (const auto& kv : g.nodes) {
        const Node* v = kv.second.get();
        if (v == e->a || v == e->b) continue;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if (through(g, pts[i], pts[i + 1], v)) {
                ++n;
                break;
            }
    }
    return n;
}

using test::endsAndCorners;

// Brute force: is there a route from centre to centre that enters no other vertex? Shortest such
// routes bend only at rectangle corners, so a search over all corners decides it.
bool cleanRouteExists(const Graph& g, const Edge* e) { return test::fewestCleanSegments(g, e) > 0; }

// The longest route worth keeping out of vertices: three straight lines between the centres and
// the longer side of each end.
double longestWanted(const Graph& g, const Edge* e) {
    const Point a = g.centre(e->a), b = g.centre(e->b);
    return 3 * std::hypot(double(a.x) - b.x, double(a.y) - b.y) + std::max(g.widthOf(e->a), g.heightOf(e->a)) +
           std::max(g.widthOf(e->b), g.heightOf(e->b));
}

// Brute force: the shortest route from centre to centre that enters no other vertex (Dijkstra over
// every corner), or none.
test::CleanRoute shortestUnentered(const Graph& g, const Edge* e) { return test::shortestCleanRoute(g, e, 0); }

// Brute force: the fewest vertices a route from centre to centre enters, counted segment by
// segment (so at least the vertices it enters), over routes that bend at rectangle corners.
int fewestEnteredAtCorners(const Graph& g, const Edge* e) {
    const std::vector<Point> pts = endsAndCorners(g, e);
    std::vector<int> best(pts.size(), INT32_MAX);
    std::vector<bool> done(pts.size(), false);
    best[0] = 0;
    for (;;) {
        size_t i = pts.size();
        for (size_t j = 0; j < pts.size(); ++j)
            if (!done[j] && best[j] != INT32_MAX && (i == pts.size() || best[j] < best[i])) i = j;
        if (i == 1 || i == pts.size()) return best[1];
        done[i] = true;
        for (size_t j = 0; j < pts.size(); ++j)
            if (!done[j]) best[j] = std::min(best[j], best[i] + entered(g, e, pts[i], pts[j]));
    }
}

// Every waypoint's board lists the edge, and every board lists only edges with a waypoint on it.
std::string boardsAgree(const Graph& g) {
    std::string err;
    std::set<std::pair<const Nastenka*, const Edge*>> named;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        for (const VPoint& p : e->points) {
            if (p.NastenkaId == -1) continue;
            const Nastenka* b = g.boardOf(p);
            if (!b) err += "edge " + std::to_string(e->id) + " names a missing board; ";
            else if (!b->jeTamHrana(e)) err += "board does not list edge " + std::to_string(e->id) + "; ";
            else named.insert({b, e});
        }
    }
    auto check = [&](const BoardMap& m) {
        for (const auto& b : m)
            for (const Edge* e : b.second->edgess)
                if (!named.count({b.second.get(), e})) err += "board lists edge " + std::to_string(e->id) + " off its route; ";
    };
    for (const auto& kv : g.nodes) check(kv.second->nastenky);
    for (const auto& kv : g.zhluks) check(kv.second->nastenky);
    return err;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct Layout {
    const char* name;
    std::vector<Point> corners;  // vertex 0 and 1 are the ends of the one edge
    bool clean;                  // a route entering no other vertex exists
    int minBends;
};

// A square ring of overlapping vertices around (0, 0)-(300, 300), stepping 250, without `skip`.
std::vector<Point> ring(std::vector<Point> ends, Point skip) {
    for (int x = -500; x <= 500; x += 250)
        for (int y = -500; y <= 500; y += 250) {
            bool border = x == -500 || x == 500 || y == -500 || y == 500;
            if (border && Point(x, y) != skip) ends.push_back(Point(x, y));
        }
    return ends;
}

std::vector<Point> column(std::vector<Point> v, int x, int y0, int y1, int step, int gapFrom = 1, int gapTo = 0) {
    for (int y = y0; y <= y1; y += step)
        if (y + 300 <= gapFrom || y >= gapTo) v.push_back(Point(x, y));
    return v;
}

const std::vector<Layout>& layouts() {
    static const std::vector<Layout> cases = {
        //   a |  b      a wall of clustered vertices stands between the ends
        {"wall", column({{0, 0}, {3000, 0}}, 1500, -1600, 1600, 400), true, 1},
        //   [ a  ]   b  a ring with one gap (right) and the other end on the left
        {"ring with one gap", ring({{0, 0}, {-2500, 0}}, Point(500, 0)), true, 2},
        //   a  |=|  b   one gap of 150 in an overlapping wall: narrower than two clearances
        {"narrow corridor", column({{0, -75}, {2500, 800}}, 1000, -2500, 2500, 250, 0, 150), true, 1},
        //   a a | b b   both ends in clusters, a member on the straight line at each end
        {"ends in clusters", {{0, 0}, {2000, 0}, {400, 0}, {0, 400}, {1600, 0}}, true, 1},
        //   [a]     b   an end shut in completely by overlapping vertices
        {"shut in", ring({{0, 0}, {3000, 0}}, Point(99999, 0)), false, 0},
    };
    return cases;
}

}  // namespace

TEST(Heuristic3, KnownLayouts) {
    for (const Layout& L : layouts()) {
        SCOPED_TRACE(L.name);
        auto b = build(L.corners, {{0, 1}});
        ASSERT_EQ(cleanRouteExists(*b.g, b.edge(0)), L.clean);  // the layout is what it claims
        b.g->Algorithm3();
        const Edge* e = b.edge(0);
        EXPECT_EQ(checkInvariants(*b.g), "");
        EXPECT_EQ(boardsAgree(*b.g), "");
        EXPECT_GE(static_cast<int>(e->points.size()) - 2, L.minBends);
        if (L.clean) {
            EXPECT_EQ(enteredByRoute(*b.g, e), 0);
            // As short as the shortest route that keeps the clearance, where one does.
            const test::CleanRoute best = test::shortestCleanRoute(*b.g, e, b.g->settings.okrajE);
            if (best.exists) {
                EXPECT_LE(test::routeLength(polyline(e)), 1.01 * best.length);
            }
            EXPECT_EQ(ComputeMetrics(*b.g).violations, 0);
            EXPECT_EQ(b.g->settings.errout, "");
            EXPECT_EQ(e->rr, 0);
        } else {
            EXPECT_EQ(enteredByRoute(*b.g, e), 1);  // one layer of the ring, no more
            EXPECT_EQ(lines(b.g->settings.errout), 1);
            EXPECT_NE(b.g->settings.errout.find("Hrana 0-1"), std::string::npos);
            EXPECT_EQ(e->rr, 1);
        }
    }
}

// A warning names the vertices by their labels where they have them (one line), else by their
// names from the file, else by their ids.
TEST(Heuristic3, WarningsNameVerticesByTheirLabels) {
    for (const Layout& L : layouts()) {
        if (L.clean) continue;
        auto b = build(L.corners, {{0, 1}});
        b.g->nodes.at(0)->label = "\xC5\xA0tart\nstav";
        b.g->nodes.at(1)->name = "n7";
        b.g->Algorithm3();
        EXPECT_EQ(b.g->settings.errout, "Hrana \xC5\xA0tart stav-n7 nem\xC3\xA1 \xC4\x8Dist\xC3\xBA cestu.\n");
        return;
    }
    FAIL() << "no layout without a clean route";
}

TEST(Heuristic3, KeepsClearanceWhereTheGapsAllow) {
    //   a   v   b   v stands near the straight line from centre (150, 150) to centre (3150, 150):
    // the short route would pass inside its clearance rectangle (okrajE 100), the route keeps out.
    for (int y : {200, 140, -120, -230, 240}) {
        SCOPED_TRACE("v at y " + std::to_string(y));
        auto b = build({{0, 0}, {3000, 0}, {1500, y}}, {{0, 1}});
        b.g->Algorithm3();
        const Node* v = b.node(2);
        const int k = b.g->settings.okrajE;
        ASSERT_EQ(k, 100);
        std::vector<Point> pts = polyline(b.edge(0));
        EXPECT_TRUE(through(*b.g, pts.front(), pts.back(), v, k));  // the straight line would not keep it
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            EXPECT_FALSE(through(*b.g, pts[i], pts[i + 1], v, k)) << "segment " << i;
        EXPECT_EQ(ComputeMetrics(*b.g).clearance, 0);
    }
}

// A clean route counts where it is no longer than three straight lines and the ends' sizes;
// beyond that the route may enter vertices, but is no longer than that itself.
TEST(Heuristic3, CleanWhereverACleanRouteWithinTheLongestWantedExistsOnEveryFamily) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping})
        for (uint32_t seed = 1; seed <= (f == Family::Overlapping ? 12u : 6u); ++seed) {
            // Seeds 4 to 6 of the other families: every vertex with a size of its own, 100 to 3000 units.
            const int lo = f != Family::Overlapping && seed > 3 ? 100 : 0, hi = lo ? 3000 : 0;
            SCOPED_TRACE(std::string(FamilyName(f)) + " seed " + std::to_string(seed));
            const int vertices = f == Family::Overlapping ? 40 : 14;
            auto g = routed3(f, vertices, seed, lo, hi);
            EXPECT_EQ(checkInvariants(*g), "");
            EXPECT_EQ(boardsAgree(*g), "");
            int unclean = 0;
            for (const auto& kv : g->edges) {
                const Edge* e = kv.second.get();
                const bool exists = cleanRouteExists(*g, e);
                if (exists) {
                    // An entering route where a clean one exists: that one is longer than wanted.
                    const int n = enteredByRoute(*g, e);
                    if (n > 0) {
                        EXPECT_GT(shortestUnentered(*g, e).length, longestWanted(*g, e)) << "edge " << e->id;
                    }
                    EXPECT_LE(test::routeLength(polyline(e)), longestWanted(*g, e) + 1e-6) << "edge " << e->id;
                    unclean += n > 0;
                } else {
                    ++unclean;
                    EXPECT_EQ(e->rr, 1) << "edge " << e->id;
                    EXPECT_LE(enteredByRoute(*g, e), fewestEnteredAtCorners(*g, e)) << "edge " << e->id;
                }
            }
            EXPECT_EQ(lines(g->settings.errout), unclean);
            // The same graph and settings give the same routes.
            auto again = routed3(f, vertices, seed, lo, hi);
            for (const auto& kv : g->edges) EXPECT_EQ(polyline(kv.second.get()), polyline(again->edges.at(kv.first).get()));
        }
}

TEST(Heuristic3, ReportsItsNumberAndProgress) {
    EXPECT_EQ(RunReport(3, 0.5, 1.0f).rfind("Heuristika 3 trvala ", 0), 0u);
    GenOptions o;
    o.family = Family::RandomFar;
    o.vertices = 10;
    auto g = Generate(o);
    g->Algorithm3();  // routed once, so a stopped second pass has old routes to leave behind
    size_t calls = 0;
    g->progress = [&](size_t routed, size_t total) {
        EXPECT_EQ(routed, ++calls);
        EXPECT_EQ(total, g->edges.size());
        return routed < 3;
    };
    g->Algorithm3();
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(checkInvariants(*g), "");
    EXPECT_EQ(boardsAgree(*g), "");
    size_t straight = 0;
    for (const Edge* e : g->sortedEdges) straight += e->points.size() == 2;
    EXPECT_GE(straight, g->edges.size() - 3);  // the edges after the stop keep their two centres
}

namespace {
// Crossing records agree with the routes: each record's two edges cross at its point, and each
// pair of edges has as many records as crossings.
std::string crossingsAgree(const Graph& g) {
    std::string err;
    std::map<std::pair<const Edge*, const Edge*>, int> records;
    for (const auto& kv : g.edges)
        for (const auto& up : kv.second->ups)
            if (up->e1 == kv.second.get()) ++records[{up->e1, up->e2}];
    auto count = [&](const Edge* e, const Edge* f) {
        int n = 0;
        std::vector<Point> pe = polyline(e), pf = polyline(f);
        for (size_t i = 0; i + 1 < pe.size(); ++i)
            for (size_t j = 0; j + 1 < pf.size(); ++j) n += g.Intersectp(pe[i], pe[i + 1], pf[j], pf[j + 1]).has_value();
        return n;
    };
    for (const auto& x : g.edges)
        for (const auto& y : g.edges) {
            const Edge* e = x.second.get();
            const Edge* f = y.second.get();
            if (e->id >= f->id) continue;
            auto ef = records.find({e, f}), fe = records.find({f, e});
            const std::string pair = std::to_string(e->id) + "/" + std::to_string(f->id);
            if (ef != records.end() && fe != records.end()) err += "edges " + pair + " recorded both ways; ";
            else if (ef != records.end() && ef->second != count(e, f)) err += "edges " + pair + " miscounted; ";
            else if (fe != records.end() && fe->second != count(f, e)) err += "edges " + pair + " miscounted; ";
            // Unrecorded: no crossing in the order the later edge tests them (either, here).
            else if (ef == records.end() && fe == records.end() && count(e, f) > 0 && count(f, e) > 0)
                err += "crossing of " + pair + " unrecorded; ";
        }
    return err;
}
}  // namespace

TEST(Heuristic3, RerouteAfterMoveKeepsTheInvariants) {
    for (Family f : {Family::Random, Family::RandomFar, Family::ClusteredFar}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = routed3(f, 16, 7);
        EXPECT_EQ(crossingsAgree(*g), "");
        // Drag vertex 3 in steps across the drawing; model (x, y) is screen (x/10, y/10) at zoom 1.
        g->selectedV = g->nodes.at(3).get();
        const Point from = g->centre(g->selectedV);
        for (int step = 1; step <= 6; ++step) {
            g->MoveV(Point((from.x + 700 * step) / 10, (from.y + 400 * step) / 10));
            g->RerouteAfterMove(3);
            SCOPED_TRACE("step " + std::to_string(step));
            EXPECT_EQ(checkInvariants(*g), "");
            EXPECT_EQ(boardsAgree(*g), "");
            EXPECT_EQ(crossingsAgree(*g), "");
            for (const auto& kv : g->edges) {
                Edge* e = kv.second.get();
                if (cleanRouteExists(*g, e)) {
                    EXPECT_EQ(enteredByRoute(*g, e), 0) << "edge " << e->id;
                }
                const float before = e->penality;
                EXPECT_EQ(g->UpdatePenality(e)->penality, before) << "edge " << e->id;
            }
        }
    }
}

TEST(Heuristic3, OddSettingsAndCoordinates) {
    struct Case {
        const char* name;
        std::vector<Point> corners;
        int okrajE, width;
    };
    const std::vector<Case> cases = {
        {"negative clearance", {{0, 0}, {2000, 0}, {1000, -50}}, -50, 300},
        {"vertices of size 0", {{0, 0}, {2000, 0}, {1000, 0}}, 100, 0},
        {"far apart near the int limits", {{-2000000000, -2000000000}, {2000000000, 2000000000}, {0, 0}}, 100, 300},
        {"two vertices on one place", {{500, 500}, {500, 500}, {0, 0}}, 100, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = build({}, {});
        b.g->settings.okrajE = c.okrajE;
        b.g->settings.width = b.g->settings.height = c.width;
        for (const Point& p : c.corners) b.g->AddVAt(p.x, p.y);
        b.g->AddEdge(b.node(0), b.node(1));
        b.g->AddEdge(b.node(0), b.node(2));
        b.g->Algorithm3();
        EXPECT_EQ(checkInvariants(*b.g), "");
        EXPECT_EQ(boardsAgree(*b.g), "");
        for (const auto& kv : b.g->edges)
            if (cleanRouteExists(*b.g, kv.second.get())) {
                EXPECT_EQ(enteredByRoute(*b.g, kv.second.get()), 0) << "edge " << kv.first;
            }
        b.g->selectedV = b.node(2);
        b.g->MoveV(Point(100, 30));
        b.g->RerouteAfterMove(2);
        EXPECT_EQ(checkInvariants(*b.g), "");
    }
}

namespace {
// Routes, boards' edge lists, crossing records and penalties, to compare two graphs exactly.
std::string routesAndRecords(const Graph& g) {
    std::string s;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        s += "e" + std::to_string(e->id) + " pen " + std::to_string(e->penality) + ":";
        for (const VPoint& p : e->points)
            s += " " + std::to_string(p.point.x) + "," + std::to_string(p.point.y) + "@" + std::to_string(p.NastenkaId);
        for (const auto& up : e->ups)
            s += " x" + std::to_string(up->e1->id) + "/" + std::to_string(up->e2->id) + "@" + std::to_string(up->point.x) +
                 "," + std::to_string(up->point.y) + " " + std::to_string(up->uhol);
        s += "\n";
    }
    return s;
}
}  // namespace

TEST(Heuristic3, RerouteWhileMovingDefersOnlyTheRecords) {
    for (Family f : {Family::Random, Family::RandomFar, Family::ClusteredFar}) {
        SCOPED_TRACE(FamilyName(f));
        auto g = routed3(f, 16, 7);
        g->selectedV = g->nodes.at(3).get();
        const Point from = g->centre(g->selectedV);
        auto moveTo = [&](Graph& h, int step) {
            h.selectedV = h.nodes.at(3).get();
            h.MoveV(Point((from.x + 700 * step) / 10, (from.y + 400 * step) / 10));
        };
        // One step of each kind from the same graph: the same routes, and once settled the same
        // records and penalties.
        auto full = g->Clone();
        moveTo(*full, 1);
        full->RerouteAfterMove(3);
        moveTo(*g, 1);
        g->RerouteWhileMoving(3);
        EXPECT_TRUE(g->CrossingsPending());
        g->SettleCrossings();
        EXPECT_FALSE(g->CrossingsPending());
        EXPECT_EQ(routesAndRecords(*g), routesAndRecords(*full));
        // A drag of several steps: routes and boards current at every step, records once settled.
        for (int step = 2; step <= 6; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            moveTo(*g, step);
            g->RerouteWhileMoving(3);
            EXPECT_EQ(checkInvariants(*g), "");
            EXPECT_EQ(boardsAgree(*g), "");
            for (const auto& kv : g->edges)
                if (cleanRouteExists(*g, kv.second.get())) {
                    EXPECT_EQ(enteredByRoute(*g, kv.second.get()), 0) << "edge " << kv.first;
                }
        }
        // A copy carries what is pending; settling either gives records that agree with the routes.
        auto copy = g->Clone(false);
        EXPECT_TRUE(copy->CrossingsPending());
        for (Graph* h : {g.get(), copy.get()}) {
            h->SettleCrossings();
            EXPECT_FALSE(h->CrossingsPending());
            EXPECT_EQ(crossingsAgree(*h), "");
            for (const auto& kv : h->edges) {
                Edge* e = kv.second.get();
                const float before = e->penality;
                EXPECT_EQ(h->UpdatePenality(e)->penality, before) << "edge " << e->id;
            }
        }
        EXPECT_EQ(routesAndRecords(*copy), routesAndRecords(*g));
        // A pass settles or drops what is pending.
        moveTo(*g, 7);
        g->RerouteWhileMoving(3);
        g->Algorithm();
        EXPECT_FALSE(g->CrossingsPending());
        moveTo(*g, 8);
        g->RerouteWhileMoving(3);
        g->Algorithm3();
        EXPECT_FALSE(g->CrossingsPending());
    }
}

namespace {
// A square spiral wall of overlapping vertices (one every 250 units) with arms `pitch` apart,
// winding out from around (0, 0) until it has about `count` vertices; vertex 0 sits at the centre
// and vertex 1 outside, `beyond` units right of the outermost arm, so a clean edge 0-1 must
// follow the open corridor all the way round.
std::vector<Point> spiral(int count, int pitch, int beyond) {
    std::vector<Point> v{{-150, -150}, {0, 0}};
    const int dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
    Point at(-pitch / 2 - 150, -pitch / 2 - 150);
    for (int arm = 0; static_cast<int>(v.size()) < count; ++arm) {
        const int len = pitch * (arm / 2 + 1);
        for (int s = 0; s < len; s += 250) {
            v.push_back(at);
            at = Point(at.x + dx[arm % 4] * 250, at.y + dy[arm % 4] * 250);
        }
    }
    int far = 0;
    for (const Point& p : v) far = std::max({far, std::abs(p.x), std::abs(p.y)});
    v[1] = Point(far + beyond, 0);
    return v;
}
}  // namespace

TEST(Heuristic3, FollowsTheCorridorOfALargeSpiral) {
    // With the other end as far beyond the spiral as its walls are long, the corridor is within
    // three straight lines: the route follows it all the way round, however far the spiral winds
    // (the small spiral is checked by brute force; the large ones are the same shape wound
    // further). With the other end just beyond the spiral, the corridor is far longer than that:
    // the route cuts through the arms instead, and is no longer than three straight lines.
    struct Case {
        int count, beyond;
        bool corridor;  // the corridor is within the longest route wanted
    };
    const std::vector<Case> cases = {
        {120, 120 * 250, true}, {1300, 1300 * 250, true}, {1800, 1800 * 250, true}, {120, 2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " vertices, the other end " + std::to_string(c.beyond) + " beyond");
        auto b = build(spiral(c.count, 1000, c.beyond), {{0, 1}});
        const Edge* e = b.edge(0);
        if (c.count == 120) {
            const test::CleanRoute clean = shortestUnentered(*b.g, e);
            ASSERT_TRUE(clean.exists);
            ASSERT_EQ(clean.length <= longestWanted(*b.g, e), c.corridor);
        }
        b.g->Algorithm3();
        EXPECT_EQ(checkInvariants(*b.g), "");
        EXPECT_EQ(boardsAgree(*b.g), "");
        if (c.corridor) {
            EXPECT_EQ(enteredByRoute(*b.g, e), 0);
            EXPECT_EQ(b.g->settings.errout, "");
        } else {
            EXPECT_GE(enteredByRoute(*b.g, e), 1);
            EXPECT_EQ(lines(b.g->settings.errout), 1);
        }
        EXPECT_LE(test::routeLength(polyline(e)), longestWanted(*b.g, e) + 1e-6);
    }
}

TEST(Heuristic3, NeverWindsRoundAPileToSaveAnEntry) {
    // A square ring of overlapping vertices round one end, its one gap on the far side from the
    // other end: the clean way out goes round the whole ring, far longer than three straight
    // lines and the ends' sizes; entering the one layer between the ends is the route.
    //   |=========|
    //        a    |  b
    //   gap       |
    //   |=========|
    std::vector<Point> pile{{0, 0}, {2600, 0}};
    for (int x = -2000; x <= 2000; x += 250)
        for (int y = -2000; y <= 2000; y += 250)
            if ((std::abs(x) == 2000 || std::abs(y) == 2000) && Point(x, y) != Point(-2000, 0)) pile.push_back(Point(x, y));
    for (float kd : {0.5f, 2.0f, 1e12f}) {
        SCOPED_TRACE("Kd " + std::to_string(kd));
        auto b = build(pile, {{0, 1}});
        b.g->settings.Kd = kd;
        const Edge* e = b.edge(0);
        const test::CleanRoute clean = shortestUnentered(*b.g, e);
        ASSERT_TRUE(clean.exists);
        ASSERT_GT(clean.length, longestWanted(*b.g, e));
        b.g->Algorithm3();
        EXPECT_EQ(checkInvariants(*b.g), "");
        EXPECT_EQ(enteredByRoute(*b.g, e), 1);
        EXPECT_LE(test::routeLength(polyline(e)), longestWanted(*b.g, e) + 1e-6);
        EXPECT_EQ(lines(b.g->settings.errout), 1);
        EXPECT_EQ(ComputeMetrics(*b.g).longRoutes, 0);
    }
}

TEST(Heuristic3, EnteringAVertexCostsADetourOfItsSize) {
    // A ring with one gap: the clean way round is long, the way through one layer short; a clean
    // route within three straight lines and the ends' sizes exists, so it is taken.
    // A shut-in end whose ring is two layers thick on the side of the other end: the way out
    // through one layer goes round the back (thousands of units), the short one enters one vertex
    // more (a detour of 600 at most): the short one.
    // A shut-in end and a vertex on the straight line beyond the ring: a short detour round it
    // saves its entry (where length weighs anything beside the bends).
    std::vector<Point> thick = ring({{0, 0}, {3000, 0}}, Point(99999, 0));
    for (int y = -500; y <= 500; y += 250) thick.push_back(Point(750, y));
    std::vector<Point> beyond = ring({{0, 0}, {4000, 0}}, Point(99999, 0));
    beyond.push_back(Point(2200, 0));
    struct Case {
        const char* name;
        std::vector<Point> corners;
        int fewest, entered;
        std::vector<float> kds;
    };
    const std::vector<Case> cases = {
        {"ring with one gap", ring({{0, 0}, {-2500, 0}}, Point(500, 0)), 0, 0, {0.001f, 2.0f, 1e12f}},
        {"ring thick towards the other end", thick, 1, 2, {0.001f, 2.0f, 1e12f}},
        {"a vertex beyond the ring", beyond, 1, 1, {0.5f, 2.0f, 1e12f}},
    };
    for (const Case& c : cases)
        for (float kd : c.kds) {
            SCOPED_TRACE(std::string(c.name) + ", Kd " + std::to_string(kd));
            auto b = build(c.corners, {{0, 1}});
            b.g->settings.Kd = kd;
            b.g->Algorithm3();
            const Edge* e = b.edge(0);
            ASSERT_EQ(fewestEnteredAtCorners(*b.g, e), c.fewest);
            EXPECT_EQ(enteredByRoute(*b.g, e), c.entered);
            EXPECT_EQ(lines(b.g->settings.errout), c.entered > 0 ? 1 : 0);
            if (c.entered > 0) {
                // No longer than three straight lines and the two ends' sizes.
                const std::vector<Point> pts = polyline(e);
                const double straight = std::hypot(double(pts.back().x) - pts.front().x, double(pts.back().y) - pts.front().y);
                EXPECT_LE(test::routeLength(pts), 3 * straight + 2 * 600);
            }
        }
}

namespace {
// Two edges with a waypoint at one place of one board would be drawn on top of each other.
std::string sharedSlots(const Graph& g) {
    std::string err;
    std::map<std::pair<const Nastenka*, std::pair<int, int>>, int> at;
    for (const auto& kv : g.edges)
        for (const VPoint& p : kv.second->points)
            if (p.NastenkaId != -1) {
                auto key = std::make_pair(g.boardOf(p), std::make_pair(p.point.x, p.point.y));
                auto it = at.emplace(key, kv.first);
                if (!it.second && it.first->second != kv.first)
                    err += "edges " + std::to_string(it.first->second) + " and " + std::to_string(kv.first) + " share a slot; ";
            }
    return err;
}

// The log warns of exactly the edges whose routes enter another vertex, once each.
std::string warningsMatch(const Graph& g) {
    std::string err;
    int flagged = 0;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        const std::string line = "Hrana " + std::to_string(e->a->id) + "-" + std::to_string(e->b->id) + " ";
        size_t times = 0;
        for (size_t at = g.settings.errout.find(line); at != std::string::npos; at = g.settings.errout.find(line, at + 1))
            times += at == 0 || g.settings.errout[at - 1] == '\n';
        const bool enters = enteredByRoute(g, e) > 0;
        if (enters != (e->rr == 1) || times != (enters ? 1u : 0u))
            err += "edge " + std::to_string(e->id) + " warned " + std::to_string(times) + " times; ";
        flagged += enters;
    }
    if (lines(g.settings.errout) != flagged) err += "warnings of edges that enter nothing; ";
    return err;
}
}  // namespace

TEST(Heuristic3, DragSequencesKeepSlotsAndWarningsTrue) {
    for (Family f : {Family::Overlapping, Family::RandomFar})
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::string(FamilyName(f)) + " seed " + std::to_string(seed) + (live ? " live" : " after each move"));
            auto g = routed3(f, f == Family::Overlapping ? 40 : 30, seed);
            // Drag the vertex with the most edges across its neighbourhood and back.
            int dragged = 0, most = -1;
            for (const auto& kv : g->nodes) {
                int n = 0;
                for (const auto& e : g->edges) n += e.second->a == kv.second.get() || e.second->b == kv.second.get();
                if (n > most) most = n, dragged = kv.first;
            }
            g->selectedV = g->nodes.at(dragged).get();
            const Point from = g->centre(g->selectedV);
            for (int step = 1; step <= 20; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                const int k = step <= 10 ? step : 20 - step;
                g->MoveV(Point((from.x + 150 * k) / 10, (from.y + 90 * k) / 10));
                if (live) g->RerouteWhileMoving(dragged);
                else g->RerouteAfterMove(dragged);
                EXPECT_EQ(checkInvariants(*g), "");
                EXPECT_EQ(boardsAgree(*g), "");
                EXPECT_EQ(sharedSlots(*g), "");
                EXPECT_EQ(warningsMatch(*g), "");  // so the edges without the warning enter nothing
                for (const auto& kv : g->edges)
                    if (kv.second->rr == 1) {
                        EXPECT_FALSE(cleanRouteExists(*g, kv.second.get())) << "edge " << kv.first;
                    }
            }
        }
    }
}

TEST(Heuristic3, MovingAVertexOutOfARingFreesTheEdgeItShutIn) {
    // Vertex 0 shut in by a ring; vertex 4, the middle of the ring's left side and away from the
    // route out to the right, is moved far away, which opens a gap.
    auto b = build(ring({{0, 0}, {3000, 0}}, Point(99999, 0)), {{0, 1}});
    b.g->Algorithm3();
    ASSERT_EQ(b.edge(0)->rr, 1);
    ASSERT_EQ(b.node(4)->x, -500);
    ASSERT_EQ(b.node(4)->y, 0);
    b.g->selectedV = b.node(4);
    b.g->MoveV(Point(-500, 300));  // screen (x/10, y/10): model centre (-5000, 3000)
    b.g->RerouteAfterMove(4);
    ASSERT_TRUE(cleanRouteExists(*b.g, b.edge(0)));
    EXPECT_EQ(enteredByRoute(*b.g, b.edge(0)), 0);
    EXPECT_EQ(b.edge(0)->rr, 0);
    EXPECT_EQ(b.g->settings.errout, "");
}

TEST(Heuristic3, QualityStaysAtItsBaselineOnEveryFamily) {
    // Recorded from the routes of this version (120 vertices, seed 5). A change that makes the
    // routes worse beyond the tolerance fails here; one that makes them better updates the table.
    struct Baseline {
        Family family;
        double ratio, bends, maxBends;
        long long crossings;
        int through, clearance;
    };
    // Shortest routes bend at every clearance corner they pass, so they bend more often than the
    // routes through the boards' slots did, and they share corners (overlaps); they are shorter
    // on every family.
    const std::vector<Baseline> table = {
        {Family::Random, 1.0044, 0.286, 3, 101, 0, 0},        {Family::Grid, 1.0073, 0.280, 2, 35, 0, 0},
        {Family::Clustered, 1.0065, 0.583, 3, 93, 0, 0},      {Family::RandomFar, 1.0041, 1.869, 7, 6408, 0, 0},
        {Family::ClusteredFar, 1.0068, 2.017, 8, 5714, 0, 0}, {Family::Overlapping, 1.0149, 0.510, 3, 146, 36, 0},
    };
    for (const Baseline& b : table) {
        SCOPED_TRACE(FamilyName(b.family));
        auto g = routed3(b.family, 120, 5);
        const Metrics m = ComputeMetrics(*g);
        // Tolerances: length ratio 0.002, mean bends 5 %, crossings 2 %; no more bends on one edge, no
        // more edges through vertices.
        EXPECT_LE(m.meanRatio, b.ratio + 0.002);
        EXPECT_LE(m.meanBends, b.bends * 1.05 + 0.01);
        EXPECT_LE(m.crossings, b.crossings + b.crossings / 50 + 2);
        EXPECT_LE(m.violations, b.through);
        EXPECT_LE(m.clearance, b.clearance + 1);
        EXPECT_LE(m.maxBends, b.maxBends);
    }
}

namespace {
// Every edge's route and warning flag, and the log: what a drag step must leave as a move does.
std::string routesAndWarnings(const Graph& g) {
    std::string s;
    for (const auto& kv : g.edges) {
        s += std::to_string(kv.first) + (kv.second->rr ? "!" : ":");
        for (const Point& p : polyline(kv.second.get())) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        s += "\n";
    }
    return s + g.settings.errout;
}
}  // namespace

// Drags of random vertices by random steps, followed live (records settled only when a vertex is
// let go) and moved step by step (a fifth of the edges doubled): after every step both have the
// same routes and warnings, and once settled the same crossings.
TEST(Heuristic3, DragGivesTheRoutesOfTheSameMoves) {
    for (RouteStyle style : {RouteStyle::Polyline, RouteStyle::Orthogonal})
    for (Family f : {Family::Random, Family::Grid, Family::Clustered, Family::RandomFar, Family::ClusteredFar,
                     Family::Overlapping})
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(std::string(FamilyName(f)) + " seed " + std::to_string(seed) +
                     (style == RouteStyle::Orthogonal ? " orthogonal" : " polyline"));
        auto moved = test::generated(f, 40, seed, 0, 0, 20);  // a fifth of the edges doubled
        moved->settings.style = style;
        moved->Algorithm3();
        auto dragged = moved->Clone();
        std::mt19937 rng(seed * 7919u + static_cast<uint32_t>(f));
        // One failed step per case is enough: later steps start from routes that already differ.
        [&] {
            for (int drag = 0; drag < 4; ++drag) {
                const int id = static_cast<int>(rng() % moved->nodes.size());
                Point c = moved->centre(moved->nodes.at(id).get());
                for (int step = 1; step <= 5; ++step) {
                    SCOPED_TRACE("vertex " + std::to_string(id) + " step " + std::to_string(step));
                    c = Point(c.x + static_cast<int>(rng() % 1601) - 800, c.y + static_cast<int>(rng() % 1601) - 800);
                    moved->MoveVTo(moved->nodes.at(id).get(), c);
                    moved->RerouteAfterMove(id);
                    dragged->MoveVTo(dragged->nodes.at(id).get(), c);
                    dragged->RerouteWhileMoving(id);
                    ASSERT_EQ(routesAndWarnings(*dragged), routesAndWarnings(*moved));
                }
                dragged->SettleCrossings();
            }
            // Settled, the records are those of the moves: each crossing recorded by the same edge.
            // Only their order in an edge's list may differ, which moves a penalty's last bits.
            for (const auto& kv : moved->edges) {
                const float want = kv.second->penality, got = dragged->edges.at(kv.first)->penality;
                EXPECT_NEAR(got, want, 1e-6 * std::abs(want)) << "edge " << kv.first;
                EXPECT_EQ(dragged->edges.at(kv.first)->ups.size(), kv.second->ups.size()) << "edge " << kv.first;
            }
        }();
    }
}
