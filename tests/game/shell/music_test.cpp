/*
 * Runs the music code against a recording audio channel and compares the exact order of the calls
 * it makes. The fake raises a track's end inside the stop or play that cuts it off, so whether the
 * end handler is unregistered before or after the stop decides whether a follow-up track can
 * start. Reading the log empties it, so each expectation covers just the calls since the one
 * before. Every test starts from reset music with all three switches on, and ends by checking that
 * no track object is left alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/clan/world/zone_model.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "tests/engine/core/fake_api.h"

using namespace wymr;

namespace zu::test {
namespace {

// The audio channel as the game sees it: one registration of the end notification at a time
// (a second one is refused, as the launcher refuses it), and the end of a playing track raised
// inside the stop or the play that replaces it, as the launcher raises it during the game's
// own call.
struct FakeChannel {
    std::vector<std::string> calls;
    const void* callback = nullptr;
    void* userData = nullptr;
    // Survives the unregistration, so a test can deliver an end that was queued earlier, with the
    // pointer it would have carried.
    void* lastUserData = nullptr;
    bool playing = false;

    void RaiseEnd() {
        // Cleared before the callback, because the callback may start a track itself; with the
        // flag still set, that play would raise the end again from inside this one. The
        // registration is left in place, so it is up to the music code to remove it.
        playing = false;
        int32_t channel = 0;
        if (callback) reinterpret_cast<int (*)(void*, void*)>(callback)(&channel, userData);
    }
};
FakeChannel g_channel;

int ChannelPlay(const char* name, int32_t repeat) {
    // The old track's end comes before the new play is logged, so whatever the end handler does
    // appears ahead of that play.
    if (g_channel.playing) g_channel.RaiseEnd();
    g_channel.calls.push_back("play " + std::string(name) + " " + std::to_string(repeat));
    g_channel.playing = true;
    return 0;
}
void ChannelStop() {
    // Logged before the end is raised, so calls made by the end handler follow "stop" in the log.
    g_channel.calls.push_back("stop");
    if (g_channel.playing) g_channel.RaiseEnd();
}
int ChannelRegister(int32_t id, const void* f, void* u) {
    if (g_channel.callback) {
        g_channel.calls.push_back("register refused");
        return 1;
    }
    g_channel.calls.push_back("register " + std::to_string(id));
    g_channel.callback = f;
    g_channel.userData = g_channel.lastUserData = u;
    return 0;
}
// Logs the call even when nothing is registered, which is why "unregister 2" appears when a plain
// season track stops. The slot is freed only if the function matches the registered one.
int ChannelUnRegister(int32_t id, const void* f) {
    g_channel.calls.push_back("unregister " + std::to_string(id));
    if (f == g_channel.callback) g_channel.callback = g_channel.userData = nullptr;
    return 0;
}
int NoExtension(uint32_t, void*, uint32_t) { return 1; }

// The last number is the repeat argument: the season tracks and the overture pass 0, the effects
// and the intro theme pass 1.
const std::string kSea = "play WyMr/sound/SeaSeason.mp3 0";
const std::string kFire = "play WyMr/sound/FireSeason.mp3 0";

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        api_.Set("k7qAudioPlay", &ChannelPlay).Set("k7qAudioStop", &ChannelStop);
        api_.Set("k7qAudioRegister", &ChannelRegister).Set("k7qAudioUnRegister", &ChannelUnRegister);
        api_.Set("k7qExtGetHash", &NoExtension);
        api_.Bind();
        // Runs before the fake is replaced, so calls made by the reset do not end up in the log
        // the test reads.
        MusicReset();
        g_channel = FakeChannel{};
        for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"}) Switch(key, true);
    }
    void TearDown() override {
        MusicReset();
        // Tests never free the tracks the music code holds, so a count above zero here means one
        // was leaked.
        EXPECT_EQ(MusicTrack::liveCount(), 0);
    }
    static void Switch(const char* key, bool on) {
        CIniFile::instance().setValueBool(CIniFile::kGameSection, key, on);
    }
    // The calls since the last look.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        out.swap(g_channel.calls);
        return out;
    }
    using Calls_ = std::vector<std::string>;
    FakeApi api_;
};

TEST_F(Music, SacredTimeKeepsTheSeaSeasonPlaying) {
    playSeasonMusic(1);
    EXPECT_EQ(Calls(), Calls_{kSea});
    playSeasonMusic(6);
    EXPECT_EQ(Calls(), Calls_{});
    EXPECT_EQ(currentSeasonKind(), 1);
    playSeasonMusic(2);
    // Unregistering comes before the stop, so the end raised inside the stop finds no callback and
    // cannot start anything.
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "stop", kFire}));
    stopSeasonMusic();
    EXPECT_EQ(currentSeasonKind(), -1);
    EXPECT_EQ(MusicTrack::liveCount(), 0);
}

TEST_F(Music, EachSeasonKindPlaysItsTrack) {
    const struct {
        int kind;
        const char* track;
        // The kind reported afterwards. It differs from the requested one only for 6, which counts
        // as 1.
        int counted;
    } rows[] = {{1, "SeaSeason", 1},   {2, "FireSeason", 2},  {3, "EarthSeason", 3}, {4, "DarkSeason", 4},
                {5, "StormSeason", 5}, {6, "SeaSeason", 1},   {7, "MythMusic", 7}};
    for (const auto& r : rows) {
        // Each row starts from silence, and the log is then emptied, so the row sees its own play
        // call without the unregister and stop of the track before it.
        stopSeasonMusic();
        Calls();
        playSeasonMusic(r.kind);
        EXPECT_EQ(Calls(), Calls_{std::string("play WyMr/sound/") + r.track + ".mp3 0"}) << r.kind;
        EXPECT_EQ(currentSeasonKind(), r.counted);
    }
}

TEST_F(Music, TheSameAdventureDoesNotRestartAndAnotherReplacesTheSeason) {
    playSeasonMusic(3);
    Calls();
    playAdventureMusic("WeGoRaiding");
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "stop", "play WyMr/sound/WeGoRaiding.mp3 0"}));
    EXPECT_EQ(currentSeasonKind(), -1);
    playAdventureMusic("WeGoRaiding");
    EXPECT_EQ(Calls(), Calls_{});
    playAdventureMusic("CallToArms");
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "stop", "play WyMr/sound/CallToArms.mp3 0"}));
    EXPECT_EQ(MusicTrack::liveCount(), 1);
    stopMusic();
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "stop"}));
}

TEST_F(Music, AnEffectOverTheSeasonGivesTheSeasonBackFromItsStart) {
    playSeasonMusic(1);
    Calls();
    playSoundEffect("Feast");
    EXPECT_EQ(Calls(), (Calls_{"stop", "play WyMr/sound/Feast.mp3 1", "register 2"}));
    g_channel.RaiseEnd();
    // The season starts again from inside the end callback, and the registration is dropped after
    // that. With the slot empty, the next end has nobody to reach.
    EXPECT_EQ(Calls(), (Calls_{kSea, "unregister 2"}));
    g_channel.RaiseEnd();
    EXPECT_EQ(Calls(), Calls_{}) << "the season music's own end chains nothing";
}

TEST_F(Music, ASecondEffectDoesNotRestartTheSeasonOverItself) {
    playSeasonMusic(1);
    playSoundEffect("Feast");
    Calls();
    playSoundEffect("Moot");  // the first effect's end is raised inside this stop
    // The stop raises the end of "Feast", whose handler unregisters but does not bring the season
    // back, as "Moot" is about to play. The slot has to be free by then, or the fake would log
    // "register refused".
    EXPECT_EQ(Calls(), (Calls_{"stop", "unregister 2", "play WyMr/sound/Moot.mp3 1", "register 2"}));
    g_channel.RaiseEnd();
    EXPECT_EQ(Calls(), (Calls_{kSea, "unregister 2"}));
}

TEST_F(Music, TheIntroThemeLeadsIntoTheLoopingOverture) {
    playIntroTheme();
    EXPECT_EQ(Calls(), (Calls_{"play WyMr/sound/IntroTheme.mp3 1", "register 2"}));
    playIntroTheme();
    EXPECT_EQ(Calls(), Calls_{}) << "an intro is current";
    g_channel.RaiseEnd();
    // No unregister is logged here, so the intro's registration stays in place under the overture
    // and the next end still reaches the callback, which must do nothing with it.
    EXPECT_EQ(Calls(), Calls_{"play WyMr/sound/IntroOverture.mp3 0"});
    g_channel.RaiseEnd();
    EXPECT_EQ(Calls(), Calls_{}) << "the overture's own ends chain nothing";
    EXPECT_EQ(MusicTrack::liveCount(), 1);
    playSeasonMusic(4);
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "unregister 2", "stop", "play WyMr/sound/DarkSeason.mp3 0"}));
}

TEST_F(Music, ALateEndAfterAStopReachesNoDelegate) {
    playIntroTheme();
    void* gone = g_channel.lastUserData;
    stopIntroMusic();
    Calls();
    int32_t channel = 0;
    // Called directly with the pointer of a track that has been stopped. The handler has to
    // recognise that it no longer stands for anything current, answer 0 and start nothing.
    EXPECT_EQ(onAudioStopped(&channel, gone), 0);  // queued before the unregistration
    EXPECT_EQ(Calls(), Calls_{});
    playSeasonMusic(1);
    playSoundEffect("Dismiss");
    void* news = g_channel.lastUserData;
    stopSeasonMusic();
    Calls();
    onAudioStopped(&channel, news);
    EXPECT_EQ(Calls(), Calls_{}) << "no season music comes back after its stop";
}

TEST_F(Music, SwitchesOnlyKeepNewTracksFromStarting) {
    Switch("seasonMusic", false);
    playIntroTheme();
    EXPECT_EQ(Calls(), Calls_{}) << "the main menu stays silent";
    Switch("seasonMusic", true);
    playSeasonMusic(2);
    Switch("seasonMusic", false);
    Calls();
    playSeasonMusic(2);
    EXPECT_EQ(Calls(), Calls_{}) << "the playing season goes on";
    playSeasonMusic(3);
    // With the switch off, a change of season still stops the old track but starts no new one, so
    // the current kind falls back to -1.
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "stop"}));
    EXPECT_EQ(currentSeasonKind(), -1);
}

TEST_F(Music, EachSoundKindAsksItsSwitches) {
    const struct {
        void (*play)(const std::string&);
        bool adventure, season, effects;
        bool plays;
    } rows[] = {
        {&playSoundEffect, true, true, false, false},      {&playSoundEffect, false, false, true, true},
        {&playAdventureJingle, false, true, true, false},  {&playAdventureJingle, true, false, false, true},
        {&playYearEndSound, false, false, false, false},   {&playYearEndSound, false, true, false, true},
        {&playAdventureMusic, false, true, true, false},   {&playAdventureMusic, true, false, false, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        MusicReset();
        Switch("adventureMusic", rows[i].adventure);
        Switch("seasonMusic", rows[i].season);
        Switch("soundEffects", rows[i].effects);
        Calls();
        rows[i].play("YearEndNews");
        const Calls_ calls = Calls();
        // A prefix test on the last call: rfind with position 0 matches only at the start, so the
        // row passes whatever the repeat number is.
        const bool played = !calls.empty() && calls.back().rfind("play WyMr/sound/YearEndNews.mp3", 0) == 0;
        EXPECT_EQ(played, rows[i].plays) << "row " << i;
    }
}

TEST_F(Music, APreparedJingleReplacesTheCurrentOneWithoutAChain) {
    playSeasonMusic(1);
    playSoundEffect("Recruit");
    Calls();
    // Handed over to the music code: the test never deletes it, and the check in TearDown requires
    // it to be gone.
    auto* win = new MusicTrack("WyMr/sound/WinGameMusic", ".mp3");
    playJingleTrack(win);
    // The effect's registration is removed before the stop, so its end cannot bring the season
    // back, and none is made for the new track. Its end is therefore followed by silence.
    EXPECT_EQ(Calls(), (Calls_{"unregister 2", "stop", "play WyMr/sound/WinGameMusic.mp3 1"}));
    g_channel.RaiseEnd();
    EXPECT_EQ(Calls(), Calls_{});
    playJingleTrack(nullptr);
    EXPECT_EQ(Calls(), Calls_{});
}

TEST_F(Music, TracksComeFromTheDownloadedDataRootWhenSet) {
    downloadedDataRoot = "raw:///cache/unpacked";
    MusicTrack track("WyMr/sound/Fanfare", ".mp3");
    // The root is a global, so it is cleared at once to keep it out of later tests. The track
    // keeps the path it built when it was constructed, with the root in place of the leading
    // "WyMr".
    downloadedDataRoot.clear();
    EXPECT_EQ(track.path, "raw:///cache/unpacked/sound/Fanfare.mp3");
    EXPECT_EQ(MusicTrack("WyMr/sound/Fanfare", ".mp3").path, "WyMr/sound/Fanfare.mp3");
}

}  // namespace
}  // namespace zu::test
