// The model object: owns vertices, edges, clusters and visibility pairs, and routes edges.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kelvara/board.h"
#include "kelvara/painter.h"
#include "kelvara/point.h"
#include "kelvara/up_point.h"
#include "kelvara/records.h"
#include "kelvara/settings.h"

class TiXmlDocument;

namespace kelvara {

// A line in slope/intercept form, or a vertical line x = vx.
struct Line {
    bool vertical = false;
    float k = 0.0f;
    float q = 0.0f;
    int vx = 0;
};

// Work-queue entry of cluster detection: vertex i has joined cluster itzz.
struct Indexs {
    int i;
    Zhluk* itzz;
    Indexs(int ii, Zhluk* z) : i(ii), itzz(z) {}
};

bool same_node(const Node* a, const Node* b);

// Labels and group frames, in model units: the label text's height, the room a group frame
// leaves around its members and the band on top that holds its title.
constexpr int kLabelSize = 120;
constexpr int kGroupPadding = 150;
constexpr int kGroupTitle = 200;
constexpr int kArrowLength = 140;  // an arrowhead's sides, model units

// About how wide a label is drawn (model units): a character of the sans font is taken as 0.6 of
// the text's height, with a little room on both sides.
int EstimatedLabelWidth(const std::string& utf8);
// The two back corners of an arrowhead whose tip is at `tip`, pointing away from `from`.
void ArrowSides(Point tip, Point from, double length, Point& left, Point& right);

// An obstacle of the sight-line tests: a spoke p->q (cluster or vertex) or a member vertex.
struct Obstacle {
    enum Kind { ClusterSpoke, VertexSpoke, Member } kind;
    Point p, q;              // spoke ends, or the member's plain rectangle corners
    const Node* node;        // member vertex
    int zid;                 // cluster of a cluster spoke or of a member
};

class VisibilityIndex;
class OwnerIndex;
class BoxGrid;
namespace h3 {
class Router;
class CrossingIndex;
struct SpreadMemo;
class ObstacleIndex;
}

// A route segment prepared for many Intersectn tests against spokes (a board to its centre).
// `mayCut` is false only where Intersectn is certainly false: the x-ranges must overlap in every
// case, and the y-ranges too, except for the "nearly the same line" rule, which can join lines
// whose y-ranges lie apart by at most 0.1 |x| + 0.1 plus the rounding of the float lines.
struct SegmentProbe {
    Point a, b;
    long long x0, x1, y0, y1;
    bool vertical;
    double absK;
    Line line;     // the line of a-b, as Intersectn forms it
    bool enabled;  // a disabled probe lets every test through
    SegmentProbe(Point pa, Point pb, bool prune = true);
    bool mayCut(long long bx0, long long bx1, long long by0, long long by1) const;
    // For a spoke aa-bb: beyond the box rule, a spoke beside the segment's y-range must lie on
    // nearly the same line (slope and intercept within 0.1), or Intersectn is false.
    bool mayCut(Point aa, Point bb) const;
    // The same for a spoke whose box and line (Graph::MakeLine(aa, bb)) the caller keeps.
    bool mayCut(long long bx0, long long bx1, long long by0, long long by1, const Line& spokeLine) const;
    bool nearlySameLine(const Line& spokeLine) const;
    // Intersectn(a, b, aa, bb) with the segment's line formed once.
    bool cuts(Point aa, Point bb) const;
    // The same with the spoke's line Graph::MakeLine(aa, bb) formed by the caller too.
    bool cuts(Point aa, Point bb, const Line& spokeLine) const;
    // For a spoke aa-bb beside the segment's y-range: false when its float slope cannot lie within
    // 0.1 of the segment's, which the "nearly the same line" rule needs (decided without the
    // division; false only where mayCut is false too).
    bool slopeMayMatch(Point aa, Point bb) const;
};

class Graph {
public:
    enum Stav { insert = 0, view = 1, edit = 2 };

    std::map<int, std::unique_ptr<Sus>> viss;
    int maxupid = 0;
    int maxsus = 1;
    Sett settings;
    Node* selectedV = nullptr;
    Edge* selectedE = nullptr;
    Zhluk* selectedZ = nullptr;  // compared only; reset when its cluster goes
    // Vertices selected together (a rubber band, Shift+click), by ascending id; empty when one
    // vertex or none is selected, which `selectedV` alone then says. With two or more, selectedV
    // is one of them: the one picked last, which a drag carries and the others follow.
    std::vector<Node*> selectedVs;
    Stav stav = insert;
    int maxid = 0;
    int maxeid = 0;
    int maxzid = 0;
    std::map<int, std::unique_ptr<Node>> nodes;
    std::map<int, std::unique_ptr<Edge>> edges;
    // Edges from a vertex to itself (from files only): drawn as a small loop outside a corner,
    // never routed, with penalty 0 and no crossing records. Their ids share the edges' numbering.
    std::map<int, std::unique_ptr<Edge>> loops;
    std::list<Edge*> sortedEdges;
    std::map<int, std::unique_ptr<Zhluk>> zhluks;
    std::vector<Group> groups;  // parents before their children
    std::vector<GroupEdge> groupEdges;
    std::string pomocnyvypis;
    // The most the visibility code's diagnostic text of one Heuristic 2 pass keeps in the log: its
    // head and its tail, half each, with one line between them saying how much was left out.
    size_t diagnosticLimit = 32768;
    // The heuristic whose pass routed the edges last (0: none yet). Re-routing after a move keeps
    // Heuristic 3's board bookkeeping, so a caller checks for 3 before relying on it.
    int routedBy = 0;

    Graph();
    virtual ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    // A deep copy: every record of the copy points only at records of the copy. Derived caches
    // start empty and are rebuilt on use; the progress callback is not copied. Without
    // `visibility` the copy leaves out the sight lines of the last Heuristic 2 pass (the pairs and
    // the boards' neighbour records), which every pass rebuilds or clears and only their drawing
    // reads: routes, boards, clusters, penalties and log are the same, at a fraction of the cost.
    std::unique_ptr<Graph> Clone(bool visibility = true) const;

    // Vertices (canvas positions in screen pixels).
    void AddV(Point p);
    Node* AddVAt(int x, int y);  // a vertex with its top-left corner at (x, y), model units
    Node* AddVAt(int x, int y, int width, int height);  // ... with a size of its own
    // Gives the vertex a size of its own, keeping its centre; its boards and edge ends follow.
    void ResizeV(Node* n, int width, int height);
    Node* FindV(Point p) const;
    void Select(Point p);
    bool isSelectedV() const { return selectedV != nullptr; }
    bool DestroyV();
    // Several vertices at once (screen positions as for Select). The selected vertices: the
    // selection of several, else selectedV alone, else none.
    std::vector<Node*> SelectedVertices() const;
    bool isInSelection(const Node* n) const;
    // Selects the vertices whose boxes lie wholly inside the rectangle with corners a and b; with
    // `add` they join the vertices selected already. Returns how many are selected now.
    size_t SelectInRect(Point a, Point b, bool add);
    // Shift+click: the vertex under p joins the selection, or leaves it if it was in it.
    void ToggleSelect(Point p);
    // A press on a vertex of a selection of several keeps the selection and picks that vertex
    // (the one a drag carries); anywhere else it is Select(p).
    void Pick(Point p);
    // Moves the selected vertex as MoveV does and the other selected vertices by the same offset,
    // each kept in the model's range; returns the vertices that moved.
    std::vector<Node*> MoveSelection(Point p);
    // Deletes every selected vertex with its edges, as DestroyV deletes one.
    bool DestroySelection();
    void ChangeId(int id);
    void MoveV(Point p);
    // Moves vertex n so that its centre is at c (model units), as MoveV moves the selected vertex;
    // its edges' ends and boards follow, routes are left for a re-route.
    void MoveVTo(Node* n, Point c);
    // Places every vertex's boards anew from the settings (width, height, okrajE, margin), as a
    // vertex added now would get them: boards are made when a vertex is added, so a settings
    // change reaches them only through this.
    void RefitBoards();

    // Edges.
    void AddE(Point p);
    Edge* AddEdge(Node* a, Node* b);  // an edge a-b as AddE makes it; null for a loop or a joined pair
    // An edge as a file gives it, unchecked: beside an edge of the same pair too, a loop when a == b.
    Edge* AddFileEdge(Node* a, Node* b);
    // Places every loop outside a corner of its vertex, clear of other vertices where one is; the
    // loops of one vertex take other corners first, then nest, each further out than the one before.
    void PlaceLoops();
    // A directed edge's arrowhead: its tip where the route enters b's box (a's with `atA`), and the
    // point it comes from (on the route, model units); false when the route never leaves that box.
    bool ArrowTip(const Edge* e, Point& tip, Point& from, bool atA = false) const;
    // Where an edge's label is centred: beside the middle of its route, on the side (or further
    // along) where a box of the given size meets no vertex and none of the `taken` boxes, if there
    // is such a place.
    Point EdgeLabelAt(const Edge* e, int width, int height, const std::vector<Box>* taken = nullptr) const;
    // Every labelled edge's label box (edges, then loops, by id), each kept off the boxes before it.
    // Placed when the drawing has changed since the last call (vertices, routes, labels), else the
    // boxes placed then; the reference holds until the next call.
    const std::vector<std::pair<const Edge*, Box>>& EdgeLabelBoxes() const;
    // Places the labels when the drawing has changed since they were placed. Painting never
    // places: it draws the boxes placed last, so whoever changes the drawing calls this before
    // the next paint.
    void PlaceEdgeLabels() const { EdgeLabelBoxes(); }
    // How many times the labels have been placed (each change, not each paint).
    size_t labelPlacements() const { return labelPlacements_; }
    // The same edge without the checks, for callers that keep their own index of joined pairs
    // (existE walks every edge, which makes reading a large file quadratic).
    Edge* AppendEdge(Node* a, Node* b);
    void UpdateE(Node* select);
    bool existE(const Node* a, const Node* b) const;
    Edge* FindE(const Node* n, const Node* nn) const;
    bool isSelectedE() const { return selectedE != nullptr; }
    bool DestroyE();
    void DestroyE(Edge* e);

    // Line and distance primitives. Smernica throws the line's x (int) for a vertical line.
    static float Smernica(Point a, Point b);
    static float Posun(float k, Point b);
    static float Dist(Point a, Point b);
    static float ComputeU(Point a, Point b, Point c);
    static Line MakeLine(Point a, Point b);  // Smernica/Posun through b, vertical flag instead of a throw

    // Intersection tests.
    bool Intersect(Point a, Point b, Point aa, Point bb) const;
    // The crossing point of two segments, or nothing when they do not cross.
    std::optional<Point> Intersectp(Point a, Point b, Point aa, Point bb) const;
    bool Intersectn(Point a, Point b, Point aa, Point bb) const;
    bool Intersect(Point a, Point b, const Node* n) const;
    bool Intersectbez(Point a, Point b, const Node* n) const;
    bool Intersect(const Node* n, const Node* nn) const;

    // Clusters.
    void FindZ();
    Zhluk* CreateZ(Node* n, Node* nn);
    Zhluk* AddToZ(Node* n, Node* nn);
    bool AddToZ(Node* n, Zhluk* z);
    void DestroyZ(int id);
    std::list<Point> MakeKonvex(const Zhluk* z) const;
    VPoint FindOkrajPoint(Point p, float k, float kk, Point c, Point pr, Point nxt) const;
    void BuildOutline(Zhluk* z);

    // Penalties and quality.
    Edge* UpdatePenality(Edge* e) const;
    // The penalty of e's route without its crossing term: read from the route alone, so it is
    // current whenever the route is, also while a drag leaves the crossing records stale.
    float RoutePenality(const Edge* e) const;
    VPoint* UpdatePenality(VPoint* p, const Edge* e, float pen) const;
    float Quality() const;
    void RecordCrossings(Edge* e);
    // One record of E (routed later) crossing F at X, numbered next and listed by both edges.
    void recordCrossing(Edge* E, Edge* F, Point X, float angle);

    // Heuristic 1.
    void Algorithm();
    void Dijkstra();
    void Route(Edge* e);
    std::list<Zhluk*> isShortestZ(const VPoint* a, const VPoint* b, Edge* e, bool all);
    std::list<Node*> isShortestV(const VPoint* a, const VPoint* b, Edge* e, bool all);
    std::vector<VPoint> SimpleFind(const VPoint* a, const VPoint* b, std::list<Zhluk*> lz, Edge* e);
    std::vector<VPoint> SimpleFind(const VPoint* a, const VPoint* b, std::list<Node*> ln, Edge* e);
    void OutOfZhluk(Zhluk* z, const VPoint* a, Node* n);
    std::vector<VPoint> OutOfZhluk(Zhluk* z, VPoint* a, const VPoint* b, const Node* n, Edge* e);
    Edge* Simplify(Edge* e);

    // Heuristic 2.
    void MakeVisibility();
    void findZatarasy(Sus* s, bool napln);
    // findZatarasy(s, true) for each of `lines` in turn, with one pass over the pairs.
    void findZatarasy(const std::vector<Sus*>& lines);
    void Algorithm2();
    void Dijkstra2();
    void Route2(Edge* e);

    // Heuristic 3: routes whose segments enter no vertex but their own ends wherever such a route
    // exists. RerouteAfterMove re-routes only the edges a moved vertex affects, keeping the others.
    void Algorithm3();
    void RerouteAfterMove(int vertexId);
    // For a drag: re-routes the edges a move affects as RerouteAfterMove does (their routes and
    // boards are current after it) but leaves every edge's crossing records and penalty as they
    // were, noting the re-routed edges. SettleCrossings() then records the noted edges' crossings
    // anew and refreshes the penalties they touch, as RerouteAfterMove would have. Until then the
    // records and penalties (and Quality) are stale; every pass and RerouteAfterMove settle first.
    void RerouteWhileMoving(int vertexId);
    void SettleCrossings();
    bool CrossingsPending() const { return !pendingCrossings_.empty(); }

    // Drawing and export.
    void PrintOkraje(Painter* dc) const;
    void PrintEdges(Painter* dc) const;
    void PrintNodes(Painter* dc) const;
    void PrintZhluks(Painter* dc) const;
    void PrintGroups(Painter* dc) const;  // frames with their titles, outermost first
    void PrintEdgeLabels(Painter* dc) const;
    // The frame of group i: its members' boxes and its subgroups' frames with room around them
    // and a title band on top; empty without members.
    Box groupFrame(size_t i) const;
    // Every group's frame at once (groupFrame of each index), in time linear in the groups.
    std::vector<Box> groupFrames() const;
    // The whole drawing: group frames, the routing clusters when shown (then the group outlines
    // and titles again over them), clearances when shown, edges, vertices with their labels, edge
    // labels; starting from a yellow brush and a thin black pen. Only what meets the painter's
    // visible area; edge labels where PlaceEdgeLabels put them.
    void PrintGraph(Painter* dc) const;
    bool ExportGraph(TiXmlDocument doc) const;
    // Writes to a temporary file beside `path` and renames it over `path` only when complete.
    bool ExportGraph(const std::string& path, std::string* error = nullptr) const;
    // The same drawing as a picture of the part `frame` shows (SVG units, a tenth of a model
    // unit): the root is as large as the frame, with a viewBox on it.
    struct SvgFrame {
        double left = 0, top = 0, width = 0, height = 0;
    };
    bool ExportGraph(const std::string& path, const SvgFrame& frame, std::string* error = nullptr) const;

    // Helpers shared by the subsystems.
    // What a vertex's box shows: its label, then each further label on lines of its own, and at
    // what text height (model units).
    static std::string shownText(const Node* n);
    static int labelSizeOf(const Node* n) { return n->labelSize > 0 ? n->labelSize : kLabelSize; }
    int widthOf(const Node* n) const { return n->ownSize ? n->width : settings.width; }
    int heightOf(const Node* n) const { return n->ownSize ? n->height : settings.height; }
    Point centre(const Node* n) const { return Point(n->x + widthOf(n) / 2, n->y + heightOf(n) / 2); }
    // The largest |width| and |height| of any vertex, the settings' size included (index cell sizes).
    long long widestVertex() const;
    long long tallestVertex() const;
    // How a warning or report names a vertex: its name where it has one, else its id.
    std::string vertexName(const Node* n) const;
    Zhluk* zhlukById(int id) const;
    Node* nodeById(int id) const;
    Nastenka* boardOf(const VPoint& p) const;  // vertex board if `a` is set, else cluster board
    void SeedEdge(Edge* e);
    void OrderEdges();
    // Clear, and in test mode: does the segment a-b cut no board of any obstacle?
    bool SegmentClear(Point a, Point b, const Edge* e) const;
    // The vertices in ascending id order, as a vector (rebuilt after vertices come or go).
    const std::vector<Node*>& nodeList() const;
    // Plain tests without any pruning index or prefilter (for comparison tests); same results.
    bool plain = false;
    // Threads a pass may use for work whose results do not depend on the order (finding crossings,
    // listing records, final penalties): 0 for as many as the machine has (at most 8), 1 for none
    // besides the caller's. The results are the same bits with any number.
    unsigned threads = 0;
    // Called after each edge of a routing pass with the edges routed so far and their total, and
    // in between so that no phase goes long without asking: with no edge routed while clusters
    // are found and sight lines made, and with the same figures within an edge's search
    // (Heuristic 2) and while the routed edges' crossings are recorded. Returning false stops the
    // pass there, and it asks no more but for the first block of crossing records of a routing
    // stopped part way (the graph is then valid but half routed, so a caller that may cancel runs
    // on a copy).
    std::function<bool(size_t routed, size_t total)> progress;

private:
    friend class VisibilityIndex;
    friend class Route2Search;

    // Group frames filled with their outlines (`frames`), or their outlines alone; with `titles`.
    void printGroups(Painter* dc, bool frames, bool titles) const;

    // Editing.
    Node* addVertex(int x, int y, bool ownSize, int width, int height);
    void refitBoards(Node* n);
    VPoint endPoint(Node* v, bool keepVertex) const;
    void forgetBoards(const std::vector<const Nastenka*>& boards);
    void detachFromBoards(Edge* e);
    // Dissolves clusters: members leave, pairs and polyline links to them go, then the records.
    void dissolve(const std::vector<Zhluk*>& gone);
    // The vertex board, then the cluster board, that a polyline point names.
    void forEachBoardOf(const VPoint& p, const std::function<void(Nastenka*)>& f) const;
    mutable std::vector<Node*> nodeList_;
    mutable unsigned long nodeListVersion_ = 1, nodesVersion_ = 0;

    // Heuristic 1.
    void placeExit(Edge* e, Zhluk* Z, VPoint exit, std::list<VPoint>::iterator at);
    // The spokes (board, owner's centre, vertex or null for a cluster) that blocked the latest
    // clear-segment tests, most recent first; valid while no board comes or goes.
    struct BlockingSpokes {
        struct Spoke {
            const Nastenka* board = nullptr;
            Point centre;
            const Node* vertex = nullptr;
            Point slot;  // the board's slot when `line` (slot to centre) was formed
            Line line;
        };
        static constexpr size_t kSize = 16;
        Spoke spokes[kSize];
        size_t size = 0;
        void note(const Nastenka* board, Point centre, const Node* vertex);
        void toFront(size_t i);
    };
    // SegmentClear, trying the recent blocking spokes first and noting a new one.
    bool segmentClear(Point a, Point b, const Edge* e, BlockingSpokes* recent) const;

    // The spoke tests during a routing pass visit only the owners the owner index finds: the
    // clusters (slots from 0, ascending id), then the vertices (ascending id). Pruning only.
    void attachOwners();
    void detachOwners();
    class OwnerPass {  // the index is attached while one lives (not in plain mode)
    public:
        explicit OwnerPass(Graph& g) : g_(g) { g_.attachOwners(); }
        ~OwnerPass() { g_.detachOwners(); }
        OwnerPass(const OwnerPass&) = delete;
        OwnerPass& operator=(const OwnerPass&) = delete;

    private:
        Graph& g_;
    };
    // Calls fz for each cluster, then fv for each vertex, that may own a spoke the segment a-b
    // cuts (every one without the index), in ascending id order, until one returns false.
    template <class FZ, class FV>
    bool forOwnersNear(Point a, Point b, bool clusters, bool vertices, FZ fz, FV fv) const;
    std::unique_ptr<OwnerIndex> ownerIndex_;
    std::vector<Zhluk*> ownerZhluks_;
    mutable std::vector<int> ownersNear_;
    // The owners whose spokes blocked SegmentClear last (a place in nodeList(), a cluster id),
    // tried first by the next test; any place or id is safe, a wrong one only costs a test.
    mutable size_t blockingVertex_ = SIZE_MAX;
    mutable int blockingCluster_ = -1;

    // Heuristic 2: candidates for the boards of cluster z that `from` reaches past the members
    // other than `own`, in board order.
    std::vector<VPoint> clusterBoardsSeenFrom(Zhluk* z, Point from, const Node* own) const;
    // A candidate chain's segment from c to c->prev, as its score uses it: the crossing angles
    // (routing and polyline order; each adds the term (pi/2) / angle), the length, and the bend
    // term at c->prev. Computed once per candidate during Route2 and kept by candidate; the
    // score's sums are formed from them in the chain's order, so a cached score equals a fresh
    // one bit for bit.
    struct ChainSegment {
        const std::vector<float>* shared = nullptr;  // the angles kept by sight line, if they are
        std::vector<float> own;                      // else the angles found for this segment
        float length = 0.0f;
        double bendAtPrev = 0.0;
        double bendAtHead = 0.0;  // the bend term at c toward the edge's end, when c heads the chain
        const std::vector<float>& crossings() const { return shared ? *shared : own; }
    };
    // `slot` names the sight line c was reached over (-1: none), where the crossing terms of the
    // segment are kept for the pass (see crossingTerms).
    ChainSegment chainSegment(const VPoint* c, const Edge* e, bool indexed, bool withCrossings = true,
                              long slot = -1) const;
    // Without crossings the crossing term is a bound from below (0, or 0.49 once a crossing of the
    // chain is known during a pass), so with Ku >= 0 the score is a bound from below.
    void scoreChain(VPoint* p, const Edge* e, float pen, const std::vector<const ChainSegment*>& segs,
                    bool withCrossings = true) const;
    // Scores candidate c (not yet kept) from its own segment and its predecessors' cached ones;
    // without crossings, only the lower bound (c's own crossings are then left uncomputed).
    void scoreCandidate(VPoint* c, ChainSegment& head, const Edge* e, bool withCrossings = true, long slot = -1);
    // Completes the score of candidate c whose segment `head` was made without crossings: finds
    // the segment's crossings and scores c again, as scoreCandidate with crossings would have.
    void completeScore(VPoint* c, ChainSegment& head, const Edge* e, long slot);
    void scoreFromHead(VPoint* c, const ChainSegment& head, const Edge* e, bool withCrossings);
    // What a kept chain adds to the score of a candidate one step further: its segments' lengths,
    // bend terms and crossing count, and the distance from the chain's last point to the edge's start.
    struct ChainTotals {
        double length = 0.0, bends = 0.0, rootToStart = 0.0;
        size_t segments = 0, crossings = 0;
    };
    // Scores candidate c (not yet kept) below its score without crossings, from its own segment and
    // the totals of the chain it extends, without walking the chain. Needs weights of at least 0.
    void boundFromTotals(VPoint* c, ChainSegment& head, const Edge* e, long slot, const ChainTotals& chain);
    // The segments of the kept candidates of the Route2 call (each candidate holds its index).
    ChainSegment& keptSegment(VPoint* x, const Edge* e);
    std::deque<ChainSegment> chainStore_;
    std::vector<const ChainSegment*> chainScratch_;

    // Edges of one pair would lie on top of each other (straight edges, or the stretch from a
    // centre to a board's slots): every edge of a pair but the lowest id is moved aside by a
    // multiple of `margin`, its ends kept at the centres. Nothing moves in a graph without such pairs.
    // A move may not take the route into a vertex it did not enter: then the other side or a
    // smaller offset is taken, else the route stays where it was routed. `obstacles` are the
    // vertices as the pass sees them (null: made from the graph at the first need).
    void spreadParallel(Edge* e, const h3::ObstacleIndex* obstacles = nullptr);
    void noteParallelPairs();  // at the start of a pass: which edges share their pair
    // The same where an edge came or went, or changed its ends, since the last noting; else only
    // the obstacles are made anew (a drag step moves vertices, not edges).
    void noteParallelPairsIfChanged();
    std::vector<std::tuple<const Edge*, int, int>> parallelNoted_;  // the edges (and ends' ids) last noted
    std::vector<std::tuple<const Edge*, int, int>> parallelScratch_;
    size_t parallelNotedCount_ = 0;  // parallelPairs_'s size then: others clear it (DestroyE)
    // Every edge of a pair with more than one edge, by id: the pair's edges in ascending id order.
    std::unordered_map<int, std::shared_ptr<const std::vector<const Edge*>>> parallelPairs_;
    std::shared_ptr<const h3::ObstacleIndex> parallelObstacles_;  // made for spreadParallel's checks

    // Loops: what the loops of each vertex hold, so that a loop a file adds next is placed without
    // placing the others again: loops per corner (nested outwards) and the outermost one's points.
    struct LoopsAt {
        int next[4] = {0, 0, 0, 0};
        std::vector<Point> outer[4];
        size_t count = 0;
        int lastId = -1;
    };
    std::unordered_map<const Node*, LoopsAt> loopsAt_;
    size_t loopsFiled_ = 0;  // the loops loopsAt_ holds; any other count means it is not current
    void placeNextLoop(Edge* e, LoopsAt& at, const BoxGrid& grid);
    void placeLoopsAt(const Node* v, const std::vector<Edge*>& here);  // here: v's loops, by id
    void placeLoopsOf(const Node* v);
    void placeAddedLoop(Edge* e);
    // The vertices (places in nodeList()) filed in a grid, made anew after vertices come, go,
    // move or change size.
    const BoxGrid& vertexGrid();
    // A grid of the vertices (places in nodeList()) with room for `more` boxes besides.
    std::unique_ptr<BoxGrid> vertexBoxes(size_t more) const;
    struct VertexGridKey {
        unsigned long nodes, moves;
        int width, height;
        size_t count;
        bool operator==(const VertexGridKey& o) const {
            return nodes == o.nodes && moves == o.moves && width == o.width && height == o.height && count == o.count;
        }
    };
    std::unique_ptr<BoxGrid> vertexGrid_;
    VertexGridKey vertexGridKey_{};
    unsigned long vertexMoves_ = 0;  // vertices moved or resized

    // Edge labels: placed for a digest of what their places depend on (vertex boxes, labelled
    // routes and texts), so a paint with nothing changed draws the kept boxes.
    void placeEdgeLabels() const;
    uint64_t labelDigest() const;
    mutable std::vector<std::pair<const Edge*, Box>> labelBoxes_;
    mutable uint64_t labelDigest_ = 0;
    mutable bool labelsPlaced_ = false;
    mutable size_t labelPlacements_ = 0;
    // An edge going: the kept places name it, so nothing is drawn until they are placed again.
    void forgetLabelPlaces() {
        labelBoxes_.clear();
        labelsPlaced_ = false;
    }

    // Heuristic 3: seed the edge with its two centres, route it (paying for crossings with the
    // routes noted in `crossings`, if given), put it on the boards it passes. With `holes` the
    // boards may have free slots between used ones (edges left them).
    void route3(Edge* e, h3::Router& router, h3::CrossingIndex* crossings, bool holes);
    // The edges a move of v affects, in routing order, off their boards and routed again
    // (crossing records untouched).
    std::vector<Edge*> rerouteAffected(Node* v, h3::Router& router);
    // Drops the crossing records of `moved` and records them anew against all other routes, in
    // order; refreshes the penalties of every edge whose records changed.
    void recordAnew(const std::vector<Edge*>& moved, const h3::Router& router);
    // Ids of edges re-routed since their crossings were recorded, each with the rank of its last
    // re-route (every drag step ranks its edges in routing order after those of earlier steps):
    // settled in that order, each crossing is recorded by the edge a move would record it by.
    std::map<int, uint64_t> pendingCrossings_;
    uint64_t pendingRank_ = 0;
    // Asks `progress` whether the pass may go on; once told to stop, the pass stays stopped, so a
    // phase that ends early keeps the later ones from starting. Each pass starts it afresh.
    bool carryOn(size_t routed, size_t total);
    bool stopped_ = false;
    // The diagnostic text of a pass goes to the log through these: the head straight in, the rest
    // into a bounded tail that the pass's end writes after the line saying what was left out.
    void logDiagnostic(const std::string& piece);
    void endDiagnostics();
    bool diagOpen_ = false;
    size_t diagStart_ = 0;             // where the pass's text starts in the log
    unsigned long long diagBeyond_ = 0;  // bytes past the head, kept in part in the tail
    std::string diagTail_;
    // Heuristic 3's edges without a clean route, by id: the vertex ids that decided it. A move of
    // one of them re-routes the edge; an edge with the warning but not listed here is re-routed
    // after every move.
    std::map<int, std::vector<int>> noCleanRoute_;
    // What the last spread of orthogonal routes ended with, so that a move spreads again only
    // near what it changed (a copy starts without it and spreads everything once).
    std::unique_ptr<h3::SpreadMemo> spreadMemo_;

    // The crossing records, which the edges list by number.
    CrossingStore crossings_;

    // Visibility structure.
    std::vector<Obstacle> visibilityObstacles() const;
    bool obstacleBlocks(const Obstacle& o, Point b1, Point b2) const;
    // Whether the sight line between the anchors (`first`) of two boards is blocked.
    bool sightBlocked(int kind, const Nastenka* n1, const Nastenka* n2, int z1, int z2, const VisibilityIndex* index) const;
    bool kindD(Point b1, Point b2, const Zhluk* z, const Nastenka* n1, const Nastenka* n2) const;
    void pairBoards(Nastenka* b1, Nastenka* b2, bool self);
    bool alreadyPaired(const Nastenka* b1, const Nastenka* b2) const;
    bool boardsUniqueAndEmpty() const;
    const std::vector<Sus*>& pairList();  // the pairs in ascending id order, as a vector
    std::vector<Obstacle> plainObstacles;
    std::vector<uint64_t> paired_;  // bit i*n+j: boards i and j paired in this construction
    size_t pairedN_ = 0;
    // Every board of the construction started without neighbours and is the only one of its
    // owner and id, so the bit table alone tells whether a board lists another.
    bool freshPairs_ = false;
    std::vector<Sus*> pairList_;
    // The pairs in the same order with where their boards' free slots live, so a scan of all
    // sight lines reads their current ends without walking each pair's records.
    struct PairEnds {
        const Point* a;
        const Point* b;
        Sus* pair;
        int id;
    };
    std::vector<PairEnds> pairEnds_;
    unsigned long pairListVersion_ = 1, pairsVersion_ = 0;

    // The polylines routed so far in a pass, in routing order, with their segments filed in a
    // grid along each segment's line, so a segment meets only the segments near it (pruning only;
    // the exact tests decide, in routing order and polyline order).
    struct RoutedSegment {
        uint32_t rank;  // the edge's place in routed_
        Point s, t;
        Line line;      // MakeLine(s, t), formed once for all the tests against the segment
    };
    void noteRouted(Edge* e);
    // Every crossing (Intersectp) of the segment u-v with the polylines of the edges ahead of e,
    // in routing order and polyline order: found(edge, point, smaller angle). `indexed` uses the
    // grid of the routed edges ranked from `first` up to, not including, `limit` instead of
    // walking sortedEdges (which needs `first` 0).
    // A routed segment as a grid cell lists it.
    struct CellEntry {
        uint32_t id;
        int x0, y0, x1, y1;  // the segment's box, so a walk tests it without looking the segment up
    };
    // The scratch of a walk of the grid (the member scratch is used when none is given).
    struct RoutedScratch {
        std::vector<uint32_t> near;
        std::vector<uint64_t> seen;  // one bit per routed segment, clear between walks
        std::vector<const std::vector<CellEntry>*> cells;  // the cells of one walk
    };
    template <class Found>
    void crossingsAhead(const Edge* e, bool indexed, size_t first, size_t limit, Point u, Point v,
                        Found&& found, RoutedScratch* scratch = nullptr) const;
    // The crossing records of every routed edge of the pass against the edges routed ahead of
    // it, as RecordCrossings right after each edge would make them (found on several threads).
    void recordRoutedCrossings();
    // The end of a routing pass: every edge's penalty from its route and records, then the loops.
    void penaltiesAndLoops();
    void resetRouted();
    // Ids of routed segments of edges ranked from `first` below `limit` that can cross u-v,
    // ascending; false when the segment is too steep for the grid (then every segment must be tried).
    // In `scratch.near`; `scratch.seen` is left clear.
    bool routedNear(Point u, Point v, const Line& uv, size_t first, size_t limit, RoutedScratch& scratch) const;
    // The crossing angles of the candidate segment u-v with all edges routed so far in the pass, in
    // routing and polyline order. They depend only on the two points and on the routed polylines,
    // which a pass only appends to; so they are kept in `slot` (one per sight line and direction)
    // with the segment's points, and extended by the edges routed since, while the points agree.
    // Null when the slot holds another segment already brought up to date for this edge, whose
    // angles a candidate may still refer to; the caller then finds the angles itself.
    const std::vector<float>* crossingTerms(size_t slot, Point u, Point v) const;
    static constexpr size_t kNoSlot = ~size_t(0);
    struct SegmentTerms {
        Point u, v;
        size_t upTo = 0;  // the terms cover the routed edges ranked below this
        std::vector<float> angles;  // the crossings' angles, each giving the term (pi/2) / angle
        size_t older = kNoSlot, newer = kNoSlot;  // neighbours in the order of their last use
    };
    mutable std::vector<std::unique_ptr<SegmentTerms>> segmentTerms_;
    mutable size_t oldestTerms_ = kNoSlot, newestTerms_ = kNoSlot;  // ends of that order
    mutable size_t segmentTermsBytes_ = 0;  // about what the kept terms hold
    static constexpr size_t kSlotBytes = sizeof(SegmentTerms) + 16;  // a kept slot, its angles apart
    void unlinkTerms(size_t slot) const;
    void linkNewestTerms(size_t slot) const;
    // Between two edges of a pass (no candidate refers to kept terms then): when the kept terms
    // hold more than a budget, drops those asked for least recently down to seven eighths of it,
    // so memory stays bounded on large drawings and no drop takes long.
    void trimSegmentTerms();
    std::vector<Edge*> routed_;
    std::vector<uint32_t> routedFirstSeg_{0};  // by rank: the id of the edge's first segment; then the end
    std::vector<RoutedSegment> routedSegs_;    // routing order, then polyline order
    // Cells of side routedCell_ over the drawing's box with a margin, row by row; a cell outside
    // it files into the nearest border cell, so filing and walking still meet.
    std::vector<std::vector<CellEntry>> routedCells_;
    long long routedCell_ = 1024, routedX0_ = 0, routedY0_ = 0, routedNx_ = 1, routedNy_ = 1;
    size_t routedCellAt(long long cx, long long cy) const;
    mutable RoutedScratch routedScratch_;       // the caller's thread's, its bits grown with the segments
    mutable std::vector<float> anglesScratch_;  // scratch of crossingTerms
    const Edge* routing_ = nullptr;  // the edge being routed now, whose candidates are scored
};

// Ascending distance from an anchor point (stable sorts only).
struct compare_dist {
    Point a;
    explicit compare_dist(const VPoint* anchor) : a(anchor->point) {}
    explicit compare_dist(Point anchor) : a(anchor) {}
    float Dist(const VPoint& p, Point q) const { return Graph::Dist(p.point, q); }
    bool operator()(const VPoint& lhs, const VPoint& rhs) const { return Dist(rhs, a) > Dist(lhs, a); }
};

// Descending distance from an anchor point.
struct compare_dist2 {
    Point a;
    explicit compare_dist2(const VPoint* anchor) : a(anchor->point) {}
    explicit compare_dist2(Point anchor) : a(anchor) {}
    float Dist(const VPoint& p, Point q) const { return Graph::Dist(p.point, q); }
    bool operator()(const VPoint& lhs, const VPoint& rhs) const { return Dist(lhs, a) > Dist(rhs, a); }
};

}  // namespace kelvara
