// A hundred years of the whole world through the calendar, without screens: every count stays
// in its range, and the run repeats exactly under a fixed seed.
#include <gtest/gtest.h>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class SeasonSoakTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        YearOmen = kOmenNone;
        ResetCalendar();
        MakeWorld(44);
        InstallSceneFlow();
    }
    void TearDown() override {
        SetClanLink(nullptr);
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // The calendar's turn as the shell runs it, the story scenes left out.
    static void Turn() {
        AdvanceTime(1);
        ClanLink().SeasonalAction();
        ClearPendingQueue();
    }
    static void ExpectInRange(const CClan& c) {
        auto in = [&](int v, int lo, int hi, const char* what) {
            EXPECT_TRUE(v >= lo && v <= hi) << "clan " << c.index << " " << what << " " << v;
        };
        in(c.cows, 0, 32000, "cows");
        in(c.goods, 0, 32000, "goods");
        in(c.food, 0, 32000, "food");
        in(c.horses, 0, 32000, "horses");
        in(c.magic, -500, 500, "magic");
        for (const CPopulationGroup* g : {&c.farmers, &c.crafters, &c.weaponthanes, &c.hunters, &c.nobles, &c.thralls})
            for (int16_t v : {g->healthy, g->reserve, g->sick, g->wounded}) in(v, 0, 32000, "people");
        for (int16_t k : c.children) in(k, 0, 32000, "children");
        for (uint8_t f : c.clanFlags) in(f, 0, 3, "magic area");
    }
    // One number for the state of every clan.
    static uint32_t WorldHash() {
        uint32_t h = 2166136261u;
        auto mix = [&h](int v) { h = (h ^ static_cast<uint32_t>(v)) * 16777619u; };
        for (CClan* c : Clans()) {
            for (int v : {int(c->cows), int(c->goods), int(c->food), int(c->horses), int(c->magic), int(c->mood),
                          int(c->fields), int(c->pasture), c->farmers.Total(), c->crafters.Total(),
                          c->weaponthanes.Total(), int(c->ChildCount()), int(c->fortifications)})
                mix(v);
        }
        return h;
    }
};

TEST_F(SeasonSoakTest, HundredYearsStayInRangeAndRepeat) {
    // World hashes at the end of every tenth year, recorded from this run; a change of the
    // rules or of the new clans' set-up changes them, and they are recorded again.
    static constexpr uint32_t kTrace[10] = {0x37ADF60Eu, 0xDAC9F07Du, 0x0C5D5746u, 0x57F6F8E2u, 0x33D82DBAu,
                                            0x793464B2u, 0x090EAD9Fu, 0xCBE7216Cu, 0x4494F201u, 0x475AF0BBu};
    uint32_t got[10] = {};
    for (int year = 1; year <= 100; ++year) {
        for (int unit = 0; unit < 11; ++unit) Turn();
        for (CClan* c : Clans()) ExpectInRange(*c);
        if (year % 10 == 0) got[year / 10 - 1] = WorldHash();
        if (HasFailure()) break;
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], kTrace[i]) << "decade " << i + 1;
    int activeOthers = 0;
    for (CClan* c : Clans()) activeOthers += c->active && !c->IsPlayer();
    EXPECT_GT(activeOthers, 20) << "the world lives on";
}

}  // namespace
}  // namespace clan_test
