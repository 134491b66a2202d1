/*
 * Queues launcher input as events and delivers them in Update. The callbacks find the controller
 * through one file-level pointer, convert positions to screen space and queue without a target;
 * the target is picked at delivery, when the hover, pointer and touch records are also brought up
 * to date. SendEvent then offers the event to filters and handlers until one takes it. Once the
 * queue is done, Update tests the last pointer and touch positions again, so elements that moved
 * under a resting pointer still get enter and leave events.
 */
#include "engine/ui/view/ui_controller.h"

#include "api/k7q_pointer.h"
#include "api/k7q_surface.h"
#include "engine/core/api.h"
#include "engine/gx/core/gx_context.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/view/ui_view.h"

namespace zu {

namespace {
CZuUIController* g_controller = nullptr;
bool g_multiTouch = false;       // the pointer reported multi-touch when the controller was made
bool g_primaryPressed = false;  // button 0 is down

// The launcher's callbacks run during the yield: they only queue, with no target.
int Queue(CZuEvent* event) {
    if (g_controller) {
        g_controller->QueueEvent(nullptr, event);
    } else {
        delete event;
    }
    return 0;
}

int OnKey(void* data, void*) {
    auto* r = static_cast<const int32_t*>(data);
    return r ? Queue(new CZuUIEventKey(r[0], r[1] != 0)) : 0;
}

int OnCharacter(void* data, void*) {
    return data ? Queue(new CZuUIEventChar(*static_cast<const uint16_t*>(data))) : 0;
}

// Without multi-touch, touch 0 follows the primary button.
int OnButton(void* data, void*) {
    auto* r = static_cast<const int32_t*>(data);
    if (!r) return 0;
    CZuVec2 p = ZuUIMapDevicePosition(r[2], r[3]);
    bool pressed = r[1] != 0;
    // The click is queued ahead of the touch made from it, so it is delivered first.
    // g_primaryPressed lets OnMotion make touch moves only while button 0 is held.
    Queue(new CZuUIEventClick(r[0], pressed, p));
    if (r[0] == 0) {
        g_primaryPressed = pressed;
        if (!g_multiTouch) Queue(new CZuUIEventTouchPress(0, pressed, p));
    }
    return 0;
}

int OnMotion(void* data, void*) {
    auto* r = static_cast<const int32_t*>(data);
    if (!r) return 0;
    CZuVec2 p = ZuUIMapDevicePosition(r[0], r[1]);
    Queue(new CZuUIEventPointerMove(p));
    if (!g_multiTouch && g_primaryPressed) Queue(new CZuUIEventTouchMove(0, p));
    return 0;
}

int OnTouch(void* data, void*) {
    auto* r = static_cast<const int32_t*>(data);
    return r ? Queue(new CZuUIEventTouchPress(r[0], r[1] != 0, ZuUIMapDevicePosition(r[2], r[3]))) : 0;
}

int OnTouchMove(void* data, void*) {
    auto* r = static_cast<const int32_t*>(data);
    return r ? Queue(new CZuUIEventTouchMove(r[0], ZuUIMapDevicePosition(r[1], r[2]))) : 0;
}

template <typename F>
const void* Fn(F f) {
    return reinterpret_cast<const void*>(f);
}
}  // namespace

CZuVec2 ZuUIMapDevicePosition(int32_t x, int32_t y) {
    if (!g_zuGx) return {x, y};
    // Quarter turns between screen and device. The % operator keeps the sign, so rotation 0 with
    // device rotation 1 gives -1, and adding 4 before the second % makes it 3. On an 800 by 480
    // screen the device point (10, 20) maps to (20, 470) for one turn, (790, 460) for two and
    // (780, 10) for three.
    int32_t r = ((g_zuGx->rotation - api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_ROTATION)) % 4 + 4) % 4;
    int32_t w = g_zuGx->screenWidth, h = g_zuGx->screenHeight;
    switch (r) {
        case 1: return {y, h - x};
        case 2: return {w - x, h - y};
        case 3: return {w - y, x};
        default: return {x, y};
    }
}

CZuUIController* CZuUIController::Get() { return g_controller; }

CZuUIController::CZuUIController() {
    g_controller = this;
    queue_.Reserve(32);
    touches_.Reserve(8);
    g_multiTouch = api::k7qPointerGetInt(K7Q_POINTER_MULTI_TOUCH) == 1;
    g_primaryPressed = false;
    api::k7qKeyboardRegister(0, Fn(&OnKey), nullptr);
    api::k7qPointerRegister(K7Q_POINTER_CALLBACK_BUTTON, Fn(&OnButton), nullptr);
    api::k7qPointerRegister(K7Q_POINTER_CALLBACK_MOTION, Fn(&OnMotion), nullptr);
    if (g_multiTouch) {
        api::k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH, Fn(&OnTouch), nullptr);
        api::k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION, Fn(&OnTouchMove), nullptr);
    }
}

CZuUIController::~CZuUIController() {
    if (g_multiTouch) {
        api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION, Fn(&OnTouchMove));
        api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_TOUCH, Fn(&OnTouch));
    }
    api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_MOTION, Fn(&OnMotion));
    api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_BUTTON, Fn(&OnButton));
    api::k7qKeyboardUnRegister(0, Fn(&OnKey));
    SetCharInputEnabled(false);
    for (uint32_t i = 0; i < touches_.Size(); ++i) delete touches_[i].element;
    for (uint32_t i = 0; i < queue_.Size(); ++i) {
        delete queue_[i].event;
        delete queue_[i].target;
    }
    if (g_controller == this) g_controller = nullptr;
}

bool CZuUIController::SetCharInputEnabled(bool on) {
    if (charInputOn_ == on) return true;
    if (on) {
        // The launcher may refuse, so the setting is read back; the callback is registered and the
        // flag raised only when it reports input on. Otherwise the method answers false and a
        // later call tries again.
        api::k7qKeyboardSetInt(K7Q_KEYBOARD_CHARACTER_INPUT, 1);
        if (api::k7qKeyboardGetInt(K7Q_KEYBOARD_CHARACTER_INPUT) != 0) {
            charInputOn_ = true;
            api::k7qKeyboardRegister(1, Fn(&OnCharacter), nullptr);
        }
    } else {
        api::k7qKeyboardUnRegister(1, Fn(&OnCharacter));
        charInputOn_ = false;
        api::k7qKeyboardSetInt(K7Q_KEYBOARD_CHARACTER_INPUT, 0);
    }
    return charInputOn_ == on;
}

int32_t CZuUIController::FindTouch(int32_t touch) const {
    for (uint32_t i = touches_.Size(); i-- > 0;)
        if (touches_[i].id == touch) return int32_t(i);
    return -1;
}

CZuUIElement* CZuUIController::GetTouchElement(int32_t touch) const {
    int32_t i = FindTouch(touch);
    // Null also when the touch is tracked but its element has been destroyed.
    return i < 0 ? nullptr : touches_[uint32_t(i)].element->Get();
}

void CZuUIController::SetTouch(int32_t touch, CZuVec2 p, CZuUIElement* e) {
    int32_t i = FindTouch(touch);
    if (!e) {
        if (i >= 0) {
            delete touches_[uint32_t(i)].element;
            touches_.Erase(uint32_t(i), uint32_t(i) + 1);
        }
        return;
    }
    if (i >= 0) {
        touches_[uint32_t(i)].pos = p;
        *touches_[uint32_t(i)].element = e;
        return;
    }
    auto* ref = new CZuUIElementRef(e);
    if (touches_.PushBack({touch, p, ref}) == uint32_t(-1)) delete ref;  // the touch goes untracked
}

void CZuUIController::TouchOver(int32_t touch, CZuVec2 p, CZuUIElement* e) {
    // The old element is read first because SetTouch overwrites or deletes the record. The record
    // changes before the events go out, so a handler that calls GetTouchElement already sees the
    // new element. An old element that is no longer active gets no leave event.
    CZuUIElementRef old(GetTouchElement(touch));
    SetTouch(touch, p, e);
    if (old == e) return;
    if (CZuUIElement* o = old.Get(); o && o->IsActive()) {
        CZuUIEventTouchLeave leave(touch, o);
        SendEvent(o, &leave);
    }
    if (e) {
        CZuUIEventTouchEnter enter(touch, e);
        SendEvent(e, &enter);
    }
}

// The list does not own its handlers: the controller does not delete them, so one must be removed
// before it is destroyed. A handler added twice is called twice.
void CZuUIController::AddEventHandler(IZuUIEventHandler* handler) { globalHandlers_.PushBack(handler); }

void CZuUIController::RemoveEventHandler(IZuUIEventHandler* handler) {
    int32_t i = globalHandlers_.Find(handler);
    if (i < 0) return;
    globalHandlers_.Erase(uint32_t(i), uint32_t(i) + 1);
    // With the handler at index 2 running, removing index 1 shifts the rest down, so the cursor
    // drops to 1 and the loop's increment brings it to 2, the former 3. Outside a loop the cursor
    // is -1 and stays so.
    if (handlerCursor_ >= i) --handlerCursor_;  // the running loop continues with the next one
}

template <typename F>
bool CZuUIController::ForEachGlobal(F f) {
    bool any = false;
    // A handler may send another event and so start this loop again; the outer index is put back
    // afterwards. A handler that answers true does not cut the loop short: the ones after it are
    // still called.
    int32_t outer = handlerCursor_;
    for (handlerCursor_ = 0; handlerCursor_ < int32_t(globalHandlers_.Size()); ++handlerCursor_)
        any |= f(globalHandlers_[uint32_t(handlerCursor_)]);
    handlerCursor_ = outer;
    return any;
}

bool CZuUIController::FilterEventGlobal(CZuEvent* event) {
    return ForEachGlobal([event](IZuUIEventHandler* h) { return h->FilterEvent(event); });
}

bool CZuUIController::HandleEventGlobal(CZuEvent* event) {
    return ForEachGlobal([event](IZuUIEventHandler* h) { return h->HandleEvent(event); });
}

void CZuUIController::QueueEvent(CZuUIElement* target, CZuEvent* event) {
    if (!event) return;
    auto* ref = new CZuUIElementRef(target);
    if (queue_.PushBack({event, ref}) == uint32_t(-1)) {
        delete ref;
        delete event;
    }
}

void CZuUIController::PointerOver(CZuUIElement* e, CZuVec2 p) {
    pointerTarget_ = e;
    pointerPos_ = p;
    if (hover_ == e) return;
    if (CZuUIElement* h = hover_.Get(); h && h->IsActive()) {
        CZuUIEventPointerLeave leave(h);
        SendEvent(h, &leave);
    }
    // Set between the two events: a leave handler still gets the old element from GetHover, an
    // enter handler the new one.
    hover_ = e;
    if (e) {
        CZuUIEventPointerEnter enter(e);
        SendEvent(e, &enter);
    }
}

CZuUIElement* CZuUIController::ChooseTarget(CZuEvent* event) {
    CZuUIView* view = CZuUIView::Get();
    CZuUIElement* target = nullptr;
    switch (event->GetId()) {
        case kZuUIEventKey:
        case kZuUIEventChar:
            target = view ? view->GetFocus() : nullptr;
            break;
        case kZuUIEventClick: {
            auto* click = static_cast<CZuUIEventClick*>(event);
            // A press goes to the element under it, a release to the element the pointer was last
            // found over, even if the release lies elsewhere. hover_ is set without enter or leave
            // events and is null after a release, until the pointer test at the end of Update
            // fills it.
            target = click->pressed ? (view ? view->GetElementAt(click->position) : nullptr) : pointerTarget_.Get();
            pointerTarget_ = click->pressed ? target : nullptr;
            hover_ = pointerTarget_.Get();
            pointerPos_ = click->position;
            if (!click->pressed) pressed_ = nullptr;
            break;
        }
        case kZuUIEventPointerMove: {
            auto* move = static_cast<CZuUIEventPointerMove*>(event);
            target = view ? view->GetElementAt(move->position) : nullptr;
            PointerOver(target, move->position);
            break;
        }
        case kZuUIEventTouchPress: {
            auto* press = static_cast<CZuUIEventTouchPress*>(event);
            // A release goes to the element holding the touch, which must be read before SetTouch
            // drops the record.
            target = press->pressed ? (view ? view->GetElementAt(press->position) : nullptr)
                                    : GetTouchElement(press->touch);
            SetTouch(press->touch, press->position, press->pressed ? target : nullptr);
            break;
        }
        case kZuUIEventTouchMove: {
            auto* move = static_cast<CZuUIEventTouchMove*>(event);
            target = view ? view->GetElementAt(move->position) : nullptr;
            TouchOver(move->touch, move->position, target);
            break;
        }
        default:
            // Other events get no target and pass only through the global filters and handlers.
            return nullptr;
    }
    event->SetElement(target);
    return target;
}

bool CZuUIController::SendEvent(CZuUIElement* target, CZuEvent* event) {
    if (!target) target = ChooseTarget(event);
    CZuUIElementRef ref(target);
    if (FilterEventGlobal(event)) return true;
    if (!target) return HandleEventGlobal(event);
    if (!ref.Get()) return false;
    // Filters from the root down; the chain is read afresh after each call.
    uint32_t depth = 0;
    for (CZuUIElement* e = target; e; e = e->GetParent()) ++depth;
    // With a target, its panel and the root, the depth is 3: level 2 climbs two parents to the
    // root, level 1 climbs one to the panel, level 0 stays on the target. If the chain has become
    // shorter meanwhile, the climb ends at null and that level is skipped.
    for (uint32_t level = depth; level-- > 0;) {
        CZuUIElement* e = ref.Get();
        if (!e) return false;
        for (uint32_t k = 0; k < level && e; ++k) e = e->GetParent();
        if (e && e->FilterEvent(event)) return true;
    }
    if (!ref.Get()) return false;
    CZuUIElementRef cur(target);
    while (CZuUIElement* e = cur.Get()) {
        if (e->HandleEvent(event)) return true;
        if (!cur.Get()) break;  // destroyed by its own handler
        cur = e->GetParent();
    }
    return HandleEventGlobal(event);
}

void CZuUIController::Update() {
    // Only events present at the start are delivered; those queued by handlers land behind them,
    // survive the Erase and wait for the next Update. Each record is copied because such an append
    // can move the array's storage.
    uint32_t n = queue_.Size();
    for (uint32_t i = 0; i < n; ++i) {
        Queued q = queue_[i];
        SendEvent(q.target->Get(), q.event);
        delete q.event;
        delete q.target;
    }
    queue_.Erase(0, n);
    // pointerPos_ starts at -1, so no hit test is made before the first pointer event.
    if (pointerPos_.x >= 0) {
        CZuUIView* view = CZuUIView::Get();
        PointerOver(view ? view->GetElementAt(pointerPos_) : nullptr, pointerPos_);
    }
    // The records can change under the enter and leave handlers: walk a copy of them.
    uint32_t count = touches_.Size();
    if (count > 0) {
        struct At {
            int32_t id;
            CZuVec2 pos;
        };
        CZuArray<At> at;
        at.Reserve(count);
        for (uint32_t i = 0; i < count; ++i) at.PushBack({touches_[i].id, touches_[i].pos});
        CZuUIView* view = CZuUIView::Get();
        for (uint32_t i = 0; i < at.Size(); ++i)
            TouchOver(at[i].id, at[i].pos, view ? view->GetElementAt(at[i].pos) : nullptr);
    }
    // If the launcher reports input off while the flag is still up, the callback is unregistered
    // and the flag lowered to match.
    if (charInputOn_ && api::k7qKeyboardGetInt(K7Q_KEYBOARD_CHARACTER_INPUT) == 0) SetCharInputEnabled(false);
}

}  // namespace zu
