// Builds a new graph from an imported file: vertices placed by their centres, edges checked the way
// the editor checks them, and one-line errors naming the file and the place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

class ImportBuilder {
public:
    // `name` prefixes every message; warnings (skipped edges) go to `warnings` when given.
    ImportBuilder(std::string name, std::vector<std::string>* warnings);

    // Messages are one printable line: text from the file is escaped and cut (see PrintableLine).
    [[noreturn]] void fail(const std::string& place, const std::string& what) const;
    void warn(const std::string& place, const std::string& what) const;
    // A vertex whose centre is at (cx, cy) model units, rounded to the nearest unit; the size comes
    // from the settings. Fails (naming `place`) when the centre or the corner would leave the graph
    // file's coordinate range, so that what is imported saves and reads back.
    Node* addVertexCentredAt(double cx, double cy, const std::string& place);
    // An edge a-b as the editor makes it; a loop or an already joined pair is skipped with a warning.
    Edge* addEdge(Node* a, Node* b, const std::string& place);
    // Appends a bend before the edge's end point; endRoute refreshes the penalty after the last one.
    void addBend(Edge* e, double x, double y, const std::string& place);
    void endRoute(Edge* e) { graph_->UpdatePenality(e); }
    std::unique_ptr<Graph> finish() { return std::move(graph_); }

private:
    int coordinate(double v, double limit, const std::string& place) const;
    std::unique_ptr<Graph> graph_;
    std::string name_;
    std::vector<std::string>* warnings_;
    std::unordered_set<std::uint64_t> joined_;  // vertex id pairs, smaller id in the high half
};

// A finite decimal number filling the whole text (surrounding blanks allowed), or false.
bool ParseNumber(const std::string& text, double* out);

// Text from a file made fit for one message line: line breaks and tabs become blanks, other control
// characters, bytes that are not UTF-8 and C1 controls become \xNN, and beyond `maxChars`
// characters the middle gives way to an ellipsis, so the start (the place) and the end (the reason)
// both stay.
std::string PrintableLine(const std::string& text, size_t maxChars = 200);

}  // namespace kelvara
