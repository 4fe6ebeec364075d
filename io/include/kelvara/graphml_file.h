// GraphML files: yEd's node geometry and polyline edges, or plain `x`/`y` node data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

// A node with a yEd `Geometry` (x, y, width, height in pixels, top-left corner) becomes a vertex
// centred at 10 (x + width/2, y + height/2); a node with data keyed `x` and `y` (attr.name) has its
// centre there, in pixels. Every vertex has the size of the settings. The bends of a yEd `Path`
// become the edge's interior points. Edges follow in file order; loops and repeated pairs are
// skipped with a warning. Throws GraphFileError (one line naming `name` and the place).
std::unique_ptr<Graph> ReadGraphML(const std::string& text, const std::string& name,
                                   std::vector<std::string>* warnings = nullptr);
std::unique_ptr<Graph> LoadGraphMLFile(const std::string& path, std::vector<std::string>* warnings = nullptr);

// The graph as yEd GraphML: each node's `Geometry` (centred on the vertex centre) and `x`/`y`
// centre data, each edge a `PolyLineEdge` whose `Path` holds the route's interior points, in pixels.
std::string WriteGraphML(const Graph& g);
// Replaces `path` only after a complete write; on failure the reason goes to `error`.
bool SaveGraphMLFile(const Graph& g, const std::string& path, std::string* error);

}  // namespace kelvara
