// Layout of graphs without positions through Graphviz's layout library (dot, or neato without overlaps).
#include "graph_layout.h"

#include <graphviz/gvc.h>

#include <memory>

namespace kelvara {

namespace {
struct ContextCloser {
    void operator()(GVC_t* c) const { gvFreeContext(c); }
};
struct GraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};
}  // namespace

bool LayOutDot(const std::string& text, const std::string& engine, std::string& out, std::string& error) {
    if (engine != "dot" && engine != "neato") {
        error = "unknown layout '" + engine + "' (dot or neato)";
        return false;
    }
    std::unique_ptr<GVC_t, ContextCloser> gvc(gvContext());
    std::unique_ptr<Agraph_t, GraphCloser> g(agmemread(text.c_str()));
    if (!gvc || !g) {
        error = "Graphviz cannot read the graph for its layout";
        return false;
    }
    // neato lets boxes overlap unless told otherwise; the router needs them apart.
    if (engine == "neato") agsafeset(g.get(), const_cast<char*>("overlap"), const_cast<char*>("false"), const_cast<char*>(""));
    if (gvLayout(gvc.get(), g.get(), engine.c_str()) != 0) {
        error = "Graphviz could not lay the graph out with " + engine;
        return false;
    }
    char* data = nullptr;
    unsigned int length = 0;
    const int rendered = gvRenderData(gvc.get(), g.get(), "dot", &data, &length);
    if (rendered == 0 && data) out.assign(data, length);
    if (data) gvFreeRenderData(data);
    gvFreeLayout(gvc.get(), g.get());
    if (rendered != 0) {
        error = "Graphviz could not write the layout";
        return false;
    }
    return true;
}

}  // namespace kelvara
