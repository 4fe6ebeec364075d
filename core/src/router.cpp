// The embedding interface: a Graph behind checked calls by vertex and edge id.
#include "kelvara/router.h"

#include <cstdlib>
#include <stdexcept>

namespace kelvara {

namespace {

// Rejects any size below 1 or above Router::kMaxSize with an invalid_argument that names the value
// and the allowed range; a width of 0, for example, throws.
void checkSize(int v, const char* what) {
    if (v < 1 || v > Router::kMaxSize)
        throw std::invalid_argument(std::string(what) + " " + std::to_string(v) + " is outside 1.." +
                                    std::to_string(Router::kMaxSize));
}

// A centre whose box (centre - size / 2, size wide, as the graph stores it) lies within the range,
// so that every graph the interface makes saves into a graph file that reads back.
void checkCentre(int v, int size, const char* what) {
    // The bounds keep the whole box inside plus or minus kMaxCoordinate: for size 5, lo is -kMax +
    // 2 and hi is kMax - 3, so the box from centre - 2 to centre + 3 fits. The arithmetic is done
    // in long long so the subtraction cannot overflow int.
    const long long lo = -static_cast<long long>(Router::kMaxCoordinate) + size / 2;
    const long long hi = static_cast<long long>(Router::kMaxCoordinate) - (size - size / 2);
    if (v < lo || v > hi)
        throw std::invalid_argument(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                                    ".." + std::to_string(hi) + " (the box of size " + std::to_string(size) +
                                    " within +-" + std::to_string(Router::kMaxCoordinate) + ")");
}

}  // namespace

Router::Router() : g_(std::make_unique<Graph>()) {}

// A graph loaded from elsewhere keeps the heuristic it was last routed with, but only when
// routedBy is 1, 2 or 3; otherwise heuristic_ keeps its default.
Router::Router(std::unique_ptr<Graph> graph) : g_(std::move(graph)) {
    if (!g_) throw std::invalid_argument("no graph given");
    if (g_->routedBy >= 1 && g_->routedBy <= 3) heuristic_ = g_->routedBy;
}

Router::~Router() = default;
Router::Router(Router&&) noexcept = default;
Router& Router::operator=(Router&&) noexcept = default;

Node* Router::vertex(int id) const {
    Node* n = g_->nodeById(id);
    if (!n) throw std::invalid_argument("no vertex " + std::to_string(id));
    return n;
}

// Edges and loops are kept in separate maps under one id numbering, so the lookup tries edges
// first and then loops before it throws.
const Edge* Router::edge(int id) const {
    auto it = g_->edges.find(id);
    if (it != g_->edges.end()) return it->second.get();
    auto loop = g_->loops.find(id);
    if (loop != g_->loops.end()) return loop->second.get();
    throw std::invalid_argument("no edge " + std::to_string(id));
}

int Router::addVertex(int x, int y, int width, int height, const std::string& name) {
    checkSize(width, "width");
    checkSize(height, "height");
    checkCentre(x, width, "x");
    checkCentre(y, height, "y");
    // The graph stores the box's upper-left corner, so half the size is taken off the centre,
    // using the same integer halving that checkCentre allowed for.
    Node* n = g_->AddVAt(x - width / 2, y - height / 2, width, height);
    n->name = name;
    return n->id;
}

int Router::addEdge(int a, int b) {
    Node* na = vertex(a);
    Node* nb = vertex(b);
    return g_->AddFileEdge(na, nb)->id;
}

void Router::setHeuristic(int heuristic) {
    if (heuristic < 1 || heuristic > 3)
        throw std::invalid_argument("heuristic " + std::to_string(heuristic) + " does not exist (1, 2 or 3)");
    heuristic_ = heuristic;
}

void Router::setStyle(RouteStyle style) { g_->settings.style = style; }

RouteStyle Router::style() const { return g_->settings.style; }

// heuristic_ stays within 1..3 because of setHeuristic and the constructor, so every value other
// than 1 or 2 runs Algorithm3.
void Router::route() {
    if (heuristic_ == 1) g_->Algorithm();
    else if (heuristic_ == 2) g_->Algorithm2();
    else g_->Algorithm3();
}

void Router::moveTo(int id, int x, int y, bool drag) {
    Node* n = vertex(id);
    // The checks use the absolute size, since widthOf and heightOf may return negative values.
    checkCentre(x, std::abs(g_->widthOf(n)), "x");
    checkCentre(y, std::abs(g_->heightOf(n)), "y");
    g_->MoveVTo(n, Point(x, y));
    // A graph that has never been routed only moves the vertex. Otherwise it is routed again in
    // full, unless both the chosen heuristic and the last routing are 3, in which case the
    // incremental reroute for a drag or a finished move runs instead.
    if (g_->routedBy == 0) return;
    if (heuristic_ != 3 || g_->routedBy != 3) route();
    else if (drag) g_->RerouteWhileMoving(id);
    else g_->RerouteAfterMove(id);
}

void Router::moveVertex(int id, int x, int y) { moveTo(id, x, y, false); }
void Router::dragVertex(int id, int x, int y) { moveTo(id, x, y, true); }
void Router::settle() { g_->SettleCrossings(); }

std::vector<int> Router::vertexIds() const {
    std::vector<int> ids;
    for (const auto& kv : g_->nodes) ids.push_back(kv.first);
    return ids;
}

std::vector<int> Router::edgeIds() const {
    std::vector<int> ids;
    auto e = g_->edges.begin();
    auto l = g_->loops.begin();
    // Both maps are ascending and share one numbering: merge them.
    while (e != g_->edges.end() || l != g_->loops.end()) {
        // An edge id is taken while the loops are used up or the edge id is smaller. For edges {1,
        // 4} and loops {2}, the result is 1, 2, 4.
        if (l == g_->loops.end() || (e != g_->edges.end() && e->first < l->first)) ids.push_back((e++)->first);
        else ids.push_back((l++)->first);
    }
    return ids;
}

Point Router::centre(int id) const { return g_->centre(vertex(id)); }

std::vector<Point> Router::polyline(int id) const {
    const Edge* e = edge(id);
    std::vector<Point> pts;
    for (const VPoint& p : e->points) pts.push_back(p.point);
    // An edge with no routed points is reported as the straight segment between its endpoints'
    // centres.
    if (pts.empty()) pts = {g_->centre(e->a), g_->centre(e->b)};
    return pts;
}

int Router::edgeSource(int id) const { return edge(id)->a->id; }
int Router::edgeTarget(int id) const { return edge(id)->b->id; }

Metrics Router::metrics() const { return ComputeMetrics(*g_); }
float Router::quality() const { return g_->Quality(); }
const std::string& Router::warnings() const { return g_->settings.errout; }

}  // namespace kelvara
