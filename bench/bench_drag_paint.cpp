// A live-routed drag step with the desktop program's own painting: the vertex moves, the edges it
// affects are re-routed, and the whole canvas is drawn with the wx painter into a bitmap of a
// window's size, as the panel's buffered paint does. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include "WxPainter.h"
#include "labelled_drawing.h"
#include "kelvara/generator.h"
#include "kelvara/graph.h"

using namespace kelvara;

namespace {

void BM_LiveDragStepWxPaint(benchmark::State& state) {
    const Family f = static_cast<Family>(state.range(0));
    GenOptions o;
    o.family = f;
    o.vertices = static_cast<int>(state.range(1));
    o.seed = 1;
    auto g = Generate(o);
    g->Algorithm3();
    g->selectedV = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(g->selectedV);
    wxBitmap canvas(1280, 1024);
    wxMemoryDC dc(canvas);
    WxPainter painter(dc);
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ % 20 < 10 ? step % 10 : 10 - step % 10) * 60;
        g->MoveV(Point((c.x + dx) / 10, (c.y + dx / 2) / 10));
        g->RerouteWhileMoving(g->selectedV->id);
        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
        dc.DrawRectangle(0, 0, 1280, 1024);
        g->PrintGraph(&painter);
    }
    g->SettleCrossings();
    state.SetLabel(FamilyName(f));
}
BENCHMARK(BM_LiveDragStepWxPaint)
    ->Args({static_cast<int>(Family::Random), 1000})
    ->Args({static_cast<int>(Family::Clustered), 1000})
    ->Args({static_cast<int>(Family::RandomFar), 1000})
    ->Unit(benchmark::kMillisecond);

// The same on a drawing with a label on every vertex and edge (vertices of mixed sizes), the
// window over its middle: what the toolkit spends on texts and shapes besides the routing.
void BM_LabelledLiveDragWxPaint(benchmark::State& state) {
    auto g = bench::LabelledEverywhere(static_cast<int>(state.range(0)));
    g->selectedV = g->nodes.at(static_cast<int>(g->nodes.size()) / 2).get();
    const Point c = g->centre(g->selectedV);
    bench::CentreWindowOn(*g, c);
    wxBitmap canvas(1280, 1024);
    wxMemoryDC dc(canvas);
    WxPainter painter(dc);
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ % 20 < 10 ? step % 10 : 10 - step % 10) * 60;
        g->MoveVTo(g->selectedV, Point(c.x + dx, c.y + dx / 2));
        g->RerouteWhileMoving(g->selectedV->id);
        g->PlaceEdgeLabels();

        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
        dc.DrawRectangle(0, 0, 1280, 1024);
        g->PrintGraph(&painter);
    }
    g->SettleCrossings();
}
BENCHMARK(BM_LabelledLiveDragWxPaint)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "kelvara_bench_gui: no display (run it under xvfb-run)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
