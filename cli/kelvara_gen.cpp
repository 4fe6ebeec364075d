// kelvara-gen: write a generated graph family as a graph file, for timing the batch tool.
#include <cstdlib>
#include <iostream>
#include <string>

#include "kelvara/generator.h"
#include "kelvara/graph_file.h"

using namespace kelvara;

int main(int argc, char** argv) {
    GenOptions o;
    if (argc == 7 && std::string(argv[5]) == "--doubled") {
        char* end = nullptr;
        const long p = std::strtol(argv[6], &end, 10);
        if (*end || p < 0 || p > 100) {
            std::cerr << "kelvara-gen: --doubled takes a percentage from 0 to 100\n";
            return 2;
        }
        o.doubledPercent = static_cast<int>(p);
        argc = 5;
    }
    if (argc == 7 && std::string(argv[5]) == "--sizes") {
        char* end = nullptr;
        const long lo = std::strtol(argv[6], &end, 10);
        const long hi = *end == '-' ? std::strtol(end + 1, &end, 10) : -1;
        if (*end || lo < 1 || hi < lo || hi > 100000) {
            std::cerr << "kelvara-gen: --sizes takes MIN-MAX, e.g. 100-3000\n";
            return 2;
        }
        o.minSize = static_cast<int>(lo);
        o.maxSize = static_cast<int>(hi);
        argc = 5;
    }
    if (argc != 5 || std::string(argv[1]) == "--help") {
        std::cerr << "Usage: kelvara-gen random|grid|clustered|random-far|clustered-far|overlapping VERTICES SEED "
                     "OUT.json [--sizes MIN-MAX | --doubled PERCENT]\n"
                     "Writes a generated graph (about two edges per vertex) as a graph file.\n"
                     "The -far families join vertices anywhere in the drawing, the others near neighbours;\n"
                     "overlapping puts about a third of the vertices on top of a neighbour.\n"
                     "--sizes gives every vertex its own width and height between MIN and MAX model units.\n"
                     "--doubled gives that share of the edges a second edge between the same vertices.\n";
        return argc == 2 ? 0 : 2;
    }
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
