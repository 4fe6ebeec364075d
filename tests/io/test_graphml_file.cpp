// GraphML import (yEd and plain x/y), export with routed bends, round trips and bad files.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"
#include "test_support.h"
#include "xml_check.h"

using namespace kelvara;

namespace {
const std::string kData = KELVARA_TEST_DATA;

// Graph file -> GraphML -> graph: the same vertices, edges and routes (exact: halves of a unit are
// written with two decimals).
void expectRoundTrip(Graph& g) {
    auto back = ReadGraphML(WriteGraphML(g), "round.graphml");
    ASSERT_EQ(back->nodes.size(), g.nodes.size());
    for (const auto& kv : g.nodes) {
        const Node* n = back->nodes.at(kv.first).get();
        EXPECT_EQ(n->x, kv.second->x) << kv.first;
        EXPECT_EQ(n->y, kv.second->y) << kv.first;
    }
    EXPECT_EQ(test::edgeEnds(*back), test::edgeEnds(g));
    auto e = back->edges.begin();
    for (const auto& kv : g.edges) {
        ASSERT_NE(e, back->edges.end());
        EXPECT_EQ(test::polyline(e->second.get()), test::polyline(kv.second.get())) << "edge " << kv.first;
        ++e;
    }
    EXPECT_EQ(test::checkInvariants(*back), "");
}
}  // namespace

TEST(GraphMLFile, RoundTripsRoutedGraphs) {
    for (int heuristic : {1, 2}) {
        auto g = LoadGraphFile(kData + "/valid/clustered.json");
        if (heuristic == 1) g->Algorithm(); else g->Algorithm2();
        size_t bends = 0;
        for (const auto& kv : g->edges) bends += kv.second->points.size() - 2;
        EXPECT_GT(bends, 0u) << "the fixture should route around something";
        expectRoundTrip(*g);
    }
    // Negative and odd coordinates and a bend: the exact values come back.
    auto g = test::build({{-15, -7}, {3001, 2999}, {1, 1501}}, {{0, 1}, {1, 2}});
    g.g->edges.at(0)->points.insert(std::next(g.g->edges.at(0)->points.begin()), VPoint{});
    std::next(g.g->edges.at(0)->points.begin())->point = Point(-33, 777);
    expectRoundTrip(*g.g);
}

TEST(GraphMLFile, WritesYEdGeometryAndPolylineBends) {
    auto g = test::build({{350, 250}, {2000, 250}}, {{0, 1}});
    Edge* e = g.edge(0);
    VPoint bend;
    bend.point = Point(1205, -15);
    e->points.insert(std::next(e->points.begin()), bend);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(WriteGraphML(*g.g).c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* graph = doc.RootElement()->FirstChildElement("graph");
    ASSERT_NE(graph, nullptr);
    const tinyxml2::XMLElement* node = graph->FirstChildElement("node");
    EXPECT_STREQ(node->Attribute("id"), "n0");
    const tinyxml2::XMLElement* geo =
        node->FirstChildElement("data")->FirstChildElement("y:ShapeNode")->FirstChildElement("y:Geometry");
    ASSERT_NE(geo, nullptr);
    EXPECT_STREQ(geo->Attribute("x"), "35");
    EXPECT_STREQ(geo->Attribute("y"), "25");
    EXPECT_STREQ(geo->Attribute("width"), "30");
    EXPECT_STREQ(geo->Attribute("height"), "30");
    const tinyxml2::XMLElement* edge = graph->FirstChildElement("edge");
    EXPECT_STREQ(edge->Attribute("source"), "n0");
    EXPECT_STREQ(edge->Attribute("target"), "n1");
    const tinyxml2::XMLElement* path =
        edge->FirstChildElement("data")->FirstChildElement("y:PolyLineEdge")->FirstChildElement("y:Path");
    ASSERT_NE(path, nullptr);
    const tinyxml2::XMLElement* point = path->FirstChildElement("y:Point");
    ASSERT_NE(point, nullptr);
    EXPECT_STREQ(point->Attribute("x"), "120.5");
    EXPECT_STREQ(point->Attribute("y"), "-1.5");
    EXPECT_EQ(point->NextSiblingElement("y:Point"), nullptr);  // the ends are the vertex centres, not bends
}

TEST(GraphMLFile, ReadsAYEdFile) {
    std::vector<std::string> warnings;
    const std::string path = kData + "/graphml/valid/yed.graphml";
    auto g = LoadGraphMLFile(path, &warnings);
    // Centres 10 (x + w/2, y + h/2), sizes 10 (w, h); the group node is no vertex, its member is.
    ASSERT_EQ(g->nodes.size(), 3u);
    EXPECT_EQ(g->centre(g->nodes.at(0).get()), Point(1150, 650));
    EXPECT_EQ(g->centre(g->nodes.at(1).get()), Point(3300, 650));
    EXPECT_EQ(g->centre(g->nodes.at(2).get()), Point(1355, 2353));  // 2352.5 rounds away from zero
    const Node* b = g->nodes.at(1).get();
    EXPECT_EQ(Point(b->x, b->y), Point(3000, 450));
    EXPECT_EQ(g->widthOf(b), 600);
    EXPECT_EQ(g->heightOf(b), 400);
    EXPECT_EQ(b->name, "n1");
    EXPECT_EQ(b->label, "B");
    EXPECT_EQ(g->nodes.at(0)->label, "A");  // the text before the label's model elements
    EXPECT_EQ(g->nodes.at(2)->name, "n2::n0");
    EXPECT_EQ(g->nodes.at(2)->label, "");
    // Every edge between vertices, directed as the graph's default says; e2 ends at the group.
    EXPECT_EQ(test::edgeEnds(*g), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {1, 0}}));
    for (const auto& kv : g->edges) EXPECT_TRUE(kv.second->directed);
    EXPECT_EQ(test::polyline(g->edges.at(0).get()),
              (std::vector<Point>{{1150, 650}, {2000, 200}, {2505, 200}, {3300, 650}}));
    ASSERT_EQ(g->groups.size(), 1u);
    EXPECT_EQ(g->groups[0].name, "n2");
    EXPECT_EQ(g->groups[0].parent, -1);
    EXPECT_EQ(g->groups[0].members, std::vector<int>{2});
    ASSERT_EQ(g->groupEdges.size(), 1u);
    EXPECT_EQ(g->groupEdges[0].source, "n0");
    EXPECT_EQ(g->groupEdges[0].target, "n2");
    EXPECT_EQ(warnings, std::vector<std::string>{path + ": 1 edge ends at a group: kept in the file, not routed"});
    g->Algorithm2();
    EXPECT_EQ(test::checkInvariants(*g), "");
}

// yEd's y:Arrows say which ends have an arrowhead, whatever the graph's default direction ("none"
// draws none); an edge without them takes the default. The export writes them back, for edges that
// end at a group too.
TEST(GraphMLFile, ArrowsAtTheEndsYEdDrawsThem) {
    std::vector<std::string> warnings;
    auto g = LoadGraphMLFile(kData + "/graphml/valid/yed_arrows_labels.graphml", &warnings);
    auto arrows = [](const Graph& gr) {
        std::map<std::string, std::string> out;  // "a->b": arrow at b, at a
        for (const auto& kv : gr.edges) {
            const Edge* e = kv.second.get();
            out[e->a->name + "->" + e->b->name] = std::string(e->directed ? "b" : "-") + (e->arrowAtA ? "a" : "-");
        }
        for (const GroupEdge& e : gr.groupEdges)
            out[e.source + "->" + e.target] = std::string(e.directed ? "b" : "-") + (e.arrowAtSource ? "a" : "-");
        return out;
    };
    const std::map<std::string, std::string> expected = {
        {"state->note", "b-"}, {"note->plain", "--"},   {"plain->state", "-a"},
        {"state->grp::w", "ba"}, {"grp::w->plain", "b-"}, {"note->grp", "-a"},
    };
    EXPECT_EQ(arrows(*g), expected);
    const std::string out = WriteGraphML(*g);
    EXPECT_NE(out.find("<y:Arrows source=\"standard\" target=\"none\"/>"), std::string::npos);
    EXPECT_NE(out.find("<y:Arrows source=\"standard\" target=\"standard\"/>"), std::string::npos);
    EXPECT_EQ(arrows(*ReadGraphML(out, "back.graphml")), expected);
}

// Every label of a yEd node is kept (the first is the label, the others follow it), its lines
// and its font size too; a group keeps the label it shows closed. They survive the GraphML export
// and the graph file.
TEST(GraphMLFile, YEdLabelsAllKept) {
    auto g = LoadGraphMLFile(kData + "/graphml/valid/yed_arrows_labels.graphml");
    auto summary = [](const Graph& gr) {
        std::string s;
        for (const auto& kv : gr.nodes) {
            const Node* n = kv.second.get();
            s += n->name + " [" + n->label + "] " + std::to_string(n->labelSize);
            for (const std::string& m : n->moreLabels) s += " +[" + m + "]";
            s += "\n";
        }
        for (const Group& gr2 : gr.groups) s += "group " + gr2.name + " [" + gr2.label + "] [" + gr2.closedLabel + "]\n";
        return s;
    };
    const std::string expected =
        "state [Reading] 160 +[entry / open()\ndo / read()\nexit / close()]\n"
        "note [two\nlines] 200\n"
        "plain [P] 0\n"
        "grp::w [W] 0\n"
        "group grp [Workers] [Workers (closed)]\n";
    EXPECT_EQ(summary(*g), expected);
    EXPECT_EQ(summary(*ReadGraphML(WriteGraphML(*g), "back.graphml")), expected);
    EXPECT_EQ(summary(*ReadGraph(WriteGraph(*g), "back.json")), expected);
    EXPECT_EQ(summary(*g->Clone()), expected);
    // yEd's own file: a label of the program's size is none of its own.
    EXPECT_EQ(LoadGraphMLFile(kData + "/graphml/valid/yed.graphml")->nodes.at(0)->labelSize, 0);
}

TEST(GraphMLFile, ReadsPlainXAndYDataAsCentres) {
    std::vector<std::string> warnings;
    auto g = LoadGraphMLFile(kData + "/graphml/valid/plain_xy.graphml", &warnings);
    ASSERT_EQ(g->nodes.size(), 3u);
    EXPECT_EQ(g->centre(g->nodes.at(0).get()), Point(500, 400));
    EXPECT_EQ(g->centre(g->nodes.at(1).get()), Point(2003, -125));
    EXPECT_EQ(g->centre(g->nodes.at(2).get()), Point(70, 3000));
    EXPECT_FALSE(g->nodes.at(0)->ownSize);  // no size in the file: the settings' size
    EXPECT_EQ(test::edgeEnds(*g), (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}}));
    ASSERT_EQ(g->loops.size(), 1u);  // c -> c, between the two, with the id between theirs
    EXPECT_EQ(g->loops.at(1)->a, g->nodes.at(2).get());
    EXPECT_FALSE(g->edges.at(0)->directed);
    EXPECT_TRUE(warnings.empty());
}

TEST(GraphMLFile, BadFilesFailWithOneLineNamingTheFileAndThePlace) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"mismatched.graphml", "mismatched.graphml: line 4: XML syntax error: mismatched end tag"},
        {"not_graphml.graphml", "not_graphml.graphml: the root element is not <graphml>"},
        {"no_graph.graphml", "no_graph.graphml: no <graph> element"},
        {"empty.graphml", "empty.graphml: the document is empty"},
        {"no_position.graphml", "no_position.graphml: line 4: node 'a': no position (a yEd Geometry, or x and y data); lay it out first or use --layout dot|neato"},
        {"bad_number.graphml", "bad_number.graphml: line 3: node 'a': y \"two\" is not a number"},
        {"unknown_node.graphml", "unknown_node.graphml: line 4: edge 'e7': target: no node 'zz'"},
        {"out_of_range.graphml",
         "out_of_range.graphml: line 3: node 'a': coordinate out of range (at most 1000000 pixels in magnitude); "
         "scaled by 1e-294 it fits"},
        {"duplicate_id.graphml", "duplicate_id.graphml: line 4: node 'a': duplicate node id"},
    };
    for (const Case& c : cases) {
        try {
            LoadGraphMLFile(kData + "/graphml/invalid/" + c.file);
            ADD_FAILURE() << c.file << " loaded";
        } catch (const GraphFileError& e) {
            EXPECT_EQ(std::string(e.what()), kData + "/graphml/invalid/" + c.message);
        }
    }
}

// A save the user may not make (a read-only file in a locked folder) fails and leaves the old file.
// Saved by a user without root's rights, who would otherwise be let in.
TEST(GraphMLFile, AFailedSaveLeavesTheOldFile) {
    auto g = test::build({{0, 0}, {1000, 0}}, {{0, 1}});
    const test::User user = test::unprivilegedUser();
    char dir[] = "/tmp/kelvara-graphml-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/g.graphml";
    std::string error;
    ASSERT_TRUE(SaveGraphMLFile(*g.g, path, &error)) << error;
    EXPECT_EQ(LoadGraphMLFile(path)->edges.size(), 1u);
    ASSERT_EQ(chown(dir, user.uid, user.gid), 0);
    ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir, 0500), 0);  // no new files in the folder either
    g.g->AddVAt(5000, 5000);
    std::string out;
    const bool ran = test::runAs(user, [&] {
        std::string err;
        return SaveGraphMLFile(*g.g, path, &err) ? std::string("saved") : err;
    }, out);
    chmod(dir, 0700);
    ASSERT_TRUE(ran) << out;
    EXPECT_EQ(out, "Permission denied");
    EXPECT_EQ(LoadGraphMLFile(path)->nodes.size(), 2u);
    EXPECT_FALSE(SaveGraphMLFile(*g.g, std::string(dir) + "/missing/g.graphml", &error));
    EXPECT_EQ(error, "No such file or directory");
    std::system((std::string("rm -rf ") + dir).c_str());
}

// Further graphs of the file are named in a warning; only the first is read.
TEST(GraphMLFile, OnlyTheFirstGraphIsReadWithAWarning) {
    std::vector<std::string> warnings;
    auto g = ReadGraphML(R"(<graphml><key id="x" for="node" attr.name="x"/><key id="y" for="node" attr.name="y"/>
<graph><node id="a"><data key="x">1</data><data key="y">2</data></node></graph>
<graph><node id="b"/></graph>
<graph/></graphml>)",
                         "two.graphml", &warnings);
    EXPECT_EQ(g->nodes.size(), 1u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"two.graphml: line 3: the file holds 3 graphs; only the first is read"}));
}

// Every position the import takes saves into a graph file that reads back; beyond, the import
// refuses. Centres (10 x, 10 y) from plain data, and a yEd geometry whose centre is the same; the
// vertex's corner, 150 up-left of its centre, is what the file's range bounds.
TEST(GraphMLFile, PositionsAtTheLimitSaveAndReadBack) {
    struct Case {
        const char* x;
        const char* y;
        bool taken;
    };
    const Case cases[] = {
        {"1000015", "1000015", true}, {"-999985", "-999985", true}, {"-1000000", "0", false}, {"0", "1000016", false},
    };
    for (const Case& c : cases) {
        const std::string plain = std::string(R"(<graphml><key id="x" for="node" attr.name="x"/>)") +
                                  R"(<key id="y" for="node" attr.name="y"/><graph>)" +
                                  R"(<node id="a"><data key="x">)" + c.x + R"(</data><data key="y">)" + c.y +
                                  R"(</data></node><node id="b"><data key="x">0</data><data key="y">0</data></node>)" +
                                  R"(<edge source="a" target="b"/></graph></graphml>)";
        // A yEd geometry of size 0: its corner is its centre.
        const std::string yed = std::string(R"(<graphml xmlns:y="y"><graph><node id="a"><data><y:ShapeNode>)") +
                                R"(<y:Geometry x=")" + c.x + R"(" y=")" + c.y + R"(" width="0" height="0"/>)" +
                                R"(</y:ShapeNode></data></node><node id="b"><data><y:ShapeNode>)" +
                                R"(<y:Geometry x="0" y="0" width="0" height="0"/></y:ShapeNode></data></node>)" +
                                R"(<edge source="a" target="b"/></graph></graphml>)";
        for (const std::string& text : {plain, yed}) {
            std::unique_ptr<Graph> g;
            try {
                g = ReadGraphML(text, "limit.graphml");
            } catch (const GraphFileError& e) {
                EXPECT_FALSE(c.taken) << c.x << "," << c.y << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find("coordinate out of range (at most 1000000 pixels in magnitude)"),
                          std::string::npos)
                    << e.what();
                continue;
            }
            EXPECT_TRUE(c.taken) << c.x << "," << c.y;
            try {
                auto back = ReadGraph(WriteGraph(*g), "limit.json");
                EXPECT_EQ(back->nodes.at(0)->x, g->nodes.at(0)->x);
                EXPECT_EQ(back->nodes.at(0)->y, g->nodes.at(0)->y);
                EXPECT_EQ(test::polyline(back->edges.at(0).get()), test::polyline(g->edges.at(0).get()));
            } catch (const GraphFileError& e) {
                ADD_FAILURE() << c.x << "," << c.y << ": the saved graph does not read back: " << e.what();
            }
        }
    }
}

// Whatever the graph file holds, its GraphML reads back: corners at both ends of the range.
TEST(GraphMLFile, GraphsAtTheLimitExportAndReadBack) {
    auto g = ReadGraph(R"({"vertices": [{"x": 10000000, "y": -10000000}, {"x": -10000000, "y": 10000000}],
                           "edges": [{"a": 0, "b": 1}]})",
                       "limit.json");
    expectRoundTrip(*g);
}

// Ids from the file reach a message escaped and, when long, cut in the middle to one line.
TEST(GraphMLFile, MessagesQuoteTheFileAsOnePrintableLine) {
    try {
        ReadGraphML("<graphml><graph><node id=\"a\x1b]0;title\x07\"/></graph></graphml>", "f.graphml");
        ADD_FAILURE() << "loaded";
    } catch (const GraphFileError& e) {
        EXPECT_STREQ(e.what(),
                     "f.graphml: line 1: node 'a\\x1b]0;title\\x07': no position (a yEd Geometry, or x and y data); lay it out first or use --layout dot|neato");
    }
    try {
        ReadGraphML("<graphml><graph><node id=\"" + std::string(50000, 'i') + "\"/></graph></graphml>", "f.graphml");
        ADD_FAILURE() << "loaded";
    } catch (const GraphFileError& e) {
        test::expectCutLine(e.what(), "f.graphml", "line 1: node 'iii", "i': no position (a yEd Geometry, or x and y data); lay it out first or use --layout dot|neato");
    }
}

// What XML 1.0 cannot hold in labels and names becomes U+FFFD; the document stays well-formed,
// the rest of each text comes back as it was, and a NUL cuts nothing.
TEST(GraphMLFile, ControlCharactersInLabelsExportAsWellFormedXml) {
    struct Case {
        std::string text, back;
    };
    const Case cases[] = {
        {"a\x01z", "a\uFFFDz"},
        {"\x1f", "\uFFFD"},
        {std::string("x\0y", 3), "x\uFFFDy"},
        {"del\x7f", "del\x7f"},  // legal in XML 1.0
        {"t\tb", "t\tb"},
        {"cr\r\nlf", "cr\r\nlf"},
        {"\xC3(", "\uFFFD("},
        {"\xEF\xBF\xBFk", "\uFFFDk"},  // U+FFFF
        {"\xC3\xA9\x0c", "\xC3\xA9\uFFFD"},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<Point> corners;
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < n; ++i) corners.emplace_back(i * 1000, 0);
    for (int i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
    auto b = test::build(corners, edges);
    for (int i = 0; i < n; ++i) {
        b.node(i)->label = cases[i].text;
        b.node(i)->name = "v" + cases[i].text;
        if (i + 1 < n) b.edge(i)->label = cases[i].text;
    }
    b.g->groups.push_back(Group{"g\x05", "team\x06", -1, {0}});
    const std::string xml = WriteGraphML(*b.g);
    ASSERT_EQ(test::xmlError(xml), "");
    auto back = ReadGraphML(xml, "labels.graphml");
    ASSERT_EQ(back->nodes.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(back->nodes.at(i)->label, cases[i].back) << i;
        EXPECT_EQ(back->nodes.at(i)->name, "v" + cases[i].back) << i;
        if (i + 1 < n) {
            EXPECT_EQ(back->edges.at(i)->label, cases[i].back) << i;
        }
    }
    ASSERT_EQ(back->groups.size(), 1u);
    EXPECT_EQ(back->groups[0].name, "g\uFFFD");
    EXPECT_EQ(back->groups[0].label, "team\uFFFD");
}

// Files other writers (and older exports) made with raw control characters still read, with the
// characters as they were.
TEST(GraphMLFile, RawControlCharactersInAFileStillRead) {
    auto g = ReadGraphML("<graphml><key id=\"x\" for=\"node\" attr.name=\"x\"/><key id=\"y\" for=\"node\" "
                         "attr.name=\"y\"/><key id=\"l\" for=\"node\" attr.name=\"label\"/><graph>"
                         "<node id=\"a\x01\"><data key=\"x\">1</data><data key=\"y\">2</data>"
                         "<data key=\"l\">b\x1f" "c\x0b</data></node></graph></graphml>",
                         "raw.graphml");
    ASSERT_EQ(g->nodes.size(), 1u);
    EXPECT_EQ(g->nodes.at(0)->name, "a\x01");
    EXPECT_EQ(g->nodes.at(0)->label, "b\x1f" "c\x0b");
}

namespace {
// A graph file of `depth` groups, each inside the one before, a vertex in the innermost and one
// beside the outermost.
std::unique_ptr<Graph> nestedGroups(int depth) {
    std::string text = R"({"vertices": [{"x": 0, "y": 0}, {"x": 5000, "y": 0}], "edges": [{"a": 0, "b": 1}], "groups": [)";
    for (int i = 0; i < depth; ++i)
        text += std::string(i ? "," : "") + "{\"name\": \"g" + std::to_string(i) + "\", \"parent\": " +
                std::to_string(i - 1) + ", \"members\": [" + (i == depth - 1 ? "0" : "") + "]}";
    return ReadGraph(text + "]}", "nested.json");
}
}  // namespace

// Groups nested deeper than an XML parser's usual limit: the export reads back with the same
// nesting, members and frames.
TEST(GraphMLFile, DeeplyNestedGroupsRoundTrip) {
    for (int depth : {300, 5000}) {
        auto g = nestedGroups(depth);
        auto back = ReadGraphML(WriteGraphML(*g), "nested.graphml");
        ASSERT_EQ(back->groups.size(), g->groups.size());
        for (size_t i = 0; i < g->groups.size(); ++i) {
            EXPECT_EQ(back->groups[i].name, g->groups[i].name);
            EXPECT_EQ(back->groups[i].parent, g->groups[i].parent);
            EXPECT_EQ(back->groups[i].members, g->groups[i].members);
        }
        const std::vector<Box> frames = g->groupFrames(), framesBack = back->groupFrames();
        EXPECT_EQ(framesBack.front().x0, frames.front().x0);
        EXPECT_EQ(framesBack.front().y0, frames.front().y0);
        EXPECT_EQ(framesBack.back().x1, frames.back().x1);
        expectRoundTrip(*g);
    }
}

// Hostile nesting (200 000 levels of plain GraphML) reads without running out of stack.
TEST(GraphMLFile, HostileNestingReads) {
    const int depth = 200000;
    std::string text = "<graphml><key id=\"x\" for=\"node\" attr.name=\"x\"/>"
                       "<key id=\"y\" for=\"node\" attr.name=\"y\"/><graph>";
    for (int i = 0; i < depth; ++i) text += "<node id=\"g" + std::to_string(i) + "\"><graph>";
    text += "<node id=\"v\"><data key=\"x\">7</data><data key=\"y\">9</data></node>";
    for (int i = 0; i < depth; ++i) text += "</graph></node>";
    text += "</graph></graphml>";
    auto g = ReadGraphML(text, "deep.graphml");
    ASSERT_EQ(g->groups.size(), static_cast<size_t>(depth));
    EXPECT_EQ(g->groups.back().parent, depth - 2);
    EXPECT_EQ(g->groups.back().members, std::vector<int>{0});
    EXPECT_EQ(g->centre(g->nodes.at(0).get()), Point(70, 90));
}
