/*
 * Drives the raid dialog's two pick lists, its sliders and the launch. refreshFromClan rebuilds
 * the lists and sets the sliders; picks then come back through descriptionShown, which writes the
 * target and helper script variables. targetRow is the state the rest hangs on: chosenTarget turns
 * it into a clan id, and raidButtonRule and raid both ask chosenTarget. Rows count from 0 in
 * selectRow and descriptionShown but from 1 in clanAt and descriptionForItem, so mind the +1
 * between them. Derived dialogs change the behaviour through targetsText, nthTarget, launch and
 * backgroundVariant.
 */
#include "game/screens/war/raid_controller.h"

#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/clan_tabs.h"
#include "game/screens/kit/management_dialog.h"
#include "game/screens/kit/management_tables.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

namespace {

constexpr int32_t kHelperTabHeight = 25;
constexpr int kRaidFootmenKind = 5;

// A slider's caption, variable, range and value, in the order that leaves the variable
// holding the value.
void setUpRaidSlider(RingSliderController* slider, const char* caption, int variable, int maximum, int value) {
    // The slider is null where the template has no place for it, as with the auxiliaries.
    if (!slider) return;
    slider->setCaption(caption);
    slider->bindVariable(variable);
    slider->setMinimum(0);
    slider->setMaximum(maximum);
    slider->setValue(value);
}

void writeClanReference(int variable, int16_t clan) {
    // The tag fills the upper 16 bits and the clan id the lower: a tag of 1 with clan 7 would give
    // 0x10007. A negative id would sign-extend over the tag, so callers pass ids above 0.
    ScriptVarSetInt(int16_t(variable), int32_t(kScriptClanTag) << 16 | clan);
}

}  // namespace

RaidController::RaidController() : RaidController("RaidController", "RaidScreen") {}

// className keeps only the pointer, so the template name must outlive the controller, as a string
// literal does.
RaidController::RaidController(const char* templateName, const char* frameName)
    : MapController(DialogForm{}), className(templateName) {
    buildMapDialog(templateName, frameName);
    registerSlots<RaidController>(className, this, {{"raid", &RaidController::raid}});
    closeButton = contentChild("FCcloseBut");
    seasonNameLabel = contentChild("season");
    makeEscortSliders(contentChild("weaponthanesSlider"), contentChild("footMen"));
    if (zu::CZuUIElement* holder = contentChild("auxiliaries")) {
        zu::CZuUIElementBucketScope bucket;
        auxiliariesSlider = new RingSliderController(holder);
    }
    helperView = contentChild("helperClans");
    helperFilter = dynamic_cast<ListFilter*>(contentChild("helperFilter"));
    targetView = contentChild("targetClans");
    targets = std::make_unique<PickListItems>();
    // Without a helper view helpers stays null, and that null switches off helperTabChanged and
    // the helper branches of the description methods.
    if (helperView) helpers = std::make_unique<PickListItems>();
    screenKind = kScreenRaid;
}

RaidController::~RaidController() {
    if (targets) targets->detachFromView();
    if (helpers) helpers->detachFromView();
}

void RaidController::viewDidLoad() {
    // backgroundVariant is virtual: asked from this class's constructor it would give 0 even for a
    // derived dialog.
    setDialogBackground(backgroundVariant());
    MapController::viewDidLoad();
}

const char* RaidController::targetsText(CClan& clan) { return clan.RaidCandidatesText(); }
int16_t RaidController::nthTarget(CClan& clan, int row) { return clan.NthRaidCandidate(row); }

int16_t RaidController::clanAt(int row) {
    CClan* clan = PlayerClan();
    // Rows start at 1, so row 0 gives -1, and so does a row for which nthTarget returns 0 or less.
    const int16_t id = clan && row >= 1 ? nthTarget(*clan, row) : -1;
    return id > 0 ? id : -1;
}

int RaidController::rowCount() { return targets ? int(targets->rows.size()) : 0; }

void RaidController::selectRow(int row) {
    if (!targets) return;
    targets->selectRow(row);
    targetRow = row;
}

int RaidController::helperTab() const {
    // No filter, or a filter with nothing selected, counts as tab 0.
    return helperFilter && helperFilter->selectedSegment > 0 ? helperFilter->selectedSegment : 0;
}

int16_t RaidController::chosenTarget() {
    // targetRow 2 asks for clanAt(3); a targetRow of -1, or a row without a clan, ends as 0.
    const int16_t id = targetRow >= 0 ? clanAt(targetRow + 1) : -1;
    return id > 0 ? id : 0;
}

void RaidController::refreshFromClan() {
    ManagementController::refreshFromClan();
    refreshAdviceButton();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    // The old list lets go of its view before it is destroyed by the assignment that follows.
    targets->detachFromView();
    targets = std::make_unique<PickListItems>();
    targets->setItems(targetsText(*clan), this);
    targets->attachToView(targetView);
    // The new list may hold other clans in other rows, so an earlier pick no longer means
    // anything.
    targetRow = -1;
    const int16_t first = clan->NthKnownClan(1);
    // With no known clan the map centres on clan 1.
    centreOnClan(first > 0 ? first : 1);
    if (helperFilter) {
        helperFilter->setListener(new MethodPtrHolder<RaidController>(this, &RaidController::helperTabChanged));
        ListFilterSegments* strip;
        {
            zu::CZuUIElementBucketScope bucket;
            strip = new ListFilterSegments(supportTabLabels(clan->tribe != 0), listViewBounds(helperView).width,
                                           kHelperTabHeight);
        }
        helperFilter->setSegments(strip);
    }
    // Clears a helper left from an earlier raid, which would otherwise go along without being
    // picked here.
    ScriptVarSetInt(kVarHelper, 0);
    if (helpers) helpers->keepSelection = false;
    helperTabChanged();
    setUpRaidSlider(auxiliariesSlider, "Auxiliaries", kVarAuxiliaries, clan->MaxAuxiliaries(),
                    clan->RaidStrengthShare(missionKind));
    // Only these two sliders call the button rule, because auxiliaries alone do not make a raid.
    for (RingSliderController* slider : {footmenSlider, weaponthanesSlider})
        if (slider) slider->setChangeCallback(new MethodPtrHolder<RaidController>(this, &RaidController::raidButtonRule));
    setUpRaidSlider(footmenSlider, "Footmen", kVarFootmen, clan->AvailableFootmen(kRaidFootmenKind),
                    clan->SuggestedFootmen(missionKind));
    setUpRaidSlider(weaponthanesSlider, "Weaponthanes", kVarWeaponthanes, clan->weaponthanes.healthy,
                    clan->SuggestedWeaponthanes(missionKind));
    if (mapView) mapView->showClans = true;
    setCaption(seasonNameLabel, seasonRow(seasonIndex(ScriptGameDate)).caption);
    // Comes last, when both sliders hold their new values; while targetRow is still -1 the button
    // ends up disabled.
    raidButtonRule();
}

// Fills the helper list for the selected tab, both on a tab change and directly from
// refreshFromClan.
void RaidController::helperTabChanged() {
    if (!helpers) return;
    helpers->detachFromView();
    helpers = std::make_unique<PickListItems>();
    helpers->keepSelection = false;
    helpers->setItems(supportTabText(helperTab()).c_str(), this);
    helpers->attachToView(helperView);
}

void RaidController::raidButtonRule() {
    // With a target picked, 0 footmen and 3 weaponthanes enable the button, while 0 and 0 leave it
    // off however many auxiliaries are set.
    const int going = (footmenSlider ? footmenSlider->value() : 0) + (weaponthanesSlider ? weaponthanesSlider->value() : 0);
    setButtonEnabled(actionButton, going > 0 && chosenTarget() > 0);
}

std::string RaidController::descriptionForItem(const void* list, int row) {
    CClan* clan = PlayerClan();
    int16_t id = 0;
    // clanAt answers -1 for no clan; max folds that to 0, the "none" value tested below.
    if (targets && list == targets.get()) id = std::max<int16_t>(clanAt(row), 0);
    else if (helpers && list == helpers.get()) id = supportTabClan(helperTab(), row);
    else return MapController::descriptionForItem(list, row);
    const char* text = clan && id > 0 ? clan->DescribeClan(id, 2) : nullptr;
    // A std::string must not be built from a null pointer, hence the empty text.
    return text ? text : "";
}

DescriptionRect RaidController::descriptionSize(const void* list) {
    if (targets && list == targets.get()) return listViewBounds(targetView);
    if (helpers && list == helpers.get()) return listViewBounds(helperView);
    return {0, 0, 0, 0};
}

void RaidController::descriptionShown(const void* list, int row) {
    if (helpers && list == helpers.get()) {
        // A row that names no clan (none chosen, the tribe's heading) leaves no helper: a
        // reference with index 0 would read as the player's own clan.
        const int16_t helper = row >= 0 ? supportTabClan(helperTab(), row + 1) : 0;
        if (helper > 0) {
            centreOnClan(helper);
            writeClanReference(kVarHelper, helper);
        } else {
            ScriptVarSetInt(kVarHelper, 0);
        }
        // The helper has no part in the button rule, so there is nothing to update.
        return;
    }
    if (!targets || list != targets.get()) return;
    // Set before chosenTarget is called, since that reads targetRow. Row 0 leads to clanAt(1).
    targetRow = row;
    // A row past the list names no clan: nothing is written, and the raid stays off.
    if (const int16_t target = chosenTarget(); target > 0) {
        centreOnClan(target);
        ScriptVars[kVarTarget] = ClanReference(target);
    }
    // Also runs for a row without a clan, which is how the button goes off again.
    raidButtonRule();
}

void RaidController::raid(zu::CZuUIElement*) {
    // Without a target nothing happens and the dialog keeps its delegates. Otherwise they go
    // before launch, which either starts the battle in the dialog's place or finishes it.
    if (chosenTarget() <= 0) return;
    removeDelegates();
    launch();
}

void RaidController::launch() {
    CPlayerClan* clan = ThePlayerClan();
    // A missing clan takes the same way out as a refused raid: the dialog finishes and
    // runNextEvent follows.
    if (clan && clan->RaidCheck(kRaidBattle)) {
        // The battle of kind 5 replaces the dialog.
        Game::instance().startOffensiveBattle(false);
        return;
    }
    // The refusal scene the clan model queued plays next.
    finish(new MethodPtrHolder<Game, bool>(&Game::instance(), &Game::runNextEvent));
}

}  // namespace wymr
