// The brute-force oracle of shortest clean routes: Dijkstra over every grown corner.
#pragma once

#include <vector>

#include "kelvara/graph.h"

namespace kelvara::test {

// A route "keeps clearance" when none of its segments passes through the open interior of a
// grown rectangle (the vertex rectangle grown by `margin` on every side) of a vertex other than
// the edge's two ends. Closed and open are decided so:
//   - running along a grown rectangle's side or touching it at a point is allowed;
//   - a segment that starts or ends strictly inside a foreign grown rectangle enters it;
//   - the ends' own rectangles, grown or not, are no obstacle at all;
//   - with `spareEndClusters`, neither are the vertices of a cluster (inZhluk) an end belongs to.
bool keepsClearance(const Graph& g, const Edge* e, const std::vector<Point>& route, int margin,
                    bool spareEndClusters = false);

struct CleanRoute {
    bool exists = false;
    double length = 0;          // Euclidean, summed over the segments
    std::vector<Point> points;  // centre of e->a, the grown corners it bends at, centre of e->b
};

// The shortest route from e->a's centre to e->b's centre that keeps clearance (as above), found
// by brute force: the route may bend only at corners of foreign grown rectangles, a corner
// strictly inside another foreign grown rectangle is no bend point, two points see each other
// when the segment between them keeps clearance; Dijkstra on that visibility graph. Among
// routes that keep clearance a shortest one bends only at such corners, so this is exact. No
// route exists when an end centre lies strictly inside a foreign grown rectangle.
CleanRoute shortestCleanRoute(const Graph& g, const Edge* e, int margin, bool spareEndClusters = false);

double routeLength(const std::vector<Point>& route);

}  // namespace kelvara::test
