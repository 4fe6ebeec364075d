// kelvara: the desktop program. Says plainly when there is no display to open a window on.
#include <cstdio>
#include <cstdlib>
#include <wx/app.h>

#include "kelvara/saving.h"
#include "vornApp.h"

int main(int argc, char** argv) {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) {
        std::fprintf(stderr,
                     "kelvara: no display found. Kelvara is a desktop program and needs a graphical session\n"
                     "(set DISPLAY, or run it under a virtual display such as: xvfb-run -a kelvara).\n"
                     "For routing without a window, use kelvara-route --help.\n");
        return 1;
    }
    // The application object is made here: its module lives in a library, where nothing else
    // would pull in the toolkit's start-up registration.
    kelvara::RemoveTemporaryFilesOnSignals();  // closing the terminal during a save leaves no temporary file
    wxApp::SetInstance(new vornApp());
    return wxEntry(argc, argv);
}
