// The receiver of two label events that layouts name under "CCommandHandler": both do
// nothing, so that a layout naming them finds a delegate.
#pragma once

namespace zu {
class CZuUIElement;
class CZuUIView;
}  // namespace zu

namespace wymr {

class CCommandHandler {
public:
    // Registers both handlers with the view.
    explicit CCommandHandler(zu::CZuUIView* view);
    // Removes them again while a view exists (the view's end deletes them otherwise).
    ~CCommandHandler();
    CCommandHandler(const CCommandHandler&) = delete;
    CCommandHandler& operator=(const CCommandHandler&) = delete;

    void CompleteLabelCaption(zu::CZuUIElement*) {}
    void UpdateLabelCaption(zu::CZuUIElement*) {}
};

}  // namespace wymr
