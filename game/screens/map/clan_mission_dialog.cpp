/*
 * Fills and runs a map dialog in which the player clan picks a known clan, a leader and an escort
 * for a mission. The constructor binds the template's elements, then refreshLists fills the clan
 * and treasure lists and refreshEscort sets the leader and sliders. A picked clan row comes back
 * through descriptionShown, which centres the map and writes the target variable. Later refreshes
 * read that variable to restore the row. Slider changes run sendRule, which the derived dialog
 * supplies.
 */
#include "game/screens/map/clan_mission_dialog.h"

#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"

namespace wymr {

ClanMissionDialog::ClanMissionDialog(const char* templateName, const char* mapWindow, const char* missionsLabelName,
                                     int kind, int32_t missionKind, int leaderJob)
    : MapController(DialogForm{}), kind_(kind), missionKind_(missionKind), leaderJob_(leaderJob) {
    // This comes first because it clones the template, and the lookups below search that content.
    buildMapDialog(templateName, mapWindow);
    bindLeader("leaderImage", "leaderName");
    missionsLabel = contentChild(missionsLabelName);
    makeEscortSliders(contentChild("weaponthanesSlider"), contentChild("footMen"));
    clans = std::make_unique<PickListItems>();
    clansView = contentChild("clans");
    treasures = std::make_unique<PickListItems>();
    treasuresView = contentChild("treasures");
    screenKind = kind;
}

ClanMissionDialog::~ClanMissionDialog() {
    // The rows of an attached list go with the view.
    if (clans) clans->detachFromView();
    if (treasures) treasures->detachFromView();
}

void ClanMissionDialog::viewDidLoad() {
    screenKind = kind_;
    setDialogBackground(0);
    MapController::viewDidLoad();
}

// Rows count from 0 but pickedValue counts from 1, so row 2 is stored as 3.
void ClanMissionDialog::selectRow(int row) {
    clans->selectRow(row);
    clans->pickedValue = int16_t(row + 1);
}

// Returns -1 when there is no player clan. The search in refreshLists passes positions that start
// at 1.
int16_t ClanMissionDialog::clanAt(int row) {
    CClan* clan = PlayerClan();
    return clan ? clan->NthKnownClan(row) : -1;
}

int ClanMissionDialog::rowCount() { return int(clans->rows.size()); }

std::string ClanMissionDialog::descriptionForItem(const void* list, int row) {
    CClan* clan = PlayerClan();
    if (!clan) return "";
    if (list == clans.get()) return clan->DescribeClan(clanAt(row), 2);
    if (list == treasures.get()) return clan->NthTreasureName(row);
    return "";
}

zu::CZuUIElement* ClanMissionDialog::viewOf(const void* list) const {
    if (list == clans.get()) return clansView;
    if (list == treasures.get()) return treasuresView;
    return nullptr;
}

// The description takes the full size of the list's own view, at offset 0, 0. A list that is not
// one of the dialog's, or one without a view, gives an empty rectangle.
DescriptionRect ClanMissionDialog::descriptionSize(const void* list) {
    zu::CZuUIElement* view = viewOf(list);
    if (!view) return {0, 0, 0, 0};
    const zu::CZuVec2 size = view->GetSizeMax();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

// Treasure rows stop at the first test and leave the target alone. For clan row 2, pickedValue
// becomes 3 and clanAt(3) gives the clan to centre on and store. A negative row writes no target,
// but clanChosen still runs so that the derived dialog can react.
void ClanMissionDialog::descriptionShown(const void* list, int row) {
    if (list != clans.get()) return;
    clans->pickedValue = int16_t(row + 1);
    if (row >= 0) {
        const int16_t clan = clanAt(clans->pickedValue);
        centreOnClan(clan);
        ScriptVars[kVarTarget] = ClanReference(clan);
    }
    clanChosen();
}

void ClanMissionDialog::refreshLists() {
    ManagementController::refreshFromClan();
    refreshMissions();
    refreshAdviceButton();
    CClan* player = PlayerClan();
    if (!player) return;
    int known = 0;
    clans->setItems(player->KnownClansText(&known), this);
    clans->attachToView(clansView);
    // The list must already be filled here, since rowCount reads its rows. If the target is the
    // third known clan, the loop stops at position 3 and row 2 is selected. A target that is no
    // longer among the known clans leaves position at 0.
    const int target = ScriptVars[kVarTarget].ClanIndex();
    int position = 0;
    if (target != 0)
        for (int n = 1; n <= rowCount() && position == 0; ++n)
            if (clanAt(n) == target) position = n;
    // The row reports itself: the map is centred on the clan and the choice made.
    if (position == 0) ScriptVarSetInt(kVarTarget, 0);
    else selectRow(position - 1);
    treasures->setItems(player->TreasureListText(), this);
    treasures->attachToView(treasuresView);
    treasures->keepSelection = false;
}

// The slider is built on the holder element, and each change it reports runs sendRule.
RingSliderController* ClanMissionDialog::ruleSlider(const char* holder) {
    zu::CZuUIElement* e = contentChild(holder);
    if (!e) return nullptr;
    RingSliderController* slider;
    {
        zu::CZuUIElementBucketScope bucket;
        slider = new RingSliderController(e);
    }
    slider->setChangeCallback(new MethodPtrHolder<ClanMissionDialog>(this, &ClanMissionDialog::sendRule));
    return slider;
}

// On the first refresh the sliders get their values before the callbacks are attached, so setting
// those values does not run sendRule through them. The leader is chosen before the face is drawn,
// because showLeaderFace reads chosenLeader.
void ClanMissionDialog::refreshEscort() {
    if (CClan* player = PlayerClan()) chosenLeader = player->ChooseLeaderFor(leaderJob_);
    showLeaderFace();
    setUpEscortSliders(missionKind_);
    for (RingSliderController* s : {weaponthanesSlider, footmenSlider})
        if (s) s->setChangeCallback(new MethodPtrHolder<ClanMissionDialog>(this, &ClanMissionDialog::sendRule));
}

// A missing slider counts as 0. No weaponthanes and 3 footmen are escort enough; 0 and 0 are not.
bool ClanMissionDialog::canSendAtAll() {
    CScriptValue candidates;
    leaderCandidates(candidates);
    const int escort = (weaponthanesSlider ? weaponthanesSlider->value() : 0) + (footmenSlider ? footmenSlider->value() : 0);
    return candidates.CountMembers() > 0 && escort > 0 && clans->pickedValue != -1;
}

}  // namespace wymr
