// The base of every game screen, dialog and overlay: a UI element with a screen lifecycle
// (loaded once in the first render pass after it was added, told when it appears), the back
// key, and the pictures it takes from the shared texture cache.
#pragma once

#include <vector>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/scroll/ui_scrollable_view.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuEvent;
class CZuUIEventClick;
}  // namespace zu

namespace wymr {

class CUIController : public zu::CZuUIElement, public CTextureMngr {
public:
    CUIController();
    ~CUIController() override;

    void RenderContents(zu::ZuUIRenderContext* context) override;
    bool ContainsPoint(zu::CZuVec2) const override { return true; }
    bool FilterEvent(zu::CZuEvent* event) override;

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void addSubview(CUIController* child);
    virtual void replaceScreen(CUIController*, int, CUIController*) {}
    virtual void removeFromSuperview();
    virtual bool onBackPressed();
    virtual void rememberPress(const zu::CZuUIEventClick& event);
    virtual bool isController() const { return true; }
    // The screen kind whose side bands show while this screen is current; below 0 the kind
    // the root switched to decides (the readers choose theirs by what they read).
    virtual int bandKind() const { return -1; }

    // Any element as a plain child.
    void addElement(zu::CZuUIElement* element) { AddChild(element); }

    zu::CZuUIElement* contentElement;
    std::vector<CUIController*> pendingSubviews;
    CUIController* parentController = nullptr;
    bool viewLoaded = false;
    bool alive = true;
};

// The group the screens look their layout templates and styles up in.
const char* resGroupName();
// A texture resource of that group by name; null when the group or the texture is missing.
zu::CZuTexture* screenGroupTexture(const char* name);
// A thin bar under the content at y; once per parent. y moves on by the bar's height.
void addBottomBar(CUIController* controller, int& y, zu::CZuUIElement* parent);
// The element's minimum, maximum and current size all set to size. A layout pass keeps an
// element that no layout places within its current size, so that limits alone never let it
// grow (a text sized to its lines, the holder a scroll view scrolls over).
void setFixedSize(zu::CZuUIElement* element, zu::CZuVec2 size);

class CCommonScrollView : public zu::CZuUIScrollableView {
public:
    const char* GetClassName() const override { return "CCommonScrollView"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;
    static zu::CZuManaged* Create();
};

// Buttons 3 and 4 of a pointer wheel scroll by 18 a notch; false always.
bool ScrollByWheel(zu::CZuUIScrollableView* view, const zu::CZuUIEventClick& event);

}  // namespace wymr
