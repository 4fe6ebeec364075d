// GraphML import (yEd geometry or plain x/y data) and export with routed bends, through tinyxml2.
#include "kelvara/graphml_file.h"

#include <tinyxml2.h>

#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "atomic_file.h"
#include "import_builder.h"
#include "kelvara/graph_file.h"

namespace kelvara {

using tinyxml2::XMLElement;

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

// The first element named `name` below `parent`, depth first, not entering nested graphs.
const XMLElement* findBelow(const XMLElement* parent, const char* name) {
    for (const XMLElement* c = parent->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (localName(c) == name) return c;
        if (localName(c) == "graph") continue;
        if (const XMLElement* f = findBelow(c, name)) return f;
    }
    return nullptr;
}

std::string syntaxError(tinyxml2::XMLError id) {
    switch (id) {
        case tinyxml2::XML_ERROR_EMPTY_DOCUMENT: return "the document is empty";
        case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT: return "XML syntax error: mismatched end tag";
        case tinyxml2::XML_ERROR_PARSING_ELEMENT: return "XML syntax error: malformed element";
        case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE: return "XML syntax error: malformed attribute";
        case tinyxml2::XML_ERROR_PARSING_TEXT: return "XML syntax error: malformed text";
        case tinyxml2::XML_ERROR_PARSING_CDATA: return "XML syntax error: malformed CDATA section";
        case tinyxml2::XML_ERROR_PARSING_COMMENT: return "XML syntax error: malformed comment";
        case tinyxml2::XML_ERROR_PARSING_DECLARATION: return "XML syntax error: malformed declaration";
        case tinyxml2::XML_ERROR_PARSING_UNKNOWN: return "XML syntax error: malformed markup";
        case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED: return "XML elements nested too deeply";
        default: return std::string("XML syntax error: ") + tinyxml2::XMLDocument::ErrorIDToName(id);
    }
}

std::string where(const XMLElement* e, const std::string& what) {
    return "line " + std::to_string(e->GetLineNum()) + ": " + what;
}

// Parses into a document, hands its vertices and edges to the builder, and builds the graph after
// the caller has let the document go.
class GraphMLReader {
public:
    GraphMLReader(const std::string& name, std::vector<std::string>* warnings) : build_(name, warnings) {}

    // The document keeps a copy of the text: the caller's may go once this returns.
    void parse(tinyxml2::XMLDocument& doc, const std::string& text) {
        if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
            build_.fail(doc.ErrorID() == tinyxml2::XML_ERROR_EMPTY_DOCUMENT ? ""
                                                                            : "line " + std::to_string(doc.ErrorLineNum()),
                        syntaxError(doc.ErrorID()));
    }

    void collect(const tinyxml2::XMLDocument& doc) {
        const XMLElement* root = doc.RootElement();
        if (!root || localName(root) != "graphml") build_.fail("", "the root element is not <graphml>");
        for (const XMLElement* key : children(root, "key")) {
            const char* id = key->Attribute("id");
            const char* attrName = key->Attribute("attr.name");
            const char* forWhat = key->Attribute("for");
            if (id && attrName && (!forWhat || std::string(forWhat) == "node" || std::string(forWhat) == "all"))
                nodeKeys_[id] = attrName;
        }
        auto graphs = children(root, "graph");
        if (graphs.empty()) build_.fail("", "no <graph> element");
        if (graphs.size() > 1)
            build_.warn("line " + std::to_string(graphs[1]->GetLineNum()),
                        "the file holds " + std::to_string(graphs.size()) + " graphs; only the first is read");
        collect(graphs.front());
        for (const XMLElement* n : nodes_) placeVertex(n);
        for (const XMLElement* e : edges_) addEdge(e);
        nodeKeys_ = {};
        ids_ = {};
        groups_ = {};
        nodes_ = {};
        edges_ = {};
        vertexOf_ = {};
    }

    std::unique_ptr<Graph> finish() { return build_.finish(); }

private:
    // Nodes and edges in document order; a node holding a graph of its own is a group, not a vertex.
    void collect(const XMLElement* graph) {
        for (const XMLElement* c = graph->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const std::string kind = localName(c);
            if (kind == "edge") {
                edges_.push_back(c);
            } else if (kind == "node") {
                const char* id = c->Attribute("id");
                if (!id) build_.fail(where(c, "node"), "no id");
                if (!ids_.insert(id).second) build_.fail(where(c, "node '" + std::string(id) + "'"), "duplicate node id");
                auto nested = children(c, "graph");
                if (nested.empty()) {
                    nodes_.push_back(c);
                } else {
                    groups_.insert(id);
                    for (const XMLElement* g : nested) collect(g);
                }
            }
        }
    }

    double number(const XMLElement* e, const char* attr, const std::string& place) {
        const char* v = e->Attribute(attr);
        if (!v) build_.fail(place, std::string("<") + e->Name() + "> has no " + attr);
        double d;
        if (!ParseNumber(v, &d)) build_.fail(place, std::string(attr) + " \"" + v + "\" is not a number");
        return d;
    }

    void placeVertex(const XMLElement* n) {
        const std::string id = n->Attribute("id");
        const std::string place = where(n, "node '" + id + "'");
        double cx, cy;
        if (const XMLElement* geo = findBelow(n, "Geometry")) {
            double x = number(geo, "x", place), y = number(geo, "y", place);
            double w = number(geo, "width", place), h = number(geo, "height", place);
            cx = 10.0 * x + 5.0 * w;
            cy = 10.0 * y + 5.0 * h;
        } else {
            std::map<std::string, double> data;
            for (const XMLElement* d : children(n, "data")) {
                const char* key = d->Attribute("key");
                auto k = key ? nodeKeys_.find(key) : nodeKeys_.end();
                if (k == nodeKeys_.end() || (k->second != "x" && k->second != "y")) continue;
                const char* text = d->GetText();
                double v;
                if (!text || !ParseNumber(text, &v))
                    build_.fail(place, k->second + " \"" + (text ? text : "") + "\" is not a number");
                data[k->second] = v;
            }
            if (data.size() != 2) build_.fail(place, "no position (a yEd Geometry, or x and y data)");
            cx = 10.0 * data["x"];
            cy = 10.0 * data["y"];
        }
        vertexOf_[id] = build_.addVertexCentredAt(cx, cy, place);
    }

    void addEdge(const XMLElement* e) {
        const char* id = e->Attribute("id");
        std::string place = where(e, id ? "edge '" + std::string(id) + "'" : "edge");
        int ends[2];
        const char* attrs[2] = {"source", "target"};
        for (int k = 0; k < 2; ++k) {
            const char* ref = e->Attribute(attrs[k]);
            if (!ref) build_.fail(place, std::string("no ") + attrs[k]);
            if (groups_.count(ref)) {
                build_.warn(place, std::string("joins the group '") + ref + "', skipped");
                return;
            }
            auto v = vertexOf_.find(ref);
            if (v == vertexOf_.end()) build_.fail(place, std::string(attrs[k]) + ": no node '" + ref + "'");
            ends[k] = v->second;
        }
        const int edge = build_.addEdge(ends[0], ends[1], [&] { return place; });
        if (edge < 0) return;
        if (const XMLElement* path = findBelow(e, "Path")) {
            for (const XMLElement* p : children(path, "Point")) {
                const std::string pp = place + ": " + where(p, "bend");
                build_.addBend(edge, 10.0 * number(p, "x", pp), 10.0 * number(p, "y", pp), pp);
            }
            build_.endRoute(edge);
        }
    }

    ImportBuilder build_;
    std::map<std::string, std::string> nodeKeys_;  // data key id -> attr.name
    std::set<std::string> ids_, groups_;
    std::vector<const XMLElement*> nodes_, edges_;
    std::unordered_map<std::string, int> vertexOf_;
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
                                   std::vector<std::string>* warnings) {
    GraphMLReader reader(name, warnings);
    {
        tinyxml2::XMLDocument doc;
        reader.parse(doc, text);
        reader.collect(doc);
    }
    return reader.finish();
}

std::unique_ptr<Graph> LoadGraphMLFile(const std::string& path, std::vector<std::string>* warnings) {
    GraphMLReader reader(path, warnings);
    {
        tinyxml2::XMLDocument doc;
        reader.parse(doc, ReadTextFile(path));  // the text goes as soon as the document holds it
        reader.collect(doc);
    }
    return reader.finish();
}

std::string WriteGraphML(const Graph& g) {
    const Sett& s = g.settings;
    tinyxml2::XMLPrinter out;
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
        for (const auto& a : attrs) out.PushAttribute(a.first, a.second.c_str());
    };
    auto data = [&](const char* keyId, const std::string& text) {
        element("data", {{"key", keyId}});
        out.PushText(text.c_str());
        out.CloseElement();
    };

    element("graph", {{"id", "G"}, {"edgedefault", "undirected"}});
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        const Point c = g.centre(n);
        element("node", {{"id", "n" + std::to_string(n->id)}});
        element("data", {{"key", "d0"}});
        element("y:ShapeNode", {});
        // The geometry is centred on the vertex centre, where the routes end.
        element("y:Geometry", {{"x", pixels(c.x - s.width / 2.0)},
                               {"y", pixels(c.y - s.height / 2.0)},
                               {"width", pixels(s.width)},
                               {"height", pixels(s.height)}});
        out.CloseElement();
        element("y:Fill", {{"color", "#FFFF00"}, {"transparent", "false"}});
        out.CloseElement();
        element("y:BorderStyle", {{"color", "#000000"}, {"type", "line"}, {"width", "1.0"}});
        out.CloseElement();
        element("y:NodeLabel", {});
        out.PushText(n->id);
        out.CloseElement();
        element("y:Shape", {{"type", "roundrectangle"}});
        out.CloseElement();
        out.CloseElement();  // ShapeNode
        out.CloseElement();  // data
        data("d1", pixels(c.x));
        data("d2", pixels(c.y));
        out.CloseElement();  // node
    }
    for (const auto& kv : g.edges) {
        const Edge* e = kv.second.get();
        element("edge", {{"id", "e" + std::to_string(e->id)},
                         {"source", "n" + std::to_string(e->a->id)},
                         {"target", "n" + std::to_string(e->b->id)}});
        element("data", {{"key", "d3"}});
        element("y:PolyLineEdge", {});
        // Ports at the vertex centres; the bends are the route's interior points.
        element("y:Path", {{"sx", "0"}, {"sy", "0"}, {"tx", "0"}, {"ty", "0"}});
        if (e->points.size() > 2)
            for (auto it = std::next(e->points.begin()); it != std::prev(e->points.end()); ++it) {
                element("y:Point", {{"x", pixels(it->point.x)}, {"y", pixels(it->point.y)}});
                out.CloseElement();
            }
        out.CloseElement();  // Path
        element("y:LineStyle", {{"color", "#000000"}, {"type", "line"}, {"width", "2.0"}});
        out.CloseElement();
        element("y:Arrows", {{"source", "none"}, {"target", "none"}});
        out.CloseElement();
        element("y:BendStyle", {{"smoothed", "false"}});
        out.CloseElement();
        out.CloseElement();  // PolyLineEdge
        out.CloseElement();  // data
        out.CloseElement();  // edge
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
