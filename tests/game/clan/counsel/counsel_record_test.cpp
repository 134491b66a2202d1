// The counsel of the Food, War, Fortify, Magic and Sacred Time screens over many drawn clans,
// each under several omens and magic points, against a record kept beside this test: one
// digest per clan and screen of every seat's line id and words. Rewriting a builder must leave
// the record as it is; a mismatch prints what the screen says now. A change of the counsel
// itself writes the record anew with K7Q_WRITE_GOLDEN=1.
#include <cstdio>

#include "tests/game/clan/counsel/counsel_fixture.h"
#include "tests/support/golden_lines.h"

using namespace wymr;

namespace {

using namespace counsel_test;

constexpr int kRounds = 300;
// The drawn omen and magic, then others over the same clan; the last may draw the omen.
constexpr int kVariants = 8;
constexpr struct {
    CounselTopic kind;
    const char* name;
} kRecordedScreens[] = {
    // Sacred Time last: it may draw the year's omen, which the others read.
    {kCounselFood, "food"},   {kCounselWar, "war"},           {kCounselFortify, "fortify"},
    {kCounselMagic, "magic"}, {kCounselSacredTime, "sacred"},
};

std::string Digest(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

class CounselRecordTest : public CounselTest {
protected:
    // Beyond the sweep's clan: what these builders read that it leaves alone.
    void DrawMore(std::mt19937& g) {
        auto roll = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
        auto chance = [&](int n) { return roll(1, n) == 1; };
        const int year = roll(1331, 1340);
        ScriptGameDate = static_cast<int16_t>(year * 11 + roll(0, 10));
        p->lastReportYear = static_cast<int16_t>(chance(4) ? year - 1 : year);
        YearOmen = static_cast<int16_t>(roll(-1, 77));
        p->magic = static_cast<int16_t>(roll(-8, 12));
        for (uint8_t& points : p->clanFlags) points = static_cast<uint8_t>(chance(3) ? roll(1, 4) : 0);
        p->shrineMask = p->templeMask = p->greatTempleMask = p->otherHolyPlaceMask = 0;
        const bool everyBlessingKnown = chance(5);
        for (int d = 1; d <= kDeities; ++d) {
            for (int s = 0; s < 4; ++s) {
                p->blessingKnowledge[d - 1][s] = static_cast<int8_t>(chance(3) ? 1 : 0);
                p->blessingCountdown[d - 1][s] = static_cast<uint8_t>(chance(6) ? 4 : 0);
            }
            if (everyBlessingKnown)
                for (int s = 0; s < 4; ++s) p->blessingKnowledge[d - 1][s] = 1;
            uint32_t* masks[] = {&p->shrineMask, &p->templeMask, &p->greatTempleMask, &p->otherHolyPlaceMask};
            if (const int level = roll(0, 12); level >= 1 && level <= 4) *masks[level - 1] |= DeityBit(d);
        }
        constexpr uint16_t kFortificationBits[] = {1u << 0, 1u << 2, 1u << 3, 1u << 4, 1u << 5, 1u << 6};
        p->fortifications = 0;
        for (uint16_t bit : kFortificationBits)
            if (chance(2)) p->fortifications |= bit;
        if (chance(4)) p->fortifications = 125;
        p->raidStreak = static_cast<int16_t>(roll(-4, 4));
        p->lastRaidSuffered.clan = static_cast<int16_t>(roll(0, 6));
        if (chance(6)) {
            while (ClanCount() < 44) new CClan(true);
            p->lastRaidSuffered.clan = static_cast<int16_t>(roll(27, 44));
        }
        p->weaponthanes = {static_cast<int16_t>(roll(0, 30)), 0, static_cast<int16_t>(roll(0, 4)),
                           static_cast<int16_t>(roll(0, 8))};
        if (chance(6)) p->weaponthanes = {0, 0, 0, static_cast<int16_t>(roll(0, 3))};
        p->nobles = {static_cast<int16_t>(roll(0, 5)), 0, 0, 0};
        p->crafters = {static_cast<int16_t>(roll(0, 50)), 0, 0, 0};
        p->standing = static_cast<int16_t>(roll(-5, 20));
        p->swordTradition = static_cast<int16_t>(roll(0, 1));
        p->SetYearsAsClanType(static_cast<int16_t>(roll(0, 3)));
        for (bool& walked : p->mythwalkActive) walked = chance(3);
        for (int kind : {1, 15, 33, 35, 72, 84, 101, 123})
            if (chance(5)) p->treasures.AddTreasure(kind);
        // A ring of one sex now and then.
        if (chance(6)) {
            const int16_t sex = static_cast<int16_t>(roll(1, 2));
            for (int16_t id : p->ring)
                if (CPerson* person = p->Person(id)) person->sex = sex;
        }
        for (int16_t v : {kVarLostRitesArea1, kVarLostRitesArea2, kVarLostRitesArea7, kVarWildlandPromise,
                          kVarTenYearGoalOpen, kVarRecentMythwalkSeason, kVarProphecySpoken})
            ScriptVarSetInt(v, chance(6) ? 1 : 0);
        ScriptVarSetInt(kVarRecentMythwalk, chance(4) ? 1 : 0);
        ScriptVarSetInt(kVarDrought, chance(4) ? roll(1, 2) : 0);
        ScriptVarSetInt(kVarThreatChaos, roll(0, 4));
        ScriptVarSetInt(kVarWorstEnemiesAnswer, roll(3, 6));
        ScriptVarSetInt(kVarMythwalkAttempted, roll(0, 1));
        ScriptVarSetInt(kVarGameLength, roll(1, 2));
        ScriptVarSetInt(kVarQuestOmen, roll(-1, 1));
        ScriptVarSetInt(kVarHolyMountainOmenSource, roll(0, 1));
        ScriptVarSetInt(kVarHolyMountainOmenCopy, roll(0, 1));
        ScriptVarSetInt(kVarNorthwestOmenSource, roll(0, 1));
        ScriptVarSetInt(kVarNorthwestOmenCopy, roll(0, 1));
        if (chance(4)) {
            ScriptVars[kVarPromisedNoRaid309].MakeSet();
            for (int c = 2; c <= 6; ++c)
                if (chance(2)) ScriptVars[kVarPromisedNoRaid309].AddClan(static_cast<int16_t>(c));
        }
        for (auto& [id, r] : p->relations) r.nearby = !chance(3);
        // More traits and a second deity for the ring, so that more rows find a speaker.
        for (int16_t id : p->ring)
            if (CPerson* person = p->Person(id)) {
                person->traits |= 1u << roll(0, 30);
                if (chance(2)) person->deityMask |= DeityBit(roll(1, 20));
            }
        if (chance(5)) QueueScene(899, 5);
    }
    // One seat: its id, and its words when they are not the id's own words as they stand.
    std::string Seat(int s) const {
        const std::string id = p->adviceLineIds[s];
        if (id.empty()) return "-";
        const std::string& text = p->adviceTexts[s];
        return text == CounselText(id.c_str()) ? id : id + " \"" + text + "\"";
    }
    std::string Record() const {
        std::string line;
        for (int s = 0; s < kRingSeats; ++s) line += (s ? " | " : "") + Seat(s);
        return line + "\n";
    }
};

TEST_F(CounselRecordTest, ScreensGiveTheRecordedCounselOverDrawnClans) {
    std::vector<std::string> got, says;
    std::mt19937 g(160);
    for (int round = 0; round < kRounds; ++round) {
        TearDown();
        SetUp();
        DrawClan(g);
        DrawMore(g);
        const int16_t reportYear = p->lastReportYear;
        std::string records[std::size(kRecordedScreens)];
        for (int variant = 0; variant < kVariants; ++variant) {
            if (variant > 0) {
                YearOmen = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, 77)(g));
                p->magic = static_cast<int16_t>(std::uniform_int_distribution<int>(-8, 12)(g));
            }
            p->lastReportYear = variant + 1 == kVariants ? reportYear : static_cast<int16_t>(ScriptGameDate / 11);
            for (size_t k = 0; k < std::size(kRecordedScreens); ++k) {
                ScriptSrand(static_cast<uint32_t>(round * 64 + variant * 8 + int(k)));
                p->BuildAdvice(kRecordedScreens[k].kind, 0);
                records[k] += "omen " + std::to_string(YearOmen) + ", magic " + std::to_string(p->magic) + ": " + Record();
            }
        }
        for (size_t k = 0; k < std::size(kRecordedScreens); ++k) {
            got.push_back(std::to_string(round) + " " + kRecordedScreens[k].name + " " + Digest(records[k]));
            says.push_back(records[k]);
        }
    }
    const char* path = "tests/game/clan/counsel/golden/counsel_record.txt";
    const std::vector<std::string> want = k7q_test::GoldenLines(path, got);
    ASSERT_EQ(want.size(), got.size()) << path;
    int differ = 0;
    for (size_t i = 0; i < got.size() && differ < 5; ++i)
        if (got[i] != want[i]) {
            ++differ;
            ADD_FAILURE() << "recorded " << want[i] << ", now " << got[i] << ":\n" << says[i];
        }
}

}  // namespace
