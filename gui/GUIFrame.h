// The main window: menu bar, status bar and the canvas panel.
#pragma once

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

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
    void OnExportGraphML(wxCommandEvent& event);
    void OnExportPng(wxCommandEvent& event);
    void OnExportPdf(wxCommandEvent& event);

private:
    DECLARE_EVENT_TABLE()
};

// Where the help text is read from: the working directory first, then beside the program.
wxString FindHelpFile();
