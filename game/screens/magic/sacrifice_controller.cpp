/*
 * Builds the sacrifice dialog from a layout template, fills it for the selected deity and hands
 * the player's choices to the clan. The constructor finds the widgets and connects their signals,
 * and refreshFromClan then sets the sliders, the effect boxes and the extra controls of that
 * deity. Slider moves, box taps and a returned leader pick lead to buttonRule, which decides
 * whether Perform can be pressed. The variant or the person to bring back travels in extraChoice,
 * while a target clan is kept in a script variable. performSacrifice gathers these for
 * ResolveSacrifice and shows its text, and proceed then leaves the dialog through a deferred call.
 */
#include "game/screens/magic/sacrifice_controller.h"

#include <algorithm>

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

namespace {

// placeExtraButton connects its button under this same name, so it must match the owner the slots
// are registered with.
constexpr char kSacrificeOwner[] = "SacrificeController";
constexpr char kSacrificeBaseOwner[] = "ManagementController";
// Script variable with the target clan: buildTargetList reads it to preselect a row, and
// descriptionShown writes it when a row is picked.
constexpr int kTargetVariable = 33;
// Mask with the bit of deity 7 set, 1 << 7 = 128, passed when the clan's ring is asked for a
// worshipper.
constexpr int kTricksterBits = 1 << 7;
// The deity whose extra panel holds a target list, and the panel's layouts.
constexpr int kCursesDeity = 1, kResurrectionDeity = 4, kTricksterDeity = 7, kThreatsDeity = 11, kHealingDeity = 12,
              kTargetDeity = 13;
constexpr const char* kCursesPanel = "Sacrifice_A";
constexpr const char* kThreatsPanel = "Sacrifice_B";
constexpr const char* kThreatsTargetView = "sacrificeBTargetView";
constexpr const char* kRadioNames[] = {"radio1Box", "radio2Box", "radio3Box"};
// Row 0 belongs to the curses panel, row 1 to the threats panel. Column i is stored as extraChoice
// i + 1, so Strength is choice 2 of row 1.
constexpr const char* kVariants[2][3] = {{"Curses", "Land", ""}, {"Attitude", "Strength", "Threats"}};
constexpr int32_t kTargetListWidth = 149, kTargetListHeight = 110;

void showSacrificePart(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

// A missing box counts as unchecked. The const_cast lets the const checkedEffect call GetChecked
// through its pointer.
bool boxChecked(const CCheckBox* box) { return box && const_cast<CCheckBox*>(box)->GetChecked(); }

// The texts for 0 and 1 are returned as they stand, and just the last one is a format that takes
// n: 3 gives "3 people are sick".
std::string countText(int n, const char* none, const char* one, const char* many) {
    return n == 0 ? none : n == 1 ? one : formatString(many, n);
}

}  // namespace

// Widgets are looked up by name and may be missing from a layout, so the members can stay null and
// later code tests them before use.
SacrificeController::SacrificeController() : MapController(DialogForm{}) {
    contentElement = cloneTemplate("SacrificeController");
    AddChild(contentElement);
    if (large) buildStatsGrid(contentChild("FCBottomView"));
    // The strip's own place inside the holder, where the layout gives one.
    zu::CZuUIElement* adviceHolder = contentChild("FCAdviceView");
    attachDialogAdvice(adviceHolder ? adviceHolder : contentChild("FCBottomView"));
    registerSlots<SacrificeController>(kSacrificeOwner, this,
                                       {{"chooseLeader", &SacrificeController::chooseLeaderSlot},
                                        {"tappedExtraButton", &SacrificeController::tappedExtraButton},
                                        {"performSacrifice", &SacrificeController::performSacrifice},
                                        {"proceed", &SacrificeController::proceed},
                                        {"proceedFromExtra", &SacrificeController::proceedFromExtra}});
    registerSlots<SacrificeController>(kSacrificeBaseOwner, this, {{"cancelDialog", &SacrificeController::cancelDialogSlot}});
    // These two handlers live in MapController and are registered under its name, so the leader
    // picker's signals reach this dialog as well.
    registerSlots<MapController>("MapController", this,
                                 {{"leaderPicked", &MapController::leaderPicked},
                                  {"handleLeaderTap", &MapController::handleLeaderTap}});
    // The radio boxes' signal carries their state.
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kSacrificeOwner, kSacrificeOwner,
                          new zu::CZuUISlot2<SacrificeController, zu::CZuUIElement*, bool>(
                              this, &SacrificeController::radioButtonTapped, "radioButtonTapped"));
    deityLabel = contentChild("SacrificeTypeLabel");
    {
        zu::CZuUIElementBucketScope bucket;
        if (zu::CZuUIElement* e = contentChild("cowsSlider")) cowsSlider = new RingSliderController(e);
        if (zu::CZuUIElement* e = contentChild("goodsSlider")) goodsSlider = new RingSliderController(e);
        if (zu::CZuUIElement* e = contentChild("thrallsSlider")) thrallsSlider = new RingSliderController(e);
    }
    // Layout names count from 1 and the arrays from 0: effect1Box becomes effectBoxes[0] and
    // effect5Box, the mysteries, effectBoxes[4].
    for (int i = 0; i < kEffects; ++i) {
        effectBoxes[size_t(i)] = dynamic_cast<CCheckBox*>(contentChild(formatString("effect%dBox", i + 1).c_str()));
        effectTexts[size_t(i)] = contentChild(formatString("effectDesc%dLabel", i + 1).c_str());
    }
    extraInfoLabel = contentChild("extraInfoLabel");
    actionButton = contentChild("sacrificeBut");
    closeButton = contentChild("FCcloseBut");
    resultPanel = contentChild("FoodCresultDialog");
    resultLabel = contentChild("FoodCresultDialogLabel");
    resultButton = contentChild("FoodCresultDialogBut");
    // The result panel comes back when the dialog loads.
    if (resultPanel && resultPanel->GetParent()) resultPanel->GetParent()->RemoveChild(resultPanel);
    screenKind = kScreenSacrifice;
}

// The lists let go of their views before the unique_ptrs destroy them. The result panel is deleted
// here just when it has no parent, which is its state between the constructor and viewDidLoad;
// once it is back under contentElement it is no longer deleted here.
SacrificeController::~SacrificeController() {
    resurrectionList = nullptr;
    if (targets) targets->detachFromView();
    if (panelTargets) panelTargets->detachFromView();
    if (resultPanel && !resultPanel->GetParent()) delete resultPanel;
    deleteSliders();
}

// Works on the addresses of the three members, so that clearing a pointer reaches the member
// itself and a second call finds nothing to delete. A slider is taken out of its parent first,
// which would otherwise keep a pointer to a deleted child.
void SacrificeController::deleteSliders() {
    for (RingSliderController** slider : {&cowsSlider, &goodsSlider, &thrallsSlider}) {
        if (!*slider) continue;
        if ((*slider)->GetParent()) (*slider)->GetParent()->RemoveChild(*slider);
        delete *slider;
        *slider = nullptr;
    }
}

// Names ManagementController's version directly, so an override in MapController does not run
// here. The result panel goes back into the dialog hidden, and performSacrifice brings up the
// result later.
void SacrificeController::viewDidLoad() {
    screenKind = kScreenSacrifice;
    setDialogBackground();
    ManagementController::viewDidLoad();
    if (resultPanel && !resultPanel->GetParent()) contentElement->AddChild(resultPanel);
    showSacrificePart(resultPanel, false);
    for (CCheckBox* box : effectBoxes)
        if (box) box->keepsChecked = true;
}

// Rows count from 1 here, while list indexes count from 0, so callers holding an index add 1.
// Gives -1 when there is no player clan.
int16_t SacrificeController::clanAt(int row) {
    CClan* clan = PlayerClan();
    return clan ? clan->NthKnownClan(row) : -1;
}

int16_t SacrificeController::sliderValue(RingSliderController* slider) const { return slider ? slider->value() : 0; }

// Resets the dialog for selectedDeity. The order matters: the rows are set first, because the
// deity's part below reads whether the third box is enabled and places its controls against the
// boxes and texts, and the target list is shown last, once the checked effect is known.
void SacrificeController::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    struct SliderRow {
        RingSliderController* slider;
        const char* caption;
        int16_t held;
    } sliders[] = {{cowsSlider, "Cows", clan->cows}, {goodsSlider, "Goods", clan->goods},
                   {thrallsSlider, "Thralls", clan->thralls.healthy}};
    for (const SliderRow& s : sliders) {
        if (!s.slider) continue;
        s.slider->setCaption(s.caption);
        s.slider->setMinimum(0);
        // The offer is limited by what the clan holds and by the cap of 50: 120 cows give a
        // maximum of 50, 30 cows give 30, and a negative count gives 0.
        s.slider->setMaximum(std::clamp<int>(s.held, 0, kSliderCap));
        s.slider->setValue(0);
        // Each slider change runs buttonRule again, since Perform needs at least one slider above
        // 0.
        s.slider->setChangeCallback(new MethodPtrHolder<SacrificeController>(this, &SacrificeController::buttonRule));
    }
    const int d = selectedDeity;
    setCaption(deityLabel, WorldDeityName(d));
    // The mysteries first: their box starts checked whenever it can be asked for.
    firstRowChecked = false;
    rowRule(4, 4);
    for (int s = 0; s < 4; ++s) rowRule(s, s);
    setCaption(extraInfoLabel, "");
    const bool thirdOpen = effectBoxes[2] && effectBoxes[2]->isEnabled();
    switch (d) {
    case kCursesDeity:
        // The caption and extraChoice must name the same variant: column 0 is choice 1 here, and
        // column 2 is choice 3 for the threats deity below.
        placeExtraButton(kVariants[0][0], 0);
        extraChoice = 1;
        break;
    case kResurrectionDeity: {
        const int sick = clan->SickCount(true), wounded = clan->WoundedCount(true);
        setCaption(extraInfoLabel,
                   formatString("%s. %s.",
                                countText(sick, "Nobody is sick", "1 person is sick", "%d people are sick").c_str(),
                                countText(wounded, "Nobody is wounded", "1 person is wounded", "%d people are wounded")
                                    .c_str()));
        // The third effect needs someone in the resurrectable set. With a member the button for
        // picking the person is placed beside the box; with none the box is disabled and a note
        // added to its text. rowRule writes the text of a shown row anew on a refresh, so the note
        // does not pile up there.
        CScriptValue dead;
        clan->PersonSet(dead, kResurrectable);
        if (thirdOpen && dead.CountMembers() > 0) {
            placeExtraButton("Choose...", 2);
            extraChoice = static_cast<int16_t>(chosenLeader);
        } else if (thirdOpen) {
            const char* text = effectTexts[2] ? zu::CZuUILabel::GetCaption(effectTexts[2]) : nullptr;
            setCaption(effectTexts[2], std::string(text ? text : "") + " (no one is resurrectable)");
            effectBoxes[2]->setEnabled(false);
        }
        break;
    }
    case kTricksterDeity:
        // Without a worshipper on the ring no target list is built, and buttonRule keeps Perform
        // disabled for the same reason.
        if (!clan->RingHasWorshipper(kTricksterBits, false)) {
            setCaption(extraInfoLabel, "No Trickster on ring");
            break;
        }
        // The argument also stores the view in targetView, which descriptionSize needs later. The
        // list stands under the text of effect 1, the effect showTargetsFor shows it for; the
        // healing deity uses effect 2 in both places.
        buildTargetList(targets, targetView = contentChild("sacrificeTargetView"), effectTexts[1], false);
        break;
    case kTargetDeity:
        buildTargetList(targets, targetView = contentChild("sacrificeTargetView"), effectTexts[1], false);
        break;
    case kThreatsDeity:
        placeExtraButton(kVariants[1][2], 0);
        extraChoice = 3;
        break;
    case kHealingDeity: {
        const int sick = clan->SickCount(true);
        setCaption(extraInfoLabel, sick == 1 ? "1 person is sick." : formatString("%d people are sick.", sick));
        buildTargetList(targets, targetView = contentChild("sacrificeTargetView"), effectTexts[2], true);
        break;
    }
    default: break;
    }
    showTargetsFor(checkedEffect());
    // The sliders have just been set to 0, so there is no offering yet and Perform starts
    // disabled.
    if (auto* button = dynamic_cast<zu::CZuUIButton*>(actionButton)) button->SetEnabled(false);
}

// Sets box b and its text from the state of the deity's blessing slot, with slot 4 for the
// mysteries. State -1, also used when there is no clan, hides both; state 1 lets the box be
// chosen; another state shows it disabled. A hidden box keeps its old check mark, which is why
// checkedEffect also tests visibility.
void SacrificeController::rowRule(int b, int slot) {
    CCheckBox* box = effectBoxes[size_t(b)];
    zu::CZuUIElement* text = effectTexts[size_t(b)];
    CPlayerClan* clan = ThePlayerClan();
    const int d = selectedDeity;
    const int state = clan ? clan->BlessingState(d, slot) : -1;
    if (state == -1) {
        showSacrificePart(box, false);
        showSacrificePart(text, false);
        return;
    }
    if (box) {
        box->SetVisible(true);
        setCaption(box, slot == 4 ? "Mysteries" : WorldBlessingName(d, slot));
        box->setEnabled(state == 1);
        box->SetChecked(false);
        if (state == 1 && !firstRowChecked) {
            box->SetChecked(true);
            firstRowChecked = true;
        }
    }
    showSacrificePart(text, true);
    setCaption(text, slot == 4 ? "Learn new blessings or myths" : WorldBlessingDescription(d, slot));
    // Slot 4 is left out because the mysteries are not a blessing that can be active. The icon is
    // placed at x equal to the box's width, so it begins where the box ends.
    if (box && clan && slot < 4 && clan->IsBlessingActive(d, slot)) {
        zu::CZuUIImage* icon;
        {
            zu::CZuUIElementBucketScope bucket;
            icon = new zu::CZuUIImage();
        }
        icon->SetTexture(loadTexture("WyMr/textures/M/SacrificeIcon.png", false, false));
        icon->SetPos({box->GetSize().x, 2}, false);
        box->AddChild(icon);
    }
}

// The button is created on first use, then given its new caption and place on later calls. It sits
// directly right of box b: a box at x 20 with width 150 puts it at x 170, at the box's own height.
void SacrificeController::placeExtraButton(const char* caption, int b) {
    CCheckBox* box = effectBoxes[size_t(b)];
    if (!extraButton) {
        zu::CZuUIElementBucketScope bucket;
        extraButton = new CUIButton();
        if (contentElement) contentElement->AddChild(extraButton);
    }
    auto* button = static_cast<CUIButton*>(extraButton);
    const zu::CZuVec2 size = large ? zu::CZuVec2{105, 37} : zu::CZuVec2{95, 24};
    setImageLooks(button, large ? screenGroupTexture("Btn_37x105")
                                : loadTexture("WyMr/textures/Controls/Btn_24x105.png", false, false));
    setFixedSize(button, size);
    zu::CZuUILabel::SetFont(button, fontLorenzo19pt);
    zu::CZuUILabel::SetTextColour(button, colourText);
    setCaption(button, caption);
    button->ConnectOnButtonClick("tappedExtraButton", kSacrificeOwner, true);
    if (box) button->SetPos({box->GetPos().x + box->GetSize().x, box->GetPos().y}, false);
    button->SetVisible(true);
}

// Fills the list with the known clans and preselects the one held in the script variable. With
// ownSize the view keeps its layout size, otherwise it gets 149 by 110. With a widget given as
// under it moves 3 below it: a text at y 100 that is 40 high puts the list at y 143.
void SacrificeController::buildTargetList(std::unique_ptr<PickListItems>& list, zu::CZuUIElement* view,
                                          zu::CZuUIElement* under, bool ownSize) {
    CPlayerClan* clan = ThePlayerClan();
    if (!view || !clan) return;
    if (!ownSize) {
        setFixedSize(view, {kTargetListWidth, kTargetListHeight});
    }
    if (under) view->SetPos({under->GetPos().x, under->GetPos().y + under->GetSize().y + 3}, false);
    // The old list must release its view before the assignment below destroys it.
    if (list) list->detachFromView();
    list = std::make_unique<PickListItems>();
    int count = 0;
    list->setItems(clan->KnownClansText(&count), this);
    list->attachToView(view);
    // Row 0 stands in for a clan that is not listed; the variable changes only by a choice.
    const int16_t held = int16_t(ScriptVars[kTargetVariable].ToInt() & 0xFFFF);
    int row = 0;
    // clanAt counts from 1 and list rows from 0, hence i - 1. With known clans 5, 8 and 12 and 8
    // held, i = 2 matches and row 1 is selected.
    for (int i = 1; i <= count; ++i)
        if (clanAt(i) == held) row = i - 1;
    // descriptionShown returns at once while this is set. Otherwise preselecting row 0 for an
    // unlisted clan would count as the player's choice and overwrite the variable.
    presetting_ = true;
    list->selectRow(row);
    presetting_ = false;
}

// The list is visible just while the effect that takes a target is checked: index 1 for the
// Trickster and the target deity, index 2 for the healing deity.
void SacrificeController::showTargetsFor(int checked) {
    const int d = selectedDeity;
    if (!targets) return;
    if (d == kTricksterDeity || d == kTargetDeity) targets->setVisible(checked == 1);
    else if (d == kHealingDeity) targets->setVisible(checked == 2);
}

// Returns the lowest index that is both checked and visible, so a mark left on a row that rowRule
// has hidden does not count.
int SacrificeController::checkedEffect() const {
    for (int i = 0; i < kEffects; ++i)
        if (boxChecked(effectBoxes[size_t(i)]) && effectBoxes[size_t(i)]->IsVisible()) return i;
    return -1;
}

// Makes the tapped box the single checked one of its group. While the extra panel is open the tap
// is taken for one of its radios and the effects stay as they are; otherwise it is an effect, and
// the target list and Perform follow it. A signal from a box that is now unchecked is ignored.
void SacrificeController::radioButtonTapped(zu::CZuUIElement* tapped, bool) {
    auto* box = dynamic_cast<CCheckBox*>(tapped);
    if (!box || !box->GetChecked()) return;
    if (extraPanel) {
        for (const char* name : kRadioNames)
            if (auto* radio = dynamic_cast<CCheckBox*>(extraPanel->FindChild(name, true))) radio->SetChecked(radio == box);
        // The third threats variant takes no target, so its clan list is hidden while radio3Box is
        // checked.
        if (selectedDeity == kThreatsDeity)
            showSacrificePart(panelTargetView, box != extraPanel->FindChild(kRadioNames[2], true));
        return;
    }
    for (CCheckBox* effect : effectBoxes)
        if (effect) effect->SetChecked(effect == box);
    showTargetsFor(checkedEffect());
    buttonRule();
}

// Works the answer out anew on each call, so nothing depends on which control changed. With 3 cows
// offered, effect 1 checked and nobody wounded, the resurrection deity still leaves the button
// off.
void SacrificeController::buttonRule() {
    auto* button = dynamic_cast<zu::CZuUIButton*>(actionButton);
    CPlayerClan* clan = ThePlayerClan();
    const bool offered = sliderValue(cowsSlider) > 0 || sliderValue(goodsSlider) > 0 || sliderValue(thrallsSlider) > 0;
    // Without an effect chosen Perform would do nothing and leave the dialog stuck.
    bool on = offered && checkedEffect() >= 0;
    const int checked = checkedEffect();
    if (clan && selectedDeity == kResurrectionDeity) {
        // The person brought back is passed on in extraChoice, so the picked leader is copied here
        // while the third effect is checked. A value of 0 means nobody is picked and blocks
        // Perform.
        if (checked == 2) {
            extraChoice = static_cast<int16_t>(chosenLeader);
            if (extraChoice == 0) on = false;
        }
        if (checked == 1 && clan->WoundedCount(true) == 0) on = false;
        if (checked == 0 && clan->SickCount(true) == 0) on = false;
    }
    if (clan && selectedDeity == kTricksterDeity && !clan->RingHasWorshipper(kTricksterBits, false)) on = false;
    if (button) button->SetEnabled(on);
}

// Tapping the button also chooses the effect it stands beside: box 2 for the resurrection deity,
// which opens the person picker, and box 0 for curses and threats, which open a panel of variants.
void SacrificeController::tappedExtraButton(zu::CZuUIElement*) {
    const int d = selectedDeity;
    if (d == kResurrectionDeity) {
        for (CCheckBox* effect : effectBoxes)
            if (effect) effect->SetChecked(effect == effectBoxes[2]);
        openResurrectionPicker();
        return;
    }
    if (d != kCursesDeity && d != kThreatsDeity) return;
    for (CCheckBox* effect : effectBoxes)
        if (effect) effect->SetChecked(effect == effectBoxes[0]);
    // Closing an open panel first saves its radio in extraChoice, which the new panel then starts
    // from.
    if (extraPanel) closeExtraPanel();
    extraPanel = cloneTemplate(d == kCursesDeity ? kCursesPanel : kThreatsPanel);
    if (contentElement) contentElement->AddChild(extraPanel);
    if (auto* background = dynamic_cast<zu::CZuUIImage*>(extraPanel->FindChild("CCBackGround", true)))
        background->SetTexture(loadTexture("WyMr/textures/M/SacrificeExtra.png", false, false));
    for (int i = 0; i < 3; ++i)
        if (auto* radio = dynamic_cast<CCheckBox*>(extraPanel->FindChild(kRadioNames[i], true))) {
            radio->keepsChecked = true;
            // Restores the last variant: extraChoice 2 checks radio2Box, at i = 1.
            radio->SetChecked(i + 1 == extraChoice);
        }
    if (d == kThreatsDeity) {
        panelTargetView = extraPanel->FindChild(kThreatsTargetView, true);
        buildTargetList(panelTargets, panelTargetView, nullptr, true);
        showSacrificePart(panelTargetView, extraChoice != 3);
    }
    extraPanel->SetVisible(true);
}

// Closing deletes the panel, so it waits for a deferred call rather than happening while the tap
// is still being handled.
void SacrificeController::proceedFromExtra(zu::CZuUIElement*) {
    CDeferredCalls::instance().add(new MethodPtrHolder<SacrificeController>(this, &SacrificeController::closeExtraPanel), 0);
}

// Saves the checked variant as extraChoice and as the button's caption, then removes the panel.
// For curses with radio2Box checked that is choice 2 and "Land". The radios are read first, since
// they go with the panel. Does nothing when no panel is open.
void SacrificeController::closeExtraPanel() {
    if (!extraPanel) return;
    postHideDescriptions();
    const int row = selectedDeity == kThreatsDeity ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        auto* radio = dynamic_cast<CCheckBox*>(extraPanel->FindChild(kRadioNames[i], true));
        if (!radio || !radio->GetChecked() || !kVariants[row][i][0]) continue;
        extraChoice = static_cast<int16_t>(i + 1);
        setCaption(extraButton, kVariants[row][i]);
    }
    // The target view is a descendant of the panel, so the list is detached and the pointer
    // cleared before the panel is deleted.
    if (panelTargets) panelTargets->detachFromView();
    panelTargets.reset();
    panelTargetView = nullptr;
    if (extraPanel->GetParent()) extraPanel->GetParent()->RemoveChild(extraPanel);
    delete extraPanel;
    // Null marks the panel as closed: radioButtonTapped and descriptionShown then go back to the
    // dialog's own boxes and list.
    extraPanel = nullptr;
}

// Covers the two target lists and gives an empty text for another one. The row goes to clanAt
// unchanged, whereas descriptionShown adds 1 to its index.
std::string SacrificeController::descriptionForItem(const void* list, int row) {
    if (list != targets.get() && list != panelTargets.get()) return "";
    CClan* clan = PlayerClan();
    return clan ? clan->DescribeClan(clanAt(row), 2) : "";
}

DescriptionRect SacrificeController::descriptionSize(const void* list) {
    zu::CZuUIElement* view = list == targets.get() ? targetView : list == panelTargets.get() ? panelTargetView : nullptr;
    if (!view) return {0, 0, 0, 0};
    const zu::CZuVec2 size = view->GetSizeMax();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

// Stores the picked clan as the target. While the panel is open its list is the one that counts,
// so a report from the dialog's own list is dropped. Preselection, an index below 0 and a row
// without a clan leave the variable untouched.
void SacrificeController::descriptionShown(const void* list, int index) {
    if (presetting_ || index < 0) return;
    PickListItems* shown = extraPanel ? panelTargets.get() : targets.get();
    if (list != shown) return;
    const int16_t clan = clanAt(index + 1);
    if (clan > 0) ScriptVars[kTargetVariable] = ClanReference(clan);
}

// resurrectionList points into the picker that is about to be replaced, so it is cleared first.
// The new picker is filled by a deferred call, which checks again that the picker exists.
void SacrificeController::openResurrectionPicker() {
    resurrectionList = nullptr;
    ChooseLeader::replace(leaderPicker, this);
    CDeferredCalls::instance().add(
        new MethodPtrHolder<SacrificeController>(this, &SacrificeController::fillResurrectionPicker), 0);
}

void SacrificeController::fillResurrectionPicker() {
    CPlayerClan* clan = ThePlayerClan();
    if (!leaderPicker || !clan) return;
    leaderPicker->setSkillSegments(30);
    // A suggestion is asked for only when nobody is chosen yet, so reopening the picker keeps the
    // earlier pick.
    if (chosenLeader == 0) chosenLeader = clan->ChooseLeaderFor(kResurrectionJob);
    setCaption(leaderPicker->questionLabel, leaderPickerCaption());
    CScriptValue dead;
    clan->PersonSet(dead, kResurrectable);
    // A borrowed pointer to the picker's list, valid only as long as the picker. Setting the
    // listener below sends picks to personPicked.
    resurrectionList = leaderPicker->personList.get();
    resurrectionList->setPersons(dead.PersonIdsByName(), leaderSkillSegment() + 1);
    resurrectionList->pickListener = this;
    resurrectionList->selectPerson(static_cast<int16_t>(chosenLeader));
    showSacrificePart(leaderPicker->chooseButton(), true);
    leaderPicker->SetVisible(true);
}

// The index refers to the list in its sorted order, not to a person number: with sorted persons
// 12, 7 and 30, index 1 picks person 7. An index out of range leaves the earlier choice.
void SacrificeController::personPicked(CPersonListController* list, int index) {
    if (!list) return;
    const std::vector<int16_t> sorted = list->sortedPersons();
    if (index >= 0 && size_t(index) < sorted.size()) chosenLeader = sorted[size_t(index)];
}

void SacrificeController::showLeaderFace() {
    MapController::showLeaderFace();
    // The picked person is the one Perform brings back.
    buttonRule();
}

// buttonRule enables Perform only with an effect checked, so a choice is expected here. The
// buttons are hidden before the result is worked out, which keeps a second tap from offering
// twice.
void SacrificeController::performSacrifice(zu::CZuUIElement*) {
    Tutorial::instance().hideBox();
    showSacrificePart(actionButton, false);
    showSacrificePart(closeButton, false);
    showSacrificePart(extraInfoLabel, false);
    playSoundEffect("Sacrifice");
    const int choice = checkedEffect();
    CPlayerClan* clan = ThePlayerClan();
    if (choice < 0 || !clan) return;
    // extraChoice carries the variant number, or the person's number for the resurrection deity.
    // The target clan is not among the arguments; descriptionShown has left it in the script
    // variable.
    const char* text = clan->ResolveSacrifice(selectedDeity, static_cast<int16_t>(choice), sliderValue(cowsSlider),
                                              sliderValue(goodsSlider), sliderValue(thrallsSlider), extraChoice, false);
    // A null text becomes an empty string, and the copy stays valid during showResult.
    const std::string result = text ? text : "";
    showResult(result.c_str());
}

// The deferred call is bound to the Game instance and not to this dialog, so it does not need the
// dialog to exist when it runs.
void SacrificeController::proceed(zu::CZuUIElement*) {
    removeDelegates();
    CDeferredCalls::instance().add(new MethodPtrHolder<Game>(&Game::instance(), &Game::continueAfterDecision), 0);
}

}  // namespace wymr
