// UI events: an id in 1024-1049 (kept in the name-hash word), the element concerned and a
// payload per class; and the interface of everything that receives them, with the
// attachable event-handler resource.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/managed.h"
#include "engine/ui/geometry/ui_rect.h"
#include "engine/ui/property/property_values.h"

namespace zu {

// A forward declaration is enough here, as events and handlers keep plain pointers to elements.
class CZuUIElement;

// The values run without gaps, and ZuUIEventName uses the distance from kZuUIEventKey as a table
// index. An id inserted in the middle shifts those after it, so its name must go into the same
// place in kNames.
enum ZuUIEventId : uint32_t {
    kZuUIEventKey = 1024,
    kZuUIEventChar,
    kZuUIEventClick,
    kZuUIEventPointerMove,
    kZuUIEventPointerEnter,
    kZuUIEventPointerLeave,
    kZuUIEventTouchPress,
    kZuUIEventTouchMove,
    kZuUIEventTouchEnter,
    kZuUIEventTouchLeave,
    kZuUIEventFocus,
    kZuUIEventLayout,
    kZuUIEventVisibility,
    kZuUIEventButton,
    kZuUIEventRadioButton,
    kZuUIEventAlertDialogButton,
    kZuUIEventCheckbox,
    kZuUIEventPickerView,
    kZuUIEventPickerWheel,
    kZuUIEventTabBar,
    kZuUIEventTableView,
    kZuUIEventTableViewItem,
    kZuUIEventSlider,
    kZuUIEventSoftKey,
    kZuUIEventSoftKeyboard,
    kZuUIEventTextInput,
    // Move this when an id is appended. If it stays behind, the range check in ZuUIEventName
    // returns null for the new id, and the length check in ui_event.cpp still passes as long as no
    // name was added.
    kZuUIEventLast = kZuUIEventTextInput,
};

// "ZUUI_EVENT_KEY" and so on; null outside the range.
const char* ZuUIEventName(uint32_t id);

// Common part of the events. A receiver reads GetId and then casts to the class that belongs to
// that id, since the payload fields live in the derived classes. Each id has one class, so the id
// alone settles the cast.
class CZuEvent : public CZuManaged {
public:
    // Reads the inherited name word, which the constructor filled with the id, so no separate id
    // field exists.
    uint32_t GetId() const { return nameHash_; }
    // Null for key, character, click, pointer move, touch press and touch move events until
    // SetElement gives them a target.
    CZuUIElement* GetElement() const { return element_; }
    // The controller points an input event at its target before routing it.
    void SetElement(CZuUIElement* element) { element_ = element; }
    // The id holds the name word: renaming would lose it.
    uint32_t SetName(const char*) override { return nameHash_; }
    const char* GetClassName() const override { return "CZuEvent"; }

protected:
    // Protected, so an event is created through a derived class, which supplies the id matching
    // its payload.
    CZuEvent(uint32_t id, CZuUIElement* element);
    // Plain pointer without a reference: the event does not keep the element alive.
    CZuUIElement* element_;
};

// The launcher's key codes that move the focus and press widgets.
inline constexpr int32_t kZuUIKeyUp = 204, kZuUIKeyDown = 205, kZuUIKeyLeft = 206, kZuUIKeyRight = 207,
                         kZuUIKeyOk = 208;

// One class serves both press and release; pressed tells them apart.
class CZuUIEventKey : public CZuEvent {
public:
    CZuUIEventKey(int32_t k, bool p) : CZuEvent(kZuUIEventKey, nullptr), key(k), pressed(p) {}
    const char* GetClassName() const override { return "CZuUIEventKey"; }
    // The named codes run up, down, left, right from 204, while focus directions run left, right,
    // up, down from 0. Subtracting 204 therefore gives no direction: kZuUIKeyUp would become 0,
    // which is left.
    int32_t key;
    bool pressed;
};

class CZuUIEventChar : public CZuEvent {
public:
    explicit CZuUIEventChar(uint16_t c) : CZuEvent(kZuUIEventChar, nullptr), character(c) {}
    const char* GetClassName() const override { return "CZuUIEventChar"; }
    // Sixteen bits wide, so a code point above 0xFFFF does not fit into one event.
    uint16_t character;
};

// Covers press and release of a pointer button, with the position stored by value at construction.
class CZuUIEventClick : public CZuEvent {
public:
    CZuUIEventClick(int32_t b, bool p, CZuVec2 at) : CZuEvent(kZuUIEventClick, nullptr), button(b), pressed(p), position(at) {}
    const char* GetClassName() const override { return "CZuUIEventClick"; }
    int32_t button;
    bool pressed;
    CZuVec2 position;
};

class CZuUIEventPointerMove : public CZuEvent {
public:
    explicit CZuUIEventPointerMove(CZuVec2 at) : CZuEvent(kZuUIEventPointerMove, nullptr), position(at) {}
    const char* GetClassName() const override { return "CZuUIEventPointerMove"; }
    CZuVec2 position;
};

// Press and release of one touch. The position travels with the event, so a receiver needs no
// earlier move event to know where it happened.
class CZuUIEventTouchPress : public CZuEvent {
public:
    CZuUIEventTouchPress(int32_t t, bool p, CZuVec2 at) : CZuEvent(kZuUIEventTouchPress, nullptr), touch(t), pressed(p), position(at) {}
    const char* GetClassName() const override { return "CZuUIEventTouchPress"; }
    // Tells simultaneous touches apart; the move, enter and leave events carry an id of the same
    // kind.
    int32_t touch;
    bool pressed;
    CZuVec2 position;
};

class CZuUIEventTouchMove : public CZuEvent {
public:
    CZuUIEventTouchMove(int32_t t, CZuVec2 at) : CZuEvent(kZuUIEventTouchMove, nullptr), touch(t), position(at) {}
    const char* GetClassName() const override { return "CZuUIEventTouchMove"; }
    int32_t touch;
    CZuVec2 position;
};

class CZuUIEventTextInput : public CZuEvent {
public:
    // The event keeps one reference to text until it is destroyed.
    CZuUIEventTextInput(int32_t k, const CZuPropertyString& t, CZuUIElement* element)
        : CZuEvent(kZuUIEventTextInput, element), kind(k), text(t) {}
    const char* GetClassName() const override { return "CZuUIEventTextInput"; }
    int32_t kind;
    CZuPropertyString text;
};

// The sender becomes the event's element. The rectangle is stored whether shown is true or false,
// so a receiver must look at shown first.
class CZuUIEventSoftKeyboard : public CZuEvent {
public:
    CZuUIEventSoftKeyboard(CZuUIElement* sender, bool s, CZuUIRect r)
        : CZuEvent(kZuUIEventSoftKeyboard, sender), shown(s), rect(r) {}
    const char* GetClassName() const override { return "CZuUIEventSoftKeyboard"; }
    bool shown;
    CZuUIRect rect;
};

class CZuUIEventSoftKey : public CZuEvent {
public:
    // The parameters are pressed, then activate, while the fields are declared the other way
    // round. Both are bool, so swapped arguments compile without a complaint.
    CZuUIEventSoftKey(CZuUIElement* key, bool p, bool a) : CZuEvent(kZuUIEventSoftKey, key), activate(a), pressed(p) {}
    const char* GetClassName() const override { return "CZuUIEventSoftKey"; }
    bool activate;
    bool pressed;
};

class CZuUIEventPickerView : public CZuEvent {
public:
    // Column comes before row; both are int32_t, so the compiler does not catch a swap.
    CZuUIEventPickerView(CZuUIElement* sender, int32_t c, int32_t r) : CZuEvent(kZuUIEventPickerView, sender), column(c), row(r) {}
    const char* GetClassName() const override { return "CZuUIEventPickerView"; }
    int32_t column;
    int32_t row;
};

// Events that carry only the element.
#define ZU_UI_ELEMENT_EVENT(NAME, ID)                                                 \
    class NAME : public CZuEvent {                                                   \
    public:                                                                          \
        explicit NAME(CZuUIElement* element) : CZuEvent(ID, element) {}              \
        const char* GetClassName() const override { return #NAME; }                  \
    };
// Each use expands to a whole class, and GetClassName returns the first argument turned into text.
// Renaming a class here therefore changes its reported name as well.
ZU_UI_ELEMENT_EVENT(CZuUIEventPointerEnter, kZuUIEventPointerEnter)
ZU_UI_ELEMENT_EVENT(CZuUIEventPointerLeave, kZuUIEventPointerLeave)
ZU_UI_ELEMENT_EVENT(CZuUIEventLayout, kZuUIEventLayout)
ZU_UI_ELEMENT_EVENT(CZuUIEventVisibility, kZuUIEventVisibility)
ZU_UI_ELEMENT_EVENT(CZuUIEventButton, kZuUIEventButton)
#undef ZU_UI_ELEMENT_EVENT

// Events that carry the element and one value.
#define ZU_UI_VALUE_EVENT(NAME, ID, T, FIELD)                                         \
    class NAME : public CZuEvent {                                                   \
    public:                                                                          \
        NAME(CZuUIElement* element, T v) : CZuEvent(ID, element), FIELD(v) {}        \
        const char* GetClassName() const override { return #NAME; }                  \
        T FIELD;                                                                     \
    };
ZU_UI_VALUE_EVENT(CZuUIEventFocus, kZuUIEventFocus, bool, gained)
ZU_UI_VALUE_EVENT(CZuUIEventRadioButton, kZuUIEventRadioButton, bool, value)
ZU_UI_VALUE_EVENT(CZuUIEventAlertDialogButton, kZuUIEventAlertDialogButton, int32_t, button)
ZU_UI_VALUE_EVENT(CZuUIEventCheckbox, kZuUIEventCheckbox, bool, checked)
ZU_UI_VALUE_EVENT(CZuUIEventPickerWheel, kZuUIEventPickerWheel, int32_t, value)
ZU_UI_VALUE_EVENT(CZuUIEventTabBarButton, kZuUIEventTabBar, int32_t, button)
ZU_UI_VALUE_EVENT(CZuUIEventTableView, kZuUIEventTableView, int32_t, selection)
ZU_UI_VALUE_EVENT(CZuUIEventTableViewItem, kZuUIEventTableViewItem, bool, selected)
ZU_UI_VALUE_EVENT(CZuUIEventSlider, kZuUIEventSlider, int32_t, value)
#undef ZU_UI_VALUE_EVENT

// The touch's enter and leave carry the touch id before the element.
class CZuUIEventTouchEnter : public CZuEvent {
public:
    // The id comes first here, whereas the events made by the value macro take the element first.
    CZuUIEventTouchEnter(int32_t t, CZuUIElement* element) : CZuEvent(kZuUIEventTouchEnter, element), touch(t) {}
    const char* GetClassName() const override { return "CZuUIEventTouchEnter"; }
    int32_t touch;
};

class CZuUIEventTouchLeave : public CZuEvent {
public:
    CZuUIEventTouchLeave(int32_t t, CZuUIElement* element) : CZuEvent(kZuUIEventTouchLeave, element), touch(t) {}
    const char* GetClassName() const override { return "CZuUIEventTouchLeave"; }
    int32_t touch;
};

// Two chances to take an event: FilterEvent before the elements see it, HandleEvent as the event
// is delivered. Returning false from both lets it travel on.
class IZuUIEventHandler {
public:
    // Virtual, so that deleting through this interface runs the derived destructor and finds the
    // derived operator delete, which CZuUIElementEventHandler relies on.
    virtual ~IZuUIEventHandler() = default;
    // True consumes the event.
    virtual bool HandleEvent(CZuEvent* event) = 0;
    // True consumes the event before any element handles it.
    virtual bool FilterEvent(CZuEvent* event) = 0;
};

// A handler that can be attached to an element or listed in its "eventHandlers"; the base
// consumes nothing, so attaching it changes no behaviour. Derived handlers override
// HandleEvent and FilterEvent.
class CZuUIElementEventHandler : public CZuResource, public IZuDecomposable, public IZuUIEventHandler {
public:
    CZuUIElementEventHandler() = default;
    // Copying goes through Clone and CopyTo instead, which leave the copy without an element. A
    // plain member copy would keep pointing at the original's element.
    CZuUIElementEventHandler(const CZuUIElementEventHandler&) = delete;
    CZuUIElementEventHandler& operator=(const CZuUIElementEventHandler&) = delete;
    // Memory comes from ZuUIAlloc and goes back through free, so the two operators must be changed
    // together.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Untyped entry point, forwarded to the virtual overload below; the cast selects that
    // overload, so the call does not recurse. The pointer must really be a CZuEvent, as nothing
    // checks it. A derived class that declares just one HandleEvent hides the other name for calls
    // made through the derived type.
    bool HandleEvent(void* event) override { return HandleEvent(static_cast<CZuEvent*>(event)); }
    const char* GetClassName() const override { return "CZuUIElementEventHandler"; }
    void AddMenuItems(CZuMenu*) override {}

    virtual void CopyTo(CZuUIElementEventHandler* other) const;
    virtual CZuUIElementEventHandler* Clone() const;
    // Hook for derived handlers; the base keeps no active state.
    virtual void Activate(bool on) {}

    bool HandleEvent(CZuEvent*) override { return false; }
    bool FilterEvent(CZuEvent*) override { return false; }

    CZuUIElement* GetElement() const { return element_; }
    // Stores the pointer and nothing more: it neither attaches the handler to the element nor
    // detaches it from an earlier one.
    void SetElement(CZuUIElement* element) { element_ = element; }

private:
    // Not owned. Null until SetElement is called, and null again in a copy made by CopyTo.
    CZuUIElement* element_ = nullptr;
};

}  // namespace zu
