// Drawing through a recording painter: positions, sizes, radii, pens and brushes.
#include <gtest/gtest.h>

#include <algorithm>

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
