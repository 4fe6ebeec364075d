// Random edit sequences with routing runs and extreme settings; invariants after every step.
#include <gtest/gtest.h>

#include <random>

#include "kelvara/graph.h"
#include "kelvara/graph_file.h"
#include "test_support.h"

using namespace kelvara;

namespace {
const char* const kIntSettings[] = {"okrajE", "margin", "width", "height", "rx", "maxkol", "outmargin"};
const char* const kFloatSettings[] = {"Kd", "Ku", "Kz", "Ke", "zoom", "zfactor", "infinity"};
const char* const kValues[] = {"0", "-1", "-300", "1", "5", "2147483647", "-2147483648", "1000000000", "40", "300"};
const char* const kBools[] = {"simple", "ibapriama", "sh1", "maz", "okraje", "zhluky"};
}  // namespace

TEST(EditSequences, InvariantsHoldAfterEveryStep) {
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int sequences = 1500, steps = 25;
    for (int seq = 0; seq < sequences; ++seq) {
        Graph g;
        std::string log;
        bool sizeChanged = false;  // edge ends follow a new vertex size only at the next run
        for (int step = 0; step < steps; ++step) {
            Point p(pick(120) - 10, pick(120) - 10);
            int op = pick(14);
            switch (op) {
                case 0: case 1: case 2: g.AddV(p); log += "AddV;"; break;
                case 3: g.Select(p); log += "Select;"; break;
                case 4: g.Select(p); g.AddE(Point(pick(120), pick(120))); log += "AddE;"; break;
                case 5: if (g.isSelectedV()) g.MoveV(p); log += "MoveV;"; break;
                case 6: g.DestroyV(); log += "DestroyV;"; break;
                case 7: {
                    if (!g.edges.empty()) {
                        auto it = g.edges.begin();
                        std::advance(it, pick(static_cast<int>(g.edges.size())));
                        g.selectedE = it->second.get();
                    }
                    g.DestroyE();
                    log += "DestroyE;";
                    break;
                }
                case 8: g.Algorithm(); sizeChanged = false; log += "H1;"; break;
                case 9: g.Algorithm2(); sizeChanged = false; log += "H2;"; break;
                case 10: case 11: {
                    std::string name = pick(2) ? kIntSettings[pick(7)] : kFloatSettings[pick(7)];
                    std::string value = kValues[pick(10)];
                    SetSetting(g.settings, name, value);
                    sizeChanged = sizeChanged || name == "width" || name == "height";
                    log += name + "=" + value + ";";
                    break;
                }
                case 12: {
                    std::string name = kBools[pick(6)];
                    SetSetting(g.settings, name, pick(2) ? "true" : "false");
                    log += name + ";";
                    break;
                }
                default: g.Select(p); g.DestroyV(); log += "Select+DestroyV;"; break;
            }
            std::string broken = test::checkInvariants(g, !sizeChanged);
            if (!broken.empty()) {
                // Keep the case: the graph as a file and the steps that led to it.
                std::string file = "edit_sequence_" + std::to_string(seq) + ".json";
                SaveGraphFile(g, file, nullptr);
                FAIL() << "sequence " << seq << " (graph written to " << file << "): " << log << "\n" << broken;
            }
        }
    }
}
