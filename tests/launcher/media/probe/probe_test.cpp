/*
 * Builds small media files in memory and checks what the probe reports for them: its answer, the
 * kind, the video and audio codes and where the file handle is left. Run opens a handle over the
 * bytes, probes and closes it again, so no case depends on another's handle. The tests go from
 * whole files to a single box, then to the early stop and the depth limit. The last one uses no
 * file and checks which codes count as built in.
 */
#include <gtest/gtest.h>

#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/probe/media_probe.h"
#include "tests/support/box_writer.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// The codes start at -1 for a whole probe, so a -1 in the result shows that the probe left that
// output alone.
struct Probed {
    bool answer;
    int32_t kind, video, audio;
    int64_t position;  // where the handle was left
};

class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ASSERT_EQ(FileSystemInit(), 0);
    }
    void TearDown() override {
        FileSystemTerminate();
        ThreadRecordRelease();
    }
    // Runs the whole probe (or one box with single) over a memory handle of the bytes.
    static Probed Run(Bytes bytes, bool single = false) {
        // The bytes parameter is Run's own copy and outlives the handle, which is closed before
        // the return.
        int32_t h = k7qFileOpenFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
        EXPECT_NE(h, 0);
        Probed p{false, -1, -1, -1, -1};
        if (single) {
            p.kind = p.video = p.audio = 0;
            p.answer = VideoMp4Probe(h, &p.kind, &p.video, &p.audio);
        } else {
            p.answer = VideoContainerProbe(h, &p.kind, &p.video, &p.audio);
        }
        p.position = k7qFileTell(h);
        k7qFileClose(h);
        return p;
    }
};

// The major brand is XXXX in each movie, so the kind has to come from the listed compatible
// brands.
Bytes Movie(std::initializer_list<const char*> brands, std::initializer_list<Bytes> tracks) {
    return Join({FileType("XXXX", brands), Box("moov", Join(tracks))});
}

// A video code is needed for a true answer: audio alone gives false but still reports its kind and
// code. Codes depend on the kind, so avc1 is 9 in an MP4 file and 5 in a 3GPP one.
TEST_F(Probe, FilesGiveTheirKindAndCodes) {
    Bytes jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0};
    Bytes exif = {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0};
    struct Case {
        const char* name;
        Bytes file;
        Probed want;  // position not checked
    } cases[] = {
        {"MP4 isom avc1 mp4a", Movie({"isom"}, {Track("avc1"), Track("mp4a")}), {true, 1, 9, 10, 0}},
        {"3GPP 3gp4 avc1 mp4a", Movie({"3gp4"}, {Track("avc1"), Track("mp4a")}), {true, 2, 5, 7, 0}},
        {"later brand wins", Movie({"3gp4", "mp42"}, {Track("mp4v")}), {true, 1, 8, 0, 0}},
        {"qt brand", Movie({"qt  "}, {Track("s263"), Track("samr")}), {true, 1, 4, 6, 0}},
        {"encv and sawb", Movie({"3g2a"}, {Track("encv"), Track("sawb")}), {true, 2, 4, 6, 0}},
        {"M4V brand alone", Movie({"M4V "}, {Track("avc1")}), {false, 0, 0, 0, 0}},
        {"audio only", Movie({"mp42"}, {Track("mp4a")}), {false, 1, 0, 10, 0}},
        {"audio only 3GPP", Movie({"3gp5"}, {Track("enca")}), {false, 2, 0, 7, 0}},
        {"FWS", Text("FWS\x09 and more bytes"), {true, 11, 11, 11, 0}},
        {"CWS", Text("CWS\x09 and more bytes"), {true, 11, 11, 11, 0}},
        {"JFIF", jfif, {true, 3, 3, 3, 0}},
        {"Exif", exif, {true, 3, 3, 3, 0}},
        {"under 12 bytes", Text("FWS\x09"), {false, -1, -1, -1, 0}},
        {"no boxes", Text("just some text here"), {false, 0, 0, 0, 0}},
        {"truncated track", [] {
             Bytes f = Movie({"isom"}, {Track("avc1")});
             f.resize(f.size() - 30);
             return f;
         }(), {false, 1, 0, 0, 0}},
        {"size 0 box", Join({FileType("isom", {"isom"}), Box("free", {}, 0), Box("moov", {Track("avc1")})}),
         {false, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Probed p = Run(c.file);
        EXPECT_EQ(p.answer, c.want.answer) << c.name;
        EXPECT_EQ(p.kind, c.want.kind) << c.name;
        EXPECT_EQ(p.video, c.want.video) << c.name;
        EXPECT_EQ(p.audio, c.want.audio) << c.name;
    }
}

// A skipped box ends at 8 header bytes plus 10 of content, so 18, and the moov after it is not
// entered. A position of -2 means that the case does not check it.
TEST_F(Probe, OneBoxLeavesThePositionAtItsEnd) {
    struct Case {
        const char* name;
        Bytes file;
        bool answer;
        int64_t position;
    } cases[] = {
        {"skipped box", Join({Box("free", Bytes(10, 0)), Box("moov")}), true, 18},
        {"size 0", Box("free", Bytes(10, 0), 0), false, 8},
        // A 64-bit size would follow: the walk moves one byte on and reads from there.
        {"size 1", Box("free", Bytes(10, 0), 1), true, 1},
        {"header cut short", Bytes{0, 0, 0, 9, 'f'}, false, -2},
        {"ftyp without brands", FileType("isom", {}), false, 16},
    };
    for (const Case& c : cases) {
        Probed p = Run(c.file, true);
        EXPECT_EQ(p.answer, c.answer) << c.name;
        if (c.position >= 0) {
            EXPECT_EQ(p.position, c.position) << c.name;
        }
    }
}

TEST_F(Probe, ContainersStopOnceBothCodesAreFound) {
    Bytes video = Track("avc1"), audio = Track("mp4a");
    // The third track has size 0, which would fail the walk if it were read. With no ftyp the kind
    // stays 0, and the codes are those of 3GPP.
    Probed p = Run(Box("moov", {video, audio, Box("trak", Bytes(8, 0), 0)}), true);
    EXPECT_TRUE(p.answer) << "the broken third track is not read";
    EXPECT_EQ(p.video, 5);
    EXPECT_EQ(p.audio, 7);
    EXPECT_EQ(p.position, static_cast<int64_t>(8 + video.size() + audio.size()));
}

TEST_F(Probe, NestingDeeperThanSixteenLevelsIsRefused) {
    auto nested = [](int levels) {
        Bytes inner = Box("stsd", Join({Bytes(8, 0), Box("avc1", Bytes(8, 0))}));
        // Each pass wraps the box in one more moov, so 15 wrappers are accepted and 16 are refused
        // before the avc1 entry gives a code.
        for (int i = 0; i < levels; ++i) inner = Box("moov", inner);
        return Join({FileType("isom", {"isom"}), inner});
    };
    EXPECT_TRUE(Run(nested(15)).answer) << "sample entry at level 15";
    Probed deep = Run(nested(16));
    EXPECT_FALSE(deep.answer);
    EXPECT_EQ(deep.video, 0);
    EXPECT_FALSE(Run(nested(5000)).answer) << "no stack overflow";
}

TEST(ProbeCodecs, BuiltInCodecs) {
    // The range goes one past the highest code used above, 11, and starts below 0, so values
    // outside the codes must give false too.
    for (int32_t c = -1; c <= 12; ++c)
        EXPECT_EQ(VideoCodecBuiltIn(c), c == 1 || c == 3 || c == 8 || c == 9 || c == 10) << c;
}

}  // namespace
