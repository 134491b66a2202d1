/*
 * Tests the world text from two sides: the loaded content and the lookups over it, then a table of
 * edited copies of the sample text handed straight to ParseWorldContent. The first side pins list
 * sizes, how sample rows decode into fields, and what lookups answer for numbers or keys that have
 * no entry. The second expects either success or a message holding a given fragment. Both sides
 * keep one rule: a refused load or parse leaves the content that was already there.
 */
#include <gtest/gtest.h>

#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

TEST_F(ClanTest, SampleWorldLoadsThroughTheGameFiles) {
    const WorldContent& w = World();
    EXPECT_EQ(w.clanNames.size(), WorldContent::kClanNames);
    // The intro's history lines of pages 1, 2, 3, 4, 6, 7, 9 and 12.
    for (int page : {1, 2, 3, 4, 6, 7, 9, 12}) EXPECT_TRUE(w.clanHistory.count(int16_t(10 * page))) << page;
    EXPECT_EQ(w.femaleNames.size(), WorldContent::kFemaleNames);
    EXPECT_EQ(w.maleNames.size(), WorldContent::kMaleNames);
    EXPECT_EQ(w.factionNames.size(), WorldContent::kFactionNames);
    EXPECT_EQ(w.treasureNames.size(), WorldContent::kTreasureNames);
    // Counted against the constant of the names, because a treasure's name and description are
    // separate lists that must stay the same length.
    EXPECT_EQ(w.treasureDescriptions.size(), WorldContent::kTreasureNames);
    EXPECT_EQ(w.tribeNames.size(), WorldContent::kTribeNames);
    EXPECT_EQ(w.clanDescriptions.size(), WorldContent::kClanDescriptions);
    EXPECT_FALSE(w.chiefNames.empty());
    EXPECT_STRNE(WorldDeityName(20), "none");
    // Number 0 answers with the word "none" rather than an empty string, unlike the treasure
    // lookup below, which gives "" for a number without an entry.
    EXPECT_STREQ(WorldDeityName(0), "none");
    EXPECT_STREQ(WorldTreasureName(134), "");
    EXPECT_EQ(w.standardPersons.size(), WorldContent::kStandardPersons);
    EXPECT_EQ(w.secondPersons.size(), WorldContent::kSecondPersons);
    const WorldPersonRow& orlaf = w.commonPersons[0];
    EXPECT_EQ(orlaf.name, "Orlaf");
    // The row gives the deity as the number 15, and the parser stores it as a one-bit mask, so the
    // comparison goes through DeityBit.
    EXPECT_EQ(orlaf.deityMask, DeityBit(kDeityKingGod));
    // The row lists trait bit numbers, "8 12", which become 256 + 4096 = 4352. The shifts bind
    // tighter than the bitwise or, so no parentheses are needed.
    EXPECT_EQ(orlaf.traits, 1u << 8 | 1u << 12);
    EXPECT_DOUBLE_EQ(orlaf.skills[4], 5.4);
    EXPECT_EQ(w.secondPersons[0].name, "") << "'*' draws the name";
    EXPECT_EQ(WorldLore("strangers3").empty(), false);
    // An unknown key yields an empty text, not a failure, so callers can test for empty.
    EXPECT_EQ(WorldLore("no such key"), "");
    // Asserted rather than expected, since the next line indexes the list and must not run on a
    // short one.
    ASSERT_EQ(w.tribeRoutePlaces.size(), WorldContent::kTribeRoutePlaces);
    EXPECT_EQ(WorldTribeRoutePlace(9), w.tribeRoutePlaces[6]);  // the last serves every later route
    ASSERT_EQ(w.mapPlaces.size(), 11u);
    // A place's condition field is either "var N", which sets the variable, or "scene A B", which
    // fills the scene list as checked for place 6 below; "-" stands for no condition.
    EXPECT_EQ(w.mapPlaces[0].variable, 404);
    EXPECT_EQ(w.mapPlaces[6].scenes, (std::vector<int16_t>{851, 853}));
    EXPECT_EQ(w.mapPlaces[8].alternative, "The Waste");
    // Set by the optional fourth field "left"; the parse cases below show that another word there
    // is refused.
    EXPECT_TRUE(w.mapPlaces[9].nudgeLeft);
    // The Mythwalks' texts and the deities whose roles they play.
    EXPECT_EQ(w.mythwalkDescriptions.size(), WorldContent::kMythwalkNames);
    EXPECT_STRNE(WorldMythwalkDescription(9), "");
    // Mythwalks are numbered from 1 to 9, so 10 is the first number past the end and 0, checked
    // below for the deity, has none.
    EXPECT_STREQ(WorldMythwalkDescription(10), "");
    EXPECT_EQ(WorldMythwalkDeity(1), 11);
    EXPECT_EQ(WorldMythwalkDeity(7), 5);
    EXPECT_EQ(WorldMythwalkDeity(0), 0);
    // A pair without a plural uses its singular.
    for (const WorldNamePair& p : w.clanNames) EXPECT_FALSE(p.plural.empty()) << p.singular;
}

TEST_F(ClanTest, MissingWorldFileIsReportedAndKeepsTheContent) {
    // The return value only says that loading failed; the reason is kept aside for
    // WorldContentError, and World() must still hold the full lists afterwards.
    EXPECT_FALSE(LoadWorldContent("rom://WyMr/none.txt"));
    EXPECT_NE(WorldContentError().find("cannot open"), std::string::npos);
    EXPECT_EQ(World().femaleNames.size(), WorldContent::kFemaleNames);
}

TEST(WorldContentText, BadTextsAreRefused) {
    const std::string good = SampleWorldText();
    // The sample without its optional sections, to which cases add their own before the end.
    const std::string bare = good.substr(0, good.find("\n; Blessings of the deities"));
    // Cutting the sample at its optional sections also drops its closing line, so each case built
    // on bare has to put this back or it would be refused as cut short.
    const std::string end = "[end]\n";
    // Edits a fresh copy of the sample at the first match only. A pattern that the sample no
    // longer holds is reported by name, so a case cannot quietly test the unedited text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // Most refusals come from a single edit. Adding one name makes 51 where 50 are required;
    // putting ';' before Torvald's row turns it into a comment and leaves 14 standard persons;
    // dropping one 2.4 leaves six skills of seven.
    struct Case {
        const char* what;
        // The byte cases split the literal before "dell" because d and e are hex digits, which the
        // preceding escape would otherwise take in. The half-length case moves its cut to just
        // after the next line feed, so the missing [end] is what gets it refused, not a broken
        // line.
        std::string text;
        // Null means the text must parse; otherwise this is a fragment of the expected message.
        // Fragments with a line number depend on the sample's layout: a line inserted above
        // Ashford, Birchdell or Orlaf shifts 9, 10 or 705.
        const char* error;
    } cases[] = {
        {"comments and blank lines", replaced("[clan7_name]\n", "[clan7_name]\n; a note\n\n"), nullptr},
        {"section short of an entry", replaced("Strays | Strays\n", ""), "clan31_names holds 4"},
        {"unknown section", replaced("[chief_names]", "[chieftains]"), "unknown"},
        {"repeated section", replaced("[end]\n", "[deity_names]\nX\n[end]\n"), "repeated"},
        {"entry outside a section", "Lone\n" + good, "outside"},
        {"too many names", replaced("[female_names]\n", "[female_names]\nExtra\n"), "female_names holds 51"},
        {"stem too long", replaced("[portrait_stems]\n", "[portrait_stems]\ntwelve_chars\n"), "portrait_stems"},
        {"empty plural", replaced("[clan7_name]\n", "[clan7_name]\nA |\n"), "clan7_name"},
        {"plural in a name list", replaced("[chief_names]\n", "[chief_names]\nA | B\n"), "bad entry"},
        {"eleven tribe names", replaced("[tribe_names]\n", "[tribe_names]\nExtra\n"), "tribe_names holds 11"},
        {"blessing names", bare + "[blessing_names]\n9/0 | Trade\n20/3 | Last\n" + end, nullptr},
        {"blessing of deity 21", bare + "[blessing_names]\n21/0 | Odd\n" + end, "blessing_names"},
        {"blessing slot 4", bare + "[blessing_descriptions]\n9/4 | Odd\n" + end, "blessing_descriptions"},
        {"blessing named twice", bare + "[blessing_names]\n9/0 | A\n9/0 | B\n" + end, "repeated entry"},
        {"blessing without a name", bare + "[blessing_names]\n9/0 |\n" + end, "bad"},
        {"blessing key with more", bare + "[blessing_names]\n9/0x | A\n" + end, "bad"},
        {"eight mythwalks", bare + "[mythwalk_names]\nA\nB\nC\nD\nE\nF\nG\nH\n" + end, "mythwalk_names holds 8"},
        {"eight mythwalk texts", bare + "[mythwalk_descriptions]\nA\nB\nC\nD\nE\nF\nG\nH\n" + end,
         "mythwalk_descriptions holds 8"},
        {"person of a third sex", replaced("Orlaf | m |", "Orlaf | x |"), "bad person"},
        {"person with six skills", replaced("5.4 2.4 2.4", "5.4 2.4"), "bad person"},
        {"person of deity 0", replaced("Orlaf | m | 44 | noble2 | 7 | 15", "Orlaf | m | 44 | noble2 | 7 | 0"), "bad person"},
        {"person with trait bit 31", replaced("| 7 | 15 | 8 12 |", "| 7 | 15 | 8 31 |"), "bad person"},
        {"a missing starting person", replaced("Torvald | m |", "; Torvald | m |"), "standard_persons holds 14"},
        {"repeated lore key", replaced("[lore]\n", "[lore]\ndawn1 | Again.\n"), "repeated key"},
        {"lore without its text", replaced("[lore]\n", "[lore]\nlonely\n"), "missing text"},
        {"special stem too long", replaced("Aslaug | magic3", "Aslaug | twelve_chars"), "stem too long"},
        {"map places", bare + "[map_places]\nFen | var 3 | -\nMoor | scene 5 6 | The Moor | left\nTor | - | -\n" + end, nullptr},
        {"map place of variable 0", bare + "[map_places]\nFen | var 0 | -\n" + end, "bad place"},
        {"map place without an alternative field", bare + "[map_places]\nFen | -\n" + end, "bad place"},
        {"map place with an odd condition", bare + "[map_places]\nFen | when 3 | -\n" + end, "bad place"},
        {"map place with an odd fourth field", bare + "[map_places]\nFen | - | - | right\n" + end, "bad place"},
        {"clan history lines", bare + "[clan_history]\n0 | First.\n149 | Last.\n" + end, nullptr},
        {"clan history entry 150", bare + "[clan_history]\n150 | Too far.\n" + end, "bad or repeated"},
        {"repeated clan history entry", bare + "[clan_history]\n12 | One.\n12 | Two.\n" + end, "bad or repeated"},
        {"clan history without its line", bare + "[clan_history]\n12 |\n" + end, "bad or repeated"},
        // A file cut short, or damaged bytes: refused, with the line.
        {"cut inside its last line", good.substr(0, good.size() - 3), "has no line feed: the text is cut short"},
        {"cut after a whole line", good.substr(0, good.find("[omen_texts]")), "no [end] after line"},
        {"half of it", good.substr(0, good.size() / 2 + good.substr(good.size() / 2).find('\n') + 1),
         "the text is cut short"},
        {"text after the end", good + "Stray\n", "text after [end]"},
        {"inverted bytes", replaced("Ashford | Ashforders", "Ash\xBE\x90\x8D\x9Brd | Ashforders"),
         "line 9: a byte that is not UTF-8 text"},
        {"a control byte", replaced("Birchdell |", "Birch\x01" "dell |"), "line 10: control byte 1"},
        {"an overlong form", replaced("Birchdell |", "Birch\xC0\xAF" "dell |"), "line 10: a byte that is not UTF-8"},
        {"a surrogate", replaced("Birchdell |", "Birch\xED\xA0\x80" "dell |"), "line 10: a byte that is not UTF-8"},
        {"UTF-8 names", replaced("Birchdell |", "Bj\xC3\xB6rkdal |"), nullptr},
        {"the line of a bad entry", replaced("Orlaf | m |", "Orlaf | x |"),
         "line 705: section common_persons: bad person"},
    };
    for (const Case& c : cases) {
        WorldContent w;
        // A marker placed before parsing. If the parser filled its target as it went, an error
        // late in the text would already have replaced this name, which the last check of the loop
        // would catch.
        w.chiefNames = {"kept"};
        std::string error;
        if (!c.error) {
            EXPECT_TRUE(ParseWorldContent(c.text, w, error)) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(ParseWorldContent(c.text, w, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(w.chiefNames, std::vector<std::string>{"kept"}) << c.what;
    }
}

}  // namespace
}  // namespace clan_test
