// A small routing interface for programs that embed Kelvara: add vertices and edges, route, read
// the polylines, move a vertex and re-route only what the move affects.
//
//     kelvara::Router r;
//     int a = r.addVertex(0, 0), b = r.addVertex(3000, 0), c = r.addVertex(1500, 0);
//     int e = r.addEdge(a, b);
//     r.route();                                   // Heuristic 3: around vertex c
//     for (kelvara::Point p : r.polyline(e)) ...   // centre of a, bends, centre of b
//
// Coordinates are model units (integers, y downwards); a vertex is given by its centre and size.
// Mistakes of the caller (an unknown vertex, a coordinate out of range, a heuristic that does not
// exist) throw std::invalid_argument with a one-line message; nothing is changed then.
// The full model stays reachable through graph() for what this interface leaves out (graph files,
// drawing, the settings' weights).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"
#include "kelvara/metrics.h"
#include "kelvara/point.h"

namespace kelvara {

class Router {
public:
    // Every vertex's box lies within +-kMaxCoordinate (the graph file's range, so that what the
    // interface makes saves and reads back) and is 1 to kMaxSize units wide and high; routes go
    // around the boxes, within +-kRouteLimit.
    static constexpr int kMaxCoordinate = kVertexLimit;
    static constexpr int kMaxSize = 1000000;

    Router();
    // Takes over a graph, e.g. one read by LoadGraphFile; its vertices and edges keep their ids.
    explicit Router(std::unique_ptr<Graph> graph);
    ~Router();
    Router(Router&&) noexcept;
    Router& operator=(Router&&) noexcept;

    // A vertex centred at (x, y) with its own size; returns its id (0, 1, 2, ... in order).
    // `name` is how warnings and graph files name it.
    int addVertex(int x, int y, int width = 300, int height = 300, const std::string& name = "");
    // An edge from a to b; returns its id. Two vertices may be joined more than once (the edges
    // are then drawn side by side); an edge from a vertex to itself is drawn as a loop.
    int addEdge(int a, int b);

    // 1 and 2 route over clusters of close vertices; 3 (the default) routes around every vertex
    // and re-routes a move incrementally.
    void setHeuristic(int heuristic);
    int heuristic() const { return heuristic_; }
    // Heuristic 3's routes: polylines (the default) or orthogonal (horizontal and vertical
    // segments only, spread apart); the graph's setting, kept in its graph file.
    void setStyle(RouteStyle style);
    RouteStyle style() const;

    // Routes every edge with the chosen heuristic.
    void route();
    // Moves a vertex's centre to (x, y) and re-routes: with Heuristic 3 after a route only the
    // edges the move affects (their crossings and penalties settled), else every edge; before
    // the first route it only moves the vertex.
    void moveVertex(int id, int x, int y);
    // For following a drag step by step: as moveVertex, but with Heuristic 3 the crossing records
    // and penalties are settled only by settle() (or the next moveVertex or route). The routes are
    // current after every step and equal those of moveVertex.
    void dragVertex(int id, int x, int y);
    void settle();

    std::vector<int> vertexIds() const;
    std::vector<int> edgeIds() const;  // the edges, loops included, ascending
    Point centre(int vertex) const;
    // The route of an edge: from the centre of its first vertex to the centre of its second
    // (before a route, the straight segment between them).
    std::vector<Point> polyline(int edge) const;
    int edgeSource(int edge) const;
    int edgeTarget(int edge) const;

    // Quality figures of the current routes, and the quality score (mean penalty, lower is better).
    Metrics metrics() const;
    float quality() const;
    // The warnings of the last run, one per line (empty when there were none).
    const std::string& warnings() const;

    Graph& graph() { return *g_; }
    const Graph& graph() const { return *g_; }

private:
    Node* vertex(int id) const;
    const Edge* edge(int id) const;
    void moveTo(int id, int x, int y, bool drag);

    std::unique_ptr<Graph> g_;
    int heuristic_ = 3;
};

}  // namespace kelvara
