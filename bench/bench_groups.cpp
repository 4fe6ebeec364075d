// Benchmarks: frames of deeply nested groups, painted and exported to SVG.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include "kelvara/graph.h"
#include "counting_painter.h"

using namespace kelvara;

namespace {

// n groups, each inside the one before and holding one vertex of its own, the vertices on a line.
std::unique_ptr<Graph> nested(int n) {
    auto g = std::make_unique<Graph>();
    for (int i = 0; i < n; ++i) {
        const Node* v = g->AddVAt(i * 500, (i % 7) * 500);
        g->groups.push_back(Group{"g" + std::to_string(i), "", i - 1, {v->id}});
    }
    return g;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {4000, 8000, 16000, 32000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_NestedGroupFramesPainted(benchmark::State& state) {
    auto g = nested(static_cast<int>(state.range(0)));
    bench::CountingPainter painter;
    for (auto _ : state) g->PrintGroups(&painter);
    benchmark::DoNotOptimize(painter.calls);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedGroupFramesPainted)->Apply(Sizes);

void BM_NestedGroupsSvg(benchmark::State& state) {
    auto g = nested(static_cast<int>(state.range(0)));
    const std::string path = "/tmp/kelvara-bench-groups-" + std::to_string(getpid()) + ".svg";
    for (auto _ : state) benchmark::DoNotOptimize(g->ExportGraph(path));
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedGroupsSvg)->Apply(Sizes);

}  // namespace
