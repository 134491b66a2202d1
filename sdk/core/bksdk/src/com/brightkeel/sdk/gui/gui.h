// The SDK GUI: what the rest of the application opens SDK screens with, and what the SDK core
// feeds frames, paint calls and input through (the SDK screens' controller implements it).
// The records and controllers named here belong to the screens; the opening operations hand
// back the new screen's controller.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/sn_gui_interface.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}

namespace com::brightkeel::sdk::gui {

namespace lang = qmt::lang;

class WindowController;
class ProgressableController;
class ArticlesInfo;
class Button;
class ImageSequenceSettings;
using WindowControllerPtr = lang::DPtr<WindowController>;
using ProgressableControllerPtr = lang::DInterfacePtr<ProgressableController>;
using ArticlesInfoPtr = lang::DPtr<ArticlesInfo>;
using ButtonPtr = lang::DPtr<Button>;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// (result code, user value): 1 OK, 0 Cancel, 2 the additional button.
using MessageBoxDelegate = lang::WeakDelegateOf<void(int32_t, int32_t)>;
// (result code, chosen index, one byte per item, user value).
using SelectBoxDelegate = lang::WeakDelegateOf<void(int32_t, int32_t, const lang::DbyteArrayPtr&, int32_t)>;
// (result code, texts or null, user value).
using InputBoxDelegate = lang::WeakDelegateOf<void(int32_t, const lang::DStringArrayPtr&, int32_t)>;
// (controller, article array, closed).
using ArticlesDelegate = lang::WeakDelegateOf<void(const lang::DObjectPtr&, const lang::DObjectPtr&, bool)>;
// One object: the tapped controller, or the pressed button record.
using ObjectDelegate = lang::WeakDelegateOf<void(const lang::DObjectPtr&)>;
// (controller, state).
using ImageSequenceStateDelegate = lang::WeakDelegateOf<void(const lang::DObjectPtr&, int32_t)>;
// (controller, picture index, point in the picture).
using ImageSequenceTapDelegate = lang::WeakDelegateOf<void(const lang::DObjectPtr&, int32_t, Point)>;

class GUI : public socialnetworks::SNGuiInterface {
public:
    virtual lang::DObjectPtr showArticles(const ArticlesInfoPtr& info, ArticlesDelegate listener, bool webView,
                                          int32_t width, int32_t height) = 0;
    virtual WindowControllerPtr showArticlesButton(int32_t x, int32_t y, int32_t anchor, int32_t newCount,
                                                   ObjectDelegate onTap) = 0;
    virtual WindowControllerPtr showImageSequence(const lang::DObjectPtr& images,
                                                  const ImageSequenceSettings& settings, bool modal,
                                                  const Point& anchorPoint, int32_t anchor,
                                                  ImageSequenceStateDelegate onState,
                                                  ImageSequenceTapDelegate onItemTap) = 0;
    virtual WindowControllerPtr showMessageBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                               const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                                               const lang::DStringPtr& additionalText, MessageBoxDelegate listener,
                                               int32_t userValue) = 0;
    virtual WindowControllerPtr showMessage(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                            bool twoButtons, MessageBoxDelegate listener, int32_t userValue) = 0;
    virtual ProgressableControllerPtr showProgressBar(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                                      int32_t value, bool cancellable, MessageBoxDelegate listener,
                                                      int32_t userValue) = 0;
    virtual WindowControllerPtr showProgressIcon() = 0;
    virtual WindowControllerPtr showInputBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                             const lang::DObjectPtr& fields, const lang::DStringPtr& okText,
                                             const lang::DStringPtr& cancelText, InputBoxDelegate listener,
                                             int32_t userValue) = 0;
    virtual WindowControllerPtr showSelectBox(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                              const lang::DObjectPtr& items, bool singleChoice,
                                              const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                                              SelectBoxDelegate listener, int32_t userValue) = 0;
    // (text, 500, 3000, 500).
    virtual WindowControllerPtr showInformBox(const lang::DStringPtr& text) = 0;
    virtual WindowControllerPtr showInformBox(const lang::DStringPtr& text, int32_t appearMs, int32_t showMs,
                                              int32_t disappearMs) = 0;
    virtual WindowControllerPtr showPromocodeDialog(const lang::DStringPtr& title, const lang::DStringPtr& description,
                                                    const lang::DStringPtr& code, const ButtonPtr& copyButton,
                                                    const ButtonPtr& okButton, const ButtonPtr& cancelButton,
                                                    const ButtonPtr& emailButton, const lang::DObjectPtr& shareButtons,
                                                    ObjectDelegate listener) = 0;
    virtual bool hitTest(int32_t x, int32_t y) = 0;
    virtual void update(int32_t elapsedMs) = 0;
    virtual void paint(qmt::microedition::lcdui::DGraphics* g) = 0;
    // Called while the SDK's input lock is in force.
    virtual void prePaint(qmt::microedition::lcdui::DGraphics* g) = 0;
    virtual void reservedHook(const lang::DObjectPtr& a, const lang::DObjectPtr& b) = 0;
    virtual void init(int32_t width, int32_t height) = 0;
    virtual void updateStrings() = 0;
    // Types 0 pressed, 1 released, 2 dragged; true when a screen consumed it.
    virtual bool pointerEvent(int32_t type, int32_t x, int32_t y) = 0;
    // Types 0 pressed, 1 released, 2 repeated; true when consumed.
    virtual bool keyEvent(int32_t type, int32_t key) = 0;
    // True while screens are open or pending.
    virtual bool isShowing() = 0;
    virtual bool isFullScreenShown() = 0;
    virtual bool isAvailable() = 0;
    virtual void preloadResources() = 0;
};
using GUIPtr = lang::DPtr<GUI>;

}  // namespace com::brightkeel::sdk::gui
