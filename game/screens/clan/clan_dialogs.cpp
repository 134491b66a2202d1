/*
 * Runs the dialogs for farmers, feast, gifts, hunters and thralls. A constructor finds its widgets
 * in the layout and registers the slots; the refresh then sets default boxes and slider ranges
 * from the clan, and taps keep exclusive boxes apart. The action slot plays its sound, reads the
 * choice straight from the widgets as a number, applies it to the clan and calls finish.
 * Recruiting differs in that it shows a result panel first and finishes only from proceed. The
 * hunters dialog changes the clan's counts itself, where the others call a method of the clan.
 */
#include "game/screens/clan/clan_dialogs.h"

#include <algorithm>

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {

constexpr int kLandOfferVariable = 130;

// The boxes' signal carries their state, as the engine box sends it.
template <typename T>
void registerBoxSlot(const char* owner, T* target, const char* name, void (T::*handler)(zu::CZuUIElement*, bool)) {
    // Without a view nothing is registered, and the boxes' signals have no handler here.
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(owner, owner, new zu::CZuUISlot2<T, zu::CZuUIElement*, bool>(target, handler, name));
}

RingSliderController* makeRingSlider(zu::CZuUIElement* holder) {
    zu::CZuUIElementBucketScope bucket;
    // A missing holder gives no slider, which is why the gifts and hunters dialogs test the
    // pointer before each use.
    return holder ? new RingSliderController(holder) : nullptr;
}

// Detaches the slider before deleting it, so its parent keeps no pointer to a dead child. The
// caller's pointer is cleared through the reference, which makes a second call harmless.
void deleteSlider(RingSliderController*& slider) {
    if (!slider) return;
    if (slider->GetParent()) slider->GetParent()->RemoveChild(slider);
    delete slider;
    slider = nullptr;
}

}  // namespace

FarmerController::FarmerController() : ManagementDialog("FarmerController", kScreenFarmer) {
    fromNearbyBox = box("FoodCfromNearbyBox");
    fromAnyBox = box("FoodCfromAnyBox");
    fromTribeBox = box("FoodCfromTribeBox");
    fromRegionBox = box("FoodCfromRegionBox");
    fromFarBox = box("FoodCfromFarBox");
    landCattleBox = box("FoodClandCattleBox");
    landSheepBox = box("FoodClandSheepBox");
    landBox = box("FoodClandBox");
    actionButton = contentChild("FoodCrecruitBut");
    closeButton = contentChild("FCcloseBut");
    resultLabel = contentChild("FoodCresultDialogLabel");
    resultPanel = contentChild("FoodCresultDialog");
    resultButton = contentChild("FoodCresultDialogBut");
    // The panel waits outside the tree until the dialog has loaded.
    if (resultPanel && resultPanel->GetParent()) resultPanel->GetParent()->RemoveChild(resultPanel);
    // The two slots separate two kinds of boxes: the land boxes exclude each other through
    // radioButtonTapped, while the source boxes may be combined and only update the button.
    registerBoxSlot<FarmerController>("FarmerController", this, "radioButtonTapped", &FarmerController::radioButtonTapped);
    registerBoxSlot<FarmerController>("FarmerController", this, "checkboxTapped", &FarmerController::checkboxTapped);
    registerSlots<FarmerController>("FarmerController", this,
                                    {{"recruit", &FarmerController::recruit}, {"proceed", &FarmerController::proceed}});
}

void FarmerController::viewDidLoad() {
    ManagementDialog::viewDidLoad();
    // The parent test keeps a repeated load from adding the panel twice.
    if (resultPanel && !resultPanel->GetParent()) contentElement->AddChild(resultPanel);
}

void FarmerController::refreshFromClan() {
    ManagementDialog::refreshFromClan();
    CPlayerClan* clan = ThePlayerClan();
    // A clan of tribe 0 has no tribe to recruit from, so that source is closed to it.
    setBoxEnabled(fromTribeBox, clan && clan->tribe != 0);
    updateButton();
    for (CCheckBox* b : {landCattleBox, landSheepBox, landBox})
        if (b) b->keepsChecked = true;
    if (landBox) landBox->SetChecked(true);
}

void FarmerController::radioButtonTapped(zu::CZuUIElement* b, bool) {
    checkExclusively(b, {landCattleBox, landSheepBox, landBox});
}

// Each source is a bit of its own, so they can be combined: nearby and tribe give 1 | 8 = 9. Zero
// means no source, and updateButton disables the action then.
int FarmerController::sourceMask() const {
    return (isChecked(fromNearbyBox) ? 1 : 0) | (isChecked(fromAnyBox) ? 2 : 0) | (isChecked(fromRegionBox) ? 4 : 0) |
           (isChecked(fromTribeBox) ? 8 : 0) | (isChecked(fromFarBox) ? 16 : 0);
}

void FarmerController::updateButton() { setButtonEnabled(actionButton, sourceMask() != 0); }

void FarmerController::recruit(zu::CZuUIElement*) {
    playSoundEffect("Moot");
    // Set before RecruitFarmers so that the offer is already in the script variable when the clan
    // acts: 1 for land alone, 2 with sheep, otherwise 3.
    ScriptVarSetInt(kLandOfferVariable, isChecked(landBox) ? 1 : isChecked(landSheepBox) ? 2 : 3);
    if (CPlayerClan* clan = ThePlayerClan()) clan->RecruitFarmers(int16_t(sourceMask()));
    // The die only picks the wording; it does not depend on how the recruiting went. The dialog
    // stays open until proceed.
    showResult(kRecruitResults[RollDie(2) == 1 ? 0 : 1]);
}

void FarmerController::proceed(zu::CZuUIElement*) { finish(); }

FeastController::FeastController() : ManagementDialog("FeastController", kScreenFeast) {
    smallBox = box("FCsmallBox");
    mediumBox = box("FCmediumBox");
    largeBox = box("FClargeBox");
    neighborsBox = box("FCneighborsBox");
    actionButton = contentChild("FoodCrecruitBut");
    registerBoxSlot<FeastController>("FeastController", this, "radioButtonTapped", &FeastController::radioButtonTapped);
    registerSlots<FeastController>("FeastController", this, {{"holdFeast", &FeastController::holdFeast}});
}

void FeastController::refreshFromClan() {
    ManagementDialog::refreshFromClan();
    for (CCheckBox* b : {smallBox, mediumBox, largeBox})
        if (b) b->keepsChecked = true;
    if (mediumBox) mediumBox->SetChecked(true);
}

void FeastController::radioButtonTapped(zu::CZuUIElement* b, bool) { checkExclusively(b, {smallBox, mediumBox, largeBox}); }

// The size is the units digit and the neighbours add 10, so a medium feast with them is 12. With
// neither small nor medium checked the size is 3.
int FeastController::feastSize() const {
    const int size = isChecked(smallBox) ? 1 : isChecked(mediumBox) ? 2 : 3;
    return isChecked(neighborsBox) ? size + 10 : size;
}

void FeastController::holdFeast(zu::CZuUIElement*) {
    playSoundEffect("Feast");
    if (CPlayerClan* clan = ThePlayerClan()) clan->HoldFeast(int16_t(feastSize()));
    finish();
}

GiftsController::GiftsController() : ManagementDialog("GiftsController", kScreenGifts, 0, "GCAdviceView") {
    goodsSlider = makeRingSlider(contentChild("GCgoodsSlider"));
    if (goodsSlider) goodsSlider->setValue(20);
    farmersBox = box("GCfarmersBox");
    weaponthanesBox = box("GCweapBox");
    bothBox = box("GCbothBox");
    actionButton = contentChild("GCdistributeBut");
    registerBoxSlot<GiftsController>("GiftsController", this, "radioButtonTapped", &GiftsController::radioButtonTapped);
    registerSlots<GiftsController>("GiftsController", this, {{"distributeGifts", &GiftsController::distributeGifts}});
}

GiftsController::~GiftsController() { deleteSlider(goodsSlider); }

void GiftsController::refreshFromClan() {
    ManagementDialog::refreshFromClan();
    CPlayerClan* clan = ThePlayerClan();
    if (goodsSlider) {
        goodsSlider->setCaption("Goods");
        goodsSlider->setChangeCallback(new MethodPtrHolder<GiftsController>(this, &GiftsController::goodsChanged));
        // Back to 0 on each refresh, so the player must choose an amount before the action button
        // is enabled.
        goodsSlider->setValue(0);
        goodsSlider->setMinimum(0);
        // One gift takes at most 100 goods, and never more than the clan has: 250 goods give a
        // maximum of 100, 40 give 40, and no clan gives 0.
        goodsSlider->setMaximum(clan ? std::min<int>(clan->goods, 100) : 0);
    }
    for (CCheckBox* b : {farmersBox, weaponthanesBox, bothBox})
        if (b) b->keepsChecked = true;
    if (bothBox) bothBox->SetChecked(true);
    // Called directly so the button is right even if setting up the slider reported no change.
    goodsChanged();
}

void GiftsController::goodsChanged() { setButtonEnabled(actionButton, goodsSlider && goodsSlider->value() > 0); }

void GiftsController::radioButtonTapped(zu::CZuUIElement* b, bool) {
    checkExclusively(b, {farmersBox, weaponthanesBox, bothBox});
}

// The code for both is the sum of the two single ones, 1 + 2 = 3. Without a checked box the result
// is 2.
int GiftsController::recipients() const { return isChecked(bothBox) ? 3 : isChecked(farmersBox) ? 1 : 2; }

void GiftsController::distributeGifts(zu::CZuUIElement*) {
    playSoundEffect("DistributeGifts");
    if (CPlayerClan* clan = ThePlayerClan(); clan && goodsSlider)
        clan->GiveGifts(goodsSlider->value(), int16_t(recipients()));
    finish();
}

HunterController::HunterController() : ManagementDialog("HunterController", kScreenHunter) {
    huntersSlider = makeRingSlider(contentChild("HunterSlider"));
    if (huntersSlider) huntersSlider->setCaption("");
    actionButton = contentChild("FoodCrecruitBut");
    registerSlots<HunterController>("HunterController", this, {{"changeValue", &HunterController::changeValue}});
}

HunterController::~HunterController() { deleteSlider(huntersSlider); }

void HunterController::refreshFromClan() {
    ManagementDialog::refreshFromClan();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan || !huntersSlider) return;
    huntersSlider->setMinimum(0);
    // An eighth of the healthy farmers, rounded down, but at least the present hunters so that
    // their number fits the range. With 100 farmers the limit is 12 for 8 hunters, and 15 for 15
    // hunters.
    huntersSlider->setMaximum(std::max<int>(clan->hunters.healthy, int(clan->farmers.healthy / 8.0)));
    huntersSlider->setValue(clan->hunters.healthy);
    // Attached after the range and value are set, so this first setup does not run huntersChanged;
    // the call below does it once.
    huntersSlider->setChangeCallback(new MethodPtrHolder<HunterController>(this, &HunterController::huntersChanged));
    huntersChanged();
}

void HunterController::huntersChanged() {
    CPlayerClan* clan = ThePlayerClan();
    // An unchanged number is no decision, so the button stays disabled while the slider stands at
    // the present count.
    setButtonEnabled(actionButton, clan && huntersSlider && huntersSlider->value() != clan->hunters.healthy);
}

void HunterController::changeValue(zu::CZuUIElement*) {
    playSoundEffect("Hunters");
    if (CPlayerClan* clan = ThePlayerClan(); clan && huntersSlider) {
        const int16_t v = huntersSlider->value();
        // Hunters are taken from the farmers and return to them: 80 farmers and 10 hunters with
        // the slider at 16 give 80 + 10 - 16 = 74 farmers. This must come before the next line,
        // because it needs the old number of hunters.
        clan->farmers.healthy = Sat16(clan->farmers.healthy + clan->hunters.healthy - v);
        clan->hunters.healthy = v;
    }
    finish();
}

// Thralls.

std::string freeThrallsCaption(int freed) {
    // Only exactly 1 uses the singular; 0 reads "Free 0 thralls."
    return freed == 1 ? std::string("Free 1 thrall.") : formatString("Free %d thralls.", freed);
}

// Adopt wins if both flags are set.
int thrallWay(bool adopt, bool encourage) { return adopt ? 1 : encourage ? 2 : 3; }

ThrallController::ThrallController() : ManagementDialog("ThrallController", kScreenThrall, 5) {
    thrallSlider = makeSlider("thrallSlider", "");
    thrallSlider->setChangeCallback(new MethodPtrHolder<ThrallController>(this, &ThrallController::updateCaption));
    adoptBox = box("adoptBox");
    encourageBox = box("encourageBox");
    letThemBox = box("letThemBox");
    boxSlots<ThrallController>({{"radioButtonTapped", &ThrallController::boxTapped}});
    slots<ThrallController>({{"freeThralls", &ThrallController::freeThralls}});
}

void ThrallController::refreshDialog() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    const int total = clan->thralls.Total();
    thrallSlider->setMinimum(0);
    thrallSlider->setMaximum(total);
    // The slider counts the thralls who stay, so it starts at the total, with nobody freed and the
    // action disabled.
    thrallSlider->setValue(total);
    updateCaption();
    radioMode({adoptBox, encourageBox, letThemBox});
    if (adoptBox) adoptBox->SetChecked(true);
    // Clears the other two boxes, so a repeated refresh also ends with adopt alone.
    checkExclusively(adoptBox, {adoptBox, encourageBox, letThemBox});
}

void ThrallController::updateCaption() {
    CPlayerClan* clan = ThePlayerClan();
    // With 12 thralls and the slider at 9, 3 are freed. The same number drives the button and the
    // caption.
    const int freed = (clan ? clan->thralls.Total() : 0) - thrallSlider->value();
    setActionEnabled(freed != 0);
    setCaption(contentChild("freeCaption"), freeThrallsCaption(freed));
}

void ThrallController::boxTapped(zu::CZuUIElement* tapped, bool) { checkExclusively(tapped, {adoptBox, encourageBox, letThemBox}); }

void ThrallController::freeThralls(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    playSoundEffect("FreeThralls");
    // Passes the slider's value, the number who stay, while the caption counts those who go.
    clan->FreeThralls(thrallSlider->value(), int16_t(thrallWay(isChecked(adoptBox), isChecked(encourageBox))));
    finish();
}

}  // namespace wymr
