// The core's painter on a cairo context: the canvas's drawing in an image or a PDF, without a display.
#pragma once

#include "kelvara/painter.h"

typedef struct _cairo cairo_t;

namespace kelvara {

// Draws as the toolkit's device context does: shapes filled with the brush and outlined with the
// pen inside their rectangle, odd-width lines on pixel centres, round line caps.
class CairoPainter : public Painter {
public:
    explicit CairoPainter(cairo_t* cr) : cr_(cr) {}
    void setPen(Colour c, int width) override;
    void setBrush(Colour c) override;
    void rectangle(int x, int y, int w, int h) override;
    void roundedRectangle(int x, int y, int w, int h, double radius) override;
    void circle(int x, int y, int radius) override;
    void line(int x1, int y1, int x2, int y2) override;
    void text(int x, int y, int w, int h, int size, const std::string& utf8) override;

private:
    void fillAndStroke();
    double offset() const { return pen_ % 2 ? 0.5 : 0.0; }
    cairo_t* cr_;
    Colour pen_colour_, brush_{255, 255, 255};
    int pen_ = 1;
};

}  // namespace kelvara
