// Main window commands: SVG export, settings, help, about, quit, and opening/saving graph files.
#include "GUIFrame.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <wx/accel.h>
#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/strconv.h>
#include <wx/stdpaths.h>

#include "NewPanel.h"
#include "SettingsDialog.h"
#include "kelvara/graph_file.h"
#include "kelvara/graph_input.h"
#include "kelvara/graphml_file.h"
#include "kelvara/picture.h"
#include "ui_hooks.h"

// Menu ids map to handlers here. Undo and Redo use the stock ids, and the wxID_FILE1 to wxID_FILE9
// range is where the file history puts its recent entries. The char hook sees keys before the
// focused control does, and the idle handler keeps the status bar current.
BEGIN_EVENT_TABLE(GUIFrame, wxFrame)
EVT_CLOSE(GUIFrame::OnClose)
EVT_MENU(idMenuQuit, GUIFrame::OnQuit)
EVT_MENU(idMenuAbout, GUIFrame::OnAbout)
EVT_MENU(idMenuHelp, GUIFrame::OnHelp)
EVT_MENU(idMenuSettings, GUIFrame::OnSettings)
EVT_MENU(idMenuSave, GUIFrame::OnSave)
EVT_MENU(idMenuOpenGraph, GUIFrame::OnOpenGraph)
EVT_MENU(idMenuSaveGraph, GUIFrame::OnSaveGraph)
EVT_MENU(wxID_UNDO, GUIFrame::OnUndo)
EVT_MENU(wxID_REDO, GUIFrame::OnRedo)
EVT_MENU(idMenuExportGraphML, GUIFrame::OnExportGraphML)
EVT_MENU(idMenuExportPng, GUIFrame::OnExportPng)
EVT_MENU(idMenuExportPdf, GUIFrame::OnExportPdf)
EVT_MENU(idMenuExportSvg, GUIFrame::OnExportSvg)
EVT_MENU_RANGE(idMenuHeuristic1, idMenuHeuristic3, GUIFrame::OnHeuristic)
EVT_MENU(idMenuLiveRouting, GUIFrame::OnLiveRouting)
EVT_MENU(idMenuOrthogonal, GUIFrame::OnOrthogonal)
EVT_UPDATE_UI(idMenuOrthogonal, GUIFrame::OnUpdateOrthogonal)
EVT_MENU(idMenuFit, GUIFrame::OnFit)
EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, GUIFrame::OnRecentFile)
EVT_CHAR_HOOK(GUIFrame::OnCharHook)
EVT_IDLE(GUIFrame::OnIdle)
END_EVENT_TABLE()

namespace {
// A graph file dropped on the canvas opens as Open graph… would open it.
class GraphDropTarget : public wxFileDropTarget {
public:
    // The frame is not owned here; the panel owns the drop target once SetDropTarget hands it
    // over.
    explicit GraphDropTarget(GUIFrame* frame) : frame_(frame) {}
    // Only the first of several dropped files is opened. Returning false, when no file is dropped
    // or the open is refused, reports the drop as not accepted.
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        return !files.empty() && frame_->OpenAsked(files[0]);
    }

private:
    GUIFrame* frame_;
};
}  // namespace

// The title argument is ignored and the title starts fixed. The status bar is created before the
// panel, which receives it, and the recent-files submenu is attached before any history entries
// are added.
GUIFrame::GUIFrame(wxWindow* parent, int id, wxString, wxPoint pos, wxSize size, int style)
    : wxFrame(parent, id, "Kelvara", pos, size, style, "frame") {
    SetMinSize(wxSize(600, 500));
    mbar = new wxMenuBar();
    auto* file = new wxMenu();
    file->Append(idMenuSave, "&Save\tCtrl+S", "Save to SVG");
    file->Append(idMenuOpenGraph, ui::U("&Open graph\xE2\x80\xA6\tCtrl+O"), "Open a graph file");
    file->Append(idMenuSaveGraph, ui::U("Save &graph\xE2\x80\xA6\tCtrl+Shift+S"), "Save the graph to a graph file");
    file->Append(idMenuExportGraphML, ui::U("Export Graph&ML\xE2\x80\xA6"), "Export the routed graph as GraphML");
    file->Append(idMenuExportPng, ui::U("Export &PNG\xE2\x80\xA6"), "Export a picture of the whole graph as PNG");
    file->Append(idMenuExportPdf, ui::U("Export P&DF\xE2\x80\xA6"), "Export a picture of the whole graph as PDF");
    file->Append(idMenuExportSvg, ui::U("Export S&VG\xE2\x80\xA6"), "Export a picture of the whole graph as SVG");
    auto* recent = new wxMenu();
    file->AppendSubMenu(recent, "&Recent files", "Open a graph file opened or saved lately");
    recentFiles.UseMenu(recent);
    file->Append(idMenuSettings, "Se&ttings\tF2", "Settings of the application");
    file->Append(idMenuQuit, "&Quit\tAlt+F4", "Quit the application");
    mbar->Append(file, "&File");
    auto* edit = new wxMenu();
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
    edit->Append(wxID_REDO, "&Redo\tCtrl+Y");
    mbar->Append(edit, "&Edit");
    auto* view = new wxMenu();
    view->Append(idMenuFit, "&Fit\tCtrl+F", "Show the whole drawing in the window");
    mbar->Append(view, "&View");
    auto* routing = new wxMenu();
    routing->Append(idMenuHeuristic1, "Heuristika &1", "Route the edges with heuristic 1");
    routing->Append(idMenuHeuristic2, "Heuristika &2", "Route the edges with heuristic 2");
    routing->Append(idMenuHeuristic3, "Heuristika &3", "Route the edges around the vertices with heuristic 3");
    routing->AppendSeparator();
    routing->AppendCheckItem(idMenuLiveRouting, ui::U("Smerova\xC5\xA5 pri \xC5\xA5" "ahan\xC3\xAD"),
                             "Re-route the edges of a vertex while it is dragged in edit mode");
    routing->AppendCheckItem(idMenuOrthogonal, ui::U("Pravouhl\xC3\xA9 hrany v H3"),
                             "Route with heuristic 3 in horizontal and vertical segments only");
    mbar->Append(routing, "&Routing");
    auto* help = new wxMenu();
    help->Append(idMenuHelp, "Ho&w to\tF3", "Show help how to use this application");
    help->Append(idMenuAbout, "&About\tF1", "Show info about this application");
    mbar->Append(help, "&Help");
    SetMenuBar(mbar);
    // There are two fields. By default the frame shows menu help in field 0, and OnIdle writes the
    // counts and run figures to field 1.
    statusBar = CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    panel = new NewPanel(this, 0, statusBar);
    // The history names the step in the menu ("Undo Move") and greys out what cannot be done.
    panel->history.SetEditMenu(edit);
    panel->history.Initialize();
    // The table adds Ctrl+Shift+Z as a second Redo shortcut beside the Ctrl+Y on the menu item; it
    // holds this one entry only.
    wxAcceleratorEntry redoToo(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO);
    SetAcceleratorTable(wxAcceleratorTable(1, &redoToo));
    panel->SetDropTarget(new GraphDropTarget(this));
}

// An empty path resets the title and leaves the recent list alone. Otherwise the absolute path is
// stored, so the entry still opens from another working directory. The list is saved and flushed
// at once when a config is set; without one it lives only in memory.
void GUIFrame::setCurrentFile(const wxString& path) {
    currentFile = path;
    SetTitle(path.empty() ? wxString("Kelvara") : "Kelvara - " + wxFileName(path).GetFullName());
    if (path.empty()) return;
    recentFiles.AddFileToHistory(wxFileName(path).GetAbsolutePath());
    if (recentConfig) {
        recentFiles.Save(*recentConfig);
        recentConfig->Flush();
    }
}

// This is the folder of the current file, or an empty string when nothing has been opened or saved
// yet.
wxString GUIFrame::folder() const { return currentFile.empty() ? wxString() : wxFileName(currentFile).GetPath(); }

// Fit from the menu uses the panel's zoom limit, while a newly opened file fits at 1.0 in
// OpenGraphFile.
void GUIFrame::OnFit(wxCommandEvent&) { panel->FitToWindow(NewPanel::kFitMaxZoom); }

// The open is refused while a run is in progress, or when the user cancels discarding unsaved
// changes. Both give false, which the drop target passes on.
bool GUIFrame::OpenAsked(const wxString& path) {
    if (panel->Running() || !ConfirmDiscard()) return false;
    return OpenGraphFile(path, true);
}

void GUIFrame::OnRecentFile(wxCommandEvent& event) {
    // The index is the id's offset, so wxID_FILE3 gives 2. An index past the current count is
    // ignored.
    const size_t i = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (i >= recentFiles.GetCount()) return;
    const wxString path = recentFiles.GetHistoryFile(i);
    // A file that has gone is taken off the list before the message is shown, so the menu does not
    // offer it again.
    if (!wxFileName::FileExists(path)) {
        recentFiles.RemoveFileFromHistory(i);
        ui::ShowMessage("The file '" + path + "' is no longer there.", "Open graph", this);
        return;
    }
    OpenAsked(path);
}

// The Delete key does what the Delete button does, wherever the focus is in the window.
void GUIFrame::OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Only a bare Delete counts, so Shift+Delete and other combinations still reach the focused
    // control. The key is not skipped, so the control does not also get it. The panel's Delete
    // button handler runs with an empty event.
    if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && event.GetModifiers() == wxMOD_NONE && !panel->Running()) {
        wxCommandEvent none;
        panel->OnButton3Click(none);
        return;
    }
    event.Skip();
}

// The edge count includes the loops, which the graph keeps apart. The heuristic part appears only
// after a run, when which is above 0.
wxString GUIFrame::StatusText() const {
    const kelvara::Graph& g = *panel->graf;
    wxString text = wxString::Format(ui::U("Vrcholy: %zu, hrany: %zu"), g.nodes.size(), g.edges.size() + g.loops.size());
    const NewPanel::RunFigures& r = panel->lastRun;
    if (r.which > 0)
        text += wxString::Format(ui::U("  |  Heuristika %d: %.3f s, kvalita %.3f"), r.which, r.seconds,
                                 static_cast<double>(r.quality));
    return text;
}

void GUIFrame::OnIdle(wxIdleEvent& event) {
    const wxString text = StatusText();
    // The text is set only when it differs, so idle events do not redraw the field each time. Skip
    // lets other idle handlers run.
    if (statusBar && statusBar->GetStatusText(1) != text) statusBar->SetStatusText(text, 1);
    event.Skip();
}

void GUIFrame::OnClose(wxCloseEvent& event) {
    // When the close cannot be vetoed, the frame is destroyed without asking about a run or
    // unsaved changes.
    if (event.CanVeto() && (panel->Running() || !ConfirmDiscard())) {
        event.Veto();
        return;
    }
    Destroy();
}

// Close goes through OnClose, so Quit asks about unsaved work as the window's close button does.
void GUIFrame::OnQuit(wxCommandEvent&) { Close(); }

void GUIFrame::OnUndo(wxCommandEvent&) {
    // Undo and Redo are ignored while a heuristic runs, as are opening, closing and Delete.
    if (!panel->Running()) panel->history.Undo();
}

void GUIFrame::OnRedo(wxCommandEvent&) {
    if (!panel->Running()) panel->history.Redo();
}

void GUIFrame::OnHeuristic(wxCommandEvent& event) {
    // The heuristic number is the id's offset from idMenuHeuristic1 plus one, so idMenuHeuristic1
    // gives 1.
    panel->RunHeuristic(event.GetId() - idMenuHeuristic1 + 1);
}

// The flag is set on the panel only, not through Change, so toggling it makes no history step.
void GUIFrame::OnLiveRouting(wxCommandEvent& event) { panel->liveRouting = event.IsChecked(); }

// The style is a setting of the graph: a step of the history, kept in the graph file.
void GUIFrame::OnOrthogonal(wxCommandEvent& event) {
    // The lambda returns whether the style changed; choosing the style the graph already has
    // returns false.
    const kelvara::RouteStyle style = event.IsChecked() ? kelvara::RouteStyle::Orthogonal : kelvara::RouteStyle::Polyline;
    panel->Change("Settings", [&] {
        if (panel->graf->settings.style == style) return false;
        panel->graf->settings.style = style;
        return true;
    });
}

// The check mark follows the graph's setting (a file opened, the dialog, undo).
void GUIFrame::OnUpdateOrthogonal(wxUpdateUIEvent& event) {
    // The check mark is re-read from the graph on each update, not kept by the menu item.
    event.Check(panel->graf->settings.style == kelvara::RouteStyle::Orthogonal);
}

// A clean history continues without asking. Yes continues only if the save succeeds, so a
// cancelled or failed save aborts the close or open. Cancel, or closing the dialog, gives false.
bool GUIFrame::ConfirmDiscard() {
    if (!panel->history.IsDirty()) return true;
    // The message dialog answers with button ids (wxID_YES), not wxMessageBox's wxYES.
    switch (ui::AskSave(this)) {
        case wxID_YES: return saveGraph();
        case wxID_NO: return true;
        default: return false;
    }
}

void GUIFrame::OnSave(wxCommandEvent&) {
    wxString path = ui::ChooseFile(this, "Select file", "*.svg", "*.*", true, panel->FileDialog1, folder());
    if (path.empty()) return;
    // No drive prefix on this platform: the chosen path is used as it is.
    panel->finishDrag();
    std::string reason;
    // The export writes the graph as it stands once the pending drag is finished. On failure the
    // reason from ExportGraph is shown and no confirmation follows.
    if (!panel->graf->ExportGraph(std::string(path.utf8_str()), &reason)) {
        ui::ShowMessage("Could not save file '" + path + "'. Error='" + wxString::FromUTF8(reason) + "'. Exiting.\n",
                        "file", this);
        return;
    }
    ui::ShowMessage(path, "Saved file", this);
}

void GUIFrame::OnSettings(wxCommandEvent&) {
    // The dialog works on a copy, so the graph's settings are touched only inside the Change call
    // below.
    kelvara::Sett copy = panel->graf->settings;
    auto* dlg = new SettingsDialog("Nastavenia", copy);
    // "Close" leaves the record as it was: only "Ok" makes a step of the history.
    panel->Change("Settings", [&] {
        panel->graf->settings = dlg->settings;
        // Values are clamped before RefitBoards uses them to resize the vertex boards.
        kelvara::ClampSettings(panel->graf->settings);
        panel->graf->RefitBoards();  // a new margin, clearance or size reaches the vertex boards
        return dlg->result == wxID_OK;
    });
    // After Change, the panel's check boxes are set from the graph's settings; the dialog is
    // destroyed only once its settings and result have been read.
    panel->SyncCheckBoxes();
    dlg->Destroy();
}

// The help file is looked for in the working directory, then beside the executable, then in
// ../share/kelvara next to it. The bare name comes back when none exists, so OnHelp reports the
// open error.
wxString FindHelpFile() {
    if (wxFileName::FileExists("Help.txt")) return "Help.txt";
    wxFileName beside(wxStandardPaths::Get().GetExecutablePath());
    beside.SetFullName("Help.txt");
    if (beside.FileExists()) return beside.GetFullPath();
    beside.AppendDir("..");
    beside.AppendDir("share");
    beside.AppendDir("kelvara");
    return beside.FileExists() ? beside.GetFullPath() : wxString("Help.txt");
}

void GUIFrame::OnHelp(wxCommandEvent&) {
    wxString path = FindHelpFile();
    FILE* f = std::fopen(path.utf8_str(), "r");
    if (!f) {
        ui::ShowMessage("The help text \"Help.txt\" could not be opened: " + wxString::FromUTF8(std::strerror(errno)) + ".",
                        "Help", nullptr);
        return;
    }
    std::string text;
    char piece[4];
    while (std::fgets(piece, sizeof piece, f)) text += piece;
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        ui::ShowMessage("The help text \"Help.txt\" could not be read.", "Help", nullptr);
        return;
    }
    // A text that is not UTF-8 comes from an older single-byte editor: read it as Windows-1250.
    wxString shown = wxString::FromUTF8(text);
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8. Only a non-empty text
    // that failed is converted again, so an empty file stays empty.
    if (shown.empty() && !text.empty()) shown = wxString(text.c_str(), wxCSConv("cp1250"));
    ui::ShowText(shown, "Help", nullptr);
}

void GUIFrame::OnAbout(wxCommandEvent&) {
    ui::ShowMessage(ui::U("Vitaje v programe Kelvara. \n\n Autori: v\xC3\xBDvojov\xC3\xBD t\xC3\xADm Kelvara\n"
                          " Kontakt: kelvara@example.org\n\n Verzia: 1.0  "),
                    "About", nullptr);
}

void GUIFrame::OnOpenGraph(wxCommandEvent&) {
    if (panel->Running() || !ConfirmDiscard()) return;
    // All graphs comes first, so it is the filter the dialog starts with. The false marks an open
    // dialog, not a save dialog.
    wxString path = ui::ChooseFile(this, "Open graph", wxEmptyString,
                                   "All graphs (*.json;*.dot;*.gv;*.graphml)|*.json;*.dot;*.gv;*.graphml|"
                                   "Graph files (*.json)|*.json|Graphviz DOT (*.dot;*.gv)|*.dot;*.gv|"
                                   "GraphML (*.graphml)|*.graphml|All files|*",
                                   false, nullptr, folder());
    if (path.empty()) return;
    OpenGraphFile(path, true);
}

// Each failed load that the user can remedy sets one option and goes round again. Warnings are
// cleared on each try, so only those of the final load are shown. The same error a second time is
// rethrown to the outer handler. A file both out of range and without positions takes three tries:
// scaled, then laid out, then loaded.
bool GUIFrame::OpenGraphFile(const wxString& path, bool undoable) {
    std::unique_ptr<kelvara::Graph> g;
    std::vector<std::string> warnings;
    kelvara::ImportOptions options;
    try {
        for (;;) {
            try {
                warnings.clear();
                g = kelvara::LoadAnyGraph(std::string(path.utf8_str()), &warnings, options);  // by the extension
                break;
            } catch (const kelvara::ImportScaleError& e) {
                // A layout beyond the coordinate range opens only scaled down, and only if the user agrees.
                if (options.fitToRange) throw;
                const wxString question = wxString::FromUTF8(e.what()) +
                                          wxString::Format("\n\nOpen it scaled by %g so that it fits?", e.factor());
                if (!ui::Ask(question, "Open graph", this)) return false;
                options.fitToRange = true;
            } catch (const kelvara::NoPositionError& e) {
                // A graph without positions opens laid out by Graphviz, if the user agrees.
                if (!options.layout.empty()) throw;
                const wxString question =
                    wxString::FromUTF8(e.what()) + "\n\nThe graph has no positions. Lay it out with Graphviz (dot)?";
                if (!ui::Ask(question, "Open graph", this)) return false;
                options.layout = "dot";
            }
        }
    } catch (const kelvara::GraphFileError& e) {
        ui::ShowMessage(wxString::FromUTF8(e.what()), "Open graph", this);  // the current graph stays as it was
        return false;
    }
    // undoable picks OpenGraph over SetGraph; every caller shown passes true.
    if (undoable) panel->OpenGraph(std::move(g));
    else panel->SetGraph(std::move(g));
    // A layout made elsewhere opens whole in the window; a view that already shows it all stays.
    if (!panel->ShowsWholeDrawing()) panel->FitToWindow(1.0f);
    // The title and recent list change only after a successful load.
    setCurrentFile(path);
    wxString text;
    for (const std::string& w : warnings) text += wxString::FromUTF8(w) + "\n";
    // E.g. edges that end at a group; many lines go to the scrollable text box.
    if (text.Freq('\n') > 12) ui::ShowText(text, "Open graph", this);
    else if (!text.empty()) ui::ShowMessage(text, "Open graph", this);
    return true;
}

void GUIFrame::OnSaveGraph(wxCommandEvent&) { saveGraph(); }

bool GUIFrame::saveGraph() {
    // A graph opened from a graph file is saved there by default; other formats get a .json beside them.
    wxString name = "graph.json";
    if (!currentFile.empty()) {
        wxFileName f(currentFile);
        f.SetExt("json");
        name = f.GetFullName();
    }
    wxString path = ui::ChooseFile(this, "Save graph", name, "Graph files (*.json)|*.json|All files|*", true, nullptr, folder());
    if (path.empty()) return false;
    std::string reason;
    panel->finishDrag();  // a drag whose release was never seen leaves its records pending
    if (!kelvara::SaveGraphFile(*panel->graf, std::string(path.utf8_str()), &reason)) {
        ui::ShowMessage("Could not save file '" + path + "': " + wxString::FromUTF8(reason), "Save graph", this);
        return false;
    }
    // Once marked as saved, ConfirmDiscard stops asking until the next change. A cancelled dialog
    // returns false, which ConfirmDiscard passes on to abort the close.
    panel->history.MarkAsSaved();
    setCurrentFile(path);
    return true;
}

// The exports ask for a file and report a failure with its reason; the graph itself is not changed.
static void exportFile(GUIFrame* frame, const wxString& title, const wxString& defaultFile, const wxString& wildcard,
                       const std::function<bool(const std::string&, std::string*)>& save) {
    wxString path = ui::ChooseFile(frame, title, defaultFile, wildcard, true, nullptr, frame->folder());
    if (path.empty()) return;
    frame->panel->finishDrag();
    std::string reason;
    if (!save(std::string(path.utf8_str()), &reason))
        ui::ShowMessage("Could not save file '" + path + "': " + wxString::FromUTF8(reason), title, frame);
}

void GUIFrame::OnExportGraphML(wxCommandEvent&) {
    exportFile(this, "Export GraphML", "graph.graphml", "GraphML (*.graphml)|*.graphml|All files|*",
               [&](const std::string& path, std::string* reason) { return kelvara::SaveGraphMLFile(*panel->graf, path, reason); });
}

// The PNG is exported at a scale of 1.0. Each lambda reaches the graph through the captured frame.
void GUIFrame::OnExportPng(wxCommandEvent&) {
    exportFile(this, "Export PNG", "graph.png", "PNG pictures (*.png)|*.png|All files|*",
               [&](const std::string& path, std::string* reason) { return kelvara::ExportPng(*panel->graf, path, 1.0, reason); });
}

void GUIFrame::OnExportPdf(wxCommandEvent&) {
    exportFile(this, "Export PDF", "graph.pdf", "PDF documents (*.pdf)|*.pdf|All files|*",
               [&](const std::string& path, std::string* reason) { return kelvara::ExportPdf(*panel->graf, path, reason); });
}

void GUIFrame::OnExportSvg(wxCommandEvent&) {
    exportFile(this, "Export SVG", "graph.svg", "SVG pictures (*.svg)|*.svg|All files|*",
               [&](const std::string& path, std::string* reason) {
                   return kelvara::ExportSvgPicture(*panel->graf, path, reason);
               });
}
