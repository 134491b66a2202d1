/*
 * Plays the game's music and jingles on the platform's single audio channel. A play function
 * clears what has to give way, builds a MusicTrack, stores it in its slot of g_music and sends it
 * through MusicChannelPlay, which also notes it as playing. When the channel reports an end,
 * onAudioStopped filters the report and the delegate's trackEnded starts what follows. Slots own
 * their tracks, while delegates and the playing field only point at them, so tracks are deleted
 * through MusicDeleteTrack, which clears those pointers.
 */
#include "game/shell/sound/music.h"

#include <algorithm>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "game/clan/world/zone_model.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/settings/ini_file.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr int32_t kAudioStopNotification = 2;
constexpr char kSoundFolder[] = "WyMr/sound/";
constexpr char kSoundExtension[] = ".mp3";

int g_liveTracks = 0;

struct MusicSlots {
    MusicTrack* adventure = nullptr;
    MusicTrack* season = nullptr;
    int seasonKind = -1;
    MusicTrack* intro = nullptr;
    AudioTrackDelegate* introDelegate = nullptr;
    MusicTrack* jingle = nullptr;
    NewsSoundDelegate* news = nullptr;
    // The track last handed to the channel; null after a stop.
    const MusicTrack* playing = nullptr;
    // Inside our own play or stop: the launcher raises the end of the track that we stop or
    // replace right there, and that end is no track's natural end.
    int ownCall = 0;
    // An end notification may carry a delegate that is gone.
    std::vector<const AudioTrackDelegate*> liveDelegates;
};
MusicSlots g_music;

const void* AudioStoppedCallback() { return reinterpret_cast<const void*>(&onAudioStopped); }

void MusicChannelPlay(MusicTrack* track) {
    ++g_music.ownCall;
    zu::api::k7qAudioPlay(track->path.c_str(), track->repeatCount);  // a missing file plays nothing
    --g_music.ownCall;
    g_music.playing = track;
}

void MusicChannelStop() {
    ++g_music.ownCall;
    zu::api::k7qAudioStop();
    --g_music.ownCall;
    g_music.playing = nullptr;
}

void MusicUnregisterEnd(MusicTrack* track) {
    zu::api::k7qAudioUnRegister(kAudioStopNotification, AudioStoppedCallback());
    if (track) track->endDelegate = nullptr;
}

void MusicRegisterEnd(MusicTrack* track, AudioTrackDelegate* delegate) {
    track->endDelegate = delegate;
    zu::api::k7qAudioRegister(kAudioStopNotification, AudioStoppedCallback(), delegate);
}

// No delegate keeps the address: a later track may be given the same one.
void MusicDeleteTrack(MusicTrack*& track) {
    // onAudioStopped compares by address, so this pointer must not outlive the track either.
    if (g_music.playing == track) g_music.playing = nullptr;
    for (const AudioTrackDelegate* d : g_music.liveDelegates)
        if (d->track == track) const_cast<AudioTrackDelegate*>(d)->track = nullptr;
    delete track;
    track = nullptr;
}

// An empty slot returns before it touches the channel, which leaves another slot's track playing.
// A filled one stops the channel whatever is on it.
void MusicStopSlot(MusicTrack*& slot) {
    if (!slot) return;
    MusicUnregisterEnd(slot);
    MusicChannelStop();
    MusicDeleteTrack(slot);
}

MusicTrack* MusicNewTrack(const std::string& name, int32_t repeatCount) {
    auto* track = new MusicTrack(kSoundFolder + name, kSoundExtension);
    track->repeatCount = repeatCount;
    return track;
}

// Over season music the season track stays in its slot, silent, and the news delegate is
// registered to bring it back. Without season music no end is registered and nothing follows the
// jingle.
void playJingle(const std::string& name) {
    if (g_music.season) MusicChannelStop();
    if (g_music.jingle) {
        MusicUnregisterEnd(g_music.jingle);
        MusicDeleteTrack(g_music.jingle);
    }
    g_music.jingle = MusicNewTrack(name, 1);
    MusicChannelPlay(g_music.jingle);
    if (!g_music.season) return;
    if (!g_music.news) g_music.news = new NewsSoundDelegate();
    // The one news delegate is reused, and its track must be set each time: trackEnded and
    // MusicDeleteTrack set it to null.
    g_music.news->track = g_music.jingle;
    MusicRegisterEnd(g_music.jingle, g_music.news);
}

bool MusicSwitch(const char* key) { return CIniFile::instance().getBool(key); }

}  // namespace

MusicTrack::MusicTrack(const std::string& stem, const char* extension)
    : path(GameDataPath(stem, false) + extension) {
    ++g_liveTracks;
}

MusicTrack::~MusicTrack() { --g_liveTracks; }

int MusicTrack::liveCount() { return g_liveTracks; }

AudioTrackDelegate::AudioTrackDelegate(MusicTrack* watched) : track(watched) {
    g_music.liveDelegates.push_back(this);
}

AudioTrackDelegate::~AudioTrackDelegate() {
    zu::trace("Delete Delegate\n");
    auto& live = g_music.liveDelegates;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Deleting the theme also clears this delegate's track, and the overture is not given to it, so
// later ends reported with this delegate are ignored.
void AudioTrackDelegate::trackEnded(MusicTrack*) {
    if (!g_music.intro) return;
    MusicDeleteTrack(g_music.intro);  // the theme has ended
    g_music.intro = MusicNewTrack("IntroOverture", 0);
    MusicChannelPlay(g_music.intro);
}

// The ended jingle stays in its slot until the next jingle or a reset deletes it. If the season
// music was stopped meanwhile, nothing starts.
void NewsSoundDelegate::trackEnded(MusicTrack* ended) {
    if (g_music.season) MusicChannelPlay(g_music.season);
    if (ended) ended->endDelegate = nullptr;
    track = nullptr;
    zu::api::k7qAudioUnRegister(kAudioStopNotification, AudioStoppedCallback());
}

int onAudioStopped(void*, void* userData) {
    if (g_music.ownCall > 0) return 0;
    const auto& live = g_music.liveDelegates;
    // userData is looked up by address and not dereferenced until it is found among the live
    // delegates, since it may point to a deleted one.
    auto it = std::find(live.begin(), live.end(), static_cast<const AudioTrackDelegate*>(userData));
    if (it == live.end()) return 0;
    auto* delegate = const_cast<AudioTrackDelegate*>(*it);
    // Only the end of the track that the channel plays now counts.
    if (!delegate->track || delegate->track != g_music.playing) return 0;
    delegate->trackEnded(delegate->track);
    return 0;
}

// Asking for the music that already has the slot lets it run on. For another name the old music
// stops before the switch is read, so with the switch off the result is silence.
void playAdventureMusic(const std::string& name) {
    if (g_music.adventure && g_music.adventure->name == name) return;
    stopSeasonMusic();
    MusicStopSlot(g_music.adventure);
    if (!MusicSwitch("adventureMusic")) return;
    g_music.adventure = MusicNewTrack(name, 0);
    g_music.adventure->name = name;
    MusicChannelPlay(g_music.adventure);
}

void playSeasonMusic(int kind) {
    MusicStopSlot(g_music.adventure);
    stopIntroMusic();
    // Mapped before the comparison, so going from kind 1 to 6 does not restart the track.
    if (kind == 6) kind = 1;
    if (kind == g_music.seasonKind) return;
    stopSeasonMusic();
    // The season slot is empty here and seasonKind is -1, so a kind out of range or a switch that
    // is off means silence, and a later call with the same kind tries again.
    if (kind < 1 || kind > int(seasonTrackNames.size()) || !MusicSwitch("seasonMusic")) return;
    const std::string& name = seasonTrackNames[size_t(kind - 1)];
    g_music.season = MusicNewTrack(name, 0);
    MusicChannelPlay(g_music.season);
    g_music.season->name = name;
    g_music.seasonKind = kind;
}

// Plays once, so that its end can start the overture. While the intro slot is filled a further
// call changes nothing.
void playIntroTheme() {
    if (g_music.intro || !MusicSwitch("seasonMusic")) return;
    g_music.intro = MusicNewTrack("IntroTheme", 1);
    MusicChannelPlay(g_music.intro);
    delete g_music.introDelegate;
    g_music.introDelegate = new AudioTrackDelegate(g_music.intro);
    MusicRegisterEnd(g_music.intro, g_music.introDelegate);
}

void playAdventureJingle(const std::string& name) {
    if (MusicSwitch("adventureMusic")) playJingle(name);
}

void playSoundEffect(const std::string& name) {
    if (MusicSwitch("soundEffects")) playJingle(name);
}

void playYearEndSound(const std::string& name) {
    if (MusicSwitch("adventureMusic") || MusicSwitch("seasonMusic") || MusicSwitch("soundEffects")) playJingle(name);
}

// The slot owns the track from here on, so the caller must not delete it, nor pass the one already
// in the slot, which is deleted first. No end is registered, so season music does not return by
// itself.
void playJingleTrack(MusicTrack* track) {
    if (!track) return;
    MusicStopSlot(g_music.jingle);
    g_music.jingle = track;
    MusicChannelPlay(track);
}

void stopMusic() { MusicStopSlot(g_music.adventure); }

void stopSeasonMusic() {
    MusicStopSlot(g_music.season);
    g_music.seasonKind = -1;
}

void stopIntroMusic() {
    if (g_music.introDelegate) {
        // Its destructor takes it off the live list, so a late end notification no longer finds
        // it.
        delete g_music.introDelegate;
        g_music.introDelegate = nullptr;
        MusicUnregisterEnd(g_music.intro);
    }
    MusicStopSlot(g_music.intro);
}

int currentSeasonKind() { return g_music.seasonKind; }

// Tracks go first, while the live list can still clear the delegates' pointers. The delegates must
// be deleted before the assignment, which overwrites the only pointers to them.
void MusicReset() {
    for (MusicTrack** slot : {&g_music.adventure, &g_music.season, &g_music.intro, &g_music.jingle})
        if (*slot) MusicDeleteTrack(*slot);
    delete g_music.introDelegate;
    delete g_music.news;
    g_music = MusicSlots{};
}

}  // namespace wymr
