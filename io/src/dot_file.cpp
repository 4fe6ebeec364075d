// DOT import through Graphviz's cgraph: positions from `pos` and `bb`, edges in file order.
#include "kelvara/dot_file.h"

#include <graphviz/cgraph.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "import_builder.h"
#include "kelvara/graph_file.h"

// Exported by cgraph but not declared in its header: drops what the scanner has buffered. Without it
// the rest of one text (a second graph, a line end) is read at the start of the next.
extern "C" void aglexbad(void);

namespace kelvara {

namespace {

// cgraph reports through a global callback: collect its messages for the duration of one read.
std::string* gParserMessages = nullptr;
int collectMessage(char* message) {
    if (gParserMessages) *gParserMessages += message;
    return 0;
}

class ParserMessages {
public:
    ParserMessages() : previous_(agseterrf(collectMessage)) { gParserMessages = &text; }
    ~ParserMessages() {
        agseterrf(previous_);
        gParserMessages = nullptr;
    }
    // The first error, on one line, without the library's "Error: " prefix.
    std::string error() const {
        std::string e = text;
        if (auto at = e.find("Error: "); at != std::string::npos) e = e.substr(at + 7);
        std::replace(e.begin(), e.end(), '\n', ' ');
        while (!e.empty() && e.back() == ' ') e.pop_back();
        return e.empty() ? "not a DOT graph" : e;
    }
    std::string text;

private:
    agusererrf previous_;
};

struct GraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};

std::string attribute(void* object, const char* key) {
    char* v = agget(object, const_cast<char*>(key));
    return v ? v : "";
}

// "x,y" or "x,y!" (a pinned position): two numbers in points.
bool parsePos(std::string text, double* x, double* y) {
    if (!text.empty() && text.back() == '!') text.pop_back();
    auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    return ParseNumber(text.substr(0, comma), x) && ParseNumber(text.substr(comma + 1), y);
}

// "llx,lly,urx,ury": the upper edge ury.
bool parseBoxTop(const std::string& text, double* top) {
    std::vector<double> v;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        double d;
        if (!ParseNumber(part, &d)) return false;
        v.push_back(d);
    }
    if (v.size() != 4) return false;
    *top = v[3];
    return true;
}

}  // namespace

std::unique_ptr<Graph> ReadDot(const std::string& text, const std::string& name, std::vector<std::string>* warnings) {
    ImportBuilder build(name, warnings);
    if (text.find('\0') != std::string::npos) build.fail("", "the file contains a NUL byte");
    std::unique_ptr<Agraph_t, GraphCloser> dot;
    std::string parseError;
    {
        ParserMessages messages;
        aglexbad();
        agsetfile(nullptr);  // line numbers count from 1 again, and messages carry no file name of their own
        dot.reset(agmemread(text.c_str()));
        aglexbad();
        if (!dot) parseError = messages.error();
    }
    if (!dot) build.fail("", parseError);

    struct Placed {
        Agnode_t* node;
        double x, y;
    };
    std::vector<Placed> placed;
    double top = 0.0;
    for (Agnode_t* n = agfstnode(dot.get()); n; n = agnxtnode(dot.get(), n)) {
        const std::string nodeName = std::string("node '") + agnameof(n) + "'";
        const std::string pos = attribute(n, "pos");
        if (pos.empty()) build.fail(nodeName, "no position (pos); lay the graph out first, e.g. with neato -Tdot");
        double x, y;
        if (!parsePos(pos, &x, &y)) build.fail(nodeName, "pos \"" + pos + "\" is not \"x,y\"");
        if (placed.empty() || y > top) top = y;
        placed.push_back({n, x, y});
    }
    const std::string bb = attribute(dot.get(), "bb");
    if (!bb.empty() && !parseBoxTop(bb, &top)) build.fail("graph", "bb \"" + bb + "\" is not \"llx,lly,urx,ury\"");

    std::map<Agnode_t*, Node*> vertexOf;
    for (const Placed& p : placed)
        vertexOf[p.node] = build.addVertexCentredAt(10.0 * p.x, 10.0 * (top - p.y),
                                                    std::string("node '") + agnameof(p.node) + "'");

    // Each edge is listed once, under its tail; its sequence number gives the file order.
    std::vector<Agedge_t*> edges;
    for (Agnode_t* n = agfstnode(dot.get()); n; n = agnxtnode(dot.get(), n))
        for (Agedge_t* e = agfstout(dot.get(), n); e; e = agnxtout(dot.get(), e)) edges.push_back(e);
    std::stable_sort(edges.begin(), edges.end(), [](Agedge_t* a, Agedge_t* b) { return AGSEQ(a) < AGSEQ(b); });
    for (Agedge_t* e : edges)
        build.addEdge(vertexOf[agtail(e)], vertexOf[aghead(e)],
                      std::string("edge '") + agnameof(agtail(e)) + "' - '" + agnameof(aghead(e)) + "'");
    return build.finish();
}

std::unique_ptr<Graph> LoadDotFile(const std::string& path, std::vector<std::string>* warnings) {
    return ReadDot(ReadTextFile(path), path, warnings);
}

}  // namespace kelvara
