/*
 * Keeps the stack of open SDK windows and passes frames, painting, pointer, key and pause events
 * to them. The show methods build a controller and give it to addController, which shows it,
 * places it in the stack and renews the fader beneath the top window; removeController takes it
 * off again. Inform boxes bypass the stack and wait in a queue of their own, whose first entry
 * alone is ticked and painted. Fonts and image sets are loaded once and shared through two hashes,
 * while init prepares the engine, the layout locator and the layout cache.
 */
#include "sdk/screens/gui_controller.h"

#include "framework/ostrel/src/common/util/enumeration.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "framework/ostrel/gamelib/src/gamelib/image_font.h"
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/articles_button_widget_controller.h"
#include "sdk/screens/articles_web_view_widget_controller.h"
#include "sdk/screens/credential_forms.h"
#include "sdk/screens/image_sequence_widget_controller.h"
#include "sdk/screens/input_box_widget_controller.h"
#include "sdk/screens/message_box_widget_controller.h"
#include "sdk/screens/overlay_controllers.h"
#include "sdk/screens/progress_bar_widget_controller.h"
#include "sdk/screens/progress_icon_widget_controller.h"
#include "sdk/screens/promocode_dialog_widget_controller.h"
#include "sdk/screens/sdk_layouts.h"
#include "sdk/screens/select_box_widget_controller.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIEngine;
using qmt::util::DVector;

namespace {

// The layouts parsed at start, in this order, so that the screens open from the cache.
constexpr const char16_t* kPreloadedLayouts[] = {
    u"gui/articlesButtonPanel.wxs", u"gui/dialogPanel.wxs",   u"gui/inputBoxItem.wxs",
    u"gui/listElement.wxs",         u"gui/listWidget.wxs",    u"gui/loginPanel.wxs",
    u"gui/logoutPanel.wxs",         u"gui/passwordRecoveryPanel.wxs", u"gui/selectBoxItem.wxs",
    u"gui/waitPanel.wxs",           u"gui/promocodePanel.wxs", u"gui/faderPanel.wxs",
};
constexpr const char16_t* kSharedFonts[] = {u"/img/DroidSans", u"/img/QCMain", u"/img/QCHeadlineRed",
                                            u"/img/QCHeadlineRed_Bold", u"/img/QCLogoCounter"};
// getGuiAnims looks its set up as "/img/guiAnims", so that entry has to stay here under the same
// name.
constexpr const char16_t* kSharedImageSets[] = {u"/img/guiAnims", u"/img/newsBtn"};

// Adapts a message box to a social network's dialog form: answer 1 calls the first delegate
// with the dialog id, 0 the second, 2 neither. It keeps itself alive until the box answers.
class MessageBox_2_SNDialogForm final : public lang::DObject {
public:
    // The delegate handed to the message box is bound to a raw pointer and the creator's own
    // pointer ends with showDialogForm, so the reference in self is what keeps the adapter alive
    // until an answer comes.
    MessageBox_2_SNDialogForm(int32_t id, socialnetworks::DialogFormDelegate onFirst,
                              socialnetworks::DialogFormDelegate onSecond)
        : id(id), onFirst(onFirst), onSecond(onSecond), self(this) {}
    QMT_CLASS_NAME(MessageBox_2_SNDialogForm)

    void onDialogFormAnswer(int32_t answer, int32_t) {
        // Moves the self-reference into a local one: the adapter survives the delegate call and is
        // released on return, also when the delegate throws.
        const lang::DObjectPtr hold = self;
        self = nullptr;
        const socialnetworks::DialogFormDelegate* delegate = answer == 1 ? &onFirst : answer == 0 ? &onSecond : nullptr;
        try {
            if (delegate && delegate->isSet()) delegate->invoke(id);
        } catch (const lang::DExceptionBase& e) {
            // An exception of the framework raised by the delegate ends here; others travel on to
            // the message box.
            if (!e.isFramework()) throw;
        }
    }

    int32_t id;
    socialnetworks::DialogFormDelegate onFirst, onSecond;
    lang::DObjectPtr self;
};

}  // namespace

GUIControllerPtr GUIController::create() { return GUIControllerPtr(new GUIController()); }

GUIController::GUIController()
    : controllerStack(new DVector()), snapshot(new DVector()), informQueue(new DVector()) {}

// The layouts and the engine go first, while the fonts, image sets and controllers are still held
// by the members below.
GUIController::~GUIController() {
    releaseLayouts();
    GUIEngine::shutdown();
    fader = nullptr;
    fontHash = nullptr;
    imageManagerHash = nullptr;
    guiAnims = nullptr;
    firedActions = nullptr;
    informQueue = nullptr;
    snapshot = nullptr;
    controllerStack = nullptr;
    loginController = nullptr;
    waitDialog = nullptr;
}

// The result carries no reference of its own. Callers that let the controller run wrap it in a
// WidgetControllerPtr, because that code may take it off the stack.
WidgetController* GUIController::stackAt(int32_t index) const {
    return static_cast<WidgetController*>(controllerStack->elementAt(index));
}

// Calls f on a copy of the stack, so that f may add or remove controllers without disturbing the
// loop. A controller removed during the pass is still visited, and one added waits for the next
// pass. With three entries, topDown visits indices 2, 1, 0. The copy lives in a member reused by
// each pass and is emptied at the end, also when f throws, so it does not keep closed controllers
// alive.
template <class F>
void GUIController::forEachInSnapshot(bool topDown, F&& f) {
    for (int32_t i = 0; i < controllerStack->size(); ++i) snapshot->addElement(lang::DObjectPtr(stackAt(i)));
    const int32_t count = snapshot->size();
    try {
        for (int32_t n = 0; n < count; ++n) {
            const WidgetControllerPtr c(
                static_cast<WidgetController*>(snapshot->elementAt(topDown ? count - 1 - n : n)));
            f(*c);
        }
    } catch (...) {
        snapshot->removeAllElements();
        throw;
    }
    snapshot->removeAllElements();
}

// ---- opening operations ----

void GUIController::showLoginForm(const socialnetworks::SNLoginFormInfoPtr& form,
                                  socialnetworks::LoginSubmitDelegate onSubmit, lang::WeakDelegate onCancel) {
    bool shown = BKLib::getStoredBool(lang::DStringPtr(u"QC_INFO_SHOWED"), false);
    // A form that comes with a login and a password needs no first-use message.
    if (!shown && form->login && form->password && form->password->length() > 0) shown = true;
    // Held in the member because the form may have to wait: when the first-use message comes up,
    // onLoginInfoAnswer fetches the controller from here.
    loginController = new LoginWidgetController(this, form, onSubmit, onCancel);
    if (shown)
        addController(loginController);
    else
        showMessage(lang::DStringPtr(u"QC-T-0"), lang::DStringPtr(u"QC-T-14"), true,
                    MessageBoxDelegate::bind<&GUIController::onLoginInfoAnswer>(this), 0);
    // Set on both paths and without waiting for the answer, so a message that the user declines
    // counts as shown too.
    BKLib::putStoredBool(lang::DStringPtr(u"QC_INFO_SHOWED"), true);
}

// Ends the wait begun in showLoginForm. On OK the form goes onto the stack; on another answer
// cancel runs on a controller that was never shown or stacked.
void GUIController::onLoginInfoAnswer(int32_t answer, int32_t) {
    if (!loginController) return;
    // A local reference, since removeController clears loginController when the form goes away.
    const WidgetControllerPtr login = loginController;
    if (answer == MessageBoxWidgetController::kOkResult)
        addController(login);
    else
        static_cast<LoginWidgetController*>(login.raw())->cancel();
}

void GUIController::showLogoutForm(const socialnetworks::SNLoginFormInfoPtr& form, lang::WeakDelegate onOk,
                                   lang::WeakDelegate onCancel) {
    addController(WidgetControllerPtr(new LogoutWidgetController(this, form, onOk, onCancel)));
}

// One id serves both the box and the adapter and is returned, so the caller can match the id its
// delegate receives with the dialog it opened.
int32_t GUIController::showDialogForm(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                      const lang::DStringPtr& okText, socialnetworks::DialogFormDelegate onOk,
                                      const lang::DStringPtr& cancelText,
                                      socialnetworks::DialogFormDelegate onCancel) {
    const int32_t id = nextDialogId();
    const lang::DPtr<MessageBox_2_SNDialogForm> adapter(new MessageBox_2_SNDialogForm(id, onOk, onCancel));
    addController(WidgetControllerPtr(new MessageBoxWidgetController(
        this, id, title, message, okText, cancelText, nullptr,
        MessageBoxDelegate::bind<&MessageBox_2_SNDialogForm::onDialogFormAnswer>(adapter.raw()), 0)));
    return id;
}

void GUIController::showPasswordRecoveryForm(const socialnetworks::SNPasswordRecoveryInfoPtr& form,
                                             socialnetworks::PasswordRecoverySubmitDelegate onSubmit,
                                             lang::WeakDelegate onCancel) {
    addController(WidgetControllerPtr(new PasswordRecoveryWidgetController(this, form, onSubmit, onCancel)));
}

// The web view takes the URL and the size; the list takes the articles and ignores width and
// height. The list comes from articlesListMaker, and while that is unset the result is null and
// nothing is stacked.
lang::DObjectPtr GUIController::showArticles(const ArticlesInfoPtr& info, ArticlesDelegate listener, bool webView,
                                             int32_t width, int32_t height) {
    WidgetControllerPtr window;
    if (webView)
        window = new ArticlesWebViewWidgetController(this, info->webViewUrl, listener, width, height);
    else if (articlesListMaker)
        window = articlesListMaker(this, info->articles, listener);
    // Without the SDK's wiring there is no list to show.
    if (!window) return nullptr;
    addController(window);
    return lang::DObjectPtr(window.raw());
}

WindowControllerPtr GUIController::showArticlesButton(int32_t x, int32_t y, int32_t anchor, int32_t newCount,
                                                      ObjectDelegate onTap) {
    const WidgetControllerPtr button(new ArticlesButtonWidgetController(this, x, y, anchor, newCount, onTap));
    addController(button);
    return WindowControllerPtr(button.raw());
}

WindowControllerPtr GUIController::showImageSequence(const lang::DObjectPtr& images,
                                                     const ImageSequenceSettings& settings, bool modal,
                                                     const Point& anchorPoint, int32_t anchor,
                                                     ImageSequenceStateDelegate onState,
                                                     ImageSequenceTapDelegate onItemTap) {
    // The caller gets the controller even when it was closed from the start, so the result alone
    // does not tell that something is on screen.
    const ImageSequenceWidgetControllerPtr sequence = ImageSequenceWidgetController::create(
        this, images, anchorPoint, anchor, settings, modal, onState, onItemTap);
    // One without pictures is closed already: stacked, a modal one would take every input.
    if (sequence->state != ImageSequenceWidgetController::kClosed)
        addController(WidgetControllerPtr(sequence.raw()));
    return WindowControllerPtr(sequence.raw());
}

WindowControllerPtr GUIController::showMessageBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                                  const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                                                  const lang::DStringPtr& additionalText, MessageBoxDelegate listener,
                                                  int32_t userValue) {
    const WidgetControllerPtr box(new MessageBoxWidgetController(this, nextDialogId(), title, message, okText,
                                                                 cancelText, additionalText, listener, userValue));
    addController(box);
    return WindowControllerPtr(box.raw());
}

// With two buttons the affirmative caption is the OK text. With one it is passed as the cancel
// text and the OK text is null, so a listener must not expect the OK result from a single-button
// message.
WindowControllerPtr GUIController::showMessage(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                               bool twoButtons, MessageBoxDelegate listener, int32_t userValue) {
    if (twoButtons)
        return showMessageBox(title, message, Strings::affirmativeCaption(), Strings::negativeCaption(), nullptr, listener,
                              userValue);
    return showMessageBox(title, message, nullptr, Strings::affirmativeCaption(), nullptr, listener, userValue);
}

ProgressableControllerPtr GUIController::showProgressBar(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                                         int32_t value, bool cancellable, MessageBoxDelegate listener,
                                                         int32_t userValue) {
    // A null cancel text is what makes the bar not cancellable.
    const lang::DPtr<ProgressBarWidgetController> bar(
        new ProgressBarWidgetController(this, nextDialogId(), title, message, value,
                                        cancellable ? lang::DStringPtr(u"QC-T-3") : nullptr, listener, userValue));
    addController(WidgetControllerPtr(bar.raw()));
    // The bar is handed out as its ProgressableController base, while the stack holds the same
    // object as a WidgetController.
    return ProgressableControllerPtr(static_cast<ProgressableController*>(bar.raw()));
}

WindowControllerPtr GUIController::showProgressIcon() {
    // Placed at the middle of the size given to init, for example at 400, 240 on an 800 by 480
    // screen.
    const WidgetControllerPtr icon(new ProgressIconWidgetController(this, Point{screenWidth / 2, screenHeight / 2}));
    addController(icon);
    return WindowControllerPtr(icon.raw());
}

WindowControllerPtr GUIController::showInputBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                                const lang::DObjectPtr& fields, const lang::DStringPtr& okText,
                                                const lang::DStringPtr& cancelText, InputBoxDelegate listener,
                                                int32_t userValue) {
    const WidgetControllerPtr box(new InputBoxWidgetController(this, nextDialogId(), title, message, fields, okText,
                                                               cancelText, listener, userValue));
    addController(box);
    return WindowControllerPtr(box.raw());
}

WindowControllerPtr GUIController::showSelectBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                                 const lang::DObjectPtr& items, bool singleChoice,
                                                 const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                                                 SelectBoxDelegate listener, int32_t userValue) {
    const WidgetControllerPtr box(new SelectBoxWidgetController(this, nextDialogId(), title, message, items,
                                                                singleChoice, okText, cancelText, listener, userValue));
    addController(box);
    return WindowControllerPtr(box.raw());
}

WindowControllerPtr GUIController::showInformBox(const lang::DStringPtr& text) {
    // Half a second to appear, three seconds of display and half a second to disappear, four
    // seconds in all.
    return showInformBox(text, 500, 3000, 500);
}

WindowControllerPtr GUIController::showInformBox(const lang::DStringPtr& text, int32_t appearMs, int32_t showMs,
                                                 int32_t disappearMs) {
    const InformBoxWidgetControllerPtr box(new InformBoxWidgetController(this, text, appearMs, showMs, disappearMs));
    // show runs at once, even when other boxes are ahead in the queue. The new box gets its first
    // tick and paint when removeInformBox has taken those before it away.
    box->show();
    informQueue->addElement(box);
    return WindowControllerPtr(box.raw());
}

WindowControllerPtr GUIController::showPromocodeDialog(const lang::DStringPtr& title,
                                                       const lang::DStringPtr& description,
                                                       const lang::DStringPtr& code, const ButtonPtr& copyButton,
                                                       const ButtonPtr& okButton, const ButtonPtr& cancelButton,
                                                       const ButtonPtr& emailButton,
                                                       const lang::DObjectPtr& shareButtons, ObjectDelegate listener) {
    const WidgetControllerPtr dialog(new PromocodeDialogWidgetController(this, nextDialogId(), title, description, code,
                                                                         copyButton, okButton, cancelButton,
                                                                         emailButton, shareButtons, listener));
    addController(dialog);
    return WindowControllerPtr(dialog.raw());
}

// ---- frames, paint and input ----

bool GUIController::hitTest(int32_t x, int32_t y) {
    for (int32_t i = controllerStack->size() - 1; i >= 0; --i)
        if (WidgetControllerPtr(stackAt(i))->containsPoint(x, y)) return true;
    return false;
}

// Runs one frame: input becomes actions, the actions run, then the controllers tick from the top
// down. The self pointer keeps this object alive in case a tick drops the last outside reference
// to it.
void GUIController::update(int32_t elapsedMs) {
    const GUIControllerPtr self(this);
    const guilib::GUIEnginePtr engine = GUIEngine::getInstance();
    engine->processInput();
    if (!firedActions) firedActions = new DVector();
    while (const guilib::GUIActionPtr action = engine->nextAction()) {
        // Window actions are numbered from GUIActionBase + 1, so the base itself is left out. The
        // engine runs each action, recorded or not.
        if (action->type > GUIActionBase) firedActions->addElement(action);
        engine->runAction(action);
    }
    if (!controllerStack->isEmpty()) {
        try {
            forEachInSnapshot(true, [&](WidgetController& c) { c.tick(static_cast<int64_t>(elapsedMs)); });
        } catch (...) {
            // The recorded actions are valid for one frame. Clearing them here too keeps a failed
            // tick from leaving them for the next frame, where they would be seen twice.
            firedActions->removeAllElements();
            throw;
        }
    }
    firedActions->removeAllElements();
    if (!informQueue->isEmpty())
        InformBoxWidgetControllerPtr(static_cast<InformBoxWidgetController*>(informQueue->elementAt(0)))
            ->tick(static_cast<int64_t>(elapsedMs));
}

// Paints from the bottom of the stack up, then the engine's own windows, and last the first inform
// box, which therefore lies over everything else.
void GUIController::paint(qmt::microedition::lcdui::DGraphics* g) {
    const DGraphicsPtr graphics(g);
    for (int32_t i = 0; i < controllerStack->size(); ++i) WidgetControllerPtr(stackAt(i))->paint(graphics);
    GUIEngine::getInstance()->paint(graphics, false);
    if (!informQueue->isEmpty())
        InformBoxWidgetControllerPtr(static_cast<InformBoxWidgetController*>(informQueue->elementAt(0)))
            ->paint(graphics);
}

// The engine is told of each event before a controller sees it. Then the stack is asked from the
// top down, and the first controller that takes the event or fills the screen ends the search with
// true. False means that the event is free for the caller to use.
bool GUIController::pointerEvent(int32_t type, int32_t x, int32_t y) {
    switch (type) {
        case 0: GUIEngine::pointerPressed(x, y); break;
        case 1: GUIEngine::pointerReleased(x, y); break;
        case 2: GUIEngine::pointerDragged(x, y); break;
        default: lang::throwException(lang::DIllegalStateException);
    }
    for (int32_t i = controllerStack->size() - 1; i >= 0; --i) {
        const WidgetControllerPtr c(stackAt(i));
        if (c->pointerEvent(type, x, y) || c->isFullScreen()) return true;
    }
    return false;
}

// Codes of zero or below do not reach the engine, and their type is not checked. Types 0 and 2
// both count as a press. Whatever the code, the answer depends on the top controller alone: true
// when it captures keys.
bool GUIController::keyEvent(int32_t type, int32_t keyCode) {
    if (keyCode > 0) {
        switch (type) {
            case 0:
            case 2: GUIEngine::keyPressed(keyCode); break;
            case 1: GUIEngine::keyReleased(keyCode); break;
            default: lang::throwException(lang::DIllegalStateException);
        }
    }
    if (controllerStack->isEmpty()) return false;
    return WidgetControllerPtr(stackAt(controllerStack->size() - 1))->capturesKeys();
}

// A waiting inform box counts as showing even with an empty stack, though hitTest and
// isFullScreenShown look at the stack only.
bool GUIController::isShowing() { return !controllerStack->isEmpty() || !informQueue->isEmpty(); }

bool GUIController::isFullScreenShown() {
    for (int32_t i = 0; i < controllerStack->size(); ++i)
        if (WidgetControllerPtr(stackAt(i))->isFullScreen()) return true;
    return false;
}

// Pausing runs from the top window down and resuming from the bottom up, so the windows wake in
// the reverse of the order in which they were paused.
void GUIController::onPauseChanged(bool paused) {
    if (controllerStack->isEmpty()) return;
    const GUIControllerPtr self(this);
    if (paused)
        forEachInSnapshot(true, [](WidgetController& c) { c.onPause(); });
    else
        forEachInSnapshot(false, [](WidgetController& c) { c.onResume(); });
}

// ---- start and shared resources ----

void GUIController::init(int32_t width, int32_t height) {
    screenWidth = width;
    screenHeight = height;
    BKLib::addPauseListener(PauseListener::bind<&GUIController::onPauseChanged>(this));
    // Comes before the preloadLayout calls below, which need the locator to find their files.
    setLayoutLocator(BKLib::getResourceLocator());
    const lang::DPtr<qmt::gamelib::ImageFont> font(new qmt::gamelib::ImageFont());
    font->load(lang::DStringPtr(u"img/QCMain"));
    // A set separate from the one getGuiAnims returns; that one comes from the shared hash.
    guiAnims = new qmt::gamelib::ImageManager();
    guiAnims->load(lang::DStringPtr(u"img/guiAnims"), nullptr);
    for (const char16_t* file : kPreloadedLayouts) preloadLayout(file);
    GUIEngine::getInstance()->setDefaultFont(font);
}

// Refills the engine's string table from the settings, creating the string manager on first use.
// The table is emptied first, so a key that has left the settings does not linger; with null
// settings it stays empty.
void GUIController::updateStrings() {
    const guilib::GUIEnginePtr engine = GUIEngine::getInstance();
    qmt::util::DStringManagerPtr strings = engine->getStringManager();
    if (!strings) strings = new qmt::util::DStringManager(0);
    const qmt::util::DHashtablePtr& table = strings->getTable();
    table->clear();
    if (const qmt::util::DHashtablePtr settings = BKLib::getSettings()) {
        for (qmt::util::DEnumerationPtr keys = settings->keys(); keys->hasMoreElements();) {
            const lang::DObjectPtr key(keys->nextElement());
            table->put(key, lang::DObjectPtr(settings->get(key)));
        }
    }
    engine->setStringManager(strings);
}

// Loads what is not loaded yet, so it may be called repeatedly. Without it the two hash getters
// load their part on first use.
void GUIController::preloadResources() {
    if (!imageManagerHash) loadImageManagers();
    if (!fontHash) loadFonts();
}

void GUIController::loadFonts() {
    fontHash = new qmt::guilib::GUIFontHash();
    for (const char16_t* name : kSharedFonts) {
        const lang::DPtr<qmt::gamelib::ImageFont> font(new qmt::gamelib::ImageFont());
        font->load(lang::DStringPtr(name));
        fontHash->add(font);
    }
}

void GUIController::loadImageManagers() {
    imageManagerHash = new qmt::guilib::GUIImageManagerHash();
    for (const char16_t* name : kSharedImageSets) {
        const lang::DPtr<qmt::gamelib::ImageManager> set(new qmt::gamelib::ImageManager());
        set->load(lang::DStringPtr(name), nullptr);
        imageManagerHash->add(set);
    }
}

const lang::DPtr<qmt::guilib::GUIFontHash>& GUIController::getFontHash() {
    if (!fontHash) loadFonts();
    return fontHash;
}

const lang::DPtr<qmt::guilib::GUIImageManagerHash>& GUIController::getImageManagerHash() {
    if (!imageManagerHash) loadImageManagers();
    return imageManagerHash;
}

// Loads the shared image sets if needed. The result can be null, and
// DialogWidgetController::updateScroller tests for that.
qmt::gamelib::DImageManagerPtr GUIController::getGuiAnims() {
    return qmt::gamelib::DImageManagerPtr(
        static_cast<qmt::gamelib::DImageManager*>(getImageManagerHash()->get(lang::DStringPtr(u"/img/guiAnims"))));
}

// ---- the stack ----

void GUIController::addController(const WidgetControllerPtr& c) {
    // Shown before it is stacked, so that its window already exists when refreshFader asks the
    // engine for the window count.
    c->show();
    if (c->isForeground() || controllerStack->isEmpty()) {
        controllerStack->addElement(c);
    } else {
        // Finds the topmost controller that is not in the foreground, or the bottom one if all
        // are, and inserts the new one directly beneath it. With a background window at 0 and a
        // foreground window at 1, the newcomer takes index 0 and the others move to 1 and 2.
        for (int32_t n = controllerStack->size() - 1; n >= 0; --n) {
            if (stackAt(n)->isForeground() && n != 0) continue;
            controllerStack->insertElementAt(c, n);
            break;
        }
    }
    if (!c.sameOrEqual(fader)) refreshFader();
}

void GUIController::removeController(const WidgetControllerPtr& c) {
    // Letting go of a controller can release the last outside reference to this object, which is
    // still used below.
    const GUIControllerPtr self(this);
    controllerStack->removeElement(c);
    if (loginController && c.sameOrEqual(loginController)) loginController = nullptr;
    if (!c.sameOrEqual(fader)) refreshFader();
}

void GUIController::removeInformBox(const InformBoxWidgetControllerPtr& c) { informQueue->removeElement(c); }

// Makes a new fader directly beneath the top controller. With three controllers it is inserted at
// index 2 and the top one moves to 3, so all but the top window lie behind it. There is none when
// the stack is empty or the engine has no window.
void GUIController::refreshFader() {
    if (fader) {
        // The old fader is closed while the member still points to it. If close comes back through
        // removeController, the comparison there recognises the fader and does not start another
        // refresh.
        const FaderWidgetControllerPtr old = fader;
        old->close();
        fader = nullptr;
    }
    if (controllerStack->isEmpty() || GUIEngine::getInstance()->getWindowCount() == 0) return;
    fader = new FaderWidgetController(this, kFaderColour);
    fader->show();
    controllerStack->insertElementAt(fader, controllerStack->size() - 1);
}

void GUIController::showWaitDialog(const lang::DStringPtr& titleId, const lang::DStringPtr& closeTextId) {
    // Remembered so that hideWaitDialog can close it without being given a pointer.
    waitDialog = new WaitDialogController(this, titleId, closeTextId);
    addController(WidgetControllerPtr(waitDialog.raw()));
}

// Ignores its arguments and closes the remembered wait dialog whatever the result was. With none
// remembered it does nothing.
void GUIController::hideWaitDialog(const socialnetworks::ResultStatePtr&, void*,
                                   const socialnetworks::ISubNetworkPtr&) {
    if (!waitDialog) return;
    const WaitDialogControllerPtr dialog = waitDialog;
    // Cleared before close, so a second call made during closing finds nothing to do; the local
    // pointer keeps the dialog alive until close returns.
    waitDialog = nullptr;
    dialog->close();
}

}  // namespace com::brightkeel::sdk::gui
