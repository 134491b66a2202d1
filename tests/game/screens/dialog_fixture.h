// The management dialogs over the sample templates, as their tests open them: a dialog shown
// and loaded, a handler fired by its owner and name, the continue steps queued, and a box as the
// player's touch changes it; DecisionDialog also drops the calls that a case left queued.
#pragma once

#include <gtest/gtest.h>

#include "engine/ui/widget/ui_button.h"
#include "game/screens/food/slaughter_controller.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {

constexpr int kBuildDeity = 5;  // the Warrior: up to a great temple

class ManagementDialogs : public ScreenTest {
protected:
    template <typename T>
    T* Open() {
        T* d = Show<T>();
        d->viewDidLoad();
        return d;
    }
    // The handler registered under owner and name, called as a layout's button calls it;
    // false when none is registered.
    static bool Fire(const char* owner, const char* handler) {
        IDelegateQuery* d = CZuUIView::Get()->FindDelegate(nullptr, true, ZuStringHash(owner), ZuStringHash(handler));
        auto* call = dynamic_cast<IDelegateN<CZuUIElement*>*>(d);
        if (!call) return false;
        call->Invoke(nullptr);
        return true;
    }
    SlaughterController* Slaughter(int16_t cows, int16_t horses, int16_t food) {
        clan->cows = cows;
        clan->horses = horses;
        clan->food = food;
        return Open<SlaughterController>();
    }
    static int Continues() { return ScreenReadBack::Queued(&Game::continueAfterDecision); }
    static void Drop() { ScreenReadBack::DropQueuedCalls(); }
    static bool Enabled(CZuUIElement* e) {
        auto* b = dynamic_cast<CZuUIButton*>(e);
        return b && b->IsEnabled();
    }
    // A box as the player's touch changes it; a box outside the tree sends no signal of its own.
    static void Touch(CCheckBox* box, bool on) {
        box->SetChecked(on);
        box->fromClick = true;
    }
};

class DecisionDialog : public ManagementDialogs {
protected:
    void TearDown() override {
        ScreenReadBack::DropQueuedCalls();
        ManagementDialogs::TearDown();
    }
};

}  // namespace zu::test
