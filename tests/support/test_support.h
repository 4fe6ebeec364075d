// Small fixtures shared by the core tests: graphs built in model units and invariant checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "kelvara/generator.h"
#include "kelvara/graph.h"
#include "kelvara/painter.h"

namespace kelvara::test {

// A float's bits, so that results are compared exactly (NaNs and the sign of zero included).
inline uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A graph with vertices at the given top-left corners (model units) and edges between indices.
struct Built {
    std::unique_ptr<Graph> g;
    Edge* edge(int id) const { return g->edges.at(id).get(); }
    Node* node(int id) const { return g->nodes.at(id).get(); }
};
Built build(const std::vector<Point>& corners, const std::vector<std::pair<int, int>> & edges = {});

std::vector<Point> polyline(const Edge* e);
// Draws e as the given points, all on no board.
void setPolyline(Edge* e, const std::vector<Point>& pts);
// Does the segment p-q pass through the open rectangle of v, grown by `margin` on every side?
// Clipping in double, written apart from the routers' integer tests so that the two check each other.
bool through(const Graph& g, Point p, Point q, const Node* v, int margin = 0);
// The edge's two centres, then every rectangle corner of the drawing: where shortest routes that
// keep out of the boxes bend.
std::vector<Point> endsAndCorners(const Graph& g, const Edge* e);
// The vertices other than e's ends that the segment p-q enters.
int entered(const Graph& g, const Edge* e, Point p, Point q);
// The fewest segments of a route from e's centre to its other centre that enters no vertex but
// e's ends and bends only at rectangle corners (breadth-first over `endsAndCorners`), or -1 when
// there is none. Bends in open space may save a segment now and then, so this bounds from above
// the fewest bends a clean route needs; it is not always the least.
int fewestCleanSegments(const Graph& g, const Edge* e);
// A generated graph (seed given), not routed; with maxSize > 0 the vertices have sizes of their
// own in [minSize, maxSize], with doubled > 0 that share of the edges has a second edge.
std::unique_ptr<Graph> generated(Family f, int vertices, uint32_t seed, int minSize = 0, int maxSize = 0, int doubled = 0);
// The (a, b) vertex ids of every edge, in ascending edge id order.
std::vector<std::pair<int, int>> edgeEnds(const Graph& g);

// Checks the model's invariants; returns an empty string when they hold, else what is wrong.
// With `endsAtCentres` false, edge ends may stand off their vertex centres: a change of the
// vertex size moves the centres, and the ends follow only at the next move or run. Loops, in
// their own map, must join a vertex of the graph to itself, with ids of their own.
std::string checkInvariants(const Graph& g, bool endsAtCentres = true);

// A painter that records every call as text, e.g. "rrect 35 25 30 30 4".
class RecordingPainter : public Painter {
public:
    std::vector<std::string> calls;
    void setPen(Colour c, int width) override;
    void setBrush(Colour c) override;
    void rectangle(int x, int y, int w, int h) override;
    void roundedRectangle(int x, int y, int w, int h, double radius) override;
    void circle(int x, int y, int radius) override;
    void line(int x1, int y1, int x2, int y2) override;
    void text(int x, int y, int w, int h, int size, const std::string& utf8) override;  // "text x y w h size|utf8"
    int count(const std::string& prefix) const;
};

// The user a test step runs as when it needs one without root's rights: the test's own user, or
// nobody (65534) when the test runs as root, as CI does.
struct User {
    uid_t uid;
    gid_t gid;
};
User unprivilegedUser();

// Makes this process `user` (nothing to do when it already is). False, with `why` set, when it cannot.
bool becomeUser(User user, std::string& why);

// Runs `body` as `user` in a child process and sets `out` to what it returned. False, with `out`
// saying why, when the child could not become the user or ended before it reported.
bool runAs(User user, const std::function<std::string()>& body, std::string& out);

// A message about file `name` that quotes a long text from it: one line, the text cut in the middle
// to about 200 characters after "name: ", starting with `start` and ending with `end`.
void expectCutLine(const std::string& message, const std::string& name, const std::string& start,
                   const std::string& end);

}  // namespace kelvara::test
