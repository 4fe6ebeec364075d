// The WebAssembly face of the Router: flat calls that the package's index.js shapes into its API.
// Nothing throws across into JavaScript: a failed call records its one-line message (lastError)
// and returns a neutral value, and index.js turns the record into a JavaScript exception.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelvara/generator.h"
#include "kelvara/graph_file.h"
#include "kelvara/metrics.h"
#include "kelvara/router.h"

using emscripten::val;
using kelvara::Router;

namespace {

// The last failure: its kind ("argument", "graph-file" or "internal") and message, until taken.
std::string errorKind;
std::string errorMessage;

template <class F, class R = decltype(std::declval<F>()())>
R guarded(F f, R fallback = R()) {
    try {
        return f();
    } catch (const kelvara::GraphFileError& e) {
        errorKind = "graph-file";
        errorMessage = e.what();
    } catch (const std::invalid_argument& e) {
        errorKind = "argument";
        errorMessage = e.what();
    } catch (const std::bad_alloc&) {
        errorKind = "internal";
        errorMessage = "out of memory";
    } catch (const std::exception& e) {
        errorKind = "internal";
        errorMessage = e.what();
    }
    return fallback;
}

template <class F>
void guardedVoid(F f) {
    guarded([&] { f(); return 0; });
}

// A view of `v` for JavaScript to copy at once (it dies with the next call that allocates).
val viewOf(const std::vector<int32_t>& v) { return val(emscripten::typed_memory_view(v.size(), v.data())); }

// One Router, as JavaScript sees it. The wasm build has no threads: every pass runs on one.
class WebRouter {
public:
    WebRouter() : r_(std::make_unique<Router>()) { r_->graph().threads = 1; }
    explicit WebRouter(std::unique_ptr<Router> r) : r_(std::move(r)) { r_->graph().threads = 1; }

    int addVertex(int x, int y, int width, int height, const std::string& name) {
        return guarded([&] { return r_->addVertex(x, y, width, height, name); }, -1);
    }
    int addEdge(int a, int b) {
        return guarded([&] { return r_->addEdge(a, b); }, -1);
    }
    int heuristic() const { return r_->heuristic(); }
    void setHeuristic(int h) { guardedVoid([&] { r_->setHeuristic(h); }); }
    std::string style() const { return kelvara::RouteStyleName(r_->style()); }
    void setStyle(const std::string& name) {
        guardedVoid([&] {
            kelvara::RouteStyle s;
            if (!kelvara::ParseRouteStyle(name, s))
                throw std::invalid_argument("style \"" + name + "\" does not exist (polyline or orthogonal)");
            r_->setStyle(s);
        });
    }
    void route() { guardedVoid([&] { r_->route(); }); }
    void moveVertex(int id, int x, int y) { guardedVoid([&] { r_->moveVertex(id, x, y); }); }
    void dragVertex(int id, int x, int y) { guardedVoid([&] { r_->dragVertex(id, x, y); }); }
    void settle() { guardedVoid([&] { r_->settle(); }); }

    // Vertices as columns: id, centre x, centre y, width, height, five numbers a vertex.
    val vertexTable() {
        out_.clear();
        const kelvara::Graph& g = r_->graph();
        for (const auto& kv : g.nodes) {
            const kelvara::Node* n = kv.second.get();
            const kelvara::Point c = g.centre(n);
            out_.insert(out_.end(), {kv.first, c.x, c.y, g.widthOf(n), g.heightOf(n)});
        }
        return viewOf(out_);
    }
    // Edges: id, source, target, three numbers an edge (loops included, ascending ids).
    val edgeTable() {
        return guarded([&] {
            out_.clear();
            for (int e : r_->edgeIds()) out_.insert(out_.end(), {e, r_->edgeSource(e), r_->edgeTarget(e)});
            return viewOf(out_);
        }, val::null());
    }
    val vertex(int id) {
        return guarded([&] {
            const kelvara::Point c = r_->centre(id);  // checks the id
            const kelvara::Graph& g = r_->graph();
            const kelvara::Node* n = g.nodeById(id);
            val o = val::object();
            o.set("id", id);
            o.set("x", c.x);
            o.set("y", c.y);
            o.set("width", g.widthOf(n));
            o.set("height", g.heightOf(n));
            o.set("name", n->name);
            o.set("label", n->label);
            return o;
        }, val::null());
    }
    val polyline(int edge) {
        return guarded([&] {
            out_.clear();
            for (kelvara::Point p : r_->polyline(edge)) out_.insert(out_.end(), {p.x, p.y});
            return viewOf(out_);
        }, val::null());
    }
    // Every route at once, edges by ascending id: per edge its id and point count, then the points.
    val polylineTable() {
        return guarded([&] {
            out_.clear();
            for (int e : r_->edgeIds()) {
                const std::vector<kelvara::Point> pts = r_->polyline(e);
                out_.push_back(e);
                out_.push_back(static_cast<int32_t>(pts.size()));
                for (kelvara::Point p : pts) out_.insert(out_.end(), {p.x, p.y});
            }
            return viewOf(out_);
        }, val::null());
    }
    val metrics() const {
        return guarded([&] {
            const kelvara::Metrics m = r_->metrics();
            val o = val::object();
            o.set("edges", m.edges);
            o.set("violations", m.violations);
            o.set("entries", static_cast<double>(m.entries));
            o.set("clearance", m.clearance);
            o.set("crossings", static_cast<double>(m.crossings));
            o.set("overlaps", static_cast<double>(m.overlaps));
            o.set("meanBends", m.meanBends);
            o.set("maxBends", m.maxBends);
            o.set("meanRatio", m.meanRatio);
            o.set("maxRatio", m.maxRatio);
            o.set("longRoutes", m.longRoutes);
            o.set("quality", static_cast<double>(r_->quality()));
            return o;
        }, val::null());
    }
    double quality() const { return r_->quality(); }
    std::string warnings() const { return r_->warnings(); }
    std::string writeGraph() const {
        return guarded([&] { return kelvara::WriteGraph(r_->graph()); });
    }

private:
    std::unique_ptr<Router> r_;
    std::vector<int32_t> out_;  // what the last table call returned a view of
};

WebRouter* readGraph(const std::string& text, const std::string& name) {
    return guarded([&] { return new WebRouter(std::make_unique<Router>(kelvara::ReadGraph(text, name))); },
                   static_cast<WebRouter*>(nullptr));
}

WebRouter* generate(const std::string& family, int vertices, double seed) {
    return guarded([&] {
        kelvara::GenOptions o;
        if (!kelvara::ParseFamily(family, o.family)) throw std::invalid_argument("unknown family \"" + family + "\"");
        if (vertices < 0 || vertices > 100000) throw std::invalid_argument("vertices must be a number from 0 to 100000");
        if (!(seed >= 0 && seed <= 4294967295.0) || seed != static_cast<double>(static_cast<uint32_t>(seed)))
            throw std::invalid_argument("seed must be a whole number from 0 to 4294967295");
        o.vertices = vertices;
        o.seed = static_cast<uint32_t>(seed);
        return new WebRouter(std::make_unique<Router>(kelvara::Generate(o)));
    }, static_cast<WebRouter*>(nullptr));
}

// The failure recorded since the last call, as {kind, message}, or null; taking it clears it.
val takeError() {
    if (errorKind.empty()) return val::null();
    val o = val::object();
    o.set("kind", errorKind);
    o.set("message", errorMessage);
    errorKind.clear();
    errorMessage.clear();
    return o;
}

// Bytes of the heap in use, for checking that deleted routers gave their memory back.
double heapInUse() { return static_cast<double>(mallinfo().uordblks); }

}  // namespace

EMSCRIPTEN_BINDINGS(kelvara) {
    using namespace emscripten;
    class_<WebRouter>("Router")
        .constructor<>()
        .function("addVertex", &WebRouter::addVertex)
        .function("addEdge", &WebRouter::addEdge)
        .function("heuristic", &WebRouter::heuristic)
        .function("setHeuristic", &WebRouter::setHeuristic)
        .function("style", &WebRouter::style)
        .function("setStyle", &WebRouter::setStyle)
        .function("route", &WebRouter::route)
        .function("moveVertex", &WebRouter::moveVertex)
        .function("dragVertex", &WebRouter::dragVertex)
        .function("settle", &WebRouter::settle)
        .function("vertexTable", &WebRouter::vertexTable)
        .function("edgeTable", &WebRouter::edgeTable)
        .function("vertex", &WebRouter::vertex)
        .function("polyline", &WebRouter::polyline)
        .function("polylineTable", &WebRouter::polylineTable)
        .function("metrics", &WebRouter::metrics)
        .function("quality", &WebRouter::quality)
        .function("warnings", &WebRouter::warnings)
        .function("writeGraph", &WebRouter::writeGraph);
    function("readGraph", &readGraph, allow_raw_pointers());
    function("generate", &generate, allow_raw_pointers());
    function("takeError", &takeError);
    function("heapInUse", &heapInUse);
}
