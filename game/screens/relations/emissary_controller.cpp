/*
 * Lets the player send an emissary to another clan with a goal, gifts, an escort, a leader and
 * perhaps a treasure. refreshFromClan fills the goal list and the gift sliders from the player
 * clan, and goals are marked by what the relation with the target allows. Picks arrive in
 * descriptionShown, which stores them and calls sendRule to decide anew whether the send button
 * works. The choices reach the mission through script variables: the gift sliders are bound to
 * theirs, and sendMission writes the others just before it starts the mission.
 */
#include "game/screens/relations/emissary_controller.h"

#include <algorithm>

#include "engine/core/crt/crt.h"
#include "game/clan/record/clan.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/management_dialog.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kEmissaryOwner[] = "EmissaryController";
constexpr int kEmissaryLeaderJob = 20;
// The tutorial's steps that wait for ten goods and for eight footmen.
constexpr int kTutorialGoodsStep = 19, kTutorialFootmenStep = 20;
constexpr int kTutorialGoods = 10, kTutorialFootmen = 8;

// What the relation with the target must be for a goal row to be chosen.
enum class GoalRule { Never, Always, Favoured, NoTribute, NotAllied, Feuding };

struct GoalRow {
    const char* text;
    GoalRule rule;
};
// A row's position is the goal's value: it is compared with the kGoal constants and stored in
// kVarGoal, so rows can't be moved on their own. The leading blanks indent the requests below
// their heading.
constexpr GoalRow kGoalTable[EmissaryController::kGoalRows] = {
    {"Call on Favor", GoalRule::Never},          {"  Ask for Cattle", GoalRule::Favoured},
    {"  Ask for Food", GoalRule::Favoured},      {"  Ask for Info", GoalRule::Favoured},
    {"  Ask for Magic", GoalRule::Favoured},     {"Demand Tribute", GoalRule::NoTribute},
    {"Give Gifts", GoalRule::Always},            {"Propose Alliance", GoalRule::NotAllied},
    {"Resolve Feud", GoalRule::Feuding},
};

bool goalAllowed(GoalRule rule, CClan& player, int16_t target) {
    if (rule == GoalRule::Never) return false;
    // Without a target every goal but the heading may be chosen.
    if (target == 0 || rule == GoalRule::Always) return true;
    const CClanRelation& r = player.Relation(target);
    switch (rule) {
    // One of three grounds is enough: a favour owed, an alliance or a shared tribe. A player tribe
    // of 0 counts as no tribe and matches nobody.
    case GoalRule::Favoured: {
        const CClan* other = ClanByIndex(target);
        const bool sameTribe = player.tribe != 0 && other && other->tribe == player.tribe;
        return r.favors > 0 || r.alliance > 0 || sameTribe;
    }
    case GoalRule::NoTribute: return player.TributeReceived(target) <= 0;
    case GoalRule::NotAllied: return r.alliance <= 0;
    case GoalRule::Feuding: return r.feud > 0;
    default: return true;
    }
}

}  // namespace

// Writes the rows in the form setItems takes: separated by carriage returns, with a minus sign
// before each row that can't be chosen. Without a target only the heading gets the sign, so the
// text starts with "-Call on Favor".
std::string emissaryGoalsText(CClan& player, int16_t target) {
    std::string text;
    for (const GoalRow& row : kGoalTable) {
        if (!text.empty()) text += '\r';
        if (!goalAllowed(row.rule, player, target)) text += '-';
        text += row.text;
    }
    return text;
}

EmissaryController::EmissaryController()
    : ClanMissionDialog("EmissaryController", "EmmiScreen", "missons", kScreenEmissary, kMissionEmissary,
                        kEmissaryLeaderJob) {
    registerSlots<EmissaryController>(kEmissaryOwner, this, {{"sendMission", &EmissaryController::sendMission}});
    // Created empty; the rows come with buildGoalList, which needs the player clan and the target.
    goals = std::make_unique<PickListItems>();
    goalView = contentChild("goal");
    cattleSlider = ruleSlider("cattleSlider");
    horseSlider = ruleSlider("horseSlider");
    goodsSlider = ruleSlider("goodsSlider");
    foodSlider = ruleSlider("foodsSlider");
}

EmissaryController::~EmissaryController() {
    // The list is freed with this object, so the view has to let go of it first.
    if (goals) goals->detachFromView();
}

// Answers for the goal list itself and passes other lists to the base dialog.
zu::CZuUIElement* EmissaryController::viewOf(const void* list) const {
    return list == goals.get() ? goalView : ClanMissionDialog::viewOf(list);
}

void EmissaryController::refreshMissions() {
    if (CPlayerClan* player = ThePlayerClan()) setCaption(missionsLabel, player->EmissaryText());
}

void EmissaryController::refreshFromClan() {
    refreshLists();
    CPlayerClan* player = ThePlayerClan();
    if (!player) return;
    buildGoalList();
    // Replaces the choice buildGoalList has just restored, so a refresh starts from the tribute
    // goal, or from gifts where tribute is not allowed.
    selectGoal(kGoalDemandTribute);
    struct Gift {
        RingSliderController* slider;
        const char* caption;
        int most;
        // At most a fifth of the herd may be given, rounded down: 53 cows allow 10, if the cap is
        // not lower.
        int variable;
    } gifts[] = {{cattleSlider, "Cattle", std::min(player->cows / 5, kCattleCap), kVarCattle},
                 {foodSlider, "Food", std::min<int>(player->food, kFoodCap), kVarFood},
                 {goodsSlider, "Goods", std::min<int>(player->goods, kGoodsCap), kVarGoods},
                 {horseSlider, "Horses", std::min<int>(player->horses, kHorsesCap), kVarHorses}};
    for (const Gift& g : gifts) {
        if (!g.slider) continue;
        g.slider->setCaption(g.caption);
        // A negative stock gives a range of 0.
        g.slider->setMaximum(std::max(g.most, 0));
        g.slider->setValue(0);
        g.slider->bindVariable(g.variable);
    }
    refreshEscort();
    if (mapView) mapView->showClans = true;
    // Needed again after buildGoalList, whose own check still saw the sliders before they were set
    // to 0.
    sendRule();
    registerDescriptionObserver();
}

// Falls back to the gifts row, which the Always rule keeps open for every target. The list must be
// filled before this is called.
void EmissaryController::selectGoal(int row) {
    const bool allowed = row >= 0 && row < int(goals->rows.size()) && goals->rows[size_t(row)]->selectable;
    goals->selectRow(allowed ? row : kGoalGiveGifts);
}

void EmissaryController::buildGoalList() {
    CPlayerClan* player = ThePlayerClan();
    if (!player) return;
    const int16_t target = int16_t(ScriptVars[kVarTarget].ClanIndex());
    // Read before the rows are replaced, so that the player's goal survives a change of target.
    const int earlier = goals->pickedValue;
    goals->setItems(emissaryGoalsText(*player, target).c_str(), this);
    goals->selectedRow = -1;
    goals->attachToView(goalView);
    if (target == 0) selectGoal(kGoalGiveGifts);
    else if (earlier >= 1 && earlier < kGoalRows) selectGoal(earlier);
    sendRule();
}

void EmissaryController::descriptionShown(const void* list, int row) {
    if (list == goals.get()) {
        goals->pickedValue = int16_t(row);
        if (row == kGoalAskForCattle) CNotificationCenter::instance().postNotification(notifTutorialNext);
        sendRule();
        return;
    }
    if (list == treasures.get()) {
        // Stored one higher than the row, so the first treasure is 1 and 0 is left to mean none.
        // Goals above are stored as the plain row.
        treasures->pickedValue = int16_t(row + 1);
        sendRule();
        return;
    }
    ClanMissionDialog::descriptionShown(list, row);
}

// Run after each change that may matter. Sliders that are missing from the layout count as 0.
void EmissaryController::sendRule() {
    auto value = [](RingSliderController* s) { return s ? int(s->value()) : 0; };
    const int gifts = value(cattleSlider) + value(horseSlider) + value(goodsSlider) + value(foodSlider);
    // Only the gifts goal needs something to give: with all four sliders at 0 and no treasure the
    // button stays off, and one unit of goods is enough to pass. Footmen are escort and don't
    // count.
    const bool giftCheck = goals->pickedValue != kGoalGiveGifts || gifts > 0 || treasures->pickedValue > 0;
    setButtonEnabled(actionButton, canSendAtAll() && giftCheck);
    const int step = Tutorial::instance().step();
    // The amounts must match exactly: at the goods step 10 moves the tutorial on, 9 or 11 does
    // not.
    if ((value(goodsSlider) == kTutorialGoods && step == kTutorialGoodsStep) ||
        (value(footmenSlider) == kTutorialFootmen && step == kTutorialFootmenStep))
        CNotificationCenter::instance().postNotification(notifTutorialNext);
}

void EmissaryController::sendMission(zu::CZuUIElement*) {
    playSoundEffect("Emissary");
    // Comes first so that a second tap can't send the mission twice.
    removeDelegates();
    // All variables must be set before StartMission. The gift amounts are not written here because
    // their sliders are bound to variables.
    ScriptVarSetInt(kVarGoal, goals->pickedValue);
    ScriptVarSetInt(kVarLeader, chosenLeader);
    // Turns the unpicked state -1 into 0, the value for no treasure.
    ScriptVarSetInt(kVarTreasure, treasures->pickedValue == -1 ? 0 : treasures->pickedValue);
    if (CScene* scene = CurrentScene()) scene->StartMission(kMissionEmissary);
    zu::trace("EmissaryController: emissary sent, goal %d\n", int(goals->pickedValue));
    finish();
}

}  // namespace wymr
