/*
 * Drives a developer panel that turns button clicks into changes of the running game: scenes put
 * in the pending queue, battle outcomes pushed, and numbered commands run from a table. Clicks
 * arrive through delegates registered under one owner name. The digit handlers edit a number that
 * is shared by all pickers, and showDigits redraws from it. Handlers that act call close first,
 * which only schedules the removal, so the object outlives the handler. In the debug view a chosen
 * row or a typed number ends in runCommand, which is static and needs no open panel.
 */
#include "game/screens/options/scene_picker.h"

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
#include "game/screens/kit/management_controller.h"
#include "game/shell/achievements/achievements.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

// registerHandlers adds the delegates under this owner and showSceneWidgets connects the switch
// button with it, so both have to use the same string.
constexpr char kPickerOwner[] = "ScenePicker";
// Highest value of each digit, thousands first. Together they allow 0 to 1999, which is wider than
// the scene range, so showDigits still has to check the number.
constexpr int kDigitMaximum[4] = {1, 9, 9, 9};

void setVar(int n, int value) { ScriptVars[n] = CScriptValue(double(value)); }

void gainTreasures(std::initializer_list<int16_t> list) {
    if (CClan* clan = PlayerClan())
        for (int16_t t : list) clan->GainTreasure(t);
}

// The three moods move by the same amount. Nothing here clamps them; the sums are only narrowed to
// 16 bits.
void changeMorale(int by) {
    CClan* clan = PlayerClan();
    if (!clan) return;
    clan->mood = int16_t(clan->mood + by);
    clan->farmersMood = int16_t(clan->farmersMood + by);
    clan->weaponthanesMood = int16_t(clan->weaponthanesMood + by);
}

// Moves the date alone: no season is played for the time skipped. The commands pass 33 for three
// years and 22 for two, so a year counts 11 units.
void advanceDate(int units) { ScriptGameDate = int16_t(ScriptGameDate + units); }

void raiseSkills() {
    CClan* clan = PlayerClan();
    if (!clan) return;
    for (CPerson& p : clan->persons)
        if (p.IsLiving())
            for (double& skill : p.skills) skill += 1.0;
}

void leadersDie() {
    CClan* clan = PlayerClan();
    if (!clan) return;
    // Persons 3 and 1 are both handled, in that order. A number with no person behind it, or a
    // person already dead, is passed over.
    for (int n : {3, 1})
        if (CPerson* p = clan->Person(n); p && p->IsLiving()) p->Die(true);
}

void raidBy(int16_t clan) { QueuePendingEvent(kMissionRaid, 0, clan); }

// The blessing bytes of slots 0..3 (4 stands for learning) that hold from, set to to.
void setBlessings(int8_t from, int8_t to) {
    // Only bytes equal to from change, so other values survive. The commands call it with 0, 1 and
    // with 1, 0; running one after the other does not restore the old state, since bytes that were
    // 1 from the start are cleared too.
    if (CClan* clan = PlayerClan())
        for (auto& deity : clan->blessingKnowledge)
            for (int slot = 0; slot < 4; ++slot)
                if (deity[slot] == from) deity[slot] = to;
}

// Every tribe but the player's.
void changeTribeAttitudes(int by) {
    // With no player tribe own is null, and then the change reaches all tribes in the list.
    const CTribe* own = PlayerTribe();
    for (CTribe* t : Tribes())
        if (t && t != own) t->scriptValue = int16_t(t->scriptValue + by);
}

constexpr int kCraftAmulets = 2, kCraftGems = 3;  // the exotic goods' counters
constexpr int kEndgameScene = 1374;

// Calls a RootController method from the deferred queue instead of inside the click that asked for
// it. doDebug has scheduled the picker's removal before this call is added. Without a current root
// nothing is queued.
void queueRoot(void (RootController::*call)(int), int argument) {
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(root, call, argument), 0);
}

// A debug command: its name in the list, and what it does to the player clan (when there is
// one) or to the rest of the game; a few do nothing. Row n is command n.
struct DebugCommand {
    const char* name;
    // Called with the player clan, and skipped when there is none, so these functions need no null
    // check of their own.
    void (*clan)(CClan&) = nullptr;
    // Called whether or not a clan exists, so a function here that touches the clan must test for
    // it itself.
    void (*run)() = nullptr;
};

// The position is the command number: the first entry is 1, and inserting one in the middle
// renumbers all that follow. Too many entries fail to compile, but too few leave null names at the
// end, which switchToDebug would then append to its rows.
constexpr DebugCommand kCommands[ScenePicker::kCommandCount] = {
    {"StormShrine", [](CClan& c) { c.BuildShrine(DeityBit(10)); }},
    {"EarthShrine", [](CClan& c) { c.BuildShrine(DeityBit(13)); }},
    {"WindSpiritShrine", [](CClan& c) { c.BuildShrine(DeityBit(20)); }},
    {"NoBandits", nullptr, [] { setVar(kVarThreatRoads, 0); }},
    {"ManyBandits", nullptr, [] { setVar(kVarThreatRoads, 5); }},
    {"NoChaos", nullptr, [] { setVar(kVarThreatChaos, 0); }},
    {"LotsaChaos", nullptr, [] { setVar(kVarThreatChaos, 5); }},
    {"NoUndead", nullptr, [] { setVar(kVarThreatUndead, 0); }},
    {"LotsaUndead", nullptr, [] { setVar(kVarThreatUndead, 5); }},
    {"AddATribe", nullptr, [] { FormTribes(); }},
    {"GainTreasure",
     [](CClan& c) {
         c.GainTreasure(103);
         // Both ownership flags are read before the next gain. A clan without 45 gets 45, one that
         // has 45 but not 9 gets 9, and one that has both gets 111.
         const bool has45 = c.treasures.TreasureOwned(45), has9 = c.treasures.TreasureOwned(9);
         c.GainTreasure(!has45 ? 45 : !has9 ? 9 : 111);
         gainTreasures({4, 5, 18, 19, 78, 93, 93, 128, 129, 130, 131, 132, 133});
     }},
    {"NoWeaponthanes", [](CClan& c) { c.SetWeaponthanes(0); }},
    {"NoFood", [](CClan& c) { c.food = 0; }},
    {"NoCows", [](CClan& c) { c.cows = 0; }},
    {"KnowBlessings", nullptr, [] { setBlessings(0, 1); }},
    {"HaveAmulets", [](CClan& c) { c.crafts[kCraftAmulets] = 0; }},
    {"HaveGems", [](CClan& c) { c.crafts[kCraftGems] = 0; }},
    {"ForceBanditAttack", nullptr, [] { setVar(kVarRoadDanger, 66); }},
    {"LearnResurrection", nullptr,
     [] {
         if (auto* player = ThePlayerClan()) player->resurrectionKnown = 1;
     }},
    {"LearnMyths",
     [](CClan& c) {
         for (int16_t d = 1; d <= 15; ++d) c.AdvanceDeityLevel(d);
     }},
    {"SmallFood", [](CClan& c) { c.food = 60; }},
    {"3Years", nullptr, [] { advanceDate(33); }},
    {"2Years", nullptr, [] { advanceDate(22); }},
    {"Kingship", [](CClan& c) { c.standing = 15; }},
    {"TribeQuest", nullptr,
     [] {
         if (auto* player = ThePlayerClan()) player->SetMythwalkDone(7, true);
     }},
    {"NoKingship", [](CClan& c) { c.standing = -15; }},
    {"UpVictory", nullptr, [] { setVar(kVarVictories, ScriptVars[kVarVictories].ToInt() + 5); }},
    {"DownVictory", nullptr, [] { setVar(kVarVictories, ScriptVars[kVarVictories].ToInt() - 5); }},
    {"VerboseOSL"},
    {"RaidBy34", nullptr, [] { raidBy(34); }},
    {"RaidBy41", nullptr, [] { raidBy(41); }},
    {"RaidBy42", nullptr, [] { raidBy(42); }},
    {"RandomRaid", nullptr, [] { raidBy(int16_t(1 + RollDie(25))); }},
    {"AllowRandomScenes", nullptr, [] { ScenePicking.seasonalScenesOff = false; }},
    {"DisallowRandomScenes", nullptr, [] { ScenePicking.seasonalScenesOff = true; }},
    {"RaidBy29", nullptr, [] { raidBy(29); }},
    {"RaidBy37", nullptr, [] { raidBy(37); }},
    {"RaiseSkills", nullptr, raiseSkills},
    {"BattleTreasures", nullptr, [] { gainTreasures({8, 20, 31, 39, 79, 105, 113}); }},
    {"HarmAllMorale", nullptr, [] { changeMorale(-50); }},
    {"HelpAllMorale", nullptr, [] { changeMorale(50); }},
    {"MoreThralls", [](CClan& c) { c.SetThralls(int16_t(c.thralls.Total() + 15)); }},
    {"SwitchToLong", nullptr,
     [] {
         SetGameLength(2);
         RemovePendingScene(1382);
     }},
    {"StartEndgame", nullptr,
     [] {
         if (auto* player = ThePlayerClan(); player && player->endgameAllowed) QueueScene(kEndgameScene, 0);
     }},
    {"KillKing", nullptr,
     [] {
         // Starts the scene inside the one now current. With no current scene the command does
         // nothing, and it is not kept for later.
         if (CScene* scene = CurrentScene()) scene->StartScene(343);
     }},
    {"UnfriendlyTribes", nullptr, [] { changeTribeAttitudes(-25); }},
    {"FriendlyTribes", nullptr, [] { changeTribeAttitudes(25); }},
    {"LandGrab", nullptr, [] { NewGameState.developerSwitch = true; }},
    {"DiceHigh", nullptr, [] { ScriptDiceMode = 1; }},
    {"DiceLow", nullptr, [] { ScriptDiceMode = -1; }},
    {"DiceNormal", nullptr, [] { ScriptDiceMode = 0; }},
    {"ForceClanAttack", nullptr, [] { setVar(kVarRoadDanger, 67); }},
    {"LogFileOn"},
    {"Earn Achievements", nullptr,
     [] {
         for (int i = 0; i <= 46; ++i) Achievements::reportAchievement(i, 100);
     }},
    {"Reset Achievements"},
    {"TransitionToLost", nullptr, [] { queueRoot(&RootController::showLost, -3); }},
    {"TransitionToWon", nullptr, [] { queueRoot(&RootController::showWinLose, -3); }},
    {"Reset Info, Tutorial", nullptr,
     [] {
         CIniFile& settings = CIniFile::instance();
         settings.setBool("showedInfoScreen", false);
         settings.setBool("tutorialComplete", false);
     }},
    {"Tutorial Completed", nullptr, [] { CIniFile::instance().setBool("tutorialComplete", true); }},
    {"One of Leaders Die", nullptr, leadersDie},
    {"Forgot Blessings", nullptr, [] { setBlessings(1, 0); }},
};

// Numbers typed beyond the commands set the battle rules' test values.
constexpr int kFirstTestValueBase = 100, kSecondTestValueBase = 1000;

}  // namespace

// Handed out by reference so that step can edit the digits in place. A picker deletes itself on
// closing, so the number has to live outside it for the next one to open where the last left off.
std::array<int, 4>& ScenePicker::digits() {
    static std::array<int, 4> d{1, 6, 7, 0};
    return d;
}

int ScenePicker::sceneNumber() {
    // The thousands digit comes first: 1, 6, 7, 0 gives 1670.
    const auto& d = digits();
    return d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
}

const std::array<const char*, ScenePicker::kCommandCount>& ScenePicker::commandNames() {
    // Built once, on the first call, from the command table, so a label cannot drift away from the
    // action in its row.
    static const std::array<const char*, kCommandCount> names = [] {
        std::array<const char*, kCommandCount> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = kCommands[i].name;
        return out;
    }();
    return names;
}

// Example: 21 runs the entry at index 20, SmallFood. 150 sets firstTestValue to 50, and 1200 sets
// secondTestValue to 200. Zero, negative numbers and 62 to 100 change nothing.
void ScenePicker::runCommand(int n) {
    if (n >= 1 && n <= kCommandCount) {
        const DebugCommand& command = kCommands[n - 1];
        // An entry with neither function falls through both tests and does nothing.
        if (CClan* clan = PlayerClan(); clan && command.clan) command.clan(*clan);
        if (command.run) command.run();
    } else if (n > kSecondTestValueBase) {
        // This test comes before the one for the lower base, which would also match. The bound is
        // exclusive: 1000 itself goes to firstTestValue, as 900.
        battleDebugValues().secondTestValue = int16_t(n - kSecondTestValueBase);
    } else if (n > kFirstTestValueBase) {
        battleDebugValues().firstTestValue = int16_t(n - kFirstTestValueBase);
    }
}

// If the template is not found, layoutRoot stays null, child returns null for each name, and the
// methods that use these fields test them first. The elements must be looked up before
// showClanInfo and showDigits, which write to them.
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
    // The layout counts from one: index 0 is Digit1Label, the thousands.
    for (int k = 0; k < 4; ++k) digitLabels[k] = child(formatString("Digit%dLabel", k + 1).c_str());
    clanInfo = child("clanInfo");
    showClanInfo();
    registerHandlers();
    if (debugListView) debugListView->SetVisible(false);
    showDigits();
}

// Queued calls and delegate slots hold a bare pointer to this picker, so both are withdrawn before
// it goes. That covers a second removeNow left by two quick clicks.
ScenePicker::~ScenePicker() {
    CDeferredCalls::instance().cancelTarget(this);
    // The list view has to let go of the items before they are deleted.
    if (commandItems) commandItems->detachFromView();
    delete commandItems;
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

zu::CZuUIElement* ScenePicker::child(const char* name) const {
    return layoutRoot ? layoutRoot->FindChild(name, true) : nullptr;
}

void ScenePicker::registerHandlers() {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!view) return;
    using Slot = zu::CZuUISlot1<ScenePicker, zu::CZuUIElement*>;
    // The slot's name is the string a button is connected by; showSceneWidgets relies on
    // switchToDebug and switchToScenes being spelled as they are here.
    auto add = [&](const char* name, void (ScenePicker::*handler)(zu::CZuUIElement*)) {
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
    // The names count digits from one, the template arguments from zero. A slot passes only the
    // clicked element, so each digit needs a handler of its own.
    add("Inc1", &ScenePicker::inc<0>);
    add("Inc2", &ScenePicker::inc<1>);
    add("Inc3", &ScenePicker::inc<2>);
    add("Inc4", &ScenePicker::inc<3>);
    add("Dec1", &ScenePicker::dec<0>);
    add("Dec2", &ScenePicker::dec<1>);
    add("Dec3", &ScenePicker::dec<2>);
    add("Dec4", &ScenePicker::dec<3>);
}

// Each digit wraps on its own, with no carry to its neighbour. From 1670, lowering the last digit
// gives -1, which becomes 9 and so 1679; raising the first gives 2, over its maximum of 1, and so
// 0670.
void ScenePicker::step(int digit, int by) {
    if (digit < 0 || digit > 3) return;
    int& d = digits()[size_t(digit)];
    const int maximum = kDigitMaximum[digit];
    d += by;
    if (d > maximum) d = 0;
    if (d < 0) d = maximum;
    showDigits();
}

void ScenePicker::showDigits() {
    for (int k = 0; k < 4; ++k)
        if (digitLabels[k]) zu::CZuUILabel::SetCaption(digitLabels[k], formatString("%d", digits()[size_t(k)]).c_str());
    const int n = sceneNumber();
    // Both ends count as valid. 0 and 1761 to 1999 can be dialled but fall outside.
    const bool inRange = n >= kFirstScene && n <= kLastScene;
    if (!inRange && sceneName) zu::CZuUILabel::SetCaption(sceneName, "OUT OF RANGE");
    // The cast gives null for a missing element as well as for one that is not a button, so both
    // cases are skipped.
    for (zu::CZuUIElement* b : {queueButton, tryButton})
        if (auto* button = dynamic_cast<zu::CZuUIButton*>(b)) button->SetEnabled(inRange);
}

// The text is taken once, when the panel is built. Commands do not refresh it, since doDebug
// closes the panel anyway.
void ScenePicker::showClanInfo() {
    if (!clanInfo) return;
    const CPlayerClan* player = ThePlayerClan();
    zu::CZuUILabel::SetCaption(clanInfo, player ? player->StatusLine() : "");
}

// Handlers run inside a click on this panel's own buttons, so deleting it here would pull the
// object from under them. After close they may still read members.
void ScenePicker::close() {
    CDeferredCalls::instance().add(new MethodPtrHolder<ScenePicker>(this, &ScenePicker::removeNow), 0);
}

// Meant for the deferred queue only. The picker must have been created with new, and no member may
// be touched after the delete.
void ScenePicker::removeNow() {
    if (GetParent()) GetParent()->RemoveChild(this);
    delete this;
}

void ScenePicker::queueScene(zu::CZuUIElement*) {
    close();
    QueueScene(sceneNumber(), kDueAtOnce);
}

void ScenePicker::queueSceneAndGo(zu::CZuUIElement*) {
    queueScene();
    // The call targets the Game object, so it does not depend on the picker, whose removal
    // queueScene has already scheduled.
    CDeferredCalls::instance().add(new MethodPtrHolder<Game>(&Game::instance(), &Game::runSeasonLoop), 0);
}

void ScenePicker::tryScene(zu::CZuUIElement*) {
    // An ineligible scene leaves the panel open and queues nothing, so staying open is the sign of
    // a failed test.
    if (!IsSceneEligible(sceneNumber())) return;
    queueScene();
}

void ScenePicker::pushWin(zu::CZuUIElement*) {
    close();
    battleDebugValues().pushOutcome(1);
}

void ScenePicker::pushLose(zu::CZuUIElement*) {
    close();
    battleDebugValues().pushOutcome(-1);
}

// Switches between the scene view (true) and the debug view (false) by showing one group of
// elements and hiding the other.
void ScenePicker::showSceneWidgets(bool scenes) {
    for (const char* name : {"sceneName", "fScenePicker", "queueGoButton", "fSeasonWheelIllo", "queueButton", "tryButton"})
        if (zu::CZuUIElement* e = child(name)) e->SetVisible(scenes);
    for (zu::CZuUIElement* e : {debugListView, child("doItButton"), numberField})
        if (e) e->SetVisible(!scenes);
    auto* button = dynamic_cast<zu::CZuUIButton*>(switchButton);
    if (!button) return;
    zu::CZuUILabel::SetCaption(button, scenes ? "Debug" : "Scenes");
    // The switch button must lead to the opposite view. The old handler is taken off before the
    // new one goes on, or one click would call both.
    button->DisconnectOnButtonClick(scenes ? "switchToScenes" : "switchToDebug", kPickerOwner, true);
    button->ConnectOnButtonClick(scenes ? "switchToDebug" : "switchToScenes", kPickerOwner, true);
}

void ScenePicker::switchToDebug(zu::CZuUIElement*) {
    showSceneWidgets(false);
    std::string rows;
    for (const char* name : commandNames()) {
        // Rows are parted by a carriage return, with none before the first, so row indexes match
        // the table.
        if (!rows.empty()) rows += "\r";
        rows += name;
    }
    if (commandItems) {
        // An attached list drops its old rows when it is filled again; a detached one keeps them.
        commandItems->setItems(rows.c_str(), this);
        if (debugListView) commandItems->attachToView(debugListView);
    }
}

void ScenePicker::switchToScenes(zu::CZuUIElement*) { showSceneWidgets(true); }

// The list asks its giver for a box size; the picker answers with the list's own size, cut to 16
// bits. It acts as giver mainly for descriptionShown, which records the chosen row.
DescriptionRect ScenePicker::descriptionSize(const void*) {
    if (!debugListView) return {0, 0, 0, 0};
    const zu::CZuVec2 size = debugListView->GetSize();
    return {0, 0, int16_t(size.x), int16_t(size.y)};
}

void ScenePicker::doDebug(zu::CZuUIElement*) {
    close();
    // Starts at 0 until a row is chosen, and 0 runs nothing.
    int n = chosenRow;
    const char* typed = numberField ? zu::CZuUILabel::GetCaption(numberField) : nullptr;
    // A typed number wins over the chosen row. Text that does not start with a number gives 0, so
    // it cancels the choice instead of falling back to it.
    if (typed && *typed) n = std::atoi(typed);
    runCommand(n);
}

}  // namespace wymr
