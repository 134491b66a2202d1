// Every text of the game world that a built-in, a report or an advisor's line can ask for is
// in the sample data: the names and forms of the world's tables, and each line id and lore key
// that the game's code names.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "game/clan/counsel/ring_remarks.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/scene/current_scene.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

// What one regular expression finds in the game's sources: its first group, with the file.
std::set<std::pair<std::string, std::string>> FoundInGameSources(const std::regex& pattern) {
    std::set<std::pair<std::string, std::string>> found;
    const std::filesystem::path root = std::filesystem::path(K7Q_TEST_SOURCE_DIR) / "game";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
            found.emplace((*m)[1].str(), entry.path().filename().string());
    }
    return found;
}

using ContentWalkTest = CounselTest;

TEST_F(ContentWalkTest, WorldTablesHoldEveryEntry) {
    for (int d = 1; d <= 20; ++d) {
        EXPECT_STRNE(WorldDeityName(d), "none") << d;
        EXPECT_STRNE(WorldDeitySentenceName(d), "") << d;
    }
    // Deities 1 and 20 have forms of their own inside a sentence.
    EXPECT_STRNE(WorldDeitySentenceName(1), WorldDeityName(1));
    EXPECT_STRNE(WorldDeitySentenceName(20), WorldDeityName(20));
    // Each treasure tells what it does in words of its own, not only under its own name.
    std::set<std::string> effects;
    for (int k = 1; k <= static_cast<int>(WorldContent::kTreasureNames); ++k) {
        const std::string name = WorldTreasureName(k), line = World().treasureDescriptions[static_cast<size_t>(k - 1)];
        EXPECT_NE(name, "") << k;
        EXPECT_NE(line, "") << k;
        effects.insert(line.rfind(name, 0) == 0 ? line.substr(name.size()) : line);
    }
    EXPECT_EQ(effects.size(), WorldContent::kTreasureNames);
    for (int code = -2; code <= 77; ++code) {
        YearOmen = static_cast<int16_t>(code);
        EXPECT_STRNE(OmenText(), "") << "omen " << code;
        if (code >= 0) {
            EXPECT_NE(WorldLore("omen_saga" + std::to_string(code)), "") << "omen saga " << code;
        }
    }
    YearOmen = kOmenNone;
    for (int faction : {29, 31, 32, 41}) {
        EXPECT_NE(WorldLore("creature" + std::to_string(faction)), "") << faction;
        EXPECT_NE(WorldLore("creatures" + std::to_string(faction)), "") << faction;
    }
    // The 'P' records go to a person every new clan has.
    ASSERT_FALSE(AdviceNamedAdvisor.empty());
    bool named = false;
    for (const WorldNamePair& special : World().specialPersons) named = named || special.singular == AdviceNamedAdvisor;
    EXPECT_TRUE(named) << AdviceNamedAdvisor;
    for (int16_t code = 0; code < kRingRemarkCount; ++code) EXPECT_STRNE(RingRemarkText(code), "") << code;
    // Each clan and faction is known for something of its own.
    const std::vector<std::string>& known = World().clanDescriptions;
    EXPECT_EQ(std::set<std::string>(known.begin(), known.end()).size(), WorldContent::kClanDescriptions);
}

TEST_F(ContentWalkTest, EveryIdTheCodeNamesHasItsText) {
    std::set<std::string> prefixes;
    for (const auto& [id, text] : CounselTexts()) prefixes.insert(id.substr(0, id.find('.')));
    const auto ids = FoundInGameSources(std::regex(R"re("([a-z]+\.[a-z0-9_]+)"(?!\s*\+))re"));
    int lines = 0;
    for (const auto& [id, file] : ids) {
        if (!prefixes.count(id.substr(0, id.find('.')))) continue;
        ++lines;
        EXPECT_TRUE(CounselTexts().count(id)) << id << " in " << file;
    }
    EXPECT_GT(lines, 1000);
    // Lore keys the code names whole (a key that the code completes with a number is walked
    // above or by the new games).
    const auto keys = FoundInGameSources(std::regex(R"re((?:WorldLore|LoreOr|LoreOrEmpty|Lore)\("([a-z0-9_]+)"[,)])re"));
    int asked = 0;
    for (const auto& [key, file] : keys) {
        ++asked;
        EXPECT_NE(WorldLore(key), "") << key << " in " << file;
    }
    EXPECT_GT(asked, 5);
}

}  // namespace
