/*
 * Drives the course of play: due entries are taken one at a time and shown as scenes, news, myth
 * journeys or battles, time moves on when none is left, and the loop then opens a main screen or
 * the year's end. Showing an event leaves the loop, and continueAfterDecision,
 * continueAfterTimeout or endGame with 0 enters it again. eventKind, seasonEnded, timeAdvanced and
 * overdueEvent carry the state from one entry to the next. The other half counts wins and losses,
 * and writes, finds, recovers, loads and deletes the snapshot and the yearly saves.
 */
#include "game/shell/game/game.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/ui/property/property_values.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/save/game_file.h"
#include "game/scene/save/save_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/settings/user_path.h"
#include "game/shell/widgets/advice_view.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

// The game date counts units, 11 to a year: date 43 is year 43 / 11 = 3 and unit 43 % 11 = 10, the
// sacred time.
constexpr int kSaveUnitsPerYear = 11;
constexpr int kSacredTime = 10;
constexpr char kSaveFolder[] = "Save";
constexpr int16_t kNewsInsteadOfBattle = 11;
constexpr int16_t kSituationBeforeBattle = 58;

// Evenness is that of the unit within the year, not of the date. Unit 10 and unit 0 of the next
// year are therefore two even units in a row, as with dates 10 and 11.
bool EvenUnit() { return ScriptGameDate % kSaveUnitsPerYear % 2 == 0; }
bool SacredTimeNow() { return ScriptGameDate % kSaveUnitsPerYear == kSacredTime; }

// The due entry without applying it: its countdown below 0 means it is overdue.
bool DueEntryOverdue() {
    const CPendingScene* due = TakeDuePendingEntry(0);
    return due && due->countdown < 0;
}

template <typename F>
void GameLater(F* function, int argument) {
    CDeferredCalls::instance().add(new FuncPtrHolder1<void, int>(function, argument), 0);
}
// The root is looked up when the queued call runs, not when it was queued, so without a root at
// that moment nothing opens.
void OpenMainScreen(int kind) {
    if (RootController* root = RootController::current()) root->showMainScreen(kind, 0);
}
void OpenWinLose(int kind) {
    if (RootController* root = RootController::current()) root->showWinLose(kind);
}

// Before a battle event: the year's situation 58 no longer stands.
void ClearSituation() {
    // The situation is held twice, here and in a script variable; both are cleared together so
    // that the two agree.
    YearOmen = kOmenNone;
    ScriptVarSetInt(kVarYearOmen, 0);
}

// The ruling leader's sex: 1 male, 2 female; 1 also without a valid leader.
int LeaderSex() {
    std::string name;
    int16_t sex = 1;
    if (const CClan* player = PlayerClan()) player->LeaderNameAndSex(name, sex);
    return sex;
}

}  // namespace

namespace {
Game* g_game = nullptr;
}  // namespace

Game& Game::instance() {
    if (!g_game) g_game = new Game();
    return *g_game;
}

// The pointer is cleared before the delete; a later instance() builds a new game, which loads the
// map and the scene file again.
void Game::release() { delete std::exchange(g_game, nullptr); }

Game::Game() {
    loadMap();
    LoadSceneFile();
    ResetGameState();
    // It makes itself the current scene.
    if (!CurrentScene()) scene_ = std::make_unique<CScene>();
}

Game::~Game() = default;

void Game::continueAfterDecision() {
    timeAdvanced = false;
    SeasonTurn();
    runSeasonLoop();
}

// With seasonEnded set, the loop first shows what is due and then, on an even unit, advances time
// and runs SeasonTurn once more. A decision leaves that flag as it stands.
void Game::continueAfterTimeout() {
    timeAdvanced = false;
    seasonEnded = true;
    SeasonTurn();
    runSeasonLoop();
}

// Gives its answer in two parts that runNextEvent reads together: the returned number and
// eventKind. A scene entry returns its id, with the kind looked up from the scene itself rather
// than from the entry; a prepared attack gives its kind in both. With nothing due the result is 0
// and eventKind stays -1.
int16_t Game::takeNextEvent() {
    eventKind = -1;
    const CPendingScene* entry = TakeDuePendingEntry(1);
    if (!entry) return 0;
    // Kind and id are copied out first, as the entry is not read again once RemovePendingScene has
    // run.
    const int32_t kind = entry->kind;
    const int32_t scene = entry->id;
    switch (kind) {
        case kSceneKindOrdinary: case kSceneKindNews: case kSceneKindMythJourney: case kSceneKindBattleResult3: case kSceneKindNewsBare: case kSceneKindBattleResult2: case kSceneKindNewsNoClose:
            if (scene > 0) {
                RemovePendingScene(scene);
                eventKind = SceneKindOf(scene);
                return int16_t(scene);
            }
            return int16_t(kind);
        case kMissionRaid:
        case kMissionCattleRaid: {
            if (YearOmen == kSituationBeforeBattle) ClearSituation();
            eventKind = kind;
            // The entry goes with the preparation.
            const int16_t target = entry->Target();
            if (PrepareDueAttack(entry)) return int16_t(kind);
            // The attack could not be prepared, so the battle turns into news 11. eventKind must
            // say news as well, or runNextEvent would not pass the number to showNews.
            eventKind = kSceneKindNews;
            // A raid that did not come off leaves one wrong less to avenge.
            if (CClan* player = PlayerClan()) player->LowerGrievance(target, 1);
            return kNewsInsteadOfBattle;
        }
        default:
            return int16_t(kind);
    }
}

// True means an event was taken up, and the callers then leave the flow to it. False means that no
// branch matched, so they go on with time or with a main screen.
bool Game::runNextEvent() {
    const int16_t v = takeNextEvent();
    const int32_t k = eventKind;
    RootController* root = RootController::current();
    if (k == kSceneKindOrdinary) {
        if (root) root->showScene(v);
    } else if (k == kSceneKindNewsNoClose || k == kSceneKindNews || k == kSceneKindNewsBare) {
        showNews(v);
    } else if (k == kSceneKindMythJourney) {
        doQuest(v);
    } else if (v == kMissionRaid || k == kMissionRaid) {
        if (root) root->postStartBattle(kBattleRaidOnClan);
    } else if (k == kSceneKindBattleResult3 || k == kSceneKindBattleResult2) {
        showBattleResults(v);
    } else if (v == kMissionCattleRaid || k == kMissionCattleRaid) {
        if (root) root->postStartBattle(kBattleCattleRaidOnClan);
    } else {
        return false;
    }
    return true;
}

void Game::runSeasonLoop() {
    for (;;) {
        // An overdue entry on an even unit calls off the season's end, so the branch below does
        // not step time on top of that event.
        if (DueEntryOverdue() && EvenUnit()) seasonEnded = false;
        if (runNextEvent()) return;
        if (seasonEnded) {
            // The flag is dropped first, so that the next pass can reach the ordinary step. On
            // unit 4 time advances and SeasonTurn runs, on unit 5 neither happens; either way the
            // loop looks for due events again.
            seasonEnded = false;
            if (EvenUnit()) {
                AdvanceTime(1);
                SeasonTurn();
            }
            continue;
        }
        // Time does not advance here if advanceTurn has already done it, or if an overdue event
        // sent the loop round. In the second case overdueEvent outlasts the showing of the event,
        // and the next pass that finds nothing due only drops it, so the unit in which the event
        // came up is not stepped over.
        if (!overdueEvent && !timeAdvanced) AdvanceTime(1);
        else overdueEvent = false;
        if (DueEntryOverdue()) {
            overdueEvent = true;
            continue;
        }
        break;
    }
    // The loop's resting point: nothing is overdue and no event is being shown. The snapshot is
    // written before a screen is chosen, and also when there is no root to open one.
    timeAdvanced = false;
    saveState(kSnapshot);
    RootController* root = RootController::current();
    if (!root) return;
    if (SacredTimeNow()) root->yearEnd();
    else if (root->lastMainKind == kScreenReaderFromMenu) root->showMenu(root->menuMode, 0);
    else root->showMainScreen(root->lastMainKind, 0);
}

void Game::advanceTurn() {
    AdvanceTime(1);
    // The snapshot comes before runNextEvent, so an event due now is still pending at the moment
    // of saving.
    saveState(kSnapshot);
    CIniFile::instance().setInt("currentScreen", kScreenClan);
    // Should the event lead back into runSeasonLoop with this flag still set, the loop does not
    // advance time a second time. When no event comes up, the flag is dropped again below.
    timeAdvanced = true;
    seasonEnded = false;
    // While the tutorial variable is true runNextEvent is not even called: due entries stay in the
    // queue and the clan screen opens.
    if (!ScriptVars[kVarTutorial].IsTrue() && runNextEvent()) return;
    timeAdvanced = false;
    GameLater(&OpenMainScreen, kScreenClan);
}

void Game::showNews(int16_t news) {
    RootController* root = RootController::current();
    if (!root || !root->currentScreen) return;
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(root->currentScreen);
    CUIController* screen = nullptr;
    {
        zu::CZuUIElementBucketScope bucket;
        screen = createScreen(kScreenNews, news, eventKind);
    }
    if (!screen) return;
    screen->viewDidLoad();
    // Marked as loaded because RenderContents of the current screen handles the added child too
    // and would otherwise call viewDidLoad again. viewDidAppear is left to that pass.
    screen->viewLoaded = true;
    screen->viewWillAppear(false);
    root->currentScreen->addSubview(screen);
    zu::trace("Game: news %d shown\n", int(news));
}

void Game::showBattleResults(int16_t battle) {
    RootController* root = RootController::current();
    if (!root || !root->currentScreen) return;
    CUIController* screen = nullptr;
    {
        zu::CZuUIElementBucketScope bucket;
        screen = createScreen(kScreenBattleResults, battle, eventKind);
    }
    if (!screen) return;
    screen->viewWillAppear(false);
    root->currentScreen->addSubview(screen);
    screen->viewDidAppear(false);
    root->tellBusy();
    zu::trace("Game: battle results %d shown\n", int(battle));
}

void Game::doQuest(int16_t myth) {
    // With the flag down, the loop is free to advance time again after the journey.
    timeAdvanced = false;
    zu::trace("doQuest called (normally for debugging)\n");
    if (RootController* root = RootController::current()) root->showMythwalk(myth);
}

void Game::startDefensiveBattle(bool secondKind) {
    if (RootController* root = RootController::current()) root->postStartBattle(secondKind ? kBattleCattleRaidOnClan : kBattleRaidOnClan);
}

void Game::startOffensiveBattle(bool secondKind) {
    if (RootController* root = RootController::current()) root->postStartBattle(secondKind ? kBattleCattleRaid : kBattleRaid);
}

void Game::endBattle() {
    zu::trace("Game::endBattle\n");
    // The return to the saved screen is queued on the root and not made inside this call.
    RootController* root = RootController::current();
    if (root)
        CDeferredCalls::instance().add(new MethodPtrHolder<RootController>(root, &RootController::returnToSavedScreen), 0);
}

// The sign of kind decides: 0 lets play go on from a fresh snapshot, below 0 is a loss, above 0 a
// victory of that kind. The counters are saved to the settings before an end screen is asked for,
// so leaving the game on that screen does not lose them.
void Game::endGame(int16_t kind) {
    CIniFile& settings = CIniFile::instance();
    if (kind == 0) {
        saveState(kSnapshot);
        runSeasonLoop();
    } else if (kind < 0) {
        settings.setInt("losses", settings.getInt("losses") + 1);
        settings.save();
        if (RootController* root = RootController::current()) root->showLost(kind);
    } else {
        const int victories = settings.getInt("victories") + 1;
        settings.setInt("victories", victories);
        settings.save();
        reportVictory(kind, victories);
    }
}

void Game::reportVictory(int16_t kind, int victories) {
    // Progress is reported in percent towards 5 and 10 victories: the 3rd gives 60 for achievement
    // 24, the 5th gives 100 for 24 and 50 for 25, the 7th gives 70 for 25. From the 11th on
    // neither is reported.
    if (victories <= 5) ReportAchievement(24, victories * 100 / 5);
    if (victories >= 5 && victories <= 10) ReportAchievement(25, victories * 100 / 10);
    if (ScriptVars[kVarDifficulty].EqualsInt(3)) ReportAchievement(kind == 1 ? 40 : 41, 100);
    const int sex = LeaderSex();
    int id = -1;
    // With game length 1 only kind 1 counts, and the leader's sex picks 13 or 15. In other lengths
    // a male leader needs kind 2 for 17 and a female leader kind 3 for 16. Any other pairing, such
    // as a male leader with kind 3, leaves id at -1, and then 26 for ten years as a peace clan is
    // not reported either.
    if (GameCalendar.gameLength == 1) {
        if (kind == 1) id = sex == 2 ? 13 : 15;
    } else if (sex == 1) {
        if (kind == 2) id = 17;
    } else if (kind == 3) {
        id = 16;
    }
    if (id >= 0) {
        ReportAchievement(id, 100);
        CClan* player = PlayerClan();
        if (player && player->clanType == kClanPeace && player->YearsAsClanType() >= 10) ReportAchievement(26, 100);
    }
    // A kind that fits none of the leader rules still ends the game on its screen.
    GameLater(&OpenWinLose, kind);
}

bool Game::loadGame(int year) {
    // The name must match what saveBase builds for a yearly save, with the ending added: year 12
    // is WyMR-12.wymr in the save folder.
    const std::string path = getUserPath() + kSaveFolder + "/WyMR-" + std::to_string(year) + ".wymr";
    // A failed load has put the state back, so the game goes on; the saves stay for another try.
    if (!LoadGameFile(path.c_str())) {
        CMessageView::show("Error", "Unable to load the saved game. Your game goes on as it was.", nullptr, "OK",
                           nullptr);
        return false;
    }
    markMapDirty(1);
    sceneToResume = 0;
    if (RootController* root = RootController::current()) {
        // The same choice as at the end of runSeasonLoop: a game saved in sacred time goes on with
        // the year's end.
        if (SacredTimeNow()) root->yearEnd();
        else root->showMainScreen(5, 0);
    }
    // The loaded game replaces the snapshot, so that a later resume finds this game and not the
    // one that was left for it.
    saveState(kSnapshot);
    return true;
}

// Gives the path without its ending, which the readers add. A yearly save at date 43 is WyMR-3,
// since 43 / 11 = 3; another one at date 40 has the same name, so a year keeps one file.
std::string Game::saveBase(SaveKind which) {
    const std::string folder = getUserPath() + kSaveFolder + "/";
    if (which == kSnapshot) return folder + "WyMR-Snapshot";
    return folder + "WyMR-" + std::to_string(ScriptGameDate / kSaveUnitsPerYear);
}

std::string Game::snapshotPath() {
    const std::string path = saveBase(kSnapshot) + ".wymr";
    // A snapshot that a kill left aside is the game to resume, not a reason for a new one.
    zu::RecoverReplaced(path.c_str());
    // Opening the file is the test for it; an empty result means there is no snapshot that can be
    // read.
    zu::FILE* f = zu::fopen(path.c_str(), "rb");
    if (!f) return "";
    zu::fclose(f);
    return path;
}

namespace {

// The year of a name "WyMR-<year>.wymr", in whatever case the folder lists it; -1 for any
// other name.
int YearOfSaveName(const char* name) {
    std::string lower(name);
    // The cast keeps characters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::string_view kHead = "wymr-", kTail = ".wymr";
    // The length test has to come first: it demands at least one character between head and tail,
    // and it keeps the unsigned subtraction after it from wrapping round.
    if (lower.size() <= kHead.size() + kTail.size() || lower.compare(0, kHead.size(), kHead) != 0 ||
        lower.compare(lower.size() - kTail.size(), kTail.size(), kTail) != 0)
        return -1;
    const std::string digits = lower.substr(kHead.size(), lower.size() - kHead.size() - kTail.size());
    // At most six digits keep stoi within the range of int, so it cannot throw. "WyMR-12.wymr"
    // gives 12, while the snapshot's name fails here on its letters.
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

}  // namespace

namespace {

// The names of the save folder, as it lists them.
std::vector<std::string> SaveFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (K7qFileList* list = zu::api::k7qFileListDirectory(folder.c_str())) {
        char name[1000] = {};
        while (zu::api::k7qFileListNext(list, name, int32_t(sizeof name)) != 1) {
            // A name that fills the whole buffer still ends in a zero, so it can be read as a
            // string. The listing is over when the call above answers 1.
            name[sizeof name - 1] = '\0';
            names.emplace_back(name);
        }
        zu::api::k7qFileListClose(list);
    }
    return names;
}

// The yearly save that a hidden ".WyMR-<year>.wymr.tmp" or ".old" stands for, or "": a kill
// while the save was replaced leaves it there in place of the save.
std::string ReplacedSaveName(const std::string& name) {
    for (const char* suffix : {".tmp", ".old"}) {
        const size_t n = std::strlen(suffix);
        if (name.size() > n + 1 && name[0] == '.' && name.compare(name.size() - n, n, suffix) == 0) {
            // Takes off the leading dot and the suffix: ".WyMR-7.wymr.tmp" has 16 characters, and
            // the 16 - 4 - 1 = 11 after the dot are "WyMR-7.wymr". The year test leaves out the
            // snapshot's leftovers, which snapshotPath recovers itself.
            const std::string saved = name.substr(1, name.size() - n - 1);
            if (YearOfSaveName(saved.c_str()) >= 0) return saved;
        }
    }
    return "";
}

}  // namespace

std::vector<int> Game::yearlySaves() {
    const std::string folder = getUserPath() + kSaveFolder;
    std::vector<std::string> names = SaveFolderNames(folder);
    bool recovered = false;
    for (const std::string& name : names)
        if (const std::string saved = ReplacedSaveName(name); !saved.empty()) {
            zu::RecoverReplaced((folder + "/" + saved).c_str());
            recovered = true;
        }
    // Recovery changes what is in the folder, so the first list may lack a save that has just been
    // put back.
    if (recovered) names = SaveFolderNames(folder);
    std::vector<int> years;
    for (const std::string& name : names)
        if (const int year = YearOfSaveName(name.c_str()); year >= 0) years.push_back(year);
    // Newest year first; loadNewestYearlySave depends on this order.
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

// A save that does not load is passed over for the next older one, without a message. The result
// is the year that was loaded, or -1 when none could be; opening a screen is left to the caller.
int Game::loadNewestYearlySave() {
    const std::string folder = getUserPath() + kSaveFolder;
    for (int year : yearlySaves()) {
        const std::string path = folder + "/WyMR-" + std::to_string(year) + ".wymr";
        if (LoadGameFile(path.c_str())) return year;
    }
    return -1;
}

bool Game::saveState(SaveKind which) {
    const std::string base = saveBase(which);
    zu::trace("Game::saveState - time to save game in %s, param: %d\n", base.c_str(), int(which));
    if (SaveGameFile(base.c_str())) return true;
    // Play goes on, but the player knows that what follows is not kept; an alert already up
    // (another failed save of the same moment, or a question) is left as it is.
    const SaveFileFailure& failure = LastSaveFileFailure();
    zu::printf("WyMR_PC: the game could not be saved in %s: %s\n", failure.name.c_str(), failure.reason.c_str());
    if (!CMessageView::current()) {
        const std::string text = "The game could not be saved: " + failure.reason;
        CMessageView::show("Error", text.c_str(), nullptr, "OK", nullptr);
    }
    return false;
}

void Game::deleteSaves() {
    deleteAdviceView();
    const std::string folder = getUserPath() + kSaveFolder;
    // Goes by the folder's listing and not by save names, so the snapshot and hidden leftovers of
    // a replaced save are deleted along with the yearly saves.
    if (K7qFileList* list = zu::api::k7qFileListDirectory(folder.c_str())) {
        char name[1000] = {};
        while (zu::api::k7qFileListNext(list, name, int32_t(sizeof name)) != 1) {
            name[sizeof name - 1] = '\0';
            // The listing can hold the folder itself and its parent, and neither may reach the
            // delete call.
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                zu::api::k7qFileDelete((folder + "/" + name).c_str());
            std::memset(name, 0, sizeof name);
        }
        zu::api::k7qFileListClose(list);
    }
    CIniFile::instance().setInt("currentScreen", 100);
}

}  // namespace wymr
