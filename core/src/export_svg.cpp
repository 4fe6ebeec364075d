// SVG export (ExportGraph): four layers built with TinyXML and written atomically.
#include <string>
#include <tinyxml.h>

#include "atomic_file.h"
#include "printable_line.h"
#include "kelvara/graph.h"

namespace kelvara {

namespace {
const char* const kVertexColour = "fill:#ffff00;stroke:#000000;stroke-width:1";
const char* const kVertexGrey = "fill:#a0a0a0;stroke:#000000;stroke-width:1";
const char* const kArea = "fill:#e2e2e2;stroke:#000000;stroke-width:1";
const char* const kGroup = "fill:#ecf0f8;stroke:#6e7896;stroke-width:1";
const char* const kLabel = "font-family:sans-serif;font-size:12px;text-anchor:middle;dominant-baseline:central";
const char* const kEdge =
    "fill:none;stroke:#000000;stroke-width:2;stroke-linecap:butt;stroke-linejoin:miter;stroke-miterlimit:4;"
    "stroke-opacity:1;stroke-dasharray:none";

std::string num(int v) { return std::to_string(v / 10); }  // integer division truncates toward zero

// A label centred at (cx, cy), model units, shortened to about `width`: a character of the sans
// font is taken as 0.6 of the text's height wide.
TiXmlElement* textAt(int cx, int cy, int width, const std::string& utf8) {
    const double size = kLabelSize / 10.0;
    auto estimate = [size](const std::string& t) {
        double chars = 0;
        for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
        return chars * 0.6 * size;
    };
    auto* t = new TiXmlElement("text");
    t->SetAttribute("x", num(cx).c_str());
    t->SetAttribute("y", num(cy).c_str());
    t->SetAttribute("style", kLabel);
    t->LinkEndChild(new TiXmlText(FitText(XmlText(utf8), width / 10.0 - size / 2, estimate).c_str()));
    return t;
}

TiXmlElement* layer(const char* id, const char* style) {
    auto* g = new TiXmlElement("g");
    g->SetAttribute("id", id);
    g->SetAttribute("style", style);
    return g;
}
}  // namespace

static void buildGroups(const Graph& g, TiXmlElement* root);

static void buildSvg(const Graph& g, TiXmlDocument& doc) {
    const Sett& s = g.settings;
    const char* vertexStyle = s.farebnyExport ? kVertexColour : kVertexGrey;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "no"));
    auto* root = new TiXmlElement("svg");
    root->SetAttribute("width", "600");
    root->SetAttribute("height", "600");
    root->SetAttribute("version", "1.1");
    root->SetAttribute("xmlns", "http://www.w3.org/2000/svg");
    doc.LinkEndChild(root);
    if (!g.groups.empty()) buildGroups(g, root);
    if (s.zhluky) {
        TiXmlElement* l = layer("Zhluky", "display:inline");
        for (const auto& kv : g.zhluks) {
            std::string pts;
            for (const Point& p : kv.second->OkrajKonvex) pts += num(p.x) + "," + num(p.y) + " ";
            auto* poly = new TiXmlElement("polygon");
            poly->SetAttribute("style", kArea);
            poly->SetAttribute("points", pts.c_str());
            l->LinkEndChild(poly);
        }
        root->LinkEndChild(l);
    }
    if (s.okraje) {
        TiXmlElement* l = layer("Okraje", "display:inline");
        for (const auto& kv : g.nodes) {
            const Node* n = kv.second.get();
            if (n->inZhluk != -1) continue;
            auto* r = new TiXmlElement("rect");
            r->SetAttribute("style", kArea);
            r->SetAttribute("width", num(g.widthOf(n) + 2 * s.okrajE).c_str());
            r->SetAttribute("height", num(g.heightOf(n) + 2 * s.okrajE).c_str());
            r->SetAttribute("x", num(n->x - s.okrajE).c_str());
            r->SetAttribute("y", num(n->y - s.okrajE).c_str());
            l->LinkEndChild(r);
        }
        root->LinkEndChild(l);
    }
    TiXmlElement* hrany = layer("Hrany", "display:inline");
    auto edgePath = [&](const Edge* e) {
        std::string d = "M ";
        for (const VPoint& p : e->points) d += num(p.point.x) + "," + num(p.point.y) + " ";
        auto* path = new TiXmlElement("path");
        path->SetAttribute("style", kEdge);
        path->SetAttribute("d", d.c_str());
        path->SetAttribute("id", std::to_string(e->id).c_str());
        hrany->LinkEndChild(path);
        Point tip, from, left, right;
        if (e->directed && g.ArrowTip(e, tip, from)) {
            ArrowSides(tip, from, kArrowLength, left, right);
            auto* arrow = new TiXmlElement("path");
            arrow->SetAttribute("style", kEdge);
            arrow->SetAttribute("d", ("M " + num(left.x) + "," + num(left.y) + " " + num(tip.x) + "," + num(tip.y) +
                                      " " + num(right.x) + "," + num(right.y))
                                         .c_str());
            hrany->LinkEndChild(arrow);
        }
    };
    for (const auto& kv : g.edges) edgePath(kv.second.get());
    for (const auto& kv : g.loops) edgePath(kv.second.get());
    root->LinkEndChild(hrany);
    TiXmlElement* vrcholy = layer("Vrcholy", vertexStyle);
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        auto* r = new TiXmlElement("rect");
        r->SetAttribute("style", vertexStyle);
        r->SetAttribute("width", num(g.widthOf(n)).c_str());
        r->SetAttribute("height", num(g.heightOf(n)).c_str());
        r->SetAttribute("x", num(n->x).c_str());
        r->SetAttribute("y", num(n->y).c_str());
        r->SetAttribute("rx", num(s.rx).c_str());
        r->SetAttribute("ry", num(s.rx).c_str());
        r->SetAttribute("id", std::to_string(n->id).c_str());
        vrcholy->LinkEndChild(r);
    }
    root->LinkEndChild(vrcholy);
    TiXmlElement* labels = nullptr;
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        if (n->label.empty()) continue;
        if (!labels) labels = layer("Popisy", "display:inline");
        labels->LinkEndChild(
            textAt(n->x + g.widthOf(n) / 2, n->y + g.heightOf(n) / 2, g.widthOf(n), n->label));
    }
    for (const auto& [e, b] : g.EdgeLabelBoxes()) {
        if (!labels) labels = layer("Popisy", "display:inline");
        labels->LinkEndChild(textAt(static_cast<int>((b.x0 + b.x1) / 2), static_cast<int>((b.y0 + b.y1) / 2),
                                    static_cast<int>(b.x1 - b.x0), e->label));
    }
    if (labels) root->LinkEndChild(labels);
}

// Groups go first, behind everything else: a frame with its title in the band on top.
static void buildGroups(const Graph& g, TiXmlElement* root) {
    TiXmlElement* l = layer("Skupiny", "display:inline");
    const std::vector<Box> frames = g.groupFrames();
    for (size_t i = 0; i < g.groups.size(); ++i) {
        const Box& f = frames[i];
        if (f.x1 < f.x0) continue;
        auto* r = new TiXmlElement("rect");
        r->SetAttribute("style", kGroup);
        r->SetAttribute("width", num(static_cast<int>(f.x1 - f.x0)).c_str());
        r->SetAttribute("height", num(static_cast<int>(f.y1 - f.y0)).c_str());
        r->SetAttribute("x", num(static_cast<int>(f.x0)).c_str());
        r->SetAttribute("y", num(static_cast<int>(f.y0)).c_str());
        r->SetAttribute("id", XmlText(g.groups[i].name).c_str());
        l->LinkEndChild(r);
        const std::string& title = g.groups[i].label.empty() ? g.groups[i].name : g.groups[i].label;
        l->LinkEndChild(textAt(static_cast<int>((f.x0 + f.x1) / 2), static_cast<int>(f.y0 + kGroupTitle / 2),
                               static_cast<int>(f.x1 - f.x0), title));
    }
    root->LinkEndChild(l);
}

bool Graph::ExportGraph(TiXmlDocument doc) const {
    std::string path = doc.Value() ? doc.Value() : "";
    buildSvg(*this, doc);
    return WriteFileAtomically(path, [&](FILE* f) { return doc.SaveFile(f); }, nullptr);
}

bool Graph::ExportGraph(const std::string& path, std::string* error) const {
    TiXmlDocument doc(path.c_str());
    buildSvg(*this, doc);
    return WriteFileAtomically(path, [&](FILE* f) { return doc.SaveFile(f); }, error);
}

}  // namespace kelvara
