// The pruned routing (grid index, box prefilters) against the plain all-pairs tests: same results.
#include <gtest/gtest.h>

#include <sstream>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;

namespace {

// A float by its exact bits: two runs agree only when every bit does.
std::string bits(float f) {
    std::ostringstream s;
    s << std::hex << test::bitsOf(f);
    return s.str();
}

// Everything a run decides, as text: polylines, penalties, crossing records, board lists, pairs,
// the log and the quality score, floats by their bits.
std::string snapshot(const Graph& g) {
    std::ostringstream s;
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        s << "e" << e->id << " pen " << bits(e->penality) << " rr " << e->rr << " :";
        for (const VPoint& p : e->points) s << " " << p.point.x << "," << p.point.y << "/" << p.NastenkaId;
        s << " ups";
        for (const auto& up : e->ups)
            s << " " << up->id << "@" << up->point.x << "," << up->point.y << ":" << (up->e1 ? up->e1->id : -1) << "-"
              << (up->e2 ? up->e2->id : -1) << ":" << bits(up->uhol);
        s << "\n";
    }
    auto board = [&](const Nastenka* b) {
        s << " [" << b->id << " last " << b->last.x << "," << b->last.y << " free " << b->volna << " edges";
        for (const Edge* e : b->edgess) s << " " << e->id;
        s << " nb";
        for (const Sused* n : b->neighbours) s << " " << n->id << ":" << bits(n->dist) << ":" << n->zatarasy.size();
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
    s << "log " << g.pomocnyvypis << "\nerrout " << g.settings.errout << "\nq " << bits(g.Quality()) << "\n";
    return s.str();
}

}  // namespace

TEST(Differential, PrunedAndPlainRoutingAgree) {
    // Far-edge graphs cross much more per vertex, so they come in fewer and smaller.
    struct Case {
        Family family;
        uint32_t seeds;
        int span;  // vertices from 4 to 3 + span
    };
    const Case cases[] = {{Family::Random, 50, 40},    {Family::Grid, 50, 40},         {Family::Clustered, 50, 40},
                          {Family::RandomFar, 24, 22}, {Family::ClusteredFar, 24, 22}};
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
            const Family f = c.family;
            GenOptions o;
            o.family = f;
            o.seed = seed;
            o.vertices = 4 + static_cast<int>(seed * 13 % static_cast<uint32_t>(c.span));
            auto fast = Generate(o);
            auto plain = Generate(o);
            plain->plain = true;
            // The plain run uses one thread; the pruned one one to four (crossings found, records
            // listed and penalties formed on several threads give the same bits).
            plain->threads = 1;
            fast->threads = 1 + seed % 4;
            // Crossing weights of 0, heavy and negative change which candidates a score without
            // crossings can rule out; a small expansion limit stops searches half way.
            const float ku[] = {0.3f, 0.0f, 4.0f, 0.3f, -0.5f};
            for (Graph* g : {fast.get(), plain.get()}) {
                g->settings.simple = seed % 4 != 0;
                g->settings.Ku = ku[seed % 5];
                if (seed % 7 == 3) g->settings.maxkol = 6;
            }
            // The last run keeps Heuristic 2 to the boards of what the direct line passes.
            const char* runs[] = {"H1", "H2", "H2+sh1", "H2+ibapriama"};
            for (int r = 0; r < 4; ++r) {
                for (Graph* g : {fast.get(), plain.get()}) {
                    g->settings.sh1 = r == 2;
                    g->settings.ibapriama = r == 3;
                    if (r == 0) g->Algorithm(); else g->Algorithm2();
                }
                ASSERT_EQ(snapshot(*fast), snapshot(*plain)) << runs[r] << " on " << FamilyName(f) << " seed " << seed;
            }
        }
}
