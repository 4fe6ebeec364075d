// Canvas panel: mouse editing by mode, zoom and scroll offsets, painting, heuristic runs and the log.
#include "NewPanel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "CompactLayout.h"
#include "GraphStep.h"
#include "RunProgress.h"
#include "WxPainter.h"
#include "kelvara/report.h"
#include "ui_hooks.h"

using kelvara::Graph;
using kelvara::Point;

const long NewPanel::ID_BUTTON1 = wxNewId();
const long NewPanel::ID_BUTTON2 = wxNewId();
const long NewPanel::ID_BUTTON3 = wxNewId();
const long NewPanel::ID_BUTTON4 = wxNewId();
const long NewPanel::ID_BUTTON5 = wxNewId();
const long NewPanel::ID_BUTTON6 = wxNewId();
const long NewPanel::ID_BUTTON7 = wxNewId();
const long NewPanel::ID_BUTTON8 = wxNewId();
const long NewPanel::ID_CHECKBOX1 = wxNewId();
const long NewPanel::ID_CHECKBOX2 = wxNewId();
const long NewPanel::ID_CHECKBOX3 = wxNewId();
const long NewPanel::ID_SCROLLBAR1 = wxNewId();
const long NewPanel::ID_SCROLLBAR2 = wxNewId();

BEGIN_EVENT_TABLE(NewPanel, wxPanel)
EVT_SIZE(NewPanel::AdjusttSize)
END_EVENT_TABLE()

namespace {
Point at(const wxMouseEvent& e) { return Point(e.GetX(), e.GetY()); }
// The run's name in its progress window and in the history ("Undo Heuristika 3").
wxString runName(int which) { return wxString::Format("Heuristika %d", which); }
}  // namespace

NewPanel::NewPanel(wxWindow* parent, wxWindowID, wxStatusBar* statusBar) {
    owned_ = std::make_unique<Graph>();
    graf = owned_.get();
    Create(parent, wxID_ANY, wxDefaultPosition, wxSize(584, 421), wxTAB_TRAVERSAL, "wxID_ANY");
    // The controls keep their fixed positions and sizes; a compact font and no button padding let
    // their labels fit there with the desktop theme.
    SetFont(ui::CompactFont(GetFont()));
    Button1 = new wxButton(this, ID_BUTTON1, "Insert", wxPoint(0, 0), wxSize(56, 23), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON1");
    Button2 = new wxButton(this, ID_BUTTON2, "Heuristika 1", wxPoint(112, 0), wxSize(64, 23), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON2");
    Button3 = new wxButton(this, ID_BUTTON3, "Delete", wxPoint(56, 0), wxSize(56, 23), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON3");
    Button5 = new wxButton(this, ID_BUTTON5, "Heuristika 2", wxPoint(176, 0), wxSize(67, 23), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON5");
    // "Heuristika 3" stands beside the other two; the controls after it move right to make room.
    Button4 = new wxButton(this, ID_BUTTON4, "Heuristika 3", wxPoint(243, 0), wxSize(64, 23), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON4");
    Button6 = new wxButton(this, ID_BUTTON6, "Log", wxPoint(484, 0), wxSize(40, 23), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON6");
    Button7 = new wxButton(this, ID_BUTTON7, "+", wxPoint(528, 0), wxSize(20, 20), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON7");
    Button8 = new wxButton(this, ID_BUTTON8, "-", wxPoint(553, 0), wxSize(20, 20), wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON8");
    // Each check box with its label ends before the next control.
    CheckBox1 = ui::LabelledCheckBox(this, ID_CHECKBOX1, "Okraj", wxPoint(312, 8), 360, "ID_CHECKBOX1", &CheckBox1Text);
    CheckBox1->SetValue(false);
    CheckBox2 = ui::LabelledCheckBox(this, ID_CHECKBOX2, "Zhluky", wxPoint(360, 8), 409, "ID_CHECKBOX2", &CheckBox2Text);
    CheckBox2->SetValue(true);
    CheckBox3 = ui::LabelledCheckBox(this, ID_CHECKBOX3, ui::U("Zjednodu\xC5\xA1"), wxPoint(409, 8), 484, "ID_CHECKBOX3",
                                     &CheckBox3Text);
    CheckBox3->SetValue(true);
    // The drawing stays below the controls: nothing is painted in their band.
    for (wxWindow* w : GetChildren()) band_ = std::max(band_, w->GetRect().GetBottom() + 2);
    FileDialog1 = new wxFileDialog(this, "Select file", wxEmptyString, "*.svg", "*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                                   wxDefaultSize, "wxFileDialog");

    Bind(wxEVT_BUTTON, &NewPanel::OnButton1Click, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton2Click, this, ID_BUTTON2);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton3Click, this, ID_BUTTON3);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton4Click, this, ID_BUTTON4);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton5Click, this, ID_BUTTON5);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton6Click, this, ID_BUTTON6);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton7Click, this, ID_BUTTON7);
    Bind(wxEVT_BUTTON, &NewPanel::OnButton8Click, this, ID_BUTTON8);
    Bind(wxEVT_CHECKBOX, &NewPanel::OnCheckBox1Click, this, ID_CHECKBOX1);
    Bind(wxEVT_CHECKBOX, &NewPanel::OnCheckBox2Click, this, ID_CHECKBOX2);
    Bind(wxEVT_CHECKBOX, &NewPanel::OnCheckBox3Click, this, ID_CHECKBOX3);
    // GTK reports a finished scroll action as one of these; each sets the offset from the thumb.
    for (const wxEventTypeTag<wxScrollEvent>& t : {wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM}) {
        Bind(t, &NewPanel::OnScroll, this, ID_SCROLLBAR1);
        Bind(t, &NewPanel::OnScroll2, this, ID_SCROLLBAR2);
    }
    Bind(wxEVT_PAINT, &NewPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &NewPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &NewPanel::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &NewPanel::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &NewPanel::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &NewPanel::OnRightUp, this);
    Bind(wxEVT_MOTION, &NewPanel::OnMouseMove, this);
    bindNavigation();
    SetBackgroundStyle(wxBG_STYLE_PAINT);  // the buffered paint draws the background itself

    StatusBar = statusBar;
    holding = false;
    clientsize = GetClientSize();
    pos = pos2 = 0;
}

NewPanel::~NewPanel() = default;

void NewPanel::SetGraph(std::unique_ptr<Graph> g) {
    history.ClearCommands();
    history.SetMenuStrings();
    dragStart_.reset();
    owned_ = std::move(g);
    graf = owned_.get();
    extentOf_[0] = nullptr;  // measured again for the new graph, wherever it lives
    graf->stav = Graph::insert;
    Button1->SetLabel("Insert");
    SyncCheckBoxes();
    SyncScrollBars();
    repaint();
}

void NewPanel::OpenGraph(std::unique_ptr<Graph> g) {
    std::unique_ptr<Graph> before = std::move(g);
    ExchangeGraph(before, false);
    history.Submit(new GraphStep(this, "Open Graph", std::move(before), false));
    history.MarkAsSaved();
}

void NewPanel::ExchangeGraph(std::unique_ptr<Graph>& other, bool keepView) {
    dragStart_.reset();
    graf->SettleCrossings();  // a graph kept in the history holds records that agree with its routes
    if (keepView) {
        const kelvara::Sett& now = graf->settings;
        kelvara::Sett& next = other->settings;
        next.zoom = now.zoom;
        next.posunx = now.posunx;
        next.posuny = now.posuny;
        next.okraje = now.okraje;
        next.zhluky = now.zhluky;
        next.simple = now.simple;
    }
    other->stav = graf->stav;
    std::swap(owned_, other);
    graf = owned_.get();
    extentOf_[0] = nullptr;
    SyncCheckBoxes();
    if (!keepView) SyncScrollBars();
    repaint();
}

// Snapshots leave out the sight lines of the last Heuristic 2 pass: copying them costs a second
// on large graphs, and every pass rebuilds or clears them. Undoing an edit hides them until the
// next pass; the run steps keep whole graphs.
void NewPanel::Change(const wxString& name, const std::function<bool()>& change) {
    finishDrag();
    std::unique_ptr<Graph> before = graf->Clone(false);
    if (change()) history.Submit(new GraphStep(this, name, std::move(before)));
}

void NewPanel::SyncCheckBoxes() {
    CheckBox1->SetValue(graf->settings.okraje);
    CheckBox2->SetValue(graf->settings.zhluky);
    CheckBox3->SetValue(graf->settings.simple);
}

// Labels are placed here, after the change, so that the paint only draws them.
void NewPanel::repaint() {
    graf->PlaceEdgeLabels();
    Refresh(true);
}

void NewPanel::OnButton1Click(wxCommandEvent&) {
    switch (graf->stav) {
        case Graph::insert: graf->stav = Graph::edit; Button1->SetLabel("Edit"); break;
        case Graph::edit: graf->stav = Graph::view; Button1->SetLabel("View"); break;
        case Graph::view: graf->stav = Graph::insert; Button1->SetLabel("Insert"); break;
    }
}

// The drawing shows the change at once.
void NewPanel::OnCheckBox1Click(wxCommandEvent&) {
    graf->settings.okraje = !graf->settings.okraje;
    repaint();
}
void NewPanel::OnCheckBox2Click(wxCommandEvent&) {
    graf->settings.zhluky = !graf->settings.zhluky;
    repaint();
}
void NewPanel::OnCheckBox3Click(wxCommandEvent&) { graf->settings.simple = !graf->settings.simple; }

void NewPanel::OnLeftDown(wxMouseEvent& e) {
    if (graf->stav == Graph::insert) {
        holding = true;
        graf->Select(at(e));
    } else if (graf->stav == Graph::edit) {
        // Shift+click adds a vertex to the selection or takes it out; a press on empty canvas
        // starts a rubber band (with Shift, adding to what is selected).
        banding_ = toggled_ = false;  // a band whose release went elsewhere
        if (e.ShiftDown() && graf->FindV(at(e))) {
            graf->ToggleSelect(at(e));
            toggled_ = true;
        } else {
            if (!e.ShiftDown()) graf->Select(at(e));
            if (!graf->FindV(at(e))) {
                banding_ = true;
                bandAdd_ = e.ShiftDown();
                bandFrom_ = bandTo_ = at(e);
            }
        }
    }
    repaint();
}

void NewPanel::OnLeftUp(wxMouseEvent& e) {
    if (graf->stav == Graph::insert) {
        if (holding && graf->isSelectedV()) {
            Change("Add Edge", [&] {
                size_t before = graf->edges.size();
                graf->AddE(at(e));
                return graf->edges.size() != before;
            });
        } else {
            Change("Add Vertex", [&] {
                graf->AddV(at(e));
                return true;
            });
        }
    } else if (graf->stav == Graph::edit) {
        if (banding_) {
            graf->SelectInRect(bandFrom_, at(e), bandAdd_);
        } else if (!toggled_) {
            kelvara::Node* n = graf->FindV(at(e));
            if (graf->isSelectedV() && n) graf->selectedE = graf->FindE(graf->selectedV, n);
        }
    }
    banding_ = toggled_ = false;
    holding = false;
    repaint();
}

// A double click on a vertex in Edit mode edits its label and size, as one step of the history.
void NewPanel::OnLeftDClick(wxMouseEvent& e) {
    if (graf->stav != Graph::edit) return;
    kelvara::Node* n = graf->FindV(at(e));
    if (!n) return;
    ui::VertexFields f{wxString::FromUTF8(n->label), graf->widthOf(n), graf->heightOf(n)};
    if (!ui::EditVertex(this, f)) return;
    const int id = n->id;
    Change("Edit Vertex", [&] {
        kelvara::Node* v = graf->nodeById(id);
        const std::string label = f.label.utf8_string();
        const bool resized = f.width != graf->widthOf(v) || f.height != graf->heightOf(v);
        if (label == v->label && !resized) return false;
        v->label = label;
        if (resized) graf->ResizeV(v, f.width, f.height);
        return true;
    });
    repaint();
}

void NewPanel::OnRightDown(wxMouseEvent& e) {
    finishDrag();  // a drag whose release went elsewhere
    holding = true;
    graf->Pick(at(e));  // a press on one of several selected vertices carries them all
    // A drag is one undoable step: keep the graph as it was when the vertex was picked up.
    if (graf->stav == Graph::edit && graf->isSelectedV()) {
        dragStart_ = graf->Clone(false);
        dragged_ = graf->selectedV->id;
        dragRouted_ = false;
        routeAsked_ = false;
    }
}

void NewPanel::finishDrag() {
    graf->SettleCrossings();  // also after a drag whose step an undo or a dialog already took
    if (!dragStart_) return;
    std::unique_ptr<Graph> before = std::move(dragStart_);
    const kelvara::Node* was = before->nodeById(dragged_);
    const kelvara::Node* now = graf->nodeById(dragged_);
    if (was && now && (was->x != now->x || was->y != now->y || dragRouted_))
        history.Submit(new GraphStep(this, "Move", std::move(before)));
}

void NewPanel::OnMouseMove(wxMouseEvent& e) {
    const kelvara::Sett& s = graf->settings;
    char text[128];
    std::snprintf(text, sizeof text, "%5.1f, %5.1f", (e.GetX() + s.posunx) / static_cast<double>(s.zoom),
                  (e.GetY() + s.posuny) / static_cast<double>(s.zoom));
    if (StatusBar) StatusBar->SetStatusText(text, 0);
    if (banding_) {
        bandTo_ = at(e);
        Refresh(false);
    }
    if (holding && graf->stav == Graph::edit && graf->isSelectedV()) {
        dragStep(at(e));
        repaint();
    }
}

void NewPanel::dragStep(Point p) {
    if (!dragStart_) {
        // An undo or a dialog took the drag's step midway: the rest of the drag is a step of its own.
        dragStart_ = graf->Clone(false);
        dragged_ = graf->selectedV->id;
        dragRouted_ = false;
    }
    const std::vector<kelvara::Node*> moved = graf->MoveSelection(p);
    if (!liveRouting || !dragStart_ || moved.empty()) return;  // e.g. the release where the last motion was
    if (graf->routedBy != 3) {
        // Re-routing after a move builds on Heuristic 3's routes: the graph is routed so once, as
        // a run with its progress and cancel once this event is done, and as part of the drag's
        // step, so that undoing the drag brings the earlier routes back. Until then the vertices
        // only move; after a cancel they only move for the rest of the drag.
        if (!routeAsked_) CallAfter(&NewPanel::routeForDrag);
        routeAsked_ = true;
        return;
    }
    // The crossing records of the other edges wait for the drag's end: re-recording them at every
    // step would cost far more than the routes on graphs with long edges.
    for (const kelvara::Node* v : moved) graf->RerouteWhileMoving(v->id);
}

void NewPanel::routeForDrag() {
    if (running_ || !liveRouting || graf->stav != Graph::edit || graf->routedBy == 3) return;
    if (!dragStart_ || !holding) {  // the drag ended before the run came: a step of its own then
        RunHeuristic(3);
        return;
    }
    std::unique_ptr<Graph> routed = routedCopy(3);
    if (!routed) return;
    // The routed copy takes the graph's place within the drag, whose step keeps the graph from
    // before it; selection, view and mode came along with the copy.
    routed->stav = graf->stav;
    std::swap(owned_, routed);
    graf = owned_.get();
    dragRouted_ = true;
    // A release while the run worked went to the disabled window: the drag ends here then.
    if (!buttonHeld || !buttonHeld()) {
        finishDrag();
        holding = false;
    }
    repaint();
}

void NewPanel::OnRightUp(wxMouseEvent& e) {
    if (graf->stav == Graph::edit && holding && graf->isSelectedV()) dragStep(at(e));
    finishDrag();
    holding = false;
    repaint();
}

void NewPanel::OnButton3Click(wxCommandEvent&) {
    if (!graf->settings.maz) graf->pomocnyvypis.clear();
    if (graf->stav == Graph::edit) {
        if (graf->isSelectedE()) Change("Delete Edge", [&] { return graf->DestroyE(); });
        else if (graf->selectedVs.size() > 1) Change("Delete Vertices", [&] { return graf->DestroySelection(); });
        else if (graf->isSelectedV()) Change("Delete Vertex", [&] { return graf->DestroyV(); });
    }
    repaint();
}

void NewPanel::PaintBackground(wxDC& dc) {
    wxColour background = GetBackgroundColour();
    if (!background.IsOk()) background = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
}

void NewPanel::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    PaintBackground(dc);
    graf->PlaceEdgeLabels();  // a change made without repaint() (a dialog's); else nothing to do
    const wxRect area = DrawingArea();
    dc.SetClippingRegion(area);  // never under the controls' band
    {
        WxPainter painter(dc);
        graf->PrintGraph(&painter);
    }
    if (banding_) {  // the rubber band over the drawing
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxColour(0, 0, 255), 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(wxRect(wxPoint(bandFrom_.x, bandFrom_.y), wxPoint(bandTo_.x, bandTo_.y)));
    }
    dc.DestroyClippingRegion();
}

unsigned long long NewPanel::timeDif(timeval* before, timeval* after) {
    auto us = [](const timeval* t) {
        return static_cast<unsigned long long>(t->tv_sec) * 1000000ULL + static_cast<unsigned long long>(t->tv_usec);
    };
    return us(after) - us(before);
}

bool NewPanel::runOnWorker(Graph& work, int which, timeval* start, timeval* end) {
    struct Busy {  // set while the run works, however it ends
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(running_);
    // Until the pass reports, the total is the number of edges (the pass may route fewer).
    std::atomic<size_t> routed{0}, total{work.edges.size()};
    std::atomic<bool> stop{false}, done{false};
    work.progress = [&](size_t r, size_t t) {
        routed = r;
        total = t;
        if (reportHook) reportHook();
        return !stop.load();
    };
    wxWindowDisabler noInput;  // the window repaints but takes no edits while the run works
    std::exception_ptr failure;
    gettimeofday(start, nullptr);
    const auto begun = std::chrono::steady_clock::now();
    std::thread worker([&] {
        try {
            switch (which) {
                case 1: work.Algorithm(); break;
                case 2: work.Algorithm2(); break;
                default: work.Algorithm3(); break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        wxWakeUpIdle();
    });
    RunProgress* window = nullptr;
    do {  // at least once, so that a delay of 0 always shows the window
        if (!window && std::chrono::steady_clock::now() - begun >= std::chrono::milliseconds(progressDelayMs)) {
            window = new RunProgress(wxGetTopLevelParent(this), runName(which));
            window->onCancel = [&stop] { stop = true; };
            window->Show();
            if (RunProgress::shownHook()) RunProgress::shownHook()(*window);
        }
        if (window) {
            window->Update(routed, total);
        }
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!done);
    worker.join();
    gettimeofday(end, nullptr);
    work.progress = nullptr;
    // A cancel pressed as the last edge finished still discards the run.
    const bool cancelled = stop || (window && window->cancelled());
    if (window) window->Destroy();
    if (failure) std::rethrow_exception(failure);
    return !cancelled;
}

std::unique_ptr<Graph> NewPanel::routedCopy(int which) {
    // The run works on a copy on a worker thread while the window paints the untouched graph;
    // the copy replaces the graph when the run completes, and is dropped when it is cancelled.
    // The pass rebuilds or clears the sight lines, so the copy need not carry them.
    std::unique_ptr<Graph> work = graf->Clone(false);
    if (work->settings.maz) work->pomocnyvypis.clear();
    timeval start, end;
    try {
        if (!runOnWorker(*work, which, &start, &end)) return nullptr;  // the graph stays exactly as it was
    } catch (const std::exception& e) {
        // The run worked on a copy: the graph is as it was, and the user is told why nothing changed.
        ui::ShowMessage(wxString::FromUTF8(e.what()), runName(which), this);
        return nullptr;
    }
    double seconds = static_cast<double>(timeDif(&start, &end)) / 1000000.0;
    lastRun = RunFigures{which, seconds, work->Quality()};
    work->pomocnyvypis += kelvara::RunReport(which, seconds, lastRun.quality);
    return work;
}

void NewPanel::RunHeuristic(int which) {
    if (running_) return;
    finishDrag();
    std::unique_ptr<Graph> work = routedCopy(which);
    if (!work) return;
    std::unique_ptr<Graph> before = std::move(work);
    ExchangeGraph(before, true);
    history.Submit(new GraphStep(this, runName(which), std::move(before)));
    if (graf->settings.okno) {
        wxCommandEvent none;
        OnButton6Click(none);
    }
}

void NewPanel::OnButton2Click(wxCommandEvent&) { RunHeuristic(1); }
void NewPanel::OnButton5Click(wxCommandEvent&) { RunHeuristic(2); }
void NewPanel::OnButton4Click(wxCommandEvent&) { RunHeuristic(3); }

// The warnings or the log in a scrollable box that fits on the screen, however long they are.
void NewPanel::OnButton6Click(wxCommandEvent&) {
    if (!graf->settings.errout.empty())
        ui::ShowText(wxString::FromUTF8(graf->settings.errout), "Chyba", nullptr);
    else
        ui::ShowText(wxString::FromUTF8(graf->pomocnyvypis), "Zaznamy", nullptr);
}
