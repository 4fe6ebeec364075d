// DOT import: positions from pos and bb, edges in file order, and one-line errors for bad files.
#include <gtest/gtest.h>

#include <graphviz/cgraph.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "kelvara/dot_file.h"
#include "kelvara/graph_file.h"
#include "dot_edges.h"
#include "label_text.h"
#include "test_support.h"

using namespace kelvara;

namespace {
const std::string kData = KELVARA_TEST_DATA;

std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
}  // namespace

TEST(DotFile, PlacesCentresFromPosAndTheTopOfBb) {
    std::vector<std::string> warnings;
    auto g = LoadDotFile(kData + "/dot/valid/laid_out.dot", &warnings);
    // Centre (10 x, 10 (150 - y)); the vertex's corner is half its own 0.75 x 0.5 inch size
    // (540 x 360 units) up-left. d sits at a fractional position: 747.5 rounds to 748.
    const std::vector<Point> corners = {{0, 0}, {1460, 0}, {730, 1140}, {735, 568}};
    ASSERT_EQ(g->nodes.size(), corners.size());
    for (int i = 0; i < static_cast<int>(corners.size()); ++i) {
        EXPECT_EQ(g->nodes.at(i)->x, corners[i].x) << i;
        EXPECT_EQ(g->nodes.at(i)->y, corners[i].y) << i;
        EXPECT_EQ(g->widthOf(g->nodes.at(i).get()), 540) << i;
        EXPECT_EQ(g->heightOf(g->nodes.at(i).get()), 360) << i;
    }
    EXPECT_EQ(g->centre(g->nodes.at(3).get()), Point(1005, 748));
    EXPECT_EQ(g->nodes.at(3)->name, "d");
    EXPECT_EQ(g->nodes.at(3)->label, "d");  // "\N"
    EXPECT_EQ(test::edgeEnds(*g), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 0}, {0, 3}}));
    EXPECT_FALSE(g->edges.at(0)->directed);  // an undirected graph
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(test::checkInvariants(*g), "");
}

TEST(DotFile, WithoutBbTheHighestNodeIsTheTop) {
    auto g = LoadDotFile(kData + "/dot/valid/no_bb.dot");
    ASSERT_EQ(g->nodes.size(), 3u);
    EXPECT_EQ(g->centre(g->nodes.at(0).get()), Point(100, 500));
    EXPECT_EQ(g->centre(g->nodes.at(1).get()), Point(500, 0));
    EXPECT_EQ(g->centre(g->nodes.at(2).get()), Point(-200, 950));
}

// Every edge is kept, in file order: the loop apart from the routed edges, both directions of a
// pair and the repeated pair, each directed as the digraph says; nothing to warn about.
TEST(DotFile, LoopsAndRepeatedPairsAreKept) {
    std::vector<std::string> warnings;
    const std::string path = kData + "/dot/valid/loops_and_repeats.dot";
    auto g = LoadDotFile(path, &warnings);
    // q->r, p->p, p->q, q->p, r->p, p->q.
    EXPECT_EQ(test::edgeEnds(*g), (std::vector<std::pair<int, int>>{{1, 2}, {0, 1}, {1, 0}, {2, 0}, {0, 1}}));
    ASSERT_EQ(g->loops.size(), 1u);
    EXPECT_EQ(g->loops.at(1)->a, g->nodes.at(0).get());
    for (const auto& kv : g->edges) EXPECT_TRUE(kv.second->directed) << kv.first;
    EXPECT_TRUE(g->loops.at(1)->directed);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(test::checkInvariants(*g), "");
}

// Graphviz's own layout: every node lands where the file produced by neato says.
TEST(DotFile, ImportsANeatoLayoutAtItsStatedPositions) {
    ASSERT_EQ(std::system("neato -V >/dev/null 2>&1"), 0) << "Graphviz's neato is missing (scripts/install-deps.sh)";
    const std::string laidOut =
        shell("printf 'graph { a -- b -- c -- d -- a; a -- c; e -- a; f -- e }' | neato -Tdot");
    ASSERT_NE(laidOut.find("pos="), std::string::npos) << laidOut;
    auto g = ReadDot(laidOut, "neato.dot");

    // What the layout states, read with cgraph directly.
    Agraph_t* dot = agmemread(laidOut.c_str());
    ASSERT_NE(dot, nullptr);
    double llx, lly, urx, ury;
    ASSERT_EQ(std::sscanf(agget(dot, const_cast<char*>("bb")), "%lf,%lf,%lf,%lf", &llx, &lly, &urx, &ury), 4);
    int i = 0;
    for (Agnode_t* n = agfstnode(dot); n; n = agnxtnode(dot, n), ++i) {
        double x, y;
        ASSERT_EQ(std::sscanf(agget(n, const_cast<char*>("pos")), "%lf,%lf", &x, &y), 2);
        ASSERT_LT(i, static_cast<int>(g->nodes.size()));
        const Point c = g->centre(g->nodes.at(i).get());
        EXPECT_EQ(c.x, std::lround(10 * x)) << agnameof(n);
        EXPECT_EQ(c.y, std::lround(10 * (ury - y))) << agnameof(n);
    }
    EXPECT_EQ(i, static_cast<int>(g->nodes.size()));
    agclose(dot);
    EXPECT_EQ(g->edges.size(), 7u);
    g->Algorithm2();  // and it routes
    EXPECT_EQ(test::checkInvariants(*g), "");
}

TEST(DotFile, BadFilesFailWithOneLineNamingTheFileAndThePlace) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"syntax.dot", "syntax.dot: syntax error in line 2 near ';'"},
        {"missing_pos.dot",
         "missing_pos.dot: node 'lonely': no position (pos); lay it out first or use --layout dot|neato"},
        {"bad_pos.dot", "bad_pos.dot: node 'a': pos \"12\" is not \"x,y\""},
        {"bad_bb.dot", "bad_bb.dot: graph: bb \"0,0,10\" is not \"llx,lly,urx,ury\""},
        {"out_of_range.dot",
         "out_of_range.dot: node 'a': coordinate out of range (at most 1000000 pixels in magnitude); scaled by 0.499992 "
         "it fits"},
        {"nan_pos.dot", "nan_pos.dot: node 'a': pos \"nan,0\" is not \"x,y\""},
    };
    for (const Case& c : cases) {
        const std::string path = kData + "/dot/invalid/" + c.file;
        try {
            LoadDotFile(path);
            ADD_FAILURE() << c.file << " loaded";
        } catch (const GraphFileError& e) {
            EXPECT_EQ(std::string(e.what()), kData + "/dot/invalid/" + c.message);
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    EXPECT_THROW(ReadDot(std::string("graph { a [pos=\"1,2\"] }\0", 25), "nul.dot"), GraphFileError);
    try {  // a quoted name with a line break still gives one line
        ReadDot("graph { \"two\nlines\" }", "names.dot");
        ADD_FAILURE() << "loaded";
    } catch (const GraphFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("names.dot: node 'two lines': no position", 0), 0u) << e.what();
    }
    EXPECT_THROW(LoadDotFile(kData + "/dot/invalid/no-such-file.dot"), GraphFileError);
    // The parser is usable again after an error.
    EXPECT_EQ(ReadDot("graph { a [pos=\"1,2\"] }", "good.dot")->nodes.size(), 1u);
}

TEST(DotFile, OnlyTheFirstGraphIsReadAndNothingCarriesOverToTheNextRead) {
    std::vector<std::string> warnings;
    EXPECT_EQ(ReadDot("graph { a [pos=\"1,2\"] }\ngraph { b; c; d }\n", "two.dot", &warnings)->nodes.size(), 1u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"two.dot: the file holds 2 graphs; only the first is read"}));
    auto g = ReadDot("graph { e [pos=\"3,4\"]; f [pos=\"5,6\"] }", "next.dot");
    EXPECT_EQ(g->nodes.size(), 2u);
    try {
        ReadDot("graph {\n\n x -- ; }", "third.dot");
        ADD_FAILURE() << "loaded";
    } catch (const GraphFileError& e) {
        EXPECT_STREQ(e.what(), "third.dot: syntax error in line 3 near ';'");
    }
}

// A later graph is parsed too: one that is broken fails the file, naming its line.
TEST(DotFile, ABrokenLaterGraphFailsTheFile) {
    try {
        ReadDot("graph { a [pos=\"1,1\"] }\ngraph {\n b;\n c -- ; }\n", "later.dot");
        ADD_FAILURE() << "loaded";
    } catch (const GraphFileError& e) {
        EXPECT_STREQ(e.what(), "later.dot: syntax error in line 4 near ';'");
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(ReadDot("graph { a [pos=\"1,1\"] }\ngraph {\n b;\n c -- d; }\ngraph { e }\n", "three.dot", &warnings)
                  ->nodes.size(),
              1u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"three.dot: the file holds 3 graphs; only the first is read"}));
}

// What the file says reaches a message as one printable line: control characters and stray bytes
// escaped, a long name cut in the middle so the place and the reason both show, and the parser's
// own warnings as one line of their own.
TEST(DotFile, MessagesQuoteTheFileAsOnePrintableLine) {
    const std::string noPos = ": no position (pos); lay it out first or use --layout dot|neato";
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"graph { \"a\x1b[31mred\" }", "f.dot: node 'a\\x1b[31mred'" + noPos},
        {"graph { \"bell\x07\x7f\" }", "f.dot: node 'bell\\x07\\x7f'" + noPos},
        // a stray byte is Latin-1 (here y with diaeresis); a C1 control is escaped
        {"graph { \"bad\xff\xc2\x9b\" }", "f.dot: node 'bad\xc3\xbf\\xc2\\x9b'" + noPos},
        {"graph { \"caf\xc3\xa9\" }", "f.dot: node 'caf\xc3\xa9'" + noPos},
        {"graph { a [pos=\"1\x1b,2\"] }", "f.dot: node 'a': pos \"1\\x1b,2\" is not \"x,y\""},
    };
    for (const Case& c : cases) {
        try {
            ReadDot(c.text, "f.dot");
            ADD_FAILURE() << "loaded: " << c.text;
        } catch (const GraphFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    const std::string longName(100000, 'n');
    try {
        ReadDot("graph { \"" + longName + "\" }", "long.dot");
        ADD_FAILURE() << "loaded";
    } catch (const GraphFileError& e) {
        test::expectCutLine(e.what(), "long.dot", "node 'nnnnn", "n'" + noPos);
    }
    std::vector<std::string> warnings;
    auto g = ReadDot("graph { node [pos=\"1,1\"]; a -- 1b; c -- 2d }", "w.dot", &warnings);
    EXPECT_EQ(g->nodes.size(), 6u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"w.dot: Graphviz: syntax ambiguity - badly delimited number '1b' in "
                                                  "line 1 of input splits into two tokens (and 1 more)"}));
}

// Every position the import takes saves into a graph file that reads back: the vertex's corner
// stays in the file's coordinate range (its centre, where its routes end, may lie half the vertex
// size beyond).
TEST(DotFile, PositionsAtTheLimitSaveAndReadBack) {
    struct Case {
        const char* pos;
        bool taken;
    };
    // bb's top at 0: the centre is (10 x, -10 y), the corner 150 up-left of it.
    const Case cases[] = {
        {"1000015,-1000015", true}, {"-999985,999985", true}, {"1000015,999985", true},
        {"-1000000,0", false},      {"0,-1000016", false},    {"1000015.1,0", false},
        {"0,999986", false},        {"2e300,0", false},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("graph { graph [bb=\"0,0,0,0\"]; a [pos=\"") + c.pos + "\"]; b [pos=\"0,0\"]; a -- b }";
        std::unique_ptr<Graph> g;
        try {
            g = ReadDot(text, "limit.dot");
        } catch (const ImportScaleError& e) {
            EXPECT_FALSE(c.taken) << c.pos << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(
                          "limit.dot: node 'a': coordinate out of range (at most 1000000 pixels in magnitude); scaled by ", 0),
                      0u)
                << e.what();
            // The factor named fits: read with it, or scaled down to fit, the layout saves and reads back.
            ASSERT_GT(e.factor(), 0.0);
            ASSERT_LT(e.factor(), 1.0);
            ImportOptions scaled;
            scaled.scale = e.factor();
            ImportOptions fit;
            fit.fitToRange = true;
            std::vector<std::string> warnings;
            for (const ImportOptions& o : {scaled, fit}) {
                try {
                    auto fitted = ReadDot(text, "limit.dot", &warnings, o);
                    ReadGraph(WriteGraph(*fitted), "limit.json");
                } catch (const GraphFileError& again) {
                    ADD_FAILURE() << c.pos << ": " << again.what();
                }
            }
            ASSERT_EQ(warnings.size(), 1u) << c.pos;  // only the read scaled down to fit says so
            EXPECT_NE(warnings[0].find("scaled by "), std::string::npos) << warnings[0];
            continue;
        }
        EXPECT_TRUE(c.taken) << c.pos;
        std::unique_ptr<Graph> back;
        try {
            back = ReadGraph(WriteGraph(*g), "limit.json");
        } catch (const GraphFileError& e) {
            ADD_FAILURE() << c.pos << ": the saved graph does not read back: " << e.what();
            continue;
        }
        EXPECT_EQ(back->nodes.at(0)->x, g->nodes.at(0)->x) << c.pos;
        EXPECT_EQ(back->nodes.at(0)->y, g->nodes.at(0)->y) << c.pos;
        EXPECT_EQ(test::polyline(back->edges.at(0).get()), test::polyline(g->edges.at(0).get())) << c.pos;
    }
}

// {a b} -- {c d} joins every pair of the two sets (a set's members in the order the file made
// them); a pair joined again is another edge, in file order.
TEST(DotFile, SubgraphProductsJoinEveryPairInFileOrder) {
    std::vector<std::string> warnings;
    auto g = ReadDot("graph { node [pos=\"1,1\"]; a; b; c; d; {a b} -- {c d}; {c a} -- {b d} }", "product.dot",
                     &warnings);
    EXPECT_EQ(test::edgeEnds(*g),
              (std::vector<std::pair<int, int>>{{0, 2}, {0, 3}, {1, 2}, {1, 3}, {0, 1}, {0, 3}, {2, 1}, {2, 3}}));
    EXPECT_TRUE(warnings.empty());

    // 200 x 200 pairs from one short line, then four of them again.
    std::string left, right, nodes;
    for (int i = 0; i < 200; ++i) {
        nodes += "l" + std::to_string(i) + " [pos=\"" + std::to_string(i) + ",0\"]; r" + std::to_string(i) +
                 " [pos=\"" + std::to_string(i) + ",100\"];\n";
        left += " l" + std::to_string(i);
        right += " r" + std::to_string(i);
    }
    warnings.clear();
    auto big = ReadDot("graph {\n" + nodes + "{" + left + " } -- {" + right + " }\n{ l0 l1 } -- { r0 r1 } }",
                       "big.dot", &warnings);
    ASSERT_EQ(big->edges.size(), 40004u);
    EXPECT_EQ(test::edgeEnds(*big).front(), std::make_pair(0, 1));
    EXPECT_EQ(test::edgeEnds(*big).back(), std::make_pair(2, 3));
    EXPECT_TRUE(warnings.empty());
}

// Graphviz labels as the box shows them: escapes, record fields and HTML-like markup.
TEST(DotFile, LabelsBecomePlainText) {
    const LabelNames names{"n", "G", "t", "h", "t->h"};
    struct Case {
        const char* label;
        const char* text;
    };
    const Case escapes[] = {
        {"\\N", "n"},         {"\\G: \\N", "G: n"},  {"\\E (\\T to \\H)", "t->h (t to h)"},
        {"a\\lb\\rc\\n", "a\nb\nc"},  // the last break ends the text
        {"50\\% \\\\ off", "50% \\ off"}, {"", ""},
    };
    for (const Case& c : escapes) EXPECT_EQ(ExpandDotEscapes(c.label, names), c.text) << c.label;
    const Case records[] = {
        {"<f0> left|<f1> mid\\ dle|<f2> right", "left mid dle right"},
        {"{a|{<p>b|c}}|\\N", "a b c n"},
        {"x\\|y|\\{z\\}", "x|y {z}"},
        {"<only>", ""},
    };
    for (const Case& c : records) EXPECT_EQ(RecordText(c.label, names), c.text) << c.label;
    const Case html[] = {
        {"<TABLE><TR><TD>Name</TD><TD>Type &amp; size</TD></TR></TABLE>", "Name Type & size"},
        {"<b>bold</b> and <i>it</i>", "bold and it"},
        {"one<BR/>two <br align=\"left\"/> three", "one\ntwo\nthree"},
        {"&lt;&#65;&#x42;&gt; &unknown; &", "<AB> &unknown; &"},
        {"  spaced\n\t out  ", "spaced out"},
    };
    for (const Case& c : html) EXPECT_EQ(HtmlText(c.label), c.text) << c.label;
}

// Arrowheads where Graphviz draws them: `dir` per edge or from the `edge [...]` defaults, forward in
// a digraph and none in an undirected graph when not given, and none at an end whose arrowhead
// (head) or arrowtail (tail) is "none".
TEST(DotFile, DirPutsArrowheadsAtTheEndsGraphvizDraws) {
    struct Case {
        const char* kind;
        const char* body;
        bool head, tail;
    };
    const Case cases[] = {
        {"digraph", "a -> b", true, false},
        {"digraph", "a -> b [dir=forward]", true, false},
        {"digraph", "a -> b [dir=back]", false, true},
        {"digraph", "a -> b [dir=both]", true, true},
        {"digraph", "a -> b [dir=none]", false, false},
        {"graph", "a -- b", false, false},
        {"graph", "a -- b [dir=forward]", true, false},
        {"graph", "a -- b [dir=back]", false, true},
        {"graph", "edge [dir=both]; a -- b", true, true},
        {"digraph", "edge [dir=back]; a -> b", false, true},
        {"digraph", "edge [dir=back]; a -> b [dir=forward]", true, false},
        {"digraph", "a -> b [dir=both, arrowtail=none]", true, false},
        {"digraph", "a -> b [arrowhead=none]", false, false},
        {"digraph", "a -> a [dir=back]", false, true},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string(c.kind) + " { a [pos=\"0,0\"]; b [pos=\"300,0\"]; " + c.body + " }";
        auto g = ReadDot(text, "mem.dot");
        ASSERT_EQ(g->edges.size() + g->loops.size(), 1u) << text;
        const Edge* e = g->edges.empty() ? g->loops.begin()->second.get() : g->edges.begin()->second.get();
        EXPECT_EQ(e->directed, c.head) << text;
        EXPECT_EQ(e->arrowAtA, c.tail) << text;
    }
}

// Text as the file draws it: line breaks kept for the drawing to show as lines, an empty label
// empty, and the text's height from fontsize (Graphviz's 14 points when not given; ten model units a point).
TEST(DotFile, LabelLinesAndFontSizes) {
    auto g = ReadDot(R"(digraph { node [pos="0,0"]; a [label="one\ntwo\lthree\r"]; b [fontsize=20];
                                  c [fontsize=12]; d [fontsize="x"]; e [label=""] })",
                     "mem.dot");
    ASSERT_EQ(g->nodes.size(), 5u);
    EXPECT_EQ(g->nodes.at(0)->label, "one\ntwo\nthree");
    EXPECT_EQ(g->nodes.at(1)->label, "b");   // no label of its own: the name
    EXPECT_EQ(g->nodes.at(4)->label, "");    // an empty label shows nothing
    EXPECT_EQ(g->nodes.at(0)->labelSize, 140);
    EXPECT_EQ(g->nodes.at(1)->labelSize, 200);
    EXPECT_EQ(g->nodes.at(2)->labelSize, 0);  // the program's own height
    EXPECT_EQ(g->nodes.at(3)->labelSize, 140);
}

// Text in Latin-1 becomes UTF-8: all of it with charset=latin1 (under any of its names), else each
// byte that starts no UTF-8 character, with a warning; UTF-8 stays as it is.
TEST(DotFile, Latin1TextBecomesUtf8) {
    struct Case {
        std::string charset, name, label;
        std::string wantName, wantLabel;
        bool warned;
    };
    const Case cases[] = {
        {"latin1", "caf\xE9", "\xC0 la carte", "caf\xC3\xA9", "\xC3\x80 la carte", false},
        {"ISO-8859-1", "\xFC", "x", "\xC3\xBC", "x", false},
        {"latin1", "\xC3\xA9", "x", "\xC3\x83\xC2\xA9", "x", false},  // two Latin-1 characters
        {"", "caf\xE9", "na\xEFve", "caf\xC3\xA9", "na\xC3\xAFve", true},
        {"", "caf\xC3\xA9", "\xE2\x80\xA6", "caf\xC3\xA9", "\xE2\x80\xA6", false},
        {"utf-8", "\xFF", "\xC3\xA9\xE9", "\xC3\xBF", "\xC3\xA9\xC3\xA9", true},
    };
    for (const Case& c : cases) {
        const std::string text = "digraph G { " + (c.charset.empty() ? "" : "charset=\"" + c.charset + "\"; ") +
                                 "\"" + c.name + "\" [pos=\"0,0\", label=\"" + c.label + "\"]; " +
                                 "subgraph \"cluster_" + c.name + "\" { b [pos=\"9,9\"] }; \"" + c.name +
                                 "\" -> b [label=\"" + c.label + "\"] }";
        std::vector<std::string> warnings;
        auto g = ReadDot(text, "mem.dot", &warnings);
        ASSERT_EQ(g->nodes.size(), 2u) << c.name;
        EXPECT_EQ(g->nodes.at(0)->name, c.wantName);
        EXPECT_EQ(g->nodes.at(0)->label, c.wantLabel);
        EXPECT_EQ(g->edges.begin()->second->label, c.wantLabel);
        ASSERT_EQ(g->groups.size(), 1u);
        EXPECT_EQ(g->groups[0].name, "cluster_" + c.wantName);
        EXPECT_EQ(!warnings.empty(), c.warned) << c.name;
    }
}

// The edges a text can make are counted before parsing, subgraph products included, and never
// fewer than the parser makes (what it makes is counted from its own graph, first graph only).
TEST(DotFile, EdgeBoundCountsSubgraphProducts) {
    struct Case {
        const char* text;
        std::uint64_t bound;
    };
    const Case cases[] = {
        {"graph { a -- b -- c }", 2},
        {"graph { {a b} -- {c d} }", 4},
        {"digraph { a -> {b c} -> {d e f} }", 8},                     // chained: 2 + 6
        {"graph { subgraph s {a b c}; x -- subgraph s {} }", 3},       // a named subgraph opened again
        {"graph { subgraph s {a b}; subgraph s {c}; subgraph s {} -- {x y} }", 6},
        {"graph { a [label=\"x -- y\"]; b -- c [color=red, label=\"{p q} -- {r s}\"] }", 1},
        {"graph { {a {b c}} -- d:port:n }", 3},
        {"graph { k = v; a -- b }", 1},
        {"graph { /* a -- b */ // c -- d\n e -- f\n# g -- h\n }", 1},
        {"graph { {a -- b c} -- {d} }", 4},                            // the inner edge and 3 x 1
        {"strict graph { a -- b; a -- b }", 2},                        // the parser merges them
        {"graph { <x<b>y</b>> -- z; \"q\" + \"r\" -- s }", 2},
        {"graph { subgraph cluster_0 { node [shape=box]; a; b } -- subgraph cluster_1 { c; d; e } }", 6},
        {"graph { a -- b } graph { {a b} -- {c d} }", 5},               // every graph of the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DotEdgeBound(c.text), c.bound) << c.text;
        Agraph_t* g = agmemread(c.text);
        ASSERT_NE(g, nullptr) << c.text;
        EXPECT_GE(c.bound, static_cast<std::uint64_t>(agnedges(g))) << c.text;
        agclose(g);
    }
}

// A small text with a huge product: two subgraphs of 3 000 nodes joined by one operator are
// 9 million edges, though the text is 34 KB and holds one edge operator.
TEST(DotFile, EdgeBoundOfAHugeProductFromASmallText) {
    std::string left, right;
    for (int i = 0; i < 3000; ++i) {
        left += " a" + std::to_string(i);
        right += " b" + std::to_string(i);
    }
    const std::string text = "graph {\n{" + left + " } -- {" + right + " }\n}\n";
    EXPECT_LT(text.size(), 40000u);
    EXPECT_EQ(DotEdgeBound(text), 9000000u);
    std::string chain = "digraph { ";
    for (int k = 0; k < 8; ++k) chain += "{" + left + " } -> ";
    chain += "x }";
    EXPECT_EQ(DotEdgeBound(chain), 7 * 9000000u + 3000u);
    // Deep nesting is counted without recursion.
    const std::string deep = "graph {" + std::string(200000, '{') + "a" + std::string(200000, '}') + " -- b }";
    EXPECT_EQ(DotEdgeBound(deep), 1u);
    // A subgraph opened again counts its earlier nodes again, so these double per level; the count
    // saturates instead of wrapping around.
    std::string doubling = "graph { subgraph s0 {a b}";
    for (int k = 1; k <= 70; ++k) {
        const std::string inner = "subgraph s" + std::to_string(k - 1) + " {}";
        doubling += " subgraph s" + std::to_string(k) + " {" + inner + " " + inner + "}";
    }
    doubling += " subgraph s70 {} -- x }";
    EXPECT_EQ(DotEdgeBound(doubling), std::uint64_t(1) << 62);
}
