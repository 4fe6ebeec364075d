// The canvas panel: buttons, check boxes, scroll bars, mouse editing, zoom, runs and the log.
#pragma once

#include <functional>
#include <memory>
#include <sys/time.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cmdproc.h>
#include <wx/filedlg.h>
#include <wx/utils.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "kelvara/graph.h"

class NewPanel : public wxPanel {
public:
    NewPanel(wxWindow* parent, wxWindowID id, wxStatusBar* StatusBar);
    ~NewPanel() override;

    wxButton* Button1 = nullptr;
    wxCheckBox* CheckBox2 = nullptr;
    wxCheckBox* CheckBox3 = nullptr;
    wxFileDialog* FileDialog1 = nullptr;
    wxButton* Button2 = nullptr;
    wxCheckBox* CheckBox1 = nullptr;
    wxButton* Button5 = nullptr;
    wxButton* Button4 = nullptr;  // "Heuristika 3"
    wxButton* Button3 = nullptr;
    wxButton* Button6 = nullptr;
    wxButton* Button7 = nullptr;
    wxButton* Button8 = nullptr;
    wxStaticText* CheckBox1Text = nullptr;  // the labels beside the three check boxes
    wxStaticText* CheckBox2Text = nullptr;
    wxStaticText* CheckBox3Text = nullptr;
    wxScrollBar* ScrollBar1 = nullptr;
    wxScrollBar* ScrollBar2 = nullptr;
    wxSize clientsize;
    int pos = 0;
    int pos2 = 0;
    kelvara::Graph* graf = nullptr;  // owned through `owned_`
    bool holding = false;
    wxStatusBar* StatusBar = nullptr;

    static const long ID_BUTTON1, ID_BUTTON2, ID_BUTTON3, ID_BUTTON4, ID_BUTTON5, ID_BUTTON6, ID_BUTTON7, ID_BUTTON8;
    static const long ID_CHECKBOX1, ID_CHECKBOX2, ID_CHECKBOX3, ID_SCROLLBAR1, ID_SCROLLBAR2;

    void OnButton1Click(wxCommandEvent& event);
    void OnButton2Click(wxCommandEvent& event);
    void OnButton3Click(wxCommandEvent& event);
    void OnButton4Click(wxCommandEvent& event);
    void OnButton5Click(wxCommandEvent& event);
    void OnButton6Click(wxCommandEvent& event);
    void OnButton7Click(wxCommandEvent& event);
    void OnButton8Click(wxCommandEvent& event);
    void OnCheckBox1Click(wxCommandEvent& event);
    void OnCheckBox2Click(wxCommandEvent& event);
    void OnCheckBox3Click(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& e);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnScroll2(wxScrollEvent& event);
    void OnPaint(wxPaintEvent& event);
    void AdjusttSize(wxSizeEvent& event);
    void PaintBackground(wxDC& dc);
    // Elapsed microseconds, in 64 bits so that long runs do not wrap.
    unsigned long long timeDif(timeval* before, timeval* after);

    // Replaces the model (a graph read from a file) and starts a fresh history; the check boxes
    // and scroll bars follow its settings.
    void SetGraph(std::unique_ptr<kelvara::Graph> g);
    // Opens a graph as one undoable step; the history counts it as saved.
    void OpenGraph(std::unique_ptr<kelvara::Graph> g);
    void SyncCheckBoxes();
    // Scroll bars and thumbs for the current zoom and offsets.
    void SyncScrollBars();
    // Undo and redo: puts `other` in place of the current graph and keeps the current one there.
    void ExchangeGraph(std::unique_ptr<kelvara::Graph>& other, bool keepView);
    // Makes a change as one undoable step named `name`; `change` returns whether it changed anything.
    void Change(const wxString& name, const std::function<bool()>& change);
    bool Running() const { return running_; }
    // Runs heuristic 1, 2 or 3 as one undoable step, with progress and cancel, reporting to the log.
    void RunHeuristic(int which);

    // The last run, for the status bar (which 0: none yet).
    struct RunFigures {
        int which = 0;
        double seconds = 0;
        float quality = 0;
    };
    RunFigures lastRun;

    // The view: the scroll range covers the area the panel has had (at the zoom) and the drawing,
    // wherever it lies; the drawing is fitted to the window below the controls' band.
    static constexpr float kFitMaxZoom = 8.0f;
    static constexpr float kMinZoom = 0.01f;
    static constexpr float kMaxZoom = 50.0f;
    static constexpr int kFitMargin = 20;  // pixels around a fitted drawing
    // Shows the whole drawing in the window, as large as fits up to `maxZoom`, centred.
    void FitToWindow(float maxZoom);
    // Whether the whole drawing lies in the window, below the band and clear of the scroll bars.
    bool ShowsWholeDrawing();
    // Zooms to `zoom` keeping the model point under the window point p where it is.
    void ZoomAround(wxPoint p, float zoom);
    // The height of the controls' band along the top, where the drawing is never painted.
    int Band() const { return band_; }
    // The part of the panel the drawing shows in.
    wxRect DrawingArea() const;
    void OnMouseWheel(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnMiddleUp(wxMouseEvent& event);
    void OnPanMotion(wxMouseEvent& event);

    // Live routing: a vertex dragged in edit mode takes its affected edges along with Heuristic 3.
    bool liveRouting = false;

    // Ends a vertex drag as one undoable step (the graph before it is kept from the press) and
    // settles the crossing records it left pending; called at the release and before anything
    // reads the whole graph (runs, saves, exports, undo).
    void finishDrag();
    wxCommandProcessor history{100};  // undo and redo, and whether the graph changed since saved
    int progressDelayMs = 500;         // a run lasting longer shows its progress window
    std::function<void()> reportHook;  // called on the run's thread as the pass asks to go on (tests)
    // Whether the dragging button is still down when a run started by a drag has finished.
    std::function<bool()> buttonHeld = [] { return wxGetMouseState().RightIsDown(); };

private:
    // Runs heuristic `which` on `work` on a worker thread, showing progress when it lasts; false
    // when the user cancelled it.
    bool runOnWorker(kelvara::Graph& work, int which, timeval* start, timeval* end);
    // A copy of the graph routed by heuristic `which` as a run (progress, cancel, the log's
    // report); null when the run was cancelled or failed (the user has been told why).
    std::unique_ptr<kelvara::Graph> routedCopy(int which);
    // The first live-routed drag on a graph Heuristic 3 has not routed: routes it as a run, within
    // the drag's step, then the drag goes on re-routing.
    void routeForDrag();
    void repaint();
    std::unique_ptr<kelvara::Graph> owned_;
    // One step of a drag: the vertex to p, and with live routing its affected edges re-routed.
    void dragStep(kelvara::Point p);
    std::unique_ptr<kelvara::Graph> dragStart_;
    int dragged_ = -1;
    bool dragRouted_ = false;  // the drag routed the whole graph with Heuristic 3 first
    bool routeAsked_ = false;  // this drag has asked for that run (once, even when cancelled)
    // A rubber band from a left press on empty canvas in Edit mode, in panel pixels.
    bool banding_ = false, bandAdd_ = false;
    kelvara::Point bandFrom_, bandTo_;
    bool toggled_ = false;  // the press was a Shift+click on a vertex
    bool running_ = false;
    wxSize barsFor_;  // the panel size the scroll bars were made for

    // The scroll range of one axis at the current zoom: offsets lo + step * t for t in 0..steps.
    struct ScrollAxis {
        int lo = 0;
        int step = 0;
        int steps = 0;  // 0: the drawing fits, nothing to scroll
    };
    ScrollAxis scrollAxis(bool horizontal);
    // The drawing's extent in canvas pixels at zoom 1, kept until the graph changes.
    bool drawingExtent(kelvara::Box& out);
    void bindNavigation();
    void scrollBy(int dx, int dy);
    kelvara::Box extent_;
    bool extentKnown_ = false;
    const void* extentOf_[3] = {nullptr, nullptr, nullptr};  // graph, history step, steps held
    int band_ = 24;
    bool panning_ = false;
    bool bandPress_ = false;  // the button went down in the band: its release is dropped too
    wxPoint panFrom_;
    int panX_ = 0, panY_ = 0;
    DECLARE_EVENT_TABLE()
};
