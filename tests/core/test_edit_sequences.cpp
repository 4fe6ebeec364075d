// Random edit sequences with routing runs (whole, stopped part way, or re-routing a moved vertex),
// copies and extreme settings; invariants after every step.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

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
    auto run = [](Graph& g, int heuristic) {
        if (heuristic == 1) g.Algorithm();
        else if (heuristic == 2) g.Algorithm2();
        else g.Algorithm3();
    };
    for (int seq = 0; seq < sequences; ++seq) {
        auto owner = std::make_unique<Graph>();
        std::string log;
        bool sizeChanged = false;  // edge ends follow a new vertex size only at the next run
        for (int step = 0; step < steps; ++step) {
            Graph& g = *owner;
            Point p(pick(120) - 10, pick(120) - 10);
            int op = pick(21);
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
                case 13: g.Algorithm3(); sizeChanged = false; log += "H3;"; break;
                case 14: {  // a pass told to stop at one of its first questions
                    const int h = 1 + pick(3);
                    size_t asks = 0;
                    const size_t stopAt = 1 + static_cast<size_t>(pick(4));
                    g.progress = [&](size_t, size_t) { return ++asks < stopAt; };
                    run(g, h);
                    g.progress = nullptr;
                    sizeChanged = false;
                    log += "H" + std::to_string(h) + " stopped at " + std::to_string(stopAt) + ";";
                    break;
                }
                case 15: case 16: {  // a vertex moved with its edges re-routed, at once or as a drag
                    if (!g.isSelectedV()) g.Select(p);
                    if (!g.isSelectedV()) break;
                    if (g.routedBy != 3) g.Algorithm3();  // live routing routes the whole graph first
                    const int id = g.selectedV->id;
                    g.MoveV(p);
                    if (op == 15) {
                        g.RerouteAfterMove(id);
                        log += "MoveV+Reroute;";
                    } else if (pick(2)) {  // settled at once: as if the move had been re-routed at once
                        auto direct = g.Clone();
                        direct->SettleCrossings();
                        direct->RerouteAfterMove(id);
                        g.RerouteWhileMoving(id);
                        g.SettleCrossings();
                        EXPECT_EQ(WriteGraph(g), WriteGraph(*direct)) << "sequence " << seq << ": " << log;
                        log += "Drag+Settle;";
                    } else {  // left pending: the next pass, re-routing or copy takes it over
                        g.RerouteWhileMoving(id);
                        log += "Drag;";
                    }
                    sizeChanged = false;
                    break;
                }
                case 17: {  // the copy, with or without sight lines, carries on in place of the graph
                    const bool visibility = pick(2) != 0;
                    auto copy = g.Clone(visibility);
                    EXPECT_EQ(WriteGraph(*copy), WriteGraph(g)) << "sequence " << seq << ": " << log;
                    EXPECT_EQ(copy->CrossingsPending(), g.CrossingsPending()) << "sequence " << seq << ": " << log;
                    owner = std::move(copy);
                    log += visibility ? "Clone;" : "Clone(false);";
                    break;
                }
                case 18: case 19: {  // an edge between two vertices, so that runs have edges to route
                    const int n = static_cast<int>(g.nodes.size());
                    if (n < 2) break;
                    const int a = pick(n), b = (a + 1 + pick(n - 1)) % n;
                    g.AddEdge(g.nodes.at(a).get(), g.nodes.at(b).get());
                    log += "AddEdge;";
                    break;
                }
                default: g.Select(p); g.DestroyV(); log += "Select+DestroyV;"; break;
            }
            std::string broken = test::checkInvariants(*owner, !sizeChanged);
            if (!broken.empty()) {
                // Keep the case: the graph as a file and the steps that led to it.
                std::string file = "edit_sequence_" + std::to_string(seq) + ".json";
                SaveGraphFile(*owner, file, nullptr);
                FAIL() << "sequence " << seq << " (graph written to " << file << "): " << log << "\n" << broken;
            }
        }
    }
}
