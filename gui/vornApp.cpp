// Start-up: the main window with its icon.
#include "vornApp.h"

#include <wx/config.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

#include "GUIFrame.h"
#include "icon.h"

wxIMPLEMENT_APP_NO_MAIN(vornApp);

GUIFrame* CreateMainWindow() {
    auto* frame = new GUIFrame(nullptr, wxID_ANY, "Kelvara", wxDefaultPosition, wxSize(600, 500),
                               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    // The program's icon in 16 x 16 and 32 x 32.
    wxImage small(kelvara_icon_xpm);
    wxIconBundle icons;
    wxIcon i16, i32;
    i16.CopyFromBitmap(wxBitmap(small));
    i32.CopyFromBitmap(wxBitmap(small.Scale(32, 32, wxIMAGE_QUALITY_NEAREST)));
    icons.AddIcon(i16);
    icons.AddIcon(i32);
    frame->SetIcons(icons);
    return frame;
}

void OpenFromCommandLine(GUIFrame* frame, const wxArrayString& args) {
    if (args.size() > 1) frame->OpenGraphFile(args[1], false);
}

bool vornApp::OnInit() {
    SetAppName("kelvara");
    GUIFrame* frame = CreateMainWindow();
    // Recent files are the one thing kept between runs.
    frame->recentConfig = wxConfigBase::Get();
    if (frame->recentConfig) frame->recentFiles.Load(*frame->recentConfig);
    frame->Show();
    OpenFromCommandLine(frame, argv.GetArguments());
    return true;
}
