// PNG and PDF pictures: signatures, sizes, and the pixels the drawing puts where the canvas would.
#include <gtest/gtest.h>

#include <cairo.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kelvara/dot_file.h"
#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"
#include "kelvara/picture.h"
#include "test_support.h"

using namespace kelvara;

namespace {
const std::string kData = KELVARA_TEST_DATA;

struct TempDir {
    std::string path;
    TempDir() {
        char d[] = "/tmp/kelvara-picture-XXXXXX";
        path = mkdtemp(d) ? d : "";
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
};

std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A decoded PNG: its size and a pixel's colour as 0xRRGGBB.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    explicit Image(const std::string& path) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(s);
            width = cairo_image_surface_get_width(s);
            height = cairo_image_surface_get_height(s);
            const int stride = cairo_image_surface_get_stride(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    px.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF);
        }
        cairo_surface_destroy(s);
    }
    uint32_t at(int x, int y) const { return px.at(static_cast<size_t>(y) * width + x); }
    int count(uint32_t colour) const { return static_cast<int>(std::count(px.begin(), px.end(), colour)); }
    int notWhite() const { return static_cast<int>(px.size()) - count(0xFFFFFF); }
};

const uint32_t kYellow = 0xFFFF00, kBlack = 0x000000, kGrey = 0xB7B7B7, kRed = 0xFF0000;
}  // namespace

TEST(Picture, PngShowsVerticesEdgesAndClearancesInTheirColours) {
    // Two vertices 30 x 30 px at (35,25) and (135,25), an edge between their centres (50,40)-(150,40).
    auto b = test::build({{350, 250}, {1350, 250}}, {{0, 1}});
    b.g->settings.okraje = true;
    TempDir dir;
    const std::string path = dir.path + "/g.png";
    std::string error;
    ASSERT_TRUE(ExportPng(*b.g, path, 1.0, &error)) << error;
    const std::string png = bytes(path);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Clearances span (25,15)-(75,65) and (125,15)-(175,65); a margin of 10 on every side.
    Image img(path);
    EXPECT_EQ(img.width, 150 + 2 * kPictureMargin + 2);
    EXPECT_EQ(img.height, 50 + 2 * kPictureMargin + 2);
    const PictureSize measured = MeasurePicture(*b.g, 1.0);
    EXPECT_EQ(measured.width, img.width);
    EXPECT_EQ(measured.height, img.height);
    // Canvas pixel (x, y) lands at (x - 25 + 10 + 1, y - 15 + 10 + 1): the frame starts 1 px before
    // the leftmost clearance (a line's half width).
    auto at = [&](int x, int y) { return img.at(x - 25 + kPictureMargin + 1, y - 15 + kPictureMargin + 1); };
    EXPECT_EQ(at(40, 30), kYellow);    // inside vertex 0
    EXPECT_EQ(at(145, 50), kYellow);   // inside vertex 1
    EXPECT_EQ(at(28, 18), kGrey);      // clearance corner
    EXPECT_EQ(at(100, 40), kBlack);    // the edge, 2 px wide, between the clearances
    EXPECT_EQ(at(100, 30), 0xFFFFFFu); // white above it
    EXPECT_EQ(img.at(2, 2), 0xFFFFFFu);  // margin
    EXPECT_GT(img.count(kYellow), 2 * 24 * 24);
    EXPECT_GT(img.count(kBlack), 2 * 40);  // edge and outlines
}

TEST(Picture, TheWholeGraphWhateverTheCanvasZoomScrollAndSelection) {
    auto g = LoadGraphFile(kData + "/valid/clustered.json");
    g->Algorithm2();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportPng(*g, dir.path + "/a.png", 1.0, &error)) << error;
    g->settings.zoom = 2.5f;
    g->settings.posunx = 400;
    g->settings.posuny = -70;
    g->selectedV = g->nodes.at(1).get();
    g->selectedE = g->edges.at(0).get();
    ASSERT_TRUE(ExportPng(*g, dir.path + "/b.png", 1.0, &error)) << error;
    EXPECT_EQ(bytes(dir.path + "/a.png"), bytes(dir.path + "/b.png"));  // no red selection marks either
    EXPECT_EQ(g->settings.zoom, 2.5f);  // the view is restored
    EXPECT_EQ(g->settings.posunx, 400);
    EXPECT_EQ(g->settings.posuny, -70);
    EXPECT_EQ(g->selectedV, g->nodes.at(1).get());
    EXPECT_EQ(g->selectedE, g->edges.at(0).get());
    Image img(dir.path + "/a.png");
    EXPECT_EQ(img.count(kRed), 0);
    // Vertices span (0,0)-(370,340) px; clusters lie outside them by the clearance.
    EXPECT_GT(img.width, 370);
    EXPECT_GT(img.height, 340);
    EXPECT_GT(img.count(kYellow), 6 * 24 * 24);  // six vertices
    EXPECT_GT(img.notWhite(), img.count(kYellow) + 500);  // and edges and cluster borders
}

// The framed SVG is as large as the PNG of the same drawing and its viewBox holds every vertex,
// also far right and left of the origin; the plain export stays 600 x 600.
TEST(Picture, SvgPictureIsFramedToTheWholeDrawing) {
    auto b = test::build({{-3000, -1000}, {9000, 7000}, {0, 0}}, {{0, 1}, {1, 2}});
    Graph& g = *b.g;
    TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportSvgPicture(g, dir.path + "/p.svg", &error)) << error;
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile((dir.path + "/p.svg").c_str()));
    const TiXmlElement* root = doc.RootElement();
    const PictureSize png = MeasurePicture(g, 1.0);
    double width = 0, height = 0, left = 0, top = 0, vw = 0, vh = 0;
    ASSERT_EQ(root->QueryDoubleAttribute("width", &width), TIXML_SUCCESS);
    ASSERT_EQ(root->QueryDoubleAttribute("height", &height), TIXML_SUCCESS);
    EXPECT_EQ(std::ceil(width), png.width);
    EXPECT_EQ(std::ceil(height), png.height);
    ASSERT_NE(root->Attribute("viewBox"), nullptr);
    ASSERT_EQ(std::sscanf(root->Attribute("viewBox"), "%lf %lf %lf %lf", &left, &top, &vw, &vh), 4);
    EXPECT_EQ(vw, width);
    EXPECT_EQ(vh, height);
    int rects = 0;
    for (const TiXmlElement* layer = root->FirstChildElement(); layer; layer = layer->NextSiblingElement())
        for (const TiXmlElement* r = layer->FirstChildElement("rect"); r; r = r->NextSiblingElement("rect")) {
            double x, y, w, h;
            r->QueryDoubleAttribute("x", &x), r->QueryDoubleAttribute("y", &y);
            r->QueryDoubleAttribute("width", &w), r->QueryDoubleAttribute("height", &h);
            EXPECT_GE(x, left);
            EXPECT_GE(y, top);
            EXPECT_LE(x + w, left + vw);
            EXPECT_LE(y + h, top + vh);
            ++rects;
        }
    EXPECT_EQ(rects, 3);
    ASSERT_TRUE(g.ExportGraph(dir.path + "/plain.svg", &error)) << error;
    const std::string plain = bytes(dir.path + "/plain.svg");
    EXPECT_NE(plain.find("width=\"600\" height=\"600\""), std::string::npos);
    EXPECT_EQ(plain.find("viewBox"), std::string::npos);
}

namespace {
// Whether the text is UTF-8 throughout (no stray bytes, no overlong forms, no surrogates).
bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        unsigned long cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}
}  // namespace

// Text that is not UTF-8 (a graph drawn by hand may hold any bytes) never fails a picture and
// never reaches an SVG, a GraphML file or a graph file.
TEST(Picture, TextThatIsNotUtf8NeverBreaksAnExport) {
    auto b = test::build({{0, 0}, {3000, 0}}, {{0, 1}});
    Graph& g = *b.g;
    g.ResizeV(b.node(0), 1200, 600);
    b.node(0)->name = "caf\xE9";
    b.node(0)->label = "caf\xE9\n\xC3(\xFF";
    b.node(0)->moreLabels = {"\xED\xA0\x80 surrogate"};
    b.node(1)->label = "\xC0\xAF overlong";
    g.edges.at(0)->label = "\xE9t\xE9";
    g.groups.push_back(Group{"g\xE9", "\xFEquipe", -1, {0}});
    g.groups.back().closedLabel = "\xFF";
    TempDir dir;
    std::string error;
    EXPECT_TRUE(ExportPng(g, dir.path + "/g.png", 1.0, &error)) << error;
    EXPECT_TRUE(ExportPdf(g, dir.path + "/g.pdf", &error)) << error;
    EXPECT_GT(Image(dir.path + "/g.png").notWhite(), 0);
    ASSERT_TRUE(ExportSvgPicture(g, dir.path + "/g.svg", &error)) << error;
    ASSERT_TRUE(g.ExportGraph(dir.path + "/plain.svg", &error)) << error;
    ASSERT_TRUE(SaveGraphMLFile(g, dir.path + "/g.graphml", &error)) << error;
    ASSERT_TRUE(SaveGraphFile(g, dir.path + "/g.json", &error)) << error;
    for (const char* file : {"/g.svg", "/plain.svg", "/g.graphml", "/g.json"}) {
        const std::string text = bytes(dir.path + file);
        EXPECT_TRUE(validUtf8(text)) << file;
        EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << file;  // U+FFFD where a byte was
    }
    EXPECT_NO_THROW(ReadGraphML(bytes(dir.path + "/g.graphml"), "g.graphml"));
    EXPECT_NO_THROW(LoadGraphFile(dir.path + "/g.json"));
}

// Labels that fit their boxes in a file laid out by Graphviz fit them in the drawing too (lines,
// font sizes, long words, an ellipse and a record): none is cut with "…", in the pictures (the
// painter's font) or in the SVG (its estimate of the font).
TEST(Picture, LabelsThatFitTheirBoxInTheFileFitInTheDrawing) {
    auto g = LoadDotFile(kData + "/dot/valid/labels.dot");
    ASSERT_EQ(g->nodes.size(), 9u);
    auto cut = [](const std::string& line) { return line.size() >= 3 && line.substr(line.size() - 3) == "\xE2\x80\xA6"; };
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    int lines = 0;
    for (const auto& kv : g->nodes) {
        const Node* n = kv.second.get();
        const int size = Graph::labelSizeOf(n) / 10, w = g->widthOf(n) / 10, h = g->heightOf(n) / 10;
        cairo_set_font_size(cr, size);
        auto width = [&](const std::string& t) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, t.c_str(), &e);
            return e.x_advance;
        };
        const FittedLabel fit = FitLabel(Graph::shownText(n), w - size / 2.0, h, size, width);
        for (const std::string& line : fit.lines) EXPECT_FALSE(cut(line)) << n->name << ": " << line;
        lines += static_cast<int>(fit.lines.size());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_GE(lines, 12);  // the line breaks are lines
    TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportSvgPicture(*g, dir.path + "/l.svg", &error)) << error;
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile((dir.path + "/l.svg").c_str()));
    int texts = 0;
    for (const TiXmlElement* layer = doc.RootElement()->FirstChildElement(); layer; layer = layer->NextSiblingElement())
        for (const TiXmlElement* t = layer->FirstChildElement("text"); t; t = t->NextSiblingElement("text")) {
            ++texts;
            const char* whole = t->GetText();
            EXPECT_FALSE(whole && cut(whole)) << (whole ? whole : "");
            for (const TiXmlElement* span = t->FirstChildElement("tspan"); span; span = span->NextSiblingElement("tspan"))
                EXPECT_FALSE(span->GetText() && cut(span->GetText())) << (span->GetText() ? span->GetText() : "");
        }
    EXPECT_EQ(texts, 9);
}

TEST(Picture, ScaleMultipliesTheSize) {
    auto b = test::build({{0, 0}, {2000, 1000}}, {{0, 1}});
    TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportPng(*b.g, dir.path + "/1.png", 1.0, &error)) << error;
    ASSERT_TRUE(ExportPng(*b.g, dir.path + "/2.png", 2.0, &error)) << error;
    Image one(dir.path + "/1.png"), two(dir.path + "/2.png");
    EXPECT_EQ(two.width, 2 * one.width);
    EXPECT_EQ(two.height, 2 * one.height);
    EXPECT_NEAR(two.count(kYellow), 4 * one.count(kYellow), one.count(kYellow) / 5);
}

TEST(Picture, PdfIsOnePageOfTheGraphsSize) {
    auto b = test::build({{350, 250}, {1350, 250}}, {{0, 1}});
    auto empty = test::build({});
    TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportPdf(*b.g, dir.path + "/g.pdf", &error)) << error;
    ASSERT_TRUE(ExportPdf(*empty.g, dir.path + "/e.pdf", &error)) << error;
    const std::string pdf = bytes(dir.path + "/g.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
    EXPECT_GT(pdf.rfind("%%EOF"), pdf.size() - 8);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 152 52 ]"), std::string::npos);  // one canvas pixel per point
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
    EXPECT_GT(pdf.size(), bytes(dir.path + "/e.pdf").size() + 100);  // the drawing is in it
}

TEST(Picture, AFailedExportLeavesTheOldFile) {
    auto b = test::build({{0, 0}, {100000, 0}}, {{0, 1}});
    TempDir dir;
    const std::string path = dir.path + "/g.png";
    std::string error;
    ASSERT_TRUE(ExportPng(*b.g, path, 1.0, &error)) << error;
    const std::string before = bytes(path);
    EXPECT_FALSE(ExportPng(*b.g, path, 400.0, &error));  // far beyond cairo's largest image
    EXPECT_NE(error.find("use a smaller scale"), std::string::npos) << error;
    EXPECT_FALSE(ExportPng(*b.g, path, 0.0, &error));
    EXPECT_EQ(bytes(path), before);
    EXPECT_FALSE(ExportPdf(*b.g, dir.path + "/missing/g.pdf", &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(ExportPng(*b.g, dir.path + "/missing/g.png", 1.0, &error));
    EXPECT_EQ(error, "No such file or directory");
}

// An arrowhead at the start of an edge directed back: black beside the route just after a's box.
TEST(Picture, ArrowheadAtTheStartInThePixels) {
    auto b = test::build({{350, 250}, {2350, 250}}, {{0, 1}});  // centres (50,40) and (250,40) px
    Edge* e = b.g->edges.at(0).get();
    TempDir dir;
    auto darkNear = [&](int x, int y) {  // canvas pixel, with one pixel of slack
        std::string error;
        EXPECT_TRUE(ExportPng(*b.g, dir.path + "/g.png", 1.0, &error)) << error;
        const Image img(dir.path + "/g.png");
        int dark = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                dark += img.at(x - 35 + kPictureMargin + 1 + dx, y - 25 + kPictureMargin + 1 + dy) == kBlack;
        return dark;
    };
    // The tip is at a's right side (65, 40); its sides reach back towards b: (75, 35) and (75, 45).
    EXPECT_EQ(darkNear(74, 35), 0);
    e->arrowAtA = true;
    EXPECT_GT(darkNear(74, 35), 0);
    EXPECT_GT(darkNear(74, 45), 0);
}

// A directed edge's arrowhead in the PNG: black pixels beside the route just before the target's
// box, where an undirected edge leaves white; labels of vertices draw text inside their box.
TEST(Picture, ArrowheadAndLabelsInThePixels) {
    auto b = test::build({{350, 250}, {2350, 250}}, {{0, 1}});  // centres (50,40) and (250,40) px
    Edge* e = b.g->edges.at(0).get();
    TempDir dir;
    auto render = [&](const std::string& name) {
        std::string error;
        EXPECT_TRUE(ExportPng(*b.g, dir.path + "/" + name, 1.0, &error)) << error;
        return Image(dir.path + "/" + name);
    };
    // The frame starts at the leftmost vertex's left side, less the margin and a line's half width.
    auto darkNear = [](const Image& img, int x, int y) {  // canvas pixel, with one pixel of slack
        int dark = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                dark += img.at(x - 35 + kPictureMargin + 1 + dx, y - 25 + kPictureMargin + 1 + dy) == kBlack;
        return dark;
    };
    const Image plain = render("plain.png");
    e->directed = true;
    const Image arrow = render("arrow.png");
    // The tip is at (235, 40); its sides reach back about 14 px at about 26 degrees: (225, 35).
    EXPECT_EQ(darkNear(plain, 226, 35), 0);
    EXPECT_GT(darkNear(arrow, 226, 35), 0);
    EXPECT_GT(darkNear(arrow, 226, 45), 0);
    b.node(0)->label = "WWWW";
    const Image labelled = render("label.png");
    int textPixels = 0;
    for (int y = 28; y <= 52; ++y)
        for (int x = 38; x <= 62; ++x) textPixels += labelled.at(x - 35 + kPictureMargin + 1, y - 25 + kPictureMargin + 1) != kYellow;
    EXPECT_GT(textPixels, 10);
}
