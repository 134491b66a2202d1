// The video device over the scripted pipeline on a headless 200 x 100 surface: rectangles on
// and off the surface, following the surface's size, properties, volume, pause and resume,
// a stop notification, stops while the device does not run, and the absent back-end.
#include <algorithm>
#include <string>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "launcher/core/files/drives.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/media/audio/audio_device.h"
#include "launcher/media/mediadevice/media_device.h"
#include "launcher/media/video/mf_player.h"
#include "launcher/media/video/video_device.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"
#include "tests/launcher/media/mediadevice/fake_graph.h"
#include "tests/launcher/media/video/fake_pipeline.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the public video calls against a device whose pipelines are fakes, using a clip made only
// of the header boxes that the format probe needs. StartVideo writes the clip, brings up the
// surface, the file subsystem and then the video device, and registers a callback that counts stop
// notifications. A test then plays at some rectangle and checks the call's answer, the recorded
// error, the status properties and what reached the last fake pipeline. Each test must call
// StartVideo first, as it takes the settings that test needs.
Bytes Box(const char* type, const Bytes& body) {
    Bytes b(body.size() + 8);
    // The size counts the 8-byte header too and is written with its highest byte first: a body of
    // 8 bytes gives 16, stored as 0, 0, 0, 16.
    const uint32_t size = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        b[4 + i] = static_cast<uint8_t>(type[i]);
    }
    std::copy(body.begin(), body.end(), b.begin() + 8);
    return b;
}

Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes out(a.size() + b.size());
    std::copy(a.begin(), a.end(), out.begin());
    std::copy(b.begin(), b.end(), out.begin() + static_cast<std::ptrdiff_t>(a.size()));
    return out;
}

// The boxes the probe reads of an MPEG-4 video without sound.
Bytes Mp4Head() {
    // Major brand, minor version and one compatible brand, 12 bytes that make a box of 20.
    Bytes ftyp = {'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'};
    const Bytes stsd = Join(Bytes(8, 0), Box("mp4v", Bytes(8, 0)));
    // Each wrapper adds 8 bytes: the 24-byte stsd body grows to 72 by the moov box, so the whole
    // head is 92 bytes.
    return Join(Box("ftyp", ftyp), Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", Box("stsd", stsd)))))));
}

class VideoDeviceTest : public k7q::testing::GraphicsTest {
protected:
    void StartVideo(const std::string& settings = "") {
        // The process number keeps test programs that run side by side out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() / ("velkaro_video_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "clip.mp4", std::ios::binary)
            .write(reinterpret_cast<const char*>(Mp4Head().data()), static_cast<std::streamsize>(Mp4Head().size()));
        clip = "raw://" + (folder_ / "clip.mp4").string();
        Start("[K7Q]\nWinWidth = 200\nWinHeight = 100\n" + settings);
        ASSERT_EQ(SurfaceStart(), 0);
        ASSERT_EQ(SubsystemsStart(kSubsystemFile), 0);
        g_pipelineScript = {};
        // Cleared so that a null pointer later proves that no pipeline was made in this test.
        g_lastPipeline = nullptr;
        VideoPipelineMakerSet(MakeFakePipeline);
        DeviceCore().applicationRunning = true;
        ASSERT_EQ(SubsystemsStart(kSubsystemVideo), 0);
        stops = 0;
        // The fixture itself is passed as the user pointer, which is how the static callback
        // reaches its counter.
        ASSERT_EQ(k7qVideoRegister(K7Q_VIDEO_STOP, reinterpret_cast<const void*>(OnStop), this), 0);
        // Reads the error only to discard one left by the start, so that the first check sees its
        // own.
        k7qVideoGetError();
    }
    void TearDown() override {
        // Unregistered before the device stops, so that no stop raised from here on reaches this
        // test object.
        if (started_) k7qVideoUnRegister(K7Q_VIDEO_STOP, reinterpret_cast<const void*>(OnStop));
        SubsystemsStop(kSubsystemVideo);
        VideoPipelineMakerSet(nullptr);
        DeviceCore().applicationRunning = false;
        k7q::testing::GraphicsTest::TearDown();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    static int32_t OnStop(void*, void* user) {
        ++static_cast<VideoDeviceTest*>(user)->stops;
        return 0;
    }
    k7q::testing::AppThreadScope self_;
    std::filesystem::path folder_;
    std::string clip;
    int stops = 0;
};

TEST_F(VideoDeviceTest, RectanglesOffTheSurfaceStopAtOnceAndAnEdgePlays) {
    StartVideo();
    // The surface is 200 wide, so x = 201 lies wholly to its right. The call still answers 0,
    // because a video that cannot be seen counts as played and stopped.
    EXPECT_EQ(k7qVideoPlay(clip.c_str(), 1, 201, 0, 50, 50), 0);
    EXPECT_EQ(stops, 1) << "K7Q_VIDEO_STOP inside the call";
    EXPECT_EQ(g_lastPipeline.load(), nullptr) << "nothing plays";
    // From -60 with a height of 50, the rectangle ends at -10, above the surface.
    EXPECT_EQ(k7qVideoPlay(clip.c_str(), 1, 0, -60, 50, 50), 0);
    EXPECT_EQ(stops, 2);

    // The left side at 200 meets the surface's right edge without overlapping it, and that is
    // enough to play.
    EXPECT_EQ(k7qVideoPlay(clip.c_str(), 1, 200, 0, 50, 50), 0) << k7qVideoGetErrorString();
    EXPECT_NE(g_lastPipeline.load(), nullptr) << "an edge that only touches plays";
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_PLAYING);
    EXPECT_TRUE(k7qVideoIsPlaying());
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_POSITION), 0) << "no position before the ready event";
}

TEST_F(VideoDeviceTest, TheWholeSurfaceFollowsResizesAndARectangleDoesNot) {
    StartVideo();
    // A rectangle of all zeros stands for the whole surface, which is why this play follows the
    // resize.
    ASSERT_EQ(k7qVideoPlay(clip.c_str(), 1, 0, 0, 0, 0), 0) << k7qVideoGetErrorString();
    FakePipeline* p = g_lastPipeline;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(k7qEdkSurfaceSetSize(0, 240, 120, 0), 0);
    // The resize has to be pumped, shown and drained from the callback queue before the pipeline's
    // size is checked.
    PumpAll();
    k7qSurfaceShow();
    CallbackQueueDrain();
    EXPECT_EQ(p->RenderSize(), (std::pair<int32_t, int32_t>{240, 120})) << "the picture follows the client area";

    k7qVideoStop();
    ASSERT_EQ(k7qVideoPlay(clip.c_str(), 1, 10, 10, 50, 40), 0);
    FakePipeline* q = g_lastPipeline;
    ASSERT_EQ(k7qEdkSurfaceSetSize(0, 200, 100, 0), 0);
    PumpAll();
    k7qSurfaceShow();
    CallbackQueueDrain();
    // A size of 0 x 0 means that no new size was handed to this second pipeline.
    EXPECT_EQ(q->RenderSize(), (std::pair<int32_t, int32_t>{0, 0})) << "an explicit rectangle keeps its window";
}

TEST_F(VideoDeviceTest, PropertiesVolumePauseResumeAndStop) {
    StartVideo("VideoVolScale = 50\n");
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_VOLUME_DEFAULT), 256);
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_STOPPED);
    // No property has the number 4, so -1 is returned together with a parameter error.
    EXPECT_EQ(k7qVideoGetInt(4), -1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_PARAM);
    // The status can be read but not set.
    EXPECT_EQ(k7qVideoSetInt(K7Q_VIDEO_STATUS, 1), 1);
    // 300 is accepted but cut to 256, so unlike the player, the device never reports more than
    // full volume.
    EXPECT_EQ(k7qVideoSetInt(K7Q_VIDEO_VOLUME, 300), 0);
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_VOLUME), 256);
    EXPECT_EQ(k7qVideoPause(), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_WRONG_STATE);
    // An error with text carries it after a dash; this one has none, so the dash must be absent as
    // well.
    EXPECT_EQ(std::string(k7qVideoGetErrorString()).find(" - "), std::string::npos) << "no text";

    ASSERT_EQ(k7qVideoPlay(clip.c_str(), 1, 0, 0, 100, 50), 0);
    FakePipeline* p = g_lastPipeline;
    // The default 256 is scaled to 128, and 128 / 256 is 0.5. Setting 128 below gives 64 and so
    // 0.25, while the property itself stays unscaled.
    EXPECT_DOUBLE_EQ(p->Gain(), 0.5) << "the scaled volume, 50 % of 256, as the video's own gain";
    EXPECT_EQ(k7qVideoSetInt(K7Q_VIDEO_VOLUME, 128), 0);
    EXPECT_DOUBLE_EQ(p->Gain(), 0.25);
    EXPECT_EQ(k7qVideoPause(), 0);
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_PAUSED);
    EXPECT_EQ(k7qVideoPause(), 1);
    EXPECT_EQ(k7qVideoResume(), 0);
    EXPECT_EQ(k7qVideoResume(), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_WRONG_STATE);
    // Counted afresh, so that only the stop below is measured.
    stops = 0;
    k7qVideoStop();
    EXPECT_EQ(stops, 1) << "stopping a playing video raises K7Q_VIDEO_STOP";
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_STOPPED);
    k7qVideoStop();
    EXPECT_EQ(stops, 1) << "nothing played";

    EXPECT_EQ(k7qVideoPlay(nullptr, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_PARAM);
    EXPECT_EQ(k7qVideoPlayFromBuffer(nullptr, 4, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_PARAM);
    // Bytes that match no known format, so the call fails at the probe and not at the pipeline.
    const Bytes junk(64, 0x11);
    EXPECT_EQ(k7qVideoPlayFromBuffer(junk.data(), 64, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_FILEFORMAT);
    EXPECT_NE(std::string(k7qVideoGetErrorString()).find("unable to determine file format"), std::string::npos);
    const Bytes head = Mp4Head();
    EXPECT_EQ(k7qVideoPlayFromBuffer(head.data(), static_cast<uint32_t>(head.size()), 1, 0, 0, 0, 0), 0);
    EXPECT_TRUE(k7qVideoIsPlaying()) << "a buffer plays from the temporary file";
}

TEST_F(VideoDeviceTest, StopWhileTheDeviceDoesNotRunRecordsNothing) {
    StartVideo();
    SubsystemsStop(kSubsystemVideo);
    // Discards any error from the shutdown, so that the zero below can only mean that the stop
    // recorded none.
    k7qVideoGetError();
    k7qVideoStop();
    EXPECT_EQ(k7qVideoGetError(), 0);
    // Asking whether video is available is allowed without a running device and leaves no error,
    // while a play does record one.
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_AVAILABLE), 0);
    EXPECT_EQ(k7qVideoGetError(), 0);
    EXPECT_EQ(k7qVideoPlay(clip.c_str(), 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_UNAVAIL);
}

TEST_F(VideoDeviceTest, TheMediaDeviceBackEndPlaysIntoItsWindow) {
    // This setting sends the play to the media device instead of the player, so the fake pipeline
    // must stay untouched.
    StartVideo("WinUseDShowVideoPlayer = 1\n");
    EXPECT_EQ(k7qVideoPlay(clip.c_str(), 1, 0, 0, 100, 50), 1) << "no graph is made for this header-only file";
    EXPECT_NE(k7qVideoGetError(), 0);
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_FAILED);
    EXPECT_EQ(g_lastPipeline.load(), nullptr) << "the player is not used";
}

// Music and video take turns: playing music stops the video, from a file and from a buffer.
TEST_F(VideoDeviceTest, PlayingMusicStopsTheVideo) {
    StartVideo();
    g_fakeScript = FakeScript{};
    MediaGraphMakerSet(MakeFake);
    ASSERT_EQ(UiThreadStart(), 0);  // the audio device's steps run there
    ASSERT_EQ(SubsystemsStart(kSubsystemAudio), 0);
    // The length is given because the text holds zero bytes, at which a plain string would end.
    // The size field 0x24 is 36, the full 44 bytes less the first 8.
    std::string wav("RIFF\x24\0\0\0WAVEfmt ", 16);
    // Filled up with zeros to 44 bytes, a header's length without any sound data.
    wav.resize(44, '\0');
    std::ofstream(folder_ / "tune.wav", std::ios::binary) << wav;
    const std::string tune = "raw://" + (folder_ / "tune.wav").string();
    for (bool fromBuffer : {false, true}) {
        ASSERT_EQ(k7qVideoPlay(clip.c_str(), 1, 0, 0, 0, 0), 0) << k7qVideoGetErrorString();
        ASSERT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_PLAYING);
        // Reset after the video has started, so that the count of 1 belongs to the music's start
        // in this round.
        stops = 0;
        const int played = fromBuffer ? k7qAudioPlayFromBuffer(wav.data(), static_cast<uint32_t>(wav.size()), 1)
                                       : k7qAudioPlay(tune.c_str(), 1);
        EXPECT_EQ(played, 0) << fromBuffer << k7qAudioGetErrorString();
        EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_STOPPED) << fromBuffer;
        EXPECT_EQ(stops, 1) << fromBuffer << " K7Q_VIDEO_STOP";
        EXPECT_TRUE(k7qAudioIsPlaying()) << fromBuffer;
    }
    // Audio is stopped while the UI thread still runs, because its steps run there; the graph
    // maker is removed last.
    SubsystemsStop(kSubsystemAudio);
    UiThreadStop();
    MediaGraphMakerSet(nullptr);
}

}  // namespace
