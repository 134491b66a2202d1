// GUIController: the SDK's GUI object. It owns the controller stack (bottom first): foreground
// screens above background ones, the fader just below the top screen; the queue of inform
// boxes, of which only the first is ticked and painted, above everything; the dialog id
// counter; and the resources that all SDK screens share (image fonts, image sets, the
// preloaded layouts and the GUI engine's string table). Main thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"
#include "sdk/guilib/gui_object_hash.h"
#include "sdk/screens/articles_info.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class InformBoxWidgetController;
class FaderWidgetController;
class WaitDialogController;
using InformBoxWidgetControllerPtr = lang::DPtr<InformBoxWidgetController>;
using FaderWidgetControllerPtr = lang::DPtr<FaderWidgetController>;
using WaitDialogControllerPtr = lang::DPtr<WaitDialogController>;
class GUIController;
using GUIControllerPtr = lang::DPtr<GUIController>;

class GUIController : public GUI {
public:
    static constexpr int32_t kFaderColour = static_cast<int32_t>(0xA0000000u);

    // The size given to init; every widget controller copies it when it is made.
    static inline int32_t screenWidth = 0;
    static inline int32_t screenHeight = 0;

    static GUIControllerPtr create();
    // The news list shows the news service's articles, which stand above the screens
    // (sdk/content): the SDK's composition root names the list's maker here.
    using ArticlesListMaker = WidgetControllerPtr (*)(GUIController* gui, const ArticleArrayPtr& articles,
                                                      ArticlesDelegate listener);
    static void setArticlesListMaker(ArticlesListMaker make) { articlesListMaker = make; }
    ~GUIController() override;
    QMT_CLASS_NAME(GUIController)

    void showLoginForm(const socialnetworks::SNLoginFormInfoPtr& form, socialnetworks::LoginSubmitDelegate onSubmit,
                       lang::WeakDelegate onCancel) override;
    void showLogoutForm(const socialnetworks::SNLoginFormInfoPtr& form, lang::WeakDelegate onOk,
                        lang::WeakDelegate onCancel) override;
    int32_t showDialogForm(const lang::DStringPtr& title, const lang::DStringPtr& message,
                           const lang::DStringPtr& okText, socialnetworks::DialogFormDelegate onOk,
                           const lang::DStringPtr& cancelText, socialnetworks::DialogFormDelegate onCancel) override;
    void showPasswordRecoveryForm(const socialnetworks::SNPasswordRecoveryInfoPtr& form,
                                  socialnetworks::PasswordRecoverySubmitDelegate onSubmit,
                                  lang::WeakDelegate onCancel) override;
    lang::DObjectPtr showArticles(const ArticlesInfoPtr& info, ArticlesDelegate listener, bool webView, int32_t width,
                                  int32_t height) override;
    WindowControllerPtr showArticlesButton(int32_t x, int32_t y, int32_t anchor, int32_t newCount,
                                           ObjectDelegate onTap) override;
    WindowControllerPtr showImageSequence(const lang::DObjectPtr& images, const ImageSequenceSettings& settings,
                                          bool modal, const Point& anchorPoint, int32_t anchor,
                                          ImageSequenceStateDelegate onState,
                                          ImageSequenceTapDelegate onItemTap) override;
    WindowControllerPtr showMessageBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                       const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                                       const lang::DStringPtr& additionalText, MessageBoxDelegate listener,
                                       int32_t userValue) override;
    WindowControllerPtr showMessage(const lang::DStringPtr& title, const lang::DStringPtr& message, bool twoButtons,
                                    MessageBoxDelegate listener, int32_t userValue) override;
    ProgressableControllerPtr showProgressBar(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                              int32_t value, bool cancellable, MessageBoxDelegate listener,
                                              int32_t userValue) override;
    WindowControllerPtr showProgressIcon() override;
    WindowControllerPtr showInputBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                     const lang::DObjectPtr& fields, const lang::DStringPtr& okText,
                                     const lang::DStringPtr& cancelText, InputBoxDelegate listener,
                                     int32_t userValue) override;
    WindowControllerPtr showSelectBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                      const lang::DObjectPtr& items, bool singleChoice, const lang::DStringPtr& okText,
                                      const lang::DStringPtr& cancelText, SelectBoxDelegate listener,
                                      int32_t userValue) override;
    WindowControllerPtr showInformBox(const lang::DStringPtr& text) override;
    WindowControllerPtr showInformBox(const lang::DStringPtr& text, int32_t appearMs, int32_t showMs,
                                      int32_t disappearMs) override;
    WindowControllerPtr showPromocodeDialog(const lang::DStringPtr& title, const lang::DStringPtr& description,
                                            const lang::DStringPtr& code, const ButtonPtr& copyButton,
                                            const ButtonPtr& okButton, const ButtonPtr& cancelButton,
                                            const ButtonPtr& emailButton, const lang::DObjectPtr& shareButtons,
                                            ObjectDelegate listener) override;
    bool hitTest(int32_t x, int32_t y) override;
    void update(int32_t elapsedMs) override;
    void paint(qmt::microedition::lcdui::DGraphics* g) override;
    void prePaint(qmt::microedition::lcdui::DGraphics*) override {}
    void reservedHook(const lang::DObjectPtr&, const lang::DObjectPtr&) override {}
    void init(int32_t width, int32_t height) override;
    void updateStrings() override;
    // DIllegalStateException for a type other than 0, 1 and 2.
    bool pointerEvent(int32_t type, int32_t x, int32_t y) override;
    // Codes of 0 and below reach no widget; DIllegalStateException for another type.
    bool keyEvent(int32_t type, int32_t keyCode) override;
    bool isShowing() override;
    bool isFullScreenShown() override;
    bool isAvailable() override { return true; }
    void preloadResources() override;

    // Shows c and stacks it: foreground screens on top, the others below every foreground one.
    void addController(const WidgetControllerPtr& c);
    // Called by WidgetController::close.
    void removeController(const WidgetControllerPtr& c);
    void removeInformBox(const InformBoxWidgetControllerPtr& c);
    void showWaitDialog(const lang::DStringPtr& titleId, const lang::DStringPtr& closeTextId);
    // A target of the networks' completion delegates; the arguments are ignored.
    void hideWaitDialog(const socialnetworks::ResultStatePtr& result, void* userData,
                        const socialnetworks::ISubNetworkPtr& network);
    const lang::DPtr<qmt::guilib::GUIFontHash>& getFontHash();
    const lang::DPtr<qmt::guilib::GUIImageManagerHash>& getImageManagerHash();
    // "/img/guiAnims" of the image-set table.
    qmt::gamelib::DImageManagerPtr getGuiAnims();
    const qmt::util::DVectorPtr& getFiredActions() const { return firedActions; }
    void onPauseChanged(bool paused);
    // The first-use message's answer: 1 stacks the login form, any other cancels it.
    void onLoginInfoAnswer(int32_t answer, int32_t userValue);
    // The next dialog's id.
    int32_t nextDialogId() { return ++dialogCounter; }

    WaitDialogControllerPtr waitDialog;
    WidgetControllerPtr loginController;
    qmt::util::DVectorPtr controllerStack;
    qmt::util::DVectorPtr snapshot;
    qmt::util::DVectorPtr informQueue;
    int32_t dialogCounter = 0;
    qmt::util::DVectorPtr firedActions;
    qmt::gamelib::DImageManagerPtr guiAnims;
    lang::DPtr<qmt::guilib::GUIImageManagerHash> imageManagerHash;
    lang::DPtr<qmt::guilib::GUIFontHash> fontHash;
    FaderWidgetControllerPtr fader;

protected:
    GUIController();

private:
    void refreshFader();
    void loadFonts();
    void loadImageManagers();
    WidgetController* stackAt(int32_t index) const;
    // Copies the stack into the snapshot, calls f on each entry (from the top down, or from
    // the bottom up), and empties the snapshot again.
    template <class F>
    void forEachInSnapshot(bool topDown, F&& f);

    static inline ArticlesListMaker articlesListMaker = nullptr;
};

}  // namespace com::brightkeel::sdk::gui
