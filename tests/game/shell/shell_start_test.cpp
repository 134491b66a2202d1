// The pieces of the game's start that stand on their own: the second profile round's name,
// an SDK step's framework exception, the quit question's answer and the command handler's
// delegates.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/ui/signal/element_signal.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/command_handler.h"
#include "game/shell/quit_alert.h"
#include "game/shell/sdk_calls.h"
#include "game/shell/ui_frame.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// The name is what stands between the last two separators, and both kinds of slash count, even
// mixed. A trailing slash makes the last element empty, so ".local/share/" gives "share". "/data"
// has nothing before its one separator and gives an empty name, while a path without a separator
// comes back whole.
TEST(ProfileNameFromDataPath, FolderThatHoldsTheLastElement) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Users\\ann\\AppData\\Roaming", "AppData"},
        {"/home/ann/.local/share", ".local"},
        {"/home/ann/.local/share/", "share"},
        {"C:/mixed\\seps/x", "seps"},
        {"/data", ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(profileNameFromDataPath(c.path), c.name) << c.path;
}

// Texts handed to the replaced error dialog, in order.
std::vector<std::string> g_errorsShown;
int ShowError(int, const char* text) {
    g_errorsShown.emplace_back(text);
    return 0;
}

TEST(SdkStartStep, AFrameworkExceptionEndsTheStepOthersPassThrough) {
    // The step's end is told in the error dialog.
    auto saved = g_api[kApi_k7qDebugErrorShow].function;
    // Puts the recorder in the API table for the four steps below, so the messages can be read
    // back and no real dialog opens.
    g_api[kApi_k7qDebugErrorShow].function = reinterpret_cast<void (*)()>(&ShowError);
    g_errorsShown.clear();
    int ran = 0;
    EXPECT_TRUE(runSdkStartStep("fine", [&] { ++ran; }));
    EXPECT_FALSE(runSdkStartStep("null", [] { qmt::lang::throwNullPointerException("X"); }));
    EXPECT_FALSE(runSdkStartStep("state", [] { qmt::lang::throwException(qmt::lang::DIllegalStateException); }));
    // An exception from outside the framework leaves runSdkStartStep unchanged and shows no
    // dialog, so four steps make two messages.
    EXPECT_THROW(runSdkStartStep("other", [] { throw std::runtime_error("not ours"); }), std::runtime_error);
    // The table entry goes back before the ASSERT below, which would leave the test early and let
    // later tests run with the recorder.
    g_api[kApi_k7qDebugErrorShow].function = saved;
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(g_errorsShown.size(), 2u);
    EXPECT_EQ(g_errorsShown[0], "The game cannot start: null failed (framework exception 0x05000080).");
    // The exception number is left open here: rfind with position 0 matches at the start alone, so
    // this is a prefix test.
    EXPECT_EQ(g_errorsShown[1].rfind("The game cannot start: state failed (framework exception 0x", 0), 0u)
        << g_errorsShown[1];
}

// Of the button indices tried, 1 alone asks the loop to quit; -1 stands for a dismissal without a
// valid button.
TEST(QuitQuestion, OnlyYesEndsTheLoop) {
    const struct {
        int32_t index;
        bool quits;
    } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        // The frame loop is one shared object. Without the reset, the request set by index 1 would
        // still be there for index 2.
        TheFrameLoop() = {};
        TheQuitHandler().didDismissWithButtonIndex(nullptr, c.index);
        EXPECT_EQ(TheFrameLoop().quitRequested, c.quits) << c.index;
    }
    TheFrameLoop() = {};
    EXPECT_EQ(&TheQuitHandler(), &TheQuitHandler());
}

class CommandHandlerTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        StartSoftware();
        controller_ = new CZuUIController();
        view_ = new CZuUIView();
    }
    // view_ may be null here, because a test can delete the view itself; deleting null does
    // nothing.
    void TearDown() override {
        delete view_;
        delete controller_;
        UITest::TearDown();
    }
    // Looks a handler up the way a layout names it, by class and handler name. The result is null
    // when nothing is registered.
    IDelegateQuery* Find(bool byClass, const char* handler) {
        return view_->DelegateRegistry()->Find(ZuUISlotReference::Make(byClass, "CCommandHandler", handler));
    }
    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
};

TEST_F(CommandHandlerTest, LayoutsFindBothLabelEventsUntilItGoes) {
    auto* handler = new CCommandHandler(view_);
    for (bool byClass : {true, false})
        for (const char* name : {"CompleteLabelCaption", "UpdateLabelCaption"}) {
            IDelegateQuery* d = Find(byClass, name);
            ASSERT_NE(d, nullptr) << name;
            EXPECT_EQ(d->GetTarget(), handler);
            // The registry hands out the general query interface, so the delegate is cast to its
            // one-argument form. Calling it with no element shows that both handlers accept null.
            static_cast<IDelegateN<CZuUIElement*>*>(d)->Invoke(nullptr);
        }
    // Deleting the handler must take its entries out of the registry; otherwise the view would
    // keep delegates to a dead target.
    delete handler;
    EXPECT_EQ(Find(true, "CompleteLabelCaption"), nullptr);
    EXPECT_EQ(Find(true, "UpdateLabelCaption"), nullptr);
}

// Here the view dies first, so the handler's destructor has no registry left to unregister from.
// view_ is set to null to keep TearDown from deleting it twice.
TEST_F(CommandHandlerTest, OutlivingTheViewIsSafe) {
    auto* handler = new CCommandHandler(view_);
    delete view_;
    view_ = nullptr;
    delete handler;
}

}  // namespace
}  // namespace zu::test
