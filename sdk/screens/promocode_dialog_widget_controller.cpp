/*
 * Fills a promo code panel from the caller's records and hands the presses back. The constructor
 * sorts the share buttons into their fields, loadLayout() binds the layout's handler names to
 * action numbers, and setupContent() shows or hides each part by whether its data is there. A
 * press returns to handleAction() as one of those numbers and is turned into its record for
 * resultDelegate. The order of names in loadLayout() and the action constants therefore have to
 * change together.
 */
#include "sdk/screens/promocode_dialog_widget_controller.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;
using guilib::GUIStateFlags::GUI_STATE_VISIBLE;

namespace {

// The fallback for Utils::parseInt() below. It equals none of the share ids 0 to 2, so a record
// that yields it gets no place.
constexpr int32_t kUnreadableId = -999;

lang::DStringPtr promoOrEmpty(const lang::DStringPtr& text) { return text ? text : lang::DStringPtr(u""); }

}  // namespace

// The base class gets no message and no Cancel text, since setupContent() fills those parts from
// this class's own fields. okButton may be null, hence the test before its caption is read.
PromocodeDialogWidgetController::PromocodeDialogWidgetController(
    GUIController* gui, int32_t dialogId, const lang::DStringPtr& title, const lang::DStringPtr& description,
    const lang::DStringPtr& code, const ButtonPtr& copyButton, const ButtonPtr& okButton,
    const ButtonPtr& cancelButton, const ButtonPtr& emailButton, const lang::DObjectPtr& shareButtons,
    ObjectDelegate resultDelegate)
    : DialogWidgetController(gui, dialogId, title, nullptr, okButton ? okButton->caption : nullptr, {}, nullptr, {},
                             nullptr, {}),
      description(description),
      code(code),
      copyButton(copyButton),
      okButton(okButton),
      cancelButton(cancelButton),
      emailButton(emailButton),
      resultDelegate(resultDelegate) {
    // Has to happen before loadLayout(), because setupContent() decides by these fields which
    // share buttons to show.
    placeShareButtons(shareButtons);
}

PromocodeDialogWidgetController::~PromocodeDialogWidgetController() {
    facebookButton = nullptr;
    vkontakteButton = nullptr;
    twitterButton = nullptr;
    emailButton = nullptr;
    cancelButton = nullptr;
    okButton = nullptr;
    copyButton = nullptr;
    code = nullptr;
    description = nullptr;
}

void PromocodeDialogWidgetController::placeShareButtons(const lang::DObjectPtr& shareButtons) {
    // Null gives null and the loop does not run; an object that is not an array throws out of the
    // constructor.
    const lang::DObjectArrayPtr buttons = recordArray(shareButtons);
    for (int32_t i = 0; buttons && i < buttons->length(); ++i) {
        const ButtonPtr button = recordAt<Button>(buttons, i);
        if (!button) continue;
        // The id decides, not the position in the array: a record with the id "1" becomes
        // facebookButton wherever it stands. Of two records with the same id the later one wins.
        switch (Utils::parseInt(button->id, kUnreadableId)) {
            case kVkontakteId: vkontakteButton = button; break;
            case kFacebookId: facebookButton = button; break;
            case kTwitterId: twitterButton = button; break;
            default: break;
        }
    }
}

GUIWidgetPtr PromocodeDialogWidgetController::loadLayout() {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    int32_t type = GUIActionBase;
    // The numbers follow the order of this list: the first name gets GUIActionBase + 1, which is
    // kCopyAction, and the last gets GUIActionBase + 7, kPromoCancelAction. A name inserted or
    // moved here would shift the presses to the wrong records.
    for (const char16_t* name : {u"OnCopyBtnClick", u"OnEmailBtnClick", u"OnTwitterBtnClick", u"OnVkontakteBtnClick",
                                 u"OnFacebookBtnClick", u"OnOkBtnClick", u"OnCancelBtnClick"})
        bindHandler(handlers, name, ++type);
    const LoadedLayout layout = loadSdkLayout(u"gui/promocodePanel.wxs", handlers, *getGuiController());
    // Stored before the lookups below, which find their widgets through these fields.
    variables = layout.variables;
    root = layout.root;
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, false);
    setupContent(root);
    return root;
}

void PromocodeDialogWidgetController::setupContent(const GUIWidgetPtr& under) {
    // Throws for a missing widget, so a layout that lacks one of these names fails while loading
    // instead of showing a half-filled panel.
    const auto part = [&](const char16_t* name) {
        const GUIWidgetPtr widget = findWidget(under, variables, lang::DStringPtr(name));
        if (!widget) lang::throwNullPointerException("GUIWidget");
        return widget;
    };
    // A missing button and a button without a caption both give an empty text, so no label is
    // handed null.
    const auto caption = [](const ButtonPtr& button) {
        return button ? promoOrEmpty(button->caption) : lang::DStringPtr(u"");
    };
    part(u"inputBoxText")->setLabelTextId(promoOrEmpty(code));
    // Visibility depends on the pointer being set, not on what it holds: a button record with a
    // null caption is still shown, with an empty label.
    part(u"inputBox")->setState(GUI_STATE_VISIBLE, static_cast<bool>(code));
    part(u"copyBtnText")->setLabelTextId(caption(copyButton));
    part(u"copyBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(copyButton));
    part(u"descriptionText")->setLabelTextId(promoOrEmpty(description));
    part(u"descriptionSizer")->setState(GUI_STATE_VISIBLE, static_cast<bool>(description));
    part(u"emailBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(emailButton));
    part(u"twitterBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(twitterButton));
    part(u"vkBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(vkontakteButton));
    part(u"facebookBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(facebookButton));
    part(u"okBtnText")->setLabelTextId(caption(okButton));
    part(u"okBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(okButton));
    part(u"cancelBtnTxt")->setLabelTextId(caption(cancelButton));
    part(u"cancelBtn")->setState(GUI_STATE_VISIBLE, static_cast<bool>(cancelButton));
}

void PromocodeDialogWidgetController::show() {
    DialogWidgetController::show();
    namedGrid(u"mainLayout")->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({2})));
    // The description has its own sizer in this layout, and the base class was given no message to
    // show.
    named(u"messageSizer")->setState(GUI_STATE_VISIBLE, false);
    // The grid and the visibility changed after the base class's show(), so the tree is laid out
    // once more.
    root->layoutTree(true, true);
}

void PromocodeDialogWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    // close() or the caller's delegate may release the dialog while this method still runs.
    const lang::DPtr<PromocodeDialogWidgetController> self(this);
    ButtonPtr pressed;
    switch (action->type) {
        case kCopyAction: pressed = copyButton; break;
        case kEmailAction: pressed = emailButton; break;
        case kTwitterAction: pressed = twitterButton; break;
        case kVkontakteAction: pressed = vkontakteButton; break;
        case kFacebookAction: pressed = facebookButton; break;
        case kPromoOkAction: pressed = okButton; break;
        // pressed stays null, and the dialog is already closed when the delegate hears of it.
        case kPromoCancelAction: close(); break;
        // Returns without calling the delegate, which would otherwise take the null record for a
        // Cancel.
        default: return;
    }
    if (resultDelegate.isSet()) resultDelegate.invoke(lang::DObjectPtr(pressed.raw()));
}

}  // namespace com::brightkeel::sdk::gui
