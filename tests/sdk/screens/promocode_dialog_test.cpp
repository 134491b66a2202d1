// The promo-code dialog from the sample layout: the share buttons placed by their ids, the
// parts shown only for the records given, presses reported while the dialog stays open, and
// Cancel closing before it reports null.
#include <string>
#include <vector>

#include "sdk/screens/promocode_dialog_widget_controller.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using sg::ButtonPtr;
using sg::PromocodeDialogWidgetController;
using sg::PromocodeDialogWidgetControllerPtr;
// Held as an int32_t so that Shown can mask pendingState with it.
constexpr int32_t kPromoVisible = guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// Every press as the record's id, "null" for none.
class Presses final : public lang::DObject {
public:
    void onPress(const lang::DObjectPtr& record) {
        // A null record, or one that isn't a Button, gives a null cast and is noted as "null".
        auto* button = dynamic_cast<sg::Button*>(record.raw());
        got.push_back(button ? Narrow(button->id) : "null");
        // Read during the report itself, which shows whether the dialog was still on the stack at
        // that moment. Each press overwrites it, so it tells about the last one.
        stackAtPress = gui->controllerStack->size();
    }
    sg::ObjectDelegate delegate() { return sg::ObjectDelegate::bind<&Presses::onPress>(this); }
    std::vector<std::string> got;
    // A plain pointer set in SetUp, so this recorder doesn't keep the controller alive.
    sg::GUIController* gui = nullptr;
    // A stack size can't be negative, so -1 means no press has been reported yet.
    int32_t stackAtPress = -1;
};

// A null id makes a record without an id, which is different from a null record in the share list.
ButtonPtr PromoButton(const char* id, const char* caption = "caption") {
    return ButtonPtr(new sg::Button(id ? Str(id) : nullptr, Str(caption), nullptr));
}

class PromocodeDialogTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Start();
        presses_ = new Presses;
        presses_->gui = gui_.raw();
    }
    void TearDown() override {
        dialog_ = nullptr;
        presses_ = nullptr;
        ScreensTest::TearDown();
    }
    // An empty list becomes an array of length 0, not null; the tests pass nullptr themselves for
    // the case of no array. Null entries are kept in place.
    static lang::DObjectPtr Shares(std::vector<ButtonPtr> buttons) {
        const lang::DObjectArrayPtr array(new lang::DArrayOf<sg::Button>(int(buttons.size())));
        for (size_t i = 0; i < buttons.size(); ++i) array[int(i)] = buttons[i];
        return array;
    }
    // A null description or code is passed on as null, not as an empty string, and that is what
    // hides its part. The OK and Cancel captions are string table keys that Start fills in; the
    // other buttons use the literal "caption". The cast relies on showPromocodeDialog returning
    // this dialog type.
    void Open(const lang::DObjectPtr& shares, const char* description = "About it", const char* code = "CODE-1",
              bool withDelegate = true) {
        const sg::WindowControllerPtr w = gui_->showPromocodeDialog(
            Str("QC-T-0"), description ? Str(description) : nullptr, code ? Str(code) : nullptr, PromoButton("copy"),
            PromoButton("ok", "QC-T-2"), PromoButton("cancel", "QC-T-3"), PromoButton("email"), shares,
            withDelegate ? presses_->delegate() : sg::ObjectDelegate{});
        dialog_ = PromocodeDialogWidgetControllerPtr(static_cast<PromocodeDialogWidgetController*>(w.raw()));
    }
    // Reads the pending state, so the tests can check visibility right after Open without running
    // an update.
    bool Shown(const char16_t* name) const { return (dialog_->named(name)->pendingState & kPromoVisible) != 0; }
    // Gives "" both for a widget without a label and for a label without text, so it can't tell
    // these two apart.
    std::string Text(const char16_t* name) const {
        const guilib::GUIWidgetPtr w = dialog_->named(name);
        return w->label && w->label->getText() ? Narrow(w->label->getText()) : "";
    }
    // Clicks the widget and then runs one update before the test looks at the result.
    void Tap(const char16_t* name) {
        dialog_->named(name)->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(16);
    }

    lang::DPtr<Presses> presses_;
    PromocodeDialogWidgetControllerPtr dialog_;
};

TEST_F(PromocodeDialogTest, ShareButtonsArePlacedByTheirIds) {
    const struct {
        std::vector<ButtonPtr> shares;
        bool twitter, vk, facebook;
    } cases[] = {
        {{PromoButton("1"), PromoButton("7")}, false, false, true},
        {{PromoButton("twitter"), PromoButton(nullptr), nullptr}, false, false, false},
        {{PromoButton("0"), PromoButton("2"), PromoButton("0x1")}, true, true, true},
        {{}, false, false, false},
    };
    // Ids are read as numbers: 0 is vk, 1 is facebook and 2 is twitter. "0x1" counts as 1, which
    // is why the third case shows all three. An unknown number such as "7", a word, a missing id
    // and a null entry are passed over without an error.
    for (const auto& c : cases) {
        Open(Shares(c.shares));
        EXPECT_EQ(Shown(u"twitterBtn"), c.twitter);
        EXPECT_EQ(Shown(u"vkBtn"), c.vk);
        EXPECT_EQ(Shown(u"facebookBtn"), c.facebook);
        dialog_->close();
    }
    Open(nullptr);
    EXPECT_FALSE(Shown(u"facebookBtn")) << "no share buttons at all";
}

TEST_F(PromocodeDialogTest, ALaterShareButtonOfTheSameIdReplacesTheEarlier) {
    const ButtonPtr first = PromoButton("1"), second = PromoButton("1");
    Open(Shares({first, second}));
    // Both records carry the same id and caption, so the record itself is compared.
    EXPECT_TRUE(dialog_->facebookButton.sameOrEqual(second));
}

TEST_F(PromocodeDialogTest, PartsShowOnlyForTheirRecords) {
    Open(Shares({}));
    EXPECT_EQ(Text(u"inputBoxText"), "CODE-1");
    EXPECT_EQ(Text(u"descriptionText"), "About it");
    EXPECT_EQ(Text(u"okBtnText"), "OK") << "through the string table";
    EXPECT_EQ(Text(u"cancelBtnTxt"), "Cancel");
    EXPECT_EQ(Text(u"copyBtnText"), "caption");
    // The dialog keeps the key as it was given; only the label shows the looked-up "OK".
    EXPECT_EQ(Narrow(dialog_->okText), "QC-T-2") << "the OK button's caption";
    for (const char16_t* name : {u"inputBox", u"descriptionSizer", u"copyBtn", u"emailBtn", u"okBtn", u"cancelBtn"})
        EXPECT_TRUE(Shown(name));
    EXPECT_FALSE(Shown(u"messageSizer"));
    dialog_->close();
    Open(Shares({}), nullptr, nullptr);
    EXPECT_FALSE(Shown(u"inputBox"));
    EXPECT_FALSE(Shown(u"descriptionSizer"));
    EXPECT_EQ(Text(u"inputBoxText"), "");
    EXPECT_EQ(Stack(), "FaderWidgetController,PromocodeDialogWidgetController");
    // With the input box and description hidden, the row at index 2 is still the single one that
    // grows.
    const auto rows = dialog_->namedGrid(u"mainLayout")->growableRows;
    ASSERT_EQ(rows->length(), 1);
    EXPECT_EQ(rows->data()[0], 2);
}

TEST_F(PromocodeDialogTest, PressesReportTheirRecordsWhileTheDialogStaysOpen) {
    Open(Shares({PromoButton("0"), PromoButton("1"), PromoButton("2")}));
    for (const char16_t* name : {u"okBtn", u"okBtn", u"copyBtn", u"emailBtn", u"twitterBtn", u"vkBtn", u"facebookBtn"})
        Tap(name);
    // The share buttons were given in the order 0, 1, 2 but report 2, 0, 1, because the taps go
    // twitter, vk, facebook. OK is tapped twice and reported twice, so a press doesn't use the
    // button up.
    EXPECT_EQ(presses_->got, (std::vector<std::string>{"ok", "ok", "copy", "email", "2", "0", "1"}));
    EXPECT_EQ(Stack(), "FaderWidgetController,PromocodeDialogWidgetController");
    Tap(u"cancelBtn");
    EXPECT_EQ(presses_->got.back(), "null");
    // The size is 0, so the fader had gone too by the time the null arrived.
    EXPECT_EQ(presses_->stackAtPress, 0) << "closed before the report";
}

TEST_F(PromocodeDialogTest, AnUnsetShareButtonReportsNull) {
    Open(Shares({}));
    // The action is sent directly because the button is hidden. With no record behind it the
    // report is null, the same as for Cancel.
    dialog_->handleAction(guilib::GUIActionPtr(
        new guilib::GUIAction(PromocodeDialogWidgetController::kTwitterAction, 0, nullptr, nullptr)));
    dialog_->handleAction(guilib::GUIActionPtr(new guilib::GUIAction(sg::GUIActionBase + 8, 0, nullptr, nullptr)));
    EXPECT_EQ(presses_->got, std::vector<std::string>{"null"}) << "an unknown action is ignored";
}

TEST_F(PromocodeDialogTest, CancelWithAnEmptyDelegateOnlyCloses) {
    Open(Shares({}), "About it", "CODE-1", false);
    // With no delegate to call, OK must do nothing, and Cancel must still take the dialog and its
    // fader off the stack.
    Tap(u"okBtn");
    Tap(u"cancelBtn");
    EXPECT_EQ(Stack(), "");
    EXPECT_TRUE(presses_->got.empty());
}

}  // namespace
}  // namespace qmt::test
