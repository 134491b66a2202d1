#include "engine/ui/view/ui_controller.h"

#include "engine/ui/element/ui_element.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/view/ui_view.h"

namespace zu {

namespace {
CZuUIController* g_controller = nullptr;
}

CZuUIController* CZuUIController::Get() { return g_controller; }

CZuUIController::CZuUIController() {
    g_controller = this;
    queue_.Reserve(32);
}

CZuUIController::~CZuUIController() {
    for (uint32_t i = 0; i < queue_.Size(); ++i) {
        delete queue_[i].event;
        delete queue_[i].target;
    }
    if (g_controller == this) g_controller = nullptr;
}

void CZuUIController::AddEventHandler(IZuUIEventHandler* handler) { globalHandlers_.PushBack(handler); }

void CZuUIController::RemoveEventHandler(IZuUIEventHandler* handler) {
    int32_t i = globalHandlers_.Find(handler);
    if (i < 0) return;
    globalHandlers_.Erase(uint32_t(i), uint32_t(i) + 1);
    if (handlerCursor_ >= i) --handlerCursor_;  // the running loop continues with the next one
}

template <typename F>
bool CZuUIController::ForEachGlobal(F f) {
    bool any = false;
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
        default:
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
    uint32_t n = queue_.Size();
    for (uint32_t i = 0; i < n; ++i) {
        Queued q = queue_[i];
        SendEvent(q.target->Get(), q.event);
        delete q.event;
        delete q.target;
    }
    queue_.Erase(0, n);
    if (pointerPos_.x >= 0) {
        CZuUIView* view = CZuUIView::Get();
        PointerOver(view ? view->GetElementAt(pointerPos_) : nullptr, pointerPos_);
    }
}

}  // namespace zu
