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

    static const long ID_BUTTON1, ID_BUTTON2, ID_BUTTON3, ID_BUTTON5, ID_BUTTON6, ID_BUTTON7, ID_BUTTON8;
    static const long ID_CHECKBOX1, ID_CHECKBOX2, ID_CHECKBOX3, ID_SCROLLBAR1, ID_SCROLLBAR2;

    void OnButton1Click(wxCommandEvent& event);
    void OnButton2Click(wxCommandEvent& event);
    void OnButton3Click(wxCommandEvent& event);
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
    DECLARE_EVENT_TABLE()
};
