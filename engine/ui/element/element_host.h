// What the element tree asks of the view and the controller above it: the focus, the
// delegates that named signal handlers find, and synchronous event delivery. The view
// installs itself; with none, focus calls do nothing and events sent go nowhere.
#pragma once

#include <cstdint>

namespace zu {

class CZuEvent;
class CZuUIElement;
class CZuUIDelegateRegistry;

class IZuUIElementHost {
public:
    virtual ~IZuUIElementHost() = default;
    virtual CZuUIElement* GetFocusedElement() = 0;
    virtual void SetFocus(CZuUIElement* element) = 0;
    // Directions 0 left, 1 right, 2 up, 3 down.
    virtual bool MoveFocus(CZuUIElement* from, int32_t direction) = 0;
    virtual const CZuUIDelegateRegistry* DelegateRegistry() = 0;
    virtual bool SendEvent(CZuEvent* event) = 0;
    // Active and visible up to the modal root or the root.
    virtual bool IsReachable(CZuUIElement* element);
};

// element is reachable below top (null: the top of its tree): active, and visible on the
// way up until top, that one included. top itself is always reachable.
bool ZuUIIsReachableFrom(CZuUIElement* element, CZuUIElement* top);

void ZuUISetElementHost(IZuUIElementHost* host);
IZuUIElementHost* ZuUIGetElementHost();

}  // namespace zu
