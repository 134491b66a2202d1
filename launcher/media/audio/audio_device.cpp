// The audio device's channels and their media devices; everything here but the start, stop,
// suspend and resume runs on the UI thread.
#include "launcher/media/audio/audio_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/media/audio/audio_internal.h"
#include "launcher/media/mediadevice/media_device.h"
#include "launcher/media/mediadevice/media_sound_input.h"
#include "launcher/media/mediadevice/media_temp_file.h"
#include "launcher/media/sound/sound_output.h"

namespace k7q {
namespace {

// Shared by both threads: the game's thread sets the channel and the volumes, then hands the work
// to the UI thread, which reads them from here.
AudioState g_audio;

class k7qAudioDevice final : public k7qMediaDevice {
public:
    using k7qMediaDevice::k7qMediaDevice;
    // The device may have been closed already. Close leaves the stream null and the path empty, so
    // a second run finds neither to release again.
    ~k7qAudioDevice() override { k7qAudioDevice::Close(); }

    void Close() override {
        // The order matters. Notifications go first and queued events are thrown away, so nothing
        // calls back into a closing device. The base class then closes the graph, whose streaming
        // thread writes into the stream, before the stream is destroyed. The temporary file goes
        // last, when the graph no longer reads it.
        DetachNotifications();
        host::MediaGraphEvent e;
        while (Graph() && Graph()->TakeEvent(&e)) {
        }
        k7qMediaDevice::Close();
        MediaSoundStreamDestroy(stream_);
        stream_ = nullptr;
        if (tempPath_[0]) MediaTempFileRemove(tempPath_);
        tempPath_[0] = 0;
    }

    // MP3 files are opened and prerolled in one step.
    int OpenAndRender() {
        int r = Open();
        if (r != kMediaOk) return r;
        return Graph()->Render(kMediaRenderTimeoutMs) == 0 ? kMediaOk : kMediaNoGraph;
    }

    // Called with true when the graph has not been rendered yet. The gain is set before the graph
    // runs, so the first sound is already at the right level, and it comes from the device's own
    // slot, not from the current channel.
    int Start(bool render) {
        if (render) {
            int r = Graph()->Render(kMediaRenderTimeoutMs);
            if (r != 0) return r;
        }
        SetVolume(g_audio.appliedVolume[Slot()]);
        // A track played more than once goes round without a gap between its passes.
        if (Plays() != 1) Graph()->LoopFromStart();
        return Graph()->SetState(host::MediaGraphState::kRunning) == host::MediaStateChange::kFailed ? kMediaNotRun
                                                                                                    : kMediaOk;
    }

    // The stream holds what was decoded ahead: a pause holds it too, a seek drops it.
    int Pause() override {
        const int r = k7qMediaDevice::Pause();
        // The stream is held only once the graph has really paused; after a failed pause it keeps
        // playing. Run releases it under the same condition.
        if (r == kMediaOk) MediaSoundStreamHold(stream_, true);
        return r;
    }
    int Run() override {
        const int r = k7qMediaDevice::Run();
        if (r == kMediaOk) MediaSoundStreamHold(stream_, false);
        return r;
    }
    void Seek(int64_t ms) override {
        // Dropped before the graph moves, since a drop afterwards could throw away sound from the
        // new position.
        MediaSoundStreamDrop(stream_);
        k7qMediaDevice::Seek(ms);
    }

    // The stream's sound was decoded ahead of its time: its gain applies as it is heard.
    void SetVolume(int32_t volume) {
        const double gain = MediaGainOfAttenuation(MediaVolumeToDirectShow(volume));
        // The gain goes to one place only. Setting it on both the stream and the graph would apply
        // it twice.
        if (stream_) MediaSoundStreamSetGain(stream_, gain);
        else if (Graph()) Graph()->SetGain(gain);
    }

    // From here on the device owns the file, and Close deletes it.
    void AdoptTempFile(const char* path) { std::snprintf(tempPath_, sizeof tempPath_, "%s", path); }

    // The graph's end comes while the stream still holds the sound decoded ahead: the track
    // ends once the output has taken that too (the stream's drained notice brings this back).
    void HandleGraphEvents() override {
        bool ended = false;
        host::MediaGraphEvent e;
        while (Graph() && Graph()->TakeEvent(&e)) {
            // A pass has ended with more to come: the game gets its stop notice, and the track
            // plays on.
            if (e == host::MediaGraphEvent::kComplete && Repeat() != 0) {
                AudioNotifyStop(Slot());
            } else if (e == host::MediaGraphEvent::kComplete) {
                draining_ = true;
            } else {
                // Any event other than a completed pass ends the track at once, without waiting
                // for the stream to empty.
                draining_ = false;
                ended = true;
            }
        }
        // Without the output thread nothing takes from the stream.
        if (draining_ &&
            (!OutputRunning() || MediaSoundStreamWhenDrained(stream_, EventNotify(), EventNotifyToken()))) {
            draining_ = false;
            ended = true;
        }
        if (!ended) return;
        // The notice comes last, when the device is closed and its state is stopped, so a callback
        // that asks for the status does not find the channel playing.
        Stop();
        DetachNotifications();
        Close();
        SetState(kMediaStopped);
        AudioNotifyStop(Slot());
    }

protected:
    host::MediaSoundOut SoundOut() override {
        // An empty result means no stream. SetVolume then falls back to the graph's own gain, and
        // WriteRising is not handed out.
        if (!SubsystemIsEnabled(kSubsystemSound)) return {};
        MediaSoundStreamDestroy(stream_);
        stream_ = MediaSoundStreamCreate(OutputFrequency(), OutputChannels());
        if (!stream_) return {};
        // A new stream starts from silence, so the rise begins again with it.
        risen_ = 0;
        return {WriteRising, this, OutputFrequency(), OutputChannels(), kAheadMs};
    }

private:
    // How far ahead of its time the music reaches the stream: the margin against a streaming
    // thread that runs late while the game loads a screen.
    static constexpr int32_t kAheadMs = 500;
    // Long enough to hide the click and too short to hear as a fade: at 44100 Hz it lasts about 6
    // ms.
    static constexpr int32_t kRiseFrames = 256;

    // The graph's frames into the stream (on its streaming thread), the track's first ones
    // rising from silence: a loop's first pass begins inside the sound that goes on from its
    // end, which would click.
    static void WriteRising(void* self, const int16_t* frames, int32_t count) {
        auto* d = static_cast<k7qAudioDevice*>(self);
        const int32_t channels = OutputChannels();
        if (d->risen_ < kRiseFrames && channels > 0) {
            int16_t rising[kRiseFrames * 2];
            // The rise can span several blocks. If the first has 100 frames, they are scaled by
            // 0/256 up to 99/256, and the next block continues at 100/256 with at most 156 frames.
            const int32_t n = std::min(count, kRiseFrames - d->risen_);
            // Dividing the sample index by the channel count gives the frame, so the left and
            // right samples of one frame get the same factor.
            for (int32_t i = 0; i < n * channels && i < kRiseFrames * 2; ++i)
                rising[i] = static_cast<int16_t>(frames[i] * (d->risen_ + i / channels) / kRiseFrames);
            MediaSoundStreamWrite(d->stream_, rising, n);
            d->risen_ += n;
            frames += n * channels;
            count -= n;
        }
        // What is left after the rise goes through unchanged; the count is 0 when the whole block
        // lay inside it.
        MediaSoundStreamWrite(d->stream_, frames, count);
    }

    MediaSoundStream* stream_ = nullptr;
    int32_t risen_ = 0;  // the streaming thread's, once the graph is built
    bool draining_ = false;
    char tempPath_[kMediaTempPathSize] = {};
};

// The cast holds because AudioSlotCreate is what fills the audio slots. Null means that nothing
// has been started on the channel yet.
k7qAudioDevice* Current() { return static_cast<k7qAudioDevice*>(g_audio.slots.Get(g_audio.currentChannel)); }

k7qAudioDevice* AudioSlotCreate(int32_t channel) {
    auto* d = new k7qAudioDevice(channel);
    g_audio.slots.Put(channel, d);
    return d;
}

int32_t StartPlayback(const char* path, int32_t repeat, int32_t format, bool temporary) {
    const int32_t channel = g_audio.currentChannel;
    // Closed before the new device opens, which ends the old graph, frees its stream and removes
    // its temporary file.
    if (k7qAudioDevice* old = static_cast<k7qAudioDevice*>(g_audio.slots.Get(channel))) old->Close();
    k7qAudioDevice* d = AudioSlotCreate(channel);
    // Adopted before the open, so that a failed open also removes the file through Close.
    if (temporary) d->AdoptTempFile(path);
    d->SetPath(path);
    const bool mp3 = format == K7Q_AUDIO_CODEC_MP3;
    int r = mp3 ? d->OpenAndRender() : d->Open();
    if (r == kMediaOk) {
        // Set before Start, which reads the number of plays to decide whether the graph loops.
        d->SetPlays(repeat);
        r = d->Start(!mp3);
    }
    if (r != kMediaOk) {
        // The closed device stays in its slot marked as failed, so the game can read that status
        // until the next start or stop.
        d->Close();
        d->SetState(kMediaFailed);
        return 1;
    }
    d->SetState(kMediaPlaying);
    return 0;
}

}  // namespace

AudioState& Audio() { return g_audio; }

uintptr_t AudioStartPlaybackOnUi(uintptr_t path, uintptr_t repeat, uintptr_t format, uintptr_t, uintptr_t,
                                 uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return static_cast<uintptr_t>(StartPlayback(reinterpret_cast<const char*>(path), static_cast<int32_t>(repeat),
                                                static_cast<int32_t>(format), false));
}

uintptr_t AudioStartBufferPlaybackOnUi(uintptr_t bytes, uintptr_t length, uintptr_t repeat, uintptr_t format,
                                       uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                       uintptr_t) {
    const int32_t channel = g_audio.currentChannel;
    // The old track goes first: its file has the name that is about to be written.
    if (k7qAudioDevice* old = static_cast<k7qAudioDevice*>(g_audio.slots.Get(channel))) old->Close();
    char name[32];
    // One name for each channel, such as k7qMediaBuffer_2 for channel 2, so that tracks on
    // different channels do not overwrite each other's file.
    std::snprintf(name, sizeof name, "k7qMediaBuffer_%d", channel);
    char path[kMediaTempPathSize];
    if (MediaTempFilePath(name, path) != 0 ||
        MediaTempFileWrite(path, reinterpret_cast<const void*>(bytes), length) != 0) {
        // A device is created even though there is nothing to play, because the failed state needs
        // one to hold it.
        AudioSlotCreate(channel)->SetState(kMediaFailed);
        return 1;
    }
    return static_cast<uintptr_t>(
        StartPlayback(path, static_cast<int32_t>(repeat), static_cast<int32_t>(format), true));
}

uintptr_t AudioStopOnUi(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                        uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    k7qAudioDevice* d = Current();
    if (!d) return 0;
    switch (d->GetState()) {
    case kMediaPlaying:
    case kMediaPaused:
        // Detached before the stop, so that events the stop causes do not reach HandleGraphEvents
        // and send a second notice.
        d->DetachNotifications();
        d->SetState(d->Stop() != kMediaOk ? kMediaFailed : kMediaStopped);
        d->Close();
        break;
    case kMediaFailed:
        d->SetState(kMediaStopped);
        break;
    default:
        break;
    }
    return 0;
}

uintptr_t AudioPauseOnUi(uintptr_t resume, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                         uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // Static, because the address of an entry is returned to the game's thread and read there
    // after this function has ended.
    static constexpr AudioRefusal kPauseRefusals[] = {
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to pause while no audio is playing."},
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to pause whilst audio is already paused."},
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to pause after audio device has failed."},
        {K7Q_AUDIO_ERR_DEVICE, "Audio device failed when trying to pause"},
    };
    static constexpr AudioRefusal kResumeRefusals[] = {
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to resume while no audio is playing."},
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to resume while no audio is paused."},
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to resume whilst audio is playing."},
        {K7Q_AUDIO_ERR_WRONG_STATE, "Attempt to resume after audio device has failed."},
        {K7Q_AUDIO_ERR_DEVICE, "Audio device failed when attempting to resume after pause."},
    };
    k7qAudioDevice* d = Current();
    // An empty channel counts as state 0 and takes the default branch. Resuming a channel that was
    // never used therefore says that no audio is playing, while one that was stopped says that no
    // audio is paused.
    const int32_t state = d ? d->GetState() : 0;
    const AudioRefusal* refusal;
    if (!resume) {
        switch (state) {
        case kMediaPaused: refusal = &kPauseRefusals[1]; break;
        case kMediaFailed: refusal = &kPauseRefusals[2]; break;
        case kMediaPlaying:
            if (d->Pause() == kMediaOk) {
                d->SetState(kMediaPaused);
                return 0;
            }
            d->SetState(kMediaFailed);
            refusal = &kPauseRefusals[3];
            break;
        default: refusal = &kPauseRefusals[0]; break;
        }
    } else {
        switch (state) {
        case kMediaStopped: refusal = &kResumeRefusals[1]; break;
        case kMediaPlaying: refusal = &kResumeRefusals[2]; break;
        case kMediaFailed: refusal = &kResumeRefusals[3]; break;
        case kMediaPaused:
            if (d->Run() == kMediaOk) {
                d->SetState(kMediaPlaying);
                return 0;
            }
            refusal = &kResumeRefusals[4];
            break;
        default: refusal = &kResumeRefusals[0]; break;
        }
    }
    return reinterpret_cast<uintptr_t>(refusal);
}

uintptr_t AudioSetVolumeOnUi(uintptr_t volume, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // With no device there is nothing to do: the caller has already stored the value in
    // appliedVolume, and Start picks it up.
    if (k7qAudioDevice* d = Current()) d->SetVolume(static_cast<int32_t>(volume));
    return 0;
}

uintptr_t AudioSeekOnUi(uintptr_t ms, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                        uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // The inner cast restores the sign before widening: 0xFFFFFFFF becomes -1, not 4294967295.
    if (k7qAudioDevice* d = Current()) d->Seek(static_cast<int64_t>(static_cast<int32_t>(ms)));
    return 0;
}

int32_t AudioChannelState(int32_t channel) {
    k7qMediaDevice* d = g_audio.slots.Get(channel);
    return d ? d->GetState() : 0;
}

int64_t AudioChannelTime(bool duration) {
    k7qMediaDevice* d = g_audio.slots.Get(g_audio.currentChannel);
    return d ? static_cast<int64_t>(duration ? d->GetDurationMs() : d->GetPositionMs()) : 0;
}

void AudioNotifyStop(int32_t channel) {
    CallbackEvent event;
    CallbackEvent::Init(&event, K7Q_DEVICE_AUDIO, K7Q_AUDIO_STOP);
    event.data = &channel;
    event.dataSize = sizeof channel;
    event.size += sizeof channel;
    // Inside a media call the callback runs at once, before that call returns to the game.
    // Otherwise, as when a track ends by itself, or on a thread with no error state, the event is
    // queued.
    ThreadErrorState* e = ThreadErrorStateGet();
    if (e && e->mediaCall)
        CallbackEventDispatch(&event, nullptr);
    else
        CallbackEventPost(&event);
}

namespace {

uintptr_t SlotsInitOnUi(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                        uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    g_audio.slots.Allocate(kMediaArrayAudio, kAudioChannels);
    return 0;
}

uintptr_t SlotsReleaseOnUi(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                           uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // Closing first stops the graphs and removes the temporary files while the slots can still be
    // reached.
    for (int32_t i = 0; i < g_audio.slots.count; ++i)
        if (k7qMediaDevice* d = g_audio.slots.Get(i)) d->Close();
    g_audio.slots.Clear();
    return 0;
}

}  // namespace

int AudioStart() {
    // The zeroing has to come before the slots are allocated, or it would wipe them.
    StaticsZeroOnce(kStaticsAudio, &g_audio, sizeof g_audio);
    g_audio.defaultVolume = ConfigGetK7qIntOr("AudioVolDefault", 256);
    g_audio.volumeScale = ConfigGetK7qIntOr("AudioVolScale", 100);
    ThreadRunOnOS(SlotsInitOnUi, 0);
    g_audio.channelCount = kAudioChannels;
    g_audio.currentChannel = 0;
    for (int32_t i = 0; i < kAudioChannels; ++i) g_audio.volume[i] = g_audio.appliedVolume[i] = g_audio.defaultVolume;
    MediaSoundInputInstall(true);
    return 0;
}

void AudioTerminate() {
    // The slots live inside g_audio, so the UI thread must finish with them before the statics are
    // released.
    ThreadRunOnOS(SlotsReleaseOnUi, 0);
    MediaSoundInputInstall(false);
    StaticsRelease(kStaticsAudio, &g_audio, sizeof g_audio);
}

void AudioSuspend() {
    if (!SubsystemIsEnabled(kSubsystemAudio) || ConfigGetK7qBoolOr("AudioAllowBackground", 0)) return;
    const int32_t current = g_audio.currentChannel;
    for (int32_t c = 0; c < kAudioChannels; ++c) {
        // The status and pause functions act on the current channel only, so the loop selects each
        // channel in turn and restores the game's choice afterwards.
        g_audio.currentChannel = c;
        g_audio.suspendRecord[c] = k7qAudioGetInt(K7Q_AUDIO_STATUS);
        // Only playing tracks are paused. One that the game had paused itself is recorded as
        // paused, and so stays paused on return.
        if (g_audio.suspendRecord[c] == K7Q_AUDIO_PLAYING) k7qAudioPause();
    }
    g_audio.currentChannel = current;
}

void AudioResumeAfterSuspend() {
    // The same test as in AudioSuspend, so with background audio allowed neither of the two
    // touches a track.
    if (!SubsystemIsEnabled(kSubsystemAudio) || ConfigGetK7qBoolOr("AudioAllowBackground", 0)) return;
    const int32_t current = g_audio.currentChannel;
    for (int32_t c = 0; c < kAudioChannels; ++c) {
        if (g_audio.suspendRecord[c] == K7Q_AUDIO_PLAYING) {
            g_audio.currentChannel = c;
            // The first failure ends the loop, but the line after it still restores the game's
            // channel.
            if (k7qAudioResume() == 1) break;
        }
        g_audio.suspendRecord[c] = 0;
    }
    g_audio.currentChannel = current;
}

}  // namespace k7q
