// The modal dialog that edits the settings record.
#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "kelvara/settings.h"

class SettingsDialog : public wxDialog {
public:
    // Builds the dialog, runs it modally and returns when it has been closed; `settings` holds the result.
    SettingsDialog(const wxString& title, kelvara::Sett setting);

    kelvara::Sett settings;
    int result = wxID_CANCEL;  // wxID_OK when the user closed the dialog with "Ok"
    wxTextCtrl *okrajE, *margin, *Kd, *Ku, *Kz, *width, *height, *rx, *outmargin, *maxkol, *zfactor, *Ke, *infinity;
    wxCheckBox *farebnyExport, *visi, *ibapriama, *maz, *sh1, *okno, *orthogonal;

    void OnOK(wxCommandEvent& event);
    // Reads every box into `settings` as "Ok" does (sscanf with "%i" or "%f").
    void ApplyFields();

private:
    DECLARE_EVENT_TABLE()
};
