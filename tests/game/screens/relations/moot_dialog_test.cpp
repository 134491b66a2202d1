// The tribal moot dialog: the mood words at each boundary, the policy values, the mood text
// never an unchecked format, the stored policy and the mood shown, and no box storing three once.
#include <gtest/gtest.h>

#include <string>

#include "game/scene/value/script_value.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/relations/moot_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/dialog_fixture.h"

namespace zu::test {
namespace {

// Checks the moot's rules first as plain functions and then through the dialog. The functions turn
// a mood number into a word, three ticks into a policy number and a template into a caption. The
// dialog reads the clan's moodPolicy and the mood variable when it opens, so tests set both before
// Open, and setPolicy writes the choice back.
TEST(DialogRules, MoodWordsAtEachBoundary) {
    struct Case {
        int v;
        const char* word;
    };
    // The values come in pairs around each limit, such as 66 and 65 or -5 and -6. "reserved"
    // covers -5 to 5, and both ends are open: -1000 is still "grim".
    for (const Case c : {Case{100, "jubilant"}, Case{66, "jubilant"}, Case{65, "splendid"}, Case{51, "splendid"},
                         Case{50, "happy"}, Case{36, "happy"}, Case{35, "contented"}, Case{21, "contented"},
                         Case{20, "optimistic"}, Case{6, "optimistic"}, Case{5, "reserved"}, Case{0, "reserved"},
                         Case{-5, "reserved"}, Case{-6, "worried"}, Case{-20, "worried"}, Case{-21, "dissatisfied"},
                         Case{-35, "dissatisfied"}, Case{-36, "gloomy"}, Case{-50, "gloomy"}, Case{-51, "ugly"},
                         Case{-65, "ugly"}, Case{-66, "grim"}, Case{-1000, "grim"}})
        EXPECT_STREQ(tribalMoodWord(c.v), c.word) << c.v;
}

TEST(DialogRules, PolicyValues) {
    EXPECT_EQ(mootPolicy(true, false, false), 1);
    EXPECT_EQ(mootPolicy(false, true, false), 2);
    EXPECT_EQ(mootPolicy(false, false, true), 4);
    EXPECT_EQ(mootPolicy(false, false, false), 3) << "friends, or no box";
}

TEST(DialogRules, TribalMoodTextIsNeverAnUncheckedFormat) {
    EXPECT_EQ(tribalMoodCaption("%s The tribe is %s.", "Our king is Orlmar.", "happy"),
              "Our king is Orlmar. The tribe is happy.");
    // Only two texts are supplied, so a template asking for more, or for anything but text, is
    // returned untouched and not filled in.
    EXPECT_EQ(tribalMoodCaption("%s%s%s", "a", "b"), "%s%s%s") << "a third slot is shown as written";
    EXPECT_EQ(tribalMoodCaption("%n%s", "a", "b"), "%n%s");
    EXPECT_EQ(tribalMoodCaption("100%% %s %s", "a", "b"), "100% a b");
    EXPECT_EQ(tribalMoodCaption(nullptr, "a", "b"), "") << "a missing key leaves the caption empty";
}

TEST_F(ManagementDialogs, MootShowsTheStoredPolicyAndTheMood) {
    clan->moodPolicy = 0;
    // -21 is the first value below "worried".
    ScriptVarSetInt(wymr::kVarTribalMood, -21);
    auto* d = Open<MootController>();
    for (CCheckBox* b : {d->merits, d->generous, d->ill, d->friends}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->GetChecked()) << "a stored 0 ticks no box";
        EXPECT_TRUE(b->keepsChecked);
    }
    const std::string ruler = clan->KingText();
    // Built from the same localized template, so the check does not depend on its wording.
    EXPECT_EQ(Caption(d->tribalMood), formatText("TribalMood", localizeString("TribalMood"), ruler, "dissatisfied"));
    clan->moodPolicy = 4;
    d = Open<MootController>();
    EXPECT_TRUE(d->ill->GetChecked());
    EXPECT_FALSE(d->friends->GetChecked());
}

TEST_F(ManagementDialogs, MootPolicyWithNoBoxStoresThreeOnce) {
    clan->moodPolicy = 0;
    auto* d = Open<MootController>();
    EXPECT_TRUE(Fire("MootController", "setPolicy"));
    // The first call uses up the handler; a second tap neither stores nor continues again.
    EXPECT_FALSE(Fire("MootController", "setPolicy"));
    EXPECT_EQ(clan->moodPolicy, 3);
    EXPECT_EQ(Continues(), 1);
    Drop();
    d = Open<MootController>();
    d->generous->SetChecked(true);
    // Called by hand after the tick, as a tap would do; friends must stay clear.
    d->boxTapped(d->generous, true);
    EXPECT_FALSE(d->friends->GetChecked());
    d->setPolicy(nullptr);
    // Generous alone gives 2, replacing the 3 stored before.
    EXPECT_EQ(clan->moodPolicy, 2);
}

}  // namespace
}  // namespace zu::test
