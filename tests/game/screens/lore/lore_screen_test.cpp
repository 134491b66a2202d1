// The lore screen over the sample templates and a new game's clan: the myth rows with their
// knowledge marks, the topic rows, the chapter each row opens and a quick second tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/lore/lore_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/lore_list.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Drives the lore screen from a picked row to the chapter number handed to the reader. The fixture
// puts a recorder in the reader's row of the screen table, and the numbers it is given collect in
// this list, which outlives a test and so is cleared in SetUp. Opening is deferred, so a test
// picks or presses, runs a few frames and then reads the list.
std::vector<int> g_chapters;

// Takes the reader's place in the screen table: it notes the chapter and returns null, so no
// reader is made.
CUIController* RecordReader(int chapter, int) {
    g_chapters.push_back(chapter);
    return nullptr;
}

class LoreScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be asked
        // for here before the screen table is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        g_chapters.clear();
        screenRow(kScreenMythReader) = {&RecordReader, false};
    }
    void TearDown() override {
        screenRow(kScreenMythReader) = {};
        ScreenTest::TearDown();
    }
    // Fills the rows from the clan as it stands now, so a test sets its mystery levels before this
    // call.
    LoreController* Show() {
        LoreController* s = ScreenTest::Show<LoreController>();
        s->refreshFromClan();
        return s;
    }
};

TEST(LoreChapters, TopicRowsSkipTheDragonWarsChapter) {
    std::vector<int> chapters;
    // Topics 1 to 4 give n + 23 and topics 5 to 13 give n + 24: topic 4 is chapter 27 and topic 5
    // is 29, with 28 left out.
    for (int n = 1; n <= 13; ++n) chapters.push_back(loreTopicChapter(n));
    EXPECT_EQ(chapters, (std::vector<int>{24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37}));
}

TEST(LoreRows, MarksBecomeIconsAndApostrophesPlain) {
    const struct {
        std::string text, shown;
        const char* icon;
    } cases[] = {
        {std::string("The Storm") + kLoreFullMark, "The Storm", kLoreFullIcon},
        {std::string("The Storm") + kLoreSecretMark, "The Storm", kLoreSecretIcon},
        {"The Storm", "The Storm", nullptr},
        {"The Storm\xE2\x80\x99s Gate", "The Storm's Gate", nullptr},
        {std::string("Wind\xE2\x80\x99s Son") + kLoreSecretMark, "Wind's Son", kLoreSecretIcon},
        {"ab", "ab", nullptr},
        {kLoreFullMark, "", kLoreFullIcon},
    };
    // A mark at the end is cut off and becomes an icon, and the three-byte curly apostrophe
    // becomes a plain one. A text that is nothing but a mark leaves an empty title and still gives
    // its icon.
    for (const auto& c : cases) {
        const char* icon = nullptr;
        EXPECT_EQ(loreRowText(c.text, &icon), c.shown) << c.text;
        EXPECT_EQ(icon ? std::string(icon) : "", c.icon ? std::string(c.icon) : "") << c.text;
    }
}

TEST_F(LoreScreen, MythRowsCarryTheClansKnowledge) {
    // Levels are indexed by myth number from 1 and rows from 0, so level 2 for myth 1 shows as the
    // full mark on row 0. Level 4 gives the secret mark, and level 1 gives none.
    clan->mysteryLevel[1] = 2;
    clan->mysteryLevel[2] = 4;
    clan->mysteryLevel[3] = 1;
    LoreController* lore = Show();
    ASSERT_EQ(lore->mythRows->rows.size(), 16u);
    ASSERT_EQ(lore->topicRows->rows.size(), 13u);
    auto icon = [&](int row) { return static_cast<LoreListItm*>(lore->mythRows->rows[size_t(row)])->markIcon; };
    EXPECT_EQ(icon(0), kLoreFullIcon);
    EXPECT_EQ(icon(1), kLoreSecretIcon);
    EXPECT_EQ(icon(2), "");
    EXPECT_EQ(Caption(lore->mythRows->rows[2]->label()), WorldMysteryName(3)) << "the title unchanged";
    EXPECT_EQ(icon(15), kLoreFullIcon) << "myth 16 is always known in full";
    EXPECT_NE(static_cast<LoreListItm*>(lore->mythRows->rows[0])->markImage, nullptr);
    EXPECT_EQ(Caption(lore->topicRows->rows[1]->label()), "The Dragon War");
    EXPECT_EQ(Caption(lore->topicRows->rows[12]->label()), "Runes");
}

TEST_F(LoreScreen, ARowOpensItsChapterAndASecondQuickTapNothing) {
    LoreController* lore = Show();
    lore->descriptionShown(lore->mythRows.get(), 4);
    // Comes before a frame has run, while the first pick still waits to open. The pick of myth row
    // 4, chapter 5, must stand; topic row 0 would have given 24.
    lore->descriptionShown(lore->topicRows.get(), 0);
    EXPECT_EQ(lore->chapter, 5);
    EXPECT_TRUE(lore->chosen);
    Frames(3);
    EXPECT_EQ(g_chapters, (std::vector<int>{5}));
}

TEST_F(LoreScreen, TopicRowsAndTheHelpButton) {
    LoreController* lore = Show();
    lore->descriptionShown(lore->topicRows.get(), 5);
    // Row 5 is topic 6, and 6 + 24 is chapter 30.
    EXPECT_EQ(lore->chapter, 30);
    EXPECT_EQ(lore->topicRows->pickedValue, 6);
    Frames(3);
    EXPECT_EQ(g_chapters, (std::vector<int>{30}));

    g_chapters.clear();
    // A screen that has made its choice takes no further one, so the help button is tried on a
    // newly shown screen.
    LoreController* again = Show();
    ASSERT_NE(again->contentChild("LCHelp"), nullptr);
    auto* help = dynamic_cast<CZuUIButton*>(again->contentChild("LCHelp"));
    help->SetPressed(true);
    help->SetPressed(false);
    Frames(3);
    EXPECT_EQ(g_chapters, (std::vector<int>{38}));
}

TEST_F(LoreScreen, ReadingBeforeChoosingOpensTheContents) {
    LoreController* lore = Show();
    auto* read = dynamic_cast<CZuUIButton*>(lore->contentChild("LCTopic"));
    ASSERT_NE(read, nullptr);
    read->SetPressed(true);
    read->SetPressed(false);
    Frames(3);
    EXPECT_EQ(g_chapters, (std::vector<int>{38})) << "chapter 0 has no page";
}

}  // namespace
}  // namespace zu::test
