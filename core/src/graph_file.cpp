// Graph file reading and writing (JSON), and setting overrides by name.
#include "kelvara/graph_file.h"

#include "atomic_file.h"
#include "printable_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace kelvara {

using nlohmann::json;

namespace {

// This is the default magnitude bound for vertex coordinates and the upper bound for sizes. Frames
// and route points use kRouteLimit instead.
const long long kCoordLimit = kVertexLimit;

// The kind picks which member pointer of Field is used; the others are null. Style has no pointer
// and is parsed by ParseRouteStyle.
enum class Kind { Int, Float, Bool, Style };
struct Field {
    Kind kind;
    int Sett::*i;
    float Sett::*f;
    bool Sett::*b;
};

// Every setting but errout, in the record's order.
const std::vector<std::pair<std::string, Field>>& fields() {
    // The table is built once, on first use. WriteGraph writes the settings in this order, and
    // findField searches it from the top.
    static const std::vector<std::pair<std::string, Field>> f = {
        {"okrajE", {Kind::Int, &Sett::okrajE, nullptr, nullptr}},
        {"margin", {Kind::Int, &Sett::margin, nullptr, nullptr}},
        {"Kd", {Kind::Float, nullptr, &Sett::Kd, nullptr}},
        {"Ku", {Kind::Float, nullptr, &Sett::Ku, nullptr}},
        {"Kz", {Kind::Float, nullptr, &Sett::Kz, nullptr}},
        {"Ke", {Kind::Float, nullptr, &Sett::Ke, nullptr}},
        {"width", {Kind::Int, &Sett::width, nullptr, nullptr}},
        {"height", {Kind::Int, &Sett::height, nullptr, nullptr}},
        {"rx", {Kind::Int, &Sett::rx, nullptr, nullptr}},
        {"posunx", {Kind::Int, &Sett::posunx, nullptr, nullptr}},
        {"posuny", {Kind::Int, &Sett::posuny, nullptr, nullptr}},
        {"zoom", {Kind::Float, nullptr, &Sett::zoom, nullptr}},
        {"zfactor", {Kind::Float, nullptr, &Sett::zfactor, nullptr}},
        {"okraje", {Kind::Bool, nullptr, nullptr, &Sett::okraje}},
        {"zhluky", {Kind::Bool, nullptr, nullptr, &Sett::zhluky}},
        {"farebnyExport", {Kind::Bool, nullptr, nullptr, &Sett::farebnyExport}},
        {"simple", {Kind::Bool, nullptr, nullptr, &Sett::simple}},
        {"visi", {Kind::Bool, nullptr, nullptr, &Sett::visi}},
        {"maxkol", {Kind::Int, &Sett::maxkol, nullptr, nullptr}},
        {"infinity", {Kind::Float, nullptr, &Sett::infinity, nullptr}},
        {"outmargin", {Kind::Int, &Sett::outmargin, nullptr, nullptr}},
        {"ibapriama", {Kind::Bool, nullptr, nullptr, &Sett::ibapriama}},
        {"maz", {Kind::Bool, nullptr, nullptr, &Sett::maz}},
        {"sh1", {Kind::Bool, nullptr, nullptr, &Sett::sh1}},
        {"okno", {Kind::Bool, nullptr, nullptr, &Sett::okno}},
        {"style", {Kind::Style, nullptr, nullptr, nullptr}},  // written only when not "polyline"
    };
    return f;
}

// This is a linear search over the table. An unknown name gives null, which each caller turns into
// its own error.
const Field* findField(const std::string& name) {
    for (const auto& kv : fields())
        if (kv.first == name) return &kv.second;
    return nullptr;
}

// An integer JSON value as long long; unsigned values beyond 2^40 become 2^40 (out of every range here).
long long integerOf(const json& v) {
    // nlohmann stores non-negative integers as unsigned, so 5 takes this branch and stays 5. An
    // unsigned value above the long long range would wrap in the cast, so it is capped first. For
    // example, 18446744073709551615 becomes 1099511627776 and is then rejected by the caller's
    // range check.
    if (v.is_number_unsigned())
        return static_cast<long long>(std::min<unsigned long long>(v.get<unsigned long long>(), 1ULL << 40));
    return v.get<long long>();
}

// The file's own text (keys, nlohmann's last token read) may be long or hold control characters.
[[noreturn]] void fail(const std::string& name, const std::string& what) {
    // Every reading error ends here as one GraphFileError of the form "name: message".
    throw GraphFileError(PrintableLine(name, 4096) + ": " + PrintableLine(what));
}

// The value's JSON type and range are checked for the field's kind, and the value is stored
// through the member pointer. ClampSettings then runs over the whole record, so an accepted value
// can still be adjusted there.
void applyJson(Sett& s, const Field& f, const json& v, const std::string& name, const std::string& path) {
    switch (f.kind) {
        case Kind::Int:
            if (!v.is_number_integer()) fail(name, path + ": expected an integer");
            {
                long long x = integerOf(v);
                // For example, 3000000000 fails here, while -5 is stored.
                if (x < INT32_MIN || x > INT32_MAX) fail(name, path + ": integer out of range");
                s.*(f.i) = static_cast<int>(x);
            }
            break;
        case Kind::Float:
            if (!v.is_number()) fail(name, path + ": expected a number");
            {
                double d = v.get<double>();
                // The check stops a finite double from overflowing to infinity when it is narrowed
                // to float. For example, 1e39 fails and 2.5 is stored.
                if (!std::isfinite(d) || std::fabs(d) > 3.4e38) fail(name, path + ": number out of range");
                s.*(f.f) = static_cast<float>(d);
            }
            break;
        case Kind::Bool:
            if (!v.is_boolean()) fail(name, path + ": expected true or false");
            s.*(f.b) = v.get<bool>();
            break;
        case Kind::Style:
            if (!v.is_string() || !ParseRouteStyle(v.get<std::string>(), s.style))
                fail(name, path + ": expected \"polyline\" or \"orthogonal\"");
            break;
    }
    ClampSettings(s);
}

// The value is checked to be an integer and to lie within plus or minus limit. The return as int
// relies on limit fitting in int.
int coordinate(const json& v, const std::string& name, const std::string& path, long long limit = kCoordLimit) {
    if (!v.is_number_integer()) fail(name, path + ": expected an integer coordinate");
    long long x = integerOf(v);
    if (x < -limit || x > limit)
        fail(name, path + ": coordinate out of range (at most " + std::to_string(limit) + " in magnitude)");
    return static_cast<int>(x);
}

// It returns a reference into obj. A missing key fails with a path such as "vertices[3].x:
// missing".
const json& member(const json& obj, const char* key, const std::string& name, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) fail(name, path + "." + key + ": missing");
    return *it;
}

// Zero and negative sizes are rejected, so every stored size is at least 1.
int size(const json& v, const std::string& name, const std::string& path) {
    if (!v.is_number_integer()) fail(name, path + ": expected an integer size");
    long long x = integerOf(v);
    if (x < 1 || x > kCoordLimit) fail(name, path + ": size out of range (1 to 10000000)");
    return static_cast<int>(x);
}

// An optional text member; empty when absent.
std::string optionalText(const json& obj, const char* key, const std::string& name, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::string();
    if (!it->is_string()) fail(name, path + "." + key + ": expected a string");
    return it->get<std::string>();
}

// An optional true or false member; false when absent.
bool optionalFlag(const json& obj, const char* key, const std::string& name, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    if (!it->is_boolean()) fail(name, path + "." + key + ": expected true or false");
    return it->get<bool>();
}

// Groups: frames around vertices given by index, a parent given by the index of an earlier group;
// and the edges that end at a group, kept by the names of their ends.
void readGroups(const json& doc, Graph& g, const std::string& name) {
    // Groups can only be read after the vertices, because members are checked against
    // g.nodes.size().
    if (auto it = doc.find("groups"); it != doc.end()) {
        if (!it->is_array()) fail(name, "groups: expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& j = (*it)[i];
            const std::string path = "groups[" + std::to_string(i) + "]";
            if (!j.is_object()) fail(name, path + ": expected an object");
            Group gr;
            gr.name = optionalText(j, "name", name, path);
            gr.label = optionalText(j, "label", name, path);
            gr.closedLabel = optionalText(j, "closedLabel", name, path);
            if (auto p = j.find("parent"); p != j.end()) {
                // A parent must be -1 or an earlier index, so parents come before children and no
                // cycle can form. For example, group 2 may take -1, 0 or 1, but 2 fails.
                if (!p->is_number_integer() || integerOf(*p) < -1 || integerOf(*p) >= static_cast<long long>(i))
                    fail(name, path + ".parent: expected the index of an earlier group, or -1");
                gr.parent = static_cast<int>(integerOf(*p));
            }
            if (auto m = j.find("members"); m != j.end()) {
                if (!m->is_array()) fail(name, path + ".members: expected an array of vertex indices");
                for (const json& k : *m) {
                    if (!k.is_number_integer() || integerOf(k) < 0 || integerOf(k) >= static_cast<long long>(g.nodes.size()))
                        fail(name, path + ".members: no such vertex");
                    gr.members.push_back(static_cast<int>(integerOf(k)));
                }
            }
            if (auto f = j.find("frame"); f != j.end()) {
                // As laid out: [x0, y0, x1, y1], the corners of a box that may be empty of members.
                if (!f->is_array() || f->size() != 4) fail(name, path + ".frame: expected [x0, y0, x1, y1]");
                long long c[4];
                for (int k = 0; k < 4; ++k)
                    c[k] = coordinate((*f)[k], name, path + ".frame[" + std::to_string(k) + "]", kRouteLimit);
                // Equal corners are allowed, giving a box that is a line or a point.
                if (c[2] < c[0] || c[3] < c[1]) fail(name, path + ".frame: the second corner lies before the first");
                gr.frame = Box{c[0], c[1], c[2], c[3]};
            }
            g.groups.push_back(std::move(gr));
        }
    }
    if (auto it = doc.find("groupEdges"); it != doc.end()) {
        if (!it->is_array()) fail(name, "groupEdges: expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& j = (*it)[i];
            const std::string path = "groupEdges[" + std::to_string(i) + "]";
            if (!j.is_object()) fail(name, path + ": expected an object");
            // The ends are kept as text and are not checked against any vertex or group name. A
            // missing source or target becomes empty.
            g.groupEdges.push_back(GroupEdge{optionalText(j, "source", name, path), optionalText(j, "target", name, path),
                                             optionalText(j, "label", name, path), optionalFlag(j, "directed", name, path),
                                             optionalFlag(j, "arrowAtSource", name, path)});
        }
    }
}

// This cuts the bracketed exception id off nlohmann's message, up to the first "] ", so only the
// readable part goes into the error.
std::string stripPrefix(const std::string& what) {
    auto pos = what.find("] ");
    return pos == std::string::npos ? what : what.substr(pos + 2);
}

}  // namespace

// The box runs from the vertex position to the position plus its width and height, with the border
// included. min and max keep the test right even if a size were negative. long long keeps the sums
// from overflowing. For example, a vertex at (10,20) of size 30×40 contains x in 10..40 and y in
// 20..60.
bool InVertexBox(const Graph& g, const Node* v, Point p) {
    const long long x0 = v->x, x1 = x0 + g.widthOf(v), y0 = v->y, y1 = y0 + g.heightOf(v);
    return std::min(x0, x1) <= p.x && p.x <= std::max(x0, x1) && std::min(y0, y1) <= p.y && p.y <= std::max(y0, y1);
}

// Booleans accept the bare words true and false. A style takes the raw text as a string, so it
// needs no quotes. Every other kind is parsed as JSON, so "5" gives an integer, and a boolean
// given "1" fails in applyJson as a number.
void SetSetting(Sett& s, const std::string& name, const std::string& value) {
    const Field* f = findField(name);
    if (!f) throw GraphFileError("unknown setting '" + name + "'");
    json v;
    if (f->kind == Kind::Bool && (value == "true" || value == "false")) {
        v = value == "true";
    } else if (f->kind == Kind::Style) {
        v = value;
    } else {
        try {
            v = json::parse(value);
        } catch (const json::exception&) {
            throw GraphFileError("setting " + name + ": '" + value + "' is not a valid value");
        }
    }
    applyJson(s, *f, v, "setting " + name, "value '" + value + "'");
}

// The steps run in order: parse, settings, vertices (required), groups (which need the vertices),
// then edges (optional). Any error throws, and the partly built graph is freed with its
// unique_ptr.
std::unique_ptr<Graph> ReadGraph(const std::string& text, const std::string& name) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {  // syntax errors, and numbers beyond what JSON values hold
        fail(name, stripPrefix(e.what()));
    }
    if (!doc.is_object()) fail(name, "the document must be a JSON object");
    auto g = std::make_unique<Graph>();

    if (auto it = doc.find("settings"); it != doc.end()) {
        if (!it->is_object()) fail(name, "settings: expected an object");
        for (auto& kv : it->items()) {
            // errout is written by WriteGraph but is skipped when read, so it never comes back
            // from a file.
            if (kv.key() == "errout") continue;
            const Field* f = findField(kv.key());
            if (!f) fail(name, "settings." + kv.key() + ": unknown setting");
            applyJson(g->settings, *f, kv.value(), name, "settings." + kv.key());
        }
    }

    const json& vertices = member(doc, "vertices", name, "document");
    if (!vertices.is_array()) fail(name, "vertices: expected an array");
    for (size_t i = 0; i < vertices.size(); ++i) {
        const json& v = vertices[i];
        std::string path = "vertices[" + std::to_string(i) + "]";
        if (!v.is_object()) fail(name, path + ": expected an object");
        // Edges and group members refer to vertices by their position in this array. A vertex's
        // own "id" and "inZhluk" in the file are not read.
        int x = coordinate(member(v, "x", name, path), name, path + ".x");
        int y = coordinate(member(v, "y", name, path), name, path + ".y");
        // Width and height must both appear or both be absent. With both, the sized AddVAt is
        // used; with neither, the plain one.
        const bool sized = v.contains("width") || v.contains("height");
        if (sized && !(v.contains("width") && v.contains("height")))
            fail(name, path + ": width and height go together");
        Node* n = sized ? g->AddVAt(x, y, size(v["width"], name, path + ".width"), size(v["height"], name, path + ".height"))
                        : g->AddVAt(x, y);
        n->name = optionalText(v, "name", name, path);
        n->label = optionalText(v, "label", name, path);
        if (auto m = v.find("moreLabels"); m != v.end()) {
            if (!m->is_array()) fail(name, path + ".moreLabels: expected an array of strings");
            for (const json& t : *m) {
                if (!t.is_string()) fail(name, path + ".moreLabels: expected an array of strings");
                n->moreLabels.push_back(t.get<std::string>());
            }
        }
        if (auto ls = v.find("labelSize"); ls != v.end()) n->labelSize = size(*ls, name, path + ".labelSize");
    }
    readGroups(doc, *g, name);

    auto eit = doc.find("edges");
    if (eit != doc.end()) {
        const json& edges = *eit;
        if (!edges.is_array()) fail(name, "edges: expected an array");
        // The default id is the edge's position, so an explicit id can clash with a later default.
        // For example, edge 0 with id 1 followed by edge 1 with no id fails as a duplicate of 1.
        std::set<int> ids;
        int maxId = -1;
        const int n = static_cast<int>(vertices.size());
        for (size_t i = 0; i < edges.size(); ++i) {
            const json& e = edges[i];
            std::string path = "edges[" + std::to_string(i) + "]";
            if (!e.is_object()) fail(name, path + ": expected an object");
            int ends[2];
            const char* keys[2] = {"a", "b"};
            for (int k = 0; k < 2; ++k) {
                const json& v = member(e, keys[k], name, path);
                if (!v.is_number_integer()) fail(name, path + "." + keys[k] + ": expected a vertex index");
                long long idx = integerOf(v);
                if (idx < 0 || idx >= n)
                    fail(name, path + "." + keys[k] + ": no vertex " + std::to_string(idx) + " (the file has " +
                                   std::to_string(n) + ")");
                ends[k] = static_cast<int>(idx);
            }
            int id = static_cast<int>(i);
            if (auto idIt = e.find("id"); idIt != e.end()) {
                if (!idIt->is_number_integer()) fail(name, path + ".id: expected an integer");
                long long v = integerOf(*idIt);
                // INT32_MAX itself is excluded, so maxId + 1 below cannot overflow.
                if (v < 0 || v >= INT32_MAX) fail(name, path + ".id: out of range");
                id = static_cast<int>(v);
            }
            if (!ids.insert(id).second) fail(name, path + ".id: duplicate edge id " + std::to_string(id));
            maxId = std::max(maxId, id);

            const bool directed = optionalFlag(e, "directed", name, path);
            const bool arrowAtA = optionalFlag(e, "arrowAtA", name, path);
            const std::string label = optionalText(e, "label", name, path);
            // The type of a loop's points is checked, but the points are then discarded. maxeid is
            // set to this edge's id just before AddFileEdge, and it is reset after the loop over
            // all edges.
            if (ends[0] == ends[1]) {
                // A loop's points follow from its vertex: they are placed anew, not read.
                if (auto pit = e.find("points"); pit != e.end() && !pit->is_array())
                    fail(name, path + ".points: expected an array of [x, y]");
                g->maxeid = id;
                Edge* loop = g->AddFileEdge(g->nodeById(ends[0]), g->nodeById(ends[0]));
                loop->directed = directed;
                loop->arrowAtA = arrowAtA;
                loop->label = label;
                continue;
            }
            // An edge that is not a loop is built here. Both ends start at their vertex centres,
            // and points from the file may move them.
            auto edge = std::make_unique<Edge>();
            edge->id = id;
            edge->a = g->nodeById(ends[0]);
            edge->b = g->nodeById(ends[1]);
            VPoint start, end;
            start.point = g->centre(edge->a);
            start.a = edge->a;
            end.point = g->centre(edge->b);
            end.a = edge->b;
            std::vector<VPoint> interior;
            if (auto pit = e.find("points"); pit != e.end()) {
                if (!pit->is_array()) fail(name, path + ".points: expected an array of [x, y]");
                // The first and last points are the ends, so exactly two points give a route with
                // no interior points.
                if (pit->size() < 2) fail(name, path + ".points: a polyline needs at least two points");
                for (size_t k = 0; k < pit->size(); ++k) {
                    const json& p = (*pit)[k];
                    std::string pp = path + ".points[" + std::to_string(k) + "]";
                    if (!p.is_array() || p.size() != 2) fail(name, pp + ": expected [x, y]");
                    const Point at(coordinate(p[0], name, pp + "[0]", kRouteLimit),
                                   coordinate(p[1], name, pp + "[1]", kRouteLimit));
                    // An end stays where the route put it while it lies in its vertex (orthogonal
                    // routes end off the centre); elsewhere the vertex has moved, and the centre is taken.
                    if (k == 0) {
                        if (InVertexBox(*g, edge->a, at)) start.point = at;
                    } else if (k + 1 == pit->size()) {
                        if (InVertexBox(*g, edge->b, at)) end.point = at;
                    } else {
                        interior.push_back(freePoint(at));
                    }
                }
            }
            // The route always begins and ends with points tied to its vertices. Without "points"
            // it is the straight segment between the two centres.
            edge->points.push_back(start);
            edge->points.insert(edge->points.end(), interior.begin(), interior.end());
            edge->points.push_back(end);
            // The penality is computed once the route is complete.
            g->UpdatePenality(edge.get());
            edge->directed = directed;
            edge->arrowAtA = arrowAtA;
            edge->label = label;
            Edge* raw = edge.get();
            // Ids were checked for duplicates above, so this insert never replaces an edge.
            g->edges[raw->id] = std::move(edge);
        }
        // maxeid ends one past the largest id, loops included. With an empty array it becomes 0;
        // without "edges" it is left as it was.
        g->maxeid = maxId + 1;
    }
    return g;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The reason from errno is added to the error.
    if (!in) fail(path, std::string("cannot open: ") + std::strerror(errno));
    // One buffer of the file's size where it is known (not for a pipe): a large file is held once.
    std::string text;
    // The seek fails on a pipe, and the size is then unknown, so no space is reserved.
    if (in.seekg(0, std::ios::end)) {
        const std::streamoff size = in.tellg();
        if (size > 0) text.reserve(static_cast<size_t>(size));
        in.seekg(0);
    }
    // A failed seek leaves failbit set, which would stop every read below.
    in.clear();
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) text.append(buf, static_cast<size_t>(in.gcount()));
    // Only badbit means a real read error; reaching the end of the file is normal.
    if (in.bad()) fail(path, "cannot read the file");
    return text;
}

std::unique_ptr<Graph> LoadGraphFile(const std::string& path) { return ReadGraph(ReadTextFile(path), path); }

// Derived data is written too: penality, rr, the crossing count, clusters and quality. ReadGraph
// reads none of it back.
std::string WriteGraph(const Graph& g) {
    json doc = json::object();
    json settings = json::object();
    for (const auto& kv : fields()) {
        const Field& f = kv.second;
        switch (f.kind) {
            case Kind::Int: settings[kv.first] = g.settings.*(f.i); break;
            case Kind::Float: settings[kv.first] = static_cast<double>(g.settings.*(f.f)); break;
            case Kind::Bool: settings[kv.first] = g.settings.*(f.b); break;
            case Kind::Style:  // files of the default style stay as they were before styles
                if (g.settings.style != RouteStyle::Polyline) settings[kv.first] = RouteStyleName(g.settings.style);
                break;
        }
    }
    doc["settings"] = std::move(settings);
    json vertices = json::array();
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        json v = {{"id", n->id}, {"x", n->x}, {"y", n->y}, {"inZhluk", n->inZhluk}};
        // Both sizes are written together, which matches the reader's rule that width and height
        // go together.
        if (n->ownSize) v["width"] = n->width, v["height"] = n->height;
        if (!n->name.empty()) v["name"] = n->name;
        if (!n->label.empty()) v["label"] = n->label;
        if (!n->moreLabels.empty()) v["moreLabels"] = n->moreLabels;
        // labelSize is written only when positive, because the reader rejects values below 1.
        if (n->labelSize > 0) v["labelSize"] = n->labelSize;
        vertices.push_back(std::move(v));
    }
    doc["vertices"] = std::move(vertices);
    if (!g.groups.empty()) {
        json groups = json::array();
        for (const Group& gr : g.groups) {
            json j = {{"name", gr.name}, {"parent", gr.parent}, {"members", gr.members}};
            if (!gr.label.empty()) j["label"] = gr.label;
            if (!gr.closedLabel.empty()) j["closedLabel"] = gr.closedLabel;
            // A frame with x0 greater than x1 is left out. This matches the reader, which rejects
            // a second corner before the first.
            if (gr.frame.x0 <= gr.frame.x1) j["frame"] = {gr.frame.x0, gr.frame.y0, gr.frame.x1, gr.frame.y1};
            groups.push_back(std::move(j));
        }
        doc["groups"] = std::move(groups);
    }
    if (!g.groupEdges.empty()) {
        json ge = json::array();
        for (const GroupEdge& e : g.groupEdges) {
            json j = {{"source", e.source}, {"target", e.target}};
            if (!e.label.empty()) j["label"] = e.label;
            if (e.directed) j["directed"] = true;
            if (e.arrowAtSource) j["arrowAtSource"] = true;
            ge.push_back(std::move(j));
        }
        doc["groupEdges"] = std::move(ge);
    }
    // Loops share the edges' numbering and are listed with them, in id order.
    json edges = json::array();
    auto edge = g.edges.begin();
    auto loop = g.loops.begin();
    while (edge != g.edges.end() || loop != g.loops.end()) {
        // This merge takes a loop when the edges are used up or when the loop's key is smaller.
        // For example, edges {0,2} and loops {1} are written as 0, 1, 2.
        const bool takeLoop = edge == g.edges.end() || (loop != g.loops.end() && loop->first < edge->first);
        const Edge* e = (takeLoop ? loop++ : edge++)->second.get();
        json pts = json::array();
        for (const VPoint& p : e->points) pts.push_back({p.point.x, p.point.y});
        json j = {{"id", e->id},
                  {"a", e->a->id},
                  {"b", e->b->id},
                  {"points", std::move(pts)},
                  {"penality", static_cast<double>(e->penality)},
                  {"rr", e->rr},
                  {"crossings", e->ups.size()}};
        if (e->directed) j["directed"] = true;
        if (e->arrowAtA) j["arrowAtA"] = true;
        if (!e->label.empty()) j["label"] = e->label;
        edges.push_back(std::move(j));
    }
    doc["edges"] = std::move(edges);
    json clusters = json::array();
    for (const auto& kv : g.zhluks) {
        const Zhluk* z = kv.second.get();
        json members = json::array(), hull = json::array(), border = json::array();
        for (const Node* n : z->NDnodes) members.push_back(n->id);
        for (const Point& p : z->KonvexHull) hull.push_back({p.x, p.y});
        for (const Point& p : z->OkrajKonvex) border.push_back({p.x, p.y});
        clusters.push_back({{"id", z->id},
                            {"members", std::move(members)},
                            {"hull", std::move(hull)},
                            {"centroid", {z->centroid.x, z->centroid.y}},
                            {"border", std::move(border)}});
    }
    doc["clusters"] = std::move(clusters);
    // Quality is computed when the file is written.
    doc["quality"] = static_cast<double>(g.Quality());
    doc["errout"] = g.settings.errout;
    // The log stays with the session: its diagnostic text can be far larger than the graph.
    // Invalid UTF-8 in the texts is replaced rather than thrown.
    return doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

bool SaveGraphFile(const Graph& g, const std::string& path, std::string* error) {
    // The whole text is built before the file is touched, so an exception from WriteGraph leaves
    // the target as it was. The writer reports whether every byte went out.
    const std::string text = WriteGraph(g);
    return WriteFileAtomically(path, [&](FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
                               error);
}

}  // namespace kelvara
