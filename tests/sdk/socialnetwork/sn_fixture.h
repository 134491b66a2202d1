// The social networks' tests: one event log, a GUI double that records the progress icon and
// the error boxes (and holds a box's close for the test), and a network kind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/screens/widget_controller.h"
#include "sdk/socialnetwork/actions/action.h"
#include "tests/sdk/fake_gui.h"
#include "tests/sdk/socialnetwork/scripted_sub_network.h"

namespace sntest {

namespace bk = com::brightkeel::sdk;
namespace sn = com::brightkeel::sdk::socialnetwork;
namespace lang = qmt::lang;
using lang::DStringPtr;

// One log for the whole test program, emptied in SetUp.
inline std::vector<std::string> g_events;
inline void note(const std::string& e) { g_events.push_back(e); }

// Keeps the low byte of each character, so ASCII reads back unchanged and U+00C9 becomes the
// single byte C9. Null gives "<null>", distinct from an empty string.
inline std::string utf8(const DStringPtr& s) {
    if (!s) return "<null>";
    std::string out;
    for (int i = 0; i < s->length(); ++i) out += static_cast<char>(s->charAt(i));
    return out;
}
// Null stays null, while "" becomes an empty string object.
inline DStringPtr str(const char* s) { return s ? DStringPtr(new lang::DString(s)) : DStringPtr(); }

class IconDouble final : public bk::gui::WindowController {
public:
    explicit IconDouble(std::string what) : what(std::move(what)) {}
    // Gives "icon.close" or "box.close", depending on what the double stands for.
    void close() override { note(what + ".close"); }
    bk::gui::Point getPosition() override { return {}; }
    void setPosition(const bk::gui::Point&) override {}
    bk::gui::GUIRect getBounds() override { return {}; }
    void setBounds(const bk::gui::GUIRect&) override {}
    std::string what;
};

class RecordingGui final : public qmt::test::FakeGui {
public:
    bk::gui::WindowControllerPtr showProgressIcon() override {
        note("icon.show");
        // The request is noted even when giveIcon is false and the caller gets null.
        return giveIcon ? bk::gui::WindowControllerPtr(new IconDouble("icon")) : nullptr;
    }
    bk::gui::WindowControllerPtr showMessage(const DStringPtr& title, const DStringPtr& text, bool twoButtons,
                                             bk::gui::MessageBoxDelegate listener, int32_t value) override {
        // A two-button box reads like "box(Error: Error 12, two, 0)".
        note("box(" + utf8(title) + ": " + utf8(text) + (twoButtons ? ", two" : "") + ", " + std::to_string(value) +
             ")");
        boxes.push_back(listener);
        return bk::gui::WindowControllerPtr(new IconDouble("box"));
    }
    // The oldest open box, closed with OK.
    void closeBox() {
        // At least one box must be open. The listener is copied and removed before it is called,
        // so it may open another box without disturbing the list.
        const bk::gui::MessageBoxDelegate box = boxes.front();
        boxes.erase(boxes.begin());
        box.invoke(1, 0);
    }
    std::vector<bk::gui::MessageBoxDelegate> boxes;
    bool giveIcon = true;
};

using TestKind = qmt::test::scripted::ScriptedKind;

// The SDK's wiring, its constant texts and an empty settings table; the queue started; no GUI
// unless a test installs the double.
class SnTest : public ::testing::Test {
protected:
    // Runs before each test. The event log is cleared last, which drops anything noted during
    // set-up.
    void SetUp() override {
        bk::installSdkWiring();
        bk::BKLib::initConstants();
        bk::Strings::settings = new qmt::util::DHashtable(11, 75);
        sn::ActionQueue::init();
        g_events.clear();
    }
    void TearDown() override {
        // The queue stops while the GUI and the settings are still in place.
        sn::ActionQueue::shutdown();
        // Dropping the GUI here lets the next test start without one.
        bk::BKLib::gui = nullptr;
        bk::Strings::settings = nullptr;
        bk::BKLib::releaseStatics();
    }
    // The returned pointer lets the test reach the boxes; BKLib holds the same GUI until TearDown.
    lang::DPtr<RecordingGui> installGui() {
        lang::DPtr<RecordingGui> gui(new RecordingGui);
        bk::BKLib::gui = gui;
        return gui;
    }
    // Needs a settings table in place, since it writes to it without a check.
    static void setting(const char* key, const char* value) {
        bk::Strings::settings->put(lang::DObjectPtr(str(key)), lang::DObjectPtr(str(value)));
    }
};

}  // namespace sntest
