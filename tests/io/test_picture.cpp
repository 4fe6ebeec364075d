// PNG and PDF pictures: signatures, sizes, and the pixels the drawing puts where the canvas would.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kelvara/graph_file.h"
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
