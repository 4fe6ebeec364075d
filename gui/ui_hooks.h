// Seams for the modal parts of the desktop program: message boxes and file choosers.
// The program uses the toolkit's dialogs; tests replace them to check texts without blocking.
#pragma once

#include <functional>
#include <wx/string.h>
#include <wx/window.h>

class wxFileDialog;

namespace ui {

using MessageFn = std::function<void(const wxString& text, const wxString& caption, wxWindow* parent)>;
// Returns the chosen path, or an empty string when the user cancels.
// `dialog`, when given, is a file dialog the window keeps for this command; it is shown as it is.
using ChooseFileFn = std::function<wxString(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                            const wxString& wildcard, bool save, wxFileDialog* dialog)>;

// Asks whether to save the changed graph: wxYES (save), wxNO (discard) or wxCANCEL.
using AskSaveFn = std::function<int(wxWindow* parent)>;

// Asks a yes/no question: true for yes.
using AskFn = std::function<bool(const wxString& text, const wxString& caption, wxWindow* parent)>;

// A vertex's label and size (model units) as the vertex dialog edits them; false when cancelled.
struct VertexFields {
    wxString label;
    int width = 0, height = 0;
};
using EditVertexFn = std::function<bool(wxWindow* parent, VertexFields& fields)>;

MessageFn& messageHook();
EditVertexFn& editVertexHook();
ChooseFileFn& chooseFileHook();
AskSaveFn& askSaveHook();
AskFn& askHook();
// A long text with its own line breaks, shown in a scrollable read-only box.
MessageFn& textHook();

void ShowMessage(const wxString& text, const wxString& caption, wxWindow* parent);
void ShowText(const wxString& text, const wxString& caption, wxWindow* parent);
int AskSave(wxWindow* parent);
bool Ask(const wxString& text, const wxString& caption, wxWindow* parent);
bool EditVertex(wxWindow* parent, VertexFields& fields);
wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile, const wxString& wildcard,
                    bool save, wxFileDialog* dialog = nullptr);

// UTF-8 literal to the toolkit's string (a narrow literal would be read in the C locale).
inline wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

}  // namespace ui
