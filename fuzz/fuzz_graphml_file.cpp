// libFuzzer target: any bytes as a GraphML file either load into a consistent graph or fail cleanly,
// and what loads writes out as GraphML that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto g = kelvara::ReadGraphML(text, "fuzz.graphml");
        auto back = kelvara::ReadGraphML(kelvara::WriteGraphML(*g), "again.graphml");
        if (back->nodes.size() != g->nodes.size() || back->edges.size() != g->edges.size()) std::abort();
        if (g->nodes.size() <= 12 && g->edges.size() <= 20) g->Algorithm();
    } catch (const kelvara::GraphFileError&) {
    }
    return 0;
}
