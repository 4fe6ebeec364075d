// The main window: menu bar, status bar and the canvas panel.
#pragma once

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

class wxConfigBase;

class NewPanel;

class GUIFrame : public wxFrame {
public:
    enum {
        idMenuQuit = 1000,
        idMenuAbout = 1001,
        idMenuHelp = 1002,
        idMenuSettings = 1011,
        idMenuSave = 1012,
        idMenuOpenGraph = 1013,
        idMenuSaveGraph = 1014,
        idMenuExportGraphML = 1021,
        idMenuExportPng = 1022,
        idMenuExportPdf = 1023,
        idMenuExportSvg = 1024,
        idMenuFit = 1025,
        idMenuHeuristic1 = 1031,  // the "Routing" menu: ids 1031..1033 run heuristics 1..3
        idMenuHeuristic2 = 1032,
        idMenuHeuristic3 = 1033,
        idMenuLiveRouting = 1034,
        idMenuOrthogonal = 1035,  // Heuristic 3's routing style: checked for orthogonal
    };

    GUIFrame(wxWindow* parent, int id, wxString title, wxPoint pos, wxSize size, int style);

    wxMenuBar* mbar = nullptr;
    wxStatusBar* statusBar = nullptr;
    NewPanel* panel = nullptr;

    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnOpenGraph(wxCommandEvent& event);
    void OnSaveGraph(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnHeuristic(wxCommandEvent& event);
    void OnLiveRouting(wxCommandEvent& event);
    void OnOrthogonal(wxCommandEvent& event);
    void OnUpdateOrthogonal(wxUpdateUIEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnIdle(wxIdleEvent& event);

    // File → Recent files; kept in `recentConfig` when start-up gives one (tests give none).
    wxFileHistory recentFiles{9};
    wxConfigBase* recentConfig = nullptr;
    // The graph file open now (empty for a graph drawn here); the title and the choosers follow it.
    wxString currentFile;
    // What field 1 of the status bar shows: the graph's size and the last run's time and quality.
    wxString StatusText() const;
    wxString folder() const;  // where the file choosers start: the current file's folder

    // Opens a graph file; a bad file leaves the graph and shows the reader's one-line message.
    // `undoable`: a step of the history (Open graph…); otherwise the history starts afresh.
    bool OpenGraphFile(const wxString& path, bool undoable);
    // Opens a file dropped on the window or chosen from Recent files, asking first about changes.
    bool OpenAsked(const wxString& path);
    // When the graph changed since it was opened or saved: asks Save / Discard / Cancel.
    // True when the graph may go (saved or discarded).
    bool ConfirmDiscard();
    void OnExportGraphML(wxCommandEvent& event);
    void OnExportPng(wxCommandEvent& event);
    void OnExportPdf(wxCommandEvent& event);
    void OnExportSvg(wxCommandEvent& event);

private:
    bool saveGraph();
    void setCurrentFile(const wxString& path);
    DECLARE_EVENT_TABLE()
};

// Where the help text is read from: the working directory first, then beside the program.
wxString FindHelpFile();
