// The window shown while a long heuristic run works: edges routed so far and a cancel button.
#pragma once

#include <functional>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

class RunProgress : public wxDialog {
public:
    RunProgress(wxWindow* parent, const wxString& runName);
    void Update(size_t routed, size_t total);
    bool cancelled() const { return cancelled_; }
    // Told at once when the user cancels, so the run hears the stop at its next question.
    std::function<void()> onCancel;

    wxStaticText* text = nullptr;
    wxGauge* gauge = nullptr;
    wxButton* cancel = nullptr;

    // Called once the window is shown (tests act as the user here).
    static std::function<void(RunProgress&)>& shownHook();

private:
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    bool cancelled_ = false;
};
