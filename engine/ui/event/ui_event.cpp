/*
 * Maps event ids to their names and builds the common part of an event, whose id ends up in the
 * word that otherwise holds the name hash. It also gives the attachable handler its allocation and
 * copying. A name lookup needs kNames to stay in the order of ZuUIEventId: id 1026 reads entry 2,
 * "ZUUI_EVENT_CLICK".
 */
#include "engine/ui/event/ui_event.h"

#include <cstdlib>

#include "engine/ui/ui_objects.h"

namespace zu {

namespace {
constexpr const char* kNames[] = {
    "ZUUI_EVENT_KEY",          "ZUUI_EVENT_CHAR",           "ZUUI_EVENT_CLICK",
    "ZUUI_EVENT_POINTER_MOVE", "ZUUI_EVENT_POINTER_ENTER",  "ZUUI_EVENT_POINTER_LEAVE",
    "ZUUI_EVENT_TOUCH_PRESS",  "ZUUI_EVENT_TOUCH_MOVE",     "ZUUI_EVENT_TOUCH_ENTER",
    "ZUUI_EVENT_TOUCH_LEAVE",  "ZUUI_EVENT_FOCUS",          "ZUUI_EVENT_LAYOUT",
    "ZUUI_EVENT_VISIBILITY",   "ZUUI_EVENT_BUTTON",         "ZUUI_EVENT_RADIO_BUTTON",
    "ZUUI_EVENT_ALERT_DIALOG_BUTTON", "ZUUI_EVENT_CHECKBOX", "ZUUI_EVENT_PICKER_VIEW",
    "ZUUI_EVENT_PICKER_WHEEL", "ZUUI_EVENT_TABBAR",         "ZUUI_EVENT_TABLE_VIEW",
    "ZUUI_EVENT_TABLE_VIEW_ITEM", "ZUUI_EVENT_SLIDER",      "ZUUI_EVENT_SOFTKEY",
    "ZUUI_EVENT_SOFTKEYBOARD", "ZUUI_EVENT_TEXT_INPUT",
};
// Checks the length, 1049 - 1024 + 1 = 26, but not the order of the names.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kZuUIEventLast - kZuUIEventKey + 1);
}  // namespace

const char* ZuUIEventName(uint32_t id) {
    return id >= kZuUIEventKey && id <= kZuUIEventLast ? kNames[id - kZuUIEventKey] : nullptr;
}

// The base SetName is called by its qualified name because CZuEvent's own override stores nothing.
CZuEvent::CZuEvent(uint32_t id, CZuUIElement* element) : element_(element) {
    // Named by its id name first; the id then takes the name word.
    CZuManaged::SetName(ZuUIEventName(id));
    nameHash_ = id;
}

void* CZuUIElementEventHandler::operator new(size_t size) { return ZuUIAlloc(size); }
void CZuUIElementEventHandler::operator delete(void* p) { free(p); }

// The copy starts detached. A derived handler with fields of its own must extend CopyTo to have
// them copied too.
void CZuUIElementEventHandler::CopyTo(CZuUIElementEventHandler* other) const {
    other->CZuManaged::SetName("");
    other->SetNameHash(nameHash_);
    other->element_ = nullptr;
}

CZuUIElementEventHandler* CZuUIElementEventHandler::Clone() const { return ZuUICloneByClass(*this); }

}  // namespace zu
