// Start-up: the main window with its icon.
#include "vornApp.h"

#include <wx/icon.h>

#include "GUIFrame.h"
#include "icon.h"

wxIMPLEMENT_APP_NO_MAIN(vornApp);

bool vornApp::OnInit() {
    auto* frame = new GUIFrame(nullptr, wxID_ANY, "Kelvara", wxDefaultPosition, wxSize(600, 500),
                               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    frame->SetIcon(wxIcon(kelvara_icon_xpm));
    frame->Show();
    return true;
}
