// Shared steps of the DOT and GraphML readers: placing vertices, adding edges and bends, errors.
#include "import_builder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <array>

#include "kelvara/graph_file.h"
#include "printable_line.h"

namespace kelvara {

namespace {

// The graph file's limits, so an imported graph saves and loads again: vertices, and the further
// range of the routes around them.
const double kCoordLimit = kVertexLimit;
const double kBendLimit = kRouteLimit;
const char* const kOutOfRange = "coordinate out of range (at most 1000000 pixels in magnitude)";

// A size as the graph stores it: rounded, at least one unit.
double sizeOf(double v) { return std::max(1.0, std::round(v)); }

// "0.25", "1.5e-05": a factor in a message, with enough digits to tell it.
std::string factorText(double f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", f);
    return buf;
}

// The end `p` of a route moved by (dx, dy) from its vertex's centre, where that stays in the box.
void placeEnd(const Graph& g, const Node* v, VPoint& p, double dx, double dy) {
    if ((dx == 0.0 && dy == 0.0) || !(std::fabs(dx) <= kBendLimit && std::fabs(dy) <= kBendLimit)) return;
    const Point at(static_cast<int>(std::lround(g.centre(v).x + dx)), static_cast<int>(std::lround(g.centre(v).y + dy)));
    if (InVertexBox(g, v, at)) p.point = at;
}

}  // namespace

ImportBuilder::ImportBuilder(std::string name, std::vector<std::string>* warnings, ImportOptions options)
    : graph_(std::make_unique<Graph>()), name_(std::move(name)), warnings_(warnings), options_(options) {}

void ImportBuilder::fail(const std::string& place, const std::string& what) const {
    throw GraphFileError(PrintableLine(name_, 4096) + ": " + PrintableLine(place.empty() ? what : place + ": " + what));
}

void ImportBuilder::failUnplaced(const std::string& place, const std::string& what) const {
    throw NoPositionError(PrintableLine(name_, 4096) + ": " + PrintableLine(place + ": " + what + "; " + kLayoutHint));
}

void ImportBuilder::warn(const std::string& place, const std::string& what) const {
    if (warnings_)
        warnings_->push_back(PrintableLine(name_, 4096) + ": " +
                             PrintableLine(place.empty() ? what : place + ": " + what));
}

void ImportBuilder::reach(double scaled, double fixed, double exact, const std::string& place) {
    if (!std::isfinite(scaled) || !std::isfinite(exact)) fail(place, kOutOfRange);
    // Two units spare the rounding.
    if (scaled > 0) fits_ = std::min(fits_, (kCoordLimit - 2.0 - fixed) / scaled);
    if (std::fabs(exact) > kCoordLimit && beyond_.empty()) beyond_ = place.empty() ? "?" : place;
}

void ImportBuilder::reachOfBend(double v, const std::string& place) {
    if (!std::isfinite(v)) fail(place, kOutOfRange);
    if (v != 0) fits_ = std::min(fits_, (kBendLimit - 2.0) / std::fabs(v));
    if (std::fabs(std::round(v)) > kBendLimit && beyond_.empty()) beyond_ = place.empty() ? "?" : place;
}

int ImportBuilder::addVertexCentredAt(double cx, double cy, double width, double height, std::string name,
                                      std::string label, const std::string& place) {
    const double f = options_.scale;
    Vertex v{cx * f, cy * f, 0.0, 0.0, std::move(name), std::move(label), 0.0f};
    const Sett& s = graph_->settings;
    double w = s.width, h = s.height;
    if (width > 0 && height > 0) {
        w = v.width = width * f;
        h = v.height = height * f;
        if (!std::isfinite(w) || !std::isfinite(h)) fail(place, kOutOfRange);
        w = sizeOf(w), h = sizeOf(h);
        reach(w, 0.0, w, place);
        reach(h, 0.0, h, place);
    }
    // What the graph file holds must be in its range: the corner, the centre less half the size
    // (the file takes the centre, where the routes end, that far beyond). The whole box must fit:
    // a size of its own scales with the centre, the settings' size does not.
    if (!std::isfinite(v.cx) || !std::isfinite(v.cy)) fail(place, kOutOfRange);
    const auto corner = [](double c, double size) { return std::round(c) - std::floor(size / 2); };
    const bool own = v.width > 0;
    reach(std::fabs(v.cx) + (own ? w / 2 : 0.0), own ? 0.0 : std::fabs(w) / 2, corner(v.cx, w), place);
    reach(std::fabs(v.cy) + (own ? h / 2 : 0.0), own ? 0.0 : std::fabs(h) / 2, corner(v.cy, h), place);
    vertices_.push_back(std::move(v));
    return static_cast<int>(vertices_.size()) - 1;
}

int ImportBuilder::addEdge(int a, int b, bool directed, std::string label, bool arrowAtA) {
    edges_.push_back({a, b, false, directed, arrowAtA});
    if (!label.empty()) edgeLabels_.emplace_back(static_cast<int>(edges_.size()) - 1, std::move(label));
    return static_cast<int>(edges_.size()) - 1;
}

void ImportBuilder::addBend(int edge, double x, double y, const std::string& place) {
    if (edges_[edge].a == edges_[edge].b) return;
    x *= options_.scale, y *= options_.scale;
    // Routes go around the vertices: bends may lie beyond the vertices' range, within the routes'.
    reachOfBend(x, place);
    reachOfBend(y, place);
    bends_.emplace_back(edge, std::make_pair(x, y));
}

void ImportBuilder::setEnds(int edge, double sx, double sy, double tx, double ty, const std::string& place) {
    for (double v : {sx, sy, tx, ty})
        if (!std::isfinite(v * options_.scale)) fail(place, kOutOfRange);
    const double f = options_.scale;
    ends_.emplace_back(edge, std::array<double, 4>{sx * f, sy * f, tx * f, ty * f});
}

int ImportBuilder::addGroup(std::string name, std::string label, int parent) {
    groups_.push_back(Group{std::move(name), std::move(label), parent, {}});
    return static_cast<int>(groups_.size()) - 1;
}

void ImportBuilder::setGroupFrame(int group, double x0, double y0, double x1, double y1, const std::string& place) {
    const double f = options_.scale;
    std::array<double, 4> c{std::min(x0, x1) * f, std::min(y0, y1) * f, std::max(x0, x1) * f, std::max(y0, y1) * f};
    for (double v : c) reachOfBend(v, place);  // a frame reaches as far as the routes around it
    groupFrames_.emplace_back(group, c);
}

std::unique_ptr<Graph> ImportBuilder::finish() {
    // The largest factor that brings every box and bend into its range.
    double f = 1.0;
    if (!beyond_.empty()) {
        const double fits = fits_;
        if (!options_.fitToRange)
            throw ImportScaleError(PrintableLine(name_, 4096) + ": " +
                                       PrintableLine(beyond_ + ": " + kOutOfRange + "; scaled by " + factorText(fits) +
                                                     " it fits"),
                                   fits);
        f = fits;
        warn("", std::string("the layout reaches beyond the coordinate range (at most 1000000 pixels in magnitude): "
                             "scaled by ") +
                     factorText(f) + " to fit");
    }
    Graph& g = *graph_;
    std::vector<Node*> nodes;
    nodes.reserve(vertices_.size());
    for (Vertex& v : vertices_) {
        const bool own = v.width > 0;
        const int w = own ? static_cast<int>(sizeOf(v.width * f)) : g.settings.width;
        const int h = own ? static_cast<int>(sizeOf(v.height * f)) : g.settings.height;
        const int x = static_cast<int>(std::lround(v.cx * f)) - w / 2;
        const int y = static_cast<int>(std::lround(v.cy * f)) - h / 2;
        Node* n = own ? g.AddVAt(x, y, w, h) : g.AddVAt(x, y);
        n->name = std::move(v.name);
        n->label = std::move(v.label);
        // The text scales with the layout; the program's own height is kept as "none of its own".
        const double size = std::round(v.labelSize * options_.scale * f);
        if (v.labelSize > 0 && std::isfinite(size) && size != kLabelSize)
            n->labelSize = static_cast<int>(std::clamp(size, 1.0, 100000.0));
        nodes.push_back(n);
    }
    vertices_ = {};
    for (auto& [v, more] : moreLabels_) nodes[v]->moreLabels = std::move(more);
    moreLabels_ = {};
    auto bend = bends_.begin();
    auto end = ends_.begin();
    auto label = edgeLabels_.begin();
    for (size_t k = 0; k < edges_.size(); ++k) {
        const Planned& p = edges_[k];
        Edge* e = g.AddFileEdge(nodes[p.a], nodes[p.b]);
        e->directed = p.directed;
        e->arrowAtA = p.arrowAtA;
        if (label != edgeLabels_.end() && label->first == static_cast<int>(k)) e->label = std::move((label++)->second);
        for (; bend != bends_.end() && bend->first == static_cast<int>(k); ++bend) {
            const Point at(static_cast<int>(std::lround(bend->second.first * f)),
                           static_cast<int>(std::lround(bend->second.second * f)));
            e->points.insert(std::prev(e->points.end()), freePoint(at));
        }
        // Ends offset from the centres (the file's ports) are kept while they lie in their vertex.
        for (; end != ends_.end() && end->first == static_cast<int>(k); ++end) {
            if (p.a == p.b) continue;
            const std::array<double, 4>& o = end->second;
            placeEnd(g, nodes[p.a], e->points.front(), o[0] * f, o[1] * f);
            placeEnd(g, nodes[p.b], e->points.back(), o[2] * f, o[3] * f);
        }
        if (p.routed && p.a != p.b) g.UpdatePenality(e);
    }
    edges_ = {};
    edgeLabels_ = {};
    bends_ = {};
    ends_ = {};
    for (const auto& [k, c] : groupFrames_)
        groups_[k].frame = Box{std::llround(c[0] * f), std::llround(c[1] * f), std::llround(c[2] * f), std::llround(c[3] * f)};
    groupFrames_ = {};
    g.groups = std::move(groups_);
    g.groupEdges = std::move(groupEdges_);
    return std::move(graph_);
}

bool ParseNumber(const std::string& text, double* out) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (e - b > 1 && text[b] == '+' && text[b + 1] != '-') ++b;  // from_chars takes no plus sign
    double v = 0.0;
    // Locale-independent: the desktop program may run under a locale with a decimal comma.
    auto r = std::from_chars(text.data() + b, text.data() + e, v);
    if (b == e || r.ec != std::errc() || r.ptr != text.data() + e || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace kelvara
