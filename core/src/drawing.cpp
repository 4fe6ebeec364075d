// Drawing through a painter: PrintOkraje, PrintEdges, PrintNodes, PrintZhluks, PrintGraph.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kelvara/graph.h"
#include "printable_line.h"

namespace kelvara {

namespace {
const Colour kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
const Colour kYellow{255, 255, 0}, kGrey{183, 183, 183};
const Colour kGroupFill{236, 240, 248}, kGroupLine{110, 120, 150};

// Truncates towards zero and clamps to the int range, with NaN giving 0. For example, 3e9 gives
// INT_MAX and -2.7 gives -2.
int truncScreen(double v) {
    if (std::isnan(v)) return 0;
    if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Converts model to screen: a value times zoom over ten, less the pan for positions. For example,
// zoom 20, posunx 100 and x 150 give 200. The arithmetic is done in double, so large values cannot
// overflow int before the clamp.
struct Screen {
    const Sett& s;
    int x(int m) const { return truncScreen(static_cast<double>(m) * s.zoom / 10.0 - s.posunx); }
    int y(int m) const { return truncScreen(static_cast<double>(m) * s.zoom / 10.0 - s.posuny); }
    int len(int l) const { return truncScreen(static_cast<double>(l) * s.zoom / 10.0); }
};

// The painter's visible area widened by the widest pen and the largest circle, in screen pixels:
// a shape whose box misses it cannot leave a mark there.
struct Seen {
    PixelArea a;
    explicit Seen(const Painter* dc) : a(dc->visibleArea()) {
        constexpr long long reach = 8;
        a = {a.x0 - reach, a.y0 - reach, a.x1 + reach, a.y1 + reach};
    }
    // The test is inclusive on every side, so a shape touching the widened edge counts as seen.
    bool box(long long x0, long long y0, long long x1, long long y1) const {  // corners in any order
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        return x1 >= a.x0 && x0 <= a.x1 && y1 >= a.y0 && y0 <= a.y1;
    }
    // The far corner is summed in long long so x + w cannot overflow int; a negative size is
    // handled by the swap in box.
    bool sized(int x, int y, int w, int h) const { return box(x, y, 0LL + x + w, 0LL + y + h); }
};
}  // namespace

namespace {
const std::string kEllipsis = "\xE2\x80\xA6";

// The longest start of `utf8` (whole characters) that `measure` finds no wider than maxWidth with
// "…" added; empty when not even "…" fits.
std::string cutWithEllipsis(const std::string& utf8, double maxWidth,
                            const std::function<double(const std::string&)>& measure) {
    // Character starts: bytes that are not UTF-8 continuation bytes.
    std::vector<size_t> starts;
    for (size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
    // prefix(k) is the first k characters; k at or past the character count gives the whole
    // string.
    auto prefix = [&](size_t k) { return utf8.substr(0, k < starts.size() ? starts[k] : utf8.size()); };
    auto fits = [&](size_t k) { return measure(prefix(k) + kEllipsis) <= maxWidth; };
    size_t lo = 0, hi = starts.size();
    while (lo < hi) {  // the most characters that fit with the ellipsis (widths grow with them)
        // Rounding mid up keeps the loop moving. For example, with five characters of which three
        // fit, mid 3 fits and mid 4 does not, ending at lo = 3. Zero characters are never tested
        // here, hence the check below.
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo == 0 && !fits(0) ? std::string() : prefix(lo) + kEllipsis;
}
}  // namespace

// Text that fits is returned unchanged, so it never gains an ellipsis.
std::string FitText(const std::string& utf8, double maxWidth, const std::function<double(const std::string&)>& measure) {
    if (measure(utf8) <= maxWidth) return utf8;
    return cutWithEllipsis(utf8, maxWidth, measure);
}

FittedLabel FitLabel(const std::string& utf8, double maxWidth, double maxHeight, double size,
                     const std::function<double(const std::string&)>& measure) {
    FittedLabel f;
    std::vector<std::string> lines(1);
    const std::string text = XmlText(utf8);
    // Lines split at each newline, and a carriage return just before a newline is dropped, while a
    // lone one stays in its line. lines starts with one entry, so tall never sees zero lines.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') lines.emplace_back();
        else lines.back() += text[i];
    }
    std::vector<double> widths;  // each line measured once: painters measure text slowly
    for (const std::string& l : lines) widths.push_back(measure(l));
    const double widest = *std::max_element(widths.begin(), widths.end());
    // The height of n lines at size s is one line plus kLineSpacing of it for each further line.
    const auto tall = [&](size_t n, double s) { return s * (1.0 + kLineSpacing * static_cast<double>(n - 1)); };
    double scale = 1.0;
    // The scale is the smaller of the width and height ratios, never above 1, with kSmallestText
    // as its floor. For example, a widest line of 200 in a width of 100 halves the size. A zero
    // width or limit leaves the scale alone.
    if (widest > maxWidth && widest > 0) scale = std::min(scale, maxWidth / widest);
    if (tall(lines.size(), size) > maxHeight && maxHeight > 0) scale = std::min(scale, maxHeight / tall(lines.size(), size));
    f.size = size * std::max(scale, kSmallestText);
    size_t shown = lines.size();
    while (shown > 1 && tall(shown, f.size) > maxHeight * (1 + 1e-9)) --shown;
    // Widths were measured at the given size and are scaled by k rather than measured again.
    const double k = f.size / size;
    const auto scaled = [&](const std::string& t) { return measure(t) * k; };
    for (size_t i = 0; i < shown; ++i) {
        // When lines were dropped, the last shown line always ends in an ellipsis, even if it
        // fits, to mark hidden text.
        const bool lastOfMore = i + 1 == shown && shown < lines.size();
        if (lastOfMore) f.lines.push_back(cutWithEllipsis(lines[i], maxWidth, scaled));
        else if (widths[i] * k <= maxWidth) f.lines.push_back(lines[i]);
        else f.lines.push_back(cutWithEllipsis(lines[i], maxWidth, scaled));
    }
    return f;
}

// Empty extra labels are skipped, and no newline leads when the main label is empty.
std::string Graph::shownText(const Node* n) {
    std::string text = n->label;
    for (const std::string& more : n->moreLabels)
        if (!more.empty()) text += (text.empty() ? "" : "\n") + more;
    return text;
}

// Grey rectangles reach okrajE beyond each vertex on every side.
void Graph::PrintOkraje(Painter* dc) const {
    Screen sc{settings};
    const Seen seen(dc);
    const int o = settings.okrajE;
    dc->setBrush(kGrey);
    for (const auto& kv : nodes) {
        const Node* n = kv.second.get();
        const int x = sc.x(n->x - o), y = sc.y(n->y - o), w = sc.len(widthOf(n) + 2 * o), h = sc.len(heightOf(n) + 2 * o);
        if (seen.sized(x, y, w, h)) dc->rectangle(x, y, w, h);
    }
}

void Graph::PrintEdges(Painter* dc) const {
    Screen sc{settings};
    const Seen seen(dc);
    // Only the segments that reach into the view are drawn; an edge with none sets no pen either.
    auto draw = [&](const Edge* e) {
        bool penSet = false;
        auto line = [&](Point a, Point b) {
            const int x1 = sc.x(a.x), y1 = sc.y(a.y), x2 = sc.x(b.x), y2 = sc.y(b.y);
            if (!seen.box(x1, y1, x2, y2)) return;
            if (!penSet) dc->setPen(e == selectedE ? kRed : kBlack, 2);
            penSet = true;
            dc->line(x1, y1, x2, y2);
        };
        if (e->points.empty()) return;
        auto prev = e->points.begin();
        // Joins consecutive route points, so a one-point route draws no line.
        for (auto it = std::next(prev); it != e->points.end(); ++it, ++prev) line(prev->point, it->point);
        // The false pass draws the head at b for a directed edge, and the true pass the head at a
        // when arrowAtA is set. A failed ArrowTip skips that head.
        for (const bool atA : {false, true}) {
            Point tip, from, left, right;
            if (!(atA ? e->arrowAtA : e->directed) || !ArrowTip(e, tip, from, atA)) continue;
            ArrowSides(tip, from, kArrowLength, left, right);
            line(tip, left);
            line(tip, right);
        }
    };
    for (const auto& kv : edges) draw(kv.second.get());
    for (const auto& kv : loops) draw(kv.second.get());
    dc->setPen(kBlack, 1);
}

void Graph::PrintEdgeLabels(Painter* dc) const {
    Screen sc{settings};
    const Seen seen(dc);
    // The places as PlaceEdgeLabels left them: a paint never places.
    for (const auto& [e, b] : labelBoxes_) {
        const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0);
        const int x = sc.x(x0), y = sc.y(y0), w = sc.len(static_cast<int>(b.x1 - b.x0)), h = sc.len(static_cast<int>(b.y1 - b.y0));
        if (!seen.sized(x, y, w, h)) continue;
        dc->setPen(kBlack, 1);
        dc->text(x, y, w, h, sc.len(kLabelSize), e->label);
    }
}

void Graph::PrintNodes(Painter* dc) const {
    Screen sc{settings};
    const Seen seen(dc);
    dc->setBrush(kYellow);
    for (const auto& kv : nodes) {
        const Node* n = kv.second.get();
        // A selected vertex gets a red outline, and the pen goes back to black after it.
        const bool selected = n == selectedV || isInSelection(n);
        const int x = sc.x(n->x), y = sc.y(n->y), w = sc.len(widthOf(n)), h = sc.len(heightOf(n));
        // The sight lines reach far from their vertex: with them shown, every vertex is drawn.
        if (!settings.visi && !seen.sized(x, y, w, h)) continue;
        if (selected) dc->setPen(kRed, 1);
        dc->roundedRectangle(x, y, w, h, sc.len(settings.rx));
        if (!n->label.empty() || !n->moreLabels.empty()) dc->text(x, y, w, h, sc.len(labelSizeOf(n)), shownText(n));
        if (settings.visi) {
            // A red dot marks a free nastenka only on a vertex outside any cluster. Lines to
            // neighbours are drawn only from a selected vertex and only where zatarasy is empty.
            for (const auto& bk : n->nastenky) {
                const Nastenka* b = bk.second.get();
                dc->setPen(kRed, 5);
                if (b->volna && n->inZhluk == -1) dc->circle(sc.x(b->last.x), sc.y(b->last.y), 3);
                for (const Sused* s : b->neighbours) {
                    dc->setPen(kBlue, 1);
                    // The pen turns thick green when dist is below the margin; it is set for every
                    // neighbour even when no line follows.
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
    const Seen seen(dc);
    auto line = [&](Point a, Point b) {
        const int x1 = sc.x(a.x), y1 = sc.y(a.y), x2 = sc.x(b.x), y2 = sc.y(b.y);
        if (seen.box(x1, y1, x2, y2)) dc->line(x1, y1, x2, y2);
    };
    for (const auto& kv : zhluks) {
        const Zhluk* z = kv.second.get();
        dc->setBrush(kYellow);
        const int cx = sc.x(z->centroid.x), cy = sc.y(z->centroid.y);
        // The OkrajKonvex points are joined in order and closed from the last back to the first.
        if (seen.box(cx, cy, cx, cy)) dc->circle(cx, cy, 5);
        if (!z->OkrajKonvex.empty()) {
            auto prev = z->OkrajKonvex.begin();
            for (auto it = std::next(prev); it != z->OkrajKonvex.end(); ++it, ++prev) line(*prev, *it);
            line(z->OkrajKonvex.back(), z->OkrajKonvex.front());
        }
        // Cluster sight lines use first points, not last as for vertices, and only the selected
        // cluster gets them.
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
    // Frames are read at each group's index; a frame with x1 below x0 has no members.
    const std::vector<Box> boxes = groupFrames();
    for (size_t i = 0; i < groups.size(); ++i) {
        const Box& f = boxes[i];
        if (f.x1 < f.x0) continue;  // no members
        if (!Seen(dc).box(sc.x(f.x0), sc.y(f.y0), sc.x(f.x1), sc.y(f.y1))) continue;
        const int x0 = sc.x(f.x0), y0 = sc.y(f.y0), w = sc.len(f.x1 - f.x0), h = sc.len(f.y1 - f.y0);
        dc->setPen(kGroupLine, 1);
        // Without frames, only the four outline lines are drawn, so a second pass keeps what lies
        // on the fill.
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
        // The title is the label, or the name when there is none, set in a strip kGroupTitle tall
        // at the frame's top.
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
    // The order from the bottom up is group fills, clusters, group outlines and titles again,
    // margins, edges, vertices and edge labels. Titles wait for the second pass when clusters are
    // drawn.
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
