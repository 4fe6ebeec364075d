// The small drawing surface the graph paints on: a window, a test recorder or a bitmap.
#pragma once

#include <functional>
#include <limits>
#include <string>

namespace kelvara {

struct Colour {
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A rectangle of the surface in its pixels, both corners included.
struct PixelArea {
    long long x0, y0, x1, y1;
};

class Painter {
public:
    virtual ~Painter() = default;
    // The part of the surface that shows: the drawing leaves out what lies wholly outside it.
    // Unbounded unless the surface says otherwise (a picture or an export shows everything).
    virtual PixelArea visibleArea() const {
        constexpr long long far = std::numeric_limits<long long>::max() / 4;
        return {-far, -far, far, far};
    }
    virtual void setPen(Colour c, int width) = 0;  // solid pen
    virtual void setBrush(Colour c) = 0;           // solid brush
    virtual void rectangle(int x, int y, int w, int h) = 0;
    virtual void roundedRectangle(int x, int y, int w, int h, double radius) = 0;
    virtual void circle(int x, int y, int radius) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    // UTF-8 text in the pen's colour, `size` pixels high, centred in the box (x, y, w, h) and
    // shortened with an ellipsis where it is wider than the box.
    virtual void text(int x, int y, int w, int h, int size, const std::string& utf8) = 0;
};

// The longest start of `utf8` (whole characters) that, with "…" added where it is cut, `measure`
// finds no wider than maxWidth; empty when not even "…" fits.
std::string FitText(const std::string& utf8, double maxWidth, const std::function<double(const std::string&)>& measure);

}  // namespace kelvara
