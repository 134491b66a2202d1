/*
 * Runs the life of nested screens: addSubview puts a child into the element tree and a pending
 * list, and the parent's next RenderContents pass loads it if needed, shows it and tells it that
 * it appeared. The back key goes down the child screens until one takes it, and FilterEvent
 * applies the screens' common rules for typing, focus and clicks on scroll views. The free
 * functions fetch textures from the screens' resource group, place and size elements, and turn
 * wheel notches into scrolling.
 */
#include "game/shell/frame/ui_controller.h"

#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/root_controller.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {
zu::CZuUIEventClick* g_rememberedPress = nullptr;
constexpr int32_t kWheelStep = 18;
constexpr int32_t kBarWidth = 199, kBarHeight = 2;
}  // namespace

// The content element is the screen itself to begin with, so RenderContents has something to make
// visible from the start.
CUIController::CUIController() : contentElement(this) {}

CUIController::~CUIController() {
    alive = false;
    // Calls queued for this screen must not outlive it.
    const void* self = dynamic_cast<const void*>(this);
    // The derived parts are already destroyed here, so the cast to void gives the start of the
    // CUIController object itself.
    CDeferredCalls::instance().cancelTarget(self);
    CRenderToTexture::instance().cancelTarget(self);
}

void CUIController::RenderContents(zu::ZuUIRenderContext*) {
    // The children may add others while they load: walk a copy.
    std::vector<CUIController*> pending;
    // The swap empties the member before the first child loads, so a screen added meanwhile lands
    // in pendingSubviews and waits for the next pass.
    pending.swap(pendingSubviews);
    for (CUIController* child : pending) {
        // A screen that was loaded before it was added, as Game::showNews does, must not be loaded
        // a second time.
        if (!child->viewLoaded) {
            child->viewDidLoad();
            child->viewLoaded = true;
        }
        child->contentElement->SetVisible(true);
        child->viewDidAppear(false);
    }
    // Whatever appeared comes in from black.
    if (!pending.empty())
        if (RootController* root = RootController::current()) root->fadeIn();
}

void CUIController::addSubview(CUIController* child) {
    pendingSubviews.push_back(child);
    AddChild(child);
    child->parentController = this;
    zu::trace("CUIController::addSubview\n");
}

void CUIController::removeFromSuperview() {
    // Without a parent set by addSubview there is nothing to detach, so a second call does
    // nothing.
    if (!parentController) return;
    parentController->RemoveChild(this);
    parentController = nullptr;
}

// Searches depth first in child order: a child screen asks its own children, and the first true
// ends the search. Children that are not screens are passed over together with whatever lies below
// them.
bool CUIController::onBackPressed() {
    for (uint32_t i = 0; i < GetNumChildren(); ++i) {
        auto* c = dynamic_cast<CUIController*>(GetChild(i));
        if (c && c->onBackPressed()) return true;
    }
    return false;
}

void CUIController::rememberPress(const zu::CZuUIEventClick& event) {
    delete g_rememberedPress;
    g_rememberedPress = new zu::CZuUIEventClick(event.button, event.pressed, event.position);
}

bool CUIController::FilterEvent(zu::CZuEvent* event) {
    zu::CZuUIElement* target = event ? event->GetElement() : nullptr;
    if (!target) return false;
    // A press beside the field being typed in ends the typing, keeping the text; the press
    // then goes on to what it was meant for.
    if (event->GetId() == zu::kZuUIEventClick && static_cast<zu::CZuUIEventClick*>(event)->pressed)
        if (zu::CZuUITextInput* input = zu::CZuUITextInput::Get(); input && input->IsEditing() && !input->IsEditing(target))
            input->EndEdit(true);
    // List rows and buttons never take the keyboard focus.
    if (event->GetId() == zu::kZuUIEventFocus) return dynamic_cast<zu::CZuUIButton*>(target) != nullptr;
    // The base filter gets a fresh click with just the button, press state, position and target,
    // and its answer is the answer here. The copy lives only for that call.
    if (event->GetId() == zu::kZuUIEventClick && dynamic_cast<zu::CZuUIScrollableView*>(target)) {
        auto* click = static_cast<zu::CZuUIEventClick*>(event);
        zu::CZuUIEventClick plain(click->button, click->pressed, click->position);
        plain.SetElement(target);
        return CZuUIElement::FilterEvent(&plain);
    }
    return false;
}

const char* resGroupName() {
    return ScreenMetrics::instance().deviceClass() == kDeviceSmall ? "WyMR" : "WyMR_res";
}

zu::CZuTexture* screenGroupTexture(const char* name) {
    zu::CZuResManager* res = zu::ZuResManager();
    zu::CZuResGroup* group = res ? res->GetGroupNamed(resGroupName()) : nullptr;
    return group ? static_cast<zu::CZuTexture*>(group->GetResNamed(name, "CZuTexture", 0)) : nullptr;
}

void addBottomBar(CUIController* controller, int& y, zu::CZuUIElement* parent) {
    // Finding the name set below is what makes a second call for the same parent do nothing; y
    // then stays where it was.
    if (!controller || !parent || parent->FindChild("barBottom", true)) return;
    auto* bar = new zu::CZuUIImage();
    bar->SetSizeToContent(true);
    bar->SetTexture(controller->loadTexture("WyMr/textures/bar.png", false, false));
    const zu::CZuVec2 size = {kBarWidth, kBarHeight};
    bar->SetSizeMin(size);
    bar->SetSizeMax(size);
    bar->SetSize(size, true);
    // Centred with integer division: in a parent 480 wide the bar starts at (480 - 199) / 2 = 140.
    bar->SetPos({(parent->GetSize().x - kBarWidth) / 2, y}, true);
    y += kBarHeight;
    bar->SetName("barBottom");
    parent->AddChild(bar);
}

void setFixedSize(zu::CZuUIElement* element, zu::CZuVec2 size) {
    if (!element) return;
    element->SetSizeMin(size);
    element->SetSizeMax(size);
    element->SetSize(size, true);
}

bool ScrollByWheel(zu::CZuUIScrollableView* view, const zu::CZuUIEventClick& event) {
    if (!view || !event.pressed || (event.button != 3 && event.button != 4)) return false;
    // One notch moves both axes, in opposite directions: from (40, 100) button 3 scrolls to (58,
    // 82) and button 4 to (22, 118).
    const int32_t d = event.button == 3 ? kWheelStep : -kWheelStep;
    const zu::CZuVec2 at = view->GetScrollPosition();
    view->ScrollTo({at.x + d, at.y - d});
    return false;
}

bool CCommonScrollView::HandleClick(zu::CZuUIEventClick* event) { return event ? ScrollByWheel(this, *event) : false; }

zu::CZuManaged* CCommonScrollView::Create() { return new CCommonScrollView(); }

}  // namespace wymr
