// Benchmarks of Heuristic 3: full runs on the families, quality counters, and the drag step.
#include <benchmark/benchmark.h>

#include <string>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "counting_painter.h"
#include "kelvara/metrics.h"
#include "kelvara/painter.h"

using namespace kelvara;

namespace {

std::unique_ptr<Graph> make3(Family f, int n, uint32_t seed = 1) {
    GenOptions o;
    o.family = f;
    o.vertices = n;
    o.seed = seed;
    return Generate(o);
}

void quality(benchmark::State& state, const Graph& g) {
    Metrics m = ComputeMetrics(g);
    state.counters["edges"] = static_cast<double>(g.edges.size());
    state.counters["through"] = m.violations;
    state.counters["clearance"] = m.clearance;
    state.counters["crossings"] = static_cast<double>(m.crossings);
    state.counters["overlaps"] = m.overlaps;
    state.counters["bends"] = m.meanBends;
    state.counters["ratio"] = m.meanRatio;
    state.counters["max_ratio"] = m.maxRatio;
    state.counters["entries"] = static_cast<double>(m.entries);
}

// Args: family, vertices. The far families and the overlapping one are those the time targets name.
void passes(benchmark::State& state, RouteStyle style) {
    const Family f = static_cast<Family>(state.range(0));
    auto g = make3(f, static_cast<int>(state.range(1)));
    g->settings.style = style;
    for (auto _ : state) g->Algorithm3();
    quality(state, *g);
    state.SetLabel(FamilyName(f));
}
void BM_Algorithm3(benchmark::State& state) { passes(state, RouteStyle::Polyline); }
BENCHMARK(BM_Algorithm3)
    ->Args({static_cast<int>(Family::RandomFar), 200})
    ->Args({static_cast<int>(Family::RandomFar), 500})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Args({static_cast<int>(Family::RandomFar), 2000})
    ->Args({static_cast<int>(Family::ClusteredFar), 200})
    ->Args({static_cast<int>(Family::ClusteredFar), 1000})
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::Grid), 1000})
    ->Args({static_cast<int>(Family::Clustered), 1000})
    ->Args({static_cast<int>(Family::Overlapping), 200})
    ->Args({static_cast<int>(Family::Overlapping), 1000})
    ->Args({static_cast<int>(Family::Overlapping), 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

// The hard families: overlapping label boxes as force-directed layouts leave them, and dense far
// edges. Args: style (0 polyline, 1 orthogonal), family, vertices, edges per vertex times ten.
// The straight lines' vertex entries and crossings are counted beside the routes' own.
void BM_Algorithm3Hard(benchmark::State& state) {
    const RouteStyle style = state.range(0) ? RouteStyle::Orthogonal : RouteStyle::Polyline;
    GenOptions o;
    o.family = static_cast<Family>(state.range(1));
    o.vertices = static_cast<int>(state.range(2));
    o.edgeRatio = static_cast<double>(state.range(3)) / 10;
    auto g = Generate(o);
    g->settings.style = style;
    const Metrics straight = ComputeMetrics(*g, Lines::Straight);
    for (auto _ : state) g->Algorithm3();
    quality(state, *g);
    state.counters["straight_entries"] = static_cast<double>(straight.entries);
    state.counters["straight_crossings"] = static_cast<double>(straight.crossings);
    state.SetLabel(std::string(FamilyName(o.family)) + (state.range(0) ? " orthogonal" : " polyline"));
}
BENCHMARK(BM_Algorithm3Hard)
    ->ArgsProduct({{0, 1}, {static_cast<int>(Family::OverlapLabels)}, {135}, {27}})
    ->ArgsProduct({{0, 1}, {static_cast<int>(Family::OverlapLabels)}, {600}, {20}})
    ->ArgsProduct({{0, 1}, {static_cast<int>(Family::OverlapLabels)}, {1500}, {40}})
    ->ArgsProduct({{0, 1}, {static_cast<int>(Family::DenseFar)}, {200, 2000}, {20}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

// The orthogonal style on the families its targets name.
void BM_Algorithm3Orthogonal(benchmark::State& state) { passes(state, RouteStyle::Orthogonal); }
BENCHMARK(BM_Algorithm3Orthogonal)
    ->Args({static_cast<int>(Family::RandomFar), 200})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Args({static_cast<int>(Family::ClusteredFar), 200})
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::Random), 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

// 10 000 vertices joined to near neighbours: the large-drawing target.
void BM_Algorithm3Near10000(benchmark::State& state) {
    auto g = make3(Family::Random, 10000);
    for (auto _ : state) g->Algorithm3();
    quality(state, *g);
}
BENCHMARK(BM_Algorithm3Near10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One drag step: move a vertex by a small offset and re-route what it affects. The vertex goes
// back and forth, so every step moves it over the same ground.
void rerouteSteps(benchmark::State& state, RouteStyle style) {
    const Family f = static_cast<Family>(state.range(0));
    auto g = make3(f, static_cast<int>(state.range(1)));
    g->settings.style = style;
    g->Algorithm3();
    g->selectedV = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(g->selectedV);
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ % 20 < 10 ? step % 10 : 10 - step % 10) * 60;  // screen offset 0..600 units
        g->MoveV(Point((c.x + dx) / 10, (c.y + dx / 2) / 10));
        g->RerouteAfterMove(g->selectedV->id);
    }
    state.counters["edges"] = static_cast<double>(g->edges.size());
    state.SetLabel(FamilyName(f));
}
void BM_RerouteAfterMove(benchmark::State& state) { rerouteSteps(state, RouteStyle::Polyline); }
BENCHMARK(BM_RerouteAfterMove)
    ->Args({static_cast<int>(Family::RandomFar), 200})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Args({static_cast<int>(Family::RandomFar), 2000})
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::Clustered), 1000})
    ->Args({static_cast<int>(Family::Overlapping), 1000})
    ->Unit(benchmark::kMillisecond);

// The same drag step with orthogonal routes: the moved routes are spread apart from all others.
void BM_RerouteAfterMoveOrthogonal(benchmark::State& state) { rerouteSteps(state, RouteStyle::Orthogonal); }
BENCHMARK(BM_RerouteAfterMoveOrthogonal)
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::RandomFar), 200})
    ->Unit(benchmark::kMillisecond);

using bench::CountingPainter;

// One step of a live-routed drag as the desktop program makes it: the vertex moves, the edges it
// affects are re-routed (their crossing records wait for the drag's end), and the canvas repaints
// everything (edges, vertices, clusters).
void BM_LiveDragStep(benchmark::State& state) {
    const Family f = static_cast<Family>(state.range(0));
    auto g = make3(f, static_cast<int>(state.range(1)));
    g->Algorithm3();
    g->selectedV = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(g->selectedV);
    CountingPainter painter;
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ % 20 < 10 ? step % 10 : 10 - step % 10) * 60;
        g->MoveV(Point((c.x + dx) / 10, (c.y + dx / 2) / 10));
        g->RerouteWhileMoving(g->selectedV->id);
        g->PrintGraph(&painter);
    }
    state.counters["edges"] = static_cast<double>(g->edges.size());
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(painter.calls), benchmark::Counter::kAvgIterations);
    state.SetLabel(FamilyName(f));
}
BENCHMARK(BM_LiveDragStep)
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::Clustered), 1000})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Unit(benchmark::kMillisecond);

// What the end of such a drag adds: the crossing records and penalties of the edges re-routed
// during the drag (here ten steps) made anew.
void BM_SettleAfterDrag(benchmark::State& state) {
    const Family f = static_cast<Family>(state.range(0));
    auto g = make3(f, static_cast<int>(state.range(1)));
    g->Algorithm3();
    g->selectedV = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(g->selectedV);
    for (auto _ : state) {
        state.PauseTiming();
        for (int step = 1; step <= 10; ++step) {
            g->MoveV(Point((c.x + 60 * step) / 10, (c.y + 30 * step) / 10));
            g->RerouteWhileMoving(g->selectedV->id);
        }
        state.ResumeTiming();
        g->SettleCrossings();
    }
    state.SetLabel(FamilyName(f));
}
BENCHMARK(BM_SettleAfterDrag)
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::Clustered), 1000})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
