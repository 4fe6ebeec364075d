// Fixtures and the invariant check shared by the core tests.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <grp.h>
#include <queue>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvara::test {

// Vertices are added in the order of corners, then each index pair is turned into an edge through
// b.node.
Built build(const std::vector<Point>& corners, const std::vector<std::pair<int, int>>& edges) {
    Built b{std::make_unique<Graph>()};
    for (const Point& p : corners) b.g->AddVAt(p.x, p.y);
    for (auto [a, c] : edges) b.g->AddEdge(b.node(a), b.node(c));
    return b;
}

// Fills GenOptions from the arguments and hands them to Generate.
std::unique_ptr<Graph> generated(Family f, int vertices, uint32_t seed, int minSize, int maxSize, int doubled) {
    GenOptions o;
    o.family = f;
    o.vertices = vertices;
    o.seed = seed;
    o.minSize = minSize;
    o.maxSize = maxSize;
    o.doubledPercent = doubled;
    return Generate(o);
}

// Clips the segment p + t(q - p), with t in [0, 1], against the grown rectangle by narrowing the
// interval [t0, t1] one side at a time. A side parallel to the segment rejects it unless the
// segment is strictly inside that slab, so running along a side does not count. Example: for the
// rectangle 0..10 by 0..10, the segment from (-5,5) to (15,5) gives t0 0.25 and t1 0.75, so it
// passes through.
bool through(const Graph& g, Point p, Point q, const Node* v, int margin) {
    const double l = double(v->x) - margin, t = double(v->y) - margin;
    const double r = double(v->x) + g.widthOf(v) + margin, b = double(v->y) + g.heightOf(v) + margin;
    double t0 = 0, t1 = 1;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    auto clip = [&](double den, double num) {
        if (den == 0) return num > 0;
        const double u = num / den;
        if (den < 0) t0 = std::max(t0, u);
        else t1 = std::min(t1, u);
        return t0 < t1;
    };
    // clip already requires t0 < t1, so touching at a single corner is rejected. The 1e-9 bound
    // also drops overlaps too short to measure.
    if (!clip(-dx, p.x - l) || !clip(dx, r - p.x) || !clip(-dy, p.y - t) || !clip(dy, b - p.y)) return false;
    return t1 - t0 > 1e-9;
}

// Unlike the oracle, this takes the ungrown corners of every vertex, the ends included. Index 0 is
// the start centre and index 1 the goal centre, which fewestCleanSegments relies on.
std::vector<Point> endsAndCorners(const Graph& g, const Edge* e) {
    std::vector<Point> pts{g.centre(e->a), g.centre(e->b)};
    for (const auto& kv : g.nodes) {
        const Node* v = kv.second.get();
        const int w = g.widthOf(v), h = g.heightOf(v);
        for (Point c : {Point(v->x, v->y), Point(v->x + w, v->y), Point(v->x, v->y + h), Point(v->x + w, v->y + h)})
            pts.push_back(c);
    }
    return pts;
}

// Counts the vertices other than the edge's ends that the segment passes through, using through's
// default margin.
int entered(const Graph& g, const Edge* e, Point p, Point q) {
    int n = 0;
    for (const auto& kv : g.nodes)
        if (kv.second.get() != e->a && kv.second.get() != e->b && through(g, p, q, kv.second.get())) ++n;
    return n;
}

// Breadth-first search over the points from endsAndCorners, where each hop is one segment that
// enters no foreign vertex. Returns the hop count to index 1, or -1 when no chain of such segments
// reaches it.
int fewestCleanSegments(const Graph& g, const Edge* e) {
    const std::vector<Point> pts = endsAndCorners(g, e);
    std::vector<int> segments(pts.size(), -1);
    std::queue<size_t> todo;
    todo.push(0);
    segments[0] = 0;
    while (!todo.empty()) {
        const size_t i = todo.front();
        todo.pop();
        if (i == 1) return segments[1];
        for (size_t j = 0; j < pts.size(); ++j)
            if (segments[j] < 0 && entered(g, e, pts[i], pts[j]) == 0) {
                segments[j] = segments[i] + 1;
                todo.push(j);
            }
    }
    return -1;
}

// Keeps only the coordinates of each stored point.
std::vector<Point> polyline(const Edge* e) {
    std::vector<Point> out;
    for (const VPoint& p : e->points) out.push_back(p.point);
    return out;
}

// Replaces the edge's points with the given coordinates, each wrapped by freePoint.
void setPolyline(Edge* e, const std::vector<Point>& pts) {
    e->points.clear();
    for (const Point& p : pts) e->points.push_back(freePoint(p));
}

std::vector<std::pair<int, int>> edgeEnds(const Graph& g) {
    std::vector<std::pair<int, int>> out;
    for (const auto& kv : g.edges) out.emplace_back(kv.second->a->id, kv.second->b->id);
    return out;
}

// Collects every broken rule into one string, so an empty result means all checks held. Vertex ids
// must run 0 to n-1 in map order, and maxid must equal the vertex count.
std::string checkInvariants(const Graph& g, bool endsAtCentres) {
    std::ostringstream err;
    int expect = 0;
    for (const auto& kv : g.nodes) {
        // expect is incremented even on a mismatch, so a single gap reports every later vertex as
        // well.
        if (kv.first != expect++ || kv.second->id != kv.first) err << "vertex ids not dense at " << kv.first << "; ";
        if (kv.second->nastenky.size() != 4) err << "vertex " << kv.first << " lacks boards; ";
        for (const auto& b : kv.second->nastenky)
            if (b.second->nid != kv.first) err << "board nid of vertex " << kv.first << "; ";
    }
    if (g.maxid != static_cast<int>(g.nodes.size())) err << "maxid " << g.maxid << "; ";
    std::set<const Edge*> live;
    for (const auto& kv : g.edges) live.insert(kv.second.get());
    for (const auto& kv : g.loops) {
        const Edge* e = kv.second.get();
        // A loop's id must match its key, stay below maxeid, and not be used by any ordinary edge.
        if (e->id != kv.first || e->id >= g.maxeid || g.edges.count(e->id)) err << "loop id " << kv.first << "; ";
        if (e->a != e->b || g.nodes.count(e->a->id) == 0 || g.nodes.at(e->a->id).get() != e->a)
            err << "loop " << kv.first << " not at one vertex of the graph; ";
    }
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        if (e->id >= g.maxeid) err << "edge id " << e->id << " >= maxeid; ";
        if (e->a == e->b) err << "loop edge " << e->id << "; ";
        if (g.nodes.count(e->a->id) == 0 || g.nodes.at(e->a->id).get() != e->a) err << "edge a dangling; ";
        if (g.nodes.count(e->b->id) == 0 || g.nodes.at(e->b->id).get() != e->b) err << "edge b dangling; ";
        if (e->points.size() < 2) {
            err << "edge " << e->id << " has " << e->points.size() << " points; ";
            continue;
        }
        if (endsAtCentres && e->points.front().point != g.centre(e->a)) err << "edge " << e->id << " does not start at a; ";
        if (endsAtCentres && e->points.back().point != g.centre(e->b)) err << "edge " << e->id << " does not end at b; ";
        // Each crossing record is shared by two edges. It must name this edge, and when the other
        // edge is live it must also appear in that edge's ups.
        for (const auto& up : e->ups) {
            const Edge* other = up->e1 == e ? up->e2 : up->e1;
            if (up->e1 != e && up->e2 != e) err << "crossing record not naming its edge; ";
            if (other && live.count(other)) {
                bool found = false;
                for (const auto& u2 : other->ups) found = found || u2 == up;
                if (!found) err << "crossing record " << up->id << " missing in other edge; ";
            }
            // Written negated so that a NaN angle is reported too.
            if (!(up->uhol >= 0.5f)) err << "crossing angle below 0.5; ";
        }
        for (const VPoint& p : e->points) {
            if (p.a && (g.nodes.count(p.a->id) == 0 || g.nodes.at(p.a->id).get() != p.a)) err << "point names a dead vertex; ";
            if (p.z && (g.zhluks.count(p.z->id) == 0 || g.zhluks.at(p.z->id).get() != p.z)) err << "point names a dead cluster; ";
            // A search link left in a stored point would point into a finished search.
            if (p.prev) err << "stored point keeps a search link; ";
        }
        if (!std::isfinite(e->penality)) err << "penalty of edge " << e->id << " not finite; ";
    }
    auto checkBoard = [&](const Nastenka* b) {
        std::set<const Edge*> seen;
        for (const Edge* e : b->edgess) {
            if (!live.count(e)) err << "board lists a dead edge; ";
            if (!seen.insert(e).second) err << "board lists an edge twice; ";
        }
        for (const Sused* s : b->neighbours) {
            auto it = g.viss.find(s->id);
            if (it == g.viss.end() || (it->second->sus1.get() != s && it->second->sus2.get() != s))
                err << "neighbour record without its pair; ";
        }
    };
    for (const auto& kv : g.nodes)
        for (const auto& b : kv.second->nastenky) checkBoard(b.second.get());
    for (const auto& kv : g.zhluks) {
        for (const auto& b : kv.second->nastenky) checkBoard(b.second.get());
        for (const Node* n : kv.second->NDnodes)
            if (g.nodes.count(n->id) == 0 || g.nodes.at(n->id).get() != n) err << "cluster member dead; ";
    }
    if (g.selectedV && (g.nodes.count(g.selectedV->id) == 0 || g.nodes.at(g.selectedV->id).get() != g.selectedV))
        err << "selectedV dangling; ";
    if (g.selectedE && !live.count(g.selectedE)) err << "selectedE dangling; ";
    if (g.selectedZ) {
        bool found = false;
        for (const auto& kv : g.zhluks) found = found || kv.second.get() == g.selectedZ;
        if (!found) err << "selectedZ dangling; ";
    }
    for (const Edge* e : g.sortedEdges)
        if (!live.count(e)) err << "sortedEdges holds a dead edge; ";
    // Quality is compared only when sortedEdges holds every edge. The tolerance is relative with a
    // floor of 1: a mean of 0.2 allows a difference of 1e-4, and a mean of 50 allows 5e-3.
    if (!g.edges.empty() && !g.sortedEdges.empty() && g.sortedEdges.size() == g.edges.size()) {
        double sum = 0;
        for (const auto& kv : g.edges) sum += kv.second->penality;
        double q = sum / static_cast<double>(g.edges.size());
        if (std::fabs(q - g.Quality()) > 1e-4 * std::max(1.0, std::fabs(q))) err << "quality is not the mean penalty; ";
    }
    return err.str();
}

static std::string colour(Colour c) {
    std::ostringstream s;
    s << int(c.r) << "," << int(c.g) << "," << int(c.b);
    return s.str();
}

// Each painter call is appended to calls as one line of text, in call order, so a test can compare
// what was drawn.
void RecordingPainter::setPen(Colour c, int width) { calls.push_back("pen " + colour(c) + " " + std::to_string(width)); }
void RecordingPainter::setBrush(Colour c) { calls.push_back("brush " + colour(c)); }
void RecordingPainter::rectangle(int x, int y, int w, int h) {
    std::ostringstream s;
    s << "rect " << x << " " << y << " " << w << " " << h;
    calls.push_back(s.str());
}
void RecordingPainter::roundedRectangle(int x, int y, int w, int h, double radius) {
    std::ostringstream s;
    s << "rrect " << x << " " << y << " " << w << " " << h << " " << radius;
    calls.push_back(s.str());
}
void RecordingPainter::circle(int x, int y, int radius) {
    std::ostringstream s;
    s << "circle " << x << " " << y << " " << radius;
    calls.push_back(s.str());
}
void RecordingPainter::line(int x1, int y1, int x2, int y2) {
    std::ostringstream s;
    s << "line " << x1 << " " << y1 << " " << x2 << " " << y2;
    calls.push_back(s.str());
}
void RecordingPainter::text(int x, int y, int w, int h, int size, const std::string& utf8) {
    std::ostringstream s;
    s << "text " << x << " " << y << " " << w << " " << h << " " << size << "|" << utf8;
    calls.push_back(s.str());
}
// rfind with position 0 tests only for a prefix: "rect" counts rectangle calls but not "rrect"
// calls.
int RecordingPainter::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
}

// When running as root, this returns the fixed ids 65534 for both user and group; otherwise it
// returns the current effective ids.
User unprivilegedUser() {
    if (geteuid() == 0) return {65534, 65534};
    return {geteuid(), getegid()};
}

bool becomeUser(User user, std::string& why) {
    if (user.uid == geteuid()) return true;
    // Supplementary groups and the gid are dropped before the uid, because after setuid gives up
    // root the process can no longer change them.
    if (setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0) return true;
    why = "cannot become uid " + std::to_string(user.uid) + ": " + std::strerror(errno);
    return false;
}

// The body runs in a forked child, so the change of identity never reaches the test process. The
// child writes one tag byte, '=' for success or '!' for failure, followed by the body's result or
// the reason it could not switch. The function returns true only for '=', and out gets the text
// after the tag.
bool runAs(User user, const std::function<std::string()>& body, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0) {
        out = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        out = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        std::string why;
        const std::string report = becomeUser(user, why) ? "=" + body() : "!" + why;
        ssize_t n = write(fds[1], report.data(), report.size());
        // _exit keeps the child from running exit handlers and flushing the stdio state it copied
        // from the parent.
        _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    // The parent closes its write end so that read returns 0 once the child exits; otherwise the
    // loop would never end.
    close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Empty output means the child ended before writing its report, so the wait status is the only
    // clue.
    if (got.empty()) {
        out = "the child reported nothing (status " + std::to_string(status) + ")";
        return false;
    }
    out = got.substr(1);
    return got[0] == '=';
}

// The message must be a single line that starts with name, ": " and start, ends with end, contains
// the ellipsis, and fits the length bound.
void expectCutLine(const std::string& message, const std::string& name, const std::string& start,
                   const std::string& end) {
    // 199 characters of one byte and the ellipsis of three.
    EXPECT_LE(message.size(), name.size() + 2 + 202) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_NE(message.find("\u2026"), std::string::npos) << message;
    EXPECT_EQ(message.rfind(name + ": " + start, 0), 0u) << message;
    EXPECT_TRUE(message.size() >= end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0)
        << message;
}

}  // namespace kelvara::test
