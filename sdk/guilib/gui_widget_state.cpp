// The state machine of a widget and the skins that follow it.
#include <array>

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_widget.h"

namespace qmt::guilib {

using namespace GUIStateFlags;

namespace {

// The number of set bits in each byte value, built upwards from smaller entries: t[6] is 0 + t[3],
// t[3] is 1 + t[1], which gives 2. Entry 0 reads its own initial zero.
constexpr std::array<uint8_t, 256> kSkinScoreBits = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t((i & 1) + t[size_t(i >> 1)]);
    return t;
}();

// Counts the set bits of all 32, one byte at a time. The last shift needs no mask, as bits is
// unsigned and only eight bits remain.
int skinScore(uint32_t bits) {
    return kSkinScoreBits[bits & 0xFF] + kSkinScoreBits[(bits >> 8) & 0xFF] + kSkinScoreBits[(bits >> 16) & 0xFF] +
           kSkinScoreBits[bits >> 24];
}

// This bit of a stateMask is not compared with the state. It marks an entry as meant for
// transitions, and selectSkins() strips it before scoring.
constexpr uint32_t kTransitionMark = 0x80000000u;

}  // namespace

// Requests a state change. The bits go into pendingState first; if no transition skin fits, the
// change is committed at once, otherwise updateTransition() commits it when those skins have
// finished.
void GUIWidget::setState(int32_t bits, bool on) {
    // Compares with pendingState, not state, so repeating a request during its transition does not
    // restart it. With bits 6 and pendingState 2, switching on goes ahead, as 2 is not 6;
    // switching off stops only if none of the bits is pending.
    if ((bits & pendingState) == (on ? bits : 0)) return;
    if ((bits & GUI_STATE_FOCUSED) && on) {
        // Focus is judged by the committed state: the widget has to be visible already, and
        // enabled unless focusableWhenDisabled is set.
        if ((!focusableWhenDisabled && !(state & GUI_STATE_ENABLED)) || !(state & GUI_STATE_VISIBLE)) return;
        if (parent && parent->focusedChild && !parent->focusedChild.sameOrEqual(GUIWidgetPtr(this))) {
            // Both pointers are held locally because taking the focus from the sibling can commit,
            // which clears parent->focusedChild and fires events.
            const GUIWidgetPtr other = parent->focusedChild;
            const GUIWidgetPtr container = parent;
            if (other->layer == GUILayer::GUI_LAYER_NORMAL) other->setState(GUI_STATE_FOCUSED, false);
            container->setFocusedChild(nullptr);
            container->focusChangePending = true;
        }
    }
    if (on) pendingState |= bits;
    else pendingState &= ~bits;
    if (selectSkins(true) == 0) commitState();
}

// Outside the normal layer this does nothing, in either direction.
void GUIWidget::requestFocus(bool on) {
    if (layer == GUILayer::GUI_LAYER_NORMAL) setState(GUI_STATE_FOCUSED, on);
}

// Picks one animation per part, the entry whose pattern agrees with the reference state in the
// most masked bits, and returns how many parts got one. On a tie the earlier entry stays.
int32_t GUIWidget::selectSkins(bool transition) {
    util::DHashtablePtr& target = transition ? transitionSkins : steadySkins;
    // Cleared before the test for skins, so that choices from an earlier state don't linger when
    // there is nothing to pick from.
    if (target) target->clear();
    if (!skins) return 0;
    const uint32_t reference = uint32_t(transition ? pendingState : state);
    const uint32_t changing = uint32_t(pendingState ^ state);
    int32_t entered = 0;
    for (int32_t p = 0; p < skins->size(); ++p) {
        const auto* list = static_cast<const util::DVector*>(skins->valueAt(p));
        const GUIWidgetAnimation* best = nullptr;
        int bestScore = 0;
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto* entry = static_cast<const GUIWidgetAnimation*>(list->elementAt(i));
            const uint32_t mask = uint32_t(entry->stateMask);
            if (((mask & kTransitionMark) != 0) != transition) continue;
            // Leaves a 1 for each masked bit where pattern and reference agree. With mask 3 and
            // reference 1, pattern 1 scores 2 and pattern 3 scores 1. In a transition only the
            // bits that are changing count.
            uint32_t counted = ~(uint32_t(entry->statePattern) ^ reference) & (mask & ~kTransitionMark);
            if (transition) counted &= changing;
            const int score = skinScore(counted);
            if (!best || score > bestScore) best = entry, bestScore = score;
        }
        // A score of 0 is good enough for a steady skin, so an entry with an empty mask can serve
        // as the default. For a transition it means that the entry matches none of the changes,
        // and the part is left out.
        if (!best || !best->animation || (transition && bestScore == 0)) continue;
        if (!target) target = new util::DHashtable(11, 75);
        target->put(lang::DObjectPtr(skins->keyAt(p)), best->animation);
        ++entered;
    }
    return entered;
}

// During a transition only the transition table is read, with no fallback to the steady one for a
// part it lacks.
GUIAnimationPtr GUIWidget::getSkin(int32_t part) const {
    const util::DHashtablePtr& table = state == pendingState ? steadySkins : transitionSkins;
    if (!table) return nullptr;
    return GUIAnimationPtr(static_cast<GUIAnimation*>(table->get(lang::DObjectPtr(new lang::DInteger(part)))));
}

// An entry with the same pattern and mask is replaced, and a null animation just removes it. The
// new entry goes to the end, behind any it ties with. The tables that getSkin() reads don't change
// until selectSkins() runs again, for example through refreshSkins().
void GUIWidget::setSkin(int32_t part, const GUIAnimationPtr& animation, int32_t pattern, int32_t mask) {
    if (!skins) skins = new util::DHashtable(11, 75);
    const lang::DObjectPtr key(new lang::DInteger(part));
    auto* list = static_cast<util::DVector*>(skins->get(key));
    if (!list) {
        list = new util::DVector();
        skins->put(key, lang::DObjectPtr(list));
    }
    for (int32_t i = 0; i < list->size(); ++i) {
        const auto* entry = static_cast<const GUIWidgetAnimation*>(list->elementAt(i));
        if (entry->statePattern == pattern && entry->stateMask == mask) {
            list->removeElementAt(i);
            break;
        }
    }
    if (animation) list->addElement(lang::DObjectPtr(new GUIWidgetAnimation(pattern, mask, animation)));
}

namespace {
GUIAnimationPtr attachSkin(GUIWidget& widget, int32_t part, const GUIAnimationPtr& skin, int32_t pattern, int32_t mask) {
    widget.setSkin(part, skin, pattern, mask);
    return skin;
}
}  // namespace

GUIAnimationPtr GUIWidget::addImageSetSkin(int32_t part, const gamelib::DImageManagerPtr& set, int32_t animationIndex,
                                           bool loop, int32_t pattern, int32_t mask) {
    return attachSkin(*this, part, GUIAnimationPtr(new GUIAnimation(set, animationIndex, loop)), pattern, mask);
}

GUIAnimationPtr GUIWidget::addImageSkin(int32_t part, const microedition::lcdui::DImagePtr& image, int32_t pattern,
                                        int32_t mask) {
    return attachSkin(*this, part, GUIAnimationPtr(new GUIAnimation(image)), pattern, mask);
}

GUIAnimationPtr GUIWidget::addColorSkin(int32_t part, int32_t fillColour, int32_t borderColour, int32_t pattern,
                                        int32_t mask) {
    return attachSkin(*this, part, GUIAnimationPtr(new GUIAnimation(fillColour, borderColour)), pattern, mask);
}

// Picks the steady skins anew; a transition under way keeps the ones it has.
void GUIWidget::refreshSkins() {
    selectSkins(false);
    updateLayout(false);
}

void GUIWidget::clearSkinTables() {
    if (steadySkins) steadySkins->clear();
    if (transitionSkins) transitionSkins->clear();
    if (skins) skins->clear();
}

// Makes the pending state the current one. The steady skins are chosen before the events go out,
// so a handler that calls getSkin() already gets those of the new state.
void GUIWidget::commitState() {
    const GUIWidgetPtr self(this);
    if (transitionSkins)
        for (int32_t i = 0; i < transitionSkins->size(); ++i)
            static_cast<GUIAnimation*>(transitionSkins->valueAt(i))->rewind();
    prevState = state;
    state = pendingState;
    selectSkins(false);
    const uint32_t changed = uint32_t(prevState ^ state);
    for (int k = 0; k < 32; ++k) {
        if (!(changed >> k & 1)) continue;
        const bool nowSet = (uint32_t(state) >> k & 1) != 0;
        // The event number is the base plus the bit's index. Going from state 1 to 4 fires OFF +
        // 0, then ON + 2.
        fireEvent((nowSet ? GUISpotEvent::GUI_SPOT_STATE_CHANGED_ON : GUISpotEvent::GUI_SPOT_STATE_CHANGED_OFF) + k,
                  false, nullptr);
    }
    if (changed & GUI_STATE_FOCUSED) {
        const GUIWidgetPtr container = parent;
        // Gaining focus takes it from the sibling that had it and asks for it on the parent, whose
        // own commit carries it further up. Losing it clears the parent's record only if that
        // still names this widget.
        if ((state & GUI_STATE_FOCUSED) && container) {
            const GUIWidgetPtr previous = container->focusedChild;
            if (previous && !previous.sameOrEqual(self)) previous->requestFocus(false);
            if (!(container->state & GUI_STATE_FOCUSED)) container->requestFocus(true);
            container->setFocusedChild(self);
        } else if (!(state & GUI_STATE_FOCUSED) && container && container->focusedChild.sameOrEqual(self)) {
            container->setFocusedChild(nullptr);
        }
    }
    // Activation is momentary: once switched on it is requested off again, so handlers get an ON
    // event and later an OFF event.
    if ((changed & GUI_STATE_ACTIVATED) && (state & GUI_STATE_ACTIVATED)) setState(GUI_STATE_ACTIVATED, false);
}

// Commits only when every transition skin has finished; one still running holds back the whole
// change.
void GUIWidget::updateTransition() {
    if (state == pendingState) return;
    if (transitionSkins)
        for (int32_t i = 0; i < transitionSkins->size(); ++i)
            if (!static_cast<GUIAnimation*>(transitionSkins->valueAt(i))->isFinished()) return;
    commitState();
}

}  // namespace qmt::guilib
