// kelvara-gen: write a generated graph family as a graph file, for timing the batch tool.
#include <cstdlib>
#include <iostream>
#include <string>

#include "kelvara/generator.h"
#include "kelvara/graph_file.h"

using namespace kelvara;

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) == "--help") {
        std::cerr << "Usage: kelvara-gen random|grid|clustered|random-far|clustered-far|overlapping VERTICES SEED OUT.json\n"
                     "Writes a generated graph (about two edges per vertex) as a graph file.\n"
                     "The -far families join vertices anywhere in the drawing, the others near neighbours;\n"
                     "overlapping puts about a third of the vertices on top of a neighbour.\n";
        return argc == 2 ? 0 : 2;
    }
    GenOptions o;
    if (!ParseFamily(argv[1], o.family)) {
        std::cerr << "kelvara-gen: unknown family '" << argv[1] << "'\n";
        return 2;
    }
    char* end = nullptr;
    long n = std::strtol(argv[2], &end, 10);
    if (*end || n < 0 || n > 100000) {
        std::cerr << "kelvara-gen: VERTICES must be a number from 0 to 100000\n";
        return 2;
    }
    long seed = std::strtol(argv[3], &end, 10);
    if (*end) {
        std::cerr << "kelvara-gen: SEED must be a number\n";
        return 2;
    }
    o.vertices = static_cast<int>(n);
    o.seed = static_cast<uint32_t>(seed);
    std::string err;
    if (!SaveGraphFile(*Generate(o), argv[4], &err)) {
        std::cerr << "kelvara-gen: cannot write '" << argv[4] << "': " << err << "\n";
        return 1;
    }
    return 0;
}
