/*
 * Builds the screen on which the player prepares a battle, then passes the choices to the clan's
 * fight. A subclass constructor binds the layout and stores the battle kind; viewDidLoad later
 * fills the scroller from top to bottom, each section taking the running y by reference and
 * leaving it below its last row. The check boxes and the slider hold the choices themselves and
 * are read back as numeric codes on commit, while the treasure is recorded as soon as it is
 * picked. Proceed leads through proceedInternal to the virtual commitBattle, where the defensive
 * screen fights and ends.
 */
#include "game/screens/battle/battle_controller.h"

#include <algorithm>

#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/reader/myth_controller.h"
#include "game/screens/story/interactive_controller.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

namespace {

constexpr char kBattleOwner[] = "BattleController";
constexpr char kBattleProceedHandler[] = "proceedInternal";
constexpr int kBattleTextLimit = 10240;
constexpr int kBattleSliderHeight = 90;
constexpr int kTreasureLabelMinWidth = 192;
constexpr int kBattleRowStep = 44;
// The first id names the box worth 4 in checkedSacrifices, the second the box worth 2. Swapping
// the ids would change the captions but not the bits handed to the fight.
constexpr int kFirstSacrificeDeity = 15, kSecondSacrificeDeity = 8;
// The defensive screen's tutorial scene.
constexpr int32_t kDefenceTutorialScene = -4;

template <typename T>
T* newBattleElement() {
    // The scope object lives until the function returns, so it covers the element's whole
    // construction. The caller gets a raw pointer and has to add it to a parent.
    zu::CZuUIElementBucketScope bucket;
    return new T();
}

zu::CZuUILabel* newBattleLabel(const char* text, zu::CZuGxFont* font, zu::CZuColour colour) {
    auto* label = newBattleElement<zu::CZuUILabel>();
    zu::CZuUILabel::SetCaption(label, text);
    if (font) zu::CZuUILabel::SetFont(label, font);
    zu::CZuUILabel::SetTextColour(label, colour);
    return label;
}

void postBattleHideDescriptions() {
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
    CNotificationCenter::instance().postNotification(notifAdviceHideDescription);
}

}  // namespace

// With minimum and maximum pinned to the size, a later layout pass has no room to stretch or
// shrink the element. Null is accepted, so optional layout children can be passed unchecked.
void placeElement(zu::CZuUIElement* element, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!element) return;
    element->SetPos({x, y}, false);
    element->SetSizeMin({w, h});
    element->SetSizeMax({w, h});
    element->SetSize({w, h}, false);
}

BattleController::BattleController() {
    registerSlots<BattleController>(kBattleOwner, this, {{kBattleProceedHandler, &BattleController::proceedInternal}});
    registerBoxSlots<BattleController>(kBattleOwner, this, {{"radioButtonTapped", &BattleController::radioButtonTapped}});
    // Only the small layout fades its story, so the large one gets neither the slot nor updates;
    // toggleText also returns at once there.
    if (!largeLayout) {
        registerSlots<BattleController>(kBattleOwner, this, {{"toggleText", &BattleController::toggleText}});
        SetUpdatable(true);
    }
}

BattleController::~BattleController() {
    // The list object is a member and dies before the base class part, while its view is a child
    // of scrollerView. Detaching first keeps the view from holding on to a dead list. The pointer
    // is null when the clan had no battle treasure.
    if (treasures) treasures->detachFromView();
}

void BattleController::bindLayout(const char* templateName) {
    layoutRoot = cloneTemplate(templateName);
    contentElement = layoutRoot;
    AddChild(layoutRoot);
    auto child = [&](const char* name) { return layoutRoot->FindChild(name, true); };
    // The cast yields null for a missing child as well as for one that is not a label; viewDidLoad
    // then skips the story.
    introText = dynamic_cast<zu::CZuUILabel*>(child("introText"));
    textHolder = child("textHolder");
    scrollerView = child("scrollerView");
    scroller = child("scroller");
    background = child("background");
}

// Has to run before viewDidLoad, which reads clan and battleKind, and before the proceed button is
// made: with an empty proceedEventName, createProceedButton returns null for a primary button.
void BattleController::setBattle(const char*, int kind) {
    proceedEventName = kBattleProceedHandler;
    clan = PlayerClan();
    battleKind = kind;
}

void BattleController::viewWillDisappear(bool) {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

void BattleController::viewDidLoad() {
    if (!layoutRoot) return;
    if (largeLayout) {
        MythController::applyPicture(layoutRoot->FindChild("CCBackGround", true),
                                     loadTexture("WyMr/textures/Battle/BattleBackground.png", false, false), true);
    } else {
        MythController::applyPicture(layoutRoot->FindChild("textBackground", true),
                                     loadTexture("WyMr/textures/TextBackground.png", false, false), true);
    }
    // Both start from zero here: commitBattle adds to sacrifices instead of assigning it, and
    // treasureChoice loses its initial 127 so that 0 stands for no treasure until a row is picked.
    sacrifices = 0;
    treasureChoice = 0;
    if (clan && background) {
        const std::string path =
            std::string("WyMr/textures/") + (largeLayout ? "Scenes~ipad/" : "Scenes/") + clan->BattleBackground(battleKind) + ".jpg";
        // A picture element shows it as its texture, a button (small layouts) on both faces.
        MythController::applyPicture(background, loadTexture(path.c_str(), false, false),
                                     dynamic_cast<zu::CZuUIImage*>(background) != nullptr);
    }
    if (introText) {
        const std::string story = clan ? clan->BattleBriefing(battleKind) : std::string();
        zu::CZuUILabel::SetCaption(introText, story.c_str());
        const zu::CZuUIRect frame = introText->GetFrame();
        leftEdge = frame.x;
        columnWidth = frame.w;
        const int h = measureText(story.c_str(), fontBook24, frame.w, kBattleTextLimit, 0, 0).y;
        placeElement(introText, frame.x, frame.y, frame.w, h);
        if (largeLayout && background) {
            // The picture moves down only if the story would reach it. A story at y 100 that
            // measures 200 high gives 308, so a picture at 250 moves to 308 and one at 320 stays.
            // The frame around it follows.
            const int below = frame.y + h + 8;
            if (background->GetPos().y < below) {
                background->SetPos({background->GetPos().x, below}, false);
                if (zu::CZuUIElement* around = layoutRoot->FindChild("aroundFrame", true))
                    around->SetPos(background->GetPos(), false);
            }
        }
    }
    // Without a scroller no control is built, and the readers fall back on their null checks:
    // magic 0, no sacrifices, tactic 1.
    if (!scrollerView) return;
    if (largeLayout) columnWidth = scrollerView->GetSize().x;
    int y = 0;
    addPreparationSection(y);
    if (largeLayout) y += 10;
    addObjectiveSection(y);
    if (largeLayout) y += 10;
    addTacticsSection(y);
    if (largeLayout) y += 10;
    // createProceedButton has no y parameter, so the running position goes in and comes back
    // through proceedY_.
    proceedY_ = y;
    proceedButton = addEnabledProceedButton(0);
    y = proceedY_;
    const int w = scrollerView->GetSize().x;
    // The content is at least as tall as the visible scroller: rows ending at 300 in a scroller of
    // 500 give 500, rows ending at 700 give 700.
    const int h = std::max(scroller ? scroller->GetSize().y : 0, y);
    scrollerView->SetSizeMin({w, h});
    scrollerView->SetSizeMax({w, h});
}

zu::CZuUILabel* BattleController::addHeading(const char* text, int& y) {
    zu::CZuUILabel* heading = newBattleLabel(text, fontLorenzo22, kHeadingColour);
    // 25 high, or the font's line where that is taller: the heading's text stays in its box.
    const int h = std::max(25, fontLorenzo22 ? int(fontLorenzo22->lineHeight) : 0);
    placeElement(heading, leftEdge, y, scrollerView->GetSize().x - 20, h);
    scrollerView->AddChild(heading);
    y += h + (largeLayout ? 4 : 2);
    return heading;
}

void BattleController::addPreparationSection(int& y) {
    // Replaces the story's x that viewDidLoad stored, so the headings and boxes of this and the
    // later sections count from 0.
    leftEdge = 0;
    if (largeLayout) y = 0;
    else y += 2;
    const int viewWidth = scrollerView->GetSize().x;
    zu::CZuUILabel* heading = newBattleLabel("Preparation", fontLorenzo22, kHeadingColour);
    const zu::CZuVec2 measured = measureText("Preparation", fontLorenzo22, viewWidth - 20, kBattleTextLimit, 0, 0);
    placeElement(heading, 0, y, measured.x, measured.y);
    scrollerView->AddChild(heading);
    y += measured.y + 16;

    const int sliderWidth = int(layoutColumnWidth());
    auto* holder = newBattleElement<zu::CZuUIElement>();
    holder->SetSizeToContent(true);
    placeElement(holder, (viewWidth - sliderWidth) / 2, y + 6, sliderWidth, kBattleSliderHeight);
    scrollerView->AddChild(holder);
    {
        zu::CZuUIElementBucketScope bucket;
        magicSlider = new RingSliderController(holder);
    }
    magicSlider->setCaption("Magic");
    magicSlider->setMinimum(0);
    // Negative magic or a missing clan gives the range 0 to 0.
    magicSlider->setMaximum(clan ? std::max<int>(clan->magic, 0) : 0);
    y = holder->GetPos().y + kBattleSliderHeight;

    const int owned = clan ? clan->BattleTreasureCount() : 0;
    if (owned > 0) {
        y -= 3;
        // The label and list start at the slider's x but are never narrower than 192: a slider of
        // 150 gives them 192, reaching 42 further right.
        const int x = holder->GetPos().x, w = std::max(sliderWidth, kTreasureLabelMinWidth);
        zu::CZuUILabel* label = newBattleLabel("Use Treasure", fontMediaeval21, colourText);
        label->SetProperty("alignH", int32_t{1});
        label->SetProperty("alignV", int32_t{1});
        placeElement(label, x, y, w, 30);
        scrollerView->AddChild(label);
        y += 30;
        // The view's height stops growing at six rows, though the list still receives all the
        // names: nine treasures give a view of six rows.
        const int rows = std::min(owned, kMaxTreasureRows);
        treasureView = makePickListView({x, y}, {w, rows * int(proceedButtonTextSize())});
        scrollerView->AddChild(treasureView);
        // The list reads the shared text buffer that the treasure names come in.
        const std::string names = clan->BattleTreasureList();
        treasures = std::make_unique<PickListItems>();
        treasures->setItems(names.c_str(), this);
        treasures->attachToView(treasureView);
        treasures->keepSelection = false;
        y += int(layoutMargin()) + treasureView->GetSize().y;
    }
    const std::string first = std::string("Sacrifice to ") + WorldDeityName(kFirstSacrificeDeity);
    const std::string second = std::string("Sacrifice to ") + WorldDeityName(kSecondSacrificeDeity);
    sacrificeBoxes[0] = addSacrificeBox(first.c_str(), y);
    sacrificeBoxes[1] = addSacrificeBox(second.c_str(), y);
}

namespace {

// A box of the battle screens: its looks, font, box size and caption.
CCheckBox* newBattleBox(const char* boxStyle, const char* crossStyle, const char* caption, bool large) {
    auto* box = newBattleElement<CCheckBox>();
    setImageStyle(box, "boxStyle", screenGroupTexture(boxStyle));
    setImageStyle(box, "crossStyle", screenGroupTexture(crossStyle));
    if (fontMediaeval21) zu::CZuUILabel::SetFont(box, fontMediaeval21);
    box->SetSizeToContent(true);
    box->SetProperty("boxSize", zu::CZuVec2{32, 32});
    if (caption) {
        zu::CZuUILabel::SetCaption(box, caption);
        zu::CZuUILabel::SetTextColour(box, colourText);
        // With a line height of 24, half the spare room is 3, so the vertical margin drops from 6
        // or 9 to 3. At 16 it is 7, which the large layout's 6 already meets and the small
        // layout's 9 is cut to. Above 30 it becomes 0.
        zu::CZuSVec2 margin = large ? zu::CZuSVec2{5, 6} : zu::CZuSVec2{5, 9};
        // The caption's line must fit the row's 30 pixels: a taller font takes from the margin.
        if (fontMediaeval21) margin.y = int16_t(std::min<int>(margin.y, std::max(0, (30 - int(fontMediaeval21->lineHeight)) / 2)));
        box->SetProperty("margin", margin);
    }
    return box;
}

}  // namespace

CCheckBox* BattleController::addSacrificeBox(const char* caption, int& y) {
    CCheckBox* box = newBattleBox("Checkbox", "CheckboxSelected", caption, largeLayout);
    const int square = largeLayout ? 32 : 30;
    if (caption) placeElement(box, leftEdge + 10, y, columnWidth, largeLayout ? 35 : 30);
    else placeElement(box, leftEdge + 10, y, square, square);
    scrollerView->AddChild(box);
    box->SetChecked(false);
    // A row takes 49 on the large layout and 44 on the small one, more than the box's own 35 or
    // 30, which leaves the gap to the next row.
    y += kBattleRowStep + (largeLayout ? 5 : 0);
    return box;
}

// With columnWidth 300 and leftEdge 0, column 0 covers x 10 to 160, column 1 covers 160 to 310 and
// column 2 covers 10 to 310. Column 0 leaves y alone, so a call with column 1 has to follow it or
// the next box lands on top of it.
CCheckBox* BattleController::addRadioButton(const char* caption, int& y, int column) {
    CCheckBox* box = newBattleBox("Radio-Off", "Radio-On", caption, largeLayout);
    box->keepsChecked = true;
    box->ConnectOnCheckboxChecked("radioButtonTapped", nullptr, false);
    const int x = leftEdge + 10 + (column == 1 ? columnWidth / 2 : 0);
    placeElement(box, x, y, column == 2 ? columnWidth : columnWidth / 2, 30);
    scrollerView->AddChild(box);
    box->SetChecked(false);
    if (column != 0) y += kBattleRowStep + (largeLayout ? 5 : 0);
    return box;
}

void BattleController::addTacticsSection(int& y) {
    y += largeLayout ? 4 : 2;
    addHeading("Tactics", y);
    tacticBoxes[kSkirmishBox] = addRadioButton("Skirmish", y, 0);
    tacticBoxes[kManeuverBox] = addRadioButton("Maneuver", y, 1);
    tacticBoxes[kChargeBox] = addRadioButton("Charge", y, 0);
    tacticBoxes[kEvadeBox] = addRadioButton("Evade", y, 1);
    // Checking one box here gives the group a choice from the start; the 3 below is the code
    // checkedTactic returns for this box, so the two must change together.
    tacticBoxes[kManeuverBox]->SetChecked(true);
    tactic = 3;
}

zu::CZuUIButton* BattleController::createProceedButton(int, bool enabled, const char* texturePath, zu::CZuGxFont* font,
                                                       bool primary) {
    // Only a primary button needs the event name; a secondary one is neither connected nor
    // remembered, so its caller has to wire it.
    if (primary && proceedEventName.empty()) return nullptr;
    auto* button = newBattleElement<zu::CZuUIButton>();
    if (font) zu::CZuUILabel::SetFont(button, font);
    zu::CZuUILabel::SetTextColour(button, colourText);
    button->SetProperty("downCaptionColour", zu::CZuColour{0xFF, 0xFF, 0xFF, 0xFF});
    zu::CZuUILabel::SetCaption(button, "Proceed");
    button->SetProperty("alignH", int32_t{1});
    button->SetProperty("alignV", int32_t{1});
    zu::CZuTexture* texture = loadTexture(texturePath, false, false);
    setImageLooks(button, texture);
    if (primary) button->ConnectOnButtonClick(proceedEventName.c_str(), nullptr, false);
    button->SetSizeToContent(true);
    button->SetEnabled(enabled);
    if (scrollerView) {
        scrollerView->AddChild(button);
        const int w = texture ? int(texture->image.width) : 0, h = texture ? int(texture->image.height) : 0;
        placeElement(button, (scrollerView->GetSize().x - w) / 2, proceedY_ + 6, w, h);
        // Six pixels above the button and three below: from 400, a texture 40 high puts the button
        // at 406 and leaves proceedY_ at 449.
        proceedY_ = proceedY_ + 6 + h + 3;
    }
    if (primary) primaryProceedButton = button;
    return button;
}

std::string BattleController::descriptionForItem(const void* list, int n) {
    // The list pointer serves as an identity check, so a request about another list gets an empty
    // text.
    if (!clan || !treasures || list != treasures.get()) return "";
    return clan->NthBattleTreasureName(n);
}

DescriptionRect BattleController::descriptionSize(const void* list) {
    if (!treasureView || !treasures || list != treasures.get()) return {0, 0, 0, 0};
    const zu::CZuVec2 size = treasureView->GetSize();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

void BattleController::descriptionShown(const void* list, int index) {
    if (!treasures || list != treasures.get()) return;
    treasures->pickedValue = int16_t(index + 1);
    // Rows count from 0 but the choice from 1, keeping 0 for none: row 2 is stored as 3, and an
    // index of -1 as 0.
    treasureChoice = std::max(0, index + 1);
}

// The result is 0, 2, 4 or 6; a box that was not built counts as unchecked.
int BattleController::checkedSacrifices() const {
    int bits = 0;
    if (sacrificeBoxes[0] && sacrificeBoxes[0]->GetChecked()) bits += 4;
    if (sacrificeBoxes[1] && sacrificeBoxes[1]->GetChecked()) bits += 2;
    return bits;
}

int BattleController::checkedTactic() const {
    static constexpr int kCodes[] = {2, 3, 4};
    // kCodes follows the order of the Tactic enum, so reordering the boxes means reordering the
    // codes. Evade, at index 3, and no checked box at all both give 1.
    const int i = firstChecked(tacticBoxes);
    return i >= 0 && i < 3 ? kCodes[i] : 1;
}

int16_t BattleController::magicToSpend() const { return magicSlider ? magicSlider->value() : 0; }

void BattleController::proceedInternal(zu::CZuUIElement*) {
    // The button disappears before the fight starts, because commitBattle is meant for one run per
    // load: it adds the sacrifice bits to a running total.
    if (proceedButton) proceedButton->SetVisible(false);
    commitBattle();
}

void BattleController::toggleText(zu::CZuUIElement*) {
    if (largeLayout || !textHolder) return;
    postBattleHideDescriptions();
    textAnimating = true;
    // Visibility decides the direction. The holder stays visible while it fades out, and OnUpdate
    // hides it at zero; for a fade in it must be shown first, at opacity 0.
    if (textHolder->IsVisible()) {
        textOpacity = 1.0f;
        textFadingIn = false;
    } else {
        textHolder->SetVisible(true);
        textOpacity = 0.0f;
        textFadingIn = true;
    }
}

void BattleController::OnUpdate(int32_t delta) {
    if (!textAnimating) return;
    // A full fade takes 1000 units of delta: steps of 50 change the opacity by 0.05, so about
    // twenty updates finish it. The clamps below absorb any overshoot.
    const float step = float(delta) / 1000.0f;
    if (textFadingIn) {
        textOpacity += step;
        if (textOpacity >= 1.0f) {
            textOpacity = 1.0f;
            textAnimating = false;
        }
    } else {
        textOpacity -= step;
        if (textOpacity <= 0.0f) {
            textOpacity = 0.0f;
            textAnimating = false;
            if (textHolder) textHolder->SetVisible(false);
        }
    }
    InteractiveController::setElementAlpha(textHolder, textOpacity);
}

void BattleController::queueTutorialScene(int32_t scene) {
    CDeferredCalls::instance().add(
        new MethodPtrHolder1<Tutorial, void, int32_t>(&Tutorial::instance(), &Tutorial::onSceneShown, scene), kTutorialDelay);
}

// The defensive screen.

DefensiveBattleController::DefensiveBattleController(int kind) {
    // The sections are not built here but in viewDidLoad, once the object is complete, so the
    // virtual calls there reach this class's objective section.
    bindLayout("DefensiveBattleController");
    setBattle("DefensiveBattleController", kind);
}

void DefensiveBattleController::addObjectiveSection(int& y) {
    addHeading("Objective", y);
    objectiveBoxes[kDriveOffBox] = addRadioButton("Drive them off", y, 2);
    objectiveBoxes[kKillBox] = addRadioButton("Kill as many as possible", y, 2);
    // On the large layout the last two objectives share one row, so the section takes three rows;
    // on the small one each has its own, making four.
    objectiveBoxes[kCaptivesBox] = addRadioButton("Take captives", y, largeLayout ? 0 : 2);
    objectiveBoxes[kSurvivalBox] = addRadioButton("Survival", y, largeLayout ? 1 : 2);
    objectiveBoxes[kDriveOffBox]->SetChecked(true);
    objective = 8;
    queueTutorialScene(kDefenceTutorialScene);
}

void DefensiveBattleController::radioButtonTapped(zu::CZuUIElement* element, bool checked) {
    auto* box = dynamic_cast<CCheckBox*>(element);
    // Only a box that has just become checked matters. Ignoring the rest means that the boxes
    // keepExclusive unchecks cannot start another round. The tapped box belongs to one group, and
    // the call for the other group changes nothing.
    if (!box || !checked || !box->GetChecked()) return;
    keepExclusive(objectiveBoxes, element);
    keepExclusive(tacticBoxes, element);
}

int DefensiveBattleController::checkedObjective() const {
    static constexpr int kCodes[] = {8, 2, 3};
    const int i = firstChecked(objectiveBoxes);
    // Survival, at index 3, has no entry in kCodes and shares the fallback 7 with the case of no
    // checked box.
    return i >= 0 && i < 3 ? kCodes[i] : 7;
}

void DefensiveBattleController::commitBattle() {
    // The boxes are read before the fight and the screen's end. With both sacrifices checked the
    // total goes from 0 to 6. Without a clan the fight is skipped, but the screen still ends.
    sacrifices += checkedSacrifices();
    objective = checkedObjective();
    tactic = checkedTactic();
    if (clan)
        clan->FightDefence(magicToSpend(), int16_t(sacrifices), int16_t(objective), tactic, int16_t(treasureChoice));
    toggleText();
    Game::instance().endGame(0);
}

}  // namespace wymr
