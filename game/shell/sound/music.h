// The game's music and short sounds: MP3 files "WyMr/sound/" + name + ".mp3", one at a time
// on the platform's compressed-audio channel. A few slots hold the tracks that can be current
// at once (the story screens' adventure music, the management screens' season music, the
// main menu's intro, one jingle or effect); the channel's end notification chains the intro
// theme to the looping overture and gives the season music back after a jingle. The three
// switches of the settings file only keep new tracks from starting.
#pragma once

#include <cstdint>
#include <string>

namespace wymr {

class AudioTrackDelegate;

class MusicTrack {
public:
    // stem under "WyMr", moved under the downloaded data root when there is one.
    MusicTrack(const std::string& stem, const char* extension);
    ~MusicTrack();
    MusicTrack(const MusicTrack&) = delete;
    MusicTrack& operator=(const MusicTrack&) = delete;
    static int liveCount();

    std::string name;  // the adventure or season music's name
    int32_t repeatCount = 1;  // 0: until stopped
    AudioTrackDelegate* endDelegate = nullptr;
    std::string path;
};

// Told when its track ends; this one runs the intro chain.
class AudioTrackDelegate {
public:
    explicit AudioTrackDelegate(MusicTrack* watched);
    virtual ~AudioTrackDelegate();
    AudioTrackDelegate(const AudioTrackDelegate&) = delete;
    AudioTrackDelegate& operator=(const AudioTrackDelegate&) = delete;
    virtual void trackEnded(MusicTrack* ended);

    MusicTrack* track;  // null once the track is gone
};

// After a jingle over the season music: the season music again, from its start.
class NewsSoundDelegate : public AudioTrackDelegate {
public:
    NewsSoundDelegate() : AudioTrackDelegate(nullptr) {}
    void trackEnded(MusicTrack* ended) override;
};

void playAdventureMusic(const std::string& name);
// Kinds 1-7; Sacred Time (6) plays and counts as the Sea season (1).
void playSeasonMusic(int kind);
void playIntroTheme();
void playAdventureJingle(const std::string& name);
void playSoundEffect(const std::string& name);
void playYearEndSound(const std::string& name);
// Takes the caller's track as the current jingle.
void playJingleTrack(MusicTrack* track);
void stopMusic();
void stopSeasonMusic();
void stopIntroMusic();
int currentSeasonKind();
// The channel's end notification (audio callback 2).
int onAudioStopped(void* systemData, void* userData);
// Forgets every slot without a call to the channel (tests; a new binding; the end of the game).
void MusicReset();

}  // namespace wymr
