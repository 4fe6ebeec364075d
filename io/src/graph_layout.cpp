// Layout of graphs without positions through Graphviz's layout library (dot, or neato without overlaps).
#include "graph_layout.h"

#include <graphviz/gvc.h>

#include <memory>

namespace kelvara {

namespace {
// One context for the process, never freed: the text-size plugin keeps the last font name between
// layouts, and freeing a context frees that name under it.
GVC_t* layoutContext() {
    static GVC_t* const context = gvContext();
    return context;
}
struct GraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};
}  // namespace

bool LayOutDot(const std::string& text, const std::string& engine, std::string& out, std::string& error) {
    if (engine != "dot" && engine != "neato") {
        error = "unknown layout '" + engine + "' (dot or neato)";
        return false;
    }
    GVC_t* const gvc = layoutContext();
    std::unique_ptr<Agraph_t, GraphCloser> g(agmemread(text.c_str()));
    if (!gvc || !g) {
        error = "Graphviz cannot read the graph for its layout";
        return false;
    }
    // neato lets boxes overlap unless told otherwise; the router needs them apart.
    if (engine == "neato") agsafeset(g.get(), const_cast<char*>("overlap"), const_cast<char*>("false"), const_cast<char*>(""));
    if (gvLayout(gvc, g.get(), engine.c_str()) != 0) {
        error = "Graphviz could not lay the graph out with " + engine;
        return false;
    }
    char* data = nullptr;
    unsigned int length = 0;
    const int rendered = gvRenderData(gvc, g.get(), "dot", &data, &length);
    if (rendered == 0 && data) out.assign(data, length);
    if (data) gvFreeRenderData(data);
    gvFreeLayout(gvc, g.get());
    if (rendered != 0) {
        error = "Graphviz could not write the layout";
        return false;
    }
    return true;
}

}  // namespace kelvara
