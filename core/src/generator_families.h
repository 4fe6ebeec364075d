// The dense far-edge and the overlapping-label families, built into an empty graph.
#pragma once

#include "gen_rng.h"
#include "kelvara/graph.h"

namespace kelvara {

// n vertices of 300 x 300 apart in a square of side 1000 sqrt(n); round(ratio n) edges (ratio 0:
// 2) between uniformly random distinct ends, no pair joined twice (as many as there are pairs).
void MakeDenseFar(Graph& g, Rng& rng, int n, double ratio);
// n boxes 600-1500 wide, 150-250 high; 20-50 % of them (drawn per graph) in piles of 5-20 boxes,
// each box of a pile overlapping an earlier one of it, the others kept apart where room is found.
// round(ratio n) edges (ratio 0: 2.5): one end a pile's box half of the time, the other one of the
// ten nearest vertices four times in five, else any vertex; no loops, no pair joined twice.
void MakeOverlapLabels(Graph& g, Rng& rng, int n, double ratio);

}  // namespace kelvara
