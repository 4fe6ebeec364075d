// How many edges a DOT text can make, counted before the parser makes them.
#pragma once

#include <cstdint>
#include <string>

namespace kelvara {

// An upper bound on the edges of every graph in a DOT text: each edge operator joins every node
// of its left end to every node of its right end, where an end is a node or a subgraph ("{a b}",
// "subgraph s {...}", or a named subgraph given before), and a subgraph holds at most as many nodes
// as the node names written in it. One pass without recursion; saturates instead of overflowing.
std::uint64_t DotEdgeBound(const std::string& text);

}  // namespace kelvara
