// DOT import through Graphviz's cgraph: positions from `pos` and `bb`, edges in file order.
#include "kelvara/dot_file.h"

#include <graphviz/cgraph.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <unordered_map>

#include "dot_edges.h"
#include "graph_layout.h"
#include "import_builder.h"
#include "label_text.h"
#include "kelvara/graph_file.h"
#include "memory_budget.h"
#include "printable_line.h"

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
    ParserMessages() : previous_(agseterrf(collectMessage)) { gParserMessages = &text_; }
    ~ParserMessages() {
        agseterrf(previous_);
        gParserMessages = nullptr;
    }
    ParserMessages(const ParserMessages&) = delete;
    ParserMessages& operator=(const ParserMessages&) = delete;

    // Where the messages of the next read will start.
    size_t mark() const { return text_.size(); }
    // The first error since `from`, without the library's "Error: " prefix ("" when there is none).
    std::string error(size_t from = 0) const { return first("Error: ", from, nullptr); }
    // The first warning, without its prefix, and how many there were.
    std::string warning(int* count) const { return first("Warning: ", 0, count); }

private:
    // A message runs from a line with the prefix to the next line with a prefix of its own.
    std::string first(const std::string& prefix, size_t from, int* count) const {
        std::string found;
        int n = 0;
        bool inside = false;
        std::istringstream lines(text_.substr(from));
        for (std::string line; std::getline(lines, line);) {
            const bool starts = line.rfind("Error: ", 0) == 0 || line.rfind("Warning: ", 0) == 0;
            if (starts) inside = line.rfind(prefix, 0) == 0 && n++ == 0;
            if (inside) found += (found.empty() ? "" : " ") + (starts ? line.substr(prefix.size()) : line);
        }
        if (count) *count = n;
        while (!found.empty() && found.back() == ' ') found.pop_back();
        return found;
    }
    std::string text_;
    agusererrf previous_;
};

// The text as cgraph's reader sees it: one line per call, as agmemread gives it, but bounded by
// the text's length instead of its first NUL.
struct TextChannel {
    const std::string& text;
    size_t at;
};
int readLine(void* chan, char* buf, int bufsize) {
    auto* c = static_cast<TextChannel*>(chan);
    if (bufsize <= 0) return 0;
    int n = 0;
    while (n < bufsize && c->at < c->text.size()) {
        const char ch = c->text[c->at++];
        buf[n++] = ch;
        if (ch == '\n') break;
    }
    return n;
}

// cgraph crashes when memory runs out while it parses, so a text it cannot hold is refused first.
// Its graph takes about this much per byte of text (attribute strings, names) and per edge (the
// edge records), measured on laid-out files and on files of bare "a -- b" lines. The edges are
// counted with the products an edge between subgraphs makes ({a b} -- {c d} is four).
const std::uint64_t kParserBytesPerTextByte = 6;
const std::uint64_t kParserBytesPerEdge = 300;

std::uint64_t parserBytes(const std::string& text) {
    const std::uint64_t edges = DotEdgeBound(text);
    const std::uint64_t most = UINT64_MAX / 2 / kParserBytesPerEdge;  // a saturated count stays "too big"
    return text.size() * kParserBytesPerTextByte + std::min(edges, most) * kParserBytesPerEdge;
}

struct GraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};

std::string attribute(void* object, const char* key) {
    char* v = agget(object, const_cast<char*>(key));
    return v ? v : "";
}

// Text of the file as UTF-8. With charset=latin1 (or one of its other names) every byte is a Latin-1
// character; otherwise the text is UTF-8, and a byte that starts no UTF-8 character is taken as
// Latin-1, as Graphviz takes it.
class DotText {
public:
    explicit DotText(std::string charset) {
        for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        latin1_ = charset == "latin1" || charset == "latin-1" || charset == "l1" || charset == "iso-8859-1" ||
                  charset == "iso_8859-1" || charset == "iso8859-1" || charset == "iso-ir-100";
    }
    std::string operator()(const char* text) const {
        std::string out;
        if (!text) return out;
        std::string s = text;
        if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return s;
        out.reserve(s.size() + s.size() / 2);
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            unsigned long cp = 0;
            size_t n = c < 0x80 || latin1_ ? 0 : WellFormedUtf8(s, i, &cp);
            if (c < 0x80 || n > 0) {
                n = std::max<size_t>(n, 1);
                out.append(s, i, n);
                i += n;
                continue;
            }
            if (!latin1_) guessed_ = true;
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
        return out;
    }
    // Whether bytes that are not UTF-8 were read as Latin-1 without the file saying so.
    bool guessed() const { return guessed_; }

private:
    bool latin1_ = false;
    mutable bool guessed_ = false;
};

// Graphviz sizes are in inches of 72 points; the model takes ten units a point.
const double kModelPerInch = 720.0;
const double kDefaultFontSize = 14.0;

// An object's label as plain text: an HTML-like label's text, a record's fields, or the text with
// its escapes expanded ("" when there is none).
std::string labelText(void* object, const LabelNames& names, bool record, const DotText& text) {
    char* v = agget(object, const_cast<char*>("label"));
    if (!v || !*v) return "";
    if (aghtmlstr(v)) return HtmlText(text(v));
    return record ? RecordText(text(v), names) : ExpandDotEscapes(text(v), names);
}

// A node shows its name unless its label says otherwise ("\N", the default, is the name; an
// empty label shows nothing).
std::string nodeLabel(Agnode_t* n, const LabelNames& names, const DotText& text) {
    const std::string shape = attribute(n, "shape");
    const std::string label = labelText(n, names, shape == "record" || shape == "Mrecord", text);
    return agget(n, const_cast<char*>("label")) ? label : names.node;
}

// "llx,lly,urx,ury": the four numbers.
bool parseBox(const std::string& text, std::vector<double>& v) {
    v.clear();
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        double d;
        if (!ParseNumber(part, &d)) return false;
        v.push_back(d);
    }
    return v.size() == 4;
}

// The upper edge ury.
bool parseBoxTop(const std::string& text, double* top) {
    std::vector<double> v;
    if (!parseBox(text, v)) return false;
    *top = v[3];
    return true;
}

bool isCluster(Agraph_t* g) { return std::string(agnameof(g)).rfind("cluster", 0) == 0; }

// Whether a cluster at or below g holds node n.
bool heldByCluster(Agraph_t* g, Agnode_t* n) {
    if (!agsubnode(g, n, 0)) return false;
    if (isCluster(g)) return true;
    for (Agraph_t* s = agfstsubg(g); s; s = agnxtsubg(s))
        if (heldByCluster(s, n)) return true;
    return false;
}

// Subgraphs named cluster... become groups, nested as they are nested (a subgraph that is no
// cluster passes its clusters to the enclosing one). A node belongs to the innermost cluster
// that holds it.
// A cluster's `bb` is its frame as laid out (points, y up from the graph's bottom to `top`).
void collectClusters(Agraph_t* parent, int parentGroup, ImportBuilder& build,
                     const std::unordered_map<Agnode_t*, int>& vertexOf, const DotText& text, double top) {
    for (Agraph_t* sub = agfstsubg(parent); sub; sub = agnxtsubg(sub)) {
        int group = parentGroup;
        if (isCluster(sub)) {
            const std::string name = text(agnameof(sub));
            group = build.addGroup(name, labelText(sub, LabelNames{"", name, "", "", ""}, false, text), parentGroup);
            std::vector<double> bb;
            if (char* v = agget(sub, const_cast<char*>("bb")); v && *v && parseBox(v, bb))
                build.setGroupFrame(group, 10.0 * bb[0], 10.0 * (top - bb[3]), 10.0 * bb[2], 10.0 * (top - bb[1]),
                                    "cluster '" + name + "'");
            for (Agnode_t* n = agfstnode(sub); n; n = agnxtnode(sub, n)) {
                bool inner = false;  // held by a cluster inside this one
                for (Agraph_t* s = agfstsubg(sub); s && !inner; s = agnxtsubg(s)) inner = heldByCluster(s, n);
                if (!inner) build.addMember(group, vertexOf.at(n));
            }
        }
        collectClusters(sub, group, build, vertexOf, text, top);
    }
}

// "x,y" or "x,y!" (a pinned position): two numbers in points.
bool parsePos(std::string text, double* x, double* y) {
    if (!text.empty() && text.back() == '!') text.pop_back();
    auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    return ParseNumber(text.substr(0, comma), x) && ParseNumber(text.substr(comma + 1), y);
}

// Where an edge has arrowheads: `dir` (forward, back, both, none; forward in a digraph and none
// in an undirected graph when not given), less an end whose arrowhead or arrowtail is "none".
struct Arrows {
    bool head = false, tail = false;
};
Arrows arrowsOf(Agedge_t* e, bool directed) {
    const std::string dir = attribute(e, "dir");
    Arrows a;
    if (dir == "forward" || dir == "back" || dir == "both" || dir == "none") {
        a.head = dir == "forward" || dir == "both";
        a.tail = dir == "back" || dir == "both";
    } else {
        a.head = directed;
    }
    if (attribute(e, "arrowhead") == "none") a.head = false;
    if (attribute(e, "arrowtail") == "none") a.tail = false;
    return a;
}

// Reads the first graph of the text into `build`; a further graph is parsed (a syntax error in it
// fails) and then dropped with a warning. The parser's graph is gone when this returns.
void collectDot(const std::string& source, ImportBuilder& build, bool laidOut = false) {
    if (source.find('\0') != std::string::npos) build.fail("", "the file contains a NUL byte");
    const std::uint64_t needed = parserBytes(source);
    const std::uint64_t available = AvailableMemory();
    if (needed > available)
        build.fail("", "too big to read with the memory available (about " + std::to_string(needed >> 20) +
                           " MB needed, " + std::to_string(available >> 20) + " MB free)");
    // The graph keeps pointers to the disciplines: they outlive it.
    TextChannel channel{source, 0};
    Agiodisc_t io = AgIoDisc;
    io.afread = readLine;
    Agdisc_t disc{&AgMemDisc, &AgIdDisc, &io};
    std::unique_ptr<Agraph_t, GraphCloser> dot;
    {
        ParserMessages messages;
        aglexbad();
        // Graphviz's own default label, "\N", for every graph read from now on: a node the file
        // gives no label shows its name, one whose label is "" nothing.
        agattr(nullptr, AGNODE, const_cast<char*>("label"), const_cast<char*>("\\N"));
        agsetfile(nullptr);  // line numbers count from 1 again, and messages carry no file name of their own
        dot.reset(agread(&channel, &disc));
        if (!dot) {
            aglexbad();
            const std::string error = messages.error();
            build.fail("", error.empty() ? "not a DOT graph" : error);
        }
        // Further graphs are parsed only to be named in a warning, or to fail when one is broken.
        const size_t afterFirst = messages.mark();
        int graphs = 1;
        while (std::unique_ptr<Agraph_t, GraphCloser>(agread(&channel, &disc))) ++graphs;
        aglexbad();
        if (const std::string error = messages.error(afterFirst); !error.empty()) build.fail("", error);
        int count = 0;
        const std::string warning = messages.warning(&count);
        if (count > 0)
            build.warn("", "Graphviz: " + warning + (count > 1 ? " (and " + std::to_string(count - 1) + " more)" : ""));
        if (graphs > 1)
            build.warn("", "the file holds " + std::to_string(graphs) + " graphs; only the first is read");
    }

    // A graph without positions: laid out by Graphviz when asked, and read again with them.
    if (!laidOut && !build.options().layout.empty()) {
        bool unplaced = false;
        for (Agnode_t* n = agfstnode(dot.get()); n && !unplaced; n = agnxtnode(dot.get(), n))
            unplaced = attribute(n, "pos").empty();
        if (unplaced) {
            std::string laid, error;
            dot.reset();
            if (!LayOutDot(source, build.options().layout, laid, error)) build.fail("", error);
            collectDot(laid, build, true);
            return;
        }
    }

    struct Placed {
        Agnode_t* node;
        double x, y;
    };
    std::vector<Placed> placed;
    double top = 0.0;
    const DotText text(attribute(dot.get(), "charset"));
    for (Agnode_t* n = agfstnode(dot.get()); n; n = agnxtnode(dot.get(), n)) {
        const std::string nodeName = "node '" + text(agnameof(n)) + "'";
        const std::string pos = attribute(n, "pos");
        if (pos.empty()) build.failUnplaced(nodeName, "no position (pos)");
        double x, y;
        if (!parsePos(pos, &x, &y)) build.fail(nodeName, "pos \"" + pos + "\" is not \"x,y\"");
        if (placed.empty() || y > top) top = y;
        placed.push_back({n, x, y});
    }
    const std::string bb = attribute(dot.get(), "bb");
    if (!bb.empty() && !parseBoxTop(bb, &top)) build.fail("graph", "bb \"" + bb + "\" is not \"llx,lly,urx,ury\"");

    const std::string graphName = text(agnameof(dot.get()));
    std::unordered_map<Agnode_t*, int> vertexOf;
    vertexOf.reserve(placed.size());
    build.reserve(placed.size(), static_cast<size_t>(agnedges(dot.get())));
    for (const Placed& p : placed) {
        const std::string name = text(agnameof(p.node));
        const std::string place = "node '" + name + "'";
        // The node's own size, in inches, where the file gives both.
        double size[2] = {0.0, 0.0};
        const char* keys[2] = {"width", "height"};
        for (int k = 0; k < 2; ++k) {
            const std::string text = attribute(p.node, keys[k]);
            if (!text.empty() && (!ParseNumber(text, &size[k]) || size[k] < 0))
                build.fail(place, std::string(keys[k]) + " \"" + text + "\" is not a size in inches");
        }
        if (size[0] == 0.0 || size[1] == 0.0) size[0] = size[1] = 0.0;  // a size of its own takes both
        const int v = vertexOf[p.node] = build.addVertexCentredAt(10.0 * p.x, 10.0 * (top - p.y), kModelPerInch * size[0],
                                                    kModelPerInch * size[1], name,
                                                    nodeLabel(p.node, LabelNames{name, graphName, "", "", ""}, text),
                                                    place);
        // Graphviz sizes a box for its text at `fontsize` points (14 when not given).
        double fontSize = kDefaultFontSize;
        const std::string fs = attribute(p.node, "fontsize");
        if (!fs.empty() && !(ParseNumber(fs, &fontSize) && fontSize > 0 && fontSize < 10000)) fontSize = kDefaultFontSize;
        build.setLabelStyle(v, kModelPerInch / 72.0 * fontSize, {});
    }

    // Each edge is listed once, under its tail; its sequence number gives the file order.
    std::vector<Agedge_t*> edges;
    for (Agnode_t* n = agfstnode(dot.get()); n; n = agnxtnode(dot.get(), n))
        for (Agedge_t* e = agfstout(dot.get(), n); e; e = agnxtout(dot.get(), e)) edges.push_back(e);
    std::stable_sort(edges.begin(), edges.end(), [](Agedge_t* a, Agedge_t* b) { return AGSEQ(a) < AGSEQ(b); });
    const bool directed = agisdirected(dot.get());
    for (Agedge_t* e : edges) {
        const std::string tail = text(agnameof(agtail(e))), head = text(agnameof(aghead(e)));
        const LabelNames names{"", graphName, tail, head, tail + (directed ? "->" : "--") + head};
        const Arrows arrows = arrowsOf(e, directed);
        build.addEdge(vertexOf[agtail(e)], vertexOf[aghead(e)], arrows.head, labelText(e, names, false, text),
                      arrows.tail);
    }
    collectClusters(dot.get(), -1, build, vertexOf, text, top);
    if (text.guessed())
        build.warn("", "text that is not UTF-8 was read as Latin-1; the file may need charset=latin1");
}

}  // namespace

std::unique_ptr<Graph> ReadDot(const std::string& text, const std::string& name, std::vector<std::string>* warnings,
                               const ImportOptions& options) {
    ImportBuilder build(name, warnings, options);
    collectDot(text, build);
    return build.finish();
}

std::unique_ptr<Graph> LoadDotFile(const std::string& path, std::vector<std::string>* warnings,
                                   const ImportOptions& options) {
    ImportBuilder build(path, warnings, options);
    collectDot(ReadTextFile(path), build);  // the text goes before the graph is built
    return build.finish();
}

}  // namespace kelvara
