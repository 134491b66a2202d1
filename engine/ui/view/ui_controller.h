// Turns input into UI events and routes every event through the element tree: global
// filters, then the element filters from the root down to the target, then the handlers
// from the target up, then the global handlers. Input is queued and delivered by Update in
// arrival order; targets are held by tracked references, so a handler that destroys an
// element ends the walk instead of touching freed memory.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/zu_array.h"
#include "engine/ui/geometry/ui_element_ref.h"

namespace zu {

class CZuEvent;
class CZuUIElement;
class IZuUIEventHandler;

class CZuUIController {
public:
    CZuUIController();
    CZuUIController(const CZuUIController&) = delete;
    CZuUIController& operator=(const CZuUIController&) = delete;
    virtual ~CZuUIController();

    virtual void Update();
    // Takes ownership of the event; delivered by the next Update.
    virtual void QueueEvent(CZuUIElement* target, CZuEvent* event);
    virtual bool SendEvent(CZuUIElement* target, CZuEvent* event);
    virtual bool FilterEventGlobal(CZuEvent* event);
    virtual bool HandleEventGlobal(CZuEvent* event);

    void AddEventHandler(IZuUIEventHandler* handler);
    void RemoveEventHandler(IZuUIEventHandler* handler);
    // Switches the launcher's character input; answers whether it is now as asked.
    bool SetCharInputEnabled(bool on);
    bool IsCharInputEnabled() const { return charInputOn_; }
    void SetPressedElement(CZuUIElement* element) { pressed_ = element; }
    bool IsPressedElement(const CZuUIElement* element) const { return element && pressed_ == element; }
    CZuUIElement* GetHover() const { return hover_.Get(); }
    CZuUIElement* GetPointerTarget() const { return pointerTarget_.Get(); }
    uint32_t QueuedCount() const { return queue_.Size(); }
    // The element holding a touch, or null when the touch is not tracked.
    CZuUIElement* GetTouchElement(int32_t touch) const;
    uint32_t TouchCount() const { return touches_.Size(); }

    static CZuUIController* Get();

private:
    struct Queued {
        CZuEvent* event;
        CZuUIElementRef* target;
    };
    struct Touch {
        int32_t id;
        CZuVec2 pos;
        CZuUIElementRef* element;
    };
    CZuUIElement* ChooseTarget(CZuEvent* event);
    void PointerOver(CZuUIElement* e, CZuVec2 p);
    void TouchOver(int32_t touch, CZuVec2 p, CZuUIElement* e);
    int32_t FindTouch(int32_t touch) const;
    // Tracks e for the touch at p, or forgets the touch when e is null.
    void SetTouch(int32_t touch, CZuVec2 p, CZuUIElement* e);
    template <typename F>
    bool ForEachGlobal(F f);

    CZuArray<Queued> queue_;
    CZuArray<IZuUIEventHandler*> globalHandlers_;
    CZuArray<Touch> touches_;
    int32_t handlerCursor_ = -1;  // index of the global handler running, kept valid over removals
    CZuVec2 pointerPos_{-1, -1};
    CZuUIElementRef hover_;
    CZuUIElementRef pointerTarget_;
    CZuUIElementRef pressed_;
    bool charInputOn_ = false;
};

// Where a launcher position (surface pixels) lies on the rotated screen.
CZuVec2 ZuUIMapDevicePosition(int32_t x, int32_t y);

}  // namespace zu
