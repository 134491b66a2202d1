/*
 * Tests how the saga grows by year, how it is saved and read back, and how an open working file
 * keeps in step with it. Appending builds one text with a heading per year, YearText cuts a single
 * year out of it, and loading replaces the whole text or, when refused, changes nothing. The file
 * tests run over temporary folders and compare the bytes on disk with the text in memory.
 */
#include <gtest/gtest.h>

#include "game/scene/saga/saga_log.h"
#include "tests/game/scene/game_file_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

// The UTF-8 byte order mark, three bytes long; the read-back test drops it with substr(3).
const std::string kMark = "\xEF\xBB\xBF";
const std::string kNothing = "Nothing of interest happened this year.";

TEST(SagaLogTest, AppendsUnderYearHeadings) {
    struct Append {
        int year;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Append> appends;
        std::string text;
    };
    // Year 1328 gets the lore heading instead of its number, and year 0 stays in the current year.
    // From 1330 to 1340 only 1338, 1339 and 1340 get headings. Texts in one year are joined by a
    // space, except after a line feed, as between C. and D.
    const Case cases[] = {
        {"the lore year", {{1328, "Old."}}, kMark + "Ancient Lore\nOld."},
        {"a skipped year", {{1328, "Old."}, {1330, "New."}},
         kMark + "Ancient Lore\nOld. \n\n1329\n" + kNothing + "\n\n1330\nNew."},
        {"a long jump writes three headings", {{1330, "A."}, {1340, "B."}},
         kMark + "1330\nA. \n\n1338\n" + kNothing + "\n\n1339\n" + kNothing + "\n\n1340\nB."},
        {"one year joined by a space", {{1330, "A."}, {0, "B."}, {1330, "C.\n"}, {0, "D."}},
         kMark + "1330\nA. B. C.\nD."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSagaLog saga;
        for (const Append& a : c.appends) saga.Append(a.text, a.year);
        EXPECT_EQ(saga.WorkingText(), c.text);
    }
    CSagaLog saga;
    saga.Append("A.", 1330);
    saga.Append("B.", 1340);
    EXPECT_EQ(saga.YearText(1339), "1339\n" + kNothing);
    EXPECT_EQ(saga.YearText(1335), "");  // no heading was written for it
    EXPECT_EQ(saga.YearText(1341), "");
}

class SagaFileTest : public GameFileTest {
protected:
    void TearDown() override {
        // Empties the shared saga, not the local ones, so nothing passes to the next test. It goes
        // first because a reset can write to an open working file, which needs the file layer
        // still in place.
        SagaLog().Reset();
        GameFileTest::TearDown();
    }
};

TEST_F(SagaFileTest, SavedCopyReadsBack) {
    CSagaLog saga;
    // The jump to 1331 fills in 1329 and 1330, so the copy also has to bring back years without
    // events.
    saga.Append("Old.", 1328);
    saga.Append("New.", 1331);
    ASSERT_TRUE(saga.SaveToText("ram://saga.txt"));
    const std::string saved = Get(base_ / "ram/saga.txt");
    CSagaLog back;
    ASSERT_TRUE(back.LoadFromText("ram://saga.txt"));
    EXPECT_EQ(back.SavedText(), saved);
    EXPECT_EQ(back.YearText(1330), "1330\n" + kNothing);
    // Appending goes on in the loaded year.
    back.Append("More.", 1331);
    EXPECT_EQ(back.YearText(1331), "1331\nNew. More.");
    // The mark may be missing.
    Put(base_ / "ram/plain.txt", saved.substr(3));
    ASSERT_TRUE(back.LoadFromText("ram://plain.txt"));
    // Loading puts the mark back, so the text matches the saved copy that had it.
    EXPECT_EQ(back.SavedText(), saved);
}

TEST_F(SagaFileTest, TheWorkingFileFollowsTheSaga) {
    CSagaLog saga;
    saga.Append("Old.", 1328);
    saga.OpenWorkingFile("ram://");  // given the saga so far
    EXPECT_EQ(saga.WorkingFileName(), "ram://saga.txt");
    EXPECT_EQ(Get(base_ / "ram/saga.txt"), kMark + "Ancient Lore\nOld.");
    saga.Append("New.", 1330);
    EXPECT_EQ(Get(base_ / "ram/saga.txt"), saga.WorkingText());
    // The copy is taken before the reset, since resetting also empties the working file.
    ASSERT_TRUE(saga.SaveToText("ram://copy.txt"));
    saga.Reset();  // a new game empties it to the mark
    EXPECT_EQ(Get(base_ / "ram/saga.txt"), kMark);
    ASSERT_TRUE(saga.LoadFromText("ram://copy.txt"));  // a load refills it
    EXPECT_EQ(Get(base_ / "ram/saga.txt"), Get(base_ / "ram/copy.txt"));
}

TEST_F(SagaFileTest, RefusedTextLeavesTheSagaAsItWas) {
    std::string years = kMark + "Ancient Lore\n";
    // Adds kYears headings after the lore year, which makes one more than the table holds.
    for (int y = 1329; y < 1329 + CSagaLog::kYears; ++y) years += "\n\n" + std::to_string(y) + "\nDone.";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not the lore heading", kMark + "1328\nOld.\n\n1329\nNew."},
        {"too short", kMark + "Anci"},
        {"more years than the table", years},
    };
    CSagaLog saga;
    // Existing content makes a partial load visible: each refusal must leave this text exactly as
    // it was.
    saga.Append("Kept.", 1330);
    const std::string before = saga.WorkingText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(base_ / "ram/bad.txt", c.text);
        EXPECT_FALSE(saga.LoadFromText("ram://bad.txt"));
        EXPECT_EQ(saga.WorkingText(), before);
    }
    EXPECT_FALSE(saga.LoadFromText("ram://missing.txt"));
    EXPECT_EQ(saga.WorkingText(), before);
}

}  // namespace
}  // namespace scene_test
