// Editing: AddV, FindV, Select, DestroyV, ChangeId, MoveV, AddE, AppendEdge, UpdateE, existE, FindE, DestroyE,
// and the selection of several vertices (SelectInRect, ToggleSelect, Pick, MoveSelection, DestroySelection).
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "box_grid.h"
#include "kelvara/graph.h"
#include "heuristic3/nudge.h"
#include "owner_index.h"

namespace kelvara {

// Two nodes count as the same when their ids match, whatever their addresses; both pointers must
// be non-null.
bool same_node(const Node* a, const Node* b) { return a->id == b->id; }

Graph::Graph() = default;
Graph::~Graph() = default;  // here, where a spread's memo is a complete type

namespace {

// Truncation toward zero into the model's coordinate range (|v| <= 10^7), defined for any input,
// so that later sums with sizes and clearances cannot overflow.
int truncSafe(double v) {
    // NaN maps to 0, values at or beyond either bound are pinned to that bound, and the rest are
    // cut toward zero, so -3.7 gives -3 and 2.9 gives 2.
    const double limit = kVertexLimit;
    if (std::isnan(v)) return 0;
    if (v >= limit) return static_cast<int>(limit);
    if (v <= -limit) return static_cast<int>(-limit);
    return static_cast<int>(v);
}

// A corner kept in the graph file's range (a centre near the range's edge would put it beyond).
int cornerInRange(long long corner) { return static_cast<int>(std::clamp<long long>(corner, -kVertexLimit, kVertexLimit)); }

// Screen position to model units: (s + offset) * 10 formed as an integer, divided by zoom in floating point.
double toModel(int s, int offset, float zoom) {
    // The sum is widened to long long before scaling, so a large screen value plus offset cannot
    // overflow int; e.g. s 15, offset 5, zoom 2 gives (20 * 10) / 2 = 100 model units.
    long long scaled = (static_cast<long long>(s) + offset) * 10;
    return static_cast<double>(scaled) / static_cast<double>(zoom);
}

// Board index to horizontal sign: indices 0 and 1 give -1, indices 2 and 3 give +1.
int sgnX(int i) { return (2 * i - 3) < 0 ? -1 : 1; }
// The vertical sign alternates, +1 for even and -1 for odd, so indices 0 to 3 cover the corners
// (-,+), (-,-), (+,+) and (+,-).
int sgnY(int i) { return 1 - 2 * (i % 2); }

// Where board i of vertex n, centred at c, starts: that corner of its grown rectangle.
Point boardAnchor(const Graph& g, const Node* n, Point c, int i) {
    // Half the vertex size plus the clearance okrajE, signed per corner; e.g. width 100, okrajE 20
    // and i 0 give x = c.x - 70.
    const int o = g.settings.okrajE;
    return Point(c.x + sgnX(i) * (g.widthOf(n) / 2 + o), c.y + sgnY(i) * (g.heightOf(n) / 2 + o));
}

}  // namespace

// A plain find, so an unknown id yields nullptr and never inserts an empty entry as operator[]
// would.
Zhluk* Graph::zhlukById(int id) const {
    auto it = zhluks.find(id);
    return it == zhluks.end() ? nullptr : it->second.get();
}

const std::vector<Node*>& Graph::nodeList() const {
    // The cache is rebuilt only when nodesVersion_ has moved since the last build or the sizes
    // disagree. The returned reference stays valid until the next rebuild, and its order is the
    // iteration order of nodes.
    if (nodeListVersion_ != nodesVersion_ || nodeList_.size() != nodes.size()) {
        nodeList_.clear();
        for (const auto& kv : nodes) nodeList_.push_back(kv.second.get());
        nodeListVersion_ = nodesVersion_;
    }
    return nodeList_;
}

Node* Graph::nodeById(int id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : it->second.get();
}

Nastenka* Graph::boardOf(const VPoint& p) const {
    // The board map of a is preferred and z is consulted only when a is unset; nullptr results
    // when neither is set or NastenkaId is not in the chosen map.
    const BoardMap* m = p.a ? &p.a->nastenky : (p.z ? &p.z->nastenky : nullptr);
    if (!m) return nullptr;
    auto it = m->find(p.NastenkaId);
    return it == m->end() ? nullptr : it->second.get();
}

void Graph::AddV(Point p) {
    const Sett& s = settings;
    // The screen point is taken as the new vertex's centre: it is converted to model units, half
    // the default size is subtracted to reach the top-left corner, and each coordinate is clamped
    // into range.
    AddVAt(truncSafe(toModel(p.x, s.posunx, s.zoom) - s.width / 2), truncSafe(toModel(p.y, s.posuny, s.zoom) - s.height / 2));
}

Node* Graph::AddVAt(int x, int y) { return addVertex(x, y, false, 0, 0); }

Node* Graph::AddVAt(int x, int y, int width, int height) { return addVertex(x, y, true, width, height); }

Node* Graph::addVertex(int x, int y, bool ownSize, int width, int height) {
    const Sett& s = settings;
    auto n = std::make_unique<Node>();
    // Ids come from maxid; DestroyV and ChangeId keep them dense by moving the highest-keyed node
    // into a freed id.
    n->id = maxid++;
    // -1 marks a vertex in no Zhluk, the value every inZhluk check in this file tests against.
    n->inZhluk = -1;
    n->x = x;
    n->y = y;
    n->ownSize = ownSize;
    n->width = width;
    n->height = height;
    // The centre is taken only after the size fields are set, because each board anchor is offset
    // from it by half the size.
    Point c = centre(n.get());
    // One board per corner index 0 to 3, each pushed outward by margin along that corner's signs.
    for (int i = 0; i < 4; ++i) {
        VPoint hp;
        hp.point = boardAnchor(*this, n.get(), c, i);
        hp.medzera = Point(sgnX(i) * s.margin, sgnY(i) * s.margin);
        Nastenka::create(n.get(), i, hp);
    }
    Node* raw = n.get();
    nodes[raw->id] = std::move(n);
    // Bumping the version makes nodeList rebuild its cached list on its next call.
    ++nodesVersion_;
    return raw;
}

Node* Graph::FindV(Point p) const {
    int px = truncSafe(toModel(p.x, settings.posunx, settings.zoom));
    int py = truncSafe(toModel(p.y, settings.posuny, settings.zoom));
    Node* hit = nullptr;
    for (const auto& kv : nodes) {
        const Node* n = kv.second.get();
        // Strict comparisons exclude the border. Where vertices overlap, the last one in map order
        // wins, because the loop keeps overwriting hit.
        if (n->x < px && px < n->x + widthOf(n) && n->y < py && py < n->y + heightOf(n)) hit = kv.second.get();
    }
    return hit;
}

void Graph::Select(Point p) {
    // A plain click replaces any multi-selection; on an empty spot selectedV and selectedZ both
    // become nullptr.
    selectedVs.clear();
    selectedV = FindV(p);
    selectedZ = (selectedV && selectedV->inZhluk != -1) ? zhlukById(selectedV->inZhluk) : nullptr;
}

void Graph::forgetBoards(const std::vector<const Nastenka*>& boards) {
    // Visibility pairs that name a board about to go: drop them and their records.
    std::set<const Nastenka*> doomed(boards.begin(), boards.end());
    // A pair goes when either of its two boards is in the doomed set.
    for (auto it = viss.begin(); it != viss.end();) {
        Sus* s = it->second.get();
        Nastenka* n1 = s->sus2->nas;  // board holding sus1
        Nastenka* n2 = s->sus1->nas;  // board holding sus2
        if (doomed.count(n1) || doomed.count(n2)) {
            // Each record is removed from its board's neighbour list before the pair is erased, so
            // no board keeps pointing at it.
            n1->removeNeighbour(s->sus1.get());
            n2->removeNeighbour(s->sus2.get());
            it = viss.erase(it);
            // pairsVersion_ moves once for every pair erased.
            ++pairsVersion_;
        } else {
            ++it;
        }
    }
}

bool Graph::DestroyV() {
    if (!selectedV) return false;
    Node* v = selectedV;
    for (auto it = edges.begin(); it != edges.end();) {
        Edge* e = it->second.get();
        ++it;  // advance before the edge goes
        if (e->a == v || e->b == v) DestroyE(e);
    }
    // Loops sit in their own map and are erased here directly rather than through DestroyE; label
    // places are forgotten because they can name the loop.
    for (auto it = loops.begin(); it != loops.end();) {
        if (it->second->a != v) {
            ++it;
            continue;
        }
        if (selectedE == it->second.get()) selectedE = nullptr;
        forgetLabelPlaces();
        it = loops.erase(it);
    }
    placeLoopsAt(v, {});  // forgets v's loops
    // The boards are gathered while v still exists, so forgetBoards can match visibility pairs
    // against them.
    std::vector<const Nastenka*> boards;
    for (auto& kv : v->nastenky) boards.push_back(kv.second.get());
    forgetBoards(boards);
    // Routed polylines of other edges may still name the vertex; they keep position, lose the link.
    for (auto& kv : edges)
        for (VPoint& p : kv.second->points)
            if (p.a == v) p.a = nullptr;
    // v is unlinked from every Zhluk's node list and, by id, from every group before ChangeId
    // reuses that id.
    for (auto& kv : zhluks) kv.second->NDnodes.remove(v);
    int id = v->id;
    for (Group& gr : groups) gr.members.erase(std::remove(gr.members.begin(), gr.members.end(), id), gr.members.end());
    selectedV = nullptr;
    selectedVs.erase(std::remove(selectedVs.begin(), selectedVs.end(), v), selectedVs.end());
    // A single selected vertex lives only in selectedV, so a list left with fewer than two entries
    // is dropped.
    if (selectedVs.size() < 2) selectedVs.clear();
    // The erase must come before ChangeId, which then moves the highest-keyed node into the freed
    // id.
    nodes.erase(id);
    ++nodesVersion_;
    ChangeId(id);
    return true;
}

// Precondition: id is no longer in nodes. When id was the top id, or nothing is left, maxid just
// shrinks. Otherwise the node with the largest key takes id. E.g. with ids 0 to 4 and 2 deleted,
// node 4 becomes 2 and maxid goes from 5 to 4.
void Graph::ChangeId(int id) {
    if (maxid - 1 == id || nodes.empty()) {
        --maxid;
        return;
    }
    auto last = std::prev(nodes.end());
    std::unique_ptr<Node> n = std::move(last->second);
    nodes.erase(last);
    // Groups store ids, so their members are rewritten while n still carries its old id; the
    // boards' nid follows afterwards.
    for (Group& gr : groups) std::replace(gr.members.begin(), gr.members.end(), n->id, id);
    n->id = id;
    for (auto& kv : n->nastenky) kv.second->nid = id;
    nodes[id] = std::move(n);
    // The node pointers in selectedVs stay valid because only the unique_ptr moved, but their id
    // order may have changed; isInSelection's binary search needs that order.
    std::sort(selectedVs.begin(), selectedVs.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
    ++nodesVersion_;
    --maxid;
}

void Graph::MoveV(Point p) {
    if (!selectedV) return;
    const Sett& s = settings;
    const int w = widthOf(selectedV), h = heightOf(selectedV);
    const int x = truncSafe(toModel(p.x, s.posunx, s.zoom)), y = truncSafe(toModel(p.y, s.posuny, s.zoom));
    // The screen point becomes the new centre. The corner is clamped and the centre is rebuilt
    // from it, so a point near the edge of the range stops the vertex at the limit instead of
    // overflowing.
    MoveVTo(selectedV, Point(cornerInRange(0LL + x - w / 2) + w / 2, cornerInRange(0LL + y - h / 2) + h / 2));
}

void Graph::MoveVTo(Node* n, Point c) {
    // The corner is derived from the centre c. UpdateE then refreshes edge ends and loops, and
    // each board is re-anchored at its own corner index kv.first.
    n->x = c.x - widthOf(n) / 2;
    n->y = c.y - heightOf(n) / 2;
    ++vertexMoves_;
    UpdateE(n);
    for (auto& kv : n->nastenky) kv.second->updateNastenka(boardAnchor(*this, n, c, kv.first), settings);
}

void Graph::refitBoards(Node* n) {
    const Sett& s = settings;
    for (auto& kv : n->nastenky) {
        const int i = kv.first;
        // ResizeV and RefitBoards call this; each board's medzera is reset to the configured
        // margin before it is re-anchored at its corner.
        kv.second->medzera = Point(sgnX(i) * s.margin, sgnY(i) * s.margin);
        kv.second->updateNastenka(boardAnchor(*this, n, centre(n), i), s);
    }
}

void Graph::RefitBoards() {
    for (auto& nv : nodes) refitBoards(nv.second.get());
}

void Graph::ResizeV(Node* n, int width, int height) {
    // The centre is kept: e.g. centre 500 and new width 200 give x 400. The corner is clamped, so
    // near the limit the centre can shift.
    const Point c = centre(n);
    n->ownSize = true;
    n->width = width;
    n->height = height;
    n->x = cornerInRange(0LL + c.x - width / 2);
    n->y = cornerInRange(0LL + c.y - height / 2);
    ++vertexMoves_;
    refitBoards(n);
    UpdateE(n);
    ++nodesVersion_;
}

long long Graph::widestVertex() const {
    // Widened to long long so that llabs of the smallest int cannot overflow; vertices without
    // ownSize take the default size and are covered by the first value.
    long long w = std::llabs(settings.width);
    for (const auto& kv : nodes)
        if (kv.second->ownSize) w = std::max(w, std::llabs(kv.second->width));
    return w;
}

long long Graph::tallestVertex() const {
    long long h = std::llabs(settings.height);
    for (const auto& kv : nodes)
        if (kv.second->ownSize) h = std::max(h, std::llabs(kv.second->height));
    return h;
}

// An unnamed vertex is shown by its id.
std::string Graph::vertexName(const Node* n) const { return n->name.empty() ? std::to_string(n->id) : n->name; }

// The end point sits at the vertex's centre. For a vertex in a Zhluk, z is set to that Zhluk and a
// keeps the vertex only when keepVertex is true; otherwise a is the vertex.
VPoint Graph::endPoint(Node* v, bool keepVertex) const {
    VPoint p;
    p.point = centre(v);
    if (v->inZhluk != -1) {
        p.z = zhlukById(v->inZhluk);
        p.a = keepVertex ? v : nullptr;
    } else {
        p.a = v;
    }
    return p;
}

void Graph::AddE(Point p) {
    // Joins the vertex under p to selectedV. If both are the same vertex or are already joined,
    // selectedE is set to whatever FindE returns and nothing is added.
    Node* n = FindV(p);
    if (!n || !selectedV) return;
    if (n == selectedV || existE(n, selectedV)) {
        selectedE = FindE(n, selectedV);
        return;
    }
    AddEdge(n, selectedV);
}

Edge* Graph::AddEdge(Node* a, Node* b) {
    // Returns nullptr both for a self-loop and for a pair already joined in either direction.
    if (a == b || existE(a, b)) return nullptr;
    return AppendEdge(a, b);
}

Edge* Graph::AppendEdge(Node* a, Node* b) {
    // No checks are made here: the route starts as just the two end points, and the penalty is
    // computed before the edge enters the map.
    auto e = std::make_unique<Edge>();
    e->id = maxeid++;
    e->a = a;
    e->b = b;
    e->points.push_back(endPoint(a, false));
    e->points.push_back(endPoint(b, false));
    e->rr = 0;
    UpdatePenality(e.get());
    Edge* raw = e.get();
    edges[raw->id] = std::move(e);
    return raw;
}

Edge* Graph::AddFileEdge(Node* a, Node* b) {
    // Pairs from a file are appended even when duplicated; self-loops go to loops rather than
    // edges and are placed by placeAddedLoop.
    if (a != b) return AppendEdge(a, b);
    auto e = std::make_unique<Edge>();
    e->id = maxeid++;
    e->a = e->b = a;
    Edge* raw = e.get();
    loops[raw->id] = std::move(e);
    placeAddedLoop(raw);
    return raw;
}

void Graph::UpdateE(Node* select) {
    for (auto& kv : edges) {
        Edge* e = kv.second.get();
        // Only the first and last route points are replaced, so interior bends stay put; on an
        // empty route a fresh end is still pushed.
        if (e->a == select) {
            if (!e->points.empty()) e->points.pop_front();
            e->points.push_front(endPoint(e->a, false));
            UpdatePenality(e);
        }
        if (e->b == select) {
            if (!e->points.empty()) e->points.pop_back();
            e->points.push_back(endPoint(e->b, false));
            UpdatePenality(e);
        }
    }
    placeLoopsOf(select);
}

bool Graph::existE(const Node* a, const Node* b) const { return FindE(a, b) != nullptr; }

Edge* Graph::FindE(const Node* n, const Node* nn) const {
    // Undirected, linear in the number of edges; loops are not searched.
    for (const auto& kv : edges) {
        Edge* e = kv.second.get();
        if ((e->a == n && e->b == nn) || (e->a == nn && e->b == n)) return e;
    }
    return nullptr;
}

bool Graph::DestroyE() {
    // Returns false and changes nothing when no edge is selected.
    if (!selectedE) return false;
    DestroyE(selectedE);
    selectedE = nullptr;
    return true;
}

void Graph::detachFromBoards(Edge* e) {
    // Only interior points name boards that hold the edge; the two end points are skipped.
    if (e->points.size() > 2) {
        auto stop = std::prev(e->points.end());
        for (auto it = std::next(e->points.begin()); it != stop; ++it)
            forEachBoardOf(*it, [&](Nastenka* b) { b->vymazHranu(e, settings); });
    }
    // A route can leave the edge on a board that none of its points names: no board may keep it.
    for (auto& kv : nodes)
        for (auto& b : kv.second->nastenky)
            if (b.second->jeTamHrana(e)) b.second->vymazHranu(e, settings);
    // Zhluk boards are swept the same way as vertex boards.
    for (auto& kv : zhluks)
        for (auto& b : kv.second->nastenky)
            if (b.second->jeTamHrana(e)) b.second->vymazHranu(e, settings);
}

void Graph::DestroyE(Edge* e) {
    detachFromBoards(e);
    crossings_.forget(e);  // the records it shares name no edge there any more
    sortedEdges.remove(e);
    parallelPairs_.clear();  // made anew by each pass
    if (selectedE == e) selectedE = nullptr;
    forgetLabelPlaces();  // they name the edge
    // The id is copied first, so the key passed to erase does not live inside the edge being
    // destroyed.
    int id = e->id;
    edges.erase(id);
}

std::vector<Node*> Graph::SelectedVertices() const {
    // A non-empty selectedVs always has at least two entries and wins; otherwise a lone selectedV,
    // or nothing.
    if (!selectedVs.empty()) return selectedVs;
    if (selectedV) return {selectedV};
    return {};
}

bool Graph::isInSelection(const Node* n) const {
    // Requires selectedVs to be sorted by id, which SelectInRect, ToggleSelect and ChangeId
    // maintain.
    return n == selectedV || std::binary_search(selectedVs.begin(), selectedVs.end(), n,
                                                [](const Node* a, const Node* b) { return a->id < b->id; });
}

size_t Graph::SelectInRect(Point a, Point b, bool add) {
    const double ax = toModel(a.x, settings.posunx, settings.zoom), ay = toModel(a.y, settings.posuny, settings.zoom);
    const double bx = toModel(b.x, settings.posunx, settings.zoom), by = toModel(b.y, settings.posuny, settings.zoom);
    // The two corners may be given in any order; only vertices lying wholly inside the rectangle
    // are chosen.
    const double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    std::vector<Node*> chosen = add ? SelectedVertices() : std::vector<Node*>();
    for (const auto& kv : nodes) {
        Node* n = kv.second.get();
        // Adding 0.0 promotes the sum to double, so x + width cannot overflow int.
        if (x0 <= n->x && 0.0 + n->x + widthOf(n) <= x1 && y0 <= n->y && 0.0 + n->y + heightOf(n) <= y1) chosen.push_back(n);
    }
    std::sort(chosen.begin(), chosen.end(), [](const Node* p, const Node* q) { return p->id < q->id; });
    // With add, vertices already selected can be chosen again; sorting by id and then unique
    // removes these repeats.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    Node* keep = selectedV && std::find(chosen.begin(), chosen.end(), selectedV) != chosen.end() ? selectedV : nullptr;
    // The previous selectedV stays current if it is still chosen; otherwise the lowest id becomes
    // current.
    selectedV = keep ? keep : (chosen.empty() ? nullptr : chosen.front());
    selectedVs = chosen.size() >= 2 ? chosen : std::vector<Node*>();
    selectedZ = (selectedV && selectedV->inZhluk != -1) ? zhlukById(selectedV->inZhluk) : nullptr;
    return chosen.size();
}

void Graph::ToggleSelect(Point p) {
    Node* n = FindV(p);
    if (!n) return;
    std::vector<Node*> chosen = SelectedVertices();
    auto at = std::find(chosen.begin(), chosen.end(), n);
    if (at != chosen.end()) chosen.erase(at);
    else chosen.push_back(n);
    std::sort(chosen.begin(), chosen.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
    if (at == chosen.end() || std::find(chosen.begin(), chosen.end(), n) != chosen.end()) selectedV = n;
    // If the current vertex was toggled off, the lowest id left takes over, or none when the list
    // is empty.
    if (std::find(chosen.begin(), chosen.end(), selectedV) == chosen.end()) selectedV = chosen.empty() ? nullptr : chosen.front();
    selectedVs = chosen.size() >= 2 ? chosen : std::vector<Node*>();
    selectedZ = (selectedV && selectedV->inZhluk != -1) ? zhlukById(selectedV->inZhluk) : nullptr;
}

void Graph::Pick(Point p) {
    Node* n = FindV(p);
    // Clicking a member of a multi-selection only changes the current vertex and keeps the group;
    // any other click falls back to Select.
    if (n && selectedVs.size() >= 2 && isInSelection(n)) {
        selectedV = n;
        selectedZ = n->inZhluk != -1 ? zhlukById(n->inZhluk) : nullptr;
        return;
    }
    Select(p);
}

std::vector<Node*> Graph::MoveSelection(Point p) {
    if (!selectedV) return {};
    const std::vector<Node*> all = SelectedVertices();
    const Point from = centre(selectedV);
    // MoveV clamps the carried vertex, so dx and dy are the offset it actually received.
    MoveV(p);
    long long dx = 0LL + centre(selectedV).x - from.x, dy = 0LL + centre(selectedV).y - from.y;
    // The offset is cut so that every vertex stays in the model's range and the group keeps its shape.
    // (MoveV kept the carried vertex in range; any smaller offset keeps it there too.)
    for (const Node* n : all) {
        if (n == selectedV) continue;
        dx = std::clamp<long long>(dx, -kVertexLimit - 0LL - n->x, kVertexLimit - 0LL - n->x);
        dy = std::clamp<long long>(dy, -kVertexLimit - 0LL - n->y, kVertexLimit - 0LL - n->y);
    }
    std::vector<Node*> moved;
    // When no offset remains, the carried vertex is put back at its start so the group keeps its
    // shape, and nothing is reported as moved.
    if (dx == 0 && dy == 0) {
        if (centre(selectedV) != from) MoveVTo(selectedV, from);
        return moved;
    }
    for (Node* n : all) {
        // The carried vertex has already been moved, so its start is taken from from rather than
        // its current centre.
        const Point c = n == selectedV ? from : centre(n);
        const Point to(static_cast<int>(c.x + dx), static_cast<int>(c.y + dy));
        if (n != selectedV || centre(n) != to) MoveVTo(n, to);
        moved.push_back(n);
    }
    return moved;
}

bool Graph::DestroySelection() {
    // A copy of the list is taken first, because each DestroyV call edits selectedVs; the
    // remaining pointers stay valid across ChangeId's renumbering.
    const std::vector<Node*> all = SelectedVertices();
    for (Node* n : all) {
        selectedV = n;
        DestroyV();
    }
    selectedVs.clear();
    selectedV = nullptr;
    return !all.empty();
}

}  // namespace kelvara
