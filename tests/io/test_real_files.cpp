// Real-style files: Graphviz layouts (dot -Tdot, neato -Tdot of the sources beside them) and
// hand-written yEd diagrams import with their own sizes, names, labels, groups and every edge, and
// go through the GraphML export and back unchanged.
#include <gtest/gtest.h>

#include <graphviz/cgraph.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelvara/dot_file.h"
#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"
#include "test_support.h"

using namespace kelvara;

namespace {
const std::string kData = KELVARA_TEST_DATA;

struct Rect {
    double x0, y0, x1, y1;
};

// Pairs of boxes whose insides meet (boxes that only touch do not overlap).
int overlappingPairs(const std::vector<Rect>& boxes) {
    int n = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].x0 < boxes[j].x1 && boxes[j].x0 < boxes[i].x1 && boxes[i].y0 < boxes[j].y1 &&
                boxes[j].y0 < boxes[i].y1)
                ++n;
    return n;
}

std::vector<Rect> boxesOf(const Graph& g) {
    std::vector<Rect> out;
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        out.push_back({double(n->x), double(n->y), double(n->x) + g.widthOf(n), double(n->y) + g.heightOf(n)});
    }
    return out;
}

// Every edge and loop in id order.
std::vector<const Edge*> allEdges(const Graph& g) {
    std::map<int, const Edge*> all;
    for (const auto& kv : g.edges) all[kv.first] = kv.second.get();
    for (const auto& kv : g.loops) all[kv.first] = kv.second.get();
    std::vector<const Edge*> out;
    for (const auto& kv : all) out.push_back(kv.second);
    return out;
}

// What a reader of the file sees, by names only: vertices, groups, edges, group edges.
std::string summary(const Graph& g, bool positions = true) {
    std::string s;
    auto name = [&](int id) { return g.nodes.at(id)->name; };
    for (const auto& kv : g.nodes) {
        const Node* n = kv.second.get();
        s += "vertex " + n->name + " '" + n->label + "' " + std::to_string(g.widthOf(n)) + "x" +
             std::to_string(g.heightOf(n));
        if (positions) s += " at " + std::to_string(n->x) + "," + std::to_string(n->y);
        s += "\n";
    }
    for (const Group& gr : g.groups) {
        s += "group " + gr.name + " '" + gr.label + "' in " + (gr.parent < 0 ? "-" : g.groups[gr.parent].name) + ":";
        std::set<std::string> members;
        for (int m : gr.members) members.insert(name(m));
        for (const std::string& m : members) s += " " + m;
        s += "\n";
    }
    for (const Edge* e : allEdges(g)) {
        s += std::string(e->a == e->b ? "loop " : "edge ") + e->a->name + (e->directed ? " -> " : " -- ") + e->b->name +
             " '" + e->label + "'";
        if (positions && e->a != e->b)
            for (const Point& p : test::polyline(e)) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        s += "\n";
    }
    for (const GroupEdge& e : g.groupEdges) s += "group edge " + e.source + " - " + e.target + " '" + e.label + "'\n";
    return s;
}

struct Counts {
    int loops = 0, reciprocal = 0, repeated = 0;
};

// Loops; pairs joined both ways (a->b and b->a, directed); edges that join a pair joined before
// in the same direction (or either way, undirected).
Counts countEdges(const Graph& g) {
    Counts c;
    std::set<std::pair<int, int>> seen;
    for (const Edge* e : allEdges(g)) {
        if (e->a == e->b) {
            ++c.loops;
            continue;
        }
        std::pair<int, int> key(e->a->id, e->b->id);
        if (!e->directed && key.first > key.second) std::swap(key.first, key.second);
        if (!seen.insert(key).second) ++c.repeated;
        else if (e->directed && seen.count({key.second, key.first})) ++c.reciprocal;
    }
    return c;
}

struct AgraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};

std::string readText(const std::string& path) { return ReadTextFile(path); }

}  // namespace

// Each Graphviz layout: the vertices carry the nodes' names and own sizes (720 units an inch),
// overlap exactly where the file's boxes do, and every edge of the file is there.
TEST(RealFiles, GraphvizLayoutsImportWithSizesNamesAndEveryEdge) {
    struct Case {
        const char* file;
        Counts expected;
    };
    const Case cases[] = {
        {"fsm.dot", {3, 2, 0}},
        {"records.dot", {0, 0, 0}},
        {"clusters.dot", {0, 0, 0}},
        {"network.dot", {0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kData + "/dot/real/" + c.file;
        std::vector<std::string> warnings;
        auto g = LoadDotFile(path, &warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();

        // The file as Graphviz reads it.
        const std::string text = readText(path);
        std::unique_ptr<Agraph_t, AgraphCloser> dot(agmemread(text.c_str()));
        ASSERT_NE(dot, nullptr);
        std::vector<Rect> fileBoxes;
        int i = 0;
        for (Agnode_t* n = agfstnode(dot.get()); n; n = agnxtnode(dot.get(), n), ++i) {
            double x, y, w, h;
            ASSERT_EQ(std::sscanf(agget(n, const_cast<char*>("pos")), "%lf,%lf", &x, &y), 2);
            ASSERT_EQ(std::sscanf(agget(n, const_cast<char*>("width")), "%lf", &w), 1);
            ASSERT_EQ(std::sscanf(agget(n, const_cast<char*>("height")), "%lf", &h), 1);
            fileBoxes.push_back({x - 36 * w, -y - 36 * h, x + 36 * w, -y + 36 * h});
            const Node* v = g->nodes.at(i).get();
            EXPECT_EQ(v->name, agnameof(n));
            EXPECT_TRUE(v->ownSize);
            EXPECT_EQ(g->widthOf(v), std::lround(720 * w)) << v->name;
            EXPECT_EQ(g->heightOf(v), std::lround(720 * h)) << v->name;
        }
        EXPECT_EQ(i, static_cast<int>(g->nodes.size()));
        EXPECT_EQ(overlappingPairs(boxesOf(*g)), overlappingPairs(fileBoxes));
        EXPECT_EQ(static_cast<int>(g->edges.size() + g->loops.size()), agnedges(dot.get()));
        for (const Edge* e : allEdges(*g)) EXPECT_EQ(e->directed, agisdirected(dot.get()) != 0);
        const Counts got = countEdges(*g);
        EXPECT_EQ(got.loops, c.expected.loops);
        EXPECT_EQ(got.reciprocal, c.expected.reciprocal);
        EXPECT_EQ(got.repeated, c.expected.repeated);
        g->Algorithm3();
        EXPECT_EQ(test::checkInvariants(*g), "");
    }
}

// Labels: "\N" is the name, a record's fields and an HTML label give their text, edges keep theirs.
TEST(RealFiles, GraphvizLabelsArePlainText) {
    auto fsm = LoadDotFile(kData + "/dot/real/fsm.dot");
    std::multiset<std::string> labels;
    for (const Edge* e : allEdges(*fsm)) labels.insert(e->a->name + "->" + e->b->name + " " + e->label);
    EXPECT_EQ(labels, (std::multiset<std::string>{"idle->reading open", "reading->reading byte", "reading->paused stall",
                                                  "paused->reading resume", "paused->paused tick", "reading->done eof",
                                                  "done->idle reset", "idle->idle poll", "reading->idle error"}));
    EXPECT_EQ(fsm->nodes.at(0)->label, "idle");

    auto records = LoadDotFile(kData + "/dot/real/records.dot");
    std::map<std::string, std::string> byName;
    for (const auto& kv : records->nodes) byName[kv.second->name] = kv.second->label;
    EXPECT_EQ(byName["struct1"], "left mid dle right");
    EXPECT_EQ(byName["struct2"], "one two");
    EXPECT_EQ(byName["struct3"], "hello\nworld b c d e f g h");
    EXPECT_EQ(byName["plain"], "plain");
    EXPECT_EQ(byName["html"], "Name Type & size");

    auto network = LoadDotFile(kData + "/dot/real/network.dot");
    int labelled = 0;
    for (const Edge* e : allEdges(*network)) labelled += e->label == "backup";
    EXPECT_EQ(labelled, 1);
}

// Cluster subgraphs are groups, nested as in the file; a plain subgraph inside a cluster adds its
// nodes to the cluster.
TEST(RealFiles, GraphvizClustersAreNestedGroups) {
    auto g = LoadDotFile(kData + "/dot/real/clusters.dot");
    const std::string s = summary(*g, false);
    EXPECT_NE(s.find("group cluster_backend 'Back end' in -: api worker\n"), std::string::npos) << s;
    EXPECT_NE(s.find("group cluster_store 'Store' in cluster_backend: cache db\n"), std::string::npos) << s;
    EXPECT_NE(s.find("group cluster_front 'Front' in -: web\n"), std::string::npos) << s;
    EXPECT_EQ(g->groups.size(), 3u);
    for (size_t i = 0; i < g->groups.size(); ++i) EXPECT_LT(g->groups[i].parent, static_cast<int>(i));
}

// The yEd state machine: groups within groups, labels from yEd and from data, self-transitions,
// two transitions between the same states, and edges that end at a group kept with one warning.
TEST(RealFiles, YEdStateMachineImportsWithGroupsAndEveryTransition) {
    std::vector<std::string> warnings;
    const std::string path = kData + "/graphml/real/state_machine.graphml";
    auto g = LoadGraphMLFile(path, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{path + ": 2 edges end at a group: kept in the file, not routed"});
    EXPECT_EQ(summary(*g, false),
              "vertex n0 'Idle' 800x400\n"
              "vertex n1::n0 'Running' 1200x600\n"
              "vertex n1::n1::n0 'Waiting' 1000x500\n"
              "vertex n1::n1::n1 'Sleeping' 1500x450\n"
              "vertex n2 'Done' 600x600\n"
              "group n1 'Active' in -: n1::n0\n"
              "group n1::n1 'Paused states' in n1: n1::n1::n0 n1::n1::n1\n"
              "edge n0 -> n1::n0 'start'\n"
              "loop n1::n0 -> n1::n0 'tick'\n"
              "edge n1::n0 -> n1::n1::n0 'block'\n"
              "edge n1::n1::n0 -> n1::n0 'wake'\n"
              "edge n1::n1::n0 -> n1::n0 'timeout'\n"
              "edge n1::n0 -> n2 'finish'\n"
              "loop n1::n1::n1 -> n1::n1::n1 'snore'\n"
              "edge n1::n1::n0 -> n1::n1::n1 'doze'\n"
              "edge n2 -> n0 'restart'\n"
              "group edge n0 - n1 'enter'\n"
              "group edge n1::n1 - n2 'abort'\n");
    const Counts c = countEdges(*g);
    EXPECT_EQ(c.loops, 2);
    EXPECT_EQ(c.repeated, 1);   // wake and timeout
    EXPECT_EQ(c.reciprocal, 1);  // block and wake
    // The bends of the file are the route until a heuristic runs.
    EXPECT_EQ(test::polyline(g->edges.at(0).get()), (std::vector<Point>{{1400, 1300}, {2600, 1300}, {4400, 1300}}));
    for (int h : {1, 2, 3}) {
        auto copy = g->Clone();
        if (h == 1) copy->Algorithm();
        else if (h == 2) copy->Algorithm2();
        else copy->Algorithm3();
        EXPECT_EQ(copy->edges.size(), 7u);
        EXPECT_EQ(copy->loops.size(), 2u);
        EXPECT_EQ(test::checkInvariants(*copy), "") << h;
    }
}

// yEd boxes of different sizes and data-keyed sizes keep them; the file's one overlapping pair stays one.
TEST(RealFiles, YEdSizesAndTheFilesOwnOverlaps) {
    const std::string path = kData + "/graphml/real/sizes.graphml";
    auto g = LoadGraphMLFile(path);
    // The file's own boxes, in pixels.
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
    std::vector<Rect> fileBoxes;
    for (const tinyxml2::XMLElement* n = doc.RootElement()->FirstChildElement("graph")->FirstChildElement("node"); n;
         n = n->NextSiblingElement("node")) {
        const tinyxml2::XMLElement* data = n->FirstChildElement("data");
        const tinyxml2::XMLElement* shape = data->FirstChildElement("y:ShapeNode");
        if (shape) {
            const tinyxml2::XMLElement* geo = shape->FirstChildElement("y:Geometry");
            const double x = geo->DoubleAttribute("x"), y = geo->DoubleAttribute("y");
            fileBoxes.push_back({x, y, x + geo->DoubleAttribute("width"), y + geo->DoubleAttribute("height")});
            continue;
        }
        std::map<std::string, double> v;
        for (; data; data = data->NextSiblingElement("data")) v[data->Attribute("key")] = data->DoubleText();
        fileBoxes.push_back({v["dx"] - v["dw"] / 2, v["dy"] - v["dh"] / 2, v["dx"] + v["dw"] / 2, v["dy"] + v["dh"] / 2});
    }
    ASSERT_EQ(fileBoxes.size(), g->nodes.size());
    EXPECT_EQ(overlappingPairs(fileBoxes), 1);
    EXPECT_EQ(overlappingPairs(boxesOf(*g)), 1);
    EXPECT_EQ(summary(*g, false),
              "vertex table 'Customer table' 3440x2190\n"
              "vertex dot '' 200x200\n"
              "vertex note 'Note' 1000x300\n"
              "vertex pillar 'Pillar' 600x2000\n"
              "vertex legend 'Legend' 1200x405\n"
              "edge table -- dot ''\n"
              "edge dot -- pillar ''\n"
              "edge note -> legend 'refers'\n"
              "edge table -- note ''\n");
    EXPECT_EQ(g->centre(g->nodes.at(4).get()), Point(7000, 600));
}

// Import -> GraphML -> import keeps ids, labels, sizes, positions, groups and every edge with its
// direction, label and route; the second export is the first one again.
TEST(RealFiles, GraphMLRoundTripIsExact) {
    for (const std::string file : {"/graphml/real/state_machine.graphml", "/graphml/real/sizes.graphml",
                                   "/dot/real/fsm.dot", "/dot/real/clusters.dot", "/dot/real/network.dot",
                                   "/dot/real/records.dot"}) {
        SCOPED_TRACE(file);
        std::vector<std::string> warnings;
        auto g = file.find(".dot") != std::string::npos ? LoadDotFile(kData + file) : LoadGraphMLFile(kData + file);
        const std::string written = WriteGraphML(*g);
        auto back = ReadGraphML(written, "back.graphml", &warnings);
        if (file.find(".dot") == std::string::npos) {
            EXPECT_EQ(summary(*back), summary(*g));
        } else {
            // Graphviz lists a cluster's nodes wherever the file names them; the export puts them in
            // their group, so the vertices may come back in another order: compare them by name.
            const std::string sa = summary(*g), sb = summary(*back);
            std::multiset<std::string> la, lb;
            for (size_t p = 0, q; (q = sa.find('\n', p)) != std::string::npos; p = q + 1) la.insert(sa.substr(p, q - p));
            for (size_t p = 0, q; (q = sb.find('\n', p)) != std::string::npos; p = q + 1) lb.insert(sb.substr(p, q - p));
            EXPECT_EQ(la, lb);
        }
        EXPECT_EQ(WriteGraphML(*back), written);
        EXPECT_EQ(test::checkInvariants(*back), "");
    }
}

// The export writes groups as yEd group nodes holding their members, directed edges with an
// arrow, labels as yEd labels, and a vertex without a label without one.
TEST(RealFiles, GraphMLExportWritesYEdGroupNodesArrowsAndLabels) {
    auto g = LoadGraphMLFile(kData + "/graphml/real/state_machine.graphml");
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(WriteGraphML(*g).c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* top = doc.RootElement()->FirstChildElement("graph");
    std::map<std::string, const tinyxml2::XMLElement*> nodes;
    for (const tinyxml2::XMLElement* n = top->FirstChildElement("node"); n; n = n->NextSiblingElement("node"))
        nodes[n->Attribute("id")] = n;
    ASSERT_EQ(nodes.size(), 3u);  // Idle, the Active group and Done
    const tinyxml2::XMLElement* active = nodes.at("n1");
    EXPECT_STREQ(active->Attribute("yfiles.foldertype"), "group");
    const tinyxml2::XMLElement* groupNode = active->FirstChildElement("data")
                                                ->FirstChildElement("y:ProxyAutoBoundsNode")
                                                ->FirstChildElement("y:Realizers")
                                                ->FirstChildElement("y:GroupNode");
    ASSERT_NE(groupNode, nullptr);
    EXPECT_STREQ(groupNode->FirstChildElement("y:NodeLabel")->GetText(), "Active");
    const Box frame = g->groupFrame(0);
    const tinyxml2::XMLElement* geo = groupNode->FirstChildElement("y:Geometry");
    EXPECT_DOUBLE_EQ(geo->DoubleAttribute("x"), frame.x0 / 10.0);
    EXPECT_DOUBLE_EQ(geo->DoubleAttribute("width"), (frame.x1 - frame.x0) / 10.0);
    const tinyxml2::XMLElement* inner = active->FirstChildElement("graph");
    ASSERT_NE(inner, nullptr);
    std::vector<std::string> innerIds;
    for (const tinyxml2::XMLElement* n = inner->FirstChildElement("node"); n; n = n->NextSiblingElement("node"))
        innerIds.push_back(n->Attribute("id"));
    EXPECT_EQ(innerIds, (std::vector<std::string>{"n1::n0", "n1::n1"}));
    int arrows = 0, labels = 0, edges = 0;
    for (const tinyxml2::XMLElement* e = top->FirstChildElement("edge"); e; e = e->NextSiblingElement("edge")) {
        ++edges;
        const tinyxml2::XMLElement* line = e->FirstChildElement("data")->FirstChildElement("y:PolyLineEdge");
        arrows += std::string(line->FirstChildElement("y:Arrows")->Attribute("target")) == "standard";
        labels += line->FirstChildElement("y:EdgeLabel") != nullptr;
    }
    EXPECT_EQ(edges, 11);   // nine between states (two loops), two at a group
    EXPECT_EQ(arrows, 11);  // the group edges keep their direction too
    EXPECT_EQ(labels, 11);

    auto sizes = LoadGraphMLFile(kData + "/graphml/real/sizes.graphml");
    ASSERT_EQ(doc.Parse(WriteGraphML(*sizes).c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* dot = doc.RootElement()->FirstChildElement("graph")->FirstChildElement("node")
                                          ->NextSiblingElement("node");
    EXPECT_STREQ(dot->Attribute("id"), "dot");
    EXPECT_EQ(dot->FirstChildElement("data")->FirstChildElement("y:ShapeNode")->FirstChildElement("y:NodeLabel"), nullptr);
}

// Node ids stay unique: a vertex without a name gets "n<id>" unless a name holds it, a repeated
// name is given once.
TEST(RealFiles, GraphMLExportIdsAreUnique) {
    auto g = test::build({{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}, {{0, 1}, {2, 3}});
    g.g->nodes.at(1)->name = "n0";
    g.g->nodes.at(2)->name = "x";
    g.g->nodes.at(3)->name = "x";
    auto back = ReadGraphML(WriteGraphML(*g.g), "ids.graphml");
    std::vector<std::string> names;
    for (const auto& kv : back->nodes) names.push_back(kv.second->name);
    EXPECT_EQ(names, (std::vector<std::string>{"n0_1", "n0", "x", "n3"}));
    EXPECT_EQ(test::edgeEnds(*back), test::edgeEnds(*g.g));
}

// The import scale multiplies positions and sizes; a layout beyond the coordinate range is refused
// with the factor that fits, or scaled down by it with one warning.
TEST(RealFiles, ImportScaleAndScalingDownToFit) {
    auto plain = LoadDotFile(kData + "/dot/real/network.dot");
    ImportOptions half;
    half.scale = 0.5;
    auto scaled = LoadDotFile(kData + "/dot/real/network.dot", nullptr, half);
    for (const auto& kv : plain->nodes) {
        const Node* a = kv.second.get();
        const Node* b = scaled->nodes.at(kv.first).get();
        EXPECT_LE(std::abs(scaled->widthOf(b) - plain->widthOf(a) / 2), 1);
        EXPECT_LE(std::abs(scaled->centre(b).x - plain->centre(a).x / 2), 1);
        EXPECT_LE(std::abs(scaled->centre(b).y - plain->centre(a).y / 2), 1);
    }
    // Three million points to the right: three times the range of a million pixels.
    const std::string far =
        "graph { a [pos=\"0,0\", width=1, height=1]; b [pos=\"3000000,0\", width=1, height=1]; a -- b }";
    double factor = 0;
    try {
        ReadDot(far, "far.dot");
        ADD_FAILURE() << "accepted";
    } catch (const ImportScaleError& e) {
        factor = e.factor();
        EXPECT_NE(std::string(e.what()).find("far.dot: node 'b': coordinate out of range"), std::string::npos) << e.what();
    }
    EXPECT_GT(factor, 0.33);
    EXPECT_LT(factor, 0.34);
    ImportOptions fit;
    fit.fitToRange = true;
    std::vector<std::string> warnings;
    auto g = ReadDot(far, "far.dot", &warnings, fit);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("scaled by 0.333"), std::string::npos) << warnings[0];
    const Node* b = g->nodes.at(1).get();
    EXPECT_LE(b->x + g->widthOf(b), 10000000);
    EXPECT_GT(b->x, 9990000);
    EXPECT_EQ(g->widthOf(b), std::lround(720 * factor));
    EXPECT_NO_THROW(ReadGraph(WriteGraph(*g), "far.json"));
}

namespace {
std::string boxText(const Box& b) {
    return std::to_string(b.x0) + "," + std::to_string(b.y0) + " " + std::to_string(b.x1) + "," + std::to_string(b.y1);
}
}  // namespace

// Groups keep the frames the file lays out (a cluster's bb, a yEd group's open Geometry), so
// sibling frames stay apart where the file's do; a member moved out makes its frame follow the
// members again, and the parent's with it.
TEST(RealFiles, GroupFramesAsLaidOut) {
    auto dot = LoadDotFile(kData + "/dot/real/clusters.dot");  // bb="0,0,224,293", y up
    std::map<std::string, std::string> frames;
    const std::vector<Box> boxes = dot->groupFrames();
    for (size_t i = 0; i < dot->groups.size(); ++i) frames[dot->groups[i].name] = boxText(boxes[i]);
    EXPECT_EQ(frames["cluster_backend"], "80,1270 1860,2850");  // bb="8,8,186,166"
    EXPECT_EQ(frames["cluster_store"], "160,2020 1780,2770");   // bb="16,16,178,91"
    EXPECT_EQ(frames["cluster_front"], "1400,440 2160,1190");   // bb="140,174,216,249"

    auto yed = LoadGraphMLFile(kData + "/graphml/real/state_machine.graphml");
    const std::vector<Box> yedBoxes = yed->groupFrames();
    EXPECT_EQ(boxText(yedBoxes[0]), "3300,600 7000,3800");   // the open state's Geometry
    EXPECT_EQ(boxText(yedBoxes[1]), "3450,2600 6850,3650");

    // Moved beyond its frame: the store's frame follows its members, and the back end's holds it.
    Graph& g = *dot;
    Node* db = nullptr;
    for (const auto& kv : g.nodes)
        if (kv.second->name == "db") db = kv.second.get();
    ASSERT_NE(db, nullptr);
    g.MoveVTo(db, Point(6000, 6000));
    const std::vector<Box> moved = g.groupFrames();
    size_t store = 0, backend = 0, front = 0;
    for (size_t i = 0; i < g.groups.size(); ++i) {
        if (g.groups[i].name == "cluster_store") store = i;
        if (g.groups[i].name == "cluster_backend") backend = i;
        if (g.groups[i].name == "cluster_front") front = i;
    }
    for (const Box& f : {moved[store], moved[backend]}) {
        EXPECT_LE(f.x0, db->x);
        EXPECT_LE(f.y0, db->y);
        EXPECT_GE(f.x1, db->x + g.widthOf(db));
        EXPECT_GE(f.y1, db->y + g.heightOf(db));
    }
    EXPECT_EQ(boxText(moved[front]), frames["cluster_front"]);  // untouched
}

// An empty group keeps its frame through the graph file and the GraphML export (not 0 x 0 at the
// origin); without a frame of its own it has none.
TEST(RealFiles, EmptyGroupKeepsItsFrame) {
    const std::string text = R"(<?xml version="1.0"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns" xmlns:y="http://www.yworks.com/xml/graphml">
  <key for="node" id="d0" yfiles.type="nodegraphics"/>
  <graph id="G" edgedefault="undirected">
    <node id="a"><data key="d0"><y:ShapeNode><y:Geometry x="0" y="0" width="30" height="30"/></y:ShapeNode></data></node>
    <node id="box" yfiles.foldertype="group"><data key="d0"><y:ProxyAutoBoundsNode><y:Realizers active="0">
      <y:GroupNode><y:Geometry x="100" y="50" width="200" height="120"/><y:NodeLabel>Later</y:NodeLabel>
      <y:State closed="false"/></y:GroupNode></y:Realizers></y:ProxyAutoBoundsNode></data>
      <graph id="box:" edgedefault="undirected"/></node>
  </graph>
</graphml>)";
    auto g = ReadGraphML(text, "empty.graphml");
    ASSERT_EQ(g->groups.size(), 1u);
    EXPECT_EQ(boxText(g->groupFrames()[0]), "1000,500 3000,1700");
    auto saved = ReadGraph(WriteGraph(*g), "saved.json");
    EXPECT_EQ(boxText(saved->groupFrames()[0]), "1000,500 3000,1700");
    const std::string written = WriteGraphML(*saved);
    EXPECT_NE(written.find(R"(<y:Geometry x="100" y="50" width="200" height="120"/>)"), std::string::npos) << written;
    auto back = ReadGraphML(written, "back.graphml");
    EXPECT_EQ(boxText(back->groupFrames()[0]), "1000,500 3000,1700");
    test::RecordingPainter p;
    back->PrintGroups(&p);
    EXPECT_EQ(p.count("rect 100 50 200 120"), 1);
}

// Graphs without positions (an unlaid DOT file, plain GraphML as networkx writes it) are laid out
// by Graphviz when a layout is asked for: every vertex placed, every edge kept, the clusters'
// frames holding their members, and no two boxes overlapping.
TEST(RealFiles, GraphsWithoutPositionsAreLaidOut) {
    const std::string dot = "digraph G { a -> b; b -> c; a -> c [label=x]; c -> d; d -> a;\n"
                            "  subgraph cluster_1 { label=Inner; b c } }";
    std::string plain = R"(<?xml version="1.0"?><graphml xmlns="http://graphml.graphdrawing.org/xmlns">
<key id="d0" for="node" attr.name="label" attr.type="string"/><graph edgedefault="undirected">)";
    for (int k = 0; k < 12; ++k) plain += "<node id=\"" + std::to_string(k) + "\"><data key=\"d0\">v" + std::to_string(k) + "</data></node>";
    for (int k = 0; k < 12; ++k)
        plain += "<edge source=\"" + std::to_string(k) + "\" target=\"" + std::to_string((k * 5 + 1) % 12) + "\"/>";
    plain += "</graph></graphml>";
    for (const std::string engine : {"dot", "neato"}) {
        SCOPED_TRACE(engine);
        ImportOptions options;
        options.layout = engine;
        for (bool graphml : {false, true}) {
            auto g = graphml ? ReadGraphML(plain, "plain.graphml", nullptr, options) : ReadDot(dot, "plain.gv", nullptr, options);
            EXPECT_EQ(g->nodes.size(), graphml ? 12u : 4u);
            EXPECT_EQ(g->edges.size(), graphml ? 12u : 5u);
            EXPECT_EQ(overlappingPairs(boxesOf(*g)), 0);
            std::set<std::pair<int, int>> at;
            for (const auto& kv : g->nodes) at.insert({kv.second->x, kv.second->y});
            EXPECT_EQ(at.size(), g->nodes.size());
            if (graphml) {
                EXPECT_EQ(g->nodes.at(3)->label, "v3");
                continue;
            }
            ASSERT_EQ(g->groups.size(), 1u);
            const Box f = g->groupFrames()[0];
            EXPECT_EQ(g->groups[0].frame.x0, f.x0);  // Graphviz's frame, holding b and c
            for (int m : g->groups[0].members) {
                const Node* n = g->nodes.at(m).get();
                EXPECT_TRUE(f.x0 <= n->x && n->x + g->widthOf(n) <= f.x1 && f.y0 <= n->y && n->y + g->heightOf(n) <= f.y1);
            }
        }
    }
    // Without a layout they are refused, the message naming the way.
    try {
        ReadGraphML(plain, "plain.graphml");
        ADD_FAILURE() << "read";
    } catch (const GraphFileError& e) {
        EXPECT_NE(std::string(e.what()).find("--layout dot|neato"), std::string::npos) << e.what();
    }
}
