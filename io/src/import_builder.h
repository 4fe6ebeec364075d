// Builds a new graph from an imported file: vertices placed by their centres, edges checked the way
// the editor checks them, and one-line errors naming the file and the place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

// The readers hand over vertices, edges and bends while their parser's tree is alive; the graph is
// made by finish(), after the caller has let the tree and the text go, so the two never share memory.
class ImportBuilder {
public:
    // `name` prefixes every message; warnings (skipped edges) go to `warnings` when given.
    ImportBuilder(std::string name, std::vector<std::string>* warnings);

    // Messages are one printable line: text from the file is escaped and cut (see PrintableLine).
    [[noreturn]] void fail(const std::string& place, const std::string& what) const;
    void warn(const std::string& place, const std::string& what) const;
    // A vertex whose centre is at (cx, cy) model units, rounded to the nearest unit; the size comes
    // from the settings. Fails (naming `place`) when the corner would leave the graph file's
    // coordinate range, so that what is imported saves and reads back. Returns the vertex's
    // index (its id in the graph): vertices are numbered in the order they are added.
    int addVertexCentredAt(double cx, double cy, const std::string& place);
    // An edge between the vertices of indices a and b as the editor makes it, or -1 when it is a
    // loop or joins an already joined pair (skipped with a warning naming `place()`, which is only
    // made then). Returns the edge's index.
    int addEdge(int a, int b, const std::function<std::string()>& place);
    // Appends a bend to the last added edge, `edge`; endRoute marks that the file gave its route.
    void addBend(int edge, double x, double y, const std::string& place);
    void endRoute(int edge) { edges_[edge].routed = true; }
    // The graph: vertices in order, then the edges in order with their bends.
    std::unique_ptr<Graph> finish();

private:
    struct Planned {
        int a, b;
        bool routed;
    };
    // v rounded, less `shift`, when that is in the graph file's range; fails naming `place` else.
    int coordinate(double v, int shift, const std::string& place) const;
    std::unique_ptr<Graph> graph_;  // holds the settings until finish() fills it
    std::string name_;
    std::vector<std::string>* warnings_;
    std::vector<Point> corners_;
    std::vector<Planned> edges_;
    std::vector<std::pair<int, Point>> bends_;  // (edge index, bend) in file order
    std::unordered_set<std::uint64_t> joined_;  // vertex index pairs, the smaller in the high half
};

// A finite decimal number filling the whole text (surrounding blanks allowed), or false.
bool ParseNumber(const std::string& text, double* out);

}  // namespace kelvara
