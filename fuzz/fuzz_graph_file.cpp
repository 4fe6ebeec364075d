// libFuzzer target: any bytes as a graph file either load into a consistent graph or fail cleanly,
// and a small graph read routes with every heuristic without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kelvara/graph_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto g = kelvara::ReadGraph(text, "fuzz.json");
        kelvara::WriteGraph(*g);
        // Small graphs are routed with every heuristic in turn, and a copy of what was read with a
        // pass told to stop at its second question.
        if (g->nodes.size() <= 30 && g->edges.size() <= 60) {
            auto stopped = g->Clone();
            size_t asks = 0;
            stopped->progress = [&](size_t, size_t) { return ++asks < 2; };
            stopped->Algorithm2();
            kelvara::WriteGraph(*stopped);
            g->Algorithm();
            g->Algorithm2();
            g->Algorithm3();
            kelvara::WriteGraph(*g);
        }
    } catch (const kelvara::GraphFileError&) {
    }
    return 0;
}
