// kelvara-gen: write a generated graph family as a graph file, for timing the batch tool.
#include <cstdlib>
#include <iostream>
#include <string>

#include "kelvara/generator.h"
#include "kelvara/graph_file.h"

using namespace kelvara;

// The help text, printed to stderr both for a lone --help (exit 0) and when the arguments have the
// wrong shape or an unknown option (exit 2).
static const char* const kUsage =
    "Usage: kelvara-gen FAMILY VERTICES SEED OUT.json [--sizes MIN-MAX] [--doubled PERCENT]\n"
    "                   [--edges-per-vertex R]\n"
    "FAMILY: random, grid, clustered, random-far, clustered-far, overlapping, dense-far, overlap-labels.\n"
    "Writes a generated graph (about two edges per vertex) as a graph file.\n"
    "The -far families join vertices anywhere in the drawing, the others near neighbours;\n"
    "overlapping puts about a third of the vertices on top of a neighbour.\n"
    "dense-far: 300 x 300 vertices apart in a square of side 1000 sqrt(VERTICES), twice as many\n"
    "edges between random ends (no pair twice).\n"
    "overlap-labels: wide flat boxes (600-1500 x 150-250), 20-50 % of them in overlapping piles of\n"
    "5-20, 2.5 edges per vertex, mostly to near vertices (no pair twice).\n"
    "--sizes gives every vertex its own width and height between MIN and MAX model units\n"
    "(not for dense-far and overlap-labels, which have their own).\n"
    "--doubled gives that share of the edges a second edge between the same vertices.\n"
    "--edges-per-vertex sets dense-far's and overlap-labels' edges per vertex (e.g. 4).\n";

int main(int argc, char** argv) {
    GenOptions o;
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cerr << kUsage;
        return 0;
    }
    // The four positional arguments and the program name make argc 5, and each option takes
    // exactly one value, so a valid argc is odd: 7 with one option, 9 with two. An even argc means
    // some option lacks its value.
    if (argc < 5 || argc % 2 == 0) {
        std::cerr << kUsage;
        return 2;
    }
    // Options are read in pairs from index 5 onwards. A repeated option overwrites the earlier
    // value, and all of them are checked before the positional arguments.
    for (int i = 5; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        char* end = nullptr;
        if (opt == "--doubled") {
            // A non-zero *end means characters were left over after the number, as in "10%".
            const long p = std::strtol(argv[i + 1], &end, 10);
            if (*end || p < 0 || p > 100) {
                std::cerr << "kelvara-gen: --doubled takes a percentage from 0 to 100\n";
                return 2;
            }
            o.doubledPercent = static_cast<int>(p);
        } else if (opt == "--sizes") {
            const long lo = std::strtol(argv[i + 1], &end, 10);
            // For "100-3000", lo is 100 and end stops at '-', so hi is parsed from "3000". Without
            // a '-' (say "100"), hi stays -1, fails hi < lo, and is rejected.
            const long hi = *end == '-' ? std::strtol(end + 1, &end, 10) : -1;
            if (*end || lo < 1 || hi < lo || hi > 100000) {
                std::cerr << "kelvara-gen: --sizes takes MIN-MAX, e.g. 100-3000\n";
                return 2;
            }
            o.minSize = static_cast<int>(lo);
            o.maxSize = static_cast<int>(hi);
        } else if (opt == "--edges-per-vertex") {
            const double r = std::strtod(argv[i + 1], &end);
            // !(r > 0) rejects zero, negative values and NaN in one test.
            if (*end || !(r > 0) || r > 1000) {
                std::cerr << "kelvara-gen: --edges-per-vertex takes a number above 0 and at most 1000\n";
                return 2;
            }
            o.edgeRatio = r;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (!ParseFamily(argv[1], o.family)) {
        std::cerr << "kelvara-gen: unknown family '" << argv[1] << "'\n";
        return 2;
    }
    char* end = nullptr;
    long n = std::strtol(argv[2], &end, 10);
    // VERTICES is parsed only after every option has passed its own check.
    if (*end || n < 0 || n > 100000) {
        std::cerr << "kelvara-gen: VERTICES must be a number from 0 to 100000\n";
        return 2;
    }
    // Any long is accepted; the cast to uint32_t wraps negative seeds modulo 2^32, so -1 becomes
    // 4294967295.
    long seed = std::strtol(argv[3], &end, 10);
    if (*end) {
        std::cerr << "kelvara-gen: SEED must be a number\n";
        return 2;
    }
    o.vertices = static_cast<int>(n);
    o.seed = static_cast<uint32_t>(seed);
    std::string err;
    // The generated graph is a temporary that lives until the end of this statement, long enough
    // to be saved. Only a failed write exits with 1; every input error before it exits with 2.
    if (!SaveGraphFile(*Generate(o), argv[4], &err)) {
        std::cerr << "kelvara-gen: cannot write '" << argv[4] << "': " << err << "\n";
        return 1;
    }
    return 0;
}
