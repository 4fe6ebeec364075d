// Graph::Clone: a copy routes and draws exactly as the original, and shares no record with it.
#include <gtest/gtest.h>

#include <set>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/graph_file.h"
#include "test_support.h"

using namespace kelvara;

namespace {

// Every record a graph owns.
std::set<const void*> owned(const Graph& g) {
    // Collects the address of every record the graph owns: nodes and clusters with their boards
    // and spoke boxes, edges with their crossing records in ups, and sight lines with both their
    // sus ends. The copy's set and the original's set must be disjoint.
    std::set<const void*> out;
    auto boards = [&](const BoardMap& m, const SpokeBox* box) {
        // The spoke box is a member of its node or cluster, not a separate allocation, but it is
        // listed because boards point at it through ownerBox.
        out.insert(box);
        for (const auto& kv : m) out.insert(kv.second.get());
    };
    for (const auto& kv : g.nodes) {
        out.insert(kv.second.get());
        boards(kv.second->nastenky, &kv.second->spokes);
    }
    for (const auto& kv : g.zhluks) {
        out.insert(kv.second.get());
        boards(kv.second->nastenky, &kv.second->spokes);
    }
    for (const auto& kv : g.edges) {
        out.insert(kv.second.get());
        for (const auto& u : kv.second->ups) out.insert(u.get());
    }
    for (const auto& kv : g.viss) {
        out.insert(kv.second.get());
        out.insert(kv.second->sus1.get());
        out.insert(kv.second->sus2.get());
    }
    return out;
}

// Every record a graph's records point at (null excluded).
std::set<const void*> referenced(const Graph& g) {
    // Collects every pointer stored inside the graph's records. Null links are skipped, so an
    // unset prev, twin or selection counts as neither inside nor outside the graph.
    std::set<const void*> out;
    auto add = [&](const void* p) {
        if (p) out.insert(p);
    };
    auto boards = [&](const BoardMap& m) {
        for (const auto& kv : m) {
            add(kv.second->ownerBox);
            for (const Edge* e : kv.second->edgess) add(e);
            for (const Sused* s : kv.second->neighbours) add(s);
        }
    };
    for (const auto& kv : g.nodes) boards(kv.second->nastenky);
    for (const auto& kv : g.zhluks) {
        boards(kv.second->nastenky);
        for (const Node* n : kv.second->NDnodes) add(n);
    }
    for (const auto& kv : g.edges) {
        add(kv.second->a);
        add(kv.second->b);
        for (const VPoint& p : kv.second->points) {
            add(p.a);
            add(p.z);
            add(p.prev);
        }
        for (const auto& u : kv.second->ups) {
            add(u->e1);
            add(u->e2);
        }
    }
    for (const auto& kv : g.viss)
        for (const Sused* s : {kv.second->sus1.get(), kv.second->sus2.get()}) {
            add(s->nas);
            add(s->twin);
        }
    // The routing order and the three selections count as references too, so a copy that kept the
    // original's sortedEdges or selection would be caught pointing into the original.
    for (const Edge* e : g.sortedEdges) add(e);
    add(g.selectedV);
    add(g.selectedE);
    add(g.selectedZ);
    return out;
}

// Records the draw calls in a fixed order (borders, edges, nodes, clusters), so two graphs can be
// compared call by call.
std::vector<std::string> painted(const Graph& g) {
    test::RecordingPainter p;
    g.PrintOkraje(&p);
    g.PrintEdges(&p);
    g.PrintNodes(&p);
    g.PrintZhluks(&p);
    return p.calls;
}

void run(Graph& g, int which) {
    // A value of 1 runs the first heuristic, and any other value runs Algorithm2; the cases only
    // use 1 and 2.
    if (which == 1) g.Algorithm(); else g.Algorithm2();
}

struct CopyCase {
    const char* name;
    Family family;
    int vertices;
    uint32_t seed;
    int before, after;  // the run that routes the original, and the run made on both afterwards
    // These are written into the original's settings before the first run, so the clones must
    // carry them over.
    bool sh1, visi;
};

// For example, "clustered H2 with H1 then H1" routes the original with Algorithm2 and sh1 set,
// then reruns Algorithm on both the original and the copy.
const CopyCase kCases[] = {
    {"random H1 then H1", Family::Random, 30, 3, 1, 1, false, false},
    {"clustered H2 then H2", Family::Clustered, 40, 5, 2, 2, false, true},
    {"clustered H2 with H1 then H1", Family::Clustered, 40, 7, 2, 1, true, false},
    {"grid H1 then H2", Family::Grid, 36, 2, 1, 2, false, true},
};

}  // namespace

class GraphCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(GraphCopy, CopyRoutesLikeTheOriginalAndSharesNothing) {
    const CopyCase& c = GetParam();
    std::unique_ptr<Graph> g = Generate({c.family, c.vertices, c.seed, 2});
    g->settings.sh1 = c.sh1;
    g->settings.visi = c.visi;
    run(*g, c.before);
    // These preconditions keep the later checks from passing on nothing: edges exist, a run of
    // Algorithm2 made sight lines, and the clustered family formed clusters.
    ASSERT_FALSE(g->edges.empty());
    if (c.before == 2) {
        ASSERT_FALSE(g->viss.empty());
    }
    if (c.family == Family::Clustered) {
        ASSERT_FALSE(g->zhluks.empty());
    }
    // Setting the selections forces Clone to remap them: the first node and the last edge by id.
    g->selectedV = g->nodes.begin()->second.get();
    g->selectedE = g->edges.rbegin()->second.get();
    if (!g->zhluks.empty()) g->selectedZ = g->zhluks.begin()->second.get();

    std::unique_ptr<Graph> copy = g->Clone();
    std::unique_ptr<Graph> light = g->Clone(false);  // without the sight lines
    EXPECT_EQ(WriteGraph(*copy), WriteGraph(*g));
    EXPECT_EQ(WriteGraph(*light), WriteGraph(*g));
    EXPECT_TRUE(light->viss.empty());
    if (c.visi && c.before == 2) {  // the sight lines of the selected vertex are drawn, and missing there
        EXPECT_NE(painted(*light), painted(*g));
    }
    EXPECT_EQ(painted(*copy), painted(*g));
    EXPECT_EQ(copy->selectedV->id, g->selectedV->id);
    EXPECT_EQ(copy->selectedE->id, g->selectedE->id);

    // Every pointer in the copy must land on one of the copy's own records and on none of the
    // original's, and no record address may appear in both graphs.
    const std::set<const void*> mine = owned(*copy), theirs = owned(*g);
    for (const void* p : referenced(*copy)) {
        EXPECT_EQ(mine.count(p), 1u) << "the copy points outside itself";
        EXPECT_EQ(theirs.count(p), 0u) << "the copy points into the original";
    }
    for (const void* p : mine) EXPECT_EQ(theirs.count(p), 0u);

    // The expected results are taken from the original first, and the original is destroyed before
    // the copy runs, so any pointer left into it becomes a dangling access.
    run(*g, c.after);
    const std::string expected = WriteGraph(*g);
    const std::vector<std::string> expectedPaint = painted(*g);
    g.reset();  // the copy must live on its own (the sanitizer build catches a dangling pointer)
    run(*copy, c.after);
    EXPECT_EQ(WriteGraph(*copy), expected);
    EXPECT_EQ(painted(*copy), expectedPaint);
    // Every pass rebuilds or clears the sight lines: a run on the light copy ends the same,
    // sight lines drawn with `visi` included.
    run(*light, c.after);
    EXPECT_EQ(WriteGraph(*light), expected);
    EXPECT_EQ(painted(*light), expectedPaint);
    EXPECT_EQ(test::checkInvariants(*copy), "");
    // Editing the copy touches only the copy.
    ASSERT_TRUE(copy->DestroyV());
    EXPECT_EQ(test::checkInvariants(*copy), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphCopy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CopyCase>& i) {
                             // Gtest parameter names allow only letters, digits and underscores,
                             // so "random H1 then H1" becomes "random_H1_then_H1". The cast avoids
                             // passing a negative char to isalnum.
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(GraphCopyEmpty, EmptyGraphCopiesToAnEmptyGraph) {
    Graph g;
    // Fields outside the structure, such as the log text and a setting, must survive the copy even
    // when there are no records.
    g.pomocnyvypis = "log";
    g.settings.width = 120;
    auto c = g.Clone();
    EXPECT_TRUE(c->nodes.empty());
    EXPECT_EQ(c->pomocnyvypis, "log");
    EXPECT_EQ(c->settings.width, 120);
    EXPECT_EQ(WriteGraph(*c), WriteGraph(g));
}
