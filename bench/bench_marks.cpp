// Edge labels and loops on large drawings: a repaint after a move, and loops placed on every vertex.
#include <benchmark/benchmark.h>

#include <string>

#include "counting_painter.h"
#include "labelled_drawing.h"
#include "kelvara/generator.h"
#include "kelvara/graph.h"

using namespace kelvara;

namespace {

std::unique_ptr<Graph> labelled(int vertices) {
    GenOptions o;
    o.family = Family::Random;
    o.vertices = vertices;
    o.seed = 1;
    auto g = Generate(o);
    for (auto& kv : g->edges) kv.second->label = "edge " + std::to_string(kv.first);
    return g;
}

// A drag step's repaint: one vertex moves, then the whole drawing is painted, labels on every edge.
void BM_LabelledMoveAndPaint(benchmark::State& state) {
    auto g = labelled(static_cast<int>(state.range(0)));
    Node* v = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(v);
    bench::CountingPainter painter;
    int step = 0;
    for (auto _ : state) {
        g->MoveVTo(v, Point(c.x + (step++ % 2) * 60, c.y));
        g->PlaceEdgeLabels();
        g->PrintGraph(&painter);
    }
    state.counters["edges"] = static_cast<double>(g->edges.size());
}
BENCHMARK(BM_LabelledMoveAndPaint)->RangeMultiplier(2)->Range(4000, 32000)->Unit(benchmark::kMillisecond);

// The labels placed anew after one label changed, without painting.
void BM_LabelPlacement(benchmark::State& state) {
    auto g = labelled(static_cast<int>(state.range(0)));
    Edge* e = g->edges.begin()->second.get();
    size_t boxes = 0;
    for (auto _ : state) {
        e->label += "x";
        boxes += g->EdgeLabelBoxes().size();
    }
    benchmark::DoNotOptimize(boxes);
}
BENCHMARK(BM_LabelPlacement)->RangeMultiplier(2)->Range(4000, 32000)->Unit(benchmark::kMillisecond);

// A repaint with nothing changed since the last one (an expose, a scroll).
void BM_LabelledRepaint(benchmark::State& state) {
    auto g = labelled(static_cast<int>(state.range(0)));
    bench::CountingPainter painter;
    g->PlaceEdgeLabels();
    for (auto _ : state) g->PrintGraph(&painter);
}
BENCHMARK(BM_LabelledRepaint)->RangeMultiplier(2)->Range(4000, 32000)->Unit(benchmark::kMillisecond);

// A loop on every vertex, as a file gives them (each placed when it is read), then all placed
// again as the end of a routing pass does.
void BM_LoopOnEveryVertex(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto g = labelled(static_cast<int>(state.range(0)));
        std::vector<Node*> all;
        for (auto& kv : g->nodes) all.push_back(kv.second.get());
        state.ResumeTiming();
        for (Node* n : all) g->AddFileEdge(n, n);
        g->PlaceLoops();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoopOnEveryVertex)->RangeMultiplier(2)->Range(4000, 32000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A repaint of the window over the middle of that drawing, nothing changed since the last one:
// as the canvas paints, the check that the labels are placed, then the drawing.
void BM_LabelledWindowRepaint(benchmark::State& state) {
    auto g = bench::LabelledEverywhere(static_cast<int>(state.range(0)));
    const Point c = g->centre(g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get());
    bench::CentreWindowOn(*g, c);
    bench::CountingPainter painter(1280, 1024);
    g->PrintGraph(&painter);
    painter.calls = 0;
    for (auto _ : state) {
        g->PlaceEdgeLabels();
        g->PrintGraph(&painter);
    }
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(painter.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LabelledWindowRepaint)->Arg(2000)->Unit(benchmark::kMillisecond);

// A live-routed drag step there: the vertex in the middle moves, the edges it affects are
// re-routed, their labels follow, and the window is painted.
void BM_LabelledLiveDrag(benchmark::State& state) {
    auto g = bench::LabelledEverywhere(static_cast<int>(state.range(0)));
    g->selectedV = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(g->selectedV);
    bench::CentreWindowOn(*g, c);
    bench::CountingPainter painter(1280, 1024);
    g->PrintGraph(&painter);
    painter.calls = 0;
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ % 20 < 10 ? step % 10 : 10 - step % 10) * 60;
        g->MoveVTo(g->selectedV, Point(c.x + dx, c.y + dx / 2));
        g->RerouteWhileMoving(g->selectedV->id);
        g->PlaceEdgeLabels();
        g->PrintGraph(&painter);
    }
    g->SettleCrossings();
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(painter.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LabelledLiveDrag)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
