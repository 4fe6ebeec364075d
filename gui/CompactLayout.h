// Fixed-position layouts on desktops whose default font is wider than the one they were drawn for.
#pragma once

#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/stattext.h>

namespace ui {

// The compact font of the canvas controls and the settings dialog: 10 pixels high whatever the
// screen's resolution, since the positions around it are in pixels.
wxFont CompactFont(const wxFont& base);

// A check box at `at` whose label is a text beside the box, ending before `right` (the x of the
// next control): the toolkit's own label keeps a gap after the box that the row has no room for.
// A click on the text toggles the box as a click on the box does; the text is clipped with an
// ellipsis if it still would not fit.
wxCheckBox* LabelledCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, wxPoint at, int right,
                             const wxString& name, wxStaticText** text);

}  // namespace ui
