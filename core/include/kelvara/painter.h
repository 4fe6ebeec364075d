// The small drawing surface the graph paints on: a window, a test recorder or a bitmap.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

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
    // UTF-8 text in the pen's colour, `size` pixels high, its lines centred in the box (x, y, w, h)
    // and made to fit it as FitLabel does.
    virtual void text(int x, int y, int w, int h, int size, const std::string& utf8) = 0;
};

// The longest start of `utf8` (whole characters) that, with "…" added where it is cut, `measure`
// finds no wider than maxWidth; empty when not even "…" fits.
std::string FitText(const std::string& utf8, double maxWidth, const std::function<double(const std::string&)>& measure);

// Lines of a label sit this many text heights apart; the text is made no smaller than
// kSmallestText of its size to fit its box.
constexpr double kLineSpacing = 1.2;
constexpr double kSmallestText = 0.6;

// A label as drawn in a box: its lines and the text height they are drawn at.
struct FittedLabel {
    double size = 0.0;
    std::vector<std::string> lines;
    // The height of the lines from the top of the first to the bottom of the last.
    double height() const { return lines.empty() ? 0.0 : size * (1.0 + kLineSpacing * (lines.size() - 1)); }
};
// Lays out a label in a box of maxWidth x maxHeight: a line per '\n' ("\r\n" too), what UTF-8
// or XML cannot hold replaced by U+FFFD. Where the widest line (`measure` gives a line's width at
// `size`) or the lines' height exceeds the box, the text is made smaller, to kSmallestText of
// `size` at least; a line still too wide is shortened with "…", and lines below the box are left
// out, the last one shown then ending in "…".
FittedLabel FitLabel(const std::string& utf8, double maxWidth, double maxHeight, double size,
                     const std::function<double(const std::string&)>& measure);

}  // namespace kelvara
