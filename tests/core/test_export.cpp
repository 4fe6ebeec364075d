// SVG export: exact document for small graphs, layers by switch, safe writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include "kelvara/graph.h"
#include "kelvara/graph_file.h"
#include "test_support.h"
#include "xml_check.h"

using namespace kelvara;

namespace {
struct TempDir {
    std::string path;
    TempDir() {
        char buf[] = "/tmp/kelvara-export-XXXXXX";
        path = mkdtemp(buf);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};
std::string slurp(const std::string& f) {
    std::ifstream in(f);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
std::string exportText(const Graph& g) {
    TempDir d;
    std::string f = d.path + "/out.svg";
    EXPECT_TRUE(g.ExportGraph(f));
    return slurp(f);
}
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<svg width=\"600\" height=\"600\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n";
}  // namespace

TEST(Export, EmptyGraph) {
    Graph g;
    EXPECT_EQ(exportText(g), std::string(kHead) +
                                 "    <g id=\"Zhluky\" style=\"display:inline\" />\n"
                                 "    <g id=\"Hrany\" style=\"display:inline\" />\n"
                                 "    <g id=\"Vrcholy\" style=\"fill:#ffff00;stroke:#000000;stroke-width:1\" />\n"
                                 "</svg>\n");
}

TEST(Export, OneVertexWithAndWithoutColourAndBorders) {
    auto b = test::build({{350, 250}});
    Graph& g = *b.g;
    const std::string rect =
        "<rect style=\"fill:#ffff00;stroke:#000000;stroke-width:1\" width=\"30\" height=\"30\" x=\"35\" y=\"25\" "
        "rx=\"4\" ry=\"4\" id=\"0\" />";
    EXPECT_NE(exportText(g).find(rect), std::string::npos);
    g.settings.farebnyExport = false;
    std::string grey = exportText(g);
    EXPECT_NE(grey.find("<g id=\"Vrcholy\" style=\"fill:#a0a0a0;stroke:#000000;stroke-width:1\">"), std::string::npos);
    EXPECT_EQ(grey.find("#ffff00"), std::string::npos);
    g.settings.okraje = true;
    EXPECT_NE(exportText(g).find("    <g id=\"Okraje\" style=\"display:inline\">\n"
                                 "        <rect style=\"fill:#e2e2e2;stroke:#000000;stroke-width:1\" width=\"50\" "
                                 "height=\"50\" x=\"25\" y=\"15\" />\n"),
              std::string::npos);
    g.settings.zhluky = false;
    EXPECT_EQ(exportText(g).find("Zhluky"), std::string::npos);
}

TEST(Export, EdgesClustersNegativeCoordinatesAndViewIndependence) {
    auto b = test::build({{-5, 0}, {-15, 2000}, {400, 2000}}, {{0, 1}});
    Graph& g = *b.g;
    g.FindZ();
    g.settings.okraje = true;
    std::string text = exportText(g);
    EXPECT_NE(text.find("x=\"0\" y=\"0\""), std::string::npos);
    EXPECT_NE(text.find("x=\"-1\" y=\"200\""), std::string::npos);
    EXPECT_NE(text.find("d=\"M 14,15 13,215 \" id=\"0\""), std::string::npos);
    EXPECT_NE(text.find("<polygon style=\"fill:#e2e2e2;stroke:#000000;stroke-width:1\" points=\""), std::string::npos);
    EXPECT_EQ(text.find("<rect style=\"fill:#e2e2e2;stroke:#000000;stroke-width:1\" width=\"50\" height=\"50\" x=\"-11\""),
              std::string::npos);  // clustered vertices have no clearance rectangle
    g.settings.zoom = 2.0f;
    g.settings.posunx = 300;
    g.settings.posuny = 40;
    EXPECT_EQ(exportText(g), text);
}

// A folder that refuses new files no longer stops the save: the file is written in place. Saved by
// a user without root's rights (root would be let in to make a temporary file).
// (A failed write that keeps the old file is tested on the writer itself, in test_atomic_file.)
TEST(Export, FileInALockedFolderIsSavedInPlace) {
    TempDir d;
    auto b = test::build({{350, 250}});
    const test::User user = test::unprivilegedUser();
    std::string f = d.path + "/keep.svg";
    { std::ofstream(f) << "old contents"; }
    ASSERT_EQ(chown(d.path.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chown(f.c_str(), user.uid, user.gid), 0);
    struct stat before, after;
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    chmod(d.path.c_str(), 0500);  // the folder refuses a temporary file
    std::string out;
    const bool ran = test::runAs(user, [&] {
        std::string err;
        return b.g->ExportGraph(f, &err) ? std::string("saved") : err;
    }, out);
    chmod(d.path.c_str(), 0700);
    ASSERT_TRUE(ran) << out;
    EXPECT_EQ(out, "saved");
    EXPECT_NE(slurp(f).find("<svg"), std::string::npos);
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(Export, MissingFolderFailsWithAReason) {
    auto b = test::build({{350, 250}});
    std::string err;
    EXPECT_FALSE(b.g->ExportGraph("/nonexistent-kelvara-dir/x.svg", &err));
    EXPECT_NE(err.find("No such file"), std::string::npos);
    TiXmlDocument doc("/nonexistent-kelvara-dir/y.svg");
    EXPECT_FALSE(b.g->ExportGraph(doc));
}

TEST(Export, TargetThatIsAFolderStaysIntact) {
    TempDir d;
    auto b = test::build({{350, 250}});
    std::string target = d.path + "/sub";
    mkdir(target.c_str(), 0700);
    { std::ofstream(target + "/inside") << "x"; }
    std::string err;
    EXPECT_FALSE(b.g->ExportGraph(target, &err));  // rename over a folder fails; nothing is lost
    EXPECT_EQ(slurp(target + "/inside"), "x");
    int leftovers = 0;
    std::string cmd = "ls '" + d.path + "' | wc -l";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_EQ(std::fscanf(p, "%d", &leftovers), 1);
    pclose(p);
    EXPECT_EQ(leftovers, 1);  // no temporary file left behind
}

// Own sizes, labels (escaped, shortened to the box) and group frames behind everything else.
TEST(Export, OwnSizesLabelsAndGroups) {
    auto b = test::build({{0, 0}, {3000, 0}});
    Graph& g = *b.g;
    g.ResizeV(b.node(0), 1000, 400);
    b.node(0)->label = "a<b";
    b.node(1)->label = "a label far too long for a box of thirty pixels";
    g.groups.push_back(Group{"g0", "Team", -1, {0, 1}});
    const std::string svg = exportText(g);
    EXPECT_NE(svg.find("width=\"100\" height=\"40\" x=\"-35\" y=\"-5\""), std::string::npos);
    EXPECT_NE(svg.find(">a&lt;b</text>"), std::string::npos);
    EXPECT_EQ(svg.find("far too long"), std::string::npos);
    EXPECT_NE(svg.find("\xE2\x80\xA6</text>"), std::string::npos);
    EXPECT_LT(svg.find("<g id=\"Skupiny\""), svg.find("<g id=\"Hrany\""));
    EXPECT_NE(svg.find(">Team</text>"), std::string::npos);
}

// Loops, arrowheads of directed edges and edge labels reach the SVG too.
TEST(Export, LoopsArrowsAndEdgeLabels) {
    auto b = test::build({{0, 0}, {3000, 0}}, {{0, 1}});
    Graph& g = *b.g;
    Edge* e = g.edges.at(0).get();
    const std::string plain = exportText(g);
    e->directed = true;
    e->label = "send";
    Edge* loop = g.AddFileEdge(b.node(1), b.node(1));
    loop->label = "again";
    const std::string svg = exportText(g);
    EXPECT_NE(svg.find(" 300,15 "), std::string::npos);  // the arrowhead's tip on the target's side
    EXPECT_NE(svg.find("id=\"" + std::to_string(loop->id) + "\""), std::string::npos);
    EXPECT_NE(svg.find(">send</text>"), std::string::npos);
    EXPECT_NE(svg.find(">again</text>"), std::string::npos);
    EXPECT_EQ(plain.find("300,15"), std::string::npos);
}

// An edge directed back (or both ways) has its arrowhead on the side of a it meets.
TEST(Export, ArrowheadsAtEitherEnd) {
    auto b = test::build({{0, 0}, {3000, 0}}, {{0, 1}});
    Edge* e = b.g->edges.at(0).get();
    e->arrowAtA = true;
    std::string svg = exportText(*b.g);
    EXPECT_NE(svg.find(" 30,15 "), std::string::npos);  // the tip on a's right side
    EXPECT_EQ(svg.find(" 300,15 "), std::string::npos);
    e->directed = true;
    svg = exportText(*b.g);
    EXPECT_NE(svg.find(" 30,15 "), std::string::npos);
    EXPECT_NE(svg.find(" 300,15 "), std::string::npos);
}

// A label of several lines is a text of one tspan per line, a line apart and centred together on
// the box's middle; its own text height sets the font size.
TEST(Export, LabelLinesAndSize) {
    auto b = test::build({{0, 0}});
    Node* n = b.node(0);
    b.g->ResizeV(n, 1000, 600);  // 100 x 60, centred on (15, 15) in SVG units
    n->label = "one\ntwo";
    n->labelSize = 200;
    const std::string svg = exportText(*b.g);
    EXPECT_NE(svg.find("<text x=\"15\" y=\"15\" style=\"font-family:sans-serif;font-size:20px;"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<tspan x=\"15\" y=\"3\">one</tspan>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<tspan x=\"15\" y=\"27\">two</tspan>"), std::string::npos) << svg;
}

// Labels may hold any character a graph file holds. The SVG stays well-formed XML: what XML 1.0
// cannot hold becomes U+FFFD, the rest of the text stays as it was, nothing is cut at a NUL.
TEST(Export, ControlCharactersInLabelsKeepTheDocumentWellFormed) {
    struct Case {
        std::string label, shown;
    };
    const Case cases[] = {
        {"a\x01z", "a\uFFFDz"},
        {"\x1f", "\uFFFD"},
        {std::string("x\0y", 3), "x\uFFFDy"},
        {"del\x7f", "del\x7f"},            // legal in XML 1.0
        {"t\tb", "t\tb"},                  // so is a tab
        {"cr\r\nlf", "cr\nlf"},                // two lines
        {"\xC3(", "\uFFFD("},              // not UTF-8
        {"\xEF\xBF\xBEk", "\uFFFDk"},     // U+FFFE
        {"\xC3\xA9\x0b", "\xC3\xA9\uFFFD"},  // é kept, a vertical tab replaced
    };
    std::vector<Point> corners;
    for (size_t i = 0; i < std::size(cases); ++i) corners.emplace_back(0, static_cast<int>(i) * 1000);
    auto b = test::build(corners);
    Graph& g = *b.g;
    for (size_t i = 0; i < std::size(cases); ++i) {
        g.ResizeV(b.node(static_cast<int>(i)), 3000, 400);
        b.node(static_cast<int>(i))->label = cases[i].label;
    }
    g.groups.push_back(Group{"g\x02", "team\x03", -1, {0}});
    const std::string svg = exportText(g);
    ASSERT_EQ(test::xmlError(svg), "");
    TiXmlDocument doc;
    doc.Parse(svg.c_str());
    std::vector<std::string> texts;
    std::vector<std::string> rectIds;
    for (TiXmlElement* layer = doc.RootElement()->FirstChildElement(); layer; layer = layer->NextSiblingElement())
        for (TiXmlElement* e = layer->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (e->ValueStr() == "text" && e->GetText()) texts.emplace_back(e->GetText());
            if (e->ValueStr() == "text" && e->FirstChildElement("tspan")) {  // the lines of a label
                std::string lines;
                for (const TiXmlElement* t = e->FirstChildElement("tspan"); t; t = t->NextSiblingElement("tspan"))
                    lines += (lines.empty() ? "" : "\n") + std::string(t->GetText() ? t->GetText() : "");
                texts.push_back(lines);
            }
            if (e->ValueStr() == "rect" && e->Attribute("id")) rectIds.emplace_back(e->Attribute("id"));
        }
    for (const Case& c : cases)
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end()) << c.shown;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "team\uFFFD"), texts.end());
    EXPECT_NE(std::find(rectIds.begin(), rectIds.end(), "g\uFFFD"), rectIds.end());
}

// Groups nested 200 000 deep: every frame is found (one pass, no recursion), each one padding
// wider than the one inside it, and the SVG holds all of them.
TEST(Export, DeeplyNestedGroupsFrameAndExport) {
    const int depth = 200000;
    std::string text = R"({"vertices": [{"x": 0, "y": 0, "width": 400, "height": 200}], "edges": [], "groups": [)";
    for (int i = 0; i < depth; ++i)
        text += std::string(i ? "," : "") + "{\"name\": \"g" + std::to_string(i) + "\", \"parent\": " +
                std::to_string(i - 1) + ", \"members\": [" + (i == depth - 1 ? "0" : "") + "]}";
    text += "]}";
    auto g = ReadGraph(text, "deep.json");
    ASSERT_EQ(g->groups.size(), static_cast<size_t>(depth));
    const std::vector<Box> frames = g->groupFrames();
    const Node* v = g->nodes.at(0).get();
    const long long levels = depth;
    EXPECT_EQ(frames.back().x0, v->x - kGroupPadding);
    EXPECT_EQ(frames.back().y0, v->y - kGroupPadding - kGroupTitle);
    EXPECT_EQ(frames.front().x0, v->x - levels * kGroupPadding);
    EXPECT_EQ(frames.front().x1, v->x + g->widthOf(v) + levels * kGroupPadding);
    EXPECT_EQ(frames.front().y0, v->y - levels * (kGroupPadding + kGroupTitle));
    EXPECT_EQ(frames.front().y1, v->y + g->heightOf(v) + levels * kGroupPadding);
    EXPECT_EQ(g->groupFrame(depth / 2).x0, v->x - (levels - depth / 2) * kGroupPadding);
    const std::string svg = exportText(*g);
    EXPECT_EQ(test::xmlError(svg), "");
    size_t rects = 0;
    for (size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) ++rects;
    EXPECT_EQ(rects, static_cast<size_t>(depth) + 1);  // the frames and the vertex
}
