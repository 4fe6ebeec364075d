// Builds a new graph from an imported file: vertices placed by their centres with their own size,
// name and label, every edge of the file, groups, and one-line errors naming the file and the place.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"
#include "kelvara/import_options.h"

namespace kelvara {

// The readers hand over vertices, edges and bends while their parser's tree is alive; the graph is
// made by finish(), after the caller has let the tree and the text go, so the two never share memory.
class ImportBuilder {
public:
    // `name` prefixes every message; warnings go to `warnings` when given.
    ImportBuilder(std::string name, std::vector<std::string>* warnings, ImportOptions options = {});

    // Messages are one printable line: text from the file is escaped and cut (see PrintableLine).
    [[noreturn]] void fail(const std::string& place, const std::string& what) const;
    // The refusal of a vertex without a position (a NoPositionError), naming the layout option.
    [[noreturn]] void failUnplaced(const std::string& place, const std::string& what) const;
    void warn(const std::string& place, const std::string& what) const;
    const ImportOptions& options() const { return options_; }
    // A vertex whose centre is at (cx, cy) model units, of its own size (width, height) when both
    // are given (> 0), else of the settings' size. Positions and sizes are multiplied by the
    // options' scale and rounded to the nearest unit; fails (naming `place`) on a position that is
    // no finite number. Returns the vertex's index (its id in the graph): vertices are numbered in
    // the order they are added.
    int addVertexCentredAt(double cx, double cy, double width, double height, std::string name, std::string label,
                           const std::string& place);
    int addVertexCentredAt(double cx, double cy, const std::string& place) {
        return addVertexCentredAt(cx, cy, 0, 0, std::string(), std::string(), place);
    }
    // A vertex's further labels and the height of its text (model units before the scale; 0 for
    // the program's own).
    void setLabelStyle(int vertex, double labelSize, std::vector<std::string> more) {
        vertices_[vertex].labelSize = static_cast<float>(labelSize);
        if (!more.empty()) moreLabels_.emplace_back(vertex, std::move(more));
    }
    // Room for that many vertices and edges, where a reader knows them: the plans never grow twice.
    void reserve(size_t vertices, size_t edges) {
        vertices_.reserve(vertices);
        edges_.reserve(edges);
    }
    // An edge between the vertices of indices a and b: every edge is kept, a loop (a == b) too.
    // Returns the edge's index. `directed` draws an arrowhead at b, `arrowAtA` one at a.
    int addEdge(int a, int b, bool directed = false, std::string label = std::string(), bool arrowAtA = false);
    // Appends a bend to the last added edge, `edge`; endRoute marks that the file gave its route.
    // A loop's bends are dropped: it is placed outside a corner of its vertex.
    void addBend(int edge, double x, double y, const std::string& place);
    void endRoute(int edge) { edges_[edge].routed = true; }
    // The route's ends of `edge` offset from its vertices' centres (model units, before the scale):
    // kept where they lie in their vertex, else the ends are the centres.
    void setEnds(int edge, double sx, double sy, double tx, double ty, const std::string& place);
    // A group (parents before their children; parent -1 for none) and its members, vertex indices.
    int addGroup(std::string name, std::string label, int parent);
    void addMember(int group, int vertex) { groups_[group].members.push_back(vertex); }
    void setClosedLabel(int group, std::string label) { groups_[group].closedLabel = std::move(label); }
    // The group's frame as the file lays it out, corners in model units before the scale.
    void setGroupFrame(int group, double x0, double y0, double x1, double y1, const std::string& place);
    void addGroupEdge(GroupEdge e) { groupEdges_.push_back(std::move(e)); }
    // The graph: vertices in order, then the edges in order with their bends, groups and group
    // edges. A layout beyond the coordinate range is scaled down to fit with a warning when the
    // options allow it, else refused with an ImportScaleError naming the first place beyond it.
    std::unique_ptr<Graph> finish();

private:
    struct Vertex {
        double cx, cy, width, height;  // scaled; width 0 for the settings' size
        std::string name, label;
        float labelSize = 0.0f;
    };
    struct Planned {
        int a, b;
        bool routed, directed, arrowAtA;
    };
    // Notes how far the layout reaches, `scaled + fixed` in magnitude of which only `scaled` grows
    // with the scale, and the first place whose stored value (`exact`) lies beyond the range.
    void reach(double scaled, double fixed, double exact, const std::string& place);
    // The same for a bend, which may lie beyond the vertices' range, within the routes'.
    void reachOfBend(double v, const std::string& place);
    std::unique_ptr<Graph> graph_;  // holds the settings until finish() fills it
    std::string name_;
    std::vector<std::string>* warnings_;
    ImportOptions options_;
    double fits_ = 1.0;        // the largest further scale (at most 1) that keeps every box and bend in range
    std::string beyond_;       // the first place beyond the range
    std::vector<Vertex> vertices_;
    std::vector<Planned> edges_;
    std::vector<std::pair<int, std::string>> edgeLabels_;  // (edge index, label), few in most files
    std::vector<std::pair<int, std::vector<std::string>>> moreLabels_;  // (vertex index, further labels)
    std::vector<std::pair<int, std::pair<double, double>>> bends_;  // (edge index, bend) in file order
    std::vector<std::pair<int, std::array<double, 4>>> ends_;  // (edge index, end offsets) in file order
    std::vector<Group> groups_;
    std::vector<std::pair<int, std::array<double, 4>>> groupFrames_;  // (group index, scaled corners)
    std::vector<GroupEdge> groupEdges_;
};

// A finite decimal number filling the whole text (surrounding blanks allowed), or false.
bool ParseNumber(const std::string& text, double* out);

}  // namespace kelvara
