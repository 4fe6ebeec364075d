// The pruned routing (grid index, box prefilters) against the plain all-pairs tests: same results.
#include <gtest/gtest.h>

#include <sstream>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;

namespace {

// Everything a run decides, as text: polylines, penalties, crossings, board lists, pairs.
std::string snapshot(const Graph& g) {
    std::ostringstream s;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        s << "e" << e->id << " pen " << e->penality << " rr " << e->rr << " ups " << e->ups.size() << " :";
        for (const VPoint& p : e->points) s << " " << p.point.x << "," << p.point.y << "/" << p.NastenkaId;
        s << "\n";
    }
    auto board = [&](const Nastenka* b) {
        s << " [" << b->id << " last " << b->last.x << "," << b->last.y << " free " << b->volna << " edges";
        for (const Edge* e : b->edgess) s << " " << e->id;
        s << " nb";
        for (const Sused* n : b->neighbours) s << " " << n->id << ":" << n->dist << ":" << n->zatarasy.size();
        s << "]";
    };
    for (const auto& kv : g.nodes) {
        s << "v" << kv.first;
        for (const auto& b : kv.second->nastenky) board(b.second.get());
        s << "\n";
    }
    for (const auto& kv : g.zhluks) {
        s << "z" << kv.first;
        for (const auto& b : kv.second->nastenky) board(b.second.get());
        s << "\n";
    }
    for (const auto& kv : g.viss) s << "p" << kv.first << " " << kv.second->sus1->nas->id << " " << kv.second->sus2->nas->id << "\n";
    s << "log " << g.pomocnyvypis.size() << " errout " << g.settings.errout.size() << " q " << g.Quality() << "\n";
    return s.str();
}

}  // namespace

TEST(Differential, PrunedAndPlainRoutingAgree) {
    int graphs = 0;
    for (Family f : {Family::Random, Family::Grid, Family::Clustered})
        for (uint32_t seed = 1; seed <= 50; ++seed) {
            GenOptions o;
            o.family = f;
            o.seed = seed;
            o.vertices = 4 + static_cast<int>(seed * 13 % 40);
            auto fast = Generate(o);
            auto plain = Generate(o);
            plain->plain = true;
            for (Graph* g : {fast.get(), plain.get()}) g->settings.simple = seed % 4 != 0;
            const char* runs[] = {"H1", "H2", "H2+sh1"};
            for (int r = 0; r < 3; ++r) {
                for (Graph* g : {fast.get(), plain.get()}) {
                    g->settings.sh1 = r == 2;
                    if (r == 0) g->Algorithm(); else g->Algorithm2();
                }
                ASSERT_EQ(snapshot(*fast), snapshot(*plain)) << runs[r] << " on " << FamilyName(f) << " seed " << seed;
            }
            ++graphs;
        }
    EXPECT_EQ(graphs, 150);
}
