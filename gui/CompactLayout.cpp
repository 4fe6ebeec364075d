// Compact font and check boxes with their label beside them, for the fixed layouts.
#include "CompactLayout.h"

namespace ui {

// Only the pixel height is set (a width of 0 leaves it to the font), so the family, weight and
// style of base are kept.
wxFont CompactFont(const wxFont& base) {
    wxFont f = base;
    f.SetPixelSize(wxSize(0, 10));
    return f;
}

wxCheckBox* LabelledCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, wxPoint at, int right,
                             const wxString& name, wxStaticText** text) {
    auto* box = new wxCheckBox(parent, id, wxEmptyString, at, wxDefaultSize, 0, wxDefaultValidator, name);
    const wxSize boxSize = box->GetBestSize();
    box->SetSize(boxSize);
    box->SetToolTip(label);
    const int x = at.x + boxSize.x + 1;
    // The text starts one pixel after the box and is centred on it: a 16-pixel box with 12-pixel
    // text puts the text 2 pixels below at.y.
    const int h = parent->GetTextExtent(label).y;  // centred on the box
    auto* t = new wxStaticText(parent, wxID_ANY, label, wxPoint(x, at.y + (boxSize.y - h) / 2), wxSize(right - 1 - x, h),
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    // The handler toggles the box first, then sends a check box event from the box itself with the
    // new state in SetInt, so handlers bound to the box run as on a real click.
    t->Bind(wxEVT_LEFT_DOWN, [box](wxMouseEvent&) {
        box->SetValue(!box->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(box->GetValue());
        box->ProcessWindowEvent(e);
    });
    if (text) *text = t;
    return box;
}

}  // namespace ui
