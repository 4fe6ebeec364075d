// A painter that only counts its calls: the core's side of a repaint, without drawing.
#pragma once

#include "kelvara/painter.h"

namespace kelvara::bench {

class CountingPainter : public Painter {
public:
    long long calls = 0;
    void setPen(Colour, int) override { ++calls; }
    void setBrush(Colour) override { ++calls; }
    void rectangle(int, int, int, int) override { ++calls; }
    void roundedRectangle(int, int, int, int, double) override { ++calls; }
    void circle(int, int, int) override { ++calls; }
    void line(int, int, int, int) override { ++calls; }
    void text(int, int, int, int, int, const std::string&) override { ++calls; }
};

}  // namespace kelvara::bench
