// The title screens (menu, intro, options, lost) over the sample data: the management
// screens' fixture, with handlers fired by name and the navigation they queued read back.
#pragma once

#include <string>
#include <tuple>

#include "engine/ui/signal/delegate.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/tutorial/tutorial.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {

class TitleScreenTest : public ScreenTest {
protected:
    // The title screens' pictures need the texture pages the sample data's settings give.
    std::string Gx() const override { return "NumTPagesNoMipMap = 64\nNumTPages = 32\n"; }
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DropQueued();
        for (const char* key : {"tutorialComplete", "showedInfoScreen"}) CIniFile::instance().setBool(key, false);
        Tutorial::instance().setStep(5);
    }
    void TearDown() override {
        DropQueued();
        Tutorial::release();
        ScreenTest::TearDown();
    }
    // The screen of that kind from the screen table, shown under the root.
    CUIController* Open(int kind, int argument, int value = 0) {
        CUIController* screen = createScreen(kind, argument, value);
        if (screen) root->addSubview(screen);
        // A frame's drawing data lasts one frame: without the reset, a few screens' texts fill
        // the buffer and a later render (which loads the added screen) draws nothing.
        view_->Render();
        ZuGxResetFrame();
        return screen;
    }
    // The handler registered under owner and name, called as a layout's button calls it;
    // false when none is registered.
    bool Fire(const char* owner, const char* handler, CZuUIElement* sender = nullptr) {
        IDelegateQuery* d = view_->FindDelegate(nullptr, true, ZuStringHash(owner), ZuStringHash(handler));
        auto* call = dynamic_cast<IDelegateN<CZuUIElement*>*>(d);
        if (!call) return false;
        call->Invoke(sender);
        return true;
    }
    template <typename T, typename R, typename... A>
    static int Queued(R (T::*method)(A...)) {
        int n = 0;
        for (const PtrHolder* h : CDeferredCalls::instance().holders()) {
            auto* call = dynamic_cast<const MethodPtrHolderN<T, R, A...>*>(h);
            if (call && call->method() == method) ++n;
        }
        return n;
    }
    template <typename T, typename R, typename... A>
    static std::tuple<A...> QueuedArguments(R (T::*method)(A...)) {
        for (const PtrHolder* h : CDeferredCalls::instance().holders()) {
            auto* call = dynamic_cast<const MethodPtrHolderN<T, R, A...>*>(h);
            if (call && call->method() == method) return call->arguments();
        }
        ADD_FAILURE() << "nothing of that kind is queued";
        return {};
    }
    static int QueuedCount() { return int(CDeferredCalls::instance().holders().size()); }
    static void DropQueued() { DropDeferredCalls(); }
};

}  // namespace zu::test
