// One undoable change of the graph, kept as the whole graph on the other side of the change.
#pragma once

#include <memory>
#include <wx/cmdproc.h>

#include "kelvara/graph.h"

class NewPanel;

class GraphStep : public wxCommand {
public:
    // `other` is the graph as it was before the change, which the panel has already made.
    // With `keepView` the mode, zoom, offsets and display switches stay as the user has them
    // when the step is undone or redone; without it (a graph opened from a file) they go too.
    GraphStep(NewPanel* panel, const wxString& name, std::unique_ptr<kelvara::Graph> other, bool keepView = true);
    bool Do() override;
    bool Undo() override;

private:
    NewPanel* panel_;
    std::unique_ptr<kelvara::Graph> other_;
    bool keepView_;
    bool made_ = true;  // the first Do finds the change already made
};
