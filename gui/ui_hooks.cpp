// Default message boxes and file choosers, replaceable by tests.
#include "ui_hooks.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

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

void ShowMessage(const wxString& text, const wxString& caption, wxWindow* parent) { messageHook()(text, caption, parent); }

wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile, const wxString& wildcard,
                    bool save, wxFileDialog* dialog) {
    return chooseFileHook()(parent, message, defaultFile, wildcard, save, dialog);
}

}  // namespace ui
