/*
 * Connects the launcher's separate areas by handing each one the function pointers it needs from
 * the others. DeviceWiringInstall registers a start and stop pair for each subsystem bit, then
 * fills the shared device services and the hooks of the loader, splash, window and debug code, and
 * finally installs the built-in extensions. It passes the subsystem start functions on without
 * calling them. The small functions before it are adapters that supply fixed arguments, choose a
 * device or group several calls to fit a hook's signature.
 */
#include "launcher/app/device_wiring.h"

#include "launcher/core/loader/app_module.h"
#include "launcher/app/builtin_extensions.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/securestorage/secure_storage.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/media/audio/audio_device.h"
#include "launcher/media/camera/camera.h"
#include "launcher/media/camera/still_capture.h"
#include "launcher/media/crypto/crypto_device.h"
#include "launcher/media/mediadevice/media_device.h"
#include "launcher/media/probe/media_probe.h"
#include "launcher/media/input/keyboard.h"
#include "launcher/media/input/pointer.h"
#include "launcher/media/record/sound_record.h"
#include "launcher/media/sensors/sensors.h"
#include "launcher/media/sockets/sockets.h"
#include "launcher/media/sound/sound_api.h"
#include "launcher/media/sound/sound_device.h"
#include "launcher/media/video/picture_display.h"
#include "launcher/media/video/mf_player.h"
#include "launcher/media/video/video_device.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/graphics/splash/splash.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/display_metrics.h"
#include "launcher/graphics/window/window_extension.h"
#include "launcher/graphics/window/window_media.h"

namespace k7q {
namespace {

// The error subsystem has no work to do at start or stop, but its row in kWiring still needs two
// functions to point at.
int ErrorDeviceStart() { return 0; }
void ErrorDeviceStop() {}

struct Wiring {
    uint32_t bit;
    SubsystemStartFn start;
    SubsystemStopFn stop;
};

// The loader starts the surface itself once the settings are read; its row only stops it.
int SurfaceRowStart() { return 0; }

// The loop in DeviceWiringInstall registers these rows one by one, so a subsystem without a row
// gets no handlers from here.
constexpr Wiring kWiring[] = {
    {kSubsystemCallbacks, CallbackDeviceStart, CallbackDeviceStop},
    {kSubsystemFile, FileSystemInit, FileSystemTerminate},
    {kSubsystemDebug, DebugDeviceStart, DebugDeviceStop},
    {kSubsystemFibre, FibreDeviceStart, FibreDeviceStop},
    {kSubsystemThreadCore, ThreadCoreStart, ThreadCoreStop},
    {kSubsystemExtensions, ExtensionsDeviceStart, ExtensionsDeviceStop},
    {kSubsystemConfiguration, ConfigDeviceStart, ConfigDeviceStop},
    {kSubsystemError, ErrorDeviceStart, ErrorDeviceStop},
    {kSubsystemMemory, MemoryStart, MemoryStop},
    {kSubsystemTimer, TimerDeviceStart, TimerDeviceStop},
    {kSubsystemSecureStorage, SecureStorageStart, SecureStorageStop},
    {kSubsystemCompression, CompressionDeviceStart, CompressionDeviceStop},
    {kSubsystemCrypto, CryptoStart, CryptoStop},
    {kSubsystemSocket, SocketDeviceStart, SocketDeviceStop},
    {kSubsystemSound, SoundInit, SoundTerminate},
    {kSubsystemAudio, AudioStart, AudioTerminate},
    {kSubsystemVideo, VideoStart, VideoTerminate},
    {kSubsystemSurface, SurfaceRowStart, SurfaceStopDevice},
    {kSubsystemKeyboard, KeyboardStart, KeyboardStop},
    {kSubsystemPointer, PointerStart, PointerStop},
    {kSubsystemAccelerometer, AccelerometerStart, AccelerometerStop},
    {kSubsystemVibra, VibraDeviceStart, VibraDeviceStop},
    {kSubsystemGl, GLDeviceStart, GLDeviceStop},
};

// The service takes three arguments and ExecPush four; the second is fixed at null.
int ExecPushNext(const char* module, const char* appendText, const char* prependText) {
    return ExecPush(module, nullptr, appendText, prependText);
}

// The sound output stops first; a recording must not outlive the app whose callback it calls.
void AppEnded() {
    SoundAppEnded();
    // The check keeps the stop from running when no recorder was set up.
    if (RecordIsInitialised()) RecordStopImpl();
}

// The loader's hooks take no arguments, so this and SurfaceClear fix theirs here.
void SurfaceResetBlit() { k7qSurfaceSetup(kPixelRgb565x2, 0, 0, 0); }
void SurfaceClear() { SurfaceFill(0); }
void KeyboardReleaseAfterResume() { KeyboardResetState(true); }

// The volume keys move the sound, audio and video volumes (property 0 of each device).
int32_t VolumeGet(int device) {
    // Device 0 is sound, 1 is audio and any other number is video, so there is no failing case:
    // device 7 reads the video volume.
    return device == 0 ? k7qSoundGetInt(K7Q_SOUND_MASTER_VOLUME)
                       : device == 1 ? k7qAudioGetInt(K7Q_AUDIO_VOLUME)
                                     : k7qVideoGetInt(K7Q_VIDEO_VOLUME);
}
void VolumeSet(int device, int32_t volume) {
    // Must choose devices exactly as VolumeGet does, or a volume read from one device would be
    // written to another.
    if (device == 0) k7qSoundSetInt(K7Q_SOUND_MASTER_VOLUME, volume);
    else if (device == 1) k7qAudioSetInt(K7Q_AUDIO_VOLUME, volume);
    else k7qVideoSetInt(K7Q_VIDEO_VOLUME, volume);
}

// The major version sits above the low eight bits: 1.2 gives 0x0102, or 258. The minor has to stay
// below 256, or it would run into the major's bits.
int32_t RunningModuleVersion() { return ModuleVersionMajor() << 8 | ModuleVersionMinor(); }

void MediaPauseForApp() {
    // The three media devices are suspended before GL is told.
    SoundSuspend();
    AudioSuspend();
    VideoSuspend();
    GLAppSuspendNotify(false);
}
void MediaResumeForApp() {
    // GL comes first here, the reverse of its place in MediaPauseForApp, so the media devices
    // resume only after GL has been notified.
    GLAppSuspendNotify(true);
    SoundResume();
    AudioResumeAfterSuspend();
    VideoResumeAfterSuspend();
}

// The UI thread's messages before the main window takes them over: media graph and player
// events.
void UiMessage(const host::MailMessage& m) {
    // Other messages are ignored. DeviceWiringInstall gives the same two deliver functions to
    // WindowSetMedia, so both kinds of event end in the same place once the window handles them.
    if (m.message == kUiMessageMediaEvent) MediaGraphEventDeliver(m.a, m.b);
    if (m.message == kMsgMediaPlayer) MFPlayerEventDeliver(m.a, m.b);
}

}  // namespace

void DeviceWiringInstall() {
    SystemApiFunctionsInstall();
    for (const Wiring& w : kWiring) SubsystemSetHandlers(w.bit, w.start, w.stop);
    // The empty braces give each member a defined starting value, so a service not assigned below
    // does not hold garbage.
    DeviceServices services{};
    services.socketUpdate = SocketPoll;
    services.vibraUpdate = VibraUpdate;
    services.cameraUpdate = CameraPoll;
    services.videoUpdate = VideoUpdate;
    services.execPush = ExecPushNext;
    services.moduleVersion = RunningModuleVersion;
    services.volumeGet = VolumeGet;
    services.volumeSet = VolumeSet;
    services.soundUpdate = SoundTick;
    services.mediaPause = MediaPauseForApp;
    services.mediaResume = MediaResumeForApp;
    services.appEnded = AppEnded;
    services.surfaceRedraw = SurfaceRedraw;
    services.keyboardReleaseAll = KeyboardReleaseAfterResume;
    DeviceSetServices(services);
    UiThreadSetMessageHandler(UiMessage);
    // The hooks are matched by position, so their order must follow the struct. SurfaceResetBlit
    // and SurfaceClear have the same type, and swapping them would still compile. The lambda
    // captures nothing, which lets it convert to a plain function pointer, and it turns the GL
    // window into an untyped pointer.
    LoaderSetSurfaceHooks({SurfaceStart, SurfaceResetBlit, SurfaceClear, WindowExtInit,
                           [] { return reinterpret_cast<void*>(GLWindowGet()); }, WindowExtCheckRequest});
    ConfigSetDisplay({PrimaryDisplaySize, SurfaceSizeRoundUp});
    LoaderSetSplashHooks({SplashPrepare, SplashQueueBuild, SplashQueueUpdate, SplashQueueRun});
    // The lambdas bind what the splash code need not know: the codec to ask about, and the fixed 0
    // that the play call takes between the buffer's length and the rectangle.
    SplashSetMedia({JpegImageSize, [] { return k7qVideoIsCodecSupported(K7Q_VIDEO_CODEC_JPEG); },
                    [](const void* bytes, uint32_t length, int32_t x, int32_t y, int32_t width, int32_t height) {
                        k7qVideoPlayFromBuffer(bytes, length, 0, x, y, width, height);
                    },
                    [] { k7qKeyboardUpdate(); }});
    // These are also matched by position, and both event deliver functions also serve UiMessage.
    WindowSetMedia({CaptureMessageHook, PointerEnabled, MediaGraphEventDeliver, MFPlayerEventDeliver});
    DebugSetErrorDispatch(CallbackDebugErrorOffer);
    BuiltinExtensionsInstall();
}

}  // namespace k7q
