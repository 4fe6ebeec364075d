// Integer point in model units; stands in for the toolkit's point type in the core.
#pragma once

namespace kelvara {

// The model's ranges, in model units (ten per pixel). A vertex's corner lies within
// +-kVertexLimit; routes go around the vertices, so a route's points may lie further out, within
// +-kRouteLimit (board slots stop there), where sums and 64-bit products of coordinates still fit.
constexpr int kVertexLimit = 10000000;
constexpr int kRouteLimit = 1000000000;

struct Point {
    int x = 0;
    int y = 0;
    Point() = default;
    Point(int px, int py) : x(px), y(py) {}
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

}  // namespace kelvara
