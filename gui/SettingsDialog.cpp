// Settings dialog: thirteen text boxes and seven check boxes at fixed positions, read with sscanf.
#include "SettingsDialog.h"

#include <algorithm>
#include <cstdio>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "CompactLayout.h"
#include "ui_hooks.h"

// Only "Ok" has a handler here; the Close button carries wxID_CANCEL, which the dialog's default
// handling ends with that code, leaving `result` at wxID_CANCEL.
BEGIN_EVENT_TABLE(SettingsDialog, wxDialog)
EVT_BUTTON(wxID_OK, SettingsDialog::OnOK)
END_EVENT_TABLE()

namespace {
// Integers print as plain decimals, e.g. 25 as "25".
wxString format(int v) { return wxString::Format("%i", v); }
// "%f" always shows six decimals, so a zoom factor of 1.5 appears as "1.500000".
wxString format(float v) { return wxString::Format("%f", static_cast<double>(v)); }

// The field changes only when sscanf reads a number; text such as "abc" keeps the old value. "%i"
// also takes a base from the prefix, so "0x10" gives 16 and "010" gives 8, and trailing text is
// ignored ("12px" gives 12).
void scan(const wxTextCtrl* box, int& field) {
    int v;
    if (std::sscanf(box->GetValue().utf8_str().data(), "%i", &v) == 1) field = v;
}
// "%f" accepts forms like "2.5" or "1e3"; a box that does not start with a number leaves the field
// as it was.
void scan(const wxTextCtrl* box, float& field) {
    float v;
    if (std::sscanf(box->GetValue().utf8_str().data(), "%f", &v) == 1) field = v;
}
}  // namespace

// The settings arrive by value, so the dialog edits its own copy and the caller's record stays
// untouched until it copies `settings` back.
SettingsDialog::SettingsDialog(const wxString& title, kelvara::Sett setting)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(350, 550), wxDEFAULT_DIALOG_STYLE, "dialog"),
      settings(setting) {
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    // Fixed positions: a compact font, each label and box as wide as its column and as high as
    // the gap to the row below (a label that still would not fit ends in an ellipsis).
    panel->SetFont(ui::CompactFont(GetFont()));
    // Column 150 places the second column at x 155 for labels and 160 for boxes; each label is 145
    // wide and each box 140.
    const int column = 150, labelHeight = 15, boxHeight = 25;
    auto box = [&](const char* label, wxPoint labelAt, wxPoint boxAt, const wxString& value) {
        new wxStaticText(panel, wxID_ANY, label, labelAt, wxSize(column - 5, labelHeight),
                         wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "staticText");
        return new wxTextCtrl(panel, wxID_ANY, value, boxAt, wxSize(column - 10, boxHeight), 0, wxDefaultValidator, "text");
    };
    okrajE = box("Okraj pri vrchole a zhluku", {5, 5}, {10, 20}, format(settings.okrajE));
    margin = box("Okraj pri hrane", {5, 45}, {10, 60}, format(settings.margin));
    width = box("Sirka vrchola", {5, 85}, {10, 100}, format(settings.width));
    height = box("Vyska vrchola", {5, 125}, {10, 140}, format(settings.height));
    rx = box("Zaoblenie vrchola", {5, 165}, {10, 180}, format(settings.rx));
    outmargin = box("Vzdialenost nasteniek", {5, 205}, {10, 220}, format(settings.outmargin));
    zfactor = box("Faktor zoomu", {155, 5}, {160, 20}, format(settings.zfactor));
    infinity = box("Nekonecno", {155, 45}, {160, 60}, format(settings.infinity));
    maxkol = box("Opakovanie", {155, 85}, {160, 100}, format(settings.maxkol));
    Kd = box("Konstanta dlzky hrany", {155, 125}, {160, 140}, format(settings.Kd));
    Ku = box("Konstanta pretinania hran", {155, 165}, {160, 180}, format(settings.Ku));
    Kz = box("Konstanta zlomov", {155, 205}, {160, 220}, format(settings.Kz));
    Ke = box("Konstanta porusenia okraja", {155, 245}, {160, 260}, format(settings.Ke));
    // Check boxes in the rows of the `Ke` box end before it; the others before the dialog's edge.
    auto check = [&](const char* label, int y, bool value) {
        auto* c = new wxCheckBox(panel, wxID_ANY, label, wxPoint(10, y), wxDefaultSize, 0, wxDefaultValidator, "check");
        // A check box spans y to y+20 and the Ke box spans 260 to 285. At y 250 (270 > 260, 250 <
        // 285) and y 270 it lies beside Ke and is held to 145; at y 290 the test fails and it may
        // reach 330.
        const bool besideKe = y + 20 > 260 && y < 260 + boxHeight;
        // Never wider than its best size, so short labels do not stretch.
        c->SetSize(std::min(c->GetBestSize().x, besideKe ? column - 5 : 330), 20);
        c->SetValue(value);
        return c;
    };
    farebnyExport = check("Farebny export", 250, settings.farebnyExport);
    visi = check("Zobrazenie visibility grafu", 270, settings.visi);
    ibapriama = check("Iba objekty na ceste v H2", 290, settings.ibapriama);
    maz = check("Mazanie vypisu", 310, settings.maz);
    sh1 = check("H1 v H2", 330, settings.sh1);
    okno = check("Zobrazenie okna po heuristike", 350, settings.okno);
    // Only the Orthogonal style shows as checked; ApplyFields writes Polyline for an unchecked
    // box.
    orthogonal = check("Pravouhle hrany v H3", 370, settings.style == kelvara::RouteStyle::Orthogonal);

    auto* ok = new wxButton(this, wxID_OK, "Ok", wxDefaultPosition, wxSize(50, 25), 0, wxDefaultValidator, "button");
    auto* close = new wxButton(this, wxID_CANCEL, "Close", wxDefaultPosition, wxSize(50, 25), 0, wxDefaultValidator, "button");
    auto* vertical = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 lets the panel take all height the buttons leave.
    vertical->Add(panel, 1, 0, 0);
    buttons->Add(ok, 1, 0, 0);
    buttons->Add(close, 1, wxLEFT, 5);
    vertical->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 10);
    SetSizer(vertical);
    Centre(wxBOTH);
    // ShowModal blocks here, so the constructor returns only after the dialog closes, and `result`
    // holds OnOK's wxID_OK or the cancel code.
    result = ShowModal();  // the caller copies `settings` and then disposes of the dialog
}

// Each box is parsed independently, so the order does not matter; a box that fails to parse keeps
// its earlier value.
void SettingsDialog::ApplyFields() {
    scan(okrajE, settings.okrajE);
    scan(margin, settings.margin);
    scan(Kd, settings.Kd);
    scan(Ku, settings.Ku);
    scan(Kz, settings.Kz);
    scan(width, settings.width);
    scan(height, settings.height);
    scan(rx, settings.rx);
    scan(outmargin, settings.outmargin);
    scan(maxkol, settings.maxkol);
    scan(zfactor, settings.zfactor);
    scan(Ke, settings.Ke);
    scan(infinity, settings.infinity);
    settings.farebnyExport = farebnyExport->GetValue();
    settings.visi = visi->GetValue();
    settings.ibapriama = ibapriama->GetValue();
    settings.maz = maz->GetValue();
    settings.sh1 = sh1->GetValue();
    settings.okno = okno->GetValue();
    settings.style = orthogonal->GetValue() ? kelvara::RouteStyle::Orthogonal : kelvara::RouteStyle::Polyline;
}

void SettingsDialog::OnOK(wxCommandEvent&) {
    ApplyFields();
    // Outside a modal loop EndModal cannot run, so only the return code is recorded.
    if (IsModal()) EndModal(wxID_OK);
    else SetReturnCode(wxID_OK);
}
