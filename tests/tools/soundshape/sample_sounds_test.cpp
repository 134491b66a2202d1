// The sample data's music and effects as the player decodes them: every tune goes on to its
// very end (a looping one would otherwise pause at each turn, and the menu's theme before its
// overture), and every effect fades in and out instead of clicking.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/launcher/media/support/gst_pipelines.h"
#include "tools/soundshape/soundshape.h"

namespace soundshape {
namespace {

namespace fs = std::filesystem;

class SampleSounds : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("GST_REGISTRY", (std::string(K7Q_TEST_BIN_DIR) + "/../gst-registry.bin").c_str(), 1);
        // The registry path must be set before this call, because GStreamer reads it while
        // starting up.
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        // A missing plugin skips the test instead of failing it, so the suite also runs on
        // machines without them. A skip in SetUp means that the test body does not run.
        if (!k7q::test::HasElements({"filesrc", "decodebin", "audioconvert", "audioresample", "wavenc", "filesink"}))
            GTEST_SKIP() << "GStreamer's base and good plugins are not installed";
        sounds_ = fs::path(K7Q_TEST_BIN_DIR) / ".." / "data" / "WyMr" / "sound";
        if (!fs::exists(sounds_ / "SeaSeason.mp3")) GTEST_SKIP() << "the sample data set was built without sound";
        work_ = fs::temp_directory_path() / ("soundshape_samples_" + std::to_string(::getpid()));
        fs::create_directories(work_);
    }
    void TearDown() override {
        // After a skip no directory was made and work_ is still empty, so there is nothing to
        // remove.
        if (!work_.empty()) fs::remove_all(work_);
    }

    // The file decoded as the player decodes it, at the output's rate.
    Sound Decoded(const std::string& name) {
        const fs::path wav = work_ / (name + ".wav");
        // Stays empty when the pipeline fails. The callers see that as zero frames and stop with
        // the name of the sound.
        Sound s;
        if (!k7q::test::RunPipeline("filesrc location=\"" + (sounds_ / (name + ".mp3")).string() +
                                    "\" ! decodebin ! audioconvert ! audioresample ! "
                                    "audio/x-raw,format=S16LE,rate=44100,channels=1 ! wavenc ! filesink location=\"" +
                                    wav.string() + "\""))
            return s;
        // The file is read as binary so that sample bytes are taken unchanged.
        std::ifstream in(wav, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
        std::string error;
        EXPECT_TRUE(ReadWav(bytes, &s, &error)) << name << ": " << error;
        return s;
    }

    fs::path sounds_, work_;
};

TEST_F(SampleSounds, EveryTunePlaysToItsEndWithoutASilentGap) {
    size_t tunes = 0;
    // The names come from the .abc sources, not from the decoded files, so a tune that was never
    // turned into an mp3 fails instead of being passed over.
    for (const auto& e : fs::directory_iterator(fs::path(K7Q_TEST_SOURCE_DIR) / "data/sound/music")) {
        if (e.path().extension() != ".abc") continue;
        const std::string name = e.path().stem().string();
        const Sound s = Decoded(name);
        ASSERT_GT(s.Frames(), 0) << name << " does not decode";
        // CheckTune describes what is wrong with the sound, and an empty string means that it
        // found nothing.
        EXPECT_EQ(CheckTune(s), "") << name;
        ++tunes;
    }
    // Guards against a loop that met too few files. Adding or removing a tune means changing this
    // number.
    EXPECT_EQ(tunes, 15u);
}

TEST_F(SampleSounds, EveryEffectFadesInAndOut) {
    std::ifstream list(fs::path(K7Q_TEST_SOURCE_DIR) / "data/sound/effects.txt");
    size_t effects = 0;
    for (std::string line; std::getline(list, line);) {
        // Blank lines and lines that do not start with a letter name no effect. The cast is needed
        // because isalpha is undefined for negative values.
        if (line.empty() || !std::isalpha(static_cast<unsigned char>(line[0]))) continue;
        // The name ends at the first space or tab. A line without either is taken whole.
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        const Sound s = Decoded(name);
        ASSERT_GT(s.Frames(), 0) << name << " does not decode";
        EXPECT_EQ(CheckEffect(s), "") << name;
        ++effects;
    }
    // If the list cannot be opened the loop does not run at all, and only this count makes the
    // test fail.
    EXPECT_EQ(effects, 27u);
}

}  // namespace
}  // namespace soundshape
