// The second year, as a player plays it: it goes on from the player's folder that the first
// year's test left (played_year_acceptance runs first as its CTest fixture), with the sound
// written to a WAV file. Each step is compared with its golden like the first year's
// (played_year_fixture.h: K7Q_WRITE_GOLDEN and K7Q_PLAYED_YEAR_SHOTS work the same; the
// latter keeps the sound as second_year.wav too).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/shell/x11/played_year_fixture.h"

namespace zu::test::played_year {
namespace {

// The WAV sink writes 16-bit stereo at 44100 Hz after a 44-byte header.
constexpr int kRate = 44100;
constexpr size_t kWavHeader = 44, kFrameBytes = 4;

class PlayedSecondYear : public PlayedYear {
protected:
    fs::path SoundFile() const { return top_ / "sound.wav"; }

    // Frames the sink has written so far.
    size_t SoundFrames() const {
        std::error_code e;
        const uintmax_t size = fs::file_size(SoundFile(), e);
        return e || size < kWavHeader ? 0 : size_t((size - kWavHeader) / kFrameBytes);
    }

    // The left channel of frames [from, to).
    std::vector<int16_t> Sound(size_t from, size_t to) const {
        const std::string bytes = ReadWholeFile(SoundFile());
        std::vector<int16_t> left;
        for (size_t f = from; f < to && kWavHeader + (f + 1) * kFrameBytes <= bytes.size(); ++f) {
            const size_t at = kWavHeader + f * kFrameBytes;
            left.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
        }
        return left;
    }

    // Runs of 0.4 ms or more of exact zeros with loud sound on both sides (within 20 ms): the
    // music files have none, so each is sound that the output did not have in time.
    static size_t DropOuts(const std::vector<int16_t>& s) {
        const size_t shortest = (kRate * 4 + 9999) / 10000, near = kRate / 50;
        auto loud = [&](size_t from, size_t to) {
            for (size_t i = from; i < std::min(to, s.size()); ++i)
                if (std::abs(int(s[i])) > 1000) return true;
            return false;
        };
        size_t count = 0;
        for (size_t i = 0; i < s.size();) {
            size_t end = i;
            while (end < s.size() && s[end] == 0) ++end;
            if (end - i >= shortest && loud(i > near ? i - near : 0, i) && loud(end, end + near)) ++count;
            i = std::max(end, i + 1);
        }
        return count;
    }

    static double Rms(const std::vector<int16_t>& s) {
        double sum = 0;
        for (int16_t v : s) sum += double(v) * v;
        return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
    }

    // The loudest share of a fifth of a second that is a pure tone of hz (Goertzel's power
    // at hz against the stretch's whole power): near 1 for a sine, far below for music.
    static double ToneShare(const std::vector<int16_t>& s, double hz) {
        const size_t n = kRate / 5;
        double best = 0;
        for (size_t start = 0; start + n <= s.size(); start += n / 4) {
            const double w = 2 * M_PI * hz / kRate, k = 2 * std::cos(w);
            double s1 = 0, s2 = 0, energy = 0;
            for (size_t i = 0; i < n; ++i) {
                const double x = s[start + i];
                const double s0 = x + k * s1 - s2;
                s2 = s1;
                s1 = s0;
                energy += x * x;
            }
            if (energy / double(n) < 200.0 * 200.0) continue;  // too quiet to count
            const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
            best = std::max(best, 2.0 * power / (double(n) * energy));
        }
        return best;
    }
};

// From the Sea Season of 1331 to the Sea Season of 1332: a sacrifice for a blessing, the River
// Descent walked, a cattle raid fought, the Lore, Saga, Manual and
// Options screens, then the seasons' scenes to Sacred Time 1331 and its year's save. The menu's
// music and the sacrifice button's effect reach the WAV sink, and the music goes on without a
// drop-out while the reference screens load.
TEST_F(PlayedSecondYear, TheGameGoesOnThroughASecondYear) {
    if (!StartFromKept("ANewGameIsPlayedThroughTheSeasonsOfItsFirstYear"))
        GTEST_SKIP() << "no first year to go on from: played_year_acceptance leaves it";
    std::ofstream(top_ / "data" / "k7q.ekv", std::ios::app)
        << "\n[K7Q]\nSoundSink = wav\nSoundSinkFile = \"" << SoundFile().string() << "\"\n";
    GameRun run(top_ / "data", top_ / "second_year.log", 280);
    const std::string clan = std::string(kScreenShown) + "5 shown";
    const std::string magic = std::string(kScreenShown) + "6 shown";
    const std::string sacrifice = std::string(kScreenShown) + "23 shown";
    const std::string mythwalk = std::string(kScreenShown) + "26 shown";
    const std::string war = std::string(kScreenShown) + "4 shown";
    const std::string raid = std::string(kScreenShown) + "15 shown";
    const std::string saga = std::string(kScreenShown) + "9 shown";

    Play(run, {{"second_menu", -1, 0, "WyMR_PC: the splash is over", 1}});
    if (HasFatalFailure()) return;
    const size_t menuMusicFrom = SoundFrames();
    Play(run, {
                  {"second_clan_sea_1331", kPlayX, kPlayY, clan.c_str(), 1},
                  {"second_magic", 240, 67, magic.c_str(), 1},
              });
    if (HasFatalFailure()) return;
    const size_t menuMusicTo = SoundFrames(), effectFrom = menuMusicTo;
    Play(run, {{"second_sacrifice", 813, 314, sacrifice.c_str(), 1}});
    if (HasFatalFailure()) return;
    Play(run, {
                  // Ancestor Sight, for three cows.
                  {"second_sacrifice_blessing", 389, 74, sacrifice.c_str(), 1},
                  {"second_sacrifice_cows_1", 323, 229, sacrifice.c_str(), 1},
                  {"second_sacrifice_cows_2", 323, 229, sacrifice.c_str(), 1},
                  {"second_sacrifice_cows_3", 323, 229, sacrifice.c_str(), 1},
                  {"second_sacrifice_made", 69, 454, sacrifice.c_str(), 1},
                  // A stranger taken in.
                  {"second_scene_stranger", 509, 459, "RootController: scene 146\n", 1},
                  {"second_scene_stranger_taken_in", 720, 192, "outcome shown = The stranger takes up a place", 1},
                  {"second_magic_after_sacrifice", 830, 193, magic.c_str(), 2},
                  // The River Descent, the god's answer on each of its three pages, then its
                  // blessing and the magic it used up.
                  {"second_mythwalk", 813, 360, mythwalk.c_str(), 1},
                  {"second_mythwalk_river", 131, 238, mythwalk.c_str(), 1},
                  {"second_mythwalk_page", 385, 420, "RootController: screen 104 shown", 1},
                  {"second_mythwalk_page_2", 700, 215, "InteractiveController: answers shown", 1},
                  {"second_mythwalk_page_3", 700, 243, "InteractiveController: answers shown", 2},
                  {"second_mythwalk_blessing", 700, 283, "outcome shown = The river's daughter brings", 1},
                  {"second_magic_fire_1331", 808, 320, magic.c_str(), 3},
                  // A cattle raid on Amberbrook: its patrols spot the raiders, and the battle's
                  // results name the winner and the plunder.
                  {"second_war", 541, 67, war.c_str(), 1},
                  {"second_cattle_raid", 600, 419, raid.c_str(), 1},
                  {"second_cattle_raid_target", 99, 234, raid.c_str(), 1},
                  {"second_cattle_raid_battle", 115, 620, "RootController: battle 12 shown", 1},
                  {"second_cattle_raid_results", 768, 616, "Game: battle results", 1},
                  {"second_war_after_raid", 811, 368, war.c_str(), 2},
              });
    if (HasFatalFailure()) return;
    // The reference screens load while the season's music plays on.
    const size_t screensFrom = SoundFrames();
    Play(run, {
                  // The manual shows its contents page's text.
                  {"second_lore", 680, 67, "RootController: screen 8 shown", 1},
                  {"second_saga", 755, 67, saga.c_str(), 1},
                  {"second_manual", 851, 67, saga.c_str(), 2},
                  {"second_saga_again", kBackKey, 0, saga.c_str(), 3},
                  {"second_options", 960, 67, "RootController: screen 10 shown", 1},
              });
    if (HasFatalFailure()) return;
    const size_t screensTo = SoundFrames();
    Play(run, {
                  // The seasons' ends to Sacred Time: the warriors back from the raid in Earth, the
                  // wolves and the call for guards in Dark, the stranded trader and the guard's end
                  // in Storm.
                  {"second_saga_earth_1331", 26, 26, saga.c_str(), 4},
                  {"second_clan_earth_1331", 38, 67, clan.c_str(), 2},
                  {"second_scene_warriors_back", 26, 26, "RootController: scene 1\n", 1},
                  {"second_clan_dark_1331", 800, 217, clan.c_str(), 3},
                  {"second_scene_wolves", 26, 26, "RootController: scene 404\n", 1},
                  {"second_scene_wolves_fenced", 720, 246, "outcome shown = The fences cost timber", 1},
                  {"second_clan_storm_1331", 830, 220, clan.c_str(), 4},
                  {"second_scene_guard", 26, 26, "RootController: scene 707\n", 1},
                  {"second_scene_guard_answered", 827, 300, "outcome shown = Three young farmers", 1},
                  // The raid of Amberbrook's that the patrols did not spot.
                  {"second_news_cattle_raided", 830, 220, "Game: news ", 1},
                  {"second_clan_storm_1331_raided", 741, 514, clan.c_str(), 5},
                  {"second_sacred_time_1331", 26, 26, "RootController: screen 11 shown", 1},
                  {"second_scene_scouts", 909, 720, "RootController: scene 583\n", 1},
                  // Last year's omen read.
                  {"second_scene_omen_read", 800, 217, "RootController: scene 391\n", 1},
                  // The guard's matter settled.
                  {"second_scene_guard_settled", 800, 244, "RootController: scene 708\n", 1},
                  {"second_clan_sea_1332", 800, 217, clan.c_str(), 6},
              });
    if (HasFatalFailure()) return;
    // The walk's last page told its outcome: the god's gifts, the myth's secret and the cost.
    const std::string output = run.Output();
    const size_t walked = output.find("outcome shown = The river's daughter brings the waters' gifts home");
    ASSERT_NE(walked, std::string::npos) << "no Mythwalk outcome";
    const std::string outcome = output.substr(walked, output.find('\n', walked) - walked);
    EXPECT_NE(outcome.find("the Lore now tells it whole"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("The ritual used up 2 of the clan's magic."), std::string::npos) << outcome;
    Close(run);
    // With K7Q_PLAYED_YEAR_SHOTS the year's sound is kept beside its screenshots.
    if (!shots_.empty()) fs::copy_file(SoundFile(), fs::path(shots_) / "second_year.wav", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(fs::exists(SaveFile("WyMR-1331.wymr")));
    EXPECT_NE(ReadWholeFile(SaveFile("WyMR-1331.txt")).find("walked the River Descent"), std::string::npos)
        << "the Mythwalk is in the year's saga";

    // The menu's music played until Play, and the sacrifice button's effect (a 220 Hz tone)
    // sounded alone, the season's music held for it.
    EXPECT_GT(Rms(Sound(menuMusicFrom, menuMusicTo)), 300.0) << "the menu is silent";
    // On a loaded machine the sink may write the effect long after the screen is traced: it is
    // looked for in everything written since the Magic screen.
    EXPECT_GT(ToneShare(Sound(effectFrom, SoundFrames()), 220.0), 0.6) << "no SacrificeUp effect";
    EXPECT_LT(ToneShare(Sound(menuMusicFrom, menuMusicTo), 220.0), 0.6) << "the music is no pure tone";
    // The menu's music, which starts while the menu loads, and the season's, while the Lore,
    // Saga, Manual and Options screens load, play unbroken.
    for (const auto& [from, to] : {std::pair{size_t(0), menuMusicFrom}, std::pair{screensFrom, screensTo}}) {
        const std::vector<int16_t> music = Sound(from, to);
        EXPECT_GT(Rms(music), 300.0) << "no music in frames " << from << " to " << to;
        EXPECT_EQ(DropOuts(music), 0u) << "in frames " << from << " to " << to;
    }
}

}  // namespace
}  // namespace zu::test::played_year
