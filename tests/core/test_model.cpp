// The model: defaults, vertex and edge editing, renumbering and pointer hygiene after deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;
using kelvara::test::build;
using kelvara::test::checkInvariants;

TEST(Model, NewGraphHasTheDefaults) {
    Graph g;
    EXPECT_TRUE(g.nodes.empty());
    EXPECT_EQ(g.maxid, 0);
    EXPECT_EQ(g.maxsus, 1);
    EXPECT_EQ(g.stav, Graph::insert);
    const Sett& s = g.settings;
    EXPECT_EQ(s.okrajE, 100);
    EXPECT_EQ(s.margin, 80);
    EXPECT_EQ(s.Kd, 2.0f);
    EXPECT_EQ(s.Ku, 0.3f);
    EXPECT_EQ(s.Kz, 0.1f);
    EXPECT_EQ(s.Ke, 1.0f);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 300);
    EXPECT_EQ(s.rx, 40);
    EXPECT_EQ(s.zoom, 1.0f);
    EXPECT_EQ(s.zfactor, 0.2f);
    EXPECT_FALSE(s.okraje);
    EXPECT_TRUE(s.zhluky);
    EXPECT_TRUE(s.farebnyExport);
    EXPECT_TRUE(s.simple);
    EXPECT_EQ(s.maxkol, 1000);
    EXPECT_EQ(static_cast<double>(s.infinity), 100000000376832.0);
    EXPECT_EQ(s.outmargin, 80);
    EXPECT_FALSE(s.ibapriama || s.maz || s.sh1 || s.okno || s.visi);
}

TEST(Model, AddVPlacesVertexAndBoards) {
    Graph g;
    g.AddV({50, 40});
    const Node* v = g.nodes.at(0).get();
    EXPECT_EQ(v->x, 350);
    EXPECT_EQ(v->y, 250);
    EXPECT_EQ(g.centre(v), Point(500, 400));
    const Point anchors[] = {{250, 650}, {250, 150}, {750, 650}, {750, 150}};
    const Point steps[] = {{-80, 80}, {-80, -80}, {80, 80}, {80, -80}};
    for (int i = 0; i < 4; ++i) {
        const Nastenka* b = v->nastenky.at(i).get();
        EXPECT_EQ(b->first, anchors[i]);
        EXPECT_EQ(b->last, anchors[i]);
        EXPECT_EQ(b->medzera, steps[i]);
        EXPECT_EQ(b->nid, 0);
        EXPECT_TRUE(b->volna);
    }
    Graph z;
    z.settings.zoom = 1.2f;
    z.settings.posunx = 12;
    z.AddV({50, 0});
    EXPECT_EQ(z.nodes.at(0)->x, 366);  // trunc(620 / 1.2 - 150)
}

TEST(Model, FindVEdgesAndOverlaps) {
    auto b = build({{350, 250}, {400, 250}});
    EXPECT_EQ(b.g->FindV({35, 30}), nullptr);  // px = x exactly is outside
    EXPECT_EQ(b.g->FindV({38, 30}), b.node(0));
    EXPECT_EQ(b.g->FindV({45, 30}), b.node(1));  // overlap: the higher id wins
    EXPECT_EQ(b.g->FindV({1000, 1000}), nullptr);
}

TEST(Model, DeletingRenumbersTheHighestVertex) {
    auto b = build({{0, 0}, {1000, 0}, {2000, 0}}, {{0, 1}, {1, 2}, {0, 2}});
    Graph& g = *b.g;
    Node* last = b.node(2);
    g.selectedV = b.node(1);
    EXPECT_TRUE(g.DestroyV());
    EXPECT_EQ(g.maxid, 2);
    EXPECT_EQ(g.nodes.at(1).get(), last);
    EXPECT_EQ(last->id, 1);
    for (auto& kv : last->nastenky) EXPECT_EQ(kv.second->nid, 1);
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.edges.begin()->first, 2);  // the untouched edge keeps its id
    EXPECT_EQ(g.selectedV, nullptr);
    EXPECT_FALSE(g.DestroyV());
    g.AddVAt(5000, 0);
    EXPECT_EQ(g.nodes.rbegin()->first, 2);
    EXPECT_EQ(checkInvariants(g), "");

    auto c = build({{0, 0}, {1000, 0}, {2000, 0}});
    Node* first = c.node(0);
    c.g->selectedV = c.node(2);
    c.g->DestroyV();
    EXPECT_EQ(c.node(0), first);
    EXPECT_EQ(c.g->maxid, 2);
}

TEST(Model, MoveVKeepsEdgeEndsAndBoardsOnTheVertex) {
    auto b = build({{0, 0}, {2000, 0}}, {{0, 1}});
    Graph& g = *b.g;
    g.selectedV = b.node(0);
    g.MoveV({50, 40});
    EXPECT_EQ(b.node(0)->x, 350);
    EXPECT_EQ(b.node(0)->y, 250);
    EXPECT_EQ(b.edge(0)->points.front().point, Point(500, 400));
    EXPECT_EQ(b.node(0)->nastenky.at(1)->first, Point(250, 150));
    EXPECT_EQ(g.FindV({50, 40}), b.node(0));
    EXPECT_FLOAT_EQ(b.edge(0)->penality, 2.0f / 3);
}

TEST(Edges, AddEFollowsTheGesture) {
    Graph g;
    g.AddV({50, 40});
    g.AddV({250, 40});
    g.Select({50, 40});   // press on vertex 0
    g.AddE({250, 40});    // release on vertex 1
    ASSERT_EQ(g.edges.size(), 1u);
    Edge* e = g.edges.at(0).get();
    EXPECT_EQ(e->a, g.nodes.at(1).get());
    EXPECT_EQ(e->b, g.nodes.at(0).get());
    EXPECT_EQ(kelvara::test::polyline(e), (std::vector<Point>{{2500, 400}, {500, 400}}));
    EXPECT_EQ(e->penality, 0.6666667f);
    EXPECT_EQ(e->points.front().a, g.nodes.at(1).get());
    EXPECT_EQ(e->points.front().z, nullptr);

    g.AddE({250, 40});  // the same gesture again selects the edge
    EXPECT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.selectedE, e);
    g.Select({250, 40});
    g.selectedE = nullptr;
    g.AddE({50, 40});   // the reverse gesture too
    EXPECT_EQ(g.selectedE, e);
    g.AddE({250, 40});  // released on the held vertex
    EXPECT_EQ(g.selectedE, nullptr);
    EXPECT_EQ(g.edges.size(), 1u);
    g.AddE({1000, 1000});  // released on empty canvas
    EXPECT_EQ(g.edges.size(), 1u);
}

TEST(Edges, IdsOnlyGrowAndDeletionClearsBoards) {
    auto b = build({{0, 0}, {2000, 0}, {1000, 1000}, {1000, -1000}}, {{0, 1}, {0, 2}, {0, 3}});
    Graph& g = *b.g;
    g.selectedE = b.edge(1);
    EXPECT_TRUE(g.DestroyE());
    EXPECT_FALSE(g.DestroyE());
    EXPECT_EQ(g.AddEdge(b.node(1), b.node(2))->id, 3);

    // A routed edge leaves every board it was put on, also one that no point names.
    g.Algorithm();
    Edge* e = b.edge(0);
    Nastenka* extra = b.node(3)->nastenky.at(0).get();
    if (!extra->jeTamHrana(e)) extra->pridajHranu(e, g.settings);
    g.selectedE = e;
    g.DestroyE();
    EXPECT_TRUE(extra->edgess.empty());
    EXPECT_EQ(checkInvariants(g), "");  // no board lists the deleted edge
}

TEST(Edges, DeletingAVertexLeavesNoDanglingPointers) {
    // Vertex 2 stands between 0 and 1, so the routed edge 0-1 bends around its boards.
    auto b = build({{0, 0}, {3000, 0}, {1500, 0}, {1500, 2000}}, {{0, 1}, {2, 3}});
    Graph& g = *b.g;
    g.Algorithm2();
    ASSERT_GT(b.edge(0)->points.size(), 2u);
    g.Select({155, 15});
    ASSERT_EQ(g.selectedV, b.node(2));
    EXPECT_TRUE(g.DestroyV());
    EXPECT_EQ(checkInvariants(g), "");
    g.selectedV = g.nodes.at(0).get();
    g.MoveV({10, 10});  // refreshes neighbours: must not follow a deleted board
    g.selectedE = g.edges.begin()->second.get();
    EXPECT_TRUE(g.DestroyE());
    EXPECT_EQ(checkInvariants(g), "");
}

// Several vertices at once, on a row of four joined in a chain (screen pixels at zoom 1):
//   [0]---[1]---[2]---[3]    corners at x = 0, 600, 1200, 1800 (model), y = 0
namespace {
struct Row {
    test::Built b = test::build({{0, 0}, {600, 0}, {1200, 0}, {1800, 0}}, {{0, 1}, {1, 2}, {2, 3}});
    Graph& g = *b.g;
    std::vector<int> selected() const {
        std::vector<int> ids;
        for (const Node* n : g.SelectedVertices()) ids.push_back(n->id);
        return ids;
    }
};
}  // namespace

TEST(Selection, RubberBandAndShiftClickChooseVertices) {
    struct Case {
        const char* name;
        std::function<void(Graph&)> act;
        std::vector<int> want;
        int carried;  // selectedV's id, -1 for none
    };
    const Case cases[] = {
        {"band over the first two", [](Graph& g) { g.SelectInRect(Point(-5, -5), Point(100, 40), false); }, {0, 1}, 0},
        {"band drawn from the other corner", [](Graph& g) { g.SelectInRect(Point(100, 40), Point(-5, -5), false); }, {0, 1}, 0},
        {"band that cuts a vertex leaves it out", [](Graph& g) { g.SelectInRect(Point(-5, -5), Point(80, 40), false); }, {0}, 0},
        {"band over one vertex is a plain selection", [](Graph& g) { g.SelectInRect(Point(55, -5), Point(95, 40), false); }, {1}, 1},
        {"band over nothing", [](Graph& g) { g.SelectInRect(Point(0, 100), Point(50, 150), false); }, {}, -1},
        {"band added to a band", [](Graph& g) {
             g.SelectInRect(Point(-5, -5), Point(40, 40), false);
             g.SelectInRect(Point(175, -5), Point(215, 40), true);
         }, {0, 3}, 0},
        {"shift+click adds, then removes", [](Graph& g) {
             g.Select(Point(15, 15));
             g.ToggleSelect(Point(135, 15));
             g.ToggleSelect(Point(75, 15));
             g.ToggleSelect(Point(15, 15));
         }, {1, 2}, 1},
        {"a plain click ends the selection of several", [](Graph& g) {
             g.SelectInRect(Point(-5, -5), Point(250, 40), false);
             g.Select(Point(135, 15));
         }, {2}, 2},
        {"a press on one of several picks it and keeps them", [](Graph& g) {
             g.SelectInRect(Point(-5, -5), Point(250, 40), false);
             g.Pick(Point(135, 15));
         }, {0, 1, 2, 3}, 2},
        {"a press beside them ends them", [](Graph& g) {
             g.SelectInRect(Point(-5, -5), Point(100, 40), false);
             g.Pick(Point(135, 15));
         }, {2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row r;
        c.act(r.g);
        EXPECT_EQ(r.selected(), c.want);
        EXPECT_EQ(r.g.selectedV ? r.g.selectedV->id : -1, c.carried);
        for (const auto& kv : r.g.nodes)
            EXPECT_EQ(r.g.isInSelection(kv.second.get()), std::count(c.want.begin(), c.want.end(), kv.first) == 1) << kv.first;
    }
}

// Dragging one of several moves them all by the same offset; their edges follow, the rest stays.
TEST(Selection, MovingOneMovesThemAll) {
    Row r;
    r.g.SelectInRect(Point(-5, -5), Point(100, 40), false);
    r.g.Pick(Point(75, 15));  // vertex 1, centre (750, 150)
    const std::vector<Node*> moved = r.g.MoveSelection(Point(80, 45));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(r.g.centre(r.b.node(1)), Point(800, 450));
    EXPECT_EQ(r.g.centre(r.b.node(0)), Point(200, 450));
    EXPECT_EQ(r.g.centre(r.b.node(2)), Point(1350, 150));
    EXPECT_EQ(r.b.edge(0)->points.front().point, Point(200, 450));
    EXPECT_EQ(r.b.edge(1)->points.front().point, Point(800, 450));
    EXPECT_EQ(test::checkInvariants(r.g), "");
    // Near the model's edge the group stops as a whole, keeping its shape.
    r.g.MoveSelection(Point(-2000000, 45));
    EXPECT_EQ(r.g.centre(r.b.node(1)).x - r.g.centre(r.b.node(0)).x, 600);
    EXPECT_GE(r.b.node(0)->x, -kVertexLimit);
}

// Deleting several deletes each with its edges; the renumbering of the others keeps the graph whole.
TEST(Selection, DeletingSeveralAndCopying) {
    Row r;
    r.g.SelectInRect(Point(-5, -5), Point(100, 40), false);
    auto copy = r.g.Clone(false);
    ASSERT_EQ(copy->SelectedVertices().size(), 2u);
    EXPECT_EQ(copy->SelectedVertices()[0], copy->nodes.at(0).get());
    EXPECT_TRUE(r.g.DestroySelection());
    EXPECT_EQ(r.g.nodes.size(), 2u);
    EXPECT_EQ(r.g.edges.size(), 1u);
    EXPECT_TRUE(r.g.SelectedVertices().empty());
    EXPECT_EQ(test::checkInvariants(r.g), "");
    EXPECT_FALSE(r.g.DestroySelection());
    // Deleting one vertex of several the plain way leaves the others selected, or one alone.
    Row s;
    s.g.SelectInRect(Point(-5, -5), Point(160, 40), false);
    s.g.selectedV = s.b.node(1);
    s.g.DestroyV();
    EXPECT_EQ(s.selected(), (std::vector<int>{0, 2}));  // vertex 3, unselected, took number 1
}
