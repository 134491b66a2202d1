/*
 * Drives the audio device through its k7qAudio functions while a fake media graph stands in for
 * real playback. A test plays a small file, fires graph events or scripts failures on the fake,
 * then reads back status, error, volume and the stop callbacks. Stops raised by graph events are
 * waited for with WaitStops, while those raised inside a play or stop call are checked at once.
 * The current channel is shared state, so a test selects it before the calls that depend on it.
 * The last tests cover sound that comes from a buffer or a user file system and is played from a
 * temporary file.
 */
#include <sys/stat.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "launcher/core/files/drives.h"
#include "launcher/media/mediadevice/media_device.h"
#include "launcher/media/mediadevice/media_temp_file.h"
#include "tests/launcher/media/audio/audio_fixture.h"
#include "tests/launcher/media/mediadevice/fake_graph.h"
#include "tests/support/box_writer.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// The fake maker is installed before the base fixture starts anything and removed after the base
// has stopped everything, so the device runs on fakes for its whole life.
class AudioOnFake : public AudioDeviceTest {
protected:
    void SetUp() override {
        // The script is a global, so it is reset here; otherwise a failure scripted by one test
        // would carry over into the next.
        g_fakeScript = FakeScript{};
        MediaGraphMakerSet(MakeFake);
        AudioDeviceTest::SetUp();
    }
    void TearDown() override {
        AudioDeviceTest::TearDown();
        MediaGraphMakerSet(nullptr);
    }
    // Gives the graph made last. After a new play this is the new track's graph, so a test that
    // needs something from the old one must take it before that play.
    FakeGraph* Fake() { return g_lastFake.load(); }
    // Counts all stops since SetUp, not just new ones, so n is a running total. Returns false if
    // they have not arrived within YieldUntil's default of 5000 ms.
    bool WaitStops(size_t n) {
        return YieldUntil([&] { return stops.size() >= n; });
    }
};

TEST(AudioSniff, FirstBytesGiveTheFormat) {
    struct Row {
        std::string bytes;
        int32_t format;
    } rows[] = {
        {"ID3", 2},
        {"\xFF\xFB", 2},
        {"\xFF\xF3", 2},
        {"\xFF\xF1\x50", 3},
        {"\xFF\xF1\xC0", 0},
        {std::string("RIFF\0\0\0\0WAVEfmt ", 16), 6},
        {std::string("RIFF\0\0\0\0QLCMfmt ", 16), 5},
        {"MThd", 1},
        {"#!AMR\n", 8},
        {"#!AMR-WB\n", 0},
        {"MMMD", 7},
        {"ADIF", 3},
        {"OggS", 10},
        {"fLaC", 0},
    };
    for (const Row& r : rows) {
        // The prefixes are shorter than 32 bytes, so the zeros fill the rest. The same bytes
        // offered as 31 must give 0, which fixes 32 as the least length the sniffer accepts.
        uint8_t head[32] = {};
        std::memcpy(head, r.bytes.data(), r.bytes.size());
        EXPECT_EQ(AudioFormatSniff(head, 32), r.format) << r.bytes;
        EXPECT_EQ(AudioFormatSniff(head, 31), 0) << "31 bytes: " << r.bytes;
    }
}

TEST_F(AudioOnFake, ErrorsHaveTheirCodesAndTexts) {
    // Start has not run yet, so the subsystem is absent: play fails with the unavailable code and
    // the availability property reads 0.
    EXPECT_EQ(k7qAudioPlay("raw:///x.wav", 1), 1);
    EXPECT_EQ(k7qAudioGetError(), K7Q_AUDIO_ERR_UNAVAIL);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_AVAILABLE), 0);
    Start("WinMobAudioSupportOGG=1\n");
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_AVAILABLE), 1);
    // 64 bytes are more than the sniffer's 32, so this file is refused for its content and not for
    // its length.
    const std::string unknown = File("unknown.bin", std::vector<uint8_t>(64, 'x'));
    const std::string aac = File("aac.m4a", Join({FileType("M4A ", {"mp42"}), Box("moov", {Track("mp4a")})}));
    // Only 6 bytes long, yet the expected text names format 8, the value the sniff test gives for
    // these bytes followed by zeros. A short buffer, by contrast, is refused as a bad parameter.
    const std::string amr = File("short.amr", {'#', '!', 'A', 'M', 'R', '\n'});
    struct Row {
        const char* what;
        std::function<int64_t()> call;
        int64_t answer;
        int32_t error;
        std::string text;  // empty: none
    } rows[] = {
        {"null name", [] { return k7qAudioPlay(nullptr, 1); }, 1, K7Q_AUDIO_ERR_PARAM, ""},
        {"http", [] { return k7qAudioPlay("http://example.invalid/a.mp3", 1); }, 1, K7Q_AUDIO_ERR_UNSUPPORTED,
         "Attempted playback from http on a platform which doesn't support this."},
        {"unknown format", [&] { return k7qAudioPlay(unknown.c_str(), 1); }, 1, K7Q_AUDIO_ERR_FILEFORMAT,
         "unable to determine file format"},
        {"AAC in MP4 not enabled", [&] { return k7qAudioPlay(aac.c_str(), 1); }, 1, K7Q_AUDIO_ERR_FILEFORMAT,
         "file format 3 is not supported"},
        {"short file sniffs zero-filled", [&] { return k7qAudioPlay(amr.c_str(), 1); }, 1, K7Q_AUDIO_ERR_FILEFORMAT,
         "file format 8 is not supported"},
        {"short buffer", [] { return k7qAudioPlayFromBuffer("OggS", 4, 1); }, 1, K7Q_AUDIO_ERR_PARAM, ""},
        {"channel 16", [] { return k7qAudioSetInt(K7Q_AUDIO_CHANNEL, 16); }, 1, K7Q_AUDIO_ERR_PARAM,
         "Can't set channel to 16, max number of channels is 16"},
        {"status set", [] { return k7qAudioSetInt(K7Q_AUDIO_STATUS, 1); }, 1, K7Q_AUDIO_ERR_PARAM,
         "It is not allowed to change the audio device status in this way."},
        {"other property set", [] { return k7qAudioSetInt(K7Q_AUDIO_NUM_CHANNELS, 3); }, 1, K7Q_AUDIO_ERR_PARAM, ""},
        {"property 42", [] { return k7qAudioGetInt(42); }, -1, K7Q_AUDIO_ERR_PARAM, ""},
        {"pause while stopped", [] { return k7qAudioPause(); }, 1, K7Q_AUDIO_ERR_WRONG_STATE, ""},
        {"resume while stopped", [] { return k7qAudioResume(); }, 1, K7Q_AUDIO_ERR_WRONG_STATE, ""},
        {"codec 11", [] { return k7qAudioIsCodecSupported(11); }, 0, K7Q_AUDIO_ERR_PARAM, "enum out of range"},
        {"seek without track", [] { return k7qAudioSetInt(K7Q_AUDIO_POSITION, 10); }, 1, 0, ""},
    };
    // The rows run in order on one device, so an error must not outlive its own row: the last row
    // expects code 0 straight after a row that ended in a parameter error.
    for (const Row& r : rows) {
        EXPECT_EQ(r.call(), r.answer) << r.what;
        std::string text = Text();
        EXPECT_EQ(k7qAudioGetError(), r.error) << r.what;
        // An empty text means that no text is compared, not that the device gave none.
        if (!r.text.empty()) {
            EXPECT_NE(text.find(r.text), std::string::npos) << r.what << ": " << text;
        }
    }
    EXPECT_TRUE(k7qAudioIsCodecSupported(K7Q_AUDIO_CODEC_OGG));
    EXPECT_FALSE(k7qAudioIsCodecSupported(K7Q_AUDIO_CODEC_AAC));
    EXPECT_TRUE(k7qAudioIsCodecSupported(K7Q_AUDIO_CODEC_MP3));
    // Still 16 after the row that tried to set it to 3, so the refused set changed nothing.
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_NUM_CHANNELS), 16);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_HTTP_AVAILABLE), 0);
}

TEST_F(AudioOnFake, RepeatThreeRaisesThreeStopsAndEndsStopped) {
    Start();
    const std::string wav = File("a.wav", WavHead());
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 3), 0);
    EXPECT_EQ(Fake()->Path(), (folder / "a.wav").string());
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PLAYING);
    // The file is a bare 44-byte header with no sound in it, so the position and duration can only
    // come from the fake graph.
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_POSITION), 1234);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_DURATION), 5000);
    // A play count of 3 means three passes in all. Completions 1 and 2 each raise a stop yet leave
    // the track playing; the third raises its stop and leaves the channel stopped.
    for (size_t pass = 1; pass <= 3; ++pass) {
        Fake()->Fire(host::MediaGraphEvent::kComplete);
        ASSERT_TRUE(WaitStops(pass)) << pass;
        EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), pass < 3 ? K7Q_AUDIO_PLAYING : K7Q_AUDIO_STOPPED) << pass;
    }
    EXPECT_EQ(stops, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_DURATION), 0) << "the ended track's graph is closed";
}

TEST_F(AudioOnFake, AnAbortStopsTheTrackAndAStaleEventIsDropped) {
    Start();
    const std::string wav = File("a.wav", WavHead());
    ASSERT_EQ(k7qAudioSetInt(K7Q_AUDIO_CHANNEL, 5), 0);
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 0), 0);
    // The token identifies the graph that an event belongs to. It is saved before the second play,
    // because Fake() then returns the new graph.
    const uintptr_t oldToken = Fake()->Token();
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 0), 0);
    // Nothing yields between the play and this check, so the callback must have run inside the
    // play call. The value recorded is the channel, 5.
    EXPECT_EQ(stops, std::vector<int32_t>{5}) << "the new play stopped the old track at once";
    Fake()->Fire(host::MediaGraphEvent::kErrorAbort, false);
    // Delivers an event under the replaced graph's token, split into its upper and lower 32 bits.
    // The new track must keep playing, as the next line checks.
    MediaGraphEventDeliver(oldToken >> 32, oldToken & 0xFFFFFFFFu);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PLAYING);
    Fake()->Fire(host::MediaGraphEvent::kErrorAbort);
    // The total of 2 is the stop from the replaced track plus the one from this abort.
    ASSERT_TRUE(WaitStops(2));
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_STOPPED);
}

TEST_F(AudioOnFake, PlayFromTheStopCallbackIsRefusedInsidePlayOnly) {
    Start();
    const std::string wav = File("a.wav", WavHead());
    int nested = -1;
    // The first play finds no track to stop, so this runs first inside the second play, where the
    // nested call is refused with 1 while the outer play still succeeds.
    onStop = [&] { nested = k7qAudioPlay(wav.c_str(), 1); };
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
    EXPECT_EQ(nested, 1);
    EXPECT_NE(Text().find("media play called recursively"), std::string::npos);
    EXPECT_EQ(k7qAudioGetError(), K7Q_AUDIO_ERR_WRONG_STATE);
    k7qAudioStop();
    EXPECT_EQ(nested, 0) << "inside stop the play goes ahead";
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PLAYING);
    // The lambda holds references to nested and wav, which end with this body, whereas onStop
    // belongs to the fixture and could still be called when TearDown stops the audio.
    onStop = nullptr;
    EXPECT_EQ(stops.size(), 2u);
}

TEST_F(AudioOnFake, VolumeIsClampedAndScaled) {
    Start("AudioVolScale=50\nAudioVolDefault=200\n");
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_VOLUME), 200);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_VOLUME_DEFAULT), 200);
    const std::string wav = File("a.wav", WavHead());
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
    EXPECT_NEAR(Fake()->Gain(), MediaGainOfAttenuation(MediaVolumeToDirectShow(200)), 1e-12)
        << "until set, the default plays unscaled";
    // With a scale of 50, a set volume is halved before it becomes a gain: 100 plays as 50 but
    // still reads back as 100. 300 is clamped to 256 and -5 to 0. The exponent -1249 / 2000 turns
    // 1249 hundredths of a decibel into a gain of about 0.237.
    struct Row {
        int32_t set, reads;
        double gain;
    } rows[] = {{300, 256, std::pow(10.0, -1249 / 2000.0)}, {-5, 0, 0.0}, {100, 100, MediaGainOfAttenuation(MediaVolumeToDirectShow(50))}};
    for (Row r : rows) {
        EXPECT_EQ(k7qAudioSetInt(K7Q_AUDIO_VOLUME, r.set), 0);
        EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_VOLUME), r.reads) << r.set;
        EXPECT_NEAR(Fake()->Gain(), r.gain, 1e-12) << r.set;
    }
}

TEST_F(AudioOnFake, PauseResumeAndFailedSteps) {
    Start();
    const std::string wav = File("a.wav", WavHead());
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
    ASSERT_EQ(k7qAudioPause(), 0);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PAUSED);
    EXPECT_EQ(k7qAudioPause(), 1);
    EXPECT_EQ(Text().find(" - "), std::string::npos) << "no text: " << Text();
    EXPECT_EQ(k7qAudioGetError(), K7Q_AUDIO_ERR_WRONG_STATE);
    ASSERT_EQ(k7qAudioResume(), 0);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PLAYING);
    EXPECT_EQ(k7qAudioSetInt(K7Q_AUDIO_POSITION, 700), 0);
    EXPECT_EQ(Fake()->Seeks().back(), 700);

    // A refused pause leaves the graph open: the position reads the duration.
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
    // Script changes the graph that is already playing, while g_fakeScript is set before a play to
    // shape the graph it will make. Both the state change and the wait for it fail here, so the
    // pause has no way to succeed.
    FakeScript refusing;
    refusing.change = refusing.wait = host::MediaStateChange::kFailed;
    Fake()->Script(refusing);
    EXPECT_EQ(k7qAudioPause(), 1);
    EXPECT_NE(Text().find("Audio device failed when trying to pause"), std::string::npos);
    EXPECT_EQ(k7qAudioGetError(), K7Q_AUDIO_ERR_DEVICE);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_FAILED);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_POSITION), 5000);
    // A stop also clears the failed state, so the channel is usable again for the next part.
    k7qAudioStop();
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_STOPPED);

    // Render failures (no decoder, a MIDI file without synthesiser) read Failed, no error.
    g_fakeScript = FakeScript{};
    g_fakeScript.render = 16;
    // Reads and drops any pending error, so that the 0 expected below speaks for the MIDI play
    // alone.
    k7qAudioGetError();
    // A MIDI header, one track of 4 bytes that holds just the end-of-track event, and six zeros
    // that bring the file to 32 bytes.
    EXPECT_EQ(k7qAudioPlay(File("a.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0,
                                          0, 4, 0, 0xFF, 0x2F, 0, 0, 0, 0, 0, 0, 0})
                               .c_str(),
                           1),
              1);
    EXPECT_EQ(k7qAudioGetError(), 0);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_FAILED);
    // No graph is left open after a failed render, so the position is 0 and not the 5000 seen
    // after the refused pause.
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_POSITION), 0);
}

TEST_F(AudioOnFake, SuspendPausesPlayingChannelsUnlessBackgroundIsAllowed) {
    for (bool background : {false, true}) {
        // The setting differs between the two rounds, so the device is stopped and then started
        // again with the new text.
        SubsystemsStop(kSubsystemAudio);
        Start(background ? "AudioAllowBackground=1\n" : "AudioAllowBackground=0\n");
        const std::string wav = File("a.wav", WavHead());
        for (int32_t c : {0, 2, 3}) {
            ASSERT_EQ(k7qAudioSetInt(K7Q_AUDIO_CHANNEL, c), 0);
            ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
        }
        ASSERT_EQ(k7qAudioPause(), 0);  // channel 3 was paused before
        // Channel 1 plays nothing. Selecting it shows that suspending, which has to visit the
        // other channels, leaves the caller's selection as it was.
        ASSERT_EQ(k7qAudioSetInt(K7Q_AUDIO_CHANNEL, 1), 0);
        AudioSuspend();
        EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_CHANNEL), 1);
        // This moves the current channel, which is why channel 1 is selected again before the
        // resume.
        auto status = [](int32_t c) {
            k7qAudioSetInt(K7Q_AUDIO_CHANNEL, c);
            return k7qAudioGetInt(K7Q_AUDIO_STATUS);
        };
        const int32_t suspended = background ? K7Q_AUDIO_PLAYING : K7Q_AUDIO_PAUSED;
        EXPECT_EQ(status(0), suspended) << background;
        EXPECT_EQ(status(2), suspended) << background;
        k7qAudioSetInt(K7Q_AUDIO_CHANNEL, 1);
        AudioResumeAfterSuspend();
        EXPECT_EQ(status(0), K7Q_AUDIO_PLAYING) << background;
        EXPECT_EQ(status(2), K7Q_AUDIO_PLAYING) << background;
        EXPECT_EQ(status(3), K7Q_AUDIO_PAUSED) << "what the game paused stays paused";
    }
}

TEST_F(AudioOnFake, BufferPlaybackWritesTheChannelsTemporaryFile) {
    Start();
    std::vector<uint8_t> bytes = WavHead();
    ASSERT_EQ(k7qAudioSetInt(K7Q_AUDIO_CHANNEL, 3), 0);
    ASSERT_EQ(k7qAudioPlayFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), 1), 0);
    const std::string path = Fake()->Path();
    // The last 17 characters are the slash and the file name, which ends in the channel number,
    // here 3.
    EXPECT_EQ(path.substr(path.size() - 17), "/k7qMediaBuffer_3");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(bytes.size()));
    // A second play into the same name while the first still plays.
    ASSERT_EQ(k7qAudioPlayFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), 1), 0);
    // Replacing the first track must not take the file away from the second, which uses the same
    // name.
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    k7qAudioStop();
    EXPECT_NE(::stat(path.c_str(), &st), 0) << "the file goes with its device";
}

// A user file system holding one WAV file, which no host path reaches: the handle is the
// read position.
std::vector<uint8_t> g_packed;
// Hands out a heap-allocated position that PackClose frees. Any other name gives null, so the name
// passed to play must reach this function unchanged.
void* PackOpen(const char* path, const char*) {
    return std::strcmp(path, "pak/tune.wav") == 0 ? new long(0) : nullptr;
}
// Works like fread: it copies what is left at most, moves the position by the bytes copied and
// returns whole items. A size of 0 returns 0 without dividing.
size_t PackRead(void* buffer, size_t size, size_t count, void* handle) {
    long& at = *static_cast<long*>(handle);
    const size_t n = std::min(size * count, g_packed.size() - static_cast<size_t>(at));
    std::memcpy(buffer, g_packed.data() + at, n);
    at += static_cast<long>(n);
    return size ? n / size : 0;
}
// The origin is read as fseek reads it: 0 from the start, 1 from the current position, anything
// else from the end.
int PackSeek(void* handle, long offset, int origin) {
    long& at = *static_cast<long*>(handle);
    at = (origin == 0 ? 0 : origin == 1 ? at : static_cast<long>(g_packed.size())) + offset;
    return 0;
}
long PackTell(void* handle) { return *static_cast<long*>(handle); }
int PackClose(void* handle) {
    delete static_cast<long*>(handle);
    return 0;
}
void* PackListOpen(const char*) { return new int(0); }
int PackListNext(void*, char*, int) { return 1; }
int PackListClose(void* list) {
    delete static_cast<int*>(list);
    return 0;
}
// Does nothing; its address just gives the table's reserved2 field a non-null value.
void PackUnused() {}

// A file that only the file system serves (a packed file of the game's) is played from a copy
// in the temporary folder, as a buffer is.
TEST_F(AudioOnFake, AFileOnlyTheFileSystemServesPlaysFromATemporaryCopy) {
    Start();
    // Filled before the table is registered, because the read and seek functions work straight
    // from this global.
    g_packed = WavHead();
    K7qUserFileSysTable table{};
    table.open = PackOpen;
    table.read = PackRead;
    table.reserved2 = reinterpret_cast<void*>(&PackUnused);
    table.seek = PackSeek;
    table.tell = PackTell;
    table.close = PackClose;
    table.listOpen = PackListOpen;
    table.listNext = PackListNext;
    table.listClose = PackListClose;
    ASSERT_EQ(k7qFileAddUserFileSys(&table), 0);
    ASSERT_EQ(k7qAudioPlay("pak/tune.wav", 1), 0) << Text();
    const std::string path = Fake()->Path();
    EXPECT_EQ(path.substr(path.size() - 17), "/k7qMediaBuffer_0");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Equal sizes show that the whole packed file was copied, not just the 32 bytes that sniffing
    // needs.
    EXPECT_EQ(st.st_size, static_cast<off_t>(g_packed.size()));
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PLAYING);
}

}  // namespace
