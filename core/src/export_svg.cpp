// SVG export (ExportGraph): four layers built with TinyXML and written atomically.
#include <cstdio>
#include <string>
#include <tinyxml.h>

#include "atomic_file.h"
#include "printable_line.h"
#include "kelvara/graph.h"

namespace kelvara {

namespace {
// Vertex style used when farebnyExport is set; the grey style below is used otherwise.
const char* const kVertexColour = "fill:#ffff00;stroke:#000000;stroke-width:1";
const char* const kVertexGrey = "fill:#a0a0a0;stroke:#000000;stroke-width:1";
const char* const kArea = "fill:#e2e2e2;stroke:#000000;stroke-width:1";
const char* const kGroup = "fill:#ecf0f8;stroke:#6e7896;stroke-width:1";
const char* const kLabel = "font-family:sans-serif;font-size:12px;text-anchor:middle;dominant-baseline:central";
const char* const kEdge =
    "fill:none;stroke:#000000;stroke-width:2;stroke-linecap:butt;stroke-linejoin:miter;stroke-miterlimit:4;"
    "stroke-opacity:1;stroke-dasharray:none";

// Model units are tenths of SVG units; e.g. 157 gives "15" and -157 gives "-15".
std::string num(int v) { return std::to_string(v / 10); }  // integer division truncates toward zero

// A number of SVG units with at most two decimals.
std::string decimal(double v) {
    char buf[64];
    // Trailing zeros and then a bare point are stripped: 2.50 gives "2.5" and 3.00 gives "3",
    // while -0.004 prints as "-0.00", strips to "-0" and becomes "0".
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string t = buf;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t == "-0" ? "0" : t;
}

// How wide a text of the sans font (DejaVu Sans, which viewers mostly take for sans-serif) is, in
// text heights: the printable ASCII characters' advances in thousandths, others about 0.62 and the
// ellipsis 1.
double sansWidth(const std::string& utf8) {
    // Indexed by character code minus 0x20.
    static const short ascii[95] = {
        318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,  //  !"#$%&'()*+,-./
        636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,  // 0-9:;<=>?
        1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,  // @A-O
        603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,   // P-Z[\]^_
        500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,   // `a-o
        635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};       // p-z{|}~
    double w = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The three-byte sequence counts once and skips its two continuation bytes; any other lead
        // byte counts 0.62 and continuation bytes count nothing, so each multibyte character is
        // counted once.
        if (c >= 0x20 && c < 0x7F) w += ascii[c - 0x20] / 1000.0;
        else if (utf8.compare(i, 3, "\xE2\x80\xA6") == 0) w += 1.0, i += 2;
        else if ((c & 0xC0) != 0x80) w += 0.62;
    }
    return w;
}

// A label centred at (cx, cy) in a box of width x height, model units, its text `labelSize` high,
// fitted to the box as the canvas fits it. Several lines are tspans, each centred on its own line.
TiXmlElement* textAt(int cx, int cy, int width, int height, const std::string& utf8, int labelSize = kLabelSize) {
    // Sizes are in tenths like coordinates. The width offered to FitLabel gives up half a text
    // height, and the shared style is reused when the fitted size equals the default.
    const double size = labelSize / 10.0;
    auto estimate = [size](const std::string& t) { return sansWidth(t) * size; };
    const FittedLabel fit = FitLabel(utf8, width / 10.0 - size / 2, height / 10.0, size, estimate);
    auto* t = new TiXmlElement("text");
    t->SetAttribute("x", num(cx).c_str());
    t->SetAttribute("y", num(cy).c_str());
    if (fit.size == kLabelSize / 10.0) {
        t->SetAttribute("style", kLabel);
    } else {
        t->SetAttribute("style", ("font-family:sans-serif;font-size:" + decimal(fit.size) +
                                  "px;text-anchor:middle;dominant-baseline:central").c_str());
    }
    if (fit.lines.size() == 1) {
        t->LinkEndChild(new TiXmlText(fit.lines[0].c_str()));
        return t;
    }
    for (size_t i = 0; i < fit.lines.size(); ++i) {
        // Lines are fit.size * kLineSpacing apart and centred on cy; with three lines the offsets
        // are -1, 0 and +1 of that step.
        const double offset = fit.size * kLineSpacing * (static_cast<double>(i) - (fit.lines.size() - 1) / 2.0);
        auto* span = new TiXmlElement("tspan");
        span->SetAttribute("x", num(cx).c_str());
        // cy / 10 matches num(cy), so the lines centre on the element's own y.
        span->SetAttribute("y", decimal(cy / 10 + offset).c_str());
        span->LinkEndChild(new TiXmlText(fit.lines[i].c_str()));
        t->LinkEndChild(span);
    }
    return t;
}

TiXmlElement* layer(const char* id, const char* style) {
    auto* g = new TiXmlElement("g");
    g->SetAttribute("id", id);
    g->SetAttribute("style", style);
    return g;
}
}  // namespace

// Declared here because buildSvg calls it before its definition.
static void buildGroups(const Graph& g, TiXmlElement* root);

// Layers are appended in paint order: groups, Zhluk areas, margins, edges with their arrows,
// vertices, and labels on top. Without a frame the canvas is fixed at 600 by 600 with no viewBox.
static void buildSvg(const Graph& g, TiXmlDocument& doc, const Graph::SvgFrame* frame = nullptr) {
    const Sett& s = g.settings;
    const char* vertexStyle = s.farebnyExport ? kVertexColour : kVertexGrey;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "no"));
    auto* root = new TiXmlElement("svg");
    root->SetAttribute("width", frame ? decimal(frame->width).c_str() : "600");
    root->SetAttribute("height", frame ? decimal(frame->height).c_str() : "600");
    root->SetAttribute("version", "1.1");
    root->SetAttribute("xmlns", "http://www.w3.org/2000/svg");
    if (frame)
        root->SetAttribute("viewBox", (decimal(frame->left) + " " + decimal(frame->top) + " " + decimal(frame->width) +
                                       " " + decimal(frame->height))
                                          .c_str());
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
            // Each margin rectangle is the vertex grown by okrajE on every side; vertices in a
            // Zhluk get none.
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
        // The false pass is drawn only for directed edges, the true pass only when arrowAtA is
        // set, and either is skipped when ArrowTip returns false.
        for (const bool atA : {false, true}) {
            Point tip, from, left, right;
            if (!(atA ? e->arrowAtA : e->directed) || !g.ArrowTip(e, tip, from, atA)) continue;
            // The head is an open three-point path, left side to tip to right side, drawn with the
            // edge's stroke.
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
    // Loops share the edge layer and are drawn after the ordinary edges.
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
        if (n->label.empty() && n->moreLabels.empty()) continue;
        // The label layer is created on first use, so an export without labels has no such layer.
        if (!labels) labels = layer("Popisy", "display:inline");
        labels->LinkEndChild(textAt(n->x + g.widthOf(n) / 2, n->y + g.heightOf(n) / 2, g.widthOf(n), g.heightOf(n),
                                    Graph::shownText(n), Graph::labelSizeOf(n)));
    }
    // Each edge label is centred in its box and fitted to the box's size.
    for (const auto& [e, b] : g.EdgeLabelBoxes()) {
        if (!labels) labels = layer("Popisy", "display:inline");
        labels->LinkEndChild(textAt(static_cast<int>((b.x0 + b.x1) / 2), static_cast<int>((b.y0 + b.y1) / 2),
                                    static_cast<int>(b.x1 - b.x0), static_cast<int>(b.y1 - b.y0), e->label));
    }
    if (labels) root->LinkEndChild(labels);
}

// Groups go first, behind everything else: a frame with its title in the band on top.
static void buildGroups(const Graph& g, TiXmlElement* root) {
    TiXmlElement* l = layer("Skupiny", "display:inline");
    const std::vector<Box> frames = g.groupFrames();
    for (size_t i = 0; i < g.groups.size(); ++i) {
        const Box& f = frames[i];
        // groupFrames yields one box per group, in the same order; a box with x1 below x0 is
        // skipped.
        if (f.x1 < f.x0) continue;
        auto* r = new TiXmlElement("rect");
        r->SetAttribute("style", kGroup);
        r->SetAttribute("width", num(static_cast<int>(f.x1 - f.x0)).c_str());
        r->SetAttribute("height", num(static_cast<int>(f.y1 - f.y0)).c_str());
        r->SetAttribute("x", num(static_cast<int>(f.x0)).c_str());
        r->SetAttribute("y", num(static_cast<int>(f.y0)).c_str());
        // The group name passes through XmlText before becoming the rectangle's id.
        r->SetAttribute("id", XmlText(g.groups[i].name).c_str());
        l->LinkEndChild(r);
        const std::string& title = g.groups[i].label.empty() ? g.groups[i].name : g.groups[i].label;
        // The title is centred in a band kGroupTitle high along the frame's top edge.
        l->LinkEndChild(textAt(static_cast<int>((f.x0 + f.x1) / 2), static_cast<int>(f.y0 + kGroupTitle / 2),
                               static_cast<int>(f.x1 - f.x0), kGroupTitle, title));
    }
    root->LinkEndChild(l);
}

bool Graph::ExportGraph(TiXmlDocument doc) const {
    // The document's value serves as the path, with an empty path when it has none; no error text
    // is passed back.
    std::string path = doc.Value() ? doc.Value() : "";
    buildSvg(*this, doc);
    // The document is written through WriteFileAtomically, which receives the SaveFile call as a
    // writer callback.
    return WriteFileAtomically(path, [&](FILE* f) { return doc.SaveFile(f); }, nullptr);
}

bool Graph::ExportGraph(const std::string& path, std::string* error) const {
    TiXmlDocument doc(path.c_str());
    buildSvg(*this, doc);
    return WriteFileAtomically(path, [&](FILE* f) { return doc.SaveFile(f); }, error);
}

bool Graph::ExportGraph(const std::string& path, const SvgFrame& frame, std::string* error) const {
    TiXmlDocument doc(path.c_str());
    // With a frame, the canvas width and height come from the frame, and a viewBox starting at its
    // left and top is added.
    buildSvg(*this, doc, &frame);
    return WriteFileAtomically(path, [&](FILE* f) { return doc.SaveFile(f); }, error);
}

}  // namespace kelvara
