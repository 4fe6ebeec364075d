// Default message boxes and file choosers, replaceable by tests.
#include "ui_hooks.h"

#include <wx/filedlg.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ui {

MessageFn& messageHook() {
    static MessageFn fn = [](const wxString& text, const wxString& caption, wxWindow* parent) {
        wxMessageBox(text, caption, wxOK | wxICON_INFORMATION | (parent ? 0 : wxCENTRE), parent);
    };
    return fn;
}

ChooseFileFn& chooseFileHook() {
    static ChooseFileFn fn = [](wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, bool save, wxFileDialog* dialog) {
        if (dialog) return dialog->ShowModal() == wxID_OK ? dialog->GetPath() : wxString();
        wxFileDialog dlg(parent, message, wxEmptyString, defaultFile, wildcard,
                         save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
        return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
    };
    return fn;
}

AskSaveFn& askSaveHook() {
    static AskSaveFn fn = [](wxWindow* parent) {
        wxMessageDialog dlg(parent, "The graph has changed. Save the changes?", "Kelvara",
                            wxYES_NO | wxCANCEL | wxICON_QUESTION);
        dlg.SetYesNoCancelLabels("&Save", "&Discard", "&Cancel");
        return dlg.ShowModal();
    };
    return fn;
}

AskFn& askHook() {
    static AskFn fn = [](const wxString& text, const wxString& caption, wxWindow* parent) {
        return wxMessageBox(text, caption, wxYES_NO | wxICON_QUESTION | (parent ? 0 : wxCENTRE), parent) == wxYES;
    };
    return fn;
}

MessageFn& textHook() {
    static MessageFn fn = [](const wxString& text, const wxString& caption, wxWindow* parent) {
        wxDialog dlg(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(560, 420),
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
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
        wxTextCtrl* width = field("\xC5\xA0\xC3\xADrka", wxString::Format("%i", f.width));
        wxTextCtrl* height = field("V\xC3\xBD\xC5\xA1ka", wxString::Format("%i", f.height));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
        sizer->Add(dlg.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        dlg.SetSizerAndFit(sizer);
        label->SetFocus();
        if (dlg.ShowModal() != wxID_OK) return false;
        long w = 0, h = 0;
        f.label = label->GetValue();
        // A size that is not a whole number from 1 to the coordinate range keeps the old one.
        if (width->GetValue().ToLong(&w) && w >= 1 && w <= 10000000) f.width = static_cast<int>(w);
        if (height->GetValue().ToLong(&h) && h >= 1 && h <= 10000000) f.height = static_cast<int>(h);
        return true;
    };
    return fn;
}

bool EditVertex(wxWindow* parent, VertexFields& fields) { return editVertexHook()(parent, fields); }

void ShowMessage(const wxString& text, const wxString& caption, wxWindow* parent) { messageHook()(text, caption, parent); }
void ShowText(const wxString& text, const wxString& caption, wxWindow* parent) { textHook()(text, caption, parent); }
int AskSave(wxWindow* parent) { return askSaveHook()(parent); }
bool Ask(const wxString& text, const wxString& caption, wxWindow* parent) { return askHook()(text, caption, parent); }

wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile, const wxString& wildcard,
                    bool save, wxFileDialog* dialog) {
    return chooseFileHook()(parent, message, defaultFile, wildcard, save, dialog);
}

}  // namespace ui
