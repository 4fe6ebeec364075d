// Canvas panel: zoom, scroll range over the area and the drawing, fitting, wheel and middle-button panning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "NewPanel.h"
#include "kelvara/picture.h"

namespace {
const int kBar = 20;        // the scroll bars' thickness
const int kWheelStep = 48;  // pixels per notch of the wheel
const double kWheelZoom = 1.2;

int truncInt(double v) {
    const double lim = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(v, -lim, lim));
}
}  // namespace

wxRect NewPanel::DrawingArea() const {
    int cw, ch;
    GetClientSize(&cw, &ch);
    return wxRect(0, band_, std::max(0, cw), std::max(0, ch - band_));
}

bool NewPanel::drawingExtent(kelvara::Box& out) {
    // Measured again after a change of the graph: another graph, another step of the history.
    const void* key[3] = {graf, history.GetCurrentCommand(),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(history.GetCommands().GetCount()))};
    if (!std::equal(key, key + 3, extentOf_)) {
        extentKnown_ = kelvara::DrawingExtent(*graf, extent_);
        std::copy(key, key + 3, extentOf_);
    }
    out = extent_;
    return extentKnown_;
}

// The area scrolled over spans the largest panel size at the zoom, from 0, and, where the drawing
// reaches beyond it (left of 0, under the band, under the scroll bars), the drawing with a margin.
// Over the panel's area alone the bar has its 30 steps (offset = range / 30 * thumb); a larger
// area gets more, so that no step is wider than half the window.
NewPanel::ScrollAxis NewPanel::scrollAxis(bool horizontal) {
    int cw, ch;
    GetClientSize(&cw, &ch);
    const float zoom = graf->settings.zoom;
    const int visible = horizontal ? cw : ch;
    const int nearInset = horizontal ? 0 : band_;
    long long lo = 0;
    long long hi = static_cast<long long>((horizontal ? clientsize.x : clientsize.y) * zoom);
    kelvara::Box e;
    if (drawingExtent(e)) {
        const long long e0 = static_cast<long long>(std::floor((horizontal ? e.x0 : e.y0) * static_cast<double>(zoom)));
        const long long e1 = static_cast<long long>(std::ceil((horizontal ? e.x1 : e.y1) * static_cast<double>(zoom)));
        if (e0 - nearInset < 0) lo = e0 - nearInset - kFitMargin;
        if (e1 + kBar > hi) hi = e1 + kBar + kFitMargin;
    }
    ScrollAxis a;
    const long long range = hi - lo - visible;
    a.lo = truncInt(static_cast<double>(lo));
    if (range <= 0) return a;
    const long long half = std::max(1, visible / 2);
    a.steps = static_cast<int>(std::clamp<long long>((range + half - 1) / half, 30, 100000));
    a.step = truncInt(static_cast<double>(range / a.steps));
    return a;
}

void NewPanel::SyncScrollBars() {
    const kelvara::Sett& s = graf->settings;
    // The thumb that the offset came from (offset = lo + step * thumb), the nearest when it did
    // not; before the first size event only the thumbs are kept, which the new bars then take.
    auto sync = [](wxScrollBar* bar, const ScrollAxis& a, int offset, int& thumb) {
        const bool fits = a.steps == 0 || a.step <= 0;
        thumb = fits ? 0 : std::clamp(static_cast<int>((static_cast<long long>(offset) - a.lo + a.step / 2) / a.step), 0, a.steps);
        if (bar) bar->SetScrollbar(thumb, 20, fits ? 20 : a.steps + 20, 1);
    };
    sync(ScrollBar1, scrollAxis(true), s.posunx, pos);
    sync(ScrollBar2, scrollAxis(false), s.posuny, pos2);
}

void NewPanel::OnButton7Click(wxCommandEvent&) {
    kelvara::Sett& s = graf->settings;
    int cw, ch;
    GetClientSize(&cw, &ch);
    s.zoom = s.zoom + s.zfactor;
    kelvara::ClampSettings(s);
    if (graf->isSelectedV()) {
        const kelvara::Node* v = graf->selectedV;
        s.posunx = static_cast<int>(s.posunx + (v->x + s.width / 2) * s.zfactor / 10);
        s.posuny = static_cast<int>(s.posuny + (v->y + s.height / 2) * s.zfactor / 10);
    } else {
        int hx = (cw / 2 + s.posunx) * 10, hy = (ch / 2 + s.posuny) * 10;
        s.posunx = static_cast<int>(s.posunx + (hx / s.zoom + s.width / 2) * s.zfactor / 10);
        s.posuny = static_cast<int>(s.posuny + (hy / s.zoom + s.height / 2) * s.zfactor / 10);
    }
    kelvara::ClampSettings(s);  // offsets stay within working limits however often one zooms
    SyncScrollBars();
    Refresh(true);
}

// Above zoom 1 "-" takes its step of zfactor and ends at exactly 1 with the offsets at 0; at 1 and
// below it divides the zoom by (1 + zfactor), keeping the middle of the window where it is.
void NewPanel::OnButton8Click(wxCommandEvent&) {
    kelvara::Sett& s = graf->settings;
    int cw, ch;
    GetClientSize(&cw, &ch);
    if (s.zoom <= 1) {
        const float factor = 1 + std::max(0.01f, s.zfactor);
        ZoomAround(wxPoint(cw / 2, (band_ + ch) / 2), std::max(kMinZoom, s.zoom / factor));
        return;
    }
    s.zoom = s.zoom - s.zfactor;
    if (graf->isSelectedV()) {
        const kelvara::Node* v = graf->selectedV;
        s.posunx = static_cast<int>((s.zoom - 1) * (v->x + s.width / 2) / 10);
        s.posuny = static_cast<int>((s.zoom - 1) * (v->y + s.height / 2) / 10);
    } else {
        int hx = (cw / 2 + s.posunx) * 10, hy = (ch / 2 + s.posuny) * 10;
        s.posunx = static_cast<int>((s.zoom - 1) * (hx / s.zoom - s.width / 2) / 10);
        s.posuny = static_cast<int>((s.zoom - 1) * (hy / s.zoom - s.height / 2) / 10);
    }
    if (s.zoom <= 1) {
        s.posunx = 0;
        s.posuny = 0;
        s.zoom = 1;
    }
    SyncScrollBars();
    Refresh(true);
}

void NewPanel::ZoomAround(wxPoint p, float zoom) {
    kelvara::Sett& s = graf->settings;
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The canvas pixel (at zoom 1) under p stays under p.
    const double cx = (p.x + static_cast<double>(s.posunx)) / s.zoom;
    const double cy = (p.y + static_cast<double>(s.posuny)) / s.zoom;
    s.zoom = zoom;
    s.posunx = truncInt(std::lround(cx * zoom - p.x));
    s.posuny = truncInt(std::lround(cy * zoom - p.y));
    kelvara::ClampSettings(s);
    SyncScrollBars();
    Refresh(true);
}

void NewPanel::FitToWindow(float maxZoom) {
    kelvara::Box e;
    if (!drawingExtent(e)) return;
    int cw, ch;
    GetClientSize(&cw, &ch);
    const double w = static_cast<double>(cw - kBar), h = static_cast<double>(ch - kBar - band_);
    const double ew = std::max<long long>(1, e.x1 - e.x0), eh = std::max<long long>(1, e.y1 - e.y0);
    double zoom = std::min((w - 2 * kFitMargin) / ew, (h - 2 * kFitMargin) / eh);
    zoom = std::clamp(zoom, static_cast<double>(kMinZoom), static_cast<double>(std::max(kMinZoom, maxZoom)));
    kelvara::Sett& s = graf->settings;
    s.zoom = static_cast<float>(zoom);
    // Centred in the part of the window below the band and beside the scroll bars.
    s.posunx = truncInt(std::lround((e.x0 + e.x1) / 2.0 * s.zoom - w / 2));
    s.posuny = truncInt(std::lround((e.y0 + e.y1) / 2.0 * s.zoom - (band_ + h / 2)));
    kelvara::ClampSettings(s);
    SyncScrollBars();
    Refresh(true);
}

bool NewPanel::ShowsWholeDrawing() {
    kelvara::Box e;
    if (!drawingExtent(e)) return true;
    int cw, ch;
    GetClientSize(&cw, &ch);
    const kelvara::Sett& s = graf->settings;
    const double z = s.zoom;
    return e.x0 * z - s.posunx >= 0 && e.x1 * z - s.posunx <= cw - kBar && e.y0 * z - s.posuny >= band_ &&
           e.y1 * z - s.posuny <= ch - kBar;
}

void NewPanel::OnScroll(wxScrollEvent&) {
    const ScrollAxis a = scrollAxis(true);
    pos = ScrollBar1->GetThumbPosition();
    if (a.steps > 0) graf->settings.posunx = truncInt(a.lo + static_cast<double>(a.step) * pos);
    Refresh(true);
}

void NewPanel::OnScroll2(wxScrollEvent&) {
    const ScrollAxis a = scrollAxis(false);
    pos2 = ScrollBar2->GetThumbPosition();
    if (a.steps > 0) graf->settings.posuny = truncInt(a.lo + static_cast<double>(a.step) * pos2);
    Refresh(true);
}

void NewPanel::AdjusttSize(wxSizeEvent& event) {
    wxSize sz = event.GetSize();
    int w = sz.GetWidth(), h = sz.GetHeight();
    clientsize.x = std::max(clientsize.x, w);
    clientsize.y = std::max(clientsize.y, h);
    // New scroll bars make the toolkit lay the panel out again, which repeats the size event:
    // bars that already fit this size stay, or the two would feed each other without end.
    if (ScrollBar1 && ScrollBar2 && sz == barsFor_) return;
    barsFor_ = sz;
    if (ScrollBar1) ScrollBar1->Destroy();
    ScrollBar1 = new wxScrollBar(this, ID_SCROLLBAR1, wxPoint(0, h - 20), wxSize(w, 20), wxSB_HORIZONTAL,
                                 wxDefaultValidator, "scrollBar");
    if (ScrollBar2) ScrollBar2->Destroy();
    ScrollBar2 = new wxScrollBar(this, ID_SCROLLBAR2, wxPoint(w - 20, 0), wxSize(20, h - 20), wxSB_VERTICAL,
                                 wxDefaultValidator, "scrollBar");
    SyncScrollBars();
}

// Offsets moved by (dx, dy) pixels, within the scroll range (or no further out than they were).
void NewPanel::scrollBy(int dx, int dy) {
    kelvara::Sett& s = graf->settings;
    auto move = [](int& offset, int delta, const ScrollAxis& a) {
        if (delta == 0 || a.steps == 0) return;
        const long long top = a.lo + static_cast<long long>(a.step) * a.steps;
        const long long next = std::clamp<long long>(static_cast<long long>(offset) + delta, std::min<long long>(a.lo, offset),
                                                     std::max<long long>(top, offset));
        offset = truncInt(static_cast<double>(next));
    };
    move(s.posunx, dx, scrollAxis(true));
    move(s.posuny, dy, scrollAxis(false));
    kelvara::ClampSettings(s);
    SyncScrollBars();
    Refresh(true);
}

// The wheel scrolls, Shift+wheel (or a sideways wheel) scrolls sideways, Ctrl+wheel zooms around the pointer.
void NewPanel::OnMouseWheel(wxMouseEvent& e) {
    const int delta = e.GetWheelDelta() > 0 ? e.GetWheelDelta() : 120;
    const double notches = static_cast<double>(e.GetWheelRotation()) / delta;
    if (notches == 0) return;
    if (e.ControlDown()) {
        ZoomAround(e.GetPosition(), static_cast<float>(graf->settings.zoom * std::pow(kWheelZoom, notches)));
        return;
    }
    const int pixels = truncInt(notches * kWheelStep);
    if (e.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) scrollBy(pixels, 0);
    else if (e.ShiftDown()) scrollBy(-pixels, 0);
    else scrollBy(0, -pixels);
}

// The middle button drags the view.
void NewPanel::OnMiddleDown(wxMouseEvent& e) {
    panning_ = true;
    panFrom_ = e.GetPosition();
    panX_ = graf->settings.posunx;
    panY_ = graf->settings.posuny;
    if (!HasCapture()) CaptureMouse();
}

void NewPanel::OnMiddleUp(wxMouseEvent&) {
    panning_ = false;
    if (HasCapture()) ReleaseMouse();
    SyncScrollBars();
}

void NewPanel::OnPanMotion(wxMouseEvent& e) {
    if (!panning_) {
        e.Skip();  // the editing motion handler
        return;
    }
    kelvara::Sett& s = graf->settings;
    s.posunx = truncInt(static_cast<double>(panX_) - (e.GetX() - panFrom_.x));
    s.posuny = truncInt(static_cast<double>(panY_) - (e.GetY() - panFrom_.y));
    kelvara::ClampSettings(s);
    SyncScrollBars();
    Refresh(true);
}

void NewPanel::bindNavigation() {
    Bind(wxEVT_MOUSEWHEEL, &NewPanel::OnMouseWheel, this);
    Bind(wxEVT_MIDDLE_DOWN, &NewPanel::OnMiddleDown, this);
    Bind(wxEVT_MIDDLE_UP, &NewPanel::OnMiddleUp, this);
    // Bound after the editing handler, so called before it.
    Bind(wxEVT_MOTION, &NewPanel::OnPanMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { panning_ = false; });
    // A click in the band beside the controls would act on a drawing nobody sees there: a press
    // there and its release are dropped; a drag from the canvas still ends where it is released.
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_LEFT_DCLICK})
        Bind(t, [this](wxMouseEvent& e) {
            bandPress_ = e.GetY() < band_;
            if (!bandPress_) e.Skip();
        });
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_LEFT_UP, wxEVT_RIGHT_UP})
        Bind(t, [this](wxMouseEvent& e) {
            if (!bandPress_) e.Skip();
            bandPress_ = false;
        });
}
