// libFuzzer target: any bytes as a DOT file either load into a consistent graph or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kelvara/dot_file.h"
#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto g = kelvara::ReadDot(text, "fuzz.dot");
        kelvara::WriteGraphML(*g);
        if (g->nodes.size() <= 12 && g->edges.size() <= 20) g->Algorithm2();
    } catch (const kelvara::GraphFileError&) {
    }
    return 0;
}
