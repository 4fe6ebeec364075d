// The core's painter on a toolkit device context.
#pragma once

#include <wx/dc.h>

#include "kelvara/painter.h"

class WxPainter : public kelvara::Painter {
public:
    explicit WxPainter(wxDC& dc) : dc_(dc) {}
    void setPen(kelvara::Colour c, int width) override { dc_.SetPen(wxPen(wxColour(c.r, c.g, c.b), width, wxPENSTYLE_SOLID)); }
    void setBrush(kelvara::Colour c) override { dc_.SetBrush(wxBrush(wxColour(c.r, c.g, c.b), wxBRUSHSTYLE_SOLID)); }
    void rectangle(int x, int y, int w, int h) override { dc_.DrawRectangle(x, y, w, h); }
    void roundedRectangle(int x, int y, int w, int h, double r) override { dc_.DrawRoundedRectangle(x, y, w, h, r); }
    void circle(int x, int y, int r) override { dc_.DrawCircle(x, y, r); }
    void line(int x1, int y1, int x2, int y2) override { dc_.DrawLine(x1, y1, x2, y2); }

private:
    wxDC& dc_;
};
