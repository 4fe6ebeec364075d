// Drawing through a painter: PrintOkraje, PrintEdges, PrintNodes, PrintZhluks, PrintGraph.
#include <cmath>
#include <limits>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

namespace {
const Colour kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
const Colour kYellow{255, 255, 0}, kGrey{183, 183, 183};
const Colour kGroupFill{236, 240, 248}, kGroupLine{110, 120, 150};

int truncScreen(double v) {
    if (std::isnan(v)) return 0;
    if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

struct Screen {
    const Sett& s;
    int x(int m) const { return truncScreen(static_cast<double>(m) * s.zoom / 10.0 - s.posunx); }
    int y(int m) const { return truncScreen(static_cast<double>(m) * s.zoom / 10.0 - s.posuny); }
    int len(int l) const { return truncScreen(static_cast<double>(l) * s.zoom / 10.0); }
};
}  // namespace

std::string FitText(const std::string& utf8, double maxWidth, const std::function<double(const std::string&)>& measure) {
    if (measure(utf8) <= maxWidth) return utf8;
    const std::string ellipsis = "\xE2\x80\xA6";
    // Character starts: bytes that are not UTF-8 continuation bytes.
    std::vector<size_t> starts;
    for (size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto prefix = [&](size_t k) { return utf8.substr(0, k < starts.size() ? starts[k] : utf8.size()); };
    auto fits = [&](size_t k) { return measure(prefix(k) + ellipsis) <= maxWidth; };
    size_t lo = 0, hi = starts.empty() ? 0 : starts.size() - 1;  // the whole text does not fit
    while (lo < hi) {  // the most characters that fit with the ellipsis (widths grow with them)
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo == 0 && !fits(0) ? std::string() : prefix(lo) + ellipsis;
}

void Graph::PrintOkraje(Painter* dc) const {
    Screen sc{settings};
    const int o = settings.okrajE;
    dc->setBrush(kGrey);
    for (const auto& kv : nodes) {
        const Node* n = kv.second.get();
        dc->rectangle(sc.x(n->x - o), sc.y(n->y - o), sc.len(widthOf(n) + 2 * o), sc.len(heightOf(n) + 2 * o));
    }
}

void Graph::PrintEdges(Painter* dc) const {
    Screen sc{settings};
    auto draw = [&](const Edge* e) {
        dc->setPen(e == selectedE ? kRed : kBlack, 2);
        if (e->points.empty()) return;
        auto prev = e->points.begin();
        for (auto it = std::next(prev); it != e->points.end(); ++it, ++prev)
            dc->line(sc.x(prev->point.x), sc.y(prev->point.y), sc.x(it->point.x), sc.y(it->point.y));
        Point tip, from, left, right;
        if (e->directed && ArrowTip(e, tip, from)) {
            ArrowSides(tip, from, kArrowLength, left, right);
            dc->line(sc.x(tip.x), sc.y(tip.y), sc.x(left.x), sc.y(left.y));
            dc->line(sc.x(tip.x), sc.y(tip.y), sc.x(right.x), sc.y(right.y));
        }
    };
    for (const auto& kv : edges) draw(kv.second.get());
    for (const auto& kv : loops) draw(kv.second.get());
    dc->setPen(kBlack, 1);
}

void Graph::PrintEdgeLabels(Painter* dc) const {
    Screen sc{settings};
    for (const auto& [e, b] : EdgeLabelBoxes()) {
        dc->setPen(kBlack, 1);
        const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0);
        dc->text(sc.x(x0), sc.y(y0), sc.len(static_cast<int>(b.x1 - b.x0)), sc.len(static_cast<int>(b.y1 - b.y0)),
                 sc.len(kLabelSize), e->label);
    }
}

void Graph::PrintNodes(Painter* dc) const {
    Screen sc{settings};
    dc->setBrush(kYellow);
    for (const auto& kv : nodes) {
        const Node* n = kv.second.get();
        const bool selected = n == selectedV;
        if (selected) dc->setPen(kRed, 1);
        dc->roundedRectangle(sc.x(n->x), sc.y(n->y), sc.len(widthOf(n)), sc.len(heightOf(n)), sc.len(settings.rx));
        if (!n->label.empty())
            dc->text(sc.x(n->x), sc.y(n->y), sc.len(widthOf(n)), sc.len(heightOf(n)), sc.len(kLabelSize), n->label);
        if (settings.visi) {
            for (const auto& bk : n->nastenky) {
                const Nastenka* b = bk.second.get();
                dc->setPen(kRed, 5);
                if (b->volna && n->inZhluk == -1) dc->circle(sc.x(b->last.x), sc.y(b->last.y), 3);
                for (const Sused* s : b->neighbours) {
                    dc->setPen(kBlue, 1);
                    if (static_cast<float>(settings.margin) > s->dist) dc->setPen(kGreen, 4);
                    if (selected && s->zatarasy.empty())
                        dc->line(sc.x(b->last.x), sc.y(b->last.y), sc.x(s->nas->last.x), sc.y(s->nas->last.y));
                }
                dc->setPen(kBlack, 1);
            }
        }
        if (selected) dc->setPen(kBlack, 1);
    }
}

void Graph::PrintZhluks(Painter* dc) const {
    Screen sc{settings};
    for (const auto& kv : zhluks) {
        const Zhluk* z = kv.second.get();
        dc->setBrush(kYellow);
        dc->circle(sc.x(z->centroid.x), sc.y(z->centroid.y), 5);
        if (!z->OkrajKonvex.empty()) {
            auto prev = z->OkrajKonvex.begin();
            for (auto it = std::next(prev); it != z->OkrajKonvex.end(); ++it, ++prev)
                dc->line(sc.x(prev->x), sc.y(prev->y), sc.x(it->x), sc.y(it->y));
            const Point& l = z->OkrajKonvex.back();
            const Point& f = z->OkrajKonvex.front();
            dc->line(sc.x(l.x), sc.y(l.y), sc.x(f.x), sc.y(f.y));
        }
        if (settings.visi) {
            for (const auto& bk : z->nastenky) {
                const Nastenka* b = bk.second.get();
                dc->setPen(kRed, 5);
                if (b->volna) dc->circle(sc.x(b->last.x), sc.y(b->last.y), 3);
                if (z == selectedZ)
                    for (const Sused* s : b->neighbours) {
                        dc->setPen(kBlue, 1);
                        if (s->zatarasy.empty())
                            dc->line(sc.x(b->first.x), sc.y(b->first.y), sc.x(s->nas->first.x), sc.y(s->nas->first.y));
                    }
            }
            dc->setPen(kBlack, 1);
        }
    }
}

void Graph::PrintGroups(Painter* dc) const { printGroups(dc, true, true); }

void Graph::printGroups(Painter* dc, bool frames, bool titles) const {
    Screen sc{settings};
    const std::vector<Box> boxes = groupFrames();
    for (size_t i = 0; i < groups.size(); ++i) {
        const Box& f = boxes[i];
        if (f.x1 < f.x0) continue;  // no members
        const int x0 = sc.x(f.x0), y0 = sc.y(f.y0), w = sc.len(f.x1 - f.x0), h = sc.len(f.y1 - f.y0);
        dc->setPen(kGroupLine, 1);
        if (frames) {
            dc->setBrush(kGroupFill);
            dc->rectangle(x0, y0, w, h);
        } else {  // the outline again, over what was drawn on the fill
            dc->line(x0, y0, x0 + w, y0);
            dc->line(x0 + w, y0, x0 + w, y0 + h);
            dc->line(x0 + w, y0 + h, x0, y0 + h);
            dc->line(x0, y0 + h, x0, y0);
        }
        if (!titles) continue;
        const std::string& title = groups[i].label.empty() ? groups[i].name : groups[i].label;
        dc->setPen(kBlack, 1);
        dc->text(x0, y0, w, sc.len(kGroupTitle), sc.len(kLabelSize), title);
    }
    dc->setPen(kBlack, 1);
}

void Graph::PrintGraph(Painter* dc) const {
    // The routing clusters lie under the file's group outlines and titles and under everything the
    // graph shows, so their frames and centres never cover a label.
    const bool clusters = settings.zhluky && !zhluks.empty();
    if (!groups.empty()) printGroups(dc, true, !clusters);
    dc->setBrush(kYellow);
    dc->setPen(kBlack, 1);
    if (clusters) {
        PrintZhluks(dc);
        if (!groups.empty()) printGroups(dc, false, true);
        dc->setBrush(kYellow);
        dc->setPen(kBlack, 1);
    }
    if (settings.okraje) PrintOkraje(dc);
    PrintEdges(dc);
    PrintNodes(dc);
    PrintEdgeLabels(dc);  // above the vertices, which they keep clear of where there is room
}

}  // namespace kelvara
