// Default message boxes and file choosers, replaceable by tests.
#include "ui_hooks.h"

#include <wx/filedlg.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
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

void ShowMessage(const wxString& text, const wxString& caption, wxWindow* parent) { messageHook()(text, caption, parent); }
void ShowText(const wxString& text, const wxString& caption, wxWindow* parent) { textHook()(text, caption, parent); }
int AskSave(wxWindow* parent) { return askSaveHook()(parent); }

wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile, const wxString& wildcard,
                    bool save, wxFileDialog* dialog) {
    return chooseFileHook()(parent, message, defaultFile, wildcard, save, dialog);
}

}  // namespace ui
