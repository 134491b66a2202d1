/*
 * Lets a developer steer the running game from a panel: dial a scene number and queue it, push a
 * battle result, or run a numbered command from one large switch. Button clicks reach the handlers
 * through named delegates. The dialled digits are static and outlive the panel, while the chosen
 * command row belongs to the panel. Acting handlers schedule the removal before they do their
 * work, and the deferred queue deletes the panel afterwards. The list of names and the switch are
 * kept apart and agree only by position.
 */
#include "game/screens/picker/scene_picker.h"

#include <cstdlib>

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/combat/battle_debug.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_eligibility.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/script_value.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/management/management_controller.h"
#include "game/shell/achievements/achievements.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

// Serves both for adding the delegates and for connecting the switch button to them, so the two
// places must share it.
constexpr char kPickerOwner[] = "ScenePicker";
// The first digit stops at 1, the others at 9. Numbers up to 1999 are therefore possible, beyond
// the last scene.
constexpr int kDigitMaximum[4] = {1, 9, 9, 9};

void setVar(int n, int value) { ScriptVars[n] = CScriptValue(double(value)); }

void gainTreasures(std::initializer_list<int16_t> list) {
    if (CClan* clan = PlayerClan())
        for (int16_t t : list) clan->GainTreasure(t);
}

// Adds the same amount to all three moods, with no limit applied here beyond the narrowing to 16
// bits.
void changeMorale(int by) {
    CClan* clan = PlayerClan();
    if (!clan) return;
    clan->mood = int16_t(clan->mood + by);
    clan->farmersMood = int16_t(clan->farmersMood + by);
    clan->weaponthanesMood = int16_t(clan->weaponthanesMood + by);
}

// Only the date changes; the seasons in between are not played. Command 22 passes 33 units and
// command 23 passes 22, so do not take the command number for the amount.
void advanceDate(int units) { ScriptGameDate = int16_t(ScriptGameDate + units); }

void raiseSkills() {
    CClan* clan = PlayerClan();
    if (!clan) return;
    // Only living persons gain, one full point in each skill, and no upper limit is applied here.
    for (CPerson& p : clan->persons)
        if (p.IsLiving())
            for (double& skill : p.skills) skill += 1.0;
}

void leadersDie() {
    CClan* clan = PlayerClan();
    if (!clan) return;
    // Tries person 3 and then person 1, so one command can kill both. Missing or dead persons are
    // skipped.
    for (int n : {3, 1})
        if (CPerson* p = clan->Person(n); p && p->IsLiving()) p->Die(true);
}

void raidBy(int16_t clan) { QueuePendingEvent(-4, 0, clan); }

// The blessing bytes of slots 0..3 (4 stands for learning) that hold from, set to to.
void setBlessings(int8_t from, int8_t to) {
    // Bytes holding anything but from are left as they are. Command 15 turns 0 into 1 and command
    // 61 turns 1 into 0, so 61 also clears what was known before 15 was run.
    if (CClan* clan = PlayerClan())
        for (auto& deity : clan->blessingKnowledge)
            for (int slot = 0; slot < 4; ++slot)
                if (deity[slot] == from) deity[slot] = to;
}

// Every tribe but the player's.
void changeTribeAttitudes(int by) {
    const CTribe* own = PlayerTribe();
    // Null entries in the list are skipped. If there is no player tribe, none is spared.
    for (CTribe* t : Tribes())
        if (t && t != own) t->scriptValue = int16_t(t->scriptValue + by);
}

constexpr int kCraftAmulets = 2, kCraftGems = 3;
constexpr int kEndgameScene = 1374;

// The root's method runs later, from the deferred queue, and not within the button click. When no
// root exists the request is dropped.
void queueRoot(void (RootController::*call)(int), int argument) {
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(root, call, argument), 0);
}

}  // namespace

// Returns the stored digits themselves, not a copy: step writes through this reference, and a
// picker opened later shows the number dialled last.
std::array<int, 4>& ScenePicker::digits() {
    static std::array<int, 4> d{1, 6, 7, 0};
    return d;
}

int ScenePicker::sceneNumber() {
    const auto& d = digits();
    return d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
}

const std::array<const char*, ScenePicker::kCommandCount>& ScenePicker::commandNames() {
    // The order is the contract: the name at index 20, SmallFood, is handled by case 21. A new
    // name belongs in the same place as its case number, and a missing one would leave a null
    // pointer at the end.
    static const std::array<const char*, kCommandCount> names = {
        "StormShrine", "EarthShrine", "WindSpiritShrine", "NoBandits", "ManyBandits", "NoChaos", "LotsaChaos",
        "NoUndead", "LotsaUndead", "AddATribe", "GainTreasure", "NoWeaponthanes", "NoFood", "NoCows",
        "KnowBlessings", "HaveAmulets", "HaveGems", "ForceBanditAttack", "LearnResurrection", "LearnMyths",
        "SmallFood", "3Years", "2Years", "Kingship", "TribeQuest", "NoKingship", "UpVictory", "DownVictory",
        "VerboseOSL", "RaidBy34", "RaidBy41", "RaidBy42", "RandomRaid", "AllowRandomScenes",
        "DisallowRandomScenes", "RaidBy29", "RaidBy37", "RaiseSkills", "BattleTreasures", "HarmAllMorale",
        "HelpAllMorale", "MoreThralls", "SwitchToLong", "StartEndgame", "KillKing", "UnfriendlyTribes",
        "FriendlyTribes", "LandGrab", "DiceHigh", "DiceLow", "DiceNormal", "ForceClanAttack", "LogFileOn",
        "Earn Achievements", "Reset Achievements", "TransitionToLost", "TransitionToWon", "Reset Info, Tutorial",
        "Tutorial Completed", "One of Leaders Die", "Forgot Blessings",
    };
    return names;
}

// Reads the clan once and lets each case test it, since many commands work without one. The cases
// are grouped by subject and not sorted, so look up a number before adding it.
void ScenePicker::runCommand(int n) {
    CClan* clan = PlayerClan();
    CIniFile& settings = CIniFile::instance();
    switch (n) {
    // BuildShrine takes the deity as a single set bit, not as a number: 1u << 10 is 1024.
    case 1: if (clan) clan->BuildShrine(1u << 10); break;
    case 2: if (clan) clan->BuildShrine(1u << 13); break;
    case 3: if (clan) clan->BuildShrine(1u << 20); break;
    case 4: setVar(80, 0); break;
    case 5: setVar(80, 5); break;
    case 6: setVar(83, 0); break;
    case 7: setVar(83, 5); break;
    case 8: setVar(109, 0); break;
    case 9: setVar(109, 5); break;
    case 10: FormTribes(); break;
    case 11: {
        if (!clan) break;
        clan->GainTreasure(103);
        // Ownership is read before the second gain, which goes to the first of 45 and 9 that the
        // clan lacks, or to 111 if it has both.
        const bool has45 = clan->treasures.TreasureOwned(45), has9 = clan->treasures.TreasureOwned(9);
        clan->GainTreasure(!has45 ? 45 : !has9 ? 9 : 111);
        gainTreasures({4, 5, 18, 19, 78, 93, 93, 128, 129, 130, 131, 132, 133});
        break;
    }
    case 12: if (clan) clan->SetWeaponthanes(0); break;
    case 13: if (clan) clan->food = 0; break;
    case 21: if (clan) clan->food = 60; break;
    case 14: if (clan) clan->cows = 0; break;
    case 15: setBlessings(0, 1); break;
    case 61: setBlessings(1, 0); break;
    case 16: if (clan) clan->crafts[kCraftAmulets] = 0; break;
    case 17: if (clan) clan->crafts[kCraftGems] = 0; break;
    case 19: if (auto* player = ThePlayerClan()) player->resurrectionKnown = 1; break;
    case 24: if (clan) clan->standing = 15; break;
    case 26: if (clan) clan->standing = -15; break;
    case 44:
        // The scene is queued only once the player clan's endgameAllowed is set; otherwise the
        // command passes silently.
        if (auto* player = ThePlayerClan(); player && player->endgameAllowed) QueueScene(kEndgameScene, 0);
        break;
    case 46: changeTribeAttitudes(-25); break;
    case 47: changeTribeAttitudes(25); break;
    case 18: setVar(413, 66); break;
    case 52: setVar(413, 67); break;
    case 20:
        // Makes one call for each number from 1 to 15, so running the command again advances them
        // all once more.
        if (clan)
            for (int16_t d = 1; d <= 15; ++d) clan->AdvanceDeityLevel(d);
        break;
    case 22: advanceDate(33); break;
    case 23: advanceDate(22); break;
    case 38: raiseSkills(); break;
    case 45:
        // Acts on the scene now current; when there is none, nothing is stored for later.
        if (CScene* scene = CurrentScene()) scene->StartScene(343);
        break;
    case 60: leadersDie(); break;
    case 25:
        if (auto* player = ThePlayerClan()) player->SetMythwalkDone(7, true);
        break;
    // Reads the variable and writes it back 5 higher. Command 28 takes 5 away, so the two cancel
    // out.
    case 27: setVar(110, ScriptVars[110].ToInt() + 5); break;
    case 28: setVar(110, ScriptVars[110].ToInt() - 5); break;
    case 30: raidBy(34); break;
    case 31: raidBy(41); break;
    case 32: raidBy(42); break;
    case 36: raidBy(29); break;
    case 37: raidBy(37); break;
    // The die result is shifted by one before it is used as the clan number.
    case 33: raidBy(int16_t(1 + RollDie(25))); break;
    case 34: ScenePicking.seasonalScenesOff = false; break;
    case 35: ScenePicking.seasonalScenesOff = true; break;
    case 39: gainTreasures({8, 20, 31, 39, 79, 105, 113}); break;
    case 40: changeMorale(-50); break;
    case 41: changeMorale(50); break;
    case 42: if (clan) clan->SetThralls(int16_t(clan->thralls.Total() + 15)); break;
    case 43:
        SetGameLength(2);
        RemovePendingScene(1382);
        break;
    case 48: NewGameState.developerSwitch = true; break;
    case 49: ScriptDiceMode = 1; break;
    case 50: ScriptDiceMode = -1; break;
    case 51: ScriptDiceMode = 0; break;
    case 54:
        // Reports 47 numbers, 0 to 46, each with the value 100.
        for (int i = 0; i <= 46; ++i) Achievements::reportAchievement(i, 100);
        break;
    case 56: queueRoot(&RootController::showLost, -3); break;
    case 57: queueRoot(&RootController::showWinLose, -3); break;
    case 58:
        // Clears both settings, while command 59 sets only the second, so 59 does not fully undo
        // this one.
        settings.setBool("showedInfoScreen", false);
        settings.setBool("tutorialComplete", false);
        break;
    case 59: settings.setBool("tutorialComplete", true); break;
    default:
        // Takes the numbers without a case: 1200 stores 200 in secondTestValue, 150 stores 50 in
        // firstTestValue, and 1000 still counts as the lower range and stores 900. Commands 29, 53
        // and 55 land here too and, like 0 or 62 to 100, change nothing.
        if (n > 1000) battleDebugValues().secondTestValue = int16_t(n - 1000);
        else if (n >= 101 && n <= 1000) battleDebugValues().firstTestValue = int16_t(n - 100);
        break;
    }
}

// A missing template is tolerated: the lookups then give null and later code tests for that.
// showDigits comes last because it needs the labels and buttons found above it.
ScenePicker::ScenePicker() {
    layoutRoot = cloneTemplate("ScenePicker");
    if (layoutRoot) {
        contentElement = layoutRoot;
        AddChild(layoutRoot);
    }
    if (zu::CZuUIElement* ground = child("CCBGround")) ground->SetPropertyTexture("texture", screenGroupTexture("White64x64"));
    commandItems = new PickListItems();
    debugListView = child("debugPickerView");
    numberField = child("forceField");
    switchButton = child("switchButton");
    queueButton = child("queueButton");
    tryButton = child("tryButton");
    sceneName = child("sceneName");
    for (int k = 0; k < 4; ++k) digitLabels[k] = child(formatString("Digit%dLabel", k + 1).c_str());
    registerHandlers();
    if (debugListView) debugListView->SetVisible(false);
    showDigits();
}

// Removes what still points at this object, the deferred calls and the delegate slots, so neither
// can reach it once it is deleted.
ScenePicker::~ScenePicker() {
    CDeferredCalls::instance().cancelTarget(this);
    // Detached first, so that the view is not left holding items that the next line deletes.
    if (commandItems) commandItems->detachFromView();
    delete commandItems;
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

zu::CZuUIElement* ScenePicker::child(const char* name) const {
    // Without a layout each lookup gives null, which spares the callers a test of layoutRoot.
    return layoutRoot ? layoutRoot->FindChild(name, true) : nullptr;
}

void ScenePicker::registerHandlers() {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!view) return;
    using Slot = zu::CZuUISlot1<ScenePicker, zu::CZuUIElement*>;
    auto add = [&](const char* name, void (ScenePicker::*handler)(zu::CZuUIElement*)) {
        // One slot is made per handler name. Buttons are connected by name, so renaming an entry
        // here also means changing showSceneWidgets for the two switch handlers.
        view->AddDelegate(kPickerOwner, kPickerOwner, new Slot(this, handler, name));
    };
    add("cancelPicker", &ScenePicker::cancelPicker);
    add("doDebug", &ScenePicker::doDebug);
    add("pushLose", &ScenePicker::pushLose);
    add("pushWin", &ScenePicker::pushWin);
    add("queueScene", &ScenePicker::queueScene);
    add("queueSceneAndGo", &ScenePicker::queueSceneAndGo);
    add("switchToDebug", &ScenePicker::switchToDebug);
    add("switchToScenes", &ScenePicker::switchToScenes);
    add("tryScene", &ScenePicker::tryScene);
    // Inc1 works on digit 0, the thousands, and Inc4 on digit 3, the units.
    add("Inc1", &ScenePicker::inc<0>);
    add("Inc2", &ScenePicker::inc<1>);
    add("Inc3", &ScenePicker::inc<2>);
    add("Inc4", &ScenePicker::inc<3>);
    add("Dec1", &ScenePicker::dec<0>);
    add("Dec2", &ScenePicker::dec<1>);
    add("Dec3", &ScenePicker::dec<2>);
    add("Dec4", &ScenePicker::dec<3>);
}

void ScenePicker::step(int digit, int by) {
    if (digit < 0 || digit > 3) return;
    int& d = digits()[size_t(digit)];
    const int maximum = kDigitMaximum[digit];
    d += by;
    // Overflow goes to 0 and underflow to the maximum, without touching the next digit: 9 plus 1
    // gives 0, and 0 minus 1 gives 9, or 1 for the first digit. This suits steps of one; a larger
    // step would also land on an end.
    if (d > maximum) d = 0;
    if (d < 0) d = maximum;
    showDigits();
}

void ScenePicker::showDigits() {
    for (int k = 0; k < 4; ++k)
        if (digitLabels[k]) zu::CZuUILabel::SetCaption(digitLabels[k], formatString("%d", digits()[size_t(k)]).c_str());
    const int n = sceneNumber();
    // Scenes run from 1 to 1760 inclusive, so 1760 leaves the two buttons below enabled and 1761
    // disables them.
    const bool inRange = n >= kFirstScene && n <= kLastScene;
    if (!inRange && sceneName) zu::CZuUILabel::SetCaption(sceneName, "OUT OF RANGE");
    for (zu::CZuUIElement* b : {queueButton, tryButton})
        if (auto* button = dynamic_cast<zu::CZuUIButton*>(b)) button->SetEnabled(inRange);
}

// Only queues the removal. The caller is usually a handler of this very panel and goes on using it
// after this returns.
void ScenePicker::close() {
    CDeferredCalls::instance().add(new MethodPtrHolder<ScenePicker>(this, &ScenePicker::removeNow), 0);
}

void ScenePicker::removeNow() {
    // Leaves the parent before the delete, so the parent does not keep a dangling child.
    if (GetParent()) GetParent()->RemoveChild(this);
    delete this;
}

void ScenePicker::queueScene(zu::CZuUIElement*) {
    close();
    // The scene goes in at once, while the panel itself disappears later from the deferred queue.
    QueueScene(sceneNumber(), kDueAtOnce);
}

void ScenePicker::queueSceneAndGo(zu::CZuUIElement*) {
    // The scene is queued before the season loop is scheduled, so it is already pending when the
    // loop runs.
    queueScene();
    CDeferredCalls::instance().add(new MethodPtrHolder<Game>(&Game::instance(), &Game::runSeasonLoop), 0);
}

void ScenePicker::tryScene(zu::CZuUIElement*) {
    // The test comes before queueScene because that would close the panel; on failure the number
    // can be changed and tried again.
    if (!IsSceneEligible(sceneNumber())) return;
    queueScene();
}

void ScenePicker::pushWin(zu::CZuUIElement*) {
    close();
    // Pushes 1 for a win, where pushLose pushes -1. The value is only stored here; no battle is
    // started.
    battleDebugValues().pushOutcome(1);
}

void ScenePicker::pushLose(zu::CZuUIElement*) {
    close();
    battleDebugValues().pushOutcome(-1);
}

void ScenePicker::showSceneWidgets(bool scenes) {
    for (const char* name : {"sceneName", "fScenePicker", "queueGoButton", "fSeasonWheelIllo", "queueButton", "tryButton"})
        if (zu::CZuUIElement* e = child(name)) e->SetVisible(scenes);
    // The number field belongs to the debug view, so a command number can be typed only there.
    for (zu::CZuUIElement* e : {debugListView, child("doItButton"), numberField})
        if (e) e->SetVisible(!scenes);
    auto* button = dynamic_cast<zu::CZuUIButton*>(switchButton);
    if (!button) return;
    zu::CZuUILabel::SetCaption(button, scenes ? "Debug" : "Scenes");
    // Removes the handler that led here before adding the one that leads back, so a click fires
    // just one of them.
    button->DisconnectOnButtonClick(scenes ? "switchToScenes" : "switchToDebug", kPickerOwner, true);
    button->ConnectOnButtonClick(scenes ? "switchToDebug" : "switchToScenes", kPickerOwner, true);
}

void ScenePicker::switchToDebug(zu::CZuUIElement*) {
    showSceneWidgets(false);
    std::string rows;
    for (const char* name : commandNames()) {
        if (!rows.empty()) rows += "\r";
        rows += name;
    }
    if (commandItems) {
        // The list is detached before it is refilled and attached again afterwards, so a second
        // visit to the debug view does not refill a list still on show.
        commandItems->detachFromView();
        commandItems->setItems(rows.c_str(), this);
        if (debugListView) commandItems->attachToView(debugListView);
    }
}

void ScenePicker::switchToScenes(zu::CZuUIElement*) { showSceneWidgets(true); }

// Gives the box the size of the list itself, or an empty one when the layout has no list.
DescriptionRect ScenePicker::descriptionSize(const void*) {
    if (!debugListView) return {0, 0, 0, 0};
    const zu::CZuVec2 size = debugListView->GetSize();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

void ScenePicker::doDebug(zu::CZuUIElement*) {
    close();
    int n = chosenRow;
    const char* typed = numberField ? zu::CZuUILabel::GetCaption(numberField) : nullptr;
    // A filled field overrides the chosen row. Parsing stops at the first character that is not a
    // digit, so 12abc runs command 12, and plain text gives 0 and runs nothing.
    if (typed && *typed) n = std::atoi(typed);
    runCommand(n);
}

}  // namespace wymr
