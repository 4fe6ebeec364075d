// The application object: opens the main window.
#pragma once

#include <wx/app.h>

class vornApp : public wxApp {
public:
    bool OnInit() override;
};

wxDECLARE_APP(vornApp);

class GUIFrame;
// The main window as start-up makes it: frame, menus, panel and icons (not yet shown).
GUIFrame* CreateMainWindow();
