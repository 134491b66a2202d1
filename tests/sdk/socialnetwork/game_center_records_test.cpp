/*
 * Tables of cases check two kinds of Game Center helper: one reads text out of a fixed-size record
 * field, the other turns the extension's status numbers into request and login codes. The helpers
 * are called directly, with no back end or receiver in between. A field gives a string, perhaps an
 * empty one, or null when its bytes are not UTF-8 or hold no terminator.
 */
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_records.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_status.h"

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
        // Copies strlen + 1 bytes, so "Ann" brings its own zero as the fourth byte and the 'x'
        // bytes behind it must not appear in the text.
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

namespace sntest {
namespace {

// The two maps part in places: 1001 is 9 as a request but 4 as a login, and 1, -1 and 1003 are 2
// against 4.
TEST(GameCenterStatus, RequestAndLoginMaps) {
    const struct {
        int32_t extension, request, login;
    } cases[] = {
        {0, 0, 0},       {6, 5, 5},      {14, 5, 5},     {1000, 8, 8},   {1001, 9, 4}, {1011, 9, 4},
        {1002, 7, 7},    {1009, 10, 10}, {1010, 10, 10}, {1016, 6, 6},   {1, 2, 4},    {-1, 2, 4},
        {1003, 2, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gc::mapRequestStatus(c.extension), c.request) << c.extension;
        EXPECT_EQ(gc::mapLoginStatus(c.extension), c.login) << c.extension;
    }
}

}  // namespace
}  // namespace sntest
