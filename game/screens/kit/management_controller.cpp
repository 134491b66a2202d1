/*
 * Runs what the management screens and dialogs have in common: it finds layout parts by name,
 * fills them from the player clan and turns taps into calls on the root controller or the game.
 * The shared parts are built first, loading fills them, and appearing picks an adviser and tells
 * the tutorial. Most ways out drop the view's delegates and then queue the next step. One global
 * advice panel moves from screen to screen, so each screen claims it and later lets it go. Updates
 * drive the menu slide and the season wheel.
 */
#include "game/screens/kit/management_controller.h"

#include <algorithm>
#include <string>
#include <cstdio>

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/screens/kit/choose_leader.h"
#include "game/screens/kit/management_tables.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/deity_list.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/tag_addition.h"
#include "game/shell/widgets/tweens.h"
#include "engine/core/util/trace.h"

namespace wymr {

// Outlives the single screens; refreshFromClan passes it on when it builds the advice, so a new
// choice affects the advice from the next refresh.
int16_t selectedDeity = 2;

namespace {

constexpr zu::CZuColour kStandardText{0x68, 0x38, 0x21, 0xFF};
constexpr float kOpenSlideSeconds = 2.0f, kCloseSlideSeconds = 1.0f;
constexpr float kTutorialDelay = 0.2f;
constexpr int32_t kLeaderFilterHeight = 30;

void setVisible(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

// Both casts give null for a missing element or one of another type, so callers may pass parts
// that their layout lacks.
void setEnabled(zu::CZuUIElement* e, bool on) {
    if (auto* button = dynamic_cast<zu::CZuUIButton*>(e)) button->SetEnabled(on);
    // An advisor face also keeps its own gate on presses.
    if (auto* face = dynamic_cast<AdviceButton*>(e)) face->enabled = on;
}

// A missing element, or one without the alive flag, counts as 0 by 0.
zu::CZuVec2 sizeMaxOf(const zu::CZuUIElement* e) {
    zu::CZuVec2 v{0, 0};
    if (e && e->HasStateFlags(zu::CZuUIElement::kAlive)) v = e->GetSizeMax();
    return v;
}

void queue(PtrHolder* holder, float delay = 0) { CDeferredCalls::instance().add(holder, delay); }

}  // namespace

// The result is never null: without the resource it is an empty element of that name. Callers can
// add it and search it untested, and the parts they look for in it simply come out null.
zu::CZuUIElement* cloneTemplate(const char* name) {
    zu::CZuUIElementBucketScope bucket;
    zu::CZuUIElement* e = zu::ZuUICloneElementResource(name, nullptr);
    if (!e) {
        e = new zu::CZuUIElement();
        e->SetName(name);
    }
    return e;
}

DescriptionRect listViewBounds(const zu::CZuUIElement* view) {
    const zu::CZuVec2 size = sizeMaxOf(view);
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

std::string numberText(int n) { return formatString("%d", n); }

void setCaption(zu::CZuUIElement* label, const std::string& text) {
    if (label) zu::CZuUILabel::SetCaption(label, text.c_str());
}

ManagementController::ManagementController() : large(isLargeLayout()) {}

// The slot names registered here are shared by all screens under one owner name; "advice" is added
// only when addAdviceButton makes its button. Updates are switched on because OnUpdate moves the
// menu slide and the wheel.
ManagementController::ManagementController(bool openMenuOnLoad) : ManagementController() {
    menuOnLoad = openMenuOnLoad;
    registerSlots<ManagementController>(kManagementOwner, this,
                                        {{"seasonWheel", &ManagementController::seasonWheelSlot},
                                         {"switchScreen", &ManagementController::switchScreenSlot},
                                         {"toggleMenu", &ManagementController::toggleMenuSlot},
                                         {"otherSide", &ManagementController::otherSideSlot}});
    SetUpdatable(true);
}

// The blessing lists leave their view while the elements of this screen still exist. Pending
// deferred calls are cancelled last, since one such as setUpLeaderPicker would otherwise run on a
// deleted screen.
ManagementController::~ManagementController() {
    clearBlessingLists();
    removeDelegates();
    menuSlide.reset();
    releaseAdviceView();
    CDeferredCalls::instance().cancelTarget(this);
}

// The panel is global and is not deleted here, only taken out of the tree that is about to go. Its
// owner is cleared only while it is still this screen, so a newer screen that has already claimed
// the panel keeps it.
void ManagementController::releaseAdviceView() {
    if (!theAdviceView) return;
    if (theAdviceView->owner == this) theAdviceView->setAdvisable(nullptr);
    if (theAdviceView->IsDescendantOf(this) && theAdviceView->GetParent())
        theAdviceView->GetParent()->RemoveChild(theAdviceView);
}

// Called before a screen change is queued, so that this screen has no delegate left in the view
// while the change waits.
void ManagementController::removeDelegates() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

zu::CZuUIElement* ManagementController::contentChild(const char* name) const {
    return contentElement ? contentElement->FindChild(name, true) : nullptr;
}

// On large layouts the blessing panel must come before the grid: it adds the bottom view that the
// grid is then looked up in, and it sets the advice anchor that buildStatsGrid keeps on top.
void ManagementController::buildSharedParts(bool blessings) {
    if (large) {
        buildMenuHolder(contentElement);
        if (blessings) buildBlessingPanel();
        buildStatsGrid(contentChild("CCBottomView"));
    } else {
        buildStatsGrid(contentChild("CCBottomView480"));
        addAdviceButton();
        bottomCover = contentChild("BottomCover");
    }
}

void ManagementController::addAdviceButton() {
    {
        zu::CZuUIElementBucketScope bucket;
        adviceButton = new AdviceButton();
    }
    AddChild(adviceButton);
    adviceButton->ConnectOnButtonClick("advice", kManagementOwner, true);
    registerSlots<ManagementController>(kManagementOwner, this, {{"advice", &ManagementController::adviceSlot}});
}

// The button takes its place from the "SacredAdvice" element of the content; without that element
// it stays where it is.
void ManagementController::refreshAdviceButton() {
    if (large || !adviceButton) return;
    updateAdviserButton(adviceButton);
    if (zu::CZuUIElement* place = contentChild("SacredAdvice")) adviceButton->SetPos(place->GetPos(), false);
}

// On small layouts only the button is added, and advice() creates the panel at the first press if
// there is none. On large ones the panel is claimed for this screen even when holder is null, but
// then it keeps its present parent.
void ManagementController::attachDialogAdvice(zu::CZuUIElement* holder) {
    if (!large) {
        addAdviceButton();
        return;
    }
    if (!theAdviceView) {
        zu::CZuUIElementBucketScope bucket;
        theAdviceView = new AdviceView();
    }
    theAdviceView->setAdvisable(this);
    if (!holder) return;
    if (theAdviceView->GetParent()) theAdviceView->GetParent()->RemoveChild(theAdviceView);
    holder->AddChild(theAdviceView);
    // A story page without advice leaves the panel hidden; here it is part of the screen.
    theAdviceView->SetVisible(true);
    // Kept so that viewWillDisappear knows where to take the panel off.
    adviceAnchor = holder;
}

// Small devices have one picture whatever the variant. On a large one variant 0 gives
// "WyMr/textures/M/Dialog768_ipad.png" and variant 2 "WyMr/textures/M/DialogBackground2_ipad.png";
// other classes drop the "_ipad".
std::string dialogBackgroundPath(int variant, int32_t deviceClass) {
    if (deviceClass == kDeviceSmall) return "WyMr/textures/Common/DialogBackground.png";
    const std::string stem = variant == 0 ? "Dialog768" : "DialogBackground" + std::to_string(variant);
    return "WyMr/textures/M/" + stem + (deviceClass == kDeviceLarge ? "_ipad.png" : ".png");
}

void ManagementController::setDialogBackground(int variant) {
    const std::string path = dialogBackgroundPath(variant, ScreenMetrics::instance().deviceClass());
    if (auto* background = dynamic_cast<zu::CZuUIImage*>(contentChild("CCBackGround")))
        background->SetTexture(loadTexture(path.c_str(), false, false));
}

// The pointers taken here lead into the holder, so OnUpdate clears them when it deletes a closed
// menu. A part added here needs the same clearing there.
void ManagementController::buildMenuHolder(zu::CZuUIElement* parent) {
    menuHolder = cloneTemplate("MenuHolder");
    if (parent) parent->AddChild(menuHolder);
    for (const char* name : menuButtonNames(large))
        if (zu::CZuUIElement* button = menuHolder->FindChild(name, true); button && fontLorenzo22)
            zu::CZuUILabel::SetFont(button, fontLorenzo22);
    if (zu::CZuUIElement* controls = menuHolder->FindChild("MHButControls", true)) controls->SetSizeMax({240, 37});
    playerNameLabel = menuHolder->FindChild("MHPlayerName", true);
    seasonNameLabel = menuHolder->FindChild("MHStorm", true);
    seasonWheelElement = menuHolder->FindChild("MHSeasonWheel", true);
    seasonElement = menuHolder->FindChild("MHSeason", true);
    yearLabel = menuHolder->FindChild("MHData", true);
    seasonPicture = menuHolder->FindChild("MHFireSeason", true);
    currentItemMarker = menuHolder->FindChild("MHCurrentItem", true);
}

// Label i receives text i of statsGridTexts in refreshFromClan, so the name table and that
// function must keep the same order. A label that is not found stays null and is skipped.
void ManagementController::buildStatsGrid(zu::CZuUIElement* parent) {
    statsGrid = cloneTemplate("SacredGridLabels");
    for (size_t i = 0; i < statsGridLabelNames.size(); ++i)
        statsLabels[i] = dynamic_cast<QuantityLabel*>(statsGrid->FindChild(statsGridLabelNames[i], true));
    if (!parent) return;
    parent->AddChild(statsGrid);
    // The advisor panel's anchor stays the last child, above the grid.
    if (adviceAnchor && adviceAnchor->GetParent() == parent) {
        parent->RemoveChild(adviceAnchor);
        parent->AddChild(adviceAnchor);
    }
}

void ManagementController::buildBlessingPanel() {
    zu::CZuUIElement* bottom = cloneTemplate("CCBottomView");
    if (ScreenMetrics::instance().deviceClass() == kDeviceLarge) bottom->SetPos({204, 485}, false);
    if (!theAdviceView) {
        zu::CZuUIElementBucketScope bucket;
        theAdviceView = new AdviceView();
    }
    theAdviceView->SetVisible(true);
    theAdviceView->setAdvisable(this);
    adviceAnchor = bottom->FindChild("SacredAdviceView", true);
    if (adviceAnchor) {
        if (theAdviceView->GetParent()) theAdviceView->GetParent()->RemoveChild(theAdviceView);
        adviceAnchor->AddChild(theAdviceView);
        // Taken off here and added back to the bottom view after the blessing part, so that the
        // adviser panel ends up as the last child.
        if (adviceAnchor->GetParent()) adviceAnchor->GetParent()->RemoveChild(adviceAnchor);
    }
    zu::CZuUIElement* blessing = cloneTemplate("CCBlessing");
    bottom->AddChild(blessing);
    blessingFilter = dynamic_cast<ListFilter*>(blessing->FindChild("CCListFilter", true));
    blessingListView_ = blessing->FindChild("CCListView", true);
    blessingCaptionLabel = bottom->FindChild("CCblessingLabel", true);
    if (blessingCaptionLabel) {
        blessingCaptionLabel->SetProperty("alignH", zu::kZuUIAlignLeft);
        blessingCaptionLabel->SetProperty("alignV", zu::ZuUIAlignmentV(2));
    }
    if (adviceAnchor) bottom->AddChild(adviceAnchor);
    if (contentElement) contentElement->AddChild(bottom);
}

// Large layouts keep the grid in view, so the call does nothing there.
void ManagementController::setStatsHidden(bool hidden) {
    if (large) return;
    setVisible(bottomCover, !hidden);
    setVisible(statsGrid, !hidden);
}

// Swaps the dialog's action and close buttons for the result panel and its own button; viewDidLoad
// hides those result parts at the start. A null text shows an empty caption.
void ManagementController::showResult(const char* text) {
    postHideDescriptions();
    setVisible(actionButton, false);
    setVisible(closeButton, false);
    setCaption(resultLabel, text ? text : "");
    setVisible(resultPanel, true);
    setVisible(resultLabel, true);
    setVisible(resultButton, true);
}

void ManagementController::cancelDialog() {
    removeDelegates();
    queue(new MethodPtrHolder<RootController>(RootController::current(), &RootController::backToMainScreen));
}

// A given holder replaces the usual continuation: the game's continueAfterDecision is queued only
// when next is null.
void ManagementController::finish(PtrHolder* next) {
    removeDelegates();
    queue(next ? next : new MethodPtrHolder<Game>(&Game::instance(), &Game::continueAfterDecision));
}

void ManagementController::openDialog(int kind, const char* sound) {
    removeDelegates();
    if (sound) playSoundEffect(sound);
    if (RootController* root = RootController::current()) root->postShowDialog(kind);
}

void ManagementController::leaderCandidates(CScriptValue& set) {
    if (CPlayerClan* clan = ThePlayerClan()) clan->PersonSet(set, -2);
}

// The new panel is in the tree at once, but its filling is left to a deferred call. The picker may
// be gone by then, so setUpLeaderPicker tests it again.
void ManagementController::chooseLeader() {
    ChooseLeader::replace(leaderPicker, this);
    CDeferredCalls::instance().add(
        new MethodPtrHolder<ManagementController>(this, &ManagementController::setUpLeaderPicker), 0);
}

// A leader chosen earlier is kept, and the clan proposes one only when chosenLeader is below 1.
// The person is selected after the list is filled, because the selection refers to its entries,
// and the controls are shown once everything is in place.
void ManagementController::setUpLeaderPicker() {
    if (!leaderPicker) return;
    leaderPicker->setSkillSegments(kLeaderFilterHeight);
    CPlayerClan* clan = ThePlayerClan();
    if (chosenLeader < 1 && clan) chosenLeader = clan->ChooseLeaderFor(defaultLeaderKind());
    setCaption(leaderPicker->questionLabel, leaderPickerCaption());
    if (leaderPicker->personList) {
        CScriptValue candidates;
        leaderCandidates(candidates);
        leaderPicker->personList->setPersons(candidates.PersonIdsByName(), leaderSkillSegment());
        leaderPicker->personList->selectPerson(int16_t(chosenLeader));
    }
    leaderPicker->showControls();
}

// The panel is only hidden. The next chooseLeader replaces it, and chosenLeader carries the
// selection over to the new one.
void ManagementController::leaderPicked() {
    if (!leaderPicker) return;
    if (leaderPicker->personList) chosenLeader = leaderPicker->personList->selectedPerson;
    zu::trace("ManagementController::leaderPicked() - %d\n", chosenLeader);
    leaderPicker->SetVisible(false);
}

void ManagementController::advice() {
    postHideDescriptions();
    // Large layouts keep their menu for good; a small layout's is open while it exists.
    if (menuHolder && !large) toggleMenu();
    CPlayerClan* clan = ThePlayerClan();
    if (theAdviceView) {
        if (!theAdviceView->IsDescendantOf(this)) {
            if (theAdviceView->GetParent()) theAdviceView->GetParent()->RemoveChild(theAdviceView);
            AddChild(theAdviceView);
        }
        // Reopening returns to the adviser shown last; 0, meaning none yet, becomes the first.
        const int n = theAdviceView->shownAdvisor > 0 ? theAdviceView->shownAdvisor : 1;
        theAdviceView->selectAdvisor(n, clan ? clan->AdviceText(int16_t(n)) : "", false);
        // Both buttons stay disabled while the panel is open; setAdviceHidden(true) enables them
        // again.
        setEnabled(adviceButton, false);
        setEnabled(resultButton, false);
        theAdviceView->SetVisible(true);
        theAdviceView->slideOut(false);
    } else {
        {
            zu::CZuUIElementBucketScope bucket;
            theAdviceView = new AdviceView(this);
        }
        AddChild(theAdviceView);
        theAdviceView->selectAdvisor(1, clan ? clan->AdviceText(1) : "", false);
        theAdviceView->slideOut(false);
        setEnabled(adviceButton, false);
        setEnabled(resultButton, false);
    }
    theAdviceView->setAdvisable(this);
}

// The flag doubles as the buttons' enabled state: hidden advice means that they can be pressed. On
// large layouts the panel stays, and only its description is told to close.
void ManagementController::setAdviceHidden(bool hidden) {
    if (large) {
        CNotificationCenter::instance().postNotification(notifAdviceHideDescription);
        return;
    }
    setEnabled(adviceButton, hidden);
    setEnabled(resultButton, hidden);
    if (theAdviceView) theAdviceView->slideOut(hidden);
}

// The adviser's number is the tag of the face, so a sender that carries no tag is ignored.
void ManagementController::advisorTapped(zu::CZuUIElement* face) {
    if (!dynamic_cast<CTagAddition*>(face) || !theAdviceView) return;
    const int n = tagOf(face);
    CPlayerClan* clan = ThePlayerClan();
    theAdviceView->selectAdvisor(n, clan ? clan->AdviceText(int16_t(n)) : "", true);
}

void ManagementController::viewDidLoad() {
    zu::trace("ManagementController::viewDidLoad\n");
    setVisible(resultPanel, false);
    setVisible(resultLabel, false);
    setVisible(resultButton, false);
    refreshFromClan();
    if (screenKind == 0) screenKind = kScreenMap;
    // The flag is cleared first, so the menu is opened only once. openMenu creates the holder, and
    // toggleMenu therefore takes its closing branch and sends the screen part back to {0, 0}.
    if (menuOnLoad) {
        menuOnLoad = false;
        openMenu();
        toggleMenu();
    }
}

// Does its work once per screen, however often the view appears again.
void ManagementController::viewDidAppear(bool) {
    if (appeared) return;
    appeared = true;
    CPlayerClan* clan = ThePlayerClan();
    if (large && clan) {
        // Advisers count from 1 and the ring from 0: adviser 3 reads ring[2]. If that seat is
        // empty or the number is out of range, the second seat is used with n = 2, so person and
        // number still match.
        int n = advisorIndex();
        int16_t id = n >= 1 && n <= kRingSeats ? clan->ring[n - 1] : 0;
        if (id <= 0) {
            id = clan->ring[1];
            n = 2;
        }
        const CPerson* person = clan->Person(id);
        if (person && person->IsAvailableAtHome() && theAdviceView)
            theAdviceView->selectAdvisor(n, clan->AdviceText(int16_t(n)), false);
    }
    queue(new MethodPtrHolder1<Tutorial, void, int32_t>(&Tutorial::instance(), &Tutorial::onScreenShown, screenKind),
          kTutorialDelay);
}

// The panel is taken off only if it still hangs where this screen put it, since another screen may
// have moved it already. The anchor is then forgotten.
void ManagementController::viewWillDisappear(bool) {
    removeDelegates();
    if (!theAdviceView) return;
    theAdviceView->setAdvisable(nullptr);
    if (!large && theAdviceView->GetParent() == this) RemoveChild(theAdviceView);
    if (adviceAnchor) {
        if (theAdviceView->GetParent() == adviceAnchor) adviceAnchor->RemoveChild(theAdviceView);
        adviceAnchor = nullptr;
    }
}

void ManagementController::refreshFromClan() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    // The advice is rebuilt for this screen's topic before the captions, ahead of the AdviceText
    // calls made when the screen appears or a face is tapped.
    clan->BuildAdvice(counselTopic(screenKind), selectedDeity);
    const int date = ScriptGameDate;
    setCaption(playerNameLabel, clan->name);
    // The year is the date divided by 11 without the fraction: date 25 gives year 2.
    setCaption(yearLabel, numberText(date / 11));
    setCaption(seasonNameLabel, seasonRow(seasonIndex(date)).caption);
    const std::array<std::string, 6> stats = statsGridTexts(*clan, large);
    for (size_t i = 0; i < stats.size(); ++i)
        if (statsLabels[i]) statsLabels[i]->setText(stats[i].c_str());
    if (screenKind <= kScreenMap) {
        if (blessingCaptionLabel) {
            zu::CZuUILabel::SetTextColour(blessingCaptionLabel, kStandardText);
            setCaption(blessingCaptionLabel, blessingCaption(screenKind));
            layoutBlessingLabel();
        }
        const std::vector<std::string> segments = blessingFilterSegments(screenKind);
        if (blessingFilter) {
            blessingFilter->setListener(
                new MethodPtrHolder<ManagementController>(this, &ManagementController::blessingFilterChanged));
            const zu::CZuVec2 size = sizeMaxOf(blessingFilter);
            ListFilterSegments* strip;
            {
                zu::CZuUIElementBucketScope bucket;
                strip = new ListFilterSegments(segments, int32_t(size.x), int32_t(size.y));
            }
            blessingFilter->setSegments(strip);
        }
        clearBlessingLists();
        // One list for each filter segment. The class depends on screenKind, and the static casts
        // below and in blessingFilterChanged rely on it, so the kind must not change between Magic
        // and another while these lists exist.
        for (size_t i = 0; i < segments.size(); ++i)
            blessingLists.push_back(screenKind == kScreenMagic ? new PickListItems() : new DeityListItem());
        if (screenKind != kScreenMagic)
            for (PickListItems* list : blessingLists) static_cast<DeityListItem*>(list)->set(kDeityRuneFromDescription);
        // The lists start empty, and each is filled when its segment is first shown.
        listFilled_.assign(blessingLists.size(), false);
        blessingFilterChanged();
    } else {
        setVisible(blessingCaptionLabel, false);
    }
    if (large && screenKind <= kScreenSacredTime) updateSeasonDisplay();
}

// Each list leaves its view before it is deleted, so that the view keeps no rows of a dead list.
// The flags and the shown index are reset with the lists because they index them.
void ManagementController::clearBlessingLists() {
    for (PickListItems* list : blessingLists) {
        list->detachFromView();
        delete list;
    }
    blessingLists.clear();
    listFilled_.clear();
    shownBlessingList = 0;
}

int ManagementController::selectedSegment() const {
    return blessingFilter && blessingFilter->selectedSegment > 0 ? blessingFilter->selectedSegment : 0;
}

// Fills the chosen list once, then swaps it into the view. Without a clan the flag stays false, so
// a later call tries again. The old list is detached even when it is also the new one, which lets
// a refresh on the same segment attach cleanly.
void ManagementController::blessingFilterChanged() {
    if (!blessingFilter || blessingLists.empty()) return;
    const int i = selectedSegment();
    if (i < 0 || i >= int(blessingLists.size())) return;
    CPlayerClan* clan = ThePlayerClan();
    if (!listFilled_[i] && clan) {
        const std::string lines = clan->GroupBlessingList(screenKind, int16_t(i));
        if (screenKind == kScreenMagic) blessingLists[i]->setItems(lines.c_str(), this);
        else static_cast<DeityListItem*>(blessingLists[i])->setItems(lines.c_str(), this);
        listFilled_[i] = true;
    }
    if (zu::CZuUIElement* view = blessingListView()) {
        if (shownBlessingList >= 0 && shownBlessingList < int(blessingLists.size())) {
            blessingLists[shownBlessingList]->clearSelection();
            blessingLists[shownBlessingList]->detachFromView();
        }
        blessingLists[i]->attachToView(view);
        shownBlessingList = i;
    }
}

// The address of the list tells which segment the row belongs to; an unknown list, a missing clan
// or the Magic screen gives an empty text.
std::string ManagementController::descriptionForItem(const void* list, int row) {
    if (screenKind == kScreenMagic) return "";
    CPlayerClan* clan = ThePlayerClan();
    for (size_t i = 0; i < blessingLists.size(); ++i)
        if (static_cast<const void*>(blessingLists[i]) == list && clan)
            return clan->NthGroupBlessingText(screenKind, int16_t(row), int16_t(i));
    return "";
}

DescriptionRect ManagementController::descriptionSize(const void*) {
    zu::CZuUIElement* view = blessingListView();
    const zu::CZuVec2 size = sizeMaxOf(view);
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

// Needs the caption already set, as its wrapped height decides the split. The panel's size comes
// from a fresh copy of the template, which is deleted on return. In a box 300 high, a caption of
// 40 leaves the list 300 - 40 - 35 = 225.
void ManagementController::layoutBlessingLabel() {
    if (!blessingCaptionLabel) return;
    std::unique_ptr<zu::CZuUIElement> probe(cloneTemplate("CCBlessing"));
    const zu::CZuVec2 box = sizeMaxOf(probe.get());
    const char* text = zu::CZuUILabel::GetCaption(blessingCaptionLabel);
    const zu::CZuVec2 measured =
        measureText(text ? text : "", zu::CZuUILabel::GetFont(blessingCaptionLabel), int32_t(box.x), 32000, 0, 0);
    blessingCaptionLabel->SetSizeMin({box.x, measured.y});
    blessingCaptionLabel->SetSizeMax({box.x, measured.y});
    if (blessingListView_) {
        blessingListView_->SetSizeMin({box.x, box.y - measured.y - 35});
        blessingListView_->SetSizeMax({box.x, box.y - measured.y - 35});
    }
}

// Fills the parts found by buildMenuHolder, so it must run after it. On large layouts
// refreshFromClan calls it last, and the season's name then replaces the caption set earlier.
void ManagementController::updateSeasonDisplay() {
    CPlayerClan* clan = ThePlayerClan();
    const int date = ScriptGameDate;
    const int s = seasonIndex(date);
    if (clan) setCaption(playerNameLabel, clan->name);
    setCaption(yearLabel, numberText(date / 11));
    setCaption(seasonNameLabel, seasonRow(s).name);
    if (s == 5 && !large) zu::trace("menu in Sacred Time\n");
    if (auto* picture = dynamic_cast<zu::CZuUIImage*>(seasonPicture))
        picture->SetTexture(loadTexture(seasonRow(s).picture, false, false));
    const char* buttonName = menuButtonFor(screenKind);
    if (currentItemMarker && menuHolder && buttonName)
        if (zu::CZuUIElement* button = menuHolder->FindChild(buttonName, true)) {
            // The marker sits 3 units left of and above the current screen's button: a button at
            // (40, 100) puts it at (37, 97).
            const zu::CZuVec2 at = button->GetPos();
            currentItemMarker->SetPos({at.x - 3, at.y - 3}, false);
        }
}

void ManagementController::seasonWheel() {
    wheelTurning = true;
    wheelAngle = 0;
}

// The slide's end is handled before the wheel, because closing the menu deletes the wheel element
// and clears its pointer, which the last line tests. For the slide, delta is divided by 10000, so
// 5000 advances it by 0.5.
void ManagementController::OnUpdate(int32_t delta) {
    if (menuSlide && menuSlide->advance(float(delta) / 10000.0f)) {
        zu::CZuUIElement* cover = contentChild("BottomCover");
        if (menuClosing) {
            setVisible(cover, false);
            if (menuHolder) {
                menuHolder->SetVisible(false);
                if (menuHolder->GetParent()) menuHolder->GetParent()->RemoveChild(menuHolder);
                delete menuHolder;
                menuHolder = nullptr;
                playerNameLabel = seasonNameLabel = seasonWheelElement = seasonElement = nullptr;
                yearLabel = seasonPicture = currentItemMarker = nullptr;
            }
        } else {
            setVisible(cover, true);
        }
        menuSlide.reset();
    }
    if (wheelTurning) {
        wheelAngle += float(delta) * kWheelSpeed;
        // The angle is held at the full turn and the flag cleared, so the game is told to continue
        // only once per turn.
        if (wheelAngle >= kWheelTurn) {
            wheelAngle = kWheelTurn;
            wheelTurning = false;
            removeDelegates();
            queue(new MethodPtrHolder<Game>(&Game::instance(), &Game::continueAfterTimeout));
        }
    }
    if (seasonWheelElement) seasonWheelElement->SetProperty("rotation", zu::ZuPropAngle{int32_t(wheelAngle)});
}

// Builds the menu and moves the screen part to {0, 258}. The holder must exist before
// updateSeasonDisplay, which writes into its labels.
void ManagementController::openMenu() {
    postHideDescriptions();
    if (theAdviceView) theAdviceView->slideOut(true);
    buildMenuHolder(contentChild("CCMenuHolder"));
    if (!menuSlide) {
        menuSlide = std::make_unique<PairAnimator>();
        menuSlide->bind(contentChild("CCScreen"), &PairAnimator::positionOf, &PairAnimator::placeAt);
        menuSlide->start({0, 258}, kOpenSlideSeconds);
    }
    setVisible(bottomCover, true);
    updateSeasonDisplay();
}

// Whether the menu is open is read from menuHolder, not from the slide. A tap during the opening
// therefore turns the same animator back, and menuClosing tells OnUpdate to delete the holder when
// the slide ends.
void ManagementController::toggleMenu() {
    bottomCover = contentChild("BottomCover");
    if (theAdviceView && theAdviceView->IsVisible()) setAdviceHidden(true);
    if (!menuHolder) {
        menuClosing = false;
        openMenu();
        return;
    }
    menuClosing = true;
    if (!menuSlide) {
        menuSlide = std::make_unique<PairAnimator>();
        menuSlide->bind(contentChild("CCScreen"), &PairAnimator::positionOf, &PairAnimator::placeAt);
    }
    menuSlide->start({0, 0}, kCloseSlideSeconds);
}

// The sender's tag is the kind of the screen wanted. A tap on the current screen still runs
// willSwitchScreen and brings back the cover and the grid, but queues no change.
void ManagementController::switchScreen(zu::CZuUIElement* sender) {
    willSwitchScreen();
    if (!large) {
        setVisible(bottomCover, true);
        setVisible(statsGrid, true);
    }
    const int k = tagOf(sender);
    if (k == screenKind) return;
    removeDelegates();
    queue(new MethodPtrHolder2<RootController, void, int, int>(RootController::current(),
                                                               &RootController::showMainScreen, k, 1));
}

// The root controller is called at once here, not through the queue as in switchScreen.
void ManagementController::otherSide() {
    removeDelegates();
    if (RootController* root = RootController::current()) root->showOtherSide();
}

}  // namespace wymr
