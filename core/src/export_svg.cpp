// SVG export (ExportGraph): four layers built with TinyXML and written atomically.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Saves to a temporary file in the target's folder and renames it over the target once complete.
static bool saveAtomically(TiXmlDocument& doc, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (path.empty()) return fail("no file name");
    std::string tmpl = path + ".XXXXXX";
    std::string buf(tmpl);
    int fd = mkstemp(&buf[0]);
    if (fd < 0) return fail(std::strerror(errno));
    std::string tmp(buf.c_str());
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);  // the file gets the usual permissions, not mkstemp's private ones
    FILE* f = fdopen(fd, "w");
    if (!f) {
        int err = errno;
        close(fd);
        unlink(tmp.c_str());
        return fail(std::strerror(err));
    }
    bool ok = doc.SaveFile(f);
    ok = (std::fflush(f) == 0) && ok && !std::ferror(f);
    int err = errno;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        return fail(err ? std::strerror(err) : "write failed");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        return fail(std::strerror(err));
    }
    return true;
}

bool Graph::ExportGraph(TiXmlDocument doc) const {
    std::string path = doc.Value() ? doc.Value() : "";
    buildSvg(*this, doc);
    return saveAtomically(doc, path, nullptr);
}

bool Graph::ExportGraph(const std::string& path, std::string* error) const {
    TiXmlDocument doc(path.c_str());
    buildSvg(*this, doc);
    return saveAtomically(doc, path, error);
}

}  // namespace kelvara
