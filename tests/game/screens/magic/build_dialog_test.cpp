// The build dialog over the sample templates: the check codes' texts, the build sentence and the
// level buttons by level and check, the parts a deity's highest level hides, and a level set by
// a button's tag or built at the clan model's cost.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/widget/ui_button.h"
#include "game/clan/magic/blessing_tables.h"
#include "game/screens/magic/build_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/game/screens/dialog_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Follows a build check from the clan's code to what the dialog shows and does. The code picks a
// text key, the sentence takes the deity's name, and the level and code together decide which of
// three buttons appear and which level their tags carry. The dialog tests set the selected deity
// and the clan before opening, because the dialog reads them then. Pressing a button hands its tag
// to the clan as the new level, and the clan model takes the cost.
TEST(BuildChecks, CodesGiveTheirTextKeys) {
    const struct {
        int code;
        const char* key;
    } cases[] = {{1, "BuildPossible"}, {0, "BuildImpossible"}, {-1, "CantAfford"}, {-2, "CantWorship"},
                 {-3, "CantRitual"},   {-4, "BuildPossible"},  {7, "BuildPossible"}};
    // Codes without a text of their own, here -4 and 7, fall back to "BuildPossible".
    for (const auto& c : cases) EXPECT_STREQ(buildCheckKey(c.code), c.key) << c.code;
}

TEST(BuildChecks, TheSentenceTakesTheDataTextOnlyWithOneTextConversion) {
    const struct {
        const char* text;
        std::string shown;
    } cases[] = {{"You can build for %s.", "You can build for Warrior."},
                 {"%s and %s", "%s and %s"},
                 {"Build %d", "Build %d"},
                 {"Build %n%s", "Build %n%s"}};
    // One text argument is supplied, so just a single %s may be formatted. A second %s would read
    // an argument that is not there, %d would take text for a number and %n writes to memory; such
    // texts come back unchanged.
    for (const auto& c : cases) EXPECT_EQ(formatText("BuildPossible", c.text, std::string("Warrior")), c.shown) << c.text;
}

TEST(BuildChecks, ButtonsByLevelAndCode) {
    struct Case {
        int level, code;
        LevelButtons expected;
    } cases[] = {
        {0, 1, {{true, 1, false}, {false, 0, false}, {false, 0, false}}},
        {0, -1, {{false, 1, false}, {false, 0, false}, {false, 0, false}}},
        {1, 1, {{true, 0, true}, {true, 2, false}, {false, 0, false}}},
        {1, -1, {{true, 0, true}, {false, 2, false}, {false, 0, false}}},
        {2, 1, {{false, 0, false}, {true, 1, true}, {true, 3, false}}},
        {2, 0, {{false, 0, false}, {true, 1, true}, {false, 3, false}}},
        {3, 0, {{false, 0, false}, {false, 0, false}, {true, 2, true}}},
    };
    // A tag is the level its button sets. At level 2 the temple button reduces to 1 and the great
    // temple button builds 3, while the shrine button is gone. Building needs code 1; reducing is
    // offered whatever the code, as level 3 with code 0 shows.
    for (const Case& c : cases) {
        const LevelButtons b = levelButtons(c.level, c.code);
        const LevelButton* got[] = {&b.shrine, &b.temple, &b.great};
        const LevelButton* want[] = {&c.expected.shrine, &c.expected.temple, &c.expected.great};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << " code " << c.code << " button " << i);
            EXPECT_EQ(got[i]->shown, want[i]->shown);
            // The tag of a hidden button is left open, since nobody can press it.
            if (want[i]->shown) {
                EXPECT_EQ(got[i]->tag, want[i]->tag);
            }
            EXPECT_EQ(got[i]->reduce, want[i]->reduce);
        }
    }
}

TEST_F(DecisionDialog, TheBuildSentenceFormatsTheCheckWithTheDeitysName) {
    selectedDeity = kBuildDeity;
    clan->magic = 0;
    auto* dialog = Open<BuildController>();
    const int code = clan->BuildCheck(kBuildDeity);
    EXPECT_EQ(Caption(dialog->sentenceLabel), formatLocalized(buildCheckKey(code), std::string(WorldDeityName(kBuildDeity))));
    // Both sides of the comparison above go through the same formatting, so this checks separately
    // that the name really reached the sentence.
    EXPECT_NE(Caption(dialog->sentenceLabel).find(WorldDeityName(kBuildDeity)), std::string::npos);
    EXPECT_EQ(Caption(dialog->deityName), WorldDeityName(kBuildDeity));
}

TEST_F(DecisionDialog, AShrineWithoutMagicForATempleShowsOnlyReduce) {
    selectedDeity = kBuildDeity;
    clan->shrineMask |= DeityBit(kBuildDeity);
    clan->magic = 20;
    // Pins the starting point: 20 magic does not pay for a temple, so the dialog has level 1 with
    // code -1 and offers no enlargement.
    ASSERT_EQ(clan->BuildCheck(kBuildDeity), -1);
    auto* dialog = Open<BuildController>();
    EXPECT_TRUE(dialog->shrineButton->IsVisible());
    EXPECT_EQ(Caption(dialog->shrineButton), "Reduce");
    EXPECT_EQ(tagOf(dialog->shrineButton), 0);
    EXPECT_FALSE(dialog->templeButton->IsVisible());
    EXPECT_NE(Caption(dialog->sentenceLabel).find(WorldDeityName(kBuildDeity)), std::string::npos);
}

TEST_F(DecisionDialog, TheDeitysHighestLevelHidesTheGreaterParts) {
    struct Case {
        int deity;
        bool temple, great;
    } cases[] = {{1, false, false}, {4, true, false}, {kBuildDeity, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deity);
        selectedDeity = int16_t(c.deity);
        auto* dialog = Open<BuildController>();
        EXPECT_EQ(dialog->templeGroup->IsVisible(), c.temple);
        EXPECT_EQ(dialog->greatTempleGroup->IsVisible(), c.great);
        // Only the hidden case is checked, because in a visible group the button still depends on
        // the clan's level and the check.
        if (!c.temple) {
            EXPECT_FALSE(dialog->templeButton->IsVisible());
        }
        if (!c.great) {
            EXPECT_FALSE(dialog->greatTempleButton->IsVisible());
        }
    }
}

TEST_F(DecisionDialog, ADeityWithoutHolyPlacesShowsNoButtonAndBuildImpossible) {
    selectedDeity = 2;
    // Makes sure the data still gives this deity no holy place; otherwise the expectations below
    // would not apply.
    ASSERT_EQ(blessings::MaxLevel(2), 0);
    auto* dialog = Open<BuildController>();
    EXPECT_EQ(Caption(dialog->sentenceLabel), formatLocalized("BuildImpossible", std::string(WorldDeityName(2))));
    for (CZuUIElement* b : {dialog->shrineButton, dialog->templeButton, dialog->greatTempleButton})
        EXPECT_FALSE(b->IsVisible());
}

TEST_F(DecisionDialog, ReducingATempleSetsTheTagsLevelAndContinues) {
    selectedDeity = kBuildDeity;
    clan->templeMask |= DeityBit(kBuildDeity);
    auto* dialog = Open<BuildController>();
    ASSERT_EQ(tagOf(dialog->templeButton), 1);
    // The button is passed in because its tag holds the level to set: 1 here, one below the
    // temple.
    dialog->setTempleCode(dialog->templeButton);
    EXPECT_EQ(clan->TempleLevel(kBuildDeity), 1) << "a temple goes back to a shrine, never to nothing";
    EXPECT_EQ(Continues(), 1);
}

TEST_F(DecisionDialog, AShrineBuiltWithMagicButFewGoodsCostsWhatTheClanModelTakes) {
    selectedDeity = kBuildDeity;
    // Deity numbers start at 1 and the knowledge rows at 0, hence the subtraction.
    for (int s = 0; s < 4; ++s) clan->blessingKnowledge[kBuildDeity - 1][s] = 1;
    clan->magic = 10;
    clan->goods = 4;
    clan->cows = 50;
    ASSERT_EQ(clan->BuildCheck(kBuildDeity), 1) << "the check weighs magic only";
    // The two checks disagree on purpose: this one refuses for want of goods, but the dialog's
    // button follows BuildCheck and stays visible.
    ASSERT_EQ(clan->CanRaiseHolyPlace(kBuildDeity), -1);
    auto* dialog = Open<BuildController>();
    ASSERT_TRUE(dialog->shrineButton->IsVisible());
    dialog->setTempleCode(dialog->shrineButton);
    EXPECT_EQ(clan->TempleLevel(kBuildDeity), 1);
    EXPECT_EQ(clan->magic, 10) << "the dialog charges nothing itself";
    // 4 goods less 10 would be -6, so the clan ends at 0 instead of going below. The cows pay 2,
    // from 50 to 48.
    EXPECT_EQ(clan->goods, 0) << "the level change pays 10 goods, kept at 0";
    EXPECT_EQ(clan->cows, 48);
    EXPECT_EQ(Continues(), 1);
}

}  // namespace
}  // namespace zu::test
