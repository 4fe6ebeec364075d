// Routes three edges around a vertex in their way, drags one vertex, and prints the routes.
// Prints "ok" last when every route ends at its vertices' centres and enters no other vertex.
#include <cstdio>

#include "kelvara/router.h"

int main() {
    kelvara::Router r;
    const int a = r.addVertex(0, 0, 300, 300, "a");
    const int b = r.addVertex(3000, 0, 300, 300, "b");
    const int c = r.addVertex(1500, 0, 600, 300, "c");  // in the way of a-b
    const int d = r.addVertex(1500, 2000, 300, 300, "d");
    r.addEdge(a, b);
    r.addEdge(a, d);
    r.addEdge(c, d);
    r.route();  // Heuristic 3
    r.moveVertex(d, 1800, 2500);  // re-routes the edges the move affects

    bool ok = true;
    for (int e : r.edgeIds()) {
        const auto line = r.polyline(e);
        std::printf("edge %d:", e);
        for (kelvara::Point p : line) std::printf(" (%d, %d)", p.x, p.y);
        std::printf("\n");
        ok = ok && line.front() == r.centre(r.edgeSource(e)) && line.back() == r.centre(r.edgeTarget(e));
    }
    const kelvara::Metrics m = r.metrics();
    std::printf("quality %.3f, %d edges through another vertex, %lld crossings\n", r.quality(), m.violations,
                m.crossings);
    ok = ok && m.violations == 0;
    std::printf("%s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
