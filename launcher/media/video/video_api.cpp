// The k7qVideo functions on the game's thread: checks, probing and the media-play flag; the
// back-end's work goes to the UI thread.
#include <cstring>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/media/audio/audio_device.h"
#include "launcher/media/mediadevice/media_call.h"
#include "launcher/media/probe/media_probe.h"
#include "launcher/media/video/picture_display.h"
#include "launcher/media/video/video_device.h"
#include "launcher/media/video/video_internal.h"

namespace k7q {
namespace {

bool Running() { return SubsystemIsEnabled(kSubsystemVideo); }

// Guard for the entry points: true means that the error is already recorded and the caller should
// return its own failure value.
bool Unavailable() {
    if (Running()) return false;
    ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_UNAVAIL, 1);
    return true;
}

// The lambda writes o and uses f by reference, so this relies on OnUiThread coming back only after
// the lambda has run. The outcome is handed back unrecorded; callers record it on their own
// thread.
template <typename F>
VideoOutcome OnUi(F&& f) {
    VideoOutcome o;
    OnUiThread([&] {
        o = f();
        return 0;
    });
    return o;
}

int32_t Status() {
    VideoOutcome o;
    const int32_t s = VideoBackendStatus(&o);
    o.Record();
    return s;
}

// The kind, and the video and audio codes, must all be playable here.
int32_t VideoFormatCheck(int32_t kind, int32_t video, int32_t audio) {
    if (Unavailable()) return 0;
    // A picture code is accepted for kind and video without asking for a codec, and an audio code
    // of 0 passes unchecked. On success the answer is the kind alone; 0 stands for failure.
    const bool ok = (kind == kVideoFormatPicture || VideoCodecBuiltIn(kind)) &&
                    (video == kVideoFormatPicture || VideoCodecBuiltIn(video)) &&
                    (audio == 0 || k7qVideoIsCodecSupported(audio));
    if (ok) return kind;
    ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_FILEFORMAT, 1, "platform does not support this file format");
    return 0;
}

// Takes over the handle and closes it on every path before judging the result, so callers must not
// use it again. A handle of 0 is allowed and reported as an unknown format.
int32_t FormatOfHandle(int32_t file) {
    int32_t kind = 0, video = 0, audio = 0;
    const bool found = file && VideoContainerProbe(file, &kind, &video, &audio);
    if (file) k7qFileClose(file);
    if (!found) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_FILEFORMAT, 1, "unable to determine file format");
        return 0;
    }
    return VideoFormatCheck(kind, video, audio);
}

uint32_t SurfaceSize(int property) { return static_cast<uint32_t>(k7qSurfaceGetInt(property)); }

// Steps shared by both plays: the whole surface for sizes of 0.
void FitToSurface(int32_t* width, int32_t* height) {
    // Has to be read before the zeros are replaced below. Only 0 x 0 sets it: a width of 0 with a
    // height of 300 on a 640-wide surface becomes 640 x 300 and leaves it false.
    Video().followNext = *width == 0 && *height == 0;
    if (*height == 0) *height = static_cast<int32_t>(SurfaceSize(1));
    if (*width == 0) *width = static_cast<int32_t>(SurfaceSize(0));
}

// The notification goes out only when the stop really ended a playing video, hence the state taken
// before and after. A paused video is not playing by this test, so stopping it sends none from
// here.
void StopAndNotify() {
    const bool wasPlaying = k7qVideoIsPlaying();
    OnUi([] { return VideoStopOnUiThread(); }).Record();
    if (wasPlaying && !k7qVideoIsPlaying()) VideoNotifyStop();
}

int WrongState(const char* text) {
    ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_WRONG_STATE, 1, "%s", text);
    return 1;
}

}  // namespace

int32_t VideoFormatOfFile(const char* name) {
    InternalCallBegin();
    const int32_t file = k7qFileOpen(name, "rb");
    InternalCallEnd();
    if (!file) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_DEVICE, 1);
        return 0;
    }
    return FormatOfHandle(file);
}

int32_t VideoFormatOfBuffer(const void* bytes, uint32_t length) {
    InternalCallBegin();
    // The result is not tested here, because FormatOfHandle copes with 0.
    const int32_t file = k7qFileOpenFromMemory(const_cast<void*>(bytes), length);
    InternalCallEnd();
    return FormatOfHandle(file);
}

int32_t k7qVideoGetError() { return ErrorTake(K7Q_DEVICE_VIDEO); }
const char* k7qVideoGetErrorString() { return ErrorGetText(K7Q_DEVICE_VIDEO); }

bool k7qVideoIsCodecSupported(int32_t codec) {
    if (Unavailable()) return false;
    return codec == kVideoFormatPicture || VideoCodecBuiltIn(codec);
}

bool k7qVideoIsPlaying() {
    if (Unavailable()) return false;
    return Status() == K7Q_VIDEO_PLAYING;
}

int32_t k7qVideoGetInt(int32_t property) {
    // Answered before the guard, so asking whether video is available never records an error.
    // Other properties give 0 while video is off, and an unknown one gives -1.
    if (property == K7Q_VIDEO_AVAILABLE) return Running() ? 1 : 0;
    if (Unavailable()) return 0;
    switch (property) {
    case K7Q_VIDEO_VOLUME: return Video().volume;
    case K7Q_VIDEO_VOLUME_DEFAULT: return Video().defaultVolume;
    case K7Q_VIDEO_STATUS: return Status();
    case K7Q_VIDEO_POSITION: {
        VideoOutcome o;
        const int32_t ms = VideoBackendPositionMs(&o);
        o.Record();
        return ms;
    }
    default:
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_PARAM, 1);
        return -1;
    }
}

int k7qVideoSetInt(int32_t property, int32_t value) {
    if (Unavailable()) return 1;
    if (property != K7Q_VIDEO_VOLUME) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_PARAM, 1);
        return 1;
    }
    VideoState& v = Video();
    // Values are held to 0 to 256 before scaling: 300 becomes 256, and a volumeScale of 50 then
    // gives 50 * 256 / 100 = 128. Both numbers are stored before the UI thread is asked, so a
    // failure there leaves them changed.
    v.volume = value < 0 ? 0 : value > 256 ? 256 : value;
    v.scaledVolume = v.volumeScale * v.volume / 100;
    // The scaled volume is what the back-ends play at: the setting exists to scale it.
    const int32_t volume = v.scaledVolume;
    return OnUi([volume] { return VideoDeviceSetVolume(volume); }).Record();
}

int k7qVideoPlay(const char* name, int32_t repeat, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (Unavailable()) return 1;
    // Stays alive until the function returns, so a play started from inside this one finds itself
    // not the owner and is refused before it touches the running playback.
    PlayCall play;
    if (!play.Owned()) return WrongState("media play called recursively");
    MediaCall call;
    if (!name || width < 0 || height < 0) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_PARAM, 1);
        return 1;
    }
    FitToSurface(&width, &height);
    char host[256];
    const char* path = host;
    // When the name has no host path, opening it once through the file API proves that it can be
    // read, and playback then gets the name itself. The handle serves only as that test.
    if (!FileResolveHostPath(host, name, 9, sizeof host, K7Q_DEVICE_VIDEO)) {
        const int32_t file = k7qFileOpen(name, "rb");
        if (!file) return 1;
        k7qFileClose(file);
        path = name;
    }
    // A rectangle that cannot be seen counts as success and returns before the stops below, so
    // whatever is playing goes on.
    if (!VideoRectVisible(x, y, width, height)) return 0;
    int32_t format = VideoFormatOfFile(name);
    // The configured format is consulted only when probing gave 0, and only a positive value is
    // taken. Failing here also leaves the current playback alone.
    if (format == 0) {
        int32_t fallback = 0;
        if (ConfigGetK7qInt("DefaultVideoFormat", &fallback) != 0 || fallback <= 0) return 1;
        format = fallback;
    }
    // Audio is stopped for moving video only; a still picture leaves it running.
    if (format != kVideoFormatPicture && SubsystemIsEnabled(kSubsystemAudio)) k7qAudioStop();
    k7qVideoStop();
    // Pictures are decoded and drawn on the calling thread and are over when this returns, so they
    // skip the resize registration and the UI thread.
    if (format == kVideoFormatPicture) return VideoShowPictureFile(name, repeat, x, y, width, height);
    VideoRegisterResize();
    return OnUi([&] { return VideoStartPlayback(path, repeat, x, y, width, height); }).Record();
}

int k7qVideoPlayFromBuffer(const void* bytes, uint32_t length, int32_t repeat, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
    if (Unavailable()) return 1;
    PlayCall play;
    if (!play.Owned()) return WrongState("media play called recursively");
    MediaCall call;
    if (!bytes || length == 0) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_PARAM, 1);
        return 1;
    }
    FitToSurface(&width, &height);
    if (!VideoRectVisible(x, y, width, height)) return 0;
    // Unlike the play by name there is no configured fallback: an unknown format ends the call
    // before audio or video is stopped.
    const int32_t format = VideoFormatOfBuffer(bytes, length);
    if (format == 0) return 1;
    if (format != kVideoFormatPicture && SubsystemIsEnabled(kSubsystemAudio)) AudioStopCurrent();
    // Does the same stop as k7qVideoStop without its check and its own MediaCall, both of which
    // this function has already made.
    StopAndNotify();
    if (format == kVideoFormatPicture) return VideoShowPictureBuffer(bytes, length, repeat, x, y, width, height);
    return OnUi([&] { return VideoStartBufferPlayback(bytes, length, repeat, x, y, width, height); }).Record();
}

// Only a playing video can be paused, so a second pause in a row is an error, not a no-op. The
// same back-end function serves both directions: false pauses here, true resumes in
// k7qVideoResume.
int k7qVideoPause() {
    if (Unavailable()) return 1;
    if (Status() != K7Q_VIDEO_PLAYING) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_WRONG_STATE, 1);
        return 1;
    }
    MediaCall call;
    return OnUi([] { return VideoPauseOnUiThread(false); }).Record();
}

int k7qVideoResume() {
    if (Unavailable()) return 1;
    if (Status() != K7Q_VIDEO_PAUSED) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_WRONG_STATE, 1);
        return 1;
    }
    MediaCall call;
    return OnUi([] { return VideoPauseOnUiThread(true); }).Record();
}

void k7qVideoStop() {
    // Stopping while video is off is silent: this uses Running and not Unavailable, so no error is
    // recorded.
    if (!Running()) return;
    MediaCall call;
    StopAndNotify();
}

}  // namespace k7q
