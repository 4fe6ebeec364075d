// kelvara-route: load a graph file, run a heuristic, write the routed graph and its SVG.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelvara/graph.h"
#include "kelvara/graph_file.h"
#include "kelvara/graph_input.h"
#include "kelvara/graphml_file.h"
#include "kelvara/metrics.h"
#include "kelvara/picture.h"
#include "kelvara/report.h"
#include "kelvara/saving.h"

using namespace kelvara;

// Written to stdout on --help. The exit statuses it lists are the ones route and main return.
static const char* const kUsage =
    "Usage: kelvara-route [options] INPUT\n"
    "Routes the edges of a graph with Heuristic 1, 2 or 3, as the desktop program does.\n"
    "INPUT is a graph file (.json), a Graphviz DOT file with node positions (.dot, .gv; lay it out\n"
    "first, e.g. with neato -Tdot) or a GraphML file (.graphml, yEd geometry or x/y node data).\n"
    "\n"
    "Options:\n"
    "  --heuristic 1|2|3    which heuristic to run (default 1; 3 routes around every vertex)\n"
    "  --style polyline|orthogonal\n"
    "                       Heuristic 3's routes: straight segments at any angle, or horizontal\n"
    "                       and vertical only (default: the graph file's setting)\n"
    "  --compare            route a fresh copy with each heuristic and print one table\n"
    "                       (time, quality, edges through another vertex, edges inside\n"
    "                       another vertex's clearance, crossings, collinear overlaps,\n"
    "                       bends mean/max, length ratio mean/max, edge-vertex entries),\n"
    "                       Heuristic 3 in both\n"
    "                       styles (row 3o: orthogonal), and the straight lines between\n"
    "                       the centres (row 0); writes nothing else\n"
    "  --runs N             run it N times in a row, as if the button were pressed N times\n"
    "                       (default 1; 0 = only load, detect nothing, and write the outputs)\n"
    "  --layout dot|neato   lay out a graph without positions (plain GraphML, DOT without pos)\n"
    "                       with Graphviz's dot, or neato with overlaps removed\n"
    "  --import-scale S     multiply the coordinates and sizes of a DOT or GraphML input by S\n"
    "                       (a layout beyond the coordinate range is scaled down to fit,\n"
    "                       with a warning)\n"
    "  --set NAME=VALUE     override a setting after loading (repeatable),\n"
    "                       e.g. --set maxkol=10 --set simple=false\n"
    "  --svg FILE           write the SVG export after the runs (600 x 600, as the desktop\n"
    "                       program's Save writes it)\n"
    "  --svg-picture FILE   write the SVG export framed to the whole graph, like --png\n"
    "  --out FILE           write the routed graph file (\"-\" = stdout)\n"
    "  --graphml FILE       write the routed graph as GraphML (yEd geometry and bends)\n"
    "  --png FILE           write a PNG picture of the whole graph, as the canvas draws it\n"
    "  --scale S            pixels of the PNG per canvas pixel at zoom 1 (default: 1, or the\n"
    "                       largest scale below 1 whose picture can be made)\n"
    "  --pdf FILE           write a PDF picture of the whole graph\n"
    "  --metrics            after each run, print one JSON line of quality figures\n"
    "  --metrics-straight   before the runs, print the same figures for straight lines between\n"
    "                       the vertex centres (\"heuristic\": 0), the drawing routes are\n"
    "                       compared with\n"
    "  --help               show this text\n"
    "\n"
    "Each run's report (the text the desktop program appends to its log) goes to stdout,\n"
    "or to stderr when --out is \"-\".\n"
    "Exit status: 0 on success; 2 on bad usage or bad input (nothing is written);\n"
    "1 when an output cannot be written.\n";

// Prints the message and a hint to stderr and returns the bad-usage status 2, so callers can write
// return usageError(...).
static int usageError(const std::string& msg) {
    std::cerr << "kelvara-route: " << msg << "\nTry 'kelvara-route --help'.\n";
    return 2;
}

// Any value other than 1 or 2 runs Heuristic 3; route lets only 1, 2 or 3 through.
static void runHeuristic(Graph& g, int heuristic) {
    if (heuristic == 1) g.Algorithm();
    else if (heuristic == 2) g.Algorithm2();
    else g.Algorithm3();
}

using Sets = std::vector<std::pair<std::string, std::string>>;

// This sits at file scope, so loadGraph reads it without a parameter. route sets it while parsing
// the options, before any load, and it stays empty without --layout.
static std::string gLayout;  // --layout: how a graph without positions is laid out

// The input, read by its extension, with the --set overrides applied; null (after the message)
// when it is bad. Warnings (a layout scaled down to fit, edges that end at a group) go to stderr.
static std::unique_ptr<Graph> loadGraph(const std::string& input, const Sets& sets, double importScale) {
    // Only a GraphFileError is turned into a message and null here, including one thrown while
    // applying a setting. Any other exception reaches main and gives exit status 1.
    try {
        std::vector<std::string> warnings;
        ImportOptions options;
        options.scale = importScale;
        options.fitToRange = true;
        options.layout = gLayout;
        std::unique_ptr<Graph> g = LoadAnyGraph(input, &warnings, options);
        for (const std::string& w : warnings) std::cerr << "kelvara-route: warning: " << w << "\n";
        // The overrides are applied in command-line order, after the file's own settings have been
        // loaded.
        for (const auto& kv : sets) SetSetting(g->settings, kv.first, kv.second);
        // Boards are refitted only when at least one override was applied; a graph without --set
        // keeps the boards it was loaded with.
        if (!sets.empty()) g->RefitBoards();
        return g;
    } catch (const GraphFileError& e) {
        std::cerr << "kelvara-route: " << e.what() << "\n";
        return nullptr;
    }
}

// Routes a fresh copy of the graph with each heuristic; one row of figures per heuristic.
static int compareHeuristics(const std::string& input, const Sets& sets, double importScale) {
    // The input is loaded once; each row routes its own clone, so every heuristic starts from the
    // same unrouted graph.
    std::unique_ptr<Graph> base = loadGraph(input, sets, importScale);
    if (!base) return 2;
    // The column widths match the row format in printRow, so the header lines up with the figures.
    std::printf("%-9s %10s %9s %7s %9s %9s %10s %9s %10s %9s %11s %10s %9s\n", "heuristic", "seconds", "quality",
                "edges", "through", "clearance", "crossings", "overlaps", "bends", "max_bends", "length", "max_length",
                "entries");
    auto printRow = [](const char* name, double seconds, double quality, const Metrics& m) {
        std::printf("%-9s %10.3f %9.4f %7d %9d %9d %10lld %9lld %10.2f %9.0f %11.3f %10.3f %9lld\n", name, seconds,
                    quality, m.edges, m.violations, m.clearance, m.crossings, m.overlaps, m.meanBends, m.maxBends,
                    m.meanRatio, m.maxRatio, m.entries);
    };
    // Heuristic 3 once in each style; the other heuristics have no style.
    const std::pair<int, RouteStyle> rows[] = {{1, RouteStyle::Polyline},
                                               {2, RouteStyle::Polyline},
                                               {3, RouteStyle::Polyline},
                                               {3, RouteStyle::Orthogonal}};
    for (const auto& row : rows) {
        std::unique_ptr<Graph> g = base->Clone();
        g->settings.style = row.second;
        // Only the heuristic run is timed; cloning and the metrics fall outside the measured span.
        auto t0 = std::chrono::steady_clock::now();
        runHeuristic(*g, row.first);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Metrics m = ComputeMetrics(*g);
        // The row name is the heuristic number, with "o" added for the orthogonal style, for
        // example "3o".
        const std::string name = std::to_string(row.first) + (row.second == RouteStyle::Orthogonal ? "o" : "");
        printRow(name.c_str(), seconds, static_cast<double>(g->Quality()), m);
    }
    // The straight-line row is measured on base, which was never routed; its time and quality are
    // printed as 0.
    printRow("0", 0.0, 0.0, ComputeMetrics(*base, Lines::Straight));
    // A failed flush of stdout, such as a write error, turns an otherwise complete comparison into
    // exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Declared here because main calls route before its definition.
static int route(int argc, char** argv);

// One JSON line of quality figures; heuristic 0 stands for the straight lines.
static std::string metricsLine(int heuristic, double seconds, double quality, size_t vertices, const Metrics& m) {
    // Each call returns one complete line ending in a newline; snprintf never writes past the 640
    // bytes.
    char line[640];
    std::snprintf(line, sizeof line,
                  "{\"heuristic\": %d, \"seconds\": %.6f, \"quality\": %.6f, \"vertices\": %zu, \"edges\": %d, \"violations\": %d, "
                  "\"entries\": %lld, \"clearance\": %d, \"crossings\": %lld, \"overlaps\": %lld, \"mean_bends\": %.4f, "
                  "\"max_bends\": %.0f, \"mean_length_ratio\": %.4f, \"max_length_ratio\": %.4f, \"long_routes\": %d}\n",
                  heuristic, seconds, quality, vertices, m.edges, m.violations, m.entries, m.clearance, m.crossings, m.overlaps,
                  m.meanBends, m.maxBends, m.meanRatio, m.maxRatio, m.longRoutes);
    return line;
}

// The picture's size is known before the routing run: a PNG that cannot be made fails now, not
// after the run; without --scale the largest scale up to 1 that fits is taken, with room for
// routes that reach beyond the drawing as it is now.
static bool choosePngScale(Graph& g, bool scaleGiven, double& scale) {
    // The same margin goes to both LargestPngScale calls, whether or not --scale was given.
    const double slack = 0.05;
    if (scaleGiven) {
        // With --scale, the scale given is kept if the picture fits, and it is never changed here.
        const PictureSize size = MeasurePicture(g, scale);
        if (PngSizeFits(size)) return true;
        std::cerr << "kelvara-route: --png: the picture would be " << size.width << " x " << size.height
                  << " pixels at scale " << scale << ", more than 32767 a side or 64 million in all";
        // A fitting scale is only suggested in the message; the false result makes route exit 2
        // before any run.
        const double fits = LargestPngScale(g, scale, slack);
        if (fits > 0) std::cerr << "; scale " << fits << " fits";
        std::cerr << "\n";
        return false;
    }
    // Without --scale, the search starts at 1.0, so the picture is never enlarged; a result of 0
    // or less means no scale works.
    const double fits = LargestPngScale(g, 1.0, slack);
    if (fits <= 0) {
        std::cerr << "kelvara-route: --png: the drawing is too large for a PNG at any scale\n";
        return false;
    }
    // Only a reduced scale is reported; at a scale of exactly 1 nothing is printed.
    if (fits < 1.0)
        std::cerr << "kelvara-route: the PNG is drawn at scale " << fits
                  << " so that it fits (at most 32767 pixels a side and 64 million in all)\n";
    scale = fits;
    return true;
}

// Anything the run did not expect (e.g. memory running out) is one message and exit status 1.
int main(int argc, char** argv) {
    // Installed first, before anything can be written.
    kelvara::RemoveTemporaryFilesOnSignals();  // Ctrl-C during a save leaves no temporary file
    try {
        // route's return value becomes the exit status. Only std::exception and its subclasses are
        // caught here.
        return route(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "kelvara-route: " << e.what() << "\n";
        return 1;
    }
}

static int route(int argc, char** argv) {
    int heuristic = 1;
    // style stays empty unless --style was given; this lets the code tell a chosen Polyline apart
    // from the default held in chosenStyle.
    std::string style;  // empty: the graph file's
    RouteStyle chosenStyle = RouteStyle::Polyline;
    long runs = 1;
    bool metrics = false, metricsStraight = false, compare = false;
    std::vector<std::pair<std::string, std::string>> sets;
    std::string svg, out, input;
    std::string graphml, png, pdf, svgPicture;
    double scale = 1.0, importScale = 1.0;
    bool scaleGiven = false;
    // value consumes the next argument by advancing i, and returns false when the option is the
    // last argument.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--heuristic") {
            // Only the exact strings "1", "2" and "3" pass, so v[0] - '0' always yields 1 to 3.
            if (!value(v) || (v != "1" && v != "2" && v != "3")) return usageError("--heuristic takes 1, 2 or 3");
            heuristic = v[0] - '0';
        } else if (arg == "--style") {
            // ParseRouteStyle writes the parsed style into chosenStyle; it is applied to the graph
            // only after loading.
            if (!value(style) || !ParseRouteStyle(style, chosenStyle))
                return usageError("--style takes polyline or orthogonal");
        } else if (arg == "--compare") {
            compare = true;
        } else if (arg == "--runs") {
            char* end = nullptr;
            if (!value(v)) return usageError("--runs takes a number");
            // The v.empty() test is needed because strtol on "" yields 0 with *end at the
            // terminator, so an empty value would otherwise pass as 0 runs.
            runs = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || runs < 0 || runs > 1000000) return usageError("--runs takes a number from 0 to 1000000");
        } else if (arg == "--set") {
            if (!value(v)) return usageError("--set takes NAME=VALUE");
            auto eq = v.find('=');
            // The split is at the first '=', so "a=b=c" gives name "a" and value "b=c". A value
            // may be empty, as in "simple=", but a name may not.
            if (eq == std::string::npos || eq == 0) return usageError("--set takes NAME=VALUE, not '" + v + "'");
            sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--svg") {
            if (!value(svg) || svg.empty()) return usageError("--svg takes a file name");
        } else if (arg == "--out") {
            if (!value(out) || out.empty()) return usageError("--out takes a file name or -");
        } else if (arg == "--graphml" || arg == "--png" || arg == "--pdf" || arg == "--svg-picture") {
            // file is bound to whichever of the four output names this option sets, so one branch
            // handles all four.
            std::string& file = arg == "--graphml" ? graphml : arg == "--png" ? png : arg == "--pdf" ? pdf : svgPicture;
            if (!value(file) || file.empty()) return usageError(arg + " takes a file name");
        } else if (arg == "--scale") {
            char* end = nullptr;
            if (!value(v)) return usageError("--scale takes a number");
            scale = std::strtod(v.c_str(), &end);
            scaleGiven = true;
            // !(scale > 0.0) also rejects NaN, which compares false with everything.
            if (v.empty() || *end || !(scale > 0.0) || scale > 100.0)
                return usageError("--scale takes a number above 0 and at most 100");
        } else if (arg == "--import-scale") {
            char* end = nullptr;
            if (!value(v)) return usageError("--import-scale takes a number");
            importScale = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(importScale > 0.0) || importScale > 1e6)
                return usageError("--import-scale takes a number above 0 and at most 1000000");
        } else if (arg == "--layout") {
            if (!value(gLayout) || (gLayout != "dot" && gLayout != "neato"))
                return usageError("--layout takes dot or neato");
        } else if (arg == "--metrics") {
            metrics = true;
        } else if (arg == "--metrics-straight") {
            metricsStraight = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usageError("unknown option '" + arg + "'");
        } else if (input.empty()) {
            input = arg;
        } else {
            return usageError("only one input file, got '" + input + "' and '" + arg + "'");
        }
    }
    if (input.empty()) return usageError("no input file");
    // --style is allowed only with Heuristic 3. With --compare this check is skipped, and the next
    // line rejects the combination instead.
    if (!style.empty() && heuristic != 3 && !compare) return usageError("--style needs --heuristic 3");
    if (!style.empty() && compare) return usageError("--compare routes in both styles; leave out --style");

    // --compare ignores --runs, --metrics and every output option; it prints its table and
    // returns.
    if (compare) return compareHeuristics(input, sets, importScale);
    std::unique_ptr<Graph> g = loadGraph(input, sets, importScale);
    if (!g) return 2;
    // The graph file's style is replaced only when --style was given.
    if (!style.empty()) g->settings.style = chosenStyle;
    // The PNG size is checked before routing, so an impossible picture exits 2 before any run and
    // writes nothing.
    if (!png.empty() && !choosePngScale(*g, scaleGiven, scale)) return 2;
    // When the routed graph goes to stdout, the reports go to stderr instead, so stdout holds only
    // the graph text.
    std::ostream& report = out == "-" ? std::cerr : std::cout;
    // Flushed at once, so that a run stopped from outside still leaves the straight lines' figures.
    if (metricsStraight) report << metricsLine(0, 0.0, 0.0, g->nodes.size(), ComputeMetrics(*g, Lines::Straight)) << std::flush;
    for (long r = 0; r < runs; ++r) {
        // With settings.maz set, pomocnyvypis is emptied before each run and holds only the latest
        // report; otherwise the reports of all runs accumulate in it.
        if (g->settings.maz) g->pomocnyvypis.clear();
        auto t0 = std::chrono::steady_clock::now();
        runHeuristic(*g, heuristic);
        auto t1 = std::chrono::steady_clock::now();
        // The time is taken in whole microseconds and then converted, so seconds has microsecond
        // resolution.
        long long us = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count();
        double seconds = static_cast<double>(us) / 1000000.0;
        std::string text = RunReport(heuristic, seconds, g->Quality());
        g->pomocnyvypis += text;
        report << text;
        if (metrics)
            report << metricsLine(heuristic, seconds, static_cast<double>(g->Quality()), g->nodes.size(), ComputeMetrics(*g));
        // Each run's report is flushed as soon as it is written, so the lines appear while later
        // runs are still going.
        report.flush();
    }
    // errout is read only after the loop, so whatever it holds after the last run is what gets
    // reported.
    if (!g->settings.errout.empty()) {
        std::cerr << "kelvara-route: warnings of the last run: " << g->settings.errout << "\n";
    }

    // Output failures set status to 1 but do not stop the remaining outputs; every requested file
    // is still attempted.
    int status = 0;
    if (!svg.empty()) {
        std::string err;
        if (!g->ExportGraph(svg, &err)) {
            std::cerr << "kelvara-route: cannot write '" << svg << "': " << err << "\n";
            status = 1;
        }
    }
    auto written = [&](const std::string& file, bool ok, const std::string& err) {
        if (ok) return;
        std::cerr << "kelvara-route: cannot write '" << file << "': " << err << "\n";
        status = 1;
    };
    std::string err;
    if (!graphml.empty()) written(graphml, SaveGraphMLFile(*g, graphml, &err), err);
    if (!png.empty()) written(png, ExportPng(*g, png, scale, &err), err);
    if (!pdf.empty()) written(pdf, ExportPdf(*g, pdf, &err), err);
    if (!svgPicture.empty()) written(svgPicture, ExportSvgPicture(*g, svgPicture, &err), err);
    if (!out.empty()) {
        // "-" writes the graph text to stdout; a stream error after the flush gives status 1.
        if (out == "-") {
            std::cout << WriteGraph(*g);
            std::cout.flush();
            if (!std::cout) status = 1;
        } else {
            std::string err;
            if (!SaveGraphFile(*g, out, &err)) {
                std::cerr << "kelvara-route: cannot write '" << out << "': " << err << "\n";
                status = 1;
            }
        }
    }
    // Only 0 or 1 can be returned here; every bad-input case has already returned 2.
    return status;
}
