/*
 * Checks the cursor decoder against files that CurFile and AniFile build in memory, so the
 * expected pixels, delays and hot spots follow from the builders' arguments. Decode hands the
 * bytes to CursorFileDecode and returns the frames, with the verdict in an optional flag. Good
 * files are compared field by field; damaged ones are good files cut short or with one byte
 * overwritten.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/host/window/cursor_file.h"
#include "tests/launcher/host/window/cursor_writer.h"

namespace k7q {
namespace {

using host::CursorFileDecode;
using host::CursorFrame;
using testing::AniFile;
using testing::CurFile;

std::vector<CursorFrame> Decode(const std::string& file, bool* ok = nullptr) {
    std::vector<CursorFrame> frames;
    const bool decoded = CursorFileDecode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &frames);
    if (ok) *ok = decoded;
    return frames;
}

// 3 x 2, rows top first: red, half-transparent green, clear; blue, white, black.
const std::vector<uint32_t> kPixels = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};

TEST(CursorFile, A32BitCursorKeepsItsPixelsAlphaAndHotSpot) {
    bool ok = false;
    std::vector<CursorFrame> frames = Decode(CurFile(3, 2, 1, 1, kPixels), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 3u);
    EXPECT_EQ(frames[0].height, 2u);
    EXPECT_EQ(frames[0].hotX, 1u);
    EXPECT_EQ(frames[0].hotY, 1u);
    EXPECT_EQ(frames[0].delayMs, 0u);
    EXPECT_EQ(frames[0].argb, kPixels);
}

// Red has 255 in its red channel and turns white; green and blue have 0 there and turn black.
// Green's alpha is 0x80 = 128, which is not below 128, so its mask bit stays clear and it decodes
// as opaque. The clear pixel is masked and decodes to 0.
TEST(CursorFile, AMonochromeCursorTakesItsTransparencyFromTheMask) {
    std::vector<CursorFrame> frames = Decode(CurFile(3, 2, 0, 0, kPixels, 1));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].argb,
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0, 0xFF000000, 0xFFFFFFFF, 0xFF000000}));
}

// Rates are cut to whole milliseconds: the header's 10 gives 10 * 1000 / 60 = 166, a rate of 6
// gives 100, and 0 is raised to 1. The sequence sets the step count, so {2, 0, 1, 0} makes four
// steps from three frames.
TEST(CursorFile, AThreeFrameAnimationFollowsItsSequenceAndRates) {
    std::vector<std::string> frames;
    for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
        frames.push_back(CurFile(2, 2, 1, 0, std::vector<uint32_t>(4, colour)));
    struct Case {
        const char* name;
        std::vector<uint32_t> rates, sequence;
        std::vector<uint32_t> colours, delays;
    } cases[] = {
        {"header rate, frames in order", {}, {}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {166, 166, 166}},
        {"rate and sequence", {6, 12, 3, 60}, {2, 0, 1, 0}, {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000},
         {100, 200, 50, 1000}},
        {"a step of no time still waits", {0, 0, 0}, {}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<CursorFrame> steps = Decode(AniFile(frames, c.rates, c.sequence));
        ASSERT_EQ(steps.size(), c.colours.size()) << c.name;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].argb[0], c.colours[i]) << c.name << " step " << i;
            EXPECT_EQ(steps[i].delayMs, c.delays[i]) << c.name << " step " << i;
            EXPECT_EQ(steps[i].hotX, 1u) << c.name;
        }
    }
}

TEST(CursorFile, DamagedFilesAreRefusedAtEveryLength) {
    const std::string cur = CurFile(3, 2, 1, 1, kPixels);
    const std::string ani = AniFile({cur, cur, cur}, {}, {});
    for (const std::string* file : {&cur, &ani})
        for (size_t n = 0; n < file->size(); ++n) {
            bool ok = true;
            Decode(file->substr(0, n), &ok);
            // A RIFF file cut inside its padding may still hold every chunk.
            if (n + 1 < file->size()) {
                EXPECT_FALSE(ok) << "cut to " << n << " of " << file->size();
            }
        }
    // In cur the bitmap header starts at 22, after a 6-byte directory and a 16-byte entry. Byte 22
    // + 5 is the width's second byte, so 2 there makes 3 + 2 * 256 = 515. In ani the anih fields
    // start at 12 + 8 = 20, with the frame count 4 bytes on and the flags 32 bytes on.
    struct Case {
        const char* name;
        size_t offset;
        char value;
        const std::string* file;
    } cases[] = {
        {"bitmap entry type", 2, 3, &cur},
        {"compressed bitmap", 22 + 16, 1, &cur},
        {"bits per pixel 16", 22 + 14, 16, &cur},
        {"odd doubled height", 22 + 8, 5, &cur},
        {"width above 256", 22 + 5, 2, &cur},
        {"raw animation frames", 12 + 8 + 32, 0, &ani},
        {"more frames than given", 12 + 8 + 4, 4, &ani},
    };
    for (const Case& c : cases) {
        std::string damaged = *c.file;
        damaged[c.offset] = c.value;
        bool ok = true;
        Decode(damaged, &ok);
        EXPECT_FALSE(ok) << c.name;
    }
    EXPECT_FALSE(host::CursorFileIsWindows(reinterpret_cast<const uint8_t*>("Xcur"), 4));
    EXPECT_TRUE(host::CursorFileIsWindows(reinterpret_cast<const uint8_t*>(ani.data()), ani.size()));
}

}  // namespace
}  // namespace k7q
