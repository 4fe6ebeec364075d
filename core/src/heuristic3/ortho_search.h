// Heuristic 3's orthogonal routes: A* over (point, direction) on a sparse grid of lines.
#pragma once

#include <cstdint>
#include <vector>

#include "heuristic3/obstacle_index.h"

namespace kelvara::h3 {

// An orthogonal route: its points from end to end, every segment horizontal or vertical. The two
// end points lie inside the end vertices (not always at their centres: a route between vertices
// that face each other runs straight); how many vertices it enters that are not its own.
struct OrthoFound {
    std::vector<Point> points;
    int hard = 0;
};

// Routed horizontal and vertical segments in a grid of cells, for crossing counts of steps and runs.
class RoutedSegments {
public:
    explicit RoutedSegments(const GridFrame& frame);
    void add(const std::vector<Point>& route);
    // Routed segments that the step p-q (horizontal or vertical) crosses. A step owns the far end
    // of its stretch and not the near one, so a route of steps crosses each segment once; a
    // segment that ends on the step's line is not crossed.
    int count(Point p, Point q) const;

private:
    struct Seg {
        long long c, lo, hi;  // the line's coordinate, the extent along it
    };
    GridFrame frame_;
    // [0] vertical, [1] horizontal segments: by cell, and those reaching out of the frame.
    std::vector<std::vector<Seg>> cells_[2];
    std::vector<Seg> outside_[2];
};

// The cheapest and the shortest way (the cheaper of equally short ones) to each state one search
// has reached, keyed by (point, direction): open addressing, emptied in constant time between
// searches.
class StateCosts {
public:
    struct Best {
        double g;             // the cheapest way's cost
        long long length;     // the shortest way's length
        double shortG;        // and its cost
        int cheapest, shortest;  // the two ways, by the search's own numbers
    };
    void clear();
    // What is noted for the state; a new one starts at +infinity for both. The reference holds
    // until the next call.
    Best& at(uint64_t node, int dir);

private:
    void grow();
    // The table holds keys only, 16 bytes a slot (a probe reads one cache line for several
    // slots); what is noted lies in `notes_`, in the order the states were first reached.
    struct Slot {
        uint64_t key;
        uint32_t stamp;
        uint32_t note;  // index into notes_ times 8, plus the direction
    };
    std::vector<Slot> slots_;
    std::vector<Best> notes_;
    uint32_t stamp_ = 1;
    int bits_ = 0;
};

class OrthoSearch {
public:
    // The grid's lines: every side of every vertex, the sides grown by the clearance, and every
    // centre line. Between two neighbouring lines a step enters a vertex wholly or not at all, so
    // the grid holds a route that enters no other vertex wherever any orthogonal route does.
    OrthoSearch(const ObstacleIndex& index, const std::vector<Point>& centres, int clearance, double Kd, double bend,
                double crossCost);
    // The route from vertex a to vertex b. With `countCrossings` the search pays for crossing the
    // routes found so far with it, and the new route is noted among them.
    OrthoFound route(int a, int b, const Exempt& ex, bool countCrossings);
    // Is there a route from S to T within `maxLength` that enters no vertex but the exempt ones?
    // Shortest lengths on the grid of the vertices within reach of such a route (a shortest
    // route lies on their lines): 1 yes, 0 no, -1 too many vertices there to tell.
    int cleanWithin(Point S, Point T, const Exempt& ex, long long maxLength);

private:
    enum class Mode { Clean, Jumps, Priced, PricedJumps };
    // A* from grid point s to grid point t (the centre of `goal`), the estimate counted `weight`
    // times; false when t is out of reach or `cap` states were taken first (then `capped`);
    // routes longer than `maxLength` are not looked at. Jumps: a move runs along its line to the
    // next point where a turn can matter (see `stop`) instead of to the next grid line. Clean and
    // Jumps keep out of every vertex but the exempt ones; Priced and PricedJumps may enter them,
    // each vertex entered costing a detour of its size (`entering`), length inside them three times.
    bool search(long long s, long long t, const Box& goal, const Exempt& ex, Mode mode, double weight, long long cap,
                long long maxLength, bool& capped, std::vector<Point>& path);
    // Searches from s to t and from t to s (grid points at the centres of A and B) in turns,
    // heading for the goal, each round with twice the states of the last, until one of them
    // ends: a clean route within `maxLength` is then found wherever the moves reach one, and
    // none proven where they do not; an end shut in among vertices ends its search soon.
    bool toTheEnd(long long s, long long t, const Box& A, const Box& B, const Exempt& ex, Mode mode, long long maxLength,
                  std::vector<Point>& path);
    // What the move p-q pays for the vertices it enters that p is not inside already: their
    // prices. Every vertex the move meets holds it wholly (moves end at sides).
    double entering(Point p, Point q, const Exempt& ex);
    // Is the end at P (inside `own`) walled in, its reach without entering a vertex ending close by? Proven on
    // a grid of the lines of the vertices near P only, in windows widened while the reach
    // leaves them; false where the window grows too full to tell (the searches decide then).
    bool walledIn(Point P, const Box& own, const Exempt& ex);
    // The grid of window W: its sides, P's and Q's lines and the sides of the vertices in it (not
    // exempt), with the steps that enter one; false where it holds more than `most` vertices.
    bool localGrid(const Box& W, Point P, Point Q, const Exempt& ex, size_t most);
    // Where a jump from p in direction d ends: the next side of a vertex that reaches p's line, or
    // the next key line; false where there is neither. `first`: what the jump meets.
    bool stop(Point p, int d, const Exempt& ex, Point& q, Shot& first) const;
    // Key lines of a route from S to T: the centre lines, the goal's sides, and (`inTheWay`) the
    // sides of the vertices in the way of the two one-bend routes (turns that pass those matter
    // on any line).
    void keyLines(Point S, Point T, const Box& goal, bool inTheWay);
    // What is left at least from p heading d (4: no direction yet) to the goal's centre T: the
    // length, and the bends that reaching the goal's box from there takes.
    double rest(Point p, int d, Point T, const Box& goal) const;
    Point at(long long node) const { return Point(static_cast<int>(xs_[node % nx_]), static_cast<int>(ys_[node / nx_])); }
    long long nodeAt(Point p) const;
    static long long packed(Point p);
    // The neighbour of grid point n in direction d (0 right, 1 down, 2 left, 3 up), or -1.
    long long step(long long n, int d) const;

    const ObstacleIndex& index_;
    std::vector<long long> xs_, ys_;
    long long nx_ = 0, ny_ = 0;
    std::vector<Point> centres_;
    double Kd_, bend_, crossCost_;
    bool counting_ = false;
    bool byPoint_ = false;  // states are points, whatever their direction (see toTheEnd)
    const Exempt* rayEx_ = nullptr;  // clean searches: who may be passed, for the bends still needed
    double crossingRest_ = 0.0;  // estimated cost of crossings per unit of length still to go
    long long attempts_ = 0, gaveUp_ = 0;  // crossing-aware searches, and those that ran out of states
    RoutedSegments routed_;
    Box endA_, endB_;  // the ends of the route searched
    std::vector<long long> keyX_, keyY_;  // sorted
    std::vector<int> near_;
    std::vector<double> price_;  // entering each vertex, in length units
    // walledIn's grid: its lines, which steps enter a vertex, and what its search has reached.
    std::vector<long long> wx_, wy_;
    std::vector<uint8_t> wallH_, wallV_, wallSeen_;
    std::vector<long long> wallTodo_, wallDist_;
    std::vector<int> walls_;
    struct State {
        long long node;  // a grid point's index, or a jump's packed point
        Point p;
        int dir, parent;  // dir 4: the start, no direction yet
        double g;
        long long length;  // of the way here
        bool passed;       // a cheaper and a shorter way here were found since
    };
    struct Open {
        double f, g;
        uint32_t seq;
        int state;
    };
    std::vector<State> pool_;
    std::vector<Open> open_;
    StateCosts best_;
};

}  // namespace kelvara::h3
