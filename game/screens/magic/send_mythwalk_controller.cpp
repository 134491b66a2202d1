/*
 * Runs the dialog that sends a clan member on a mythwalk: picking the myth, who plays the role and
 * who helps. refreshFromClan fills the lists, and list picks come back through descriptionShown,
 * which either runs mythwalkRule for a new myth or stores the helping clan in a script variable.
 * mythwalkRule decides in available_ whether the myth can be started and suggests a leader.
 * performQuest writes the role, the tribe's help and the pair value to script variables, then has
 * the root controller open the scene in a deferred call.
 */
#include "game/screens/magic/send_mythwalk_controller.h"

#include <algorithm>

#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

namespace {

constexpr char kSendMythwalkOwner[] = "SendMythwalkController";
constexpr char kMythwalkBaseOwner[] = "ManagementController";
constexpr int kMythwalkGroup = 6;
constexpr int32_t kHelpShiftLarge = 35, kHelpShiftSmall = 25;
// Height limit given to measureText, large enough that a long description is measured whole and
// can be scrolled.
constexpr int32_t kMythwalkTextHeightLimit = 32000;
// Where the leader's description points, from the face's left edge and its middle.
constexpr zu::CZuVec2 kLeaderBoxLarge{90, 20}, kLeaderBoxSmall{50, 45};

// A main deity and the mythwalk that counts double for a clan worshipping it.
struct DeityPair {
    int16_t deity;
    int mythwalk;
};
constexpr DeityPair kPairs[] = {{6, 3}, {5, 2}, {15, 8}};

void showMythwalkPart(zu::CZuUIElement* e, bool on) {
    if (e) e->SetVisible(on);
}

void enableMythwalkPart(zu::CZuUIElement* e, bool on) {
    if (auto* button = dynamic_cast<zu::CZuUIButton*>(e)) button->SetEnabled(on);
}

}  // namespace

// Gives 2 when both numbers match one entry of kPairs, otherwise 1. Main deity 6 with mythwalk 3
// gives 2, and the same deity with mythwalk 2 gives 1.
int mythwalkPairValue(int16_t mainDeity, int mythwalk) {
    for (const DeityPair& p : kPairs)
        if (p.deity == mainDeity && p.mythwalk == mythwalk) return 2;
    return 1;
}

// Handlers are registered under three owner names, and each must stay under the name its signal is
// connected with. Widgets missing from the layout stay null and most later uses test for that.
SendMythwalkController::SendMythwalkController() : MapController(DialogForm{}) {
    contentElement = cloneTemplate("SendMythwalkController");
    AddChild(contentElement);
    if (large) buildStatsGrid(contentElement);
    attachDialogAdvice(contentChild("FCAdviceView"));
    registerSlots<SendMythwalkController>(kSendMythwalkOwner, this,
                                          {{"performQuest", &SendMythwalkController::performQuest},
                                           {"handleLeaderTap", &SendMythwalkController::handleLeaderTap}});
    registerSlots<SendMythwalkController>(kMythwalkBaseOwner, this,
                                          {{"cancelDialog", &SendMythwalkController::cancelDialogSlot},
                                           {"chooseLeader", &SendMythwalkController::chooseLeaderSlot}});
    registerSlots<SendMythwalkController>("MapController", this, {{"leaderPicked", &SendMythwalkController::leaderPicked}});
    mythwalkView = contentChild("questsView");
    mythwalkText = contentChild("questText");
    textScroller = contentChild("scroller");
    unavailableNote = contentChild("questUnavalaible");
    helperCaption = contentChild("helperCaption");
    helperFilter = dynamic_cast<ListFilter*>(contentChild("filter"));
    clansView = contentChild("clansView");
    tribeHelpBox = contentChild("useHelpres");
    leaderName = contentChild("leaderButton");
    leaderImage = contentChild("leaderImg");
    actionButton = contentChild("FoodCrecruitBut");
    // Set before a description is shown, because mythwalkRule measures the text with this label's
    // font.
    if (mythwalkText) zu::CZuUILabel::SetFont(mythwalkText, fontLorenzo19pt);
    screenKind = kScreenSendMythwalk;
    if (helperFilter)
        helperFilter->setListener(
            new MethodPtrHolder<SendMythwalkController>(this, &SendMythwalkController::helperTabChanged));
}

// Both lists release their views before the unique_ptrs destroy them.
SendMythwalkController::~SendMythwalkController() {
    if (mythwalks) mythwalks->detachFromView();
    if (helpers) helpers->detachFromView();
}

void SendMythwalkController::viewDidLoad() {
    MapController::viewDidLoad();
    setDialogBackground();
}

// The role is the deity that belongs to the chosen mythwalk, so the caption changes with the pick
// in the list.
std::string SendMythwalkController::leaderPickerCaption() {
    return formatString("Who takes the role of %s in the mythwalk?", WorldDeityName(WorldMythwalkDeity(chosenMythwalk)));
}

// A missing filter or one with nothing selected counts as tab 0, the alliances.
int SendMythwalkController::helperTab() const {
    return helperFilter && helperFilter->selectedSegment > 0 ? helperFilter->selectedSegment : 0;
}

// Turns a row, counted from 1, into a clan of the open tab. It must follow the order of the texts
// helperTabChanged puts in the list, or a row would stand for the wrong clan. Gives 0 when there
// is no clan or the tab is unknown.
int16_t SendMythwalkController::clanAt(int row) {
    CClan* clan = PlayerClan();
    if (!clan) return 0;
    switch (helperTab()) {
    case 0: return clan->NthAlly(row, false);
    case 1: return clan->NthClanOwingFavor(row);
    default: return 0;
    }
}

int SendMythwalkController::rowCount() { return helpers ? int(helpers->rows.size()) : 0; }

// chosenHelper counts from 1 so that 0 can mean no helper; row 0 is stored as 1.
void SendMythwalkController::selectRow(int row) {
    if (!helpers) return;
    helpers->selectRow(row);
    chosenHelper = row + 1;
}

// Rebuilds the list of mythwalks, selects the opening one and sets the helper controls by whether
// the clan is in a tribe. The mythwalks are renewed on each refresh, while the helpers' list is
// created once and refilled.
void SendMythwalkController::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    // The old list must let go of the view before it is replaced.
    if (mythwalks) mythwalks->detachFromView();
    mythwalks = std::make_unique<PickListItems>();
    mythwalks->setItems(clan->GroupBlessingList(kMythwalkGroup, 1), this);
    mythwalks->attachToView(mythwalkView);
    // The constant counts from 1 and list rows from 0, hence the - 1. A selection reported to
    // descriptionShown sets chosenMythwalk and runs mythwalkRule.
    mythwalks->selectRow(kOpeningMythwalk - 1);
    if (!helpers) helpers = std::make_unique<PickListItems>();
    helpers->keepSelection = false;
    if (helperFilter) {
        const zu::CZuVec2 size = helperFilter->GetSizeMax();
        ListFilterSegments* strip;
        {
            zu::CZuUIElementBucketScope bucket;
            strip = new ListFilterSegments({"Alliances", "Favors Due"}, size.x, size.y);
        }
        helperFilter->setSegments(strip);
    }
    helperTabChanged();
    chosenLeader = clan->ChooseLeaderFor(kOpeningMythwalk);
    showLeaderFace();
    showMythwalkPart(unavailableNote, false);
    // A clan in a tribe is offered the tribe's help as a check box, so the clan list and its
    // filter are hidden. Another clan gets the list instead, and the helper variable is set to 0
    // so that an earlier choice does not carry over.
    if (clan->tribe != 0) {
        setCaption(helperCaption, "Tribe");
        showMythwalkPart(helperFilter, false);
        showMythwalkPart(clansView, false);
    } else {
        setCaption(helperCaption, "Call On");
        showMythwalkPart(tribeHelpBox, false);
        ScriptVarSetInt(kVarHelper, 0);
    }
    if (tribeHelpBox && tribeHelpBox->IsVisible()) {
        const int32_t shift = large ? kHelpShiftLarge : kHelpShiftSmall;
        for (zu::CZuUIElement* e : {static_cast<zu::CZuUIElement*>(helperFilter), clansView})
            if (e) e->SetPos({e->GetPos().x, e->GetPos().y + shift}, false);
    }
    registerDescriptionObserver();
    // Selects the opening row again if the first selection did not arrive in chosenMythwalk.
    if (chosenMythwalk != kOpeningMythwalk) mythwalks->selectRow(kOpeningMythwalk - 1);
}

// The text must come from the same source as clanAt's numbers: the allies for tab 0, with the same
// false argument, otherwise the favors due. A new tab starts with no helper chosen, as the old row
// number would now mean another clan.
void SendMythwalkController::helperTabChanged() {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    if (!helpers) helpers = std::make_unique<PickListItems>();
    helpers->keepSelection = false;
    const int tab = helperTab();
    helpers->setItems(tab == 0 ? clan->AlliesText(false) : clan->FavorsDueText(), this);
    helpers->attachToView(clansView);
    chosenHelper = 0;
}

// Shows the chosen mythwalk's description and decides whether it can be performed. Numbers outside
// 1 to 9 are ignored and leave the dialog as it was, which covers 0 from a cleared selection.
void SendMythwalkController::mythwalkRule() {
    const int q = chosenMythwalk;
    CPlayerClan* clan = ThePlayerClan();
    if (q < 1 || q > 9 || !clan) return;
    setCaption(mythwalkText, WorldMythwalkDescription(q));
    if (mythwalkText && textScroller) {
        const int32_t width = textScroller->GetSizeMax().x;
        const zu::CZuVec2 measured = measureText(WorldMythwalkDescription(q), zu::CZuUILabel::GetFont(mythwalkText),
                                                 width, kMythwalkTextHeightLimit, 0, 0);
        // Minimum and maximum get the same measured size, which fixes the label at the full height
        // of its text within the scroller's width.
        mythwalkText->SetSizeMin(measured);
        mythwalkText->SetSizeMax(measured);
    }
    // CandidateSet takes no mythwalk number, so do not move its use ahead of these two calls
    // without checking what fills it.
    const int32_t scene = MythwalkSceneIfAvailable(q);
    const int16_t suggested = clan->ChooseLeaderFor(q);
    // Both are needed: a scene number other than 0 and at least one candidate for the role.
    // Otherwise the note appears and the start and leader buttons are disabled.
    available_ = scene != 0 && CandidateSet().CountMembers() > 0;
    showMythwalkPart(unavailableNote, !available_);
    enableMythwalkPart(actionButton, available_);
    enableMythwalkPart(leaderName, available_);
    // The earlier leader and face stay for an unavailable mythwalk. performQuest tests available_,
    // so that leader is not sent.
    if (!available_) return;
    chosenLeader = suggested;
    showLeaderFace();
}

// Replaces the base version with this layout's name button and picture. With no candidates, or
// when chosenLeader names no person, the widgets keep what they show.
void SendMythwalkController::showLeaderFace() {
    CPlayerClan* clan = ThePlayerClan();
    const CPerson* person = clan ? clan->Person(chosenLeader) : nullptr;
    if (CandidateSet().CountMembers() == 0 || !person) return;
    if (leaderName) {
        zu::CZuUILabel::SetTextColour(leaderName, colourText);
        setCaption(leaderName, person->name);
    }
    if (leaderImage) {
        const std::string path = formatString("WyMr/textures/Faces/%s.png", person->PortraitKey().c_str());
        setImageLooks(leaderImage, loadTexture(path.c_str(), false, false));
    }
}

// The mythwalks have no pop-up text, since mythwalkRule writes their description into the dialog.
// Lists other than these two go to MapController.
std::string SendMythwalkController::descriptionForItem(const void* list, int row) {
    if (list == mythwalks.get()) return "";
    if (list == helpers.get()) {
        CClan* clan = PlayerClan();
        return clan ? clan->DescribeClan(clanAt(row), 2) : "";
    }
    return MapController::descriptionForItem(list, row);
}

DescriptionRect SendMythwalkController::descriptionSize(const void* list) {
    zu::CZuUIElement* view = list == mythwalks.get() ? mythwalkView : list == helpers.get() ? clansView : nullptr;
    if (!view) return {0, 0, 0, 0};
    const zu::CZuVec2 size = view->GetSizeMin();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

// The index counts from 0 and the stored numbers from 1: index 2 in the helpers' list asks clanAt
// for row 3. Index -1 gives chosenHelper 0, and so clears the helper variable.
void SendMythwalkController::descriptionShown(const void* list, int index) {
    if (list == mythwalks.get()) {
        chosenMythwalk = index + 1;
        mythwalkRule();
        return;
    }
    if (list != helpers.get()) return;
    chosenHelper = index + 1;
    const int16_t clan = chosenHelper > 0 ? clanAt(chosenHelper) : 0;
    if (clan > 0) ScriptVars[kVarHelper] = ClanReference(clan);
    else ScriptVarSetInt(kVarHelper, 0);
}

// The box is placed from the face's left edge and vertical middle. In the small layout a face at
// (10, 60) that is 80 high gives x = 10 + 50 = 60 and y = 60 + 40 + 45 = 145.
void SendMythwalkController::handleLeaderTap(zu::CZuUIElement*) {
    toggleLeaderDescription([this](const char* text) -> DescriptionBox* {
        const zu::CZuVec2 face = leaderImage->GetPos(), size = leaderImage->GetSize();
        const zu::CZuVec2 shift = large ? kLeaderBoxLarge : kLeaderBoxSmall;
        DescriptionBox* box = newLeaderDescription(text, face.x + shift.x, face.y + size.y / 2 + shift.y);
        contentElement->AddChild(box);
        return box;
    });
}

// Checks available_ again and does nothing without it, as the leader and scene may then be
// missing. The script variables are written before the scene is queued, so that it finds them set.
void SendMythwalkController::performQuest(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan || !available_) return;
    playSoundEffect("GoOnQuest");
    // The person is loaded into the script accumulator and stored from there, so no other script
    // call may come between these two lines.
    ScriptLoadPerson(clan->index, static_cast<int16_t>(chosenLeader));
    ScriptStoreAccumulator(kVarRole);
    // The tribe's help and a single helping clan exclude each other: a clan in a tribe gets helper
    // 0, and another clan gets tribe help 0.
    if (clan->tribe != 0) {
        auto* box = dynamic_cast<CCheckBox*>(tribeHelpBox);
        ScriptVarSetInt(kVarTribeHelps, box && box->GetChecked() ? 1 : 0);
        ScriptVarSetInt(kVarHelper, 0);
    } else {
        ScriptVarSetInt(kVarTribeHelps, 0);
    }
    ScriptVarSetInt(kVarPair, mythwalkPairValue(clan->mainDeity, chosenMythwalk));
    removeDelegates();
    // The scene number is looked up now and kept in the deferred call. That call is bound to the
    // root controller, so it does not need this dialog when it runs.
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(
                                           root, &RootController::showMythwalk, MythwalkSceneIfAvailable(chosenMythwalk)),
                                       0);
}

}  // namespace wymr
