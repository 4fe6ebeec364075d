// The margins of the grid of routed segments (see routed_grid.h for why they suffice).
#include "routed_grid.h"

#include "kelvara/graph.h"

namespace kelvara {

namespace {
constexpr double kNear = 32.0;

// How far a float line (slope and intercept rounded to float) and a computed crossing on it may
// stray from the segment's true line: a few units plus the roundings, relative to the coordinates.
double lineSlack(Point a, Point b) {
    double m = std::max({std::fabs(double(a.x)), std::fabs(double(a.y)), std::fabs(double(b.x)), std::fabs(double(b.y))});
    return 4.0 + 2e-6 * (m + 64.0);
}
}  // namespace

GridBand filedBand(Point s, Point t) {
    GridBand band;
    band.ax = s.x, band.ay = s.y, band.bx = t.x, band.by = t.y;
    band.radius = kNear + lineSlack(s, t);
    return band;
}

GridBand queryBand(Point u, Point v) { return queryBand(u, v, Graph::MakeLine(u, v)); }

GridBand queryBand(Point u, Point v, const Line& l) {
    GridBand band;
    double ext = kNear, wide = 0.0;
    if (!l.vertical && std::fabs(l.k) > 1.0f) {
        ext += 1.5 * (std::fabs(static_cast<double>(l.k)) + 17.0);
        wide = std::fabs(static_cast<double>(l.k)) + 2.0;
    }
    if (ext > 1e5) {  // nearly vertical: a walk this wide would visit most of the drawing
        band.everything = true;
        return band;
    }
    const double dx = static_cast<double>(v.x) - u.x, dy = static_cast<double>(v.y) - u.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double ex = len > 0 ? dx / len * ext : 0.0, ey = len > 0 ? dy / len * ext : 0.0;
    band.ax = u.x - ex, band.ay = u.y - ey, band.bx = v.x + ex, band.by = v.y + ey;
    band.radius = kNear + lineSlack(u, v) + wide + (len > 0 ? 0.0 : ext);
    return band;
}

}  // namespace kelvara
