// Seams for the modal parts of the desktop program: message boxes and file choosers.
// The program uses the toolkit's dialogs; tests replace them to check texts without blocking.
#pragma once

#include <functional>
#include <wx/string.h>
#include <wx/window.h>

class wxFileDialog;

namespace ui {

using MessageFn = std::function<void(const wxString& text, const wxString& caption, wxWindow* parent)>;
// Returns the chosen path, or an empty string when the user cancels. The chooser starts in
// `folder` when one is given (the folder of the current file).
// `dialog`, when given, is a file dialog the window keeps for this command; it is shown as it is.
using ChooseFileFn = std::function<wxString(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                            const wxString& wildcard, bool save, wxFileDialog* dialog,
                                            const wxString& folder)>;

// Asks whether to save the changed graph: the answer as the message dialog gives it,
// wxID_YES (save), wxID_NO (discard) or wxID_CANCEL.
using AskSaveFn = std::function<int(wxWindow* parent)>;

// Asks a yes/no question: true for yes.
using AskFn = std::function<bool(const wxString& text, const wxString& caption, wxWindow* parent)>;

// A vertex's label and size (model units) as the vertex dialog edits them; false when cancelled.
// The dialog shows and reads the size in canvas pixels (a tenth of the model units), as the
// status bar shows positions.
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
                    bool save, wxFileDialog* dialog = nullptr, const wxString& folder = wxEmptyString);
// The size of a text box for `text`: what it needs, within most of the screen.
wxSize TextBoxSize(wxWindow* measure, const wxString& text);

// UTF-8 literal to the toolkit's string (a narrow literal would be read in the C locale).
inline wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

}  // namespace ui
