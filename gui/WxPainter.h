// The core's painter on a toolkit device context.
#pragma once

#include <algorithm>
#include <map>
#include <wx/dc.h>

#include "kelvara/painter.h"

class WxPainter : public kelvara::Painter {
public:
    explicit WxPainter(wxDC& dc) : dc_(dc), size_(dc.GetSize()) {}
    void setPen(kelvara::Colour c, int width) override {
        dc_.SetPen(wxPen(wxColour(c.r, c.g, c.b), width, wxPENSTYLE_SOLID));
        reach_ = width + 2;
    }
    kelvara::PixelArea visibleArea() const override { return {0, 0, size_.x - 1LL, size_.y - 1LL}; }
    void setBrush(kelvara::Colour c) override { dc_.SetBrush(wxBrush(wxColour(c.r, c.g, c.b), wxBRUSHSTYLE_SOLID)); }
    // A drawing larger than the window has most of its shapes outside it: those are skipped, which
    // spares the toolkit their paths (a drag repaints everything at every step).
    void rectangle(int x, int y, int w, int h) override {
        if (seenBox(x, y, w, h)) dc_.DrawRectangle(x, y, w, h);
    }
    void roundedRectangle(int x, int y, int w, int h, double r) override {
        if (seenBox(x, y, w, h)) dc_.DrawRoundedRectangle(x, y, w, h, r);
    }
    void circle(int x, int y, int r) override {
        if (seen(0LL + x - r, 0LL + y - r, 0LL + x + r, 0LL + y + r)) dc_.DrawCircle(x, y, r);
    }
    void line(int x1, int y1, int x2, int y2) override {
        if (seen(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) dc_.DrawLine(x1, y1, x2, y2);
    }

    void text(int x, int y, int w, int h, int size, const std::string& utf8) override {
        if (size < 4 || h < size / 2 || w < size || !seenBox(x, y, w, h)) return;  // too small to read
        // Making a font of a pixel size searches the sizes: one per size and painter, set when it changes.
        setFontSize(size);
        dc_.SetTextForeground(dc_.GetPen().GetColour());
        auto width = [&](const std::string& t) { return double(dc_.GetTextExtent(wxString::FromUTF8(t)).x); };
        const kelvara::FittedLabel fit = kelvara::FitLabel(utf8, w - size / 2.0, h, size, width);
        const int shown = std::max(1, static_cast<int>(fit.size + 0.5));
        if (shown != size) setFontSize(shown);
        wxDCClipper clip(dc_, x, y, w, h);
        // Each line centred across the box, the lines together centred in its height.
        const double top = y + (h - fit.height()) / 2;
        for (size_t i = 0; i < fit.lines.size(); ++i) {
            const wxString line = wxString::FromUTF8(fit.lines[i]);
            const wxSize ext = dc_.GetTextExtent(line);
            const double middle = top + fit.size * (0.5 + kelvara::kLineSpacing * static_cast<double>(i));
            dc_.DrawText(line, x + (w - ext.x) / 2, static_cast<int>(middle - ext.y / 2.0));
        }
    }

private:
    void setFontSize(int size) {
        if (fontSize_ == size) return;
        auto at = fonts_.find(size);
        if (at == fonts_.end()) at = fonts_.emplace(size, wxFont(wxFontInfo(wxSize(0, size)).Family(wxFONTFAMILY_SWISS))).first;
        dc_.SetFont(at->second);
        fontSize_ = size;
    }
    // Whether the box (widened by the pen) meets the device's area. Boxes in 64 bits: shapes of
    // far-off vertices may lie near the int limits.
    bool seen(long long x0, long long y0, long long x1, long long y1) const {
        return x1 + reach_ >= 0 && y1 + reach_ >= 0 && x0 - reach_ <= size_.x && y0 - reach_ <= size_.y;
    }
    bool seenBox(int x, int y, int w, int h) const {  // a negative size extends to the left or up
        return seen(std::min(0LL + x, 0LL + x + w), std::min(0LL + y, 0LL + y + h), std::max(0LL + x, 0LL + x + w),
                    std::max(0LL + y, 0LL + y + h));
    }
    wxDC& dc_;
    wxSize size_;
    std::map<int, wxFont> fonts_;
    int fontSize_ = 0;  // the size of the font this painter set last (the painter alone sets fonts)
    long long reach_ = 3;
};
