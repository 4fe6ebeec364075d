// PNG, PDF and framed SVG export: the canvas's drawing through the cairo painter, framed to the whole graph.
#include "kelvara/picture.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "atomic_file.h"
#include "kelvara/cairo_painter.h"

namespace kelvara {

namespace {

const int kMaxSide = 32767;                // cairo's largest image
const long long kMaxPixels = 64LL << 20;   // 256 MB of image memory
const double kMaxPdfSide = 14400.0;        // the largest page PDF readers accept, in points

// Extent of everything a draw would paint, in canvas pixels.
class BoundsPainter : public Painter {
public:
    // The pen is never thinner than 1. Circles and lines grow by half the pen plus one, for
    // example width 5 grows by 3.
    void setPen(Colour, int width) override { pen_ = std::max(1, width); }
    void setBrush(Colour) override {}
    // Filled shapes grow by 1 whatever the pen is, and text does not grow at all.
    void rectangle(int x, int y, int w, int h) override { box(x, y, x + w, y + h, 1); }
    void roundedRectangle(int x, int y, int w, int h, double) override { box(x, y, x + w, y + h, 1); }
    void circle(int x, int y, int r) override {
        // Uses the absolute radius, so a negative radius still gives a box around the centre.
        const long long rr = std::llabs(static_cast<long long>(r));
        box(x - rr, y - rr, x + rr, y + rr, pen_ / 2 + 1);
    }
    void line(int x1, int y1, int x2, int y2) override {
        box(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), pen_ / 2 + 1);
    }
    void text(int x, int y, int w, int h, int, const std::string&) override { box(x, y, x + w, y + h, 0); }
    // True until the first shape is recorded, because the box starts inverted at LLONG_MAX and
    // LLONG_MIN.
    bool empty() const { return x0 > x1; }
    long long x0 = LLONG_MAX, y0 = LLONG_MAX, x1 = LLONG_MIN, y1 = LLONG_MIN;

private:
    // Uses long long so int coordinates plus the growth cannot overflow. Both corners are taken,
    // so negative widths still give a correct box.
    void box(long long a, long long b, long long c, long long d, int grow) {
        x0 = std::min({x0, a - grow, c - grow});
        x1 = std::max({x1, a + grow, c + grow});
        y0 = std::min({y0, b - grow, d - grow});
        y1 = std::max({y1, b + grow, d + grow});
    }
    int pen_ = 1;
};

// The graph seen at zoom 1 without scrolling or selection, for as long as this object lives.
class PictureView {
public:
    // The fields save zoom, scroll and selection before the body resets them. The destructor puts
    // them back, and copying is deleted so they are restored only once.
    explicit PictureView(Graph& g)
        : g_(g), zoom_(g.settings.zoom), px_(g.settings.posunx), py_(g.settings.posuny),
          v_(g.selectedV), e_(g.selectedE), z_(g.selectedZ), vs_(std::move(g.selectedVs)) {
        g.selectedVs.clear();
        g.settings.zoom = 1.0f;
        g.settings.posunx = g.settings.posuny = 0;
        g.selectedV = nullptr;
        g.selectedE = nullptr;
        g.selectedZ = nullptr;
    }
    ~PictureView() {
        g_.settings.zoom = zoom_;
        g_.settings.posunx = px_;
        g_.settings.posuny = py_;
        g_.selectedV = v_;
        g_.selectedE = e_;
        g_.selectedZ = z_;
        g_.selectedVs = std::move(vs_);
    }
    PictureView(const PictureView&) = delete;
    PictureView& operator=(const PictureView&) = delete;

private:
    Graph& g_;
    float zoom_;
    int px_, py_;
    Node* v_;
    Edge* e_;
    Zhluk* z_;
    std::vector<Node*> vs_;
};

struct Frame {
    double left = 0, top = 0;  // canvas pixel at the picture's top-left corner
    double width = 0, height = 0;  // in canvas pixels
};

Frame frameOf(const Graph& g) {
    // Edge labels are placed before measuring, so their boxes are part of the bounds.
    g.PlaceEdgeLabels();  // the picture shows the drawing as it is now
    BoundsPainter b;
    g.PrintGraph(&b);
    Frame f;
    if (!b.empty()) {
        f.left = static_cast<double>(b.x0);
        f.top = static_cast<double>(b.y0);
        f.width = static_cast<double>(b.x1 - b.x0);
        f.height = static_cast<double>(b.y1 - b.y0);
    }
    // The margin is added even to an empty drawing, so the frame is never smaller than the
    // margins. Bounds 10..110 give left 10 - m and width 100 + 2m.
    f.left -= kPictureMargin;
    f.top -= kPictureMargin;
    f.width += 2 * kPictureMargin;
    f.height += 2 * kPictureMargin;
    return f;
}

void render(const Graph& g, cairo_t* cr, const Frame& f, double scale) {
    // The whole surface is painted white before the transform, which matters because the PNG
    // surface has no alpha.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The translate happens in scaled space, so the canvas pixel f.left + 10 lands at device x =
    // 10 * scale.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -f.left, -f.top);
    CairoPainter p(cr);
    g.PrintGraph(&p);
}

cairo_status_t writeTo(void* file, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                            : CAIRO_STATUS_WRITE_ERROR;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

bool failed(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

PictureSize sizeAt(const Frame& f, double scale) {
    PictureSize s;
    // Rounds up so the frame is never cropped. A width of 100.2 at scale 2 gives 201, and results
    // are clamped before the int cast.
    const double w = std::ceil(f.width * scale), h = std::ceil(f.height * scale);
    s.width = w > INT_MAX ? INT_MAX : static_cast<int>(w);
    s.height = h > INT_MAX ? INT_MAX : static_cast<int>(h);
    return s;
}

}  // namespace

bool DrawingExtent(Graph& g, Box& out) {
    PictureView view(g);
    BoundsPainter b;
    // Gives raw bounds with no margin, and edge labels are not placed first as frameOf does.
    g.PrintGraph(&b);
    if (b.empty()) return false;
    out = Box{b.x0, b.y0, b.x1, b.y1};
    return true;
}

PictureSize MeasurePicture(Graph& g, double scale) {
    PictureView view(g);
    return sizeAt(frameOf(g), scale);
}

bool PngSizeFits(const PictureSize& size) {
    return size.width <= kMaxSide && size.height <= kMaxSide && static_cast<long long>(size.width) * size.height <= kMaxPixels;
}

double LargestPngScale(Graph& g, double at_most, double slack) {
    PictureView view(g);
    const Frame f = frameOf(g);
    const double w = f.width * (1 + slack), h = f.height * (1 + slack);
    // Limited by each side and by the area. For a 1000 x 500 frame the area bound is sqrt(67108864
    // / 500000), about 11.58, which is below the side bounds.
    double scale = std::min({at_most, kMaxSide / w, kMaxSide / h, std::sqrt(static_cast<double>(kMaxPixels) / (w * h))});
    // Rounding up to whole pixels may still overshoot by one: step down until it fits.
    for (int i = 0; i < 64 && scale > 0; ++i) {
        Frame grown = f;
        grown.width = w, grown.height = h;
        if (PngSizeFits(sizeAt(grown, scale))) return scale;
        // Shrinks by 0.1% per step for up to 64 steps. If it still does not fit, it returns 0.
        scale *= 0.999;
    }
    return 0.0;
}

bool ExportPng(Graph& g, const std::string& path, double scale, std::string* error) {
    // Written as !(scale > 0) so that NaN is rejected too.
    if (!(scale > 0) || !std::isfinite(scale)) return failed(error, "the scale must be a positive number");
    PictureView view(g);
    const Frame f = frameOf(g);
    const PictureSize size = sizeAt(f, scale);
    if (!PngSizeFits(size))
        return failed(error, "the picture would be " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height) +
                                 " pixels, more than 32767 a side or 64 million in all; use a smaller scale");
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
    Context cr(cairo_create(surface.get()));
    render(g, cr.get(), f, scale);
    // The surface is flushed so the pixels are complete before they are encoded.
    cairo_surface_flush(surface.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return failed(error, std::string("cannot draw the picture: ") + cairo_status_to_string(cairo_status(cr.get())));
    return WriteFileAtomically(
        path, [&](FILE* file) { return cairo_surface_write_to_png_stream(surface.get(), writeTo, file) == CAIRO_STATUS_SUCCESS; },
        error);
}

bool ExportPdf(Graph& g, const std::string& path, std::string* error) {
    PictureView view(g);
    const Frame f = frameOf(g);
    // A graph larger than a PDF page may be is shrunk to fit one.
    const double scale = std::min(1.0, kMaxPdfSide / std::max(f.width, f.height));
    std::string drawError;
    // The writer's stream is memory: the page is drawn whole before the file is touched.
    bool ok = WriteFileAtomically(
        path,
        [&](FILE* file) {
            Surface surface(cairo_pdf_surface_create_for_stream(writeTo, file, f.width * scale, f.height * scale));
            {
                // The context is scoped so it is destroyed before cairo_surface_finish writes the
                // document out.
                Context cr(cairo_create(surface.get()));
                render(g, cr.get(), f, scale);
                if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) drawError = cairo_status_to_string(cairo_status(cr.get()));
            }
            // Finishing writes the PDF into the stream, so it must happen before the surface
            // status is checked and before the callback returns.
            cairo_surface_finish(surface.get());
            if (drawError.empty() && cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
                drawError = cairo_status_to_string(cairo_surface_status(surface.get()));
            return drawError.empty();
        },
        error);
    // A drawing failure replaces the message with the drawing cause.
    if (!ok && !drawError.empty() && error) *error = "cannot draw the picture: " + drawError;
    return ok;
}

bool ExportSvgPicture(Graph& g, const std::string& path, std::string* error) {
    Frame f;
    {
        // The view is scoped so zoom and selection are restored before ExportGraph draws. The
        // frame stays in unscaled canvas pixels.
        PictureView view(g);
        f = frameOf(g);
    }
    return g.ExportGraph(path, Graph::SvgFrame{f.left, f.top, f.width, f.height}, error);
}

}  // namespace kelvara
