// GraphML import (yEd geometry or plain x/y data, parsed by expat) and export with routed bends (tinyxml2).
#include "kelvara/graphml_file.h"

#include <expat.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "atomic_file.h"
#include "graph_layout.h"
#include <graphviz/cgraph.h>
#include "import_builder.h"
#include "kelvara/graph_file.h"
#include "printable_line.h"
#include "xml_tree.h"

namespace kelvara {

using XMLElement = XmlElement;

namespace {

// The name without a namespace prefix: "y:Geometry" and "Geometry" are the same element here.
std::string localName(const XMLElement* e) {
    std::string n = e->Name();
    auto colon = n.find(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

std::vector<const XMLElement*> children(const XMLElement* parent, const char* name) {
    std::vector<const XMLElement*> out;
    for (const XMLElement* c = parent->FirstChildElement(); c; c = c->NextSiblingElement())
        if (localName(c) == name) out.push_back(c);
    return out;
}

// The first element below `parent` that `match` takes, in document order, not entering nested
// graphs. Walked with a stack of its own: a file may nest as deep as it likes.
template <class Match>
const XMLElement* firstBelow(const XMLElement* parent, Match match) {
    std::vector<const XMLElement*> resume;  // where each entered element's siblings go on
    const XMLElement* c = parent->FirstChildElement();
    while (c || !resume.empty()) {
        if (!c) {
            c = resume.back();
            resume.pop_back();
            continue;
        }
        if (match(c)) return c;
        if (c->FirstChildElement() && localName(c) != "graph") {
            resume.push_back(c->NextSiblingElement());
            c = c->FirstChildElement();
        } else {
            c = c->NextSiblingElement();
        }
    }
    return nullptr;
}

// The first element named `name` below `parent`, depth first, not entering nested graphs.
const XMLElement* findBelow(const XMLElement* parent, const char* name) {
    return firstBelow(parent, [name](const XMLElement* c) { return localName(c) == name; });
}

std::string syntaxError(const XmlTree& doc) {
    switch (doc.errorCode()) {
        case XML_ERROR_NO_ELEMENTS: return "the document is empty";
        case XML_ERROR_TAG_MISMATCH: return "XML syntax error: mismatched end tag";
        default: return "XML syntax error: " + doc.errorText();
    }
}

std::string where(const XMLElement* e, const std::string& what) {
    return "line " + std::to_string(e->GetLineNum()) + ": " + what;
}

// Every element below `parent` that `match` takes, in document order, not entering nested graphs.
template <class Match>
std::vector<const XMLElement*> allBelow(const XMLElement* parent, Match match) {
    std::vector<const XMLElement*> found;
    firstBelow(parent, [&](const XMLElement* c) {
        if (match(c)) found.push_back(c);
        return false;
    });
    return found;
}

// The text of the first element named `name` below `parent` that has text (nested graphs aside).
std::string firstText(const XMLElement* parent, const char* name) {
    const XMLElement* e = firstBelow(parent, [name](const XMLElement* c) { return c->GetText() && localName(c) == name; });
    return e ? e->GetText() : "";
}

// Parses into a document, hands its vertices, edges and groups to the builder, and builds the
// graph after the caller has let the document go.
class GraphMLReader {
public:
    GraphMLReader(const std::string& name, std::vector<std::string>* warnings, const ImportOptions& options)
        : build_(name, warnings, options) {}

    // The document keeps a copy of the text: the caller's may go once this returns.
    void parse(XmlTree& doc, const std::string& text) {
        if (!doc.parse(text))
            build_.fail(doc.errorCode() == XML_ERROR_NO_ELEMENTS ? "" : "line " + std::to_string(doc.errorLine()),
                        syntaxError(doc));
    }

    void collect(const XmlTree& doc) {
        const XMLElement* root = doc.RootElement();
        if (!root || localName(root) != "graphml") build_.fail("", "the root element is not <graphml>");
        for (const XMLElement* key : children(root, "key")) {
            const char* id = key->Attribute("id");
            const char* attrName = key->Attribute("attr.name");
            const std::string forWhat = key->Attribute("for") ? key->Attribute("for") : "all";
            if (!id || !attrName) continue;
            if (forWhat == "node" || forWhat == "all") nodeKeys_[id] = attrName;
            if (forWhat == "edge" || forWhat == "all") edgeKeys_[id] = attrName;
        }
        auto graphs = children(root, "graph");
        if (graphs.empty()) build_.fail("", "no <graph> element");
        if (graphs.size() > 1)
            build_.warn("line " + std::to_string(graphs[1]->GetLineNum()),
                        "the file holds " + std::to_string(graphs.size()) + " graphs; only the first is read");
        collect(graphs.front(), -1);
        build_.reserve(nodes_.size(), edges_.size());
        if (!build_.options().layout.empty()) layOut();
        for (const auto& n : nodes_) placeVertex(n.first, n.second);
        int toGroups = 0;
        for (const auto& e : edges_) toGroups += addEdge(e.first, e.second) ? 0 : 1;
        if (toGroups > 0)
            build_.warn("", std::to_string(toGroups) + (toGroups == 1 ? " edge ends" : " edges end") +
                                " at a group: kept in the file, not routed");
        nodeKeys_ = {};
        edgeKeys_ = {};
        ids_ = {};
        groups_ = {};
        nodes_ = {};
        edges_ = {};
        vertexOf_ = {};
        laidOut_ = {};
    }

    std::unique_ptr<Graph> finish() { return build_.finish(); }

private:
    // Nodes and edges in document order. A node holding a graph of its own (or marked as a yEd
    // group) is a group, not a vertex, and the vertices of its graph its members. The nested
    // graphs are walked with a stack of their own, so any depth reads.
    void collect(const XMLElement* top, int topGroup) {
        struct Level {
            const XMLElement* next;  // the graph's next child to read
            int group;
            bool directed;
        };
        auto enter = [](const XMLElement* graph, int group) {
            const char* edgedefault = graph->Attribute("edgedefault");
            return Level{graph->FirstChildElement(), group, edgedefault && std::string(edgedefault) == "directed"};
        };
        std::vector<Level> levels{enter(top, topGroup)};
        while (!levels.empty()) {
            const XMLElement* c = levels.back().next;
            if (!c) {
                levels.pop_back();
                continue;
            }
            levels.back().next = c->NextSiblingElement();
            const int group = levels.back().group;
            const std::string kind = localName(c);
            if (kind == "edge") {
                edges_.emplace_back(c, levels.back().directed);
            } else if (kind == "node") {
                const char* id = c->Attribute("id");
                if (!id) build_.fail(where(c, "node"), "no id");
                if (!ids_.insert(id).second) build_.fail(where(c, "node '" + std::string(id) + "'"), "duplicate node id");
                auto nested = children(c, "graph");
                const char* folder = c->Attribute("yfiles.foldertype");
                if (nested.empty() && !folder && !findBelow(c, "ProxyAutoBoundsNode")) {
                    nodes_.emplace_back(c, group);
                } else {
                    groups_.insert(id);
                    const int inner = addGroup(c, id, group);
                    groupFrame(c, inner);
                    for (auto g = nested.rbegin(); g != nested.rend(); ++g) levels.push_back(enter(*g, inner));
                }
            }
        }
    }

    // A group with its label; a yEd group shown open and closed (two realizers, the closed one's
    // State closed="true") keeps the label of each.
    int addGroup(const XMLElement* node, const std::string& id, int parent) {
        const auto states = allBelow(node, [](const XMLElement* c) {
            const std::string n = localName(c);
            return n == "GroupNode" || n == "GenericGroupNode";
        });
        if (states.size() < 2) return build_.addGroup(id, label(node, "NodeLabel", nodeKeys_), parent);
        auto closed = [](const XMLElement* state) {
            const XMLElement* s = findBelow(state, "State");
            return s && s->Attribute("closed") && std::string(s->Attribute("closed")) == "true";
        };
        std::string open, shut;
        for (const XMLElement* st : states) {
            std::string& text = closed(st) ? shut : open;
            if (text.empty()) text = firstText(st, "NodeLabel");
        }
        const int g = build_.addGroup(id, open.empty() ? label(node, "NodeLabel", nodeKeys_) : open, parent);
        build_.setClosedLabel(g, shut);
        return g;
    }

    // A yEd group's frame: the Geometry of its open state (the first realizer's, or the one
    // `active` names); none when it has no geometry or an empty one.
    void groupFrame(const XMLElement* node, int group) {
        const XMLElement* shown = nullptr;
        if (const XMLElement* realizers = findBelow(node, "Realizers")) {
            const char* active = realizers->Attribute("active");
            const auto states = children(realizers, "GroupNode");
            size_t k = active ? static_cast<size_t>(std::atoi(active)) : 0;
            if (k < states.size()) shown = states[k];
            // A closed state shows no frame around the members: take the open one where there is one.
            for (const XMLElement* s : states)
                if (const XMLElement* st = findBelow(s, "State"); st && st->Attribute("closed") &&
                                                                  std::string(st->Attribute("closed")) == "false")
                    shown = s;
        }
        const XMLElement* geo = findBelow(shown ? shown : node, "Geometry");
        if (!geo) return;
        const std::string place = where(geo, "group '" + std::string(node->Attribute("id")) + "'");
        const double x = number(geo, "x", place), y = number(geo, "y", place);
        const double w = number(geo, "width", place), h = number(geo, "height", place);
        if (!(w > 0 && h > 0)) return;
        build_.setGroupFrame(group, 10.0 * x, 10.0 * y, 10.0 * (x + w), 10.0 * (y + h), place);
    }

    double number(const XMLElement* e, const char* attr, const std::string& place) {
        const char* v = e->Attribute(attr);
        if (!v) build_.fail(place, std::string("<") + e->Name() + "> has no " + attr);
        double d;
        if (!ParseNumber(v, &d)) build_.fail(place, std::string(attr) + " \"" + v + "\" is not a number");
        return d;
    }

    // A yEd label's text, else the data keyed `label`, else "".
    std::string label(const XMLElement* item, const char* yedLabel, const std::map<std::string, std::string>& keys) {
        if (std::string t = firstText(item, yedLabel); !t.empty()) return t;
        for (const XMLElement* d : children(item, "data")) {
            const char* key = d->Attribute("key");
            auto k = key ? keys.find(key) : keys.end();
            if (k != keys.end() && k->second == "label" && d->GetText()) return d->GetText();
        }
        return "";
    }

    // Whether a node gives its position (a yEd Geometry or x data).
    bool placed(const XMLElement* n) const {
        if (findBelow(n, "Geometry")) return true;
        for (const XMLElement* d : children(n, "data")) {
            const char* key = d->Attribute("key");
            auto k = key ? nodeKeys_.find(key) : nodeKeys_.end();
            if (k != nodeKeys_.end() && k->second == "x") return true;
        }
        return false;
    }

    // A graph none of whose nodes has a position (networkx writes such files): laid out with
    // Graphviz, boxes of the settings' size, the edges between vertices pulling them together.
    void layOut() {
        for (const auto& n : nodes_)
            if (placed(n.first)) return;
        const Sett defaults;
        std::string text = "graph { node [shape=box, fixedsize=true, label=\"\", width=" +
                           std::to_string(defaults.width / 720.0) + ", height=" + std::to_string(defaults.height / 720.0) +
                           "];\n";
        std::unordered_map<std::string, size_t> index;
        for (size_t k = 0; k < nodes_.size(); ++k) {
            index[nodes_[k].first->Attribute("id")] = k;
            text += "n" + std::to_string(k) + ";\n";
        }
        for (const auto& e : edges_) {
            const char* a = e.first->Attribute("source");
            const char* b = e.first->Attribute("target");
            auto ia = a ? index.find(a) : index.end(), ib = b ? index.find(b) : index.end();
            if (ia != index.end() && ib != index.end())
                text += "n" + std::to_string(ia->second) + " -- n" + std::to_string(ib->second) + ";\n";
        }
        text += "}\n";
        std::string laid, error;
        if (!LayOutDot(text, build_.options().layout, laid, error)) build_.fail("", error);
        std::unique_ptr<Agraph_t, void (*)(Agraph_t*)> g(agmemread(laid.c_str()), [](Agraph_t* x) { agclose(x); });
        if (!g) build_.fail("", "Graphviz's layout cannot be read");
        // "a,b,c,d" numbers, read whatever the locale's decimal mark.
        auto numbers = [](const char* text) {
            std::vector<double> v;
            std::string t = text ? text : "", part;
            for (size_t from = 0;; ) {
                const size_t comma = t.find(',', from);
                double d = 0;
                if (!ParseNumber(t.substr(from, comma - from), &d)) break;
                v.push_back(d);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            return v;
        };
        const std::vector<double> bb = numbers(agget(g.get(), const_cast<char*>("bb")));
        const double top = bb.size() == 4 ? bb[3] : 0.0;
        for (size_t k = 0; k < nodes_.size(); ++k) {
            Agnode_t* n = agnode(g.get(), const_cast<char*>(("n" + std::to_string(k)).c_str()), 0);
            const std::vector<double> pos = numbers(n ? agget(n, const_cast<char*>("pos")) : nullptr);
            const double x = pos.size() == 2 ? pos[0] : 0.0, y = pos.size() == 2 ? pos[1] : 0.0;
            if (pos.size() == 2)
                laidOut_[nodes_[k].first] = {10.0 * x, 10.0 * (top - y)};
        }
    }

    void placeVertex(const XMLElement* n, int group) {
        const std::string id = n->Attribute("id");
        const std::string place = where(n, "node '" + id + "'");
        double cx, cy, w = 0.0, h = 0.0;
        if (auto laid = laidOut_.find(n); laid != laidOut_.end()) {
            cx = laid->second.first;
            cy = laid->second.second;
        } else if (const XMLElement* geo = findBelow(n, "Geometry")) {
            double x = number(geo, "x", place), y = number(geo, "y", place);
            w = number(geo, "width", place), h = number(geo, "height", place);
            cx = 10.0 * x + 5.0 * w;
            cy = 10.0 * y + 5.0 * h;
        } else {
            std::map<std::string, double> data;
            for (const XMLElement* d : children(n, "data")) {
                const char* key = d->Attribute("key");
                auto k = key ? nodeKeys_.find(key) : nodeKeys_.end();
                if (k == nodeKeys_.end() || (k->second != "x" && k->second != "y" && k->second != "width" &&
                                             k->second != "height"))
                    continue;
                const char* text = d->GetText();
                double v;
                if (!text || !ParseNumber(text, &v))
                    build_.fail(place, k->second + " \"" + (text ? text : "") + "\" is not a number");
                data[k->second] = v;
            }
            if (!data.count("x") || !data.count("y")) build_.failUnplaced(place, "no position (a yEd Geometry, or x and y data)");
            cx = 10.0 * data["x"];
            cy = 10.0 * data["y"];
            if (data.count("width") && data.count("height")) w = data["width"], h = data["height"];
        }
        if (w < 0 || h < 0) build_.fail(place, "a negative size");
        // Every yEd label with text: the first is the vertex's label, and its font size the text's height.
        const auto labels = allBelow(n, [](const XMLElement* c) { return c->GetText() && localName(c) == "NodeLabel"; });
        std::vector<std::string> more;
        for (size_t k = 1; k < labels.size(); ++k) more.emplace_back(labels[k]->GetText());
        double fontSize = 0.0;
        if (!labels.empty() && labels[0]->Attribute("fontSize") &&
            !(ParseNumber(labels[0]->Attribute("fontSize"), &fontSize) && fontSize > 0 && fontSize < 10000))
            fontSize = 0.0;
        const int v = build_.addVertexCentredAt(cx, cy, 10.0 * w, 10.0 * h, id,
                                                labels.empty() ? label(n, "NodeLabel", nodeKeys_) : labels[0]->GetText(),
                                                place);
        build_.setLabelStyle(v, 10.0 * fontSize, std::move(more));
        vertexOf_[id] = v;
        if (group >= 0) build_.addMember(group, v);
    }

    // False for an edge that ends at a group: kept as a group edge, not routed.
    bool addEdge(const XMLElement* e, bool directedByDefault) {
        const char* id = e->Attribute("id");
        std::string place = where(e, id ? "edge '" + std::string(id) + "'" : "edge");
        int ends[2] = {0, 0};
        const char* attrs[2] = {"source", "target"};
        const char* refs[2] = {nullptr, nullptr};
        bool toGroup = false;
        for (int k = 0; k < 2; ++k) {
            refs[k] = e->Attribute(attrs[k]);
            if (!refs[k]) build_.fail(place, std::string("no ") + attrs[k]);
            if (groups_.count(refs[k])) {
                toGroup = true;
                continue;
            }
            auto v = vertexOf_.find(refs[k]);
            if (v == vertexOf_.end()) build_.fail(place, std::string(attrs[k]) + ": no node '" + refs[k] + "'");
            ends[k] = v->second;
        }
        std::string text = label(e, "EdgeLabel", edgeKeys_);
        // An arrowhead at the target of a directed edge; where yEd says which ends it draws
        // arrowheads at, those ("none" is none).
        const char* directed = e->Attribute("directed");
        bool atTarget = directed ? std::string(directed) == "true" : directedByDefault, atSource = false;
        if (const XMLElement* arrows = findBelow(e, "Arrows")) {
            auto drawn = [arrows](const char* end) {
                const char* v = arrows->Attribute(end);
                return v && *v && std::string(v) != "none";
            };
            atTarget = drawn("target");
            atSource = drawn("source");
        }
        if (toGroup) {
            build_.addGroupEdge(GroupEdge{refs[0], refs[1], std::move(text), atTarget, atSource});
            return false;
        }
        const int edge = build_.addEdge(ends[0], ends[1], atTarget, std::move(text), atSource);
        if (const XMLElement* path = findBelow(e, "Path")) {
            for (const XMLElement* p : children(path, "Point")) {
                const std::string pp = place + ": " + where(p, "bend");
                build_.addBend(edge, 10.0 * number(p, "x", pp), 10.0 * number(p, "y", pp), pp);
            }
            // yEd's ports: where the route ends, as offsets from the node centres.
            double port[4] = {0.0, 0.0, 0.0, 0.0};
            const char* names[4] = {"sx", "sy", "tx", "ty"};
            for (int k = 0; k < 4; ++k)
                if (path->Attribute(names[k])) port[k] = 10.0 * number(path, names[k], place);
            build_.setEnds(edge, port[0], port[1], port[2], port[3], place);
            build_.endRoute(edge);
        }
        return true;
    }

    ImportBuilder build_;
    std::map<std::string, std::string> nodeKeys_, edgeKeys_;  // data key id -> attr.name
    std::set<std::string> ids_, groups_;
    std::vector<std::pair<const XMLElement*, int>> nodes_;    // with the group they are directly in
    std::vector<std::pair<const XMLElement*, bool>> edges_;   // with their graph's default direction
    std::unordered_map<std::string, int> vertexOf_;
    std::unordered_map<const XMLElement*, std::pair<double, double>> laidOut_;  // centres Graphviz gave
};

// A model value in pixels: exact for halves of a model unit, without trailing zeros.
std::string pixels(double model) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", model / 10.0);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

std::unique_ptr<Graph> ReadGraphML(const std::string& text, const std::string& name,
                                   std::vector<std::string>* warnings, const ImportOptions& options) {
    GraphMLReader reader(name, warnings, options);
    {
        XmlTree doc;
        reader.parse(doc, text);
        reader.collect(doc);
    }
    return reader.finish();
}

std::unique_ptr<Graph> LoadGraphMLFile(const std::string& path, std::vector<std::string>* warnings,
                                       const ImportOptions& options) {
    GraphMLReader reader(path, warnings, options);
    {
        XmlTree doc;
        reader.parse(doc, ReadTextFile(path));  // the text goes as soon as the document holds it
        reader.collect(doc);
    }
    return reader.finish();
}

namespace {

// The node ids of an export: a vertex or group keeps its name; one without a name, or whose name
// an earlier one holds, gets "n<id>" (a vertex) or "g<index>" (a group), with a suffix while that
// is taken, so ids stay unique.
struct ExportIds {
    std::map<int, std::string> vertex;  // by vertex id
    std::vector<std::string> group;
    std::map<std::string, std::string> ofName;  // a name's holder, vertices before groups (group edges)

    explicit ExportIds(const Graph& g) {
        std::set<std::string> names, given;
        // Names as XML holds them: two that differ only where XML cannot hold them share one.
        for (const auto& kv : g.nodes) names.insert(XmlText(kv.second->name));
        for (const Group& gr : g.groups) names.insert(XmlText(gr.name));
        auto give = [&](const std::string& name, const std::string& fallback) {
            std::string id = XmlText(name);
            if (id.empty() || given.count(id)) {
                id = fallback;
                for (int k = 1; names.count(id) || given.count(id); ++k) id = fallback + "_" + std::to_string(k);
            } else {
                ofName.emplace(name, id);
            }
            given.insert(id);
            return id;
        };
        for (const auto& kv : g.nodes) vertex[kv.first] = give(kv.second->name, "n" + std::to_string(kv.first));
        for (size_t i = 0; i < g.groups.size(); ++i) group.push_back(give(g.groups[i].name, "g" + std::to_string(i)));
    }
};

// What each graph of the export holds: the top level (index 0) and one nested graph per group
// (index i + 1), each listing its vertices and subgroups in the order the vertices' ids give, so
// that a file read back numbers the vertices as before wherever the groups allow it.
struct ExportNesting {
    struct Item {
        long long key;  // the least vertex id inside, or beyond every id for an empty group
        int group;      // -1 for a vertex
        int vertex;
    };
    std::vector<std::vector<Item>> items;

    explicit ExportNesting(const Graph& g) : items(g.groups.size() + 1) {
        const int n = static_cast<int>(g.groups.size());
        auto parentOf = [&](int i) { return g.groups[i].parent >= 0 && g.groups[i].parent < i ? g.groups[i].parent : -1; };
        // A vertex named by several groups goes into the first.
        std::map<int, int> groupOf;
        for (int i = 0; i < n; ++i)
            for (int v : g.groups[i].members)
                if (g.nodes.count(v)) groupOf.emplace(v, i);
        const long long none = 1LL << 40;
        std::vector<long long> least(n, none);
        for (const auto& kv : g.nodes) {
            auto it = groupOf.find(kv.first);
            const int in = it == groupOf.end() ? -1 : it->second;
            items[in + 1].push_back({kv.first, -1, kv.first});
            if (in >= 0) least[in] = std::min<long long>(least[in], kv.first);
        }
        for (int i = n - 1; i >= 0; --i)  // children come after their parents
            if (parentOf(i) >= 0) least[parentOf(i)] = std::min(least[parentOf(i)], least[i]);
        for (int i = 0; i < n; ++i) items[parentOf(i) + 1].push_back({least[i] == none ? none + i : least[i], i, -1});
        for (auto& list : items)
            std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    }
};

// tinyxml2's printer, but text goes in as XML holds it (see XmlText) with the blanks a parser
// would normalise (tabs and line breaks in attributes, carriage returns anywhere) written as
// references, and the indentation stops at a fixed depth: deeply nested groups would otherwise
// make the file grow with the square of their depth.
class GraphMLPrinter : public tinyxml2::XMLPrinter {
public:
    void pushAttribute(const char* name, const std::string& value) {
        Putc(' ');
        Write(name);
        Write("=\"");
        for (char c : XmlText(value)) {
            switch (c) {
                case '&': Write("&amp;"); break;
                case '<': Write("&lt;"); break;
                case '>': Write("&gt;"); break;
                case '"': Write("&quot;"); break;
                case '\'': Write("&apos;"); break;
                case '\t': Write("&#9;"); break;
                case '\n': Write("&#10;"); break;
                case '\r': Write("&#13;"); break;
                default: Putc(c);
            }
        }
        Putc('"');
    }
    void pushText(const std::string& text) {
        const std::string safe = XmlText(text);
        size_t from = 0;
        for (size_t cr = safe.find('\r'); cr != std::string::npos; cr = safe.find('\r', from)) {
            PushText(safe.substr(from, cr - from).c_str());
            Write("&#13;");
            from = cr + 1;
        }
        PushText(safe.c_str() + from);
    }

protected:
    // Four blanks a level, as tinyxml2 writes them, in one write instead of one formatted print each.
    void PrintSpace(int depth) override {
        static const std::string blanks(4 * kIndentLevels, ' ');
        Write(blanks.data(), 4 * static_cast<size_t>(std::clamp(depth, 0, kIndentLevels)));
    }
    static constexpr int kIndentLevels = 24;
};

}  // namespace

std::string WriteGraphML(const Graph& g) {
    const ExportIds ids(g);
    const ExportNesting nesting(g);
    GraphMLPrinter out;
    out.PushHeader(false, true);
    out.OpenElement("graphml");
    out.PushAttribute("xmlns", "http://graphml.graphdrawing.org/xmlns");
    out.PushAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    out.PushAttribute("xmlns:y", "http://www.yworks.com/xml/graphml");
    out.PushAttribute("xsi:schemaLocation",
                      "http://graphml.graphdrawing.org/xmlns http://www.yworks.com/xml/schema/graphml/1.1/ygraphml.xsd");
    auto key = [&](const char* id, const char* forWhat, const char* attr, const char* value, const char* type) {
        out.OpenElement("key");
        out.PushAttribute("id", id);
        out.PushAttribute("for", forWhat);
        out.PushAttribute(attr, value);
        if (type) out.PushAttribute("attr.type", type);
        out.CloseElement();
    };
    key("d0", "node", "yfiles.type", "nodegraphics", nullptr);
    key("d1", "node", "attr.name", "x", "double");
    key("d2", "node", "attr.name", "y", "double");
    key("d3", "edge", "yfiles.type", "edgegraphics", nullptr);
    auto element = [&](const char* name, std::initializer_list<std::pair<const char*, std::string>> attrs) {
        out.OpenElement(name);
        for (const auto& a : attrs) out.pushAttribute(a.first, a.second);
    };
    auto data = [&](const char* keyId, const std::string& text) {
        element("data", {{"key", keyId}});
        out.pushText(text);
        out.CloseElement();
    };
    auto text = [&](const char* name, const std::string& label) {
        if (label.empty()) return;
        element(name, {});
        out.pushText(label);
        out.CloseElement();
    };

    // A vertex's label with the height of its text where it has one of its own.
    auto nodeLabel = [&](const std::string& label, int size) {
        if (label.empty()) return;
        element("y:NodeLabel", {});
        if (size > 0) out.pushAttribute("fontSize", pixels(size));
        out.pushText(label);
        out.CloseElement();
    };
    auto vertex = [&](const Node* n) {
        const Point c = g.centre(n);
        // A size from the settings may be negative: the box is as wide either way.
        const int w = std::abs(g.widthOf(n)), h = std::abs(g.heightOf(n));
        element("node", {{"id", ids.vertex.at(n->id)}});
        element("data", {{"key", "d0"}});
        element("y:ShapeNode", {});
        // The geometry is centred on the vertex centre, where the routes end.
        element("y:Geometry", {{"x", pixels(c.x - w / 2.0)},
                               {"y", pixels(c.y - h / 2.0)},
                               {"width", pixels(w)},
                               {"height", pixels(h)}});
        out.CloseElement();
        element("y:Fill", {{"color", "#FFFF00"}, {"transparent", "false"}});
        out.CloseElement();
        element("y:BorderStyle", {{"color", "#000000"}, {"type", "line"}, {"width", "1.0"}});
        out.CloseElement();
        nodeLabel(n->label, n->labelSize);
        for (const std::string& more : n->moreLabels) nodeLabel(more, n->labelSize);
        element("y:Shape", {{"type", "roundrectangle"}});
        out.CloseElement();
        out.CloseElement();  // ShapeNode
        out.CloseElement();  // data
        data("d1", pixels(c.x));
        data("d2", pixels(c.y));
        out.CloseElement();  // node
    };
    // A group is a yEd group node around a graph of its own, its frame the members' frame. The
    // open graphs are kept on a stack of their own, so groups nest as deep as they like.
    const std::vector<Box> frames = g.groupFrames();
    auto graph = [&]() {
        std::vector<std::pair<int, size_t>> open{{0, 0}};  // a level of the nesting, its next item
        while (!open.empty()) {
            auto& [level, next] = open.back();
            if (next == nesting.items[level].size()) {
                if (level > 0) {
                    out.CloseElement();  // graph
                    out.CloseElement();  // node
                }
                open.pop_back();
                continue;
            }
            const ExportNesting::Item& item = nesting.items[level][next++];
            if (item.group < 0) {
                vertex(g.nodes.at(item.vertex).get());
                continue;
            }
            const Box& frame = frames[item.group];
            const bool empty = frame.x1 < frame.x0;
            const std::string& id = ids.group[item.group];
            element("node", {{"id", id}, {"yfiles.foldertype", "group"}});
            element("data", {{"key", "d0"}});
            element("y:ProxyAutoBoundsNode", {});
            element("y:Realizers", {{"active", "0"}});
            element("y:GroupNode", {});
            element("y:Geometry", {{"x", pixels(empty ? 0.0 : static_cast<double>(frame.x0))},
                                   {"y", pixels(empty ? 0.0 : static_cast<double>(frame.y0))},
                                   {"width", pixels(empty ? 0.0 : static_cast<double>(frame.x1 - frame.x0))},
                                   {"height", pixels(empty ? 0.0 : static_cast<double>(frame.y1 - frame.y0))}});
            out.CloseElement();
            element("y:Fill", {{"color", "#F5F5F5"}, {"transparent", "false"}});
            out.CloseElement();
            element("y:BorderStyle", {{"color", "#000000"}, {"type", "dashed"}, {"width", "1.0"}});
            out.CloseElement();
            text("y:NodeLabel", g.groups[item.group].label);
            element("y:Shape", {{"type", "roundrectangle"}});
            out.CloseElement();
            element("y:State", {{"closed", "false"}});
            out.CloseElement();
            out.CloseElement();  // GroupNode
            if (!g.groups[item.group].closedLabel.empty()) {
                // The group shown closed: a small box at the frame's corner with its own label.
                element("y:GroupNode", {});
                element("y:Geometry", {{"x", pixels(empty ? 0.0 : static_cast<double>(frame.x0))},
                                       {"y", pixels(empty ? 0.0 : static_cast<double>(frame.y0))},
                                       {"width", "80"},
                                       {"height", "40"}});
                out.CloseElement();
                text("y:NodeLabel", g.groups[item.group].closedLabel);
                element("y:State", {{"closed", "true"}});
                out.CloseElement();
                out.CloseElement();  // GroupNode
            }
            out.CloseElement();  // Realizers
            out.CloseElement();  // ProxyAutoBoundsNode
            out.CloseElement();  // data
            element("graph", {{"id", id + ":"}, {"edgedefault", "undirected"}});
            open.emplace_back(item.group + 1, 0);
        }
    };
    auto edge = [&](const std::string& id, const std::string& source, const std::string& target, const Edge* e,
                    bool directed, bool arrowAtSource, const std::string& label) {
        element("edge", {{"id", id}, {"source", source}, {"target", target}});
        if (directed) out.PushAttribute("directed", "true");
        element("data", {{"key", "d3"}});
        element("y:PolyLineEdge", {});
        if (e) {
            // The ports are where the route ends, from the vertex centres (orthogonal routes end
            // off them); the bends are the route's interior points.
            const Point s = g.centre(e->a), t = g.centre(e->b);
            const Point& from = e->points.empty() ? s : e->points.front().point;
            const Point& to = e->points.empty() ? t : e->points.back().point;
            element("y:Path", {{"sx", pixels(double(from.x) - s.x)},
                               {"sy", pixels(double(from.y) - s.y)},
                               {"tx", pixels(double(to.x) - t.x)},
                               {"ty", pixels(double(to.y) - t.y)}});
            if (e->points.size() > 2)
                for (auto it = std::next(e->points.begin()); it != std::prev(e->points.end()); ++it) {
                    element("y:Point", {{"x", pixels(it->point.x)}, {"y", pixels(it->point.y)}});
                    out.CloseElement();
                }
            out.CloseElement();  // Path
        }
        element("y:LineStyle", {{"color", "#000000"}, {"type", "line"}, {"width", "2.0"}});
        out.CloseElement();
        element("y:Arrows", {{"source", arrowAtSource ? "standard" : "none"}, {"target", directed ? "standard" : "none"}});
        out.CloseElement();
        text("y:EdgeLabel", label);
        element("y:BendStyle", {{"smoothed", "false"}});
        out.CloseElement();
        out.CloseElement();  // PolyLineEdge
        out.CloseElement();  // data
        out.CloseElement();  // edge
    };

    element("graph", {{"id", "G"}, {"edgedefault", "undirected"}});
    graph();
    // Edges and loops in id order, then the edges that end at a group (those whose ends are known).
    auto routed = g.edges.begin();
    auto loop = g.loops.begin();
    while (routed != g.edges.end() || loop != g.loops.end()) {
        const bool takeLoop = routed == g.edges.end() || (loop != g.loops.end() && loop->first < routed->first);
        const Edge* e = (takeLoop ? loop++ : routed++)->second.get();
        edge("e" + std::to_string(e->id), ids.vertex.at(e->a->id), ids.vertex.at(e->b->id), e, e->directed, e->arrowAtA, e->label);
    }
    for (size_t k = 0; k < g.groupEdges.size(); ++k) {
        const GroupEdge& ge = g.groupEdges[k];
        auto source = ids.ofName.find(ge.source), target = ids.ofName.find(ge.target);
        if (source != ids.ofName.end() && target != ids.ofName.end())
            edge("ge" + std::to_string(k), source->second, target->second, nullptr, ge.directed, ge.arrowAtSource,
                 ge.label);
    }
    out.CloseElement();  // graph
    out.CloseElement();  // graphml
    return std::string(out.CStr(), out.CStrSize() - 1);
}

bool SaveGraphMLFile(const Graph& g, const std::string& path, std::string* error) {
    const std::string text = WriteGraphML(g);
    return WriteFileAtomically(path, [&](FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
                               error);
}

}  // namespace kelvara
