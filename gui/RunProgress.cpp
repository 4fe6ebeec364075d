// Progress window of a heuristic run: "Zrušiť", Escape and the close box all cancel the run.
#include "RunProgress.h"

#include <wx/sizer.h>

#include "ui_hooks.h"

RunProgress::RunProgress(wxWindow* parent, const wxString& runName)
    : wxDialog(parent, wxID_ANY, runName, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX) {
    text = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    gauge = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxSize(260, -1));
    cancel = new wxButton(this, wxID_CANCEL, ui::U("Zru\xC5\xA1i\xC5\xA5"));  // Escape presses it
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 10);
    sizer->Add(gauge, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(cancel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    SetSizerAndFit(sizer);
    Update(0, 0);
    Bind(wxEVT_BUTTON, &RunProgress::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &RunProgress::OnClose, this);
    CentreOnParent();
}

void RunProgress::Update(size_t routed, size_t total) {
    if (cancelled_) return;  // keeps saying that it stops
    text->SetLabel(wxString::Format(ui::U("Smerovan\xC3\xA9 hrany: %zu z %zu"), routed, total));
    gauge->SetRange(static_cast<int>(total > 0 ? total : 1));
    gauge->SetValue(static_cast<int>(routed <= total ? routed : total));
}

void RunProgress::OnCancel(wxCommandEvent&) {
    if (!cancelled_ && onCancel) onCancel();
    cancelled_ = true;
    cancel->Disable();
    text->SetLabel(ui::U("Zastavuje sa\xE2\x80\xA6"));
}

void RunProgress::OnClose(wxCloseEvent&) {
    wxCommandEvent none;
    OnCancel(none);  // the run owns the window and destroys it when the worker has stopped
}

std::function<void(RunProgress&)>& RunProgress::shownHook() {
    static std::function<void(RunProgress&)> hook;
    return hook;
}
