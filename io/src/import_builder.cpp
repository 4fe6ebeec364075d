// Shared steps of the DOT and GraphML readers: placing vertices, adding edges and bends, errors.
#include "import_builder.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kelvara/graph_file.h"
#include "printable_line.h"

namespace kelvara {

namespace {

// The graph file's coordinate limit, so an imported graph saves and loads again.
const double kCoordLimit = 10000000.0;

}  // namespace

ImportBuilder::ImportBuilder(std::string name, std::vector<std::string>* warnings)
    : graph_(std::make_unique<Graph>()), name_(std::move(name)), warnings_(warnings) {}

void ImportBuilder::fail(const std::string& place, const std::string& what) const {
    throw GraphFileError(PrintableLine(name_, 4096) + ": " + PrintableLine(place.empty() ? what : place + ": " + what));
}

void ImportBuilder::warn(const std::string& place, const std::string& what) const {
    if (warnings_)
        warnings_->push_back(PrintableLine(name_, 4096) + ": " +
                             PrintableLine(place.empty() ? what : place + ": " + what));
}

int ImportBuilder::coordinate(double v, int shift, const std::string& place) const {
    // What the graph file holds must be in its range: a bend, or a vertex's corner (the centre
    // less half the size; the file takes the centre, where the routes end, that far beyond).
    const std::string outOfRange = "coordinate out of range (at most 1000000 pixels in magnitude)";
    if (!std::isfinite(v) || std::fabs(v) > 2 * kCoordLimit) fail(place, outOfRange);
    const long value = std::lround(v) - shift;
    if (std::labs(value) > kCoordLimit) fail(place, outOfRange);
    return static_cast<int>(value);
}

int ImportBuilder::addVertexCentredAt(double cx, double cy, const std::string& place) {
    const Sett& s = graph_->settings;
    corners_.emplace_back(coordinate(cx, s.width / 2, place), coordinate(cy, s.height / 2, place));
    return static_cast<int>(corners_.size()) - 1;
}

int ImportBuilder::addEdge(int a, int b, const std::function<std::string()>& place) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b));
    const auto hi = static_cast<std::uint32_t>(std::max(a, b));
    if (a == b || !joined_.insert(static_cast<std::uint64_t>(lo) << 32 | hi).second) {
        warn(place(), a == b ? "a loop, skipped" : "joins vertices already joined, skipped");
        return -1;
    }
    edges_.push_back({a, b, false});
    return static_cast<int>(edges_.size()) - 1;
}

void ImportBuilder::addBend(int edge, double x, double y, const std::string& place) {
    bends_.emplace_back(edge, Point(coordinate(x, 0, place), coordinate(y, 0, place)));
}

std::unique_ptr<Graph> ImportBuilder::finish() {
    joined_ = {};
    Graph& g = *graph_;
    std::vector<Node*> nodes;
    nodes.reserve(corners_.size());
    for (const Point& c : corners_) nodes.push_back(g.AddVAt(c.x, c.y));
    corners_ = {};
    auto bend = bends_.begin();
    for (size_t k = 0; k < edges_.size(); ++k) {
        Edge* e = g.AppendEdge(nodes[edges_[k].a], nodes[edges_[k].b]);
        for (; bend != bends_.end() && bend->first == static_cast<int>(k); ++bend) {
            VPoint w;
            w.point = bend->second;
            w.NastenkaId = -1;
            e->points.insert(std::prev(e->points.end()), w);
        }
        if (edges_[k].routed) g.UpdatePenality(e);
    }
    edges_ = {};
    bends_ = {};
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
