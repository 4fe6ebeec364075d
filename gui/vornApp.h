// The application object: opens the main window.
#pragma once

#include <wx/app.h>
#include <wx/arrstr.h>

class vornApp : public wxApp {
public:
    bool OnInit() override;
};

wxDECLARE_APP(vornApp);

class GUIFrame;
// The main window as start-up makes it: frame, menus, panel and icons (not yet shown).
GUIFrame* CreateMainWindow();
// `kelvara graph.json`: opens the graph file named after the program, as a fresh history.
void OpenFromCommandLine(GUIFrame* frame, const wxArrayString& args);
