// A GUI for the SDK hooks that logs every call into one text, and answers as the test sets.
#pragma once

#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"

namespace qmt::test {

using microedition::lcdui::DGraphics;

// Every call lands in one log, GUI and adverts alike, so that the order shows.
inline std::string g_log;

namespace sdkgui = com::brightkeel::sdk::gui;
namespace sn = com::brightkeel::sdk::socialnetworks;

// Stands in for the SDK's GUI so that a test can read which hooks ran and in what order. The
// strings, update, paint, pointer and key hooks append a word and a space to g_log, while the show
// calls do nothing but return null or 0, save showMessage, which keeps its text. The test sets the
// answers beforehand through the public fields. Because g_log is one variable for the whole
// program and not a member, its text outlives each FakeGui, so a test that compares the whole log
// has to start from an empty one.
class FakeGui : public sdkgui::GUI {
public:
    // The screens are not the hooks' concern: nothing opens.
    void showLoginForm(const sn::SNLoginFormInfoPtr&, sn::LoginSubmitDelegate, lang::WeakDelegate) override {}
    void showLogoutForm(const sn::SNLoginFormInfoPtr&, lang::WeakDelegate, lang::WeakDelegate) override {}
    int32_t showDialogForm(const lang::DStringPtr&, const lang::DStringPtr&, const lang::DStringPtr&,
                           sn::DialogFormDelegate, const lang::DStringPtr&, sn::DialogFormDelegate) override {
        return 0;
    }
    void showPasswordRecoveryForm(const sn::SNPasswordRecoveryInfoPtr&, sn::PasswordRecoverySubmitDelegate,
                                  lang::WeakDelegate) override {}
    lang::DObjectPtr showArticles(const sdkgui::ArticlesInfoPtr&, sdkgui::ArticlesDelegate, bool, int32_t,
                                  int32_t) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showArticlesButton(int32_t, int32_t, int32_t, int32_t,
                                                   sdkgui::ObjectDelegate) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showImageSequence(const lang::DObjectPtr&, const sdkgui::ImageSequenceSettings&, bool,
                                                  const sdkgui::Point&, int32_t, sdkgui::ImageSequenceStateDelegate,
                                                  sdkgui::ImageSequenceTapDelegate) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showMessageBox(const lang::DStringPtr&, const lang::DStringPtr&,
                                               const lang::DStringPtr&, const lang::DStringPtr&,
                                               const lang::DStringPtr&, sdkgui::MessageBoxDelegate,
                                               int32_t) override {
        return nullptr;
    }
    // Kept apart from the log: title and text of each simple message box.
    sdkgui::WindowControllerPtr showMessage(const lang::DStringPtr& title, const lang::DStringPtr& text, bool,
                                            sdkgui::MessageBoxDelegate, int32_t) override {
        // Null comes back even though the message was noted, so a caller gets no window controller
        // to act on or close.
        messages.push_back({title, text});
        return nullptr;
    }
    sdkgui::ProgressableControllerPtr showProgressBar(const lang::DStringPtr&, const lang::DStringPtr&, int32_t, bool,
                                                      sdkgui::MessageBoxDelegate, int32_t) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showProgressIcon() override { return nullptr; }
    sdkgui::WindowControllerPtr showInputBox(const lang::DStringPtr&, const lang::DStringPtr&,
                                             const lang::DObjectPtr&, const lang::DStringPtr&,
                                             const lang::DStringPtr&, sdkgui::InputBoxDelegate, int32_t) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showSelectBox(const lang::DStringPtr&, const lang::DStringPtr&,
                                              const lang::DObjectPtr&, bool, const lang::DStringPtr&,
                                              const lang::DStringPtr&, sdkgui::SelectBoxDelegate, int32_t) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showInformBox(const lang::DStringPtr&) override { return nullptr; }
    sdkgui::WindowControllerPtr showInformBox(const lang::DStringPtr&, int32_t, int32_t, int32_t) override {
        return nullptr;
    }
    sdkgui::WindowControllerPtr showPromocodeDialog(const lang::DStringPtr&, const lang::DStringPtr&,
                                                    const lang::DStringPtr&, const sdkgui::ButtonPtr&,
                                                    const sdkgui::ButtonPtr&, const sdkgui::ButtonPtr&,
                                                    const sdkgui::ButtonPtr&, const lang::DObjectPtr&,
                                                    sdkgui::ObjectDelegate) override {
        return nullptr;
    }
    void reservedHook(const lang::DObjectPtr&, const lang::DObjectPtr&) override {}
    bool isFullScreenShown() override { return false; }
    bool isAvailable() override { return true; }
    void preloadResources() override {}

    void init(int32_t, int32_t) override {}
    // The trailing space is part of every entry, so a run of hooks reads as one line, such as
    // "gui.strings gui.update(16) gui.paint ".
    void updateStrings() override { g_log += "gui.strings "; }
    void update(int32_t ms) override {
        // Logged before the raise, so an update that fails still leaves its entry and a test can
        // tell that it was reached.
        g_log += "gui.update(" + std::to_string(ms) + ") ";
        if (raiseInUpdate) lang::throwException(lang::DIllegalStateException);
    }
    void paint(DGraphics*) override { g_log += "gui.paint "; }
    // The log word differs from the method's name: search the log for gui.locked here and for
    // gui.contains after hitTest.
    void prePaint(DGraphics*) override { g_log += "gui.locked "; }
    // Answers without logging, so asking whether the GUI shows leaves the order in the log
    // undisturbed.
    bool isShowing() override { return active; }
    // The comma operator does both jobs: += binds tighter, so the entry is appended first and the
    // value of takes is what gets returned. The two event methods below use the same form.
    bool hitTest(int32_t, int32_t) override { return g_log += "gui.contains ", takes; }
    bool pointerEvent(int32_t type, int32_t x, int32_t y) override {
        // The coordinates go to fields and not into the log, which carries just the type, as in
        // "gui.pointer(1) ". A test can therefore check the position without spelling it out in
        // every expected log.
        lastX = x, lastY = y;
        return g_log += "gui.pointer(" + std::to_string(type) + ") ", takes;
    }
    bool keyEvent(int32_t type, int32_t key) override {
        return g_log += "gui.key(" + std::to_string(type) + "," + std::to_string(key) + ") ", takes;
    }
    // Holds the string pointers as they were passed, null included, so check for null before
    // reading the characters.
    struct Message {
        lang::DStringPtr title, text;
    };
    std::vector<Message> messages;
    bool active = true;
    // The one answer shared by hitTest, pointerEvent and keyEvent; with false, each of them logs
    // its call and reports the event as not taken.
    bool takes = false;
    // Stays in force until the test clears it: each further update logs and raises again.
    bool raiseInUpdate = false;
    // Position of the latest pointer event alone, overwritten by the next one; -1, -1 is the value
    // before the first.
    int32_t lastX = -1, lastY = -1;
};

}  // namespace qmt::test
