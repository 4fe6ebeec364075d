// Benchmarks: both heuristics on generated families, cluster detection, visibility, the drag step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "counting_painter.h"

using namespace kelvara;

namespace {

std::unique_ptr<Graph> make(Family f, int n) {
    GenOptions o;
    o.family = f;
    o.vertices = n;
    o.seed = 42;
    return Generate(o);
}

// Near-edge families (random, clustered) and far-edge ones (random-far, clustered-far).
void Ladder(benchmark::internal::Benchmark* b) {
    for (Family f : {Family::Random, Family::Clustered})
        for (int n : {50, 200, 500, 800, 1000, 2000}) b->Args({static_cast<int>(f), n});
    for (Family f : {Family::RandomFar, Family::ClusteredFar})
        for (int n : {200, 500, 1000, 2000}) b->Args({static_cast<int>(f), n});
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
}

void BM_Algorithm(benchmark::State& state) {
    auto g = make(static_cast<Family>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) g->Algorithm();
    state.counters["edges"] = static_cast<double>(g->edges.size());
    state.SetLabel(FamilyName(static_cast<Family>(state.range(0))));
}
BENCHMARK(BM_Algorithm)->Apply(Ladder);

void BM_Algorithm2(benchmark::State& state) {
    auto g = make(static_cast<Family>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) g->Algorithm2();
    state.counters["edges"] = static_cast<double>(g->edges.size());
    state.counters["pairs"] = static_cast<double>(g->viss.size());
    state.SetLabel(FamilyName(static_cast<Family>(state.range(0))));
}
BENCHMARK(BM_Algorithm2)->Apply(Ladder);

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// How long a Cancel waits at most: the longest stretch of a Heuristic 2 run between two asks of
// the progress callback (from the start to the first ask and from the last ask to the end
// included), in the calling thread's CPU seconds and in wall seconds.
void BM_Algorithm2PollGap(benchmark::State& state) {
    auto g = make(static_cast<Family>(state.range(0)), static_cast<int>(state.range(1)));
    using Clock = std::chrono::steady_clock;
    double cpuGap = 0, wallGap = 0, lastCpu = 0;
    Clock::time_point lastWall;
    size_t asks = 0, lastRouted = 0, gapFrom = 0, gapTo = 0;  // the routed counts around the longest gap
    auto mark = [&](size_t routed) {
        const double cpu = threadSeconds();
        const Clock::time_point wall = Clock::now();
        if (cpu - lastCpu > cpuGap) cpuGap = cpu - lastCpu, gapFrom = lastRouted, gapTo = routed;
        wallGap = std::max(wallGap, std::chrono::duration<double>(wall - lastWall).count());
        lastCpu = cpu, lastWall = wall, lastRouted = routed;
    };
    g->progress = [&](size_t routed, size_t) {
        mark(routed);
        ++asks;
        return true;
    };
    for (auto _ : state) {
        lastCpu = threadSeconds(), lastWall = Clock::now();
        g->Algorithm2();
        mark(g->edges.size() + 1);
    }
    state.counters["asks"] = static_cast<double>(asks);
    state.counters["gap_from_routed"] = static_cast<double>(gapFrom);
    state.counters["gap_to_routed"] = static_cast<double>(gapTo);
    state.counters["gap_cpu_ms"] = 1000.0 * cpuGap;
    state.counters["gap_wall_ms"] = 1000.0 * wallGap;
    state.SetLabel(FamilyName(static_cast<Family>(state.range(0))));
}
BENCHMARK(BM_Algorithm2PollGap)
    ->Args({static_cast<int>(Family::RandomFar), 200})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Args({static_cast<int>(Family::Clustered), 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_FindZ(benchmark::State& state) {
    auto g = make(Family::Clustered, static_cast<int>(state.range(0)));
    for (auto _ : state) g->FindZ();
    state.counters["clusters"] = static_cast<double>(g->zhluks.size());
}
BENCHMARK(BM_FindZ)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_MakeVisibility(benchmark::State& state) {
    auto g = make(static_cast<Family>(state.range(0)), static_cast<int>(state.range(1)));
    g->FindZ();
    for (auto _ : state) {
        for (auto& kv : g->nodes)
            for (auto& b : kv.second->nastenky) b.second->neighbours.clear();
        for (auto& kv : g->zhluks)
            for (auto& b : kv.second->nastenky) b.second->neighbours.clear();
        g->viss.clear();
        g->maxsus = 1;
        g->MakeVisibility();
    }
    state.counters["pairs"] = static_cast<double>(g->viss.size());
}
BENCHMARK(BM_MakeVisibility)
    ->Args({0, 200})
    ->Args({0, 1000})
    ->Args({2, 1000})
    ->Args({3, 1000})
    ->Args({4, 1000})
    ->Unit(benchmark::kMillisecond);

using bench::CountingPainter;

// One mouse-motion step of a drag: move the vertex, its edge ends and boards, repaint everything.
void BM_DragStep(benchmark::State& state) {
    auto g = make(Family::Random, static_cast<int>(state.range(0)));
    g->Algorithm2();  // routed edges and a full visibility structure make the repaint heavy
    g->settings.visi = true;
    Node* v = g->nodes.at(g->maxid / 2).get();
    g->selectedV = v;
    Point c = g->centre(v);
    int step = 0;
    CountingPainter p;
    for (auto _ : state) {
        ++step;
        g->MoveV(Point(c.x / 10 + (step % 7), c.y / 10 + (step % 5)));
        g->PrintOkraje(&p);
        g->PrintEdges(&p);
        g->PrintNodes(&p);
        g->PrintZhluks(&p);
    }
    benchmark::DoNotOptimize(p.calls);
}
BENCHMARK(BM_DragStep)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

// The copy the desktop program takes before every undoable change and every run: a graph
// routed by Heuristic 2, with its boards, crossings and visibility pairs.
void BM_Clone(benchmark::State& state) {
    auto g = make(static_cast<Family>(state.range(0)), static_cast<int>(state.range(1)));
    g->Algorithm2();
    const bool visibility = state.range(2) != 0;
    for (auto _ : state) {
        auto copy = g->Clone(visibility);
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();  // the copy's destruction is not part of taking it
        copy.reset();
        state.ResumeTiming();
    }
    size_t blocked = 0;
    for (const auto& kv : g->viss) blocked += kv.second->sus1->zatarasy.size() + kv.second->sus2->zatarasy.size();
    state.counters["pairs"] = static_cast<double>(g->viss.size());
    state.counters["blocked"] = static_cast<double>(blocked);
    state.SetLabel(std::string(FamilyName(static_cast<Family>(state.range(0)))) + (visibility ? "" : ", no sight lines"));
}
BENCHMARK(BM_Clone)
    ->ArgsProduct({{0, 2}, {200, 1000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
