// The video device: one video (with its sound) at a time in a rectangle of the game's screen,
// through the k7qVideo functions of the game's thread. The back-end is chosen at start: the
// player over a video pipeline, or, with WinUseDShowVideoPlayer, a media device of the base
// whose graph draws into a media window. Back-end work runs on the UI thread; a video that
// ends raises K7Q_VIDEO_STOP (device 8, callback 2, no data).
#pragma once

#include <cstdint>

namespace k7q {

enum K7qVideoProperty : int32_t {
    K7Q_VIDEO_VOLUME = 0,
    K7Q_VIDEO_STATUS = 1,
    K7Q_VIDEO_POSITION = 2,
    K7Q_VIDEO_VOLUME_DEFAULT = 3,
    K7Q_VIDEO_AVAILABLE = 5,
};
enum K7qVideoStatus : int32_t {
    K7Q_VIDEO_STOPPED = 0,
    K7Q_VIDEO_PLAYING = 1,
    K7Q_VIDEO_PAUSED = 2,
    K7Q_VIDEO_FAILED = 3,
};
// Errors of device 8.
enum K7qVideoError : int32_t {
    K7Q_VIDEO_ERR_NONE = 0,
    K7Q_VIDEO_ERR_PARAM = 1,
    K7Q_VIDEO_ERR_TOO_MANY = 2,
    K7Q_VIDEO_ERR_ALREADY_REG = 3,
    K7Q_VIDEO_ERR_NOT_FOUND = 4,
    K7Q_VIDEO_ERR_UNAVAIL = 5,
    K7Q_VIDEO_ERR_DEVICE = 6,
    K7Q_VIDEO_ERR_UNSUPPORTED = 7,
    K7Q_VIDEO_ERR_MEM = 8,
    K7Q_VIDEO_ERR_INVALID_DRIVE = 10,
    K7Q_VIDEO_ERR_INVALID_PATH = 11,
    K7Q_VIDEO_ERR_FILEFORMAT = 1000,
    K7Q_VIDEO_ERR_WRONG_STATE = 1001,
};
constexpr int32_t K7Q_VIDEO_STOP = 2;
// The file kinds that the device plays as videos and draws as pictures.
constexpr int32_t kVideoFormatPicture = 3;

// Subsystem start (0) and stop; the app's suspend and resume; the per-yield poll.
int VideoStart();
void VideoTerminate();
void VideoSuspend();
void VideoResumeAfterSuspend();
void VideoUpdate();

int32_t k7qVideoGetError();
const char* k7qVideoGetErrorString();
int32_t k7qVideoGetInt(int32_t property);
int k7qVideoSetInt(int32_t property, int32_t value);
bool k7qVideoIsCodecSupported(int32_t codec);
bool k7qVideoIsPlaying();
int k7qVideoPlay(const char* name, int32_t repeat, int32_t x, int32_t y, int32_t width, int32_t height);
int k7qVideoPlayFromBuffer(const void* bytes, uint32_t length, int32_t repeat, int32_t x, int32_t y, int32_t width,
                           int32_t height);
int k7qVideoPause();
int k7qVideoResume();
void k7qVideoStop();

// Raises K7Q_VIDEO_STOP: at once inside the game's own video call, else queued.
void VideoNotifyStop();
// The file's kind when the probe finds it and it can be played, else 0 with the error.
int32_t VideoFormatOfFile(const char* name);
int32_t VideoFormatOfBuffer(const void* bytes, uint32_t length);
// False (K7Q_VIDEO_STOP raised) when the rectangle lies wholly off the surface.
bool VideoRectVisible(int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace k7q
