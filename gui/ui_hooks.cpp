// Default message boxes and file choosers, replaceable by tests.
#include "ui_hooks.h"

#include <algorithm>
#include <cmath>

#include <wx/filedlg.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ui {

// Each hook is a function-local static, built on first call and returned by reference, so a test
// can assign a replacement in place of the toolkit dialog it holds.
MessageFn& messageHook() {
    static MessageFn fn = [](const wxString& text, const wxString& caption, wxWindow* parent) {
        // With no parent the box is centred on the screen; with one, wxCENTRE is left out.
        wxMessageBox(text, caption, wxOK | wxICON_INFORMATION | (parent ? 0 : wxCENTRE), parent);
    };
    return fn;
}

ChooseFileFn& chooseFileHook() {
    static ChooseFileFn fn = [](wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, bool save, wxFileDialog* dialog, const wxString& folder) {
        // A kept dialog is shown as it is, with only its folder set when one is given; message,
        // default file, wildcard and save are not applied to it.
        if (dialog) {
            if (!folder.empty()) dialog->SetDirectory(folder);
            return dialog->ShowModal() == wxID_OK ? dialog->GetPath() : wxString();
        }
        // Saving asks before overwriting an existing file, and opening accepts only a file that
        // exists; a cancel gives an empty string either way.
        wxFileDialog dlg(parent, message, folder, defaultFile, wildcard,
                         save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
        return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
    };
    return fn;
}

AskSaveFn& askSaveHook() {
    static AskSaveFn fn = [](wxWindow* parent) {
        wxMessageDialog dlg(parent, "The graph has changed. Save the changes?", "Kelvara",
                            wxYES_NO | wxCANCEL | wxICON_QUESTION);
        // Only the button texts change: the result is still wxID_YES, wxID_NO or wxID_CANCEL, as
        // callers expect.
        dlg.SetYesNoCancelLabels("&Save", "&Discard", "&Cancel");
        return dlg.ShowModal();
    };
    return fn;
}

AskFn& askHook() {
    static AskFn fn = [](const wxString& text, const wxString& caption, wxWindow* parent) {
        // Only a yes answer gives true.
        return wxMessageBox(text, caption, wxYES_NO | wxICON_QUESTION | (parent ? 0 : wxCENTRE), parent) == wxYES;
    };
    return fn;
}

wxSize TextBoxSize(wxWindow* measure, const wxString& text) {
    // The widest line and the number of lines, measured on a bounded sample: a long log is
    // scrolled, not measured whole.
    int lines = 0, widest = 0;
    size_t start = 0;
    const wxSize one = measure->GetTextExtent("M");
    // At most 200 lines, and 300 characters of each, are measured. `start <= length` counts a
    // trailing newline as an empty last line: for "ab\n" it measures "ab", then the empty line at
    // start 3, so lines is 2.
    while (start <= text.length() && lines < 200) {
        size_t end = text.find('\n', start);
        if (end == wxString::npos) end = text.length();
        const size_t len = std::min<size_t>(end - start, 300);
        widest = std::max(widest, measure->GetTextExtent(text.substr(start, len)).x);
        ++lines;
        start = end + 1;
    }
    // A window found on no display is measured against display 0.
    const int d = wxDisplay::GetFromWindow(measure);
    const wxRect screen = wxDisplay(d == wxNOT_FOUND ? 0u : static_cast<unsigned>(d)).GetClientArea();
    // Room for the frame, the margins, the scroll bars and the OK button.
    const int w = std::clamp(widest + 3 * one.x + 60, 360, std::max(360, screen.width * 9 / 10));
    // With 10 lines and an 'M' 15 high: 150 + 45 + 110 = 305, held between 200 and nine tenths of
    // the screen height.
    const int h = std::clamp(lines * one.y + 3 * one.y + 110, 200, std::max(200, screen.height * 9 / 10));
    return wxSize(w, h);
}

MessageFn& textHook() {
    static MessageFn fn = [](const wxString& text, const wxString& caption, wxWindow* parent) {
        wxDialog dlg(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        // The size is set before the controls are added and never refitted, so the measured size
        // holds; wxTE_DONTWRAP leaves long lines to the horizontal scroll bar.
        dlg.SetSize(TextBoxSize(&dlg, text));
        auto* box = new wxTextCtrl(&dlg, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(box, 1, wxEXPAND | wxALL, 8);
        sizer->Add(new wxButton(&dlg, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        dlg.SetSizer(sizer);
        dlg.Centre();
        dlg.ShowModal();
    };
    return fn;
}

EditVertexFn& editVertexHook() {
    static EditVertexFn fn = [](wxWindow* parent, VertexFields& f) {
        wxDialog dlg(parent, wxID_ANY, U("Vrchol"));
        auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
        auto field = [&](const char* label, const wxString& value) {
            grid->Add(new wxStaticText(&dlg, wxID_ANY, U(label)), 0, wxALIGN_CENTER_VERTICAL);
            auto* box = new wxTextCtrl(&dlg, wxID_ANY, value, wxDefaultPosition, wxSize(220, -1));
            grid->Add(box, 1, wxEXPAND);
            return box;
        };
        wxTextCtrl* label = field("Popis", f.label);
        // Sizes in canvas pixels, as the status bar counts: a tenth of the model units.
        auto pixels = [](int units) { return wxString::FromCDouble(units / 10.0); };
        wxTextCtrl* width = field("\xC5\xA0\xC3\xADrka (px)", pixels(f.width));
        wxTextCtrl* height = field("V\xC3\xBD\xC5\xA1ka (px)", pixels(f.height));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
        sizer->Add(dlg.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        dlg.SetSizerAndFit(sizer);
        label->SetFocus();
        // On cancel `f` is left untouched, label included.
        if (dlg.ShowModal() != wxID_OK) return false;
        f.label = label->GetValue();
        // A size that is not a number of pixels from 0.1 to the coordinate range keeps the old one.
        auto units = [](const wxTextCtrl* box, int& out) {
            double px = 0;
            // Surrounding blanks are stripped first; text that does not parse, or a value outside
            // 0.1 to 1000000 pixels, NaN included, leaves the old size.
            if (!box->GetValue().Strip(wxString::both).ToCDouble(&px) || !(px >= 0.1 && px <= 1000000)) return;
            // Rounded to the nearest model unit: 12.34 pixels become 123 units.
            out = static_cast<int>(std::lround(px * 10));
        };
        units(width, f.width);
        units(height, f.height);
        return true;
    };
    return fn;
}

// Each wrapper looks up its hook on every call, so a replacement assigned at any time takes effect
// for the next call.
bool EditVertex(wxWindow* parent, VertexFields& fields) { return editVertexHook()(parent, fields); }

void ShowMessage(const wxString& text, const wxString& caption, wxWindow* parent) { messageHook()(text, caption, parent); }
void ShowText(const wxString& text, const wxString& caption, wxWindow* parent) { textHook()(text, caption, parent); }
int AskSave(wxWindow* parent) { return askSaveHook()(parent); }
bool Ask(const wxString& text, const wxString& caption, wxWindow* parent) { return askHook()(text, caption, parent); }

wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile, const wxString& wildcard,
                    bool save, wxFileDialog* dialog, const wxString& folder) {
    return chooseFileHook()(parent, message, defaultFile, wildcard, save, dialog, folder);
}

}  // namespace ui
