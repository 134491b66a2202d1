/*
 * Holds the root element and drives it through update, layout and render. Focus is not stored as a
 * single pointer: it is the chain of focus-child links down from the root, and changing focus
 * means rebuilding that chain. While busy_ is up, AddElementToLayout does not start a layout of
 * its own; Update runs one at its end if the root is marked dirty. The last two functions turn
 * elapsed time into animation time.
 */
#include "engine/ui/view/ui_view.h"

#include "engine/gx/core/gx_context.h"
#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/layout/layout.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/style/style_manager.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/view/ui_controller.h"

namespace zu {

namespace {
CZuUIView* g_view = nullptr;
}

CZuUIView* CZuUIView::Get() { return g_view; }

CZuUIView::CZuUIView() {
    g_view = this;
    ZuUISetElementHost(this);
    rootLayout_ = new CZuUILayout();
    rootLayout_->SetSizeToSpace(true);
    root_.SetLayout(rootLayout_);
    root_.SetSize(GetScreenSize(), true);
    root_.SetActive(true);
    root_.SetFocusHandler(new CZuUIFocusHandlerTab());
}

CZuUIView::~CZuUIView() {
    // Cleared first, so that code run while the children are destroyed finds no view through Get.
    g_view = nullptr;
    root_.DestroyChildren();
    root_.SetActive(false);
    while (IDelegateQuery* d = delegates_.At(0)) {
        RemoveDelegate(d);
        delete d;
    }
    animations_.StopAll(false);
    modalRoot_ = nullptr;
    if (ZuUIGetElementHost() == this) ZuUISetElementHost(nullptr);
    g_view = nullptr;
}

CZuVec2 CZuUIView::GetScreenSize() const {
    if (!g_zuGx) return {0, 0};
    // The viewport size counts only when both sides are positive; otherwise the full screen size
    // is used.
    if (g_zuGx->xf.vpWidth > 0 && g_zuGx->xf.vpHeight > 0) return {g_zuGx->xf.vpWidth, g_zuGx->xf.vpHeight};
    return {g_zuGx->screenWidth, g_zuGx->screenHeight};
}

void CZuUIView::AddElementToLayout(CZuUIElement* element, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    root_.AddChild(element);
    rootLayout_->AddElement(element, alignH, alignV, border);
    if (!busy_) Layout();
}

void CZuUIView::Update(int32_t deltaMs) {
    if (CZuUIStyleManager* styles = ZuUIStyleManager()) styles->ApplyPending();
    if (CZuUITextInput* input = CZuUITextInput::Get()) input->Update(deltaMs);
    busy_ = true;
    animations_.Update(deltaMs);
    root_.Update(deltaMs);
    root_.SetSize(GetScreenSize(), true);
    busy_ = false;
    if (root_.HasStateFlags(CZuUIElement::kLayoutDirty)) Layout();
}

void CZuUIView::Layout() {
    busy_ = true;
    root_.LayoutWithin({0, 0}, GetScreenSize());
    busy_ = false;
}

void CZuUIView::Render() {
    busy_ = true;
    CZuVec2 s = GetScreenSize();
    ZuUIRenderContext context;
    // The render flags are kept for whoever asks; the view itself always renders in screen space.
    context.InitRoot(CZuUIRect(0, 0, s.x, s.y), nullptr, kZuUIScreenMode);
    root_.Render(&context);
    context.Flush();
    busy_ = false;
}

void CZuUIView::Reactivate() {
    root_.SetActive(false);
    root_.SetActive(true);
}

CZuUIElement* CZuUIView::GetElementAt(CZuVec2 point) {
    // While a modal root lives, the search starts there, so the rest of the tree is not searched
    // for pointer or touch targets.
    if (CZuUIElement* modal = modalRoot_.Get()) {
        // The modal root's own parent space is where point must be given.
        CZuVec2 p = point;
        if (CZuUIElement* parent = modal->GetParent()) {
            CZuMat2D world, inverse;
            parent->GetWorldTransform(&world);
            world.GetInverse(&inverse);
            p = inverse.TransformPoint(point);
        }
        return modal->GetElementAt(p);
    }
    return root_.GetElementAt(point);
}

CZuUIElement* CZuUIView::GetFocus() const {
    // The walk ends at the last link, so the answer is the root itself when nothing below it has
    // focus, and is not null.
    const CZuUIElement* e = &root_;
    while (e->GetFocusChild()) e = e->GetFocusChild();
    return const_cast<CZuUIElement*>(e);
}

bool CZuUIView::IsFocusInside(const CZuUIElement* element) const {
    if (!element) return false;
    CZuUIElement* f = GetFocus();
    return f == element || element->IsAncestorOf(f);
}

void CZuUIView::SetFocus(CZuUIElement* element) {
    if (!element) element = Top();
    CZuUIElement* old = GetFocus();
    if (element == old) return;
    if (old) {
        // The lost event goes out while the old chain still stands, so its handlers still read the
        // old element from GetFocus.
        CZuUIEventFocus lost(old, false);
        if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(old, &lost);
    }
    for (CZuUIElement* e = &root_; e;) {
        CZuUIElement* next = e->GetFocusChild();
        e->SetFocusChild(nullptr);
        e = next;
    }
    // With focus moving to a button in a panel, the panel's link is set to the button and the
    // root's to the panel. The button's own link is cleared so that GetFocus stops there.
    element->SetFocusChild(nullptr);
    for (CZuUIElement* e = element; e->GetParent(); e = e->GetParent()) e->GetParent()->SetFocusChild(e);
    CZuUIEventFocus gained(element, true);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(element, &gained);
}

bool CZuUIView::IsReachable(CZuUIElement* element) {
    if (element == &root_) return true;
    return ZuUIIsReachableFrom(element, Top());
}

bool CZuUIView::FocusInto(CZuUIElement* element) {
    if (!element) element = Top();
    if (!IsReachable(element)) return false;
    CZuUIElement* candidate = nullptr;
    // An element that cannot take focus leaves the choice to its nearest ancestor with a focus
    // handler, so the focus may land on a different element than the one passed.
    if (element->CanTakeFocus()) {
        candidate = element->GetFocusTarget();
    } else {
        CZuUIElement* owner = element->GetParent();
        while (owner && !owner->GetFocusHandler()) owner = owner->GetParent();
        if (!owner) return false;
        candidate = owner->GetFocusHandler()->GetFocusTarget(owner);
    }
    if (!candidate) return false;
    SetFocus(candidate);
    return true;
}

bool CZuUIView::MoveFocus(CZuUIElement* element, int32_t direction) {
    if (!element) element = Top();
    if (!IsFocusInside(element) || !element->GetFocusHandler()) return false;
    CZuUIElement* next = element->GetFocusHandler()->GetNextFocus(element, GetFocus(), direction);
    if (!next) return false;
    SetFocus(next);
    return true;
}

void CZuUIView::SetModalRoot(CZuUIElement* element, bool focus) {
    modalRoot_ = element;
    if (focus) FocusInto(element);
}

IDelegateQuery* CZuUIView::FindDelegate(CZuUIElement* element, bool matchClass, uint32_t ownerHash,
                                        uint32_t handlerHash) {
    ZuUISlotReference ref{matchClass, ownerHash, handlerHash};
    if (ownerHash == 0) ref.matchClass = false;
    return ZuUIFindDelegate(element, ref, &delegates_);
}

void CZuUIView::RemoveDelegate(IDelegateQuery* delegate) {
    if (!delegate) return;
    delegates_.Remove(delegate);
    root_.RemoveSignalConnection(delegate);
}

void CZuUIView::RemoveDelegatesFor(const void* object) {
    if (!object) return;
    // The index advances only past entries that stay: after a removal, slot i holds one not yet
    // looked at. If entries 0 and 1 both target the object, both are removed at i = 0.
    for (uint32_t i = 0; IDelegateQuery* d = delegates_.At(i);) {
        if (d->GetTarget() != object) {
            ++i;
            continue;
        }
        RemoveDelegate(d);
        delete d;
    }
    root_.RemoveConnectionsForTarget(object);
}

bool CZuUIView::SendEvent(CZuEvent* event) {
    CZuUIController* c = CZuUIController::Get();
    return c && c->SendEvent(event->GetElement(), event);
}

int32_t ZuUIAnimTimeAtSpeed(int32_t last, int32_t speed) {
    if (speed == 0) return 0;
    // speed is fixed point with 12 fraction bits, so 4096 is 1.0. For last 1000, speed 8192 gives
    // 500 and 6144 gives 666, rounded down. The product below is 64-bit because last << 12 no
    // longer fits int32_t from 524288 on.
    if ((speed & 4095) == 0) return last / (speed >> 12);
    return int32_t((int64_t(last) << 12) / speed);
}

ZuUIAnimClock ZuUIAnimAdvance(int32_t elapsed, int32_t deltaMs, int32_t speed, int32_t last, bool looping) {
    elapsed += deltaMs;
    // With elapsed 900, deltaMs 200, speed 8192 and last 1000, elapsed becomes 1100 and t 2200;
    // the period is 500, so looping gives elapsed 100 and t 200. Without looping t can run past
    // last.
    int32_t t = int32_t((int64_t(speed) * elapsed) >> 12);
    if (looping && t >= last) {
        int32_t period = ZuUIAnimTimeAtSpeed(last, speed);
        // A clock that cannot run (no speed, or nothing to loop over) stands at 0.
        if (period == 0 || last == 0) return {0, 0};
        elapsed %= period;
        t %= last;
    }
    return {elapsed, t};
}

}  // namespace zu
