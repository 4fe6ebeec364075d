// The graph file: round trips, kept polylines, settings by name and a table of bad inputs.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "kelvara/generator.h"
#include "kelvara/graph_file.h"
#include "test_support.h"

using namespace kelvara;

TEST(GraphFile, RoundTripKeepsEverythingThatIsRead) {
    GenOptions o;
    o.family = Family::Clustered;
    o.vertices = 25;
    o.seed = 3;
    auto g = Generate(o);
    g->settings.maxkol = 77;
    g->settings.Kd = 2.5f;
    g->settings.simple = false;
    g->Algorithm();
    std::string first = WriteGraph(*g);
    auto back = ReadGraph(first, "mem");
    EXPECT_EQ(back->settings.maxkol, 77);
    EXPECT_EQ(back->settings.Kd, 2.5f);
    EXPECT_FALSE(back->settings.simple);
    EXPECT_EQ(back->settings.errout, "");
    ASSERT_EQ(back->nodes.size(), g->nodes.size());
    ASSERT_EQ(back->edges.size(), g->edges.size());
    for (auto& kv : g->edges) {
        const Edge* e = back->edges.at(kv.first).get();
        EXPECT_EQ(test::polyline(e), test::polyline(kv.second.get()));
        EXPECT_EQ(e->a->id, kv.second->a->id);
    }
    EXPECT_EQ(back->maxeid, g->maxeid);
    // Reading ignores derived fields, so a second write of the read graph reads back the same way.
    auto again = ReadGraph(WriteGraph(*back), "mem");
    EXPECT_EQ(WriteGraph(*again), WriteGraph(*back));
    EXPECT_EQ(test::checkInvariants(*back), "");
    // The log, with its diagnostic text, stays out of the file.
    g->pomocnyvypis = "diagnostic 1,2,3,";
    EXPECT_EQ(WriteGraph(*g).find("diagnostic 1,2,3,"), std::string::npos);
}

// Vertices with their own size, name and label, groups and edges that end at a group survive a
// round trip; a vertex without them writes none of these fields.
TEST(GraphFile, SizesNamesLabelsAndGroupsRoundTrip) {
    const char* text = R"({"vertices": [{"x": 0, "y": 0, "width": 1200, "height": 450, "name": "start", "label": "Štart"},
                                         {"x": 3000, "y": 0}, {"x": 0, "y": 3000, "name": "n2"}],
                           "edges": [{"a": 0, "b": 1}],
                           "groups": [{"name": "outer", "label": "Outer", "members": [1]},
                                      {"name": "inner", "parent": 0, "members": [0, 2]}],
                           "groupEdges": [{"source": "inner", "target": "n2", "label": "go"}]})";
    auto g = ReadGraph(text, "mem");
    const Node* a = g->nodes.at(0).get();
    EXPECT_TRUE(a->ownSize);
    EXPECT_EQ(g->widthOf(a), 1200);
    EXPECT_EQ(g->heightOf(a), 450);
    EXPECT_EQ(g->centre(a), Point(600, 225));
    EXPECT_EQ(a->label, "\u0160tart");
    EXPECT_EQ(g->vertexName(a), "start");
    EXPECT_EQ(g->vertexName(g->nodes.at(1).get()), "1");
    EXPECT_EQ(g->widthOf(g->nodes.at(1).get()), 300);
    EXPECT_EQ(test::polyline(g->edges.at(0).get()), (std::vector<Point>{{600, 225}, {3150, 150}}));
    ASSERT_EQ(g->groups.size(), 2u);
    EXPECT_EQ(g->groups[1].parent, 0);
    EXPECT_EQ(g->groups[1].members, (std::vector<int>{0, 2}));
    ASSERT_EQ(g->groupEdges.size(), 1u);
    EXPECT_EQ(g->groupEdges[0].target, "n2");
    const std::string written = WriteGraph(*g);
    auto back = ReadGraph(written, "mem");
    EXPECT_EQ(WriteGraph(*back), written);
    const auto doc = nlohmann::json::parse(written);
    EXPECT_FALSE(doc["vertices"][1].contains("width"));
    EXPECT_FALSE(doc["vertices"][1].contains("name"));
    // The frame of the outer group holds the inner one's.
    const Box inner = g->groupFrame(1), outer = g->groupFrame(0);
    EXPECT_LE(outer.x0, inner.x0);
    EXPECT_GE(outer.x1, inner.x1);
    EXPECT_EQ(inner.x0, -kGroupPadding);
    EXPECT_EQ(inner.y1, 3300 + kGroupPadding);
}

// Arrowheads at either end of an edge, and of an edge that ends at a group, are kept; a file that
// has none writes none of the fields, as files did before there were arrowheads at a.
TEST(GraphFile, ArrowheadsAtEitherEndRoundTrip) {
    const char* text = R"({"vertices": [{"x": 0, "y": 0, "name": "p"}, {"x": 3000, "y": 0, "name": "q"}],
                           "groups": [{"name": "G", "members": [1]}],
                           "groupEdges": [{"source": "p", "target": "G", "arrowAtSource": true},
                                          {"source": "G", "target": "p", "directed": true}],
                           "edges": [{"a": 0, "b": 1, "arrowAtA": true},
                                     {"a": 0, "b": 1, "directed": true, "arrowAtA": true},
                                     {"a": 1, "b": 1, "arrowAtA": true},
                                     {"a": 1, "b": 0}]})";
    auto g = ReadGraph(text, "mem");
    EXPECT_TRUE(g->edges.at(0)->arrowAtA);
    EXPECT_FALSE(g->edges.at(0)->directed);
    EXPECT_TRUE(g->edges.at(1)->arrowAtA && g->edges.at(1)->directed);
    EXPECT_TRUE(g->loops.at(2)->arrowAtA);
    EXPECT_FALSE(g->edges.at(3)->arrowAtA || g->edges.at(3)->directed);
    ASSERT_EQ(g->groupEdges.size(), 2u);
    EXPECT_TRUE(g->groupEdges[0].arrowAtSource && !g->groupEdges[0].directed);
    EXPECT_TRUE(!g->groupEdges[1].arrowAtSource && g->groupEdges[1].directed);
    const std::string written = WriteGraph(*g);
    const auto doc = nlohmann::json::parse(written);
    EXPECT_EQ(doc["edges"][0]["arrowAtA"], true);
    EXPECT_FALSE(doc["edges"][3].contains("arrowAtA"));
    EXPECT_FALSE(doc["groupEdges"][0].contains("directed"));
    EXPECT_EQ(doc["groupEdges"][1]["directed"], true);
    EXPECT_EQ(WriteGraph(*ReadGraph(written, "mem")), written);
    EXPECT_EQ(WriteGraph(*g->Clone()), written);
    EXPECT_THROW(ReadGraph(R"({"vertices": [{"x": 0, "y": 0}], "edges": [{"a": 0, "b": 0, "arrowAtA": 1}]})", "f"),
                 GraphFileError);
}

// Every edge of a file is kept: a loop, both directions of a pair and a repeated pair, with their
// direction and label; loops share the edges' numbering and are written among them in id order.
// A file without directions and labels writes none.
TEST(GraphFile, LoopsParallelEdgesDirectionsAndLabelsRoundTrip) {
    const char* text = R"({"vertices": [{"x": 0, "y": 0}, {"x": 3000, "y": 0}],
                           "edges": [{"a": 0, "b": 1, "directed": true, "label": "go"},
                                     {"a": 1, "b": 0, "directed": true},
                                     {"a": 0, "b": 0, "label": "stay", "points": [[1, 1]]},
                                     {"a": 0, "b": 1, "label": "again"},
                                     {"a": 1, "b": 1, "id": 9}]})";
    auto g = ReadGraph(text, "mem");
    ASSERT_EQ(g->edges.size(), 3u);
    ASSERT_EQ(g->loops.size(), 2u);
    EXPECT_EQ(g->maxeid, 10);
    EXPECT_TRUE(g->edges.at(0)->directed);
    EXPECT_EQ(g->edges.at(0)->label, "go");
    EXPECT_EQ(g->edges.at(1)->a->id, 1);
    EXPECT_TRUE(g->edges.at(1)->directed);
    EXPECT_FALSE(g->edges.at(3)->directed);
    EXPECT_EQ(g->edges.at(3)->label, "again");
    const Edge* loop = g->loops.at(2).get();
    EXPECT_EQ(loop->a, g->nodes.at(0).get());
    EXPECT_EQ(loop->b, loop->a);
    EXPECT_EQ(loop->label, "stay");
    EXPECT_GT(loop->points.size(), 2u);  // placed outside a corner, not the file's points
    EXPECT_EQ(g->loops.at(9)->a, g->nodes.at(1).get());
    const std::string written = WriteGraph(*g);
    const auto doc = nlohmann::json::parse(written);
    ASSERT_EQ(doc["edges"].size(), 5u);
    std::vector<int> ids;
    for (const auto& e : doc["edges"]) ids.push_back(e["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 9}));
    EXPECT_EQ(doc["edges"][2]["label"], "stay");
    EXPECT_FALSE(doc["edges"][3].contains("directed"));
    EXPECT_FALSE(doc["edges"][4].contains("label"));
    auto back = ReadGraph(written, "mem");
    EXPECT_EQ(WriteGraph(*back), written);
    EXPECT_EQ(test::polyline(back->loops.at(2).get()), test::polyline(loop));
    EXPECT_EQ(test::checkInvariants(*back), "");
}

// An end inside its vertex stays where it was written (orthogonal routes end off the centres); an
// end outside it moves onto the vertex centre.
TEST(GraphFile, PointsEndsOutsideTheirVertexMoveOntoCentresAndIdsDefaultToIndex) {
    auto g = ReadGraph(R"({"vertices": [{"x": 0, "y": 0}, {"x": 3000, "y": 0}, {"x": 0, "y": 3000}],
                           "edges": [{"a": 0, "b": 1, "points": [[1, 2], [500, 900], [7, 7]]},
                                     {"a": 2, "b": 0, "id": 40}]})",
                       "mem");
    EXPECT_EQ(test::polyline(g->edges.at(0).get()), (std::vector<Point>{{1, 2}, {500, 900}, {3150, 150}}));
    EXPECT_EQ(g->edges.at(40)->points.size(), 2u);
    EXPECT_EQ(g->maxeid, 41);
    EXPECT_EQ(g->settings.width, 300);  // missing settings keep their defaults
    EXPECT_EQ(test::checkInvariants(*g, false), "");
}

TEST(GraphFile, BadInputsNameTheProblem) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"{\"vertices\": [", "f.json: parse error at line 1, column 15"},
        {"[]", "f.json: the document must be a JSON object"},
        {"{}", "f.json: document.vertices: missing"},
        {R"({"vertices": [{"x": 1}]})", "f.json: vertices[0].y: missing"},
        {R"({"vertices": [{"x": 1.5, "y": 0}]})", "f.json: vertices[0].x: expected an integer coordinate"},
        {R"({"vertices": [{"x": 10000001, "y": 0}]})", "f.json: vertices[0].x: coordinate out of range"},
        {R"({"vertices": [{"x": 0, "y": 0}], "edges": [{"a": 0}]})", "f.json: edges[0].b: missing"},
        {R"({"vertices": [{"x": 0, "y": 0}], "edges": [{"a": 0, "b": 3}]})", "f.json: edges[0].b: no vertex 3"},
        {R"({"vertices": [{"x": 0, "y": 0}], "edges": [{"a": 0, "b": 0, "directed": 1}]})",
         "f.json: edges[0].directed: expected true or false"},
        {R"({"vertices": [{"x": 0, "y": 0}, {"x": 900, "y": 0}], "edges": [{"a": 0, "b": 1, "label": ["x"]}]})",
         "f.json: edges[0].label: expected a string"},
        {R"({"vertices": [{"x": 0, "y": 0}], "edges": [{"a": 0, "b": 0}, {"a": 0, "b": 0, "id": 0}]})",
         "f.json: edges[1].id: duplicate edge id 0"},
        {R"({"vertices": [{"x": 0, "y": 0}, {"x": 900, "y": 0}, {"x": 0, "y": 900}],
             "edges": [{"a": 0, "b": 1, "id": 5}, {"a": 1, "b": 2, "id": 5}]})",
         "f.json: edges[1].id: duplicate edge id 5"},
        {R"({"vertices": [], "settings": {"maxkol": "ten"}})", "f.json: settings.maxkol: expected an integer"},
        {R"({"vertices": [], "settings": {"simple": 1}})", "f.json: settings.simple: expected true or false"},
        {R"({"vertices": [], "settings": {"nonsense": 1}})", "f.json: settings.nonsense: unknown setting"},
        {R"({"vertices": [], "settings": {"style": "curved"}})",
         "f.json: settings.style: expected \"polyline\" or \"orthogonal\""},
        {R"({"vertices": [], "settings": {"style": true}})",
         "f.json: settings.style: expected \"polyline\" or \"orthogonal\""},
        {R"({"vertices": [{"x": 0, "y": 0}, {"x": 900, "y": 0}], "edges": [{"a": 0, "b": 1, "points": [[0, 0]]}]})",
         "f.json: edges[0].points: a polyline needs at least two points"},
        {R"({"vertices": [{"x": 0, "y": 0, "width": 500}]})", "f.json: vertices[0]: width and height go together"},
        {R"({"vertices": [{"x": 0, "y": 0, "width": 0, "height": 5}]})", "f.json: vertices[0].width: size out of range"},
        {R"({"vertices": [{"x": 0, "y": 0, "label": 7}]})", "f.json: vertices[0].label: expected a string"},
        {R"({"vertices": [{"x": 0, "y": 0}], "groups": [{"name": "g", "members": [1]}]})",
         "f.json: groups[0].members: no such vertex"},
        {R"({"vertices": [], "groups": [{"name": "g", "parent": 0}]})",
         "f.json: groups[0].parent: expected the index of an earlier group"},
    };
    for (const Case& c : cases) {
        try {
            ReadGraph(c.text, "f.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const GraphFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    EXPECT_THROW(LoadGraphFile("/nonexistent/graph.json"), GraphFileError);
}

// A vertex may have its corner anywhere in the coordinate range: the file written for it reads
// back, though its centre, where its edges end, lies half the vertex size further out.
TEST(GraphFile, VerticesAtTheCoordinateLimitReadBack) {
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const int x = sx * 10000000, y = sy * 10000000;
            const std::string text = R"({"vertices": [{"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) +
                                     R"(}, {"x": 0, "y": 0}], "edges": [{"a": 0, "b": 1}]})";
            auto g = ReadGraph(text, "limit.json");
            try {
                auto back = ReadGraph(WriteGraph(*g), "again.json");
                EXPECT_EQ(back->nodes.at(0)->x, x);
                EXPECT_EQ(back->nodes.at(0)->y, y);
                EXPECT_EQ(test::polyline(back->edges.at(0).get()), test::polyline(g->edges.at(0).get()));
            } catch (const GraphFileError& e) {
                ADD_FAILURE() << x << "," << y << ": the written file does not read back: " << e.what();
            }
        }
    // A vertex of its own size reaches further: its centre too is written and read back.
    auto wide = ReadGraph(R"({"vertices": [{"x": 10000000, "y": -10000000, "width": 4000000, "height": 3000000},
                                           {"x": 0, "y": 0}], "edges": [{"a": 0, "b": 1}]})",
                          "wide.json");
    try {
        auto back = ReadGraph(WriteGraph(*wide), "again.json");
        EXPECT_EQ(test::polyline(back->edges.at(0).get()), test::polyline(wide->edges.at(0).get()));
    } catch (const GraphFileError& e) {
        ADD_FAILURE() << "the written file does not read back: " << e.what();
    }
    // Routes go around the outermost vertices, so their points may lie further out; beyond the
    // routes' range (where the model's sums of coordinates would no longer fit) they are refused.
    for (const char* points : {"[[1000000001, 0], [0, 0]]", "[[0, 0], [5, -1000000001], [0, 0]]"})
        try {
            ReadGraph(std::string(R"({"vertices": [{"x": 0, "y": 0}, {"x": 900, "y": 0}],
                                      "edges": [{"a": 0, "b": 1, "points": )") + points + "}]}",
                      "far.json");
            ADD_FAILURE() << points << " accepted";
        } catch (const GraphFileError& e) {
            EXPECT_NE(std::string(e.what()).find("coordinate out of range (at most 1000000000 in magnitude)"),
                      std::string::npos)
                << e.what();
        }
}

// Text quoted from the file reaches the message escaped and cut to one line.
TEST(GraphFile, MessagesQuoteTheFileAsOnePrintableLine) {
    try {
        ReadGraph(R"({"vertices": [], "settings": {"\u001b[31m": 1}})", "f.json");
        ADD_FAILURE() << "accepted";
    } catch (const GraphFileError& e) {
        EXPECT_STREQ(e.what(), "f.json: settings.\\x1b[31m: unknown setting");
    }
    try {  // the parser quotes the whole string token it was reading
        ReadGraph("{\"vertices\": [], \"x\": \"" + std::string(100000, 'a') + "\x01\"}", "f.json");
        ADD_FAILURE() << "accepted";
    } catch (const GraphFileError& e) {
        test::expectCutLine(e.what(), "f.json", "parse error at line 1", "aaaa<U+0001>'");
    }
}

TEST(GraphFile, SettingsByName) {
    Sett s;
    SetSetting(s, "maxkol", "10");
    SetSetting(s, "simple", "false");
    SetSetting(s, "Kd", "1.5");
    EXPECT_EQ(s.maxkol, 10);
    EXPECT_FALSE(s.simple);
    EXPECT_EQ(s.Kd, 1.5f);
    EXPECT_THROW(SetSetting(s, "maxkol", "ten"), GraphFileError);
    EXPECT_THROW(SetSetting(s, "maxkol", "1.5"), GraphFileError);
    EXPECT_THROW(SetSetting(s, "errout", "x"), GraphFileError);
    EXPECT_THROW(SetSetting(s, "unknown", "1"), GraphFileError);
    EXPECT_EQ(s.style, RouteStyle::Polyline);
    SetSetting(s, "style", "orthogonal");
    EXPECT_EQ(s.style, RouteStyle::Orthogonal);
    EXPECT_THROW(SetSetting(s, "style", "Orthogonal"), GraphFileError);
    EXPECT_EQ(s.style, RouteStyle::Orthogonal);
    SetSetting(s, "style", "polyline");
    EXPECT_EQ(s.style, RouteStyle::Polyline);
}

// The style is kept by the file; files of the default style are written as before it existed.
TEST(GraphFile, RouteStyleRoundTrip) {
    Graph g;
    EXPECT_EQ(WriteGraph(g).find("style"), std::string::npos);
    g.settings.style = RouteStyle::Orthogonal;
    const std::string text = WriteGraph(g);
    EXPECT_NE(text.find("\"style\": \"orthogonal\""), std::string::npos) << text;
    EXPECT_EQ(ReadGraph(text, "mem")->settings.style, RouteStyle::Orthogonal);
    EXPECT_EQ(ReadGraph(R"({"vertices": [], "settings": {"style": "polyline"}})", "mem")->settings.style,
              RouteStyle::Polyline);
}

// Every file of the invalid and regression folders is refused with a message, never a crash.
TEST(GraphFile, InvalidAndRegressionFilesFailCleanly) {
    for (const char* name : {"/invalid/no_vertex.json", "/invalid/truncated.json",
                             "/regression/fuzz_number_overflow.json"}) {
        std::string path = std::string(KELVARA_TEST_DATA) + name;
        try {
            LoadGraphFile(path);
            ADD_FAILURE() << "accepted " << name;
        } catch (const GraphFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(GraphFile, SavedFilesOfTheTestDataReadBack) {
    for (const char* name : {"/valid/triangle.json", "/valid/clustered.json", "/valid/loop.json", "/valid/reciprocal.json"}) {
        auto g = LoadGraphFile(std::string(KELVARA_TEST_DATA) + name);
        EXPECT_GT(g->nodes.size(), 0u) << name;
        EXPECT_EQ(test::checkInvariants(*g), "");
    }
}
