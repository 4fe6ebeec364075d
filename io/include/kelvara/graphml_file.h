// GraphML files: yEd's node geometry and polyline edges, or plain `x`/`y` node data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"
#include "kelvara/import_options.h"

namespace kelvara {

// A node with a yEd `Geometry` (x, y, width, height in pixels, top-left corner) becomes a vertex
// centred at 10 (x + width/2, y + height/2) of that size; a node with data keyed `x` and `y`
// (attr.name) has its centre there, in pixels, and the size of data keyed `width` and `height`, or
// else of the settings. The node id is the vertex's name, its yEd label (or data keyed `label`) its
// label. A node holding a graph (a yEd group or folder) is a group of the vertices inside. The
// bends of a yEd `Path` become the edge's interior points, and its ports (`sx`, `sy`, `tx`, `ty`,
// offsets from the node centres) the route's ends where they lie in their vertex. Every edge follows in file order, loops
// and repeated pairs too, directed by its `directed` attribute or its graph's `edgedefault`, with
// its yEd label (or data keyed `label`); edges that end at a group are kept as group edges, with
// one warning. Positions and sizes are multiplied by the options' scale. Throws GraphFileError
// (one line naming `name` and the place; ImportScaleError for a layout beyond the coordinate range).
std::unique_ptr<Graph> ReadGraphML(const std::string& text, const std::string& name,
                                   std::vector<std::string>* warnings = nullptr, const ImportOptions& options = {});
std::unique_ptr<Graph> LoadGraphMLFile(const std::string& path, std::vector<std::string>* warnings = nullptr,
                                       const ImportOptions& options = {});

// The graph as yEd GraphML: each vertex a node with its name as id (or "n<id>", unique), its
// `Geometry` (its size, a negative one from the settings as its magnitude, centred on the vertex
// centre), its label and `x`/`y` centre data; each group a yEd group node around a graph holding
// its members; each edge and loop a `PolyLineEdge` whose `Path` holds the route's interior points,
// in pixels, and its ends as ports (offsets from the vertex centres), with an arrow when directed
// and its label; then the group edges.
std::string WriteGraphML(const Graph& g);
// Replaces `path` only after a complete write; on failure the reason goes to `error`.
bool SaveGraphMLFile(const Graph& g, const std::string& path, std::string* error);

}  // namespace kelvara
