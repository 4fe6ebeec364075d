// Painter primitives on cairo, matching the toolkit's device context pixel for pixel where it can.
#include "kelvara/cairo_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {
void source(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }
}  // namespace

void CairoPainter::setPen(Colour c, int width) {
    pen_colour_ = c;
    pen_ = std::max(1, width);  // a zero-width pen draws one pixel, as the toolkit does
}

void CairoPainter::setBrush(Colour c) { brush_ = c; }

void CairoPainter::fillAndStroke() {
    source(cr_, brush_);
    cairo_fill_preserve(cr_);
    source(cr_, pen_colour_);
    cairo_set_line_width(cr_, pen_);
    cairo_stroke(cr_);
}

void CairoPainter::rectangle(int x, int y, int w, int h) {
    // The outline lies inside the rectangle, on the pixels of its first and last rows and columns.
    const double o = offset();
    cairo_rectangle(cr_, x + o, y + o, w - 2 * o, h - 2 * o);
    fillAndStroke();
}

void CairoPainter::roundedRectangle(int x, int y, int w, int h, double radius) {
    const double o = offset();
    const double x0 = x + o, y0 = y + o, ww = w - 2 * o, hh = h - 2 * o;
    double r = std::min({std::fabs(radius), std::fabs(ww) / 2, std::fabs(hh) / 2});
    if (!(r > 0)) {
        rectangle(x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x0 + ww - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x0 + ww - r, y0 + hh - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x0 + r, y0 + hh - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
    fillAndStroke();
}

void CairoPainter::circle(int x, int y, int radius) {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + 0.5, y + 0.5, std::abs(radius), 0, 2 * M_PI);
    fillAndStroke();
}

void CairoPainter::line(int x1, int y1, int x2, int y2) {
    const double o = offset();
    source(cr_, pen_colour_);
    cairo_set_line_width(cr_, pen_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr_, x1 + o, y1 + o);
    cairo_line_to(cr_, x2 + o, y2 + o);
    cairo_stroke(cr_);
}

void CairoPainter::text(int x, int y, int w, int h, int size, const std::string& utf8) {
    if (size < 4 || h < size / 2 || w < size) return;  // too small to read
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    auto width = [&](const std::string& t) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr_, t.c_str(), &ext);
        return ext.x_advance;
    };
    const FittedLabel fit = FitLabel(utf8, w - size / 2.0, h, size, width);
    cairo_set_font_size(cr_, fit.size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    source(cr_, pen_colour_);
    // Each line centred across the box, the lines together centred in its height.
    const double top = y + (h - fit.height()) / 2;
    for (size_t i = 0; i < fit.lines.size(); ++i) {
        const double middle = top + fit.size * (0.5 + kLineSpacing * static_cast<double>(i));
        cairo_move_to(cr_, x + (w - width(fit.lines[i])) / 2, middle + (fe.ascent - fe.descent) / 2);
        cairo_show_text(cr_, fit.lines[i].c_str());
    }
    cairo_restore(cr_);
}

}  // namespace kelvara
