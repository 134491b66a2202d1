// The social networks' actions over the real GUI controller: the queue's progress icon and the
// error box that holds an action's delivery until the player closes it.
#include <string>
#include <vector>

#include "sdk/screens/message_box_widget_controller.h"
#include "sdk/socialnetwork/actions/action.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

namespace snw = ::com::brightkeel::sdk::socialnetwork;

std::vector<std::string> g_actionHeard;

class Heard final : public lang::DObject {
public:
    void onResult(const snw::ResultStatePtr& s, void*, const snw::ISubNetworkPtr&) {
        g_actionHeard.push_back(std::to_string(s->getCode()) + " " + utf8(s->getMessage()));
    }
};

// Fails at once, inside doExecute, with code 7 and no message; the text the observer hears in the
// end has to come from elsewhere.
class Failing final : public snw::BaseAction<void> {
public:
    using BaseAction::BaseAction;
    void doExecute(const snw::ISubNetworkPtr&, const Observer& completion) override {
        completion.invoke(snw::ResultStatePtr(new snw::ResultState(7, nullptr)), nullptr, nullptr);
    }
};

class NetworkActions : public ScreensTest {
protected:
    // The string is stored under "QC-E-7" to match the code 7 that Failing reports. The GUI is
    // handed over before the queue starts, and TearDown goes the opposite way: queue first, then
    // the GUI pointer, then the screens.
    void SetUp() override {
        ScreensTest::SetUp();
        Start();
        com::brightkeel::sdk::Strings::settings->put(lang::DObjectPtr(Str("QC-E-7")),
                                                     lang::DObjectPtr(Str("Try again later")));
        com::brightkeel::sdk::BKLib::gui = gui_;
        snw::ActionQueue::init();
        g_actionHeard.clear();
    }
    void TearDown() override {
        snw::ActionQueue::shutdown();
        com::brightkeel::sdk::BKLib::gui = nullptr;
        ScreensTest::TearDown();
    }
};

TEST_F(NetworkActions, TheIconShowsWhileTheErrorBoxHoldsDeliveryUntilItIsClosed) {
    lang::DPtr<Heard> heard(new Heard);
    lang::DPtr<Failing> action(new Failing(snw::ResultObserver::bind<&Heard::onResult>(heard.raw()),
                                           snw::ActionParams(true, true), nullptr, nullptr));
    action->start(nullptr);
    // The test gives up its own reference while the action is still under way, so the action must
    // be kept alive elsewhere until delivery.
    action = nullptr;
    gui_->update(16);
    EXPECT_EQ(Stack(), "ProgressIconWidgetController,FaderWidgetController,DialogWidgetController");
    EXPECT_TRUE(g_actionHeard.empty()) << "the observer waits for the box";
    // Element 2 is the dialog, above the icon at 0 and the fader at 1, as the stack text just
    // showed.
    auto* box = static_cast<sg::MessageBoxWidgetController*>(gui_->controllerStack->elementAt(2));
    EXPECT_EQ(Narrow(box->named(u"cancelBtnTxt")->label->getText()), "OK") << "one button";
    box->named(u"cancelBtn")->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
    gui_->update(16);
    // The click alone delivers nothing that is checked; the update after it does. Code 7 is
    // unchanged, and the null message has become the stored string. The icon needs one more update
    // to go.
    EXPECT_EQ(g_actionHeard, std::vector<std::string>{"7 Try again later"});
    gui_->update(16);
    EXPECT_EQ(Stack(), "") << "the icon went with the action";
    EXPECT_EQ(snw::ActionQueue::progressUsers, 0);
}

}  // namespace
}  // namespace qmt::test
