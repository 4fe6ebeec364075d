// Segment tests with the first segment's line formed by the caller, for loops that test one
// segment against many: the same results as the Graph tests that form the line themselves.
#pragma once

#include "kelvara/graph.h"

namespace kelvara {

// Graph::Intersectp(a, b, aa, bb) with l1 = Graph::MakeLine(a, b).
std::optional<Point> IntersectpOnLine(const Line& l1, Point a, Point b, Point aa, Point bb);
// The same with l2 = Graph::MakeLine(aa, bb) formed by the caller too (kept with a routed segment).
std::optional<Point> IntersectpOnLines(const Line& l1, const Line& l2, Point a, Point b, Point aa, Point bb);

}  // namespace kelvara
