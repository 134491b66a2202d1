#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/sdk/socialnetwork/sn_fixture.h"

namespace sntest {
namespace {

namespace gc = socialnetworks::gamecenter;

TEST(GameCenterRecords, FieldTextsAreReadWithinTheField) {
    const struct {
        const char* name;
        const char* bytes;  // copied into the field; null: the whole field without a terminator
        const char16_t* text;  // null: invalid
    } cases[] = {
        {"plain", "Ann", u"Ann"},
        {"empty", "", u""},
        {"two-byte", "J\xc3\xbcrgen", u"J\u00fcrgen"},
        {"not UTF-8", "A\xff", nullptr},
        {"unterminated", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        gc::ScoreEntry entry;
        std::memset(&entry, 'x', sizeof entry);  // the next field follows with no zero between
        if (c.bytes) std::memcpy(entry.alias, c.bytes, std::strlen(c.bytes) + 1);
        const DStringPtr text = gc::fieldText(entry.alias);
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.name;
        } else {
            ASSERT_NE(text, nullptr) << c.name;
            EXPECT_TRUE(text->equals(c.text)) << c.name << ": " << utf8(text);
        }
    }
}

TEST(GameCenterRecords, AFieldFilledToItsLastByteButOneIsRead) {
    gc::AchievementStateEntry entry;
    std::memset(entry.id, 'a', gc::kTextField - 1);
    entry.id[gc::kTextField - 1] = '\0';
    entry.percent = 50;
    EXPECT_EQ(utf8(gc::fieldText(entry.id)).size(), gc::kTextField - 1);
}

}  // namespace
}  // namespace sntest
