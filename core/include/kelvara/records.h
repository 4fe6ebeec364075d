// Shared records of the model: vertex, edge, routing point, cluster (and the crossing record, up_point.h).
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelvara/point.h"
#include "kelvara/up_point.h"

namespace kelvara {

class Nastenka;
struct Node;
struct Edge;
struct Zhluk;

// A polyline point and a search node. Points stored in an edge own nothing and
// their `prev` is null; search candidates link through `prev` while a route is built.
struct VPoint {
    Point point;
    Node* a = nullptr;
    Zhluk* z = nullptr;
    Point medzera;
    int NastenkaId = 0;
    float penality = 0.0f;
    VPoint* prev = nullptr;
};

// A polyline point on no board: a bend a router or a file put in open space.
inline VPoint freePoint(Point p) {
    VPoint v;
    v.point = p;
    v.NastenkaId = -1;
    return v;
}

using BoardMap = std::map<int, std::unique_ptr<Nastenka>>;

// Box around an owner's spokes (its centre and its boards' next free slots), kept for pruning.
// Its boards mark it stale whenever a slot moves.
struct SpokeBox {
    bool stale = true;
    Point centre;
    long long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // While an owner index files this owner: its place there, and the index's list of boards
    // whose spokes moved since they were filed (a board may be listed more than once).
    int slot = -1;
    std::vector<std::pair<int, const Nastenka*>>* moved = nullptr;
    void markMoved(const Nastenka* board) {
        stale = true;
        if (moved) moved->emplace_back(slot, board);
    }
};

struct Node {
    int id = 0;
    int x = 0;
    int y = 0;
    int inZhluk = -1;
    // A vertex drawn in the program has the settings' width and height and follows them; an
    // imported box keeps its own size (model units).
    bool ownSize = false;
    int width = 0;
    int height = 0;
    std::string name;   // the node id in the file it came from (empty for a vertex drawn here)
    std::string label;  // the text shown in its box
    // A file's further labels of the vertex (a state's body, a note), shown below `label`.
    std::vector<std::string> moreLabels;
    int labelSize = 0;  // the text's height, model units; 0 for the program's own (kLabelSize)
    BoardMap nastenky;
    mutable SpokeBox spokes;
    Node();
    ~Node();
};

struct Edge {
    int id = 0;
    Node* a = nullptr;
    Node* b = nullptr;
    std::list<VPoint> points;  // list: positions stay valid while points are inserted
    float penality = 0.0f;
    UpList ups;
    uint32_t upSlot = UINT32_MAX;  // the edge's slot in its graph's crossing store, once it has one
    int rr = 0;
    bool directed = false;  // drawn with an arrowhead at b
    bool arrowAtA = false;  // drawn with an arrowhead at a (a file's dir=back or dir=both)
    std::string label;
};

struct Zhluk {
    int id = 0;
    std::list<Node*> NDnodes;
    Point centroid;
    std::list<Point> KonvexHull;
    std::list<Point> OkrajKonvex;
    BoardMap nastenky;
    mutable SpokeBox spokes;
    Zhluk();
    ~Zhluk();
};

// A box in model units; empty when x1 < x0.
struct Box {
    long long x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// A named frame around vertices (a yEd group node, a Graphviz cluster), drawn behind the graph and
// kept in files; never an obstacle for routing. The frame the file gave is kept while it holds its
// members and subgroups; otherwise (or without one) the frame follows the members.
struct Group {
    std::string name;          // the id in the file it came from
    std::string label;
    int parent = -1;           // the enclosing group's index in Graph::groups, or -1
    std::vector<int> members;  // ids of the vertices directly inside
    std::string closedLabel = {};  // a yEd group's label when it is shown closed
    Box frame = Box{};         // as laid out in the file, model units; empty when none was given
};

// An edge of a file that ends at a group rather than at a vertex: kept and written back, not routed.
struct GroupEdge {
    std::string source, target;  // names of vertices or groups
    std::string label;
    bool directed = false;       // an arrowhead at the target
    bool arrowAtSource = false;  // an arrowhead at the source
};

// Penalty order: highest first; used with stable sorts only.
inline bool compare_penality(const Edge* a, const Edge* b) { return a->penality > b->penality; }

}  // namespace kelvara
