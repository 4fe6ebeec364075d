// SVG export (ExportGraph): four layers built with TinyXML and written atomically.
#include <string>
#include <tinyxml.h>

#include "atomic_file.h"
#include "kelvara/graph.h"

namespace kelvara {

namespace {
const char* const kVertexColour = "fill:#ffff00;stroke:#000000;stroke-width:1";
const char* const kVertexGrey = "fill:#a0a0a0;stroke:#000000;stroke-width:1";
const char* const kArea = "fill:#e2e2e2;stroke:#000000;stroke-width:1";
const char* const kEdge =
    "fill:none;stroke:#000000;stroke-width:2;stroke-linecap:butt;stroke-linejoin:miter;stroke-miterlimit:4;"
    "stroke-opacity:1;stroke-dasharray:none";

std::string num(int v) { return std::to_string(v / 10); }  // integer division truncates toward zero

TiXmlElement* layer(const char* id, const char* style) {
    auto* g = new TiXmlElement("g");
    g->SetAttribute("id", id);
    g->SetAttribute("style", style);
    return g;
}
}  // namespace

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
            r->SetAttribute("width", num(s.width + 2 * s.okrajE).c_str());
            r->SetAttribute("height", num(s.height + 2 * s.okrajE).c_str());
            r->SetAttribute("x", num(n->x - s.okrajE).c_str());
            r->SetAttribute("y", num(n->y - s.okrajE).c_str());
            l->LinkEndChild(r);
        }
        root->LinkEndChild(l);
    }
    TiXmlElement* hrany = layer("Hrany", "display:inline");
    for (const auto& kv : g.edges) {
        std::string d = "M ";
        for (const VPoint& p : kv.second->points) d += num(p.point.x) + "," + num(p.point.y) + " ";
        auto* path = new TiXmlElement("path");
        path->SetAttribute("style", kEdge);
        path->SetAttribute("d", d.c_str());
        path->SetAttribute("id", std::to_string(kv.second->id).c_str());
        hrany->LinkEndChild(path);
    }
    root->LinkEndChild(hrany);
    TiXmlElement* vrcholy = layer("Vrcholy", vertexStyle);
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        auto* r = new TiXmlElement("rect");
        r->SetAttribute("style", vertexStyle);
        r->SetAttribute("width", num(s.width).c_str());
        r->SetAttribute("height", num(s.height).c_str());
        r->SetAttribute("x", num(n->x).c_str());
        r->SetAttribute("y", num(n->y).c_str());
        r->SetAttribute("rx", num(s.rx).c_str());
        r->SetAttribute("ry", num(s.rx).c_str());
        r->SetAttribute("id", std::to_string(n->id).c_str());
        vrcholy->LinkEndChild(r);
    }
    root->LinkEndChild(vrcholy);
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
