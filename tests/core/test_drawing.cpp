// Drawing through a recording painter: positions, sizes, radii, pens and brushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "kelvara/graph.h"
#include "test_support.h"

using namespace kelvara;
using test::RecordingPainter;

namespace {
bool has(const RecordingPainter& p, const std::string& call) {
    return std::find(p.calls.begin(), p.calls.end(), call) != p.calls.end();
}
}  // namespace

TEST(Drawing, VertexAndClearanceAtZoom) {
    auto b = test::build({{350, 250}});
    Graph& g = *b.g;
    RecordingPainter p;
    g.PrintNodes(&p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"brush 255,255,0", "rrect 35 25 30 30 4"}));
    p.calls.clear();
    g.PrintOkraje(&p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"brush 183,183,183", "rect 25 15 50 50"}));
    g.settings.zoom = 1.2f;
    p.calls.clear();
    g.PrintNodes(&p);
    EXPECT_TRUE(has(p, "rrect 42 30 36 36 4"));
    g.settings.zoom = 1.0f;
    g.settings.posunx = 5;
    p.calls.clear();
    g.PrintNodes(&p);
    EXPECT_TRUE(has(p, "rrect 30 25 30 30 4"));
}

TEST(Drawing, SelectionColours) {
    auto b = test::build({{0, 0}, {2000, 0}, {0, 2000}}, {{0, 1}, {0, 2}});
    Graph& g = *b.g;
    g.selectedV = b.node(1);
    g.selectedE = b.edge(1);
    RecordingPainter p;
    g.PrintEdges(&p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"pen 0,0,0 2", "line 15 15 215 15", "pen 255,0,0 2",
                                                 "line 15 15 15 215", "pen 0,0,0 1"}));
    p.calls.clear();
    g.PrintNodes(&p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"brush 255,255,0", "rrect 0 0 30 30 4", "pen 255,0,0 1",
                                                 "rrect 200 0 30 30 4", "pen 0,0,0 1", "rrect 0 200 30 30 4"}));
}

TEST(Drawing, BoardsAndSightLinesOnlyWithVisi) {
    auto b = test::build({{0, 0}, {3000, 0}});
    Graph& g = *b.g;
    g.Algorithm2();
    RecordingPainter p;
    g.PrintNodes(&p);
    EXPECT_EQ(p.count("circle"), 0);
    g.settings.visi = true;
    p.calls.clear();
    g.PrintNodes(&p);
    EXPECT_EQ(p.count("circle"), 8);  // every free board of unclustered vertices
    EXPECT_EQ(p.count("line"), 0);    // no vertex selected: no sight lines
    g.selectedV = b.node(0);
    p.calls.clear();
    g.PrintNodes(&p);
    EXPECT_GT(p.count("line"), 0);
}

TEST(Drawing, ClusterBorderIsClosed) {
    auto b = test::build({{0, 0}, {400, 0}});
    Graph& g = *b.g;
    g.FindZ();
    RecordingPainter p;
    g.PrintZhluks(&p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"brush 255,255,0", "circle 35 15 5", "line -10 0 0 40",
                                                 "line 0 40 79 39", "line 79 39 79 -9", "line 79 -9 -10 0"}));
}

// The whole drawing in layers: the cluster borders (when shown) at the bottom, then the
// clearances (when shown), the edges and the vertices over them.
TEST(Drawing, WholeGraphInLayerOrder) {
    auto b = test::build({{0, 0}, {400, 0}, {3000, 0}}, {{0, 2}});
    Graph& g = *b.g;
    g.FindZ();
    for (bool okraje : {false, true})
        for (bool zhluky : {false, true}) {
            g.settings.okraje = okraje;
            g.settings.zhluky = zhluky;
            RecordingPainter whole, parts;
            g.PrintGraph(&whole);
            parts.setBrush(Colour{255, 255, 0});
            parts.setPen(Colour{0, 0, 0}, 1);
            if (zhluky) {
                g.PrintZhluks(&parts);
                parts.setBrush(Colour{255, 255, 0});
                parts.setPen(Colour{0, 0, 0}, 1);
            }
            if (okraje) g.PrintOkraje(&parts);
            g.PrintEdges(&parts);
            g.PrintNodes(&parts);
            EXPECT_EQ(whole.calls, parts.calls) << okraje << zhluky;
        }
}

// A cluster's border and centre never cover a vertex's label or a group's outline and title: they
// are drawn before them; hidden with `zhluky` off.
TEST(Drawing, ClustersUnderLabelsAndGroupOutlines) {
    auto b = test::build({{0, 0}, {400, 0}});
    Graph& g = *b.g;
    b.node(0)->label = "A";
    g.groups.push_back(Group{"g0", "Team", -1, {0, 1}});
    g.FindZ();
    RecordingPainter p;
    g.PrintGraph(&p);
    auto at = [&](const std::string& call) {
        return static_cast<int>(std::find(p.calls.begin(), p.calls.end(), call) - p.calls.begin());
    };
    const int centre = at("circle 35 15 5"), border = at("line -10 0 0 40");
    ASSERT_LT(centre, static_cast<int>(p.calls.size()));
    ASSERT_LT(border, static_cast<int>(p.calls.size()));
    const int label = at("text 0 0 30 30 12|A"), title = at("text -15 -35 100 20 12|Team");
    const int outline = at("line -15 -35 85 -35");  // the frame's top side, drawn again over the clusters
    for (int later : {label, title, outline}) {
        ASSERT_LT(later, static_cast<int>(p.calls.size()));
        EXPECT_GT(later, centre);
        EXPECT_GT(later, border);
    }
    EXPECT_LT(at("rect -15 -35 100 80"), centre);  // the group's fill stays below them
    g.settings.zhluky = false;
    p.calls.clear();
    g.PrintGraph(&p);
    EXPECT_EQ(p.count("circle"), 0);
    EXPECT_EQ(p.count("line"), 0);
}

// A vertex with its own size is drawn at that size, its label centred in its box; a group's frame
// comes first, behind the graph, with its title in the band on top.
TEST(Drawing, OwnSizeLabelAndGroupFrame) {
    auto b = test::build({{0, 0}, {3000, 0}});
    Graph& g = *b.g;
    g.ResizeV(b.node(0), 1000, 400);  // centre (150, 150) kept: box from -350, -50
    b.node(0)->label = "Hello";
    g.settings.okraje = true;
    g.groups.push_back(Group{"g0", "", -1, {0}});
    RecordingPainter p;
    g.PrintGraph(&p);
    EXPECT_TRUE(has(p, "rrect -35 -5 100 40 4"));
    EXPECT_TRUE(has(p, "rect -45 -15 120 60"));  // its clearance
    EXPECT_TRUE(has(p, "rrect 300 0 30 30 4"));  // the other keeps the settings' size
    EXPECT_TRUE(has(p, "text -35 -5 100 40 12|Hello"));
    const int frame = static_cast<int>(std::find(p.calls.begin(), p.calls.end(), "rect -50 -40 130 90") - p.calls.begin());
    const int vertex = static_cast<int>(std::find(p.calls.begin(), p.calls.end(), "rrect -35 -5 100 40 4") - p.calls.begin());
    EXPECT_LT(frame, vertex);
    EXPECT_TRUE(has(p, "text -50 -40 130 20 12|g0"));
}

TEST(Drawing, FitTextShortensByWholeCharacters) {
    auto width = [](const std::string& t) {  // one unit per character
        double n = 0;
        for (unsigned char c : t) n += (c & 0xC0) != 0x80;
        return n;
    };
    struct Case { const char* text; double room; const char* want; };
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcdef", 4, "abc\xE2\x80\xA6"},
        {"\xC5\xA0\xC5\xA0\xC5\xA0\xC5\xA0", 3, "\xC5\xA0\xC5\xA0\xE2\x80\xA6"},  // never a split character
        {"abcdef", 1, "\xE2\x80\xA6"},
        {"abcdef", 0.5, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FitText(c.text, c.room, width), c.want) << c.text << " in " << c.room;
}

// Arrowheads at the ends an edge is directed to: at b, at a, at both or at neither. The two sides
// of a head start at the point where the route meets the vertex's box.
//
//   [a]----------->[b]     directed        [a]<-----------[b]   arrowAtA (drawn a to b)
TEST(Drawing, ArrowheadsAtTheEndsTheEdgeNames) {
    auto b = test::build({{0, 0}, {3000, 0}}, {{0, 1}});  // boxes 0..300 and 3000..3300, centres y 150
    Graph& g = *b.g;
    Edge* e = g.edges.at(0).get();
    struct Case {
        bool atB, atA;
        int headsAtB, headsAtA;
    };
    const Case cases[] = {{false, false, 0, 0}, {true, false, 2, 0}, {false, true, 0, 2}, {true, true, 2, 2}};
    for (const Case& c : cases) {
        e->directed = c.atB;
        e->arrowAtA = c.atA;
        RecordingPainter p;
        g.PrintEdges(&p);
        int atB = 0, atA = 0;  // arrow sides: lines from a point on a box side
        for (const std::string& call : p.calls) {
            atB += call.rfind("line 300 15 ", 0) == 0;
            atA += call.rfind("line 30 15 ", 0) == 0;
        }
        EXPECT_EQ(atB, c.headsAtB) << c.atB << c.atA;
        EXPECT_EQ(atA, c.headsAtA) << c.atB << c.atA;
        EXPECT_EQ(p.count("line "), 1 + c.headsAtA + c.headsAtB);
    }
}

// A label in a box: a line per line break, made smaller (to kSmallestText at least) where it is too
// wide or too tall, then shortened, and lines below the box left out with "…" on the last shown.
// Widths: one unit per character at size 10.
TEST(Drawing, FitLabelLinesSizeAndEllipsis) {
    auto width = [](const std::string& t) {
        double n = 0;
        for (unsigned char c : t) n += (c & 0xC0) != 0x80;
        return n;
    };
    struct Case {
        const char* text;
        double w, h;
        double size;  // drawn at, for size 10
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abc", 10, 20, 10, {"abc"}},
        {"one\ntwo", 10, 30, 10, {"one", "two"}},
        {"one\r\ntwo", 10, 30, 10, {"one", "two"}},
        {"abcdefgh", 6, 20, 7.5, {"abcdefgh"}},             // 3/4 of the size fits it
        {"abcdefghijklmnopqrst", 6, 20, 6, {"abcdefghi\xE2\x80\xA6"}},  // at the smallest, still cut
        {"a\nb", 10, 16, 10 * 16.0 / 22.0, {"a", "b"}},    // two lines need 22 high
        {"a\nb\nc\nd", 10, 10, 6, {"a\xE2\x80\xA6"}},      // only one line of 6 fits in 10
        {"\xC3(x", 10, 20, 10, {"\xEF\xBF\xBD(x"}},         // not UTF-8: replaced
    };
    for (const Case& c : cases) {
        const FittedLabel f = FitLabel(c.text, c.w, c.h, 10, width);
        EXPECT_NEAR(f.size, c.size, 1e-9) << c.text;
        EXPECT_EQ(f.lines, c.lines) << c.text;
    }
}

// A vertex shows all its labels, each on lines of its own, at its own text height.
TEST(Drawing, VertexLabelsAtTheirOwnSize) {
    auto b = test::build({{0, 0}});
    Node* n = b.node(0);
    n->label = "Reading";
    n->moreLabels = {"entry / open()", "", "exit / close()"};
    n->labelSize = 160;
    RecordingPainter p;
    b.g->PrintNodes(&p);
    EXPECT_TRUE(has(p, "text 0 0 30 30 16|Reading\nentry / open()\nexit / close()"));
}

namespace {
// A recording painter that shows only a window of the surface, as the canvas does.
class WindowPainter : public RecordingPainter {
public:
    PixelArea area;
    explicit WindowPainter(PixelArea a) : area(a) {}
    PixelArea visibleArea() const override { return area; }
};

// The screen box of a recorded shape ("rrect x y w h r", "rect", "text", "line", "circle");
// false for pens and brushes.
bool shapeBox(const std::string& call, long long b[4]) {
    std::istringstream in(call);
    std::string kind;
    long long v[4] = {0, 0, 0, 0};
    in >> kind;
    if (kind == "rrect" || kind == "rect" || kind == "text") {
        in >> v[0] >> v[1] >> v[2] >> v[3];
        b[0] = std::min(v[0], v[0] + v[2]), b[1] = std::min(v[1], v[1] + v[3]);
        b[2] = std::max(v[0], v[0] + v[2]), b[3] = std::max(v[1], v[1] + v[3]);
    } else if (kind == "line") {
        in >> v[0] >> v[1] >> v[2] >> v[3];
        b[0] = std::min(v[0], v[2]), b[1] = std::min(v[1], v[3]), b[2] = std::max(v[0], v[2]), b[3] = std::max(v[1], v[3]);
    } else if (kind == "circle") {
        in >> v[0] >> v[1] >> v[2];
        b[0] = v[0] - v[2], b[1] = v[1] - v[2], b[2] = v[0] + v[2], b[3] = v[1] + v[2];
    } else {
        return false;
    }
    return true;
}
}  // namespace

// A window over part of a large labelled drawing: the painter is asked for no shape outside the
// window (a pen's width aside), and for every shape that lies wholly inside it, as the whole
// drawing would draw it. Scrolled, zoomed and with clearances and clusters shown alike.
TEST(Drawing, PaintsOnlyWhatTheWindowShows) {
    auto g = test::generated(Family::Clustered, 400, 5, 300, 900);
    for (auto& kv : g->nodes) kv.second->label = "v" + std::to_string(kv.first);
    for (auto& kv : g->edges) kv.second->label = "e" + std::to_string(kv.first);
    g->Algorithm3();
    g->FindZ();
    g->PlaceEdgeLabels();
    struct View {
        const char* name;
        float zoom;
        int dx, dy;  // the window's top left from the middle vertex's centre, in pixels
        bool okraje;
    };
    const View views[] = {{"middle", 1.0f, -300, -200, false},
                          {"beside, with clearances", 1.0f, -500, 0, true},
                          {"zoomed in", 2.2f, -100, -300, false},
                          {"zoomed out", 0.4f, -300, -200, true}};
    const PixelArea window{0, 0, 599, 399};
    const Point c = g->centre(g->nodes.at(200).get());
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        g->settings.zoom = v.zoom;
        g->settings.posunx = static_cast<int>(c.x * v.zoom / 10) + v.dx;
        g->settings.posuny = static_cast<int>(c.y * v.zoom / 10) + v.dy;
        g->settings.okraje = v.okraje;
        RecordingPainter whole;
        WindowPainter seen(window);
        g->PrintGraph(&whole);
        g->PrintGraph(&seen);
        long long b[4];
        size_t inside = 0, shapes = 0;
        for (const std::string& c : seen.calls) {
            if (!shapeBox(c, b)) continue;
            ++shapes;
            EXPECT_TRUE(b[2] >= window.x0 - 8 && b[0] <= window.x1 + 8 && b[3] >= window.y0 - 8 && b[1] <= window.y1 + 8) << c;
        }
        for (const std::string& c : whole.calls) {
            if (!shapeBox(c, b) || b[0] < window.x0 || b[2] > window.x1 || b[1] < window.y0 || b[3] > window.y1) continue;
            ++inside;
            EXPECT_TRUE(has(seen, c)) << c;
        }
        EXPECT_GT(inside, 3u);  // the window shows some of the drawing whole
        EXPECT_LT(shapes * 2, static_cast<size_t>(whole.count("rrect") + whole.count("line") + whole.count("text")));
    }
}
