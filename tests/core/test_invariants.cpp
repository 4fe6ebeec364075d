// Randomised routing runs on generated graphs, checking the model's invariants after each run.
#include <gtest/gtest.h>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;

namespace {
// Pairs a run's name, used in failure messages, with the call that routes the graph.
struct RunCase {
    const char* name;
    void (*run)(Graph&);
};
const RunCase kRuns[] = {
    {"H1", [](Graph& g) { g.Algorithm(); }},
    {"H2", [](Graph& g) { g.Algorithm2(); }},
    {"H2+sh1", [](Graph& g) {
         // sh1 is set only for this run and cleared afterwards, so the runs after it in the list
         // see it false.
         g.settings.sh1 = true;
         g.Algorithm2();
         g.settings.sh1 = false;
     }},
    {"H3", [](Graph& g) { g.Algorithm3(); }},
};
}  // namespace

TEST(Invariants, HoldAfterEveryRunOnGeneratedGraphs) {
    for (Family f : {Family::Random, Family::Grid, Family::Clustered})
        for (uint32_t seed = 1; seed <= 70; ++seed) {
            GenOptions o;
            o.family = f;
            o.seed = seed;
            // Gives 2 to 60 vertices: seed 9 makes 63 % 59 = 4, so 6 vertices.
            o.vertices = 2 + static_cast<int>((seed * 7) % 59);
            auto g = Generate(o);
            // Every third seed (3, 6, ...) runs with simple off.
            g->settings.simple = seed % 3 != 0;
            for (const RunCase& r : kRuns)
                for (int twice = 0; twice < 2; ++twice) {
                    // The second pass runs on a graph the same run has already routed.
                    r.run(*g);
                    // An empty string means every invariant held.
                    ASSERT_EQ(test::checkInvariants(*g), "")
                        << r.name << " run " << twice << " on " << FamilyName(f) << " seed " << seed;
                    for (auto& kv : g->edges) ASSERT_EQ(kv.second->points.front().NastenkaId, -1);
                }
        }
}
