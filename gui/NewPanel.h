// The canvas panel: buttons, check boxes, scroll bars, mouse editing, zoom, runs and the log.
#pragma once

#include <memory>
#include <sys/time.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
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

    // Replaces the model (a graph read from a file); the check boxes follow its settings.
    void SetGraph(std::unique_ptr<kelvara::Graph> g);
    void SyncCheckBoxes();

private:
    void runHeuristic(int which);
    void repaint();
    std::unique_ptr<kelvara::Graph> owned_;
    wxSize barsFor_;  // the panel size the scroll bars were made for
    DECLARE_EVENT_TABLE()
};
