// How a DOT or GraphML layout is brought into the model: its scale, and what happens when it does
// not fit the graph file's coordinate range.
#pragma once

#include <string>

#include "kelvara/graph_file.h"

namespace kelvara {

struct ImportOptions {
    double scale = 1.0;       // multiplies the file's coordinates and sizes
    bool fitToRange = false;  // beyond the range: scaled down to fit (with a warning) instead of refused
    // A graph without positions is laid out with Graphviz's "dot" or "neato" (overlaps removed);
    // empty: such a graph is refused, the message naming the choice.
    std::string layout;
};

// What the refusal of a graph without positions adds, naming the way to lay it out.
inline const char* kLayoutHint = "lay it out first or use --layout dot|neato";

// A layout beyond the coordinate range, refused: `factor` is the further scale that makes it fit,
// so a caller may ask and read again with fitToRange.
class ImportScaleError : public GraphFileError {
public:
    ImportScaleError(const std::string& what, double factor) : GraphFileError(what), factor_(factor) {}
    double factor() const { return factor_; }

private:
    double factor_;
};

// A graph without positions, refused because no layout was asked for: a caller may ask the user
// and read it again with one.
class NoPositionError : public GraphFileError {
public:
    using GraphFileError::GraphFileError;
};

}  // namespace kelvara
