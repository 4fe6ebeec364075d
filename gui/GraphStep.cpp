// Undo and redo by exchanging the panel's graph with the one kept in the step.
#include "GraphStep.h"

#include "NewPanel.h"

GraphStep::GraphStep(NewPanel* panel, const wxString& name, std::unique_ptr<kelvara::Graph> other, bool keepView)
    : wxCommand(true, name), panel_(panel), other_(std::move(other)), keepView_(keepView) {}

bool GraphStep::Do() {
    if (made_) {
        made_ = false;
        return true;
    }
    panel_->ExchangeGraph(other_, keepView_);
    return true;
}

bool GraphStep::Undo() {
    panel_->ExchangeGraph(other_, keepView_);
    return true;
}
