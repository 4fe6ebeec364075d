// The model: defaults, vertex and edge editing, renumbering and pointer hygiene after deletion.
#include <gtest/gtest.h>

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
