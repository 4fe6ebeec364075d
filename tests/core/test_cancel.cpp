// A pass told to stop in any of its phases stops there: it asks no more, leaves the later phases
// undone, and the copy it ran on stays valid while the graph it was copied from is untouched.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/graph_file.h"
#include "test_support.h"

using namespace kelvara;
using kelvara::test::checkInvariants;

namespace {

enum class Phase { Clusters, Sight, Routing, Search, Records };

// What the graph looked like when the pass asked whether to go on.
struct Ask {
    size_t routed, total, clusters, pairs;
};

// Heuristic 4 here is Heuristic 3 in the orthogonal style.
void run(Graph& g, int heuristic) {
    if (heuristic == 1) g.Algorithm();
    else if (heuristic == 2) g.Algorithm2();
    else {
        if (heuristic == 4) g.settings.style = RouteStyle::Orthogonal;
        g.Algorithm3();
    }
}

size_t crossingRecords(const Graph& g) {
    size_t n = 0;
    for (const auto& kv : g.edges) n += kv.second->ups.size();
    return n / 2;  // each record is listed by both its edges
}

// The number (from 1) of the first ask made in the phase, or 0 when the pass has no such ask:
// a fresh graph has no pairs while its clusters are found, no routed edge while its sight lines
// are made; an edge's search asks again with the figures of the edges done before it; the records
// are asked about with every edge routed, after the last edge was.
size_t firstAskIn(Phase phase, const std::vector<Ask>& asks) {
    size_t atEnd = 0;
    for (size_t i = 0; i < asks.size(); ++i) {
        const Ask& a = asks[i];
        bool in = false;
        switch (phase) {
            case Phase::Clusters: in = a.routed == 0 && a.pairs == 0; break;
            case Phase::Sight: in = a.routed == 0 && a.pairs > 0; break;
            case Phase::Routing: in = a.routed == 3; break;
            case Phase::Search:  // a search that would ask again
                in = i > 0 && i + 1 < asks.size() && a.routed > 0 && a.routed < a.total &&
                     asks[i - 1].routed == a.routed && asks[i + 1].routed == a.routed;
                break;
            case Phase::Records: in = a.routed == a.total && ++atEnd == 2; break;
        }
        if (in) return i + 1;
    }
    return 0;
}

struct Case {
    int heuristic;
    Phase phase;
    size_t asksAfterStop;  // a stop while routing still hears from the first block of records
};

}  // namespace

TEST(Cancel, APassStoppedInEachPhaseStopsThere) {
    GenOptions o;
    o.family = Family::Clustered;
    o.vertices = 300;  // enough for the clusters to be asked about before all are found
    o.seed = 7;
    const std::vector<Case> cases = {
        {1, Phase::Clusters, 0}, {1, Phase::Routing, 1}, {1, Phase::Records, 0},
        {2, Phase::Clusters, 0}, {2, Phase::Sight, 0},   {2, Phase::Routing, 1}, {2, Phase::Search, 1},
        {2, Phase::Records, 0},
        {3, Phase::Clusters, 0}, {3, Phase::Routing, 0},
        {4, Phase::Clusters, 0}, {4, Phase::Routing, 0},
    };
    std::map<int, std::unique_ptr<Graph>> full;  // each pass run to its end, and where it asked
    std::map<int, std::vector<Ask>> asks;
    for (int h = 1; h <= 4; ++h) {
        full[h] = Generate(o);
        Graph& g = *full[h];
        g.progress = [&asks, &g, h](size_t routed, size_t total) {
            asks[h].push_back({routed, total, g.zhluks.size(), g.viss.size()});
            return true;
        };
        run(g, h);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("heuristic " + std::to_string(c.heuristic) + ", phase " + std::to_string(static_cast<int>(c.phase)));
        const Graph& whole = *full[c.heuristic];
        const size_t stopAt = firstAskIn(c.phase, asks[c.heuristic]);
        ASSERT_GT(stopAt, 0u);
        ASSERT_LT(stopAt, asks[c.heuristic].size());

        // The same pass on a copy, as the desktop program runs it, told to stop there.
        auto original = Generate(o);
        const std::string before = WriteGraph(*original);
        auto copy = original->Clone(false);
        size_t calls = 0;
        copy->progress = [&](size_t, size_t) { return ++calls < stopAt; };
        run(*copy, c.heuristic);
        EXPECT_EQ(calls, stopAt + c.asksAfterStop);
        switch (c.phase) {
            case Phase::Clusters:  // some clusters not found, no sight line made
                EXPECT_LT(copy->zhluks.size(), whole.zhluks.size());
                EXPECT_EQ(copy->viss.size(), 0u);
                break;
            case Phase::Sight:
                EXPECT_EQ(copy->zhluks.size(), whole.zhluks.size());
                EXPECT_GT(copy->viss.size(), 0u);
                EXPECT_LT(copy->viss.size(), whole.viss.size());
                break;
            case Phase::Routing:
            case Phase::Search:
            case Phase::Records:
                EXPECT_LT(crossingRecords(*copy), crossingRecords(whole));
                break;
        }
        // Orthogonal routes end at points inside their end vertices, not always at the centres.
        EXPECT_EQ(checkInvariants(*copy, c.heuristic != 4), "");
        EXPECT_EQ(WriteGraph(*original), before);
    }
}
