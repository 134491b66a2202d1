/*
 * Builds an amount slider from a cloned layout and keeps its readouts, script variable and owner
 * callback in step with it. Button steps go through setValue, while slider moves arrive at one
 * shared receiver, which passes them to every controller in g_live; each controller picks out its
 * own by comparing the sender with its body. Both paths end in changed(). Any part may be missing
 * from the layout, so the part pointers are tested before use.
 */
#include "game/shell/widgets/ring_slider.h"

#include <algorithm>

#include "engine/ui/layout/size_constraints.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_slider.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/button_tap.h"

namespace wymr {

namespace {

constexpr char kReceiverName[] = "RingSliderReceiver";

zu::CZuUIElement* g_prototype = nullptr;
RingSliderReceiver* g_receiver = nullptr;
std::vector<RingSliderController*> g_live;

template <typename T>
T* findPart(zu::CZuUIElement* clone, const char* name) {
    // Null when the child is missing or is of another type than T.
    return clone ? dynamic_cast<T*>(clone->FindChild(name, true)) : nullptr;
}

// A part without a maximum of its own (unbounded) counts with its size: the layout's sums
// must not run over.
zu::CZuVec2 sizeMaxOf(zu::CZuUIElement* e) {
    // A missing part measures zero, so it takes no room in the layout's sums. Each axis is
    // replaced on its own: a maximum of (unbounded, 40) with a size of (200, 30) gives (200, 40).
    if (!e) return {0, 0};
    zu::CZuVec2 s = e->GetSizeMax();
    const zu::CZuVec2 own = e->GetSize();
    if (s.x >= zu::kZuUIUnbounded) s.x = own.x;
    if (s.y >= zu::kZuUIUnbounded) s.y = own.y;
    return s;
}

}  // namespace

RingSliderReceiver::RingSliderReceiver() {
    // The slot is registered only if a view exists at this moment. The receiver is made once, with
    // the first controller, so the view has to be there before that.
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kReceiverName, kReceiverName,
                          new zu::CZuUISlot2<RingSliderReceiver, zu::CZuUIElement*, int16_t>(
                              this, &RingSliderReceiver::sliderPosChanged, "SliderPosChanged"));
}

RingSliderReceiver::~RingSliderReceiver() {
    // The registered slot points at this object, so it must not outlive it.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

void RingSliderReceiver::sliderPosChanged(zu::CZuUIElement* element, int16_t value) {
    RingSliderController::sliderPosChanged(element, value);
}

// Affects only controllers made afterwards. Null makes the next constructor load the resource
// again.
void RingSliderController::setPrototype(zu::CZuUIElement* prototype) { g_prototype = prototype; }

const std::vector<RingSliderController*>& RingSliderController::live() { return g_live; }

RingSliderController::RingSliderController(zu::CZuUIElement* owner) : holder(owner) {
    // The resource is loaded once and then cloned for each controller. If there is none, an empty
    // element stands in, no parts are found and the slider methods have nothing to drive.
    if (!g_prototype) g_prototype = zu::ZuUICloneElementResource("RingSlider", nullptr);
    if (!g_receiver) {
        zu::CZuUIElementBucketScope bucket;
        g_receiver = new RingSliderReceiver();
    }
    {
        zu::CZuUIElementBucketScope bucket;
        clone = g_prototype ? g_prototype->Clone() : new zu::CZuUIElement();
    }
    // Numbered by the count of live controllers before this one joins, so the first is "RingSlider
    // 0". A number can come up again after a controller has been destroyed.
    clone->SetName(formatString("RingSlider %d", int(g_live.size())).c_str());
    g_live.push_back(this);
    SetSizeToContent(true);
    SetUpdatable(true);
    AddChild(clone);
    body = findPart<zu::CZuUISlider>(clone, "SliderBody");
    captionLabel = findPart<zu::CZuUILabel>(clone, "SliderCaption");
    valueLabel = findPart<zu::CZuUILabel>(clone, "SliderMin");
    limitLabel = findPart<zu::CZuUILabel>(clone, "SliderMax");
    minusButton = findPart<CButtonTap>(clone, "SliderButtonMinus");
    plusButton = findPart<CButtonTap>(clone, "SliderButtonPlus");
    using Step = MethodPtrHolder<RingSliderController>;
    // Taps and repeats take the same path through setValue, so a held button is clamped like a
    // single press.
    if (minusButton) {
        minusButton->setTapCallback(new Step(this, &RingSliderController::decrement));
        minusButton->setRepeatCallback(new Step(this, &RingSliderController::decrement));
    }
    if (plusButton) {
        plusButton->setTapCallback(new Step(this, &RingSliderController::increment));
        plusButton->setRepeatCallback(new Step(this, &RingSliderController::increment));
    }
    // Starts from the layout's own limits. Without an alive body both stay 0, and setValue clamps
    // everything to 0 until limits are set.
    if (body && body->HasStateFlags(kAlive)) {
        body->GetProperty("sliderMax", &maximum, true);
        body->GetProperty("sliderMin", &minimum, true);
    }
    if (holder) holder->AddChild(this);
    SetModulatesColour(true);
    OnSizeChanged();
}

RingSliderController::~RingSliderController() {
    // Leaving the list is what makes a slider broadcast in progress skip this controller.
    g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
    delete changeCallback;
    changeCallback = nullptr;
}

void RingSliderController::OnSizeChanged() {
    if (!body || !clone) return;
    zu::CZuVec2 b = body->GetSize();
    if (body->HasStateFlags(kAlive)) b = sizeMaxOf(body);
    const zu::CZuVec2 minus = sizeMaxOf(minusButton);
    zu::CZuVec2 p = sizeMaxOf(holder);
    // A holder with no maximum on either axis is measured by its minimum instead, on both axes.
    if ((p.x == 0 || p.y == 0) && holder) p = holder->GetSizeMin();
    clone->SetSizeMin(p);
    // The body gets the width left between two buttons, both taken to be as wide as the minus
    // button. With a holder 400 wide and a button of 50 the body gets 300; a limit label 40 wide
    // then goes to x = 400 - (40 + 50) / 2 = 355.
    body->SetSizeMin({p.x - 2 * minus.x, b.y});
    if (limitLabel) {
        const zu::CZuVec2 l = sizeMaxOf(limitLabel);
        limitLabel->SetPos({p.x - (l.x + minus.x) / 2, l.y + minus.y}, false);
    }
}

int16_t RingSliderController::value() const { return body ? body->GetValue() : 0; }

void RingSliderController::showNumber(zu::CZuUILabel* label, int n) {
    if (label) label->SetCaption(formatString("%d", n).c_str());
}

void RingSliderController::setCaption(const char* text) {
    if (captionLabel) captionLabel->SetCaption(text);
}

void RingSliderController::changed(int16_t v) {
    // The variable is written before the callback runs, so the callback can already read the new
    // amount there. Variable 0 means no binding; until bindVariable is called, writes go to
    // kDefaultVariable.
    if (boundVariable != 0) ScriptVarSetInt(int16_t(boundVariable), v);
    if (changeCallback) changeCallback->call();
}

void RingSliderController::setValue(int v) {
    // Compared before clamping: at a maximum of 10, a step to 11 passes this test, is clamped back
    // to 10 and is still reported through changed().
    if (!body || v == body->GetValue()) return;
    v = std::min(std::max(v, int(minimum)), int(maximum));
    showNumber(valueLabel, v);
    // Taken before the body is written. Moves that arrive through onSliderPosChanged do not update
    // it.
    previousValue = body->GetValue();
    body->SetValue(int16_t(v));
    changed(body->GetValue());
}

void RingSliderController::increment() { setValue(value() + 1); }
void RingSliderController::decrement() { setValue(value() - 1); }

void RingSliderController::setMinimum(int n) {
    if (body) body->SetProperty("sliderMin", int16_t(n));
    minimum = int16_t(n);
    showNumber(limitLabel, n);
    // The enabled state is worked out again with each new limit, which overrides an earlier
    // enable() or disable(). A range of 0 to 0 leaves nothing to choose and disables the control.
    setEnabled(minimum < maximum);
}

void RingSliderController::setMaximum(int n) {
    maximum = int16_t(n);
    if (body) body->SetProperty("sliderMax", int16_t(n));
    showNumber(limitLabel, n);
    showNumber(valueLabel, value());
    setEnabled(minimum < maximum);
}

void RingSliderController::bindVariable(int n) {
    boundVariable = n;
    // Writes the current amount at once, so the variable agrees with the slider before the first
    // change. The callback is not run.
    if (n != 0) ScriptVarSetInt(int16_t(n), value());
}

void RingSliderController::setChangeCallback(PtrHolder* callback) {
    // The previous holder is deleted here, so pass a new one each time, or null to end the calls.
    delete changeCallback;
    changeCallback = callback;
}

void RingSliderController::setEnabled(bool on) {
    if (body) body->SetProperty("enabled", on);
    if (captionLabel) {
        zu::CZuColour c{255, 255, 255, 255};
        // The present colour is read first so that only its alpha changes and the caption keeps
        // its tint.
        zu::CZuUILabel::GetTextColour(captionLabel, &c);
        c.a = on ? 255 : kDisabledAlpha;
        zu::CZuUILabel::SetTextColour(captionLabel, c);
    }
    for (CButtonTap* b : {minusButton, plusButton}) {
        if (!b) continue;
        b->tapEnabled = on;
        b->SetEnabled(on);
    }
    for (zu::CZuUILabel* l : {valueLabel, limitLabel})
        if (l) l->SetVisible(on);
}

void RingSliderController::enable() { setEnabled(true); }
void RingSliderController::disable() { setEnabled(false); }

void RingSliderController::onSliderPosChanged(zu::CZuUIElement* element, int16_t) {
    // Every controller hears every slider's signal, so those of other bodies are dropped here. The
    // amount is read from the body, not from the signal's argument.
    if (!body || element != body) return;
    showNumber(valueLabel, body->GetValue());
    changed(body->GetValue());
}

void RingSliderController::sliderPosChanged(zu::CZuUIElement* element, int16_t v) {
    // A callback may end a controller: walk a copy.
    for (RingSliderController* c : std::vector<RingSliderController*>(g_live))
        if (std::find(g_live.begin(), g_live.end(), c) != g_live.end()) c->onSliderPosChanged(element, v);
}

}  // namespace wymr
