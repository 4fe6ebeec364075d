// A painter that only counts its calls: the core's side of a repaint, without drawing.
#pragma once

#include "kelvara/painter.h"

namespace kelvara::bench {

class CountingPainter : public Painter {
public:
    CountingPainter() = default;
    CountingPainter(int width, int height) : area_{0, 0, width - 1LL, height - 1LL}, bounded_(true) {}  // a window's view
    long long calls = 0;
    PixelArea visibleArea() const override { return bounded_ ? area_ : Painter::visibleArea(); }
    void setPen(Colour, int) override { ++calls; }
    void setBrush(Colour) override { ++calls; }
    void rectangle(int, int, int, int) override { ++calls; }
    void roundedRectangle(int, int, int, int, double) override { ++calls; }
    void circle(int, int, int) override { ++calls; }
    void line(int, int, int, int) override { ++calls; }
    void text(int, int, int, int, int, const std::string&) override { ++calls; }

private:
    PixelArea area_{};
    bool bounded_ = false;
};

}  // namespace kelvara::bench
