// Shared steps of the DOT and GraphML readers: placing vertices, adding edges and bends, errors.
#include "import_builder.h"

#include <cerrno>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kelvara/graph_file.h"

namespace kelvara {

namespace {
// The graph file's coordinate limit, so an imported graph saves and loads again.
const double kCoordLimit = 10000000.0;
}  // namespace

ImportBuilder::ImportBuilder(std::string name, std::vector<std::string>* warnings)
    : graph_(std::make_unique<Graph>()), name_(std::move(name)), warnings_(warnings) {}

namespace {
// Names from the file (node ids, quoted DOT names) may hold line breaks; a message stays one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}
}  // namespace

void ImportBuilder::fail(const std::string& place, const std::string& what) const {
    throw GraphFileError(oneLine(name_ + ": " + (place.empty() ? "" : place + ": ") + what));
}

void ImportBuilder::warn(const std::string& place, const std::string& what) const {
    if (warnings_) warnings_->push_back(oneLine(name_ + ": " + place + ": " + what));
}

int ImportBuilder::coordinate(double v, const std::string& place) const {
    if (!std::isfinite(v) || std::fabs(v) > kCoordLimit)
        fail(place, "coordinate out of range (at most 1000000 pixels in magnitude)");
    return static_cast<int>(std::lround(v));
}

Node* ImportBuilder::addVertexCentredAt(double cx, double cy, const std::string& place) {
    const Sett& s = graph_->settings;
    int x = coordinate(cx, place) - s.width / 2;
    int y = coordinate(cy, place) - s.height / 2;
    return graph_->AddVAt(x, y);
}

Edge* ImportBuilder::addEdge(Node* a, Node* b, const std::string& place) {
    Edge* e = graph_->AddEdge(a, b);
    if (!e) warn(place, a == b ? "a loop, skipped" : "joins vertices already joined, skipped");
    return e;
}

void ImportBuilder::addBend(Edge* e, double x, double y, const std::string& place) {
    VPoint w;
    w.point = Point(coordinate(x, place), coordinate(y, place));
    w.NastenkaId = -1;
    e->points.insert(std::prev(e->points.end()), w);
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
