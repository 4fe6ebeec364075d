// Graphviz DOT files with node positions (as `neato -Tdot` or `dot -Tdot` write them), read with
// Graphviz's own library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

// A node's `pos="x,y"` (points, y up) becomes a vertex centred at (10 x, 10 (top - y)) model units,
// top being the upper edge of the graph's `bb` (or the largest node y without one); every vertex has
// the size of the settings. Edges follow in file order; loops and repeated pairs are skipped with a
// warning. Throws GraphFileError (one line naming `name` and the place) and builds nothing then.
// Graphviz's parser is not reentrant: call from one thread at a time.
std::unique_ptr<Graph> ReadDot(const std::string& text, const std::string& name,
                               std::vector<std::string>* warnings = nullptr);
std::unique_ptr<Graph> LoadDotFile(const std::string& path, std::vector<std::string>* warnings = nullptr);

}  // namespace kelvara
