// A year played as a player plays it: the real launcher on a copy of the sample data under a
// private Xvfb, a fresh user folder, the dice seeded by the setting [WyMR] ScriptSrand and
// XTest clicks at design coordinates (1024 x 768, drawn at the display's size). Every step waits for
// the game's own trace lines (and files), then for the screen to match its golden: the
// screenshot, shrunk to a quarter, within a tolerance. K7Q_WRITE_GOLDEN=1 writes the goldens
// from a settled screen (K7Q_WRITE_GOLDEN=missing only those that do not exist yet); K7Q_PLAYED_YEAR_SHOTS=DIR keeps every step's screenshot as PNG.
#include "tests/game/shell/x11/played_year_fixture.h"

namespace zu::test::played_year {
namespace {

// Menu, Play, the intro's answers, the recap's Play, the Sacred Time of 1329, then the five
// seasons of 1330 (the End button of the main screens turns the season wheel): the tutorial's
// scenes answered, a feast, the raid on the clan prepared (magic and a tactic), committed and
// its results closed, an emissary with gifts, a caravan, a ditch built, and the Sacred Time of
// 1330 with its year's save; then the first scene of 1331 and its Sea Season.
TEST_F(PlayedYear, ANewGameIsPlayedThroughTheSeasonsOfItsFirstYear) {
    GameRun first(top_ / "data", top_ / "first.log", 240);
    const std::string battle = "RootController: battle 6 shown";
    std::vector<Step> steps = FirstClanScreenSteps();
    steps.insert(steps.end(), {
        {"scene_ring", 26, 26, "RootController: scene 487", 1},
        {"scene_council", 800, 244, "RootController: scene 948", 1},
        // Set the clan to work: the page tells what came of it.
        {"scene_council_work", 770, 262, "outcome shown = The clan goes out to the fields", 1},
        {"clan_fire_1330", 830, 220, kClanShown, 2},
        {"feast", 795, 307, "RootController: screen 21 shown", 1},
        {"clan_after_feast", 80, 438, kClanShown, 3},
        {"battle_defence", 26, 26, battle.c_str(), 1},
        // The magic slider one up, and Skirmish for Maneuver: the screen shows each.
        {"battle_magic", 925, 142, battle.c_str(), 1},
        {"battle_skirmish", 554, 543, battle.c_str(), 1},
        {"battle_results", 768, 660, "Game: battle results", 1},
        {"clan_earth_1330", 811, 368, kClanShown, 4},
        {"relations", 354, 67, "RootController: screen 2 shown", 1},
        // An emissary with gifts: the clan Birchdell, "Give Gifts" and three goods.
        {"emissary", 120, 386, "RootController: screen 13 shown", 1},
        {"emissary_clan", 426, 126, "RootController: screen 13 shown", 1},
        {"emissary_gifts", 680, 294, "RootController: screen 13 shown", 1},
        {"emissary_goods_1", 315, 541, "RootController: screen 13 shown", 1},
        {"emissary_goods_2", 315, 541, "RootController: screen 13 shown", 1},
        {"emissary_goods_3", 315, 541, "RootController: screen 13 shown", 1},
        {"scene_herds", 85, 686, "RootController: scene 54", 1},
        {"scene_emissary_back", 800, 244, "RootController: scene 91", 1},
        {"relations_earth_1330", 800, 244, "RootController: screen 2 shown", 2},
        {"trade", 475, 67, "RootController: screen 3 shown", 1},
        // A caravan that sells goods and buys cattle.
        {"caravan", 909, 419, "RootController: screen 14 shown", 1},
        {"caravan_sell_goods", 621, 173, "RootController: screen 14 shown", 1},
        {"caravan_buy_cattle", 771, 105, "RootController: screen 14 shown", 1},
        {"scene_harvest", 85, 686, "RootController: scene 403", 1},
        {"scene_harvest_thanks", 760, 193, "outcome shown = The ring thanks the farmers", 1},
        {"trade_dark_1330", 830, 220, "RootController: screen 3 shown", 2},
        {"war", 541, 67, "RootController: screen 4 shown", 1},
        // A ditch built.
        {"fortify", 99, 450, "RootController: screen 29 shown", 1},
        {"fortify_ditch", 370, 363, "RootController: screen 29 shown", 1},
        {"scene_caravan_back", 374, 608, "RootController: scene 136", 1},
        {"war_dark_1330", 800, 244, "RootController: screen 4 shown", 2},
        // Back to the Clan screen for the last two seasons.
        {"clan_dark_1330", 38, 67, kClanShown, 5},
        {"scene_bards", 26, 26, "RootController: scene 1162", 1},
        {"scene_bards_raid", 745, 303, "outcome shown = The bards sing of the raid", 1},
        {"clan_storm_1330", 830, 220, kClanShown, 6},
        {"scene_storms", 26, 26, "RootController: scene 1131", 1},
        {"scene_storms_rest", 790, 193, "outcome shown = The clan rests at its hearths", 1},
        {"sacred_time_1330", 830, 247, "RootController: screen 11 shown", 2},
        // The new year's omen, then the scene of its Sea Season.
        {"scene_new_year", 909, 720, "RootController: scene 390", 1},
        {"scene_sea_1331", 800, 244, "RootController: scene 247", 1},
        {"clan_sea_1331", 800, 244, kClanShown, 7},
    });
    Play(first, steps);
    if (HasFatalFailure()) return;
    for (const char* sent : {"EmissaryController: emissary sent", "CaravanController: caravan sent",
                             "FortifyController: fortification 1 built"})
        EXPECT_EQ(CountOf(first.Output(), sent), 1u) << sent;
    Close(first);
    EXPECT_TRUE(fs::exists(SaveFile("WyMR-1329.wymr")));
    EXPECT_TRUE(fs::exists(SaveFile("WyMR-1330.wymr")));
    ASSERT_TRUE(fs::exists(SaveFile("WyMR-Snapshot.wymr")));

    // A second start resumes from the snapshot: the menu in mode 2, whose Play goes back to
    // the Clan screen of Sea 1331.
    GameRun second(top_ / "data", top_ / "second.log", 120);
    // The menu once the splash is gone: a click under the splash would reach Play unseen.
    Play(second, {
                     {"resume_menu", -1, 0, kSplashOver, 1},
                     {"resume_clan", kPlayX, kPlayY, kClanShown, 1},
                 });
    if (HasFatalFailure()) return;
    EXPECT_EQ(CountOf(second.Output(), "MenuController: mode 2"), 1u) << second.Tail();
    EXPECT_EQ(CountOf(second.Output(), "not readable"), 0u) << second.Tail();
    Close(second);
}

}  // namespace
}  // namespace zu::test::played_year
