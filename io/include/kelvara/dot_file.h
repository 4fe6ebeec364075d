// Graphviz DOT files with node positions (as `neato -Tdot` or `dot -Tdot` write them), read with
// Graphviz's own library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"
#include "kelvara/import_options.h"

namespace kelvara {

// A node's `pos="x,y"` (points, y up) becomes a vertex centred at (10 x, 10 (top - y)) model units,
// top being the upper edge of the graph's `bb` (or the largest node y without one). A node with
// `width` and `height` (inches of 72 points) has that size of its own, else the settings' size; its
// name is the vertex's name, its label (the name for "\N" and by default; a record's or an HTML
// label's plain text) the vertex's label. Every edge follows in file order, loops and repeated
// pairs too, directed in a digraph (but for dir=none), with its label. Subgraphs named cluster...
// are groups. Positions and sizes are multiplied by the options' scale. Throws GraphFileError (one
// line naming `name` and the place; ImportScaleError for a layout beyond the coordinate range) and
// builds nothing then. Graphviz's parser is not reentrant: call from one thread at a time.
std::unique_ptr<Graph> ReadDot(const std::string& text, const std::string& name,
                               std::vector<std::string>* warnings = nullptr, const ImportOptions& options = {});
std::unique_ptr<Graph> LoadDotFile(const std::string& path, std::vector<std::string>* warnings = nullptr,
                                   const ImportOptions& options = {});

}  // namespace kelvara
