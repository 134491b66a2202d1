// The battle screens over the sample templates and a new game's clan: the codes the
// preparation screens hand to the combat rules (sacrifices, objectives, tactics, the battle
// treasure), the treasure list's rows, the radio groups, the raid's objectives by kind and
// land contact; the results page's loss table, enemy, pictures and text length; and a raid
// on the clan from the root controller through its results to the next screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/clan/combat/battle.h"
#include "game/clan/record/tribe.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/scene/scene_choices.h"
#include "game/screens/battle/battle_results_controller.h"
#include "game/screens/battle/offensive_battle_controller.h"
#include "game/screens/scene/scene_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/scene/game_file_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/shell/post_log.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// The battle treasures of the clan model, in its order.
constexpr int16_t kBattleTreasureKinds[] = {8, 10, 20, 21, 31, 39, 50, 55, 62, 79, 105, 113, 122};

class BattleScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetScriptRandom(&dice);
        dice.Seed(1330);
        // A new game's state holds the player's clan alone: four neighbours to fight.
        Clans(5);
        Target(2);
        clan->magic = 6;
        clan->treasures = TreasureSet();
        clan->Relation(2).adjacent = true;
        // No battle events interrupt the fights of these tests, and no scene asked for them.
        ScriptVarSetBool(wymr::kVarNoBattleEvent, true);
        battleRequested = 0;
    }
    void TearDown() override {
        delete screen;
        screen = nullptr;
        SetScriptRandom(nullptr);
        ScreenTest::TearDown();
        // The clans added here are not the next game's to free.
        ResetClans();
    }
    static void Clans(int n) {
        FillNamePool(false);
        while (ClanCount() < n) new CClan(true);
    }
    static void Target(int c) {
        ScriptLoadClan(int16_t(c));
        ScriptVars[wymr::kVarOpponent] = ScriptAccumulator;
    }
    void Treasures(int n) {
        for (int i = 0; i < n; ++i) clan->treasures.AddTreasure(kBattleTreasureKinds[i]);
    }
    // A battle screen of the kind from the screen table, loaded in the view.
    template <typename T = BattleController>
    T* Open(int kind) {
        delete screen;
        const bool offensive = kind == 5 || kind == 12;
        screen = createScreen(offensive ? kScreenOffensiveBattle : kScreenDefensiveBattle, kind);
        view_->GetRoot()->AddChild(screen);
        view_->Reactivate();
        screen->viewDidLoad();
        screen->viewLoaded = true;
        return dynamic_cast<T*>(screen);
    }
    // The player's click on a box or a list row: press and release.
    static void Tap(CZuUIElement* element) {
        ASSERT_NE(element, nullptr);
        CZuUIEventClick press(0, true, {2, 2}), release(0, false, {2, 2});
        element->HandleClick(&press);
        element->HandleClick(&release);
    }
    void Proceed(BattleController* battle) {
        ASSERT_NE(battle->proceedButton, nullptr);
        Click(battle->proceedButton);
    }
    static void Click(CZuUIElement* element) {
        auto* b = dynamic_cast<CZuUIButton*>(element);
        ASSERT_NE(b, nullptr);
        b->SetPressed(true);
        b->SetPressed(false);
    }
    static std::vector<std::string> Captions(const std::vector<CCheckBox*>& boxes) {
        std::vector<std::string> out;
        for (CCheckBox* b : boxes)
            if (b) out.push_back(Caption(b));
        return out;
    }
    template <size_t N>
    static std::vector<CCheckBox*> Boxes(const std::array<CCheckBox*, N>& boxes) {
        return std::vector<CCheckBox*>(boxes.begin(), boxes.end());
    }
    // The labels under root, in tree order (check boxes and buttons are labels too).
    static void Labels(CZuUIElement* root, std::vector<CZuUIElement*>& out) {
        for (CZuUIElement* c : root->Children()) {
            if (dynamic_cast<CZuUILabel*>(c)) out.push_back(c);
            Labels(c, out);
        }
    }
    // The button under root with that caption, or null.
    static CZuUIElement* Button(CZuUIElement* root, const std::string& text) {
        for (CZuUIElement* c : root->Children()) {
            if (dynamic_cast<CZuUIButton*>(c) && Caption(c) == text) return c;
            if (CZuUIElement* b = Button(c, text)) return b;
        }
        return nullptr;
    }
    static CZuUIElement* Labelled(CZuUIElement* root, const std::string& text) {
        std::vector<CZuUIElement*> all;
        Labels(root, all);
        for (CZuUIElement* e : all)
            if (Caption(e) == text) return e;
        return nullptr;
    }
    static std::vector<bool> Checked(const std::vector<CCheckBox*>& boxes) {
        std::vector<bool> out;
        for (CCheckBox* b : boxes) out.push_back(b && b->GetChecked());
        return out;
    }

    clan_test::ScriptedRandom dice;
    CUIController* screen = nullptr;
};

TEST_F(BattleScreen, DefensiveChoicesReachTheCombatRules) {
    Treasures(3);
    struct Case {
        const char* name;
        bool first, second;
        int objectiveBox, tacticBox;  // -1: the preset one
        std::vector<int> treasureTaps;  // rows tapped in order
        int sacrifices, objective;
        int32_t tactic;
        int treasure;  // the choice: 0 none, n the n-th battle treasure
    } cases[] = {
        {"as it opens", false, false, -1, -1, {}, 0, kDriveOff, kManeuver, 0},
        {"first deity", true, false, 1, 0, {0}, 4, kKillMany, kSkirmish, 1},
        {"second deity", false, true, 2, 2, {0, 2}, 2, kTakeCaptives, kCharge, 3},
        {"both, the treasure tapped again", true, true, 3, 3, {1, 1}, 6, kSurvival, kEvade, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dice.Seed(1330);
        clan->magic = 6;
        auto* battle = Open<DefensiveBattleController>(6);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->treasureChoice, 0);
        if (c.first) Tap(battle->sacrificeBoxes[0]);
        if (c.second) Tap(battle->sacrificeBoxes[1]);
        if (c.objectiveBox >= 0) Tap(battle->objectiveBoxes[size_t(c.objectiveBox)]);
        if (c.tacticBox >= 0) Tap(battle->tacticBoxes[size_t(c.tacticBox)]);
        for (int row : c.treasureTaps) Tap(battle->treasures->rows[size_t(row)]);
        EXPECT_EQ(battle->treasureChoice, c.treasure);
        battle->magicSlider->setValue(2);
        Proceed(battle);
        EXPECT_FALSE(battle->proceedButton->IsVisible());
        const CBattle& b = clan->battle;
        EXPECT_EQ(b.ours.sacrifices, c.sacrifices);
        EXPECT_EQ(b.ours.objective, c.objective);
        EXPECT_EQ(b.ours.tactic, c.tactic);
        EXPECT_EQ(b.ours.magic, 2);
        EXPECT_EQ(b.treasure, clan->NthTreasureId(c.treasure));
        EXPECT_EQ(ScriptVarGetInt(wymr::kVarBattleObjective), c.objective);
        EXPECT_EQ(battle->sacrifices, c.sacrifices);
        EXPECT_TRUE(b.finished);
    }
}

TEST_F(BattleScreen, OffensiveChoicesReachTheRaidRules) {
    ScriptVarSetInt(wymr::kVarFootmen, 30);
    ScriptVarSetInt(wymr::kVarWeaponthanes, 5);
    struct Case {
        const char* name;
        bool bothSacrifices;
        int objectiveBox, tacticBox;
        int sacrifices, objective;
        int32_t tactic;
    } cases[] = {
        {"as it opens", false, -1, -1, 0, kPlunder, kManeuver},
        {"burn", true, OffensiveBattleController::kBurnBox, 0, 6, kBurnSteads, kSkirmish},
        {"seize", false, OffensiveBattleController::kSeizeBox, 2, 0, kSeizeLand, kCharge},
        {"kill", false, OffensiveBattleController::kKillBox, 3, 0, kKillMany, kEvade},
        {"captives", true, OffensiveBattleController::kCaptivesBox, -1, 6, kTakeCaptives, kManeuver},
        {"survival", false, OffensiveBattleController::kSurvivalBox, -1, 0, kSurvival, kManeuver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dice.Seed(1330);
        Target(2);
        auto* battle = Open<OffensiveBattleController>(5);
        ASSERT_NE(battle, nullptr);
        if (c.bothSacrifices) {
            Tap(battle->sacrificeBoxes[0]);
            Tap(battle->sacrificeBoxes[1]);
        }
        if (c.objectiveBox >= 0) Tap(battle->objectiveBoxes[size_t(c.objectiveBox)]);
        if (c.tacticBox >= 0) Tap(battle->tacticBoxes[size_t(c.tacticBox)]);
        Proceed(battle);
        EXPECT_FALSE(battle->proceedButton->IsVisible());
        const CBattle& b = clan->battle;
        EXPECT_EQ(clan->battleType, 5);
        EXPECT_EQ(b.ours.sacrifices, c.sacrifices);
        EXPECT_EQ(b.ours.objective, c.objective);
        EXPECT_EQ(b.ours.tactic, c.tactic);
        EXPECT_EQ(ScriptVarGetInt(wymr::kVarBattleObjective), c.objective);
        EXPECT_EQ(b.treasure, 0);
    }
}

TEST_F(BattleScreen, TheRaidsObjectivesByKindAndLandContact) {
    const struct {
        int kind;
        bool adjacent;
        std::vector<std::string> offered;
    } cases[] = {
        {5, true, {"Plunder", "Burn steads", "Seize their land", "Kill as many as possible", "Take captives", "Survival"}},
        {5, false, {"Plunder", "Burn steads", "Kill as many as possible", "Take captives", "Survival"}},
        {12, true, {"Plunder", "Kill as many as possible", "Take captives", "Survival"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        clan->Relation(2).adjacent = c.adjacent;
        auto* battle = Open<OffensiveBattleController>(c.kind);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(Captions(Boxes(battle->objectiveBoxes)), c.offered);
        CCheckBox* plunder = battle->objectiveBoxes[OffensiveBattleController::kPlunderBox];
        EXPECT_TRUE(plunder->GetChecked());
        // Plunder shares its row with Burn steads, and has the row to itself without it.
        EXPECT_EQ(plunder->GetSize().x, c.kind == 12 ? battle->columnWidth : battle->columnWidth / 2);
    }
    // Without a relation record nothing is seized either.
    clan->relations.erase(2);
    auto* battle = Open<OffensiveBattleController>(5);
    EXPECT_EQ(battle->objectiveBoxes[OffensiveBattleController::kSeizeBox], nullptr);
}

TEST_F(BattleScreen, RadioGroupsStayExclusive) {
    auto* battle = Open<DefensiveBattleController>(6);
    ASSERT_NE(battle, nullptr);
    const std::vector<CCheckBox*> objectives = Boxes(battle->objectiveBoxes), tactics = Boxes(battle->tacticBoxes);
    EXPECT_EQ(Captions(objectives),
              (std::vector<std::string>{"Drive them off", "Kill as many as possible", "Take captives", "Survival"}));
    EXPECT_EQ(Captions(tactics), (std::vector<std::string>{"Skirmish", "Maneuver", "Charge", "Evade"}));
    EXPECT_EQ(Checked(objectives), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(Checked(tactics), (std::vector<bool>{false, true, false, false}));
    // The checked one stays as it is.
    Tap(objectives[0]);
    EXPECT_EQ(Checked(objectives), (std::vector<bool>{true, false, false, false}));
    // Another checks and clears its own group only.
    Tap(objectives[3]);
    EXPECT_EQ(Checked(objectives), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(Checked(tactics), (std::vector<bool>{false, true, false, false}));
    Tap(tactics[2]);
    EXPECT_EQ(Checked(tactics), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(Checked(objectives), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(battle->checkedObjective(), kSurvival);
    EXPECT_EQ(battle->checkedTactic(), kCharge);
    // A sacrifice box is no radio button: it unticks again.
    Tap(battle->sacrificeBoxes[1]);
    Tap(battle->sacrificeBoxes[1]);
    EXPECT_FALSE(battle->sacrificeBoxes[1]->GetChecked());
    EXPECT_EQ(battle->checkedSacrifices(), 0);
}

TEST_F(BattleScreen, TheTreasureListByTheTreasuresOwned) {
    const struct {
        int owned, rows;
    } cases[] = {{0, 0}, {1, 1}, {6, 6}, {8, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owned);
        clan->treasures = TreasureSet();
        Treasures(c.owned);
        auto* battle = Open(6);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(Labelled(battle, "Use Treasure") != nullptr, c.owned > 0);
        if (c.owned == 0) {
            EXPECT_EQ(battle->treasures, nullptr);
            EXPECT_EQ(battle->treasureView, nullptr);
            EXPECT_EQ(battle->treasureChoice, 0);
            continue;
        }
        ASSERT_NE(battle->treasures, nullptr);
        EXPECT_EQ(int(battle->treasures->rows.size()), c.owned);
        EXPECT_EQ(battle->treasureView->GetSize().y, c.rows * int(proceedButtonTextSize()));
        EXPECT_FALSE(battle->treasures->keepSelection);
        EXPECT_EQ(battle->descriptionForItem(battle->treasures.get(), 1), clan->NthBattleTreasureName(1));
        EXPECT_EQ(battle->descriptionSize(battle->treasures.get()).width, battle->treasureView->GetSize().x);
    }
}

TEST_F(BattleScreen, TheScreenHoldsThePictureStoryAndEveryControl) {
    auto* battle = Open(6);
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->magicSlider->maximum, 6);
    EXPECT_EQ(Caption(battle->sacrificeBoxes[0]), std::string("Sacrifice to ") + WorldDeityName(wymr::kDeityKingGod));
    EXPECT_EQ(Caption(battle->sacrificeBoxes[1]), std::string("Sacrifice to ") + WorldDeityName(8));
    EXPECT_EQ(Caption(battle->introText).rfind("We're being raided by the ", 0), 0u) << Caption(battle->introText);
    // The battle's picture of the sample data on the picture button.
    CZuPropertyPtr<CZuTexture> picture;
    CZuPropertySet* face = battle->background->GetInlineStyle("buttonUp");
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->GetProperty("texture", &picture, true, false));
    EXPECT_NE(picture.object, nullptr);
    // The picture moves below the story; the column scrolls over every control.
    const CZuUIRect text = battle->introText->GetFrame();
    EXPECT_GE(battle->background->GetPos().y, text.y + text.h + 8);
    EXPECT_EQ(battle->layoutRoot->FindChild("aroundFrame", true)->GetPos(), battle->background->GetPos());
    const CZuUIRect proceed = battle->proceedButton->GetFrame();
    EXPECT_GE(battle->scrollerView->GetSizeMin().y, proceed.y + proceed.h);
    EXPECT_EQ(Caption(battle->proceedButton), "Proceed");
    // A large layout has no text fade.
    battle->toggleText();
    EXPECT_FALSE(battle->textAnimating);
    EXPECT_TRUE(battle->textHolder->IsVisible());
}

TEST_F(BattleScreen, TheTutorialHearsOfBothBattles) {
    Open(6);
    ASSERT_EQ(ScreenReadBack::Queued(&Tutorial::onSceneShown), 1);
    EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&Tutorial::onSceneShown)), -4);
    CDeferredCalls::instance().cancelTarget(&Tutorial::instance());
    PostCounter next(notifTutorialNext);
    auto* raid = Open<OffensiveBattleController>(5);
    ASSERT_NE(raid, nullptr);
    EXPECT_EQ(ScreenReadBack::Queued(&Tutorial::onSceneShown), 0);
    raid->magicSlider->setValue(1);
    raid->magicSlider->setValue(2);
    EXPECT_EQ(next.count, 2) << "every change of the magic";
    Proceed(raid);
    ASSERT_EQ(ScreenReadBack::Queued(&Tutorial::onSceneShown), 1);
    EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&Tutorial::onSceneShown)), 80);
    // The tutorial game without magic hears at once that there is none to set.
    CDeferredCalls::instance().cancelTarget(&Tutorial::instance());
    clan->magic = 0;
    ScriptVarSetBool(wymr::kVarTutorial, true);
    next.count = 0;
    Open<OffensiveBattleController>(5);
    EXPECT_EQ(next.count, Tutorial::instance().step() < 36 ? 1 : 0);
    ScriptVarSetBool(wymr::kVarTutorial, false);
}

// The results page.

const char* const kResultScenes = R"(
.scene 2
    text "The raiders are gone."
    choice_parameter #0
    end
.scene 3
    text "The fighting went on from dawn to dusk. The raiders came over the ridge in three bands, and our weaponthanes met the first of them at the ford. The fyrd held the second by the steads while the third circled round the hill and fell upon the herds. Many were hurt on both sides, and neither could claim the field when the sun went down. The skalds will argue about this day for years to come, each telling it in the way that best pleases the hall that feeds them."
    choice_parameter #0
    end
)";

class BattleResults : public BattleScreen {
protected:
    void SetUp() override {
        BattleScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Put(base_ / "rom" / "WyMr" / "scenes.dat", Bytes(scene_test::SceneFileBytes(kResultScenes)));
        ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
        for (int v = 118; v <= 125; ++v) ScriptVarSetInt(int16_t(v), 0);
        {
            CZuUIElementBucketScope bucket;
            host = new CUIController();
        }
        root->addSubview(host);
        root->currentScreen = host;
    }
    void TearDown() override {
        if (root) root->currentScreen = nullptr;
        BattleScreen::TearDown();
    }
    static std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
    BattleResultsController* Show(int scene) {
        Game::instance().showBattleResults(int16_t(scene));
        for (CZuUIElement* c : host->Children())
            if (auto* results = dynamic_cast<BattleResultsController*>(c)) return results;
        return nullptr;
    }
    // The table's labels after the scene text: the two headers, then each row's two values
    // and its text.
    static std::vector<std::string> Table(BattleResultsController* results) {
        std::vector<std::string> out;
        std::vector<CZuUIElement*> labels;
        Labels(results->pageHolder, labels);
        for (CZuUIElement* l : labels)
            if (l != results->textLabel) out.push_back(Caption(l));
        return out;
    }
    CUIController* host = nullptr;
};

TEST_F(BattleResults, LossesByRowAndSide) {
    const int values[] = {10, 12, 6, 4, 3, 5, 2, 1};  // variables 118 to 125
    for (int i = 0; i < 8; ++i) ScriptVarSetInt(int16_t(118 + i), values[i]);
    // Read as 16-bit values.
    ScriptVarSetInt(wymr::kVarTheirFootmenKilled, 65536 + 12);
    PostCounter next(notifTutorialNext);
    BattleResultsController* results = Show(2);
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->layoutRoot->IsVisible());
    EXPECT_EQ(next.count, 1);
    const std::string enemy = ClanByIndex(2)->name;
    EXPECT_EQ(Table(results), (std::vector<std::string>{"Ours", enemy, "3", "5", "Weaponthanes killed", "1", "2",
                                                         "Weaponthanes wounded", "10", "12", "Footmen killed", "4",
                                                         "6", "Footmen wounded"}));
    // Ours in the right column, theirs left of it.
    const int d = results->textLabel->GetSizeMax().x, f = 63;
    CZuUIElement* ours = Labelled(results->pageHolder, "3");
    CZuUIElement* theirs = Labelled(results->pageHolder, "5");
    EXPECT_EQ(ours->GetPos().x, d - f - 4);
    EXPECT_EQ(theirs->GetPos().x, d - 2 * f - 4);
    EXPECT_EQ(ours->GetPos().y, theirs->GetPos().y);
}

TEST_F(BattleResults, ZeroLossesShowZeroInEveryCell) {
    BattleResultsController* results = Show(2);
    ASSERT_NE(results, nullptr);
    const std::vector<std::string> table = Table(results);
    ASSERT_EQ(table.size(), 14u);
    for (size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(table[2 + 3 * row], "0");
        EXPECT_EQ(table[3 + 3 * row], "0");
    }
}

TEST_F(BattleResults, TheEnemyOverItsColumnAndItsTroopWords) {
    // Clan 34 is one of the peoples with troops of their own names.
    Clans(34);
    CTribe* tribe = new CTribe("Ord");
    const struct {
        const char* name;
        int clanIndex;  // 0: the tribe
        std::string header, elite, common;
    } cases[] = {
        {"a clan", 3, ClanByIndex(3)->name, "Weaponthanes", "Footmen"},
        {"a tribe", 0, tribe->name, "Weaponthanes", "Footmen"},
        {"nobody: our own", -1, clan->name, "Weaponthanes", "Footmen"},
        {"past the clans: the first", 99, ClanByIndex(1)->name, "Weaponthanes", "Footmen"},
        {"special troops", 34, ClanByIndex(34)->name, "Elite Fighters", "Fighters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clanIndex > ClanCount()) ScriptVarSetInt(wymr::kVarOpponent, c.clanIndex);
        else if (c.clanIndex > 0) Target(c.clanIndex);
        else if (c.clanIndex == 0) {
            ScriptLoadTribe(tribe->id);
            ScriptVars[wymr::kVarOpponent] = ScriptAccumulator;
        } else {
            ScriptVarSetInt(wymr::kVarOpponent, 0);
        }
        BattleResultsController* results = Show(2);
        ASSERT_NE(results, nullptr);
        const std::vector<std::string> table = Table(results);
        ASSERT_EQ(table.size(), 14u);
        EXPECT_EQ(table[1], c.header);
        EXPECT_EQ(table[4], c.elite + " killed");
        EXPECT_EQ(table[10], c.common + " killed");
        host->RemoveChild(results);
        delete results;
    }
}

TEST_F(BattleResults, AMissingPictureShowsTheClearTexture) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
    fs::copy_file(data / "WyMR_res.group.bin", base_ / "rom" / "WyMR_res.group.bin", fs::copy_options::overwrite_existing);
    CZuResGroup* res = ZuResManager()->LoadGroup("WyMR_res.group", false);
    ASSERT_NE(res, nullptr) << ZuResLastLoadError();
    CZuTexture* clear = screenGroupTexture("Clear64x64");
    ASSERT_NE(clear, nullptr);
    clan->resultPicture = 26;  // painted in the sample data
    clan->outcomePicture = 99;  // no such picture
    BattleResultsController* results = Show(2);
    ASSERT_NE(results, nullptr);
    auto* left = dynamic_cast<CZuUIImage*>(results->leftResult);
    auto* right = dynamic_cast<CZuUIImage*>(results->rightResult);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left->GetTexture(), nullptr);
    EXPECT_NE(left->GetTexture(), clear);
    EXPECT_EQ(right->GetTexture(), clear);
    EXPECT_TRUE(results->layoutRoot->IsVisible());
    host->RemoveChild(results);
    delete results;
    ZuResManager()->DestroyGroup(res);
}

TEST_F(BattleResults, ALongTextPushesTheTableDown) {
    BattleResultsController* brief = Show(2);
    ASSERT_NE(brief, nullptr);
    const int briefTop = Labelled(brief->pageHolder, "Ours")->GetPos().y;
    host->RemoveChild(brief);
    delete brief;
    BattleResultsController* results = Show(3);
    ASSERT_NE(results, nullptr);
    const int textHeight = results->textLabel->GetSize().y;
    CZuUIElement* ours = Labelled(results->pageHolder, "Ours");
    EXPECT_EQ(ours->GetPos().y, textHeight + 30);
    EXPECT_GT(ours->GetPos().y, briefTop);
    // The close button follows the table, and the scroll area reaches the button's bottom.
    const CZuUIRect close = results->closeButton->GetFrame();
    EXPECT_GT(close.y, ours->GetPos().y);
    EXPECT_EQ(results->pageHolder->GetSizeMin().y,
              std::max(results->pageScroll->GetSize().y, close.y + close.h));
    // It keeps its width (not its frame's x, 0, which would leave no width to scroll in).
    EXPECT_EQ(results->pageHolder->GetSizeMin().x, results->pageHolder->GetSize().x);
    EXPECT_GT(results->pageHolder->GetSizeMin().x, 0);
}

// The raid on the clan as the game plays it: the root opens the defence, the commit fights
// it, the season loop shows the results over it, and closing them moves the game on.
TEST_F(BattleResults, ARaidOnTheClanFromTheRootThroughItsResults) {
    root->currentScreen = nullptr;
    root->startBattle(wymr::kBattleRaidOnClan);
    auto* battle = dynamic_cast<DefensiveBattleController*>(root->currentScreen);
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(root->currentKind, kScreenScene);
    root->RenderContents(nullptr);
    ASSERT_TRUE(battle->viewLoaded);
    view_->Reactivate();
    Tap(battle->objectiveBoxes[DefensiveBattleController::kKillBox]);
    Proceed(battle);
    ASSERT_TRUE(clan->battle.finished);
    BattleResultsController* results = nullptr;
    for (CZuUIElement* c : battle->Children())
        if ((results = dynamic_cast<BattleResultsController*>(c))) break;
    ASSERT_NE(results, nullptr) << "the results are shown over the battle";
    EXPECT_TRUE(results->sceneId == 2 || results->sceneId == 3) << results->sceneId;
    EXPECT_EQ(Table(results)[1], ClanByIndex(2)->name);
    EXPECT_EQ(Table(results)[2], std::to_string(ScriptVars[wymr::kVarOurWeaponthanesKilled].ToShort()));
    results->tappedCancel();
    FramesUntilStill();
    EXPECT_NE(root->currentScreen, battle) << "the game moved on";
    EXPECT_NE(dynamic_cast<ManagementController*>(root->currentScreen), nullptr);
}

// A defence that a moment of the fight breaks off, over the sample data's scenes: the fight's
// page (the raiders' leader falls) comes first, and whatever the player answers there, the
// battle ends in its results page and in the clan's record of raids suffered.
class DefenceWithAnEvent : public BattleScreen {
protected:
    void SetUp() override {
        BattleScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
        ScriptVarSetBool(wymr::kVarNoBattleEvent, false);
        // A moment of the fight needs a fighter at home whom it can name.
        if (clan->PersonCount() == 0) clan->AddRandomPerson();
        for (int id = 1; id <= clan->PersonCount(); ++id) {
            CPerson* p = clan->Person(id);
            if (!p || !p->IsAvailableAtHome()) continue;
            p->skills[2] = 5;  // Combat
            p->deityMask &= ~0x200d0u;
            break;
        }
    }
    // The results page over the current screen, or null.
    BattleResultsController* ResultsShown() const {
        if (!root->currentScreen) return nullptr;
        for (CZuUIElement* c : root->currentScreen->Children())
            if (auto* results = dynamic_cast<BattleResultsController*>(c)) return results;
        return nullptr;
    }
    SceneController* ScenePage() const { return dynamic_cast<SceneController*>(root->currentScreen); }
};

TEST_F(DefenceWithAnEvent, EveryAnswerOfTheFightsPageEndsInTheResults) {
    for (const char* answer : {"Strike now", "Let them flee"}) {
        SCOPED_TRACE(answer);
        clan->raidsSuffered.clear();
        root->currentScreen = nullptr;
        root->startBattle(wymr::kBattleRaidOnClan);
        auto* battle = dynamic_cast<DefensiveBattleController*>(root->currentScreen);
        ASSERT_NE(battle, nullptr);
        root->RenderContents(nullptr);
        ASSERT_TRUE(battle->viewLoaded);
        view_->Reactivate();
        // The tutorial's raid forces this moment; here the battle is told so.
        clan->battle.forcedEvent = 35;
        Proceed(battle);
        FramesUntilStill();
        ASSERT_NE(ScenePage(), nullptr) << "the fight's page";
        EXPECT_EQ(ScenePage()->sceneId, 35);
        EXPECT_FALSE(clan->battle.finished) << "the fight waits for the player";
        CZuUIElement* button = nullptr;
        for (CZuUIElement* b : ScenePage()->responseButtons)
            if (Caption(b) == answer) button = b;
        ASSERT_NE(button, nullptr) << ScenePage()->responseButtons.size() << " answers";
        Click(button);
        // The page's answer, then its outcome's Done or Proceed, until the game has moved on
        // from it.
        for (int pages = 0; pages < 4 && !ResultsShown() && ScenePage(); ++pages) {
            FramesUntilStill();
            if (ResultsShown() || !ScenePage()) break;
            CZuUIElement* next = ScenePage()->primaryProceedButton;
            if (!next) next = Button(ScenePage(), "Done");
            if (!next) next = Button(ScenePage(), "Proceed");
            if (!next) break;
            Click(next);
            FramesUntilStill();
        }
        BattleResultsController* results = ResultsShown();
        ASSERT_NE(results, nullptr) << "the results follow the fight's page";
        EXPECT_TRUE(results->sceneId == 2 || results->sceneId == 3) << results->sceneId;
        EXPECT_TRUE(clan->battle.finished);
        ASSERT_EQ(clan->raidsSuffered.size(), 1u) << "the raid is on the clan's record";
        EXPECT_EQ(clan->raidsSuffered[0].clan, 2);
        results->tappedCancel();
        FramesUntilStill();
        EXPECT_EQ(ResultsShown(), nullptr);
        EXPECT_NE(dynamic_cast<ManagementController*>(root->currentScreen), nullptr) << "the game moved on";
    }
}

// Every page that breaks a fight off (the battle's moments, and the war charm that failed),
// answered every way it can be, concludes the battle: its results are queued and the raid is
// on the clan's record.
TEST_F(DefenceWithAnEvent, EveryPageThatBreaksAFightOffConcludesItWhateverTheAnswer) {
    constexpr int kMoments[] = {18, 21, 22, 24, 26, 27, 28, 29, 30, 33, 34, 35, 37, 38, 39, 41, 42, 43, 44};
    constexpr int kCharmFailed = 31;
    std::vector<int> pages(std::begin(kMoments), std::end(kMoments));
    pages.push_back(kCharmFailed);
    CScene* story = CurrentScene();
    ASSERT_NE(story, nullptr);
    for (int page : pages) {
        for (int answer = 1;; ++answer) {
            SCOPED_TRACE("page " + std::to_string(page) + ", answer " + std::to_string(answer));
            ClearPendingScenes();
            clan->raidsSuffered.clear();
            Target(2);
            clan->BattleBriefing(wymr::kBattleRaidOnClan);
            if (page == kCharmFailed) {
                ScriptVarSetBool(wymr::kVarNoBattleEvent, true);
                QueueScene(kCharmFailed, -1000);
            } else {
                ScriptVarSetBool(wymr::kVarNoBattleEvent, false);
                clan->battle.forcedEvent = page;
                // Moment 37 turns into 38 on some rolls of its die: keep it 37.
                if (page == 37) clan->battle.presetEventRoll = 1;
            }
            clan->FightDefence(0, 0, 8, 3, 0);
            ASSERT_FALSE(clan->battle.finished) << "the page decides the fight";
            ASSERT_TRUE(IsScenePending(page));
            RemovePendingScene(page);
            story->StartScene(page);
            const int answers = story->responses.ActiveCount();
            if (answers > 0) story->ChooseResponse(answer);
            EXPECT_TRUE(clan->battle.finished);
            EXPECT_TRUE(IsScenePending(2) || IsScenePending(3)) << "no results queued";
            EXPECT_EQ(clan->raidsSuffered.size(), 1u);
            story->FinishScene();
            if (answer >= answers) break;
        }
    }
}

// Small layouts (a process of their own, see tests/game/CMakeLists.txt): the picture is the
// button that fades the story text out and back in, and the objectives take whole rows.
class SmallLayoutBattle : public BattleScreen {
protected:
    void SetUp() override {
        BattleScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (isLargeLayout()) GTEST_SKIP() << "this process's screen is large";
    }
    static uint8_t Alpha(CZuUIElement* e) { return e->GetColour().a; }
};

TEST_F(SmallLayoutBattle, ThePictureFadesTheTextOutAndBackIn) {
    auto* battle = Open<DefensiveBattleController>(6);
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(battle->textHolder->IsVisible());
    // The picture on both faces of the button.
    EXPECT_NE(battle->background->GetInlineStyle("buttonUp"), nullptr);
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "BattleController", "toggleText"));
    EXPECT_TRUE(battle->textAnimating);
    battle->OnUpdate(500);
    EXPECT_EQ(Alpha(battle->textHolder), 127);
    EXPECT_TRUE(battle->textHolder->IsVisible());
    battle->OnUpdate(600);
    EXPECT_FALSE(battle->textAnimating);
    EXPECT_FALSE(battle->textHolder->IsVisible());
    EXPECT_EQ(Alpha(battle->textHolder), 0);
    // Nothing moves between fades.
    battle->OnUpdate(500);
    EXPECT_FALSE(battle->textHolder->IsVisible());
    battle->toggleText();
    EXPECT_TRUE(battle->textHolder->IsVisible());
    EXPECT_FLOAT_EQ(battle->textOpacity, 0.0f);
    battle->OnUpdate(1000);
    EXPECT_FALSE(battle->textAnimating);
    EXPECT_EQ(Alpha(battle->textHolder), 255);
    // Committing fades the text out too.
    Proceed(battle);
    EXPECT_TRUE(battle->textAnimating);
    EXPECT_FALSE(battle->textFadingIn);
}

TEST_F(SmallLayoutBattle, ObjectivesTakeWholeRows) {
    auto* defence = Open<DefensiveBattleController>(6);
    ASSERT_NE(defence, nullptr);
    CCheckBox* captives = defence->objectiveBoxes[DefensiveBattleController::kCaptivesBox];
    CCheckBox* survival = defence->objectiveBoxes[DefensiveBattleController::kSurvivalBox];
    EXPECT_EQ(captives->GetSize().x, defence->columnWidth);
    EXPECT_GT(survival->GetPos().y, captives->GetPos().y);
    EXPECT_EQ(survival->GetPos().x, captives->GetPos().x);
    auto* raid = Open<OffensiveBattleController>(5);
    ASSERT_NE(raid, nullptr);
    for (CCheckBox* box : raid->objectiveBoxes) {
        if (!box) continue;
        EXPECT_EQ(box->GetSize().x, raid->columnWidth) << Caption(box);
    }
}

}  // namespace
}  // namespace zu::test
