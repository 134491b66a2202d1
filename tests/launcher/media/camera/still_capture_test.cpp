#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/k7q_camera.h"
#include "api/k7q_hash.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/drives.h"
#include "launcher/media/camera/still_capture.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"
#include "tests/launcher/media/camera/fake_capture.h"

using namespace k7q;
using namespace k7q::test;
namespace fs = std::filesystem;

namespace {

struct CaptureTable {
    const char* (*errorString)();
    int32_t (*error)();
    int32_t (*isFormatSupported)(int32_t);
    int32_t (*toFile)(char*, int32_t, int32_t);
    void* (*toBuffer)(int32_t);
    int32_t (*releaseResult)(K7qCapturedResult*);
};
// The table is filled as raw memory, so its size must match the slots exactly.
static_assert(sizeof(CaptureTable) == K7Q_CAMERACAPTURE_SLOT_COUNT * sizeof(void*));

// Decodes a JPEG into bytes R, G, B.
std::vector<uint8_t> DecodeJpeg(const std::string& bytes, int* width, int* height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // Has to be set before jpeg_create_decompress, which can already report errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    // Reading the header sets the default output colour space, so the choice must come after it
    // and before the start of the decompression.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    std::vector<uint8_t> rgb(static_cast<size_t>(*width) * *height * 3);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
    // row. A picture 16 pixels wide has rows of 48 bytes.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + info.output_scanline * static_cast<size_t>(*width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}

// Sends the button a mouse release during the NewFrame call with exactly this number. The
// comparison is for equality, so g_fake.looks has to be below it when the capture starts.
void PressAfter(int32_t looks) {
    g_fake.onLook = [looks] {
        if (g_fake.looks == looks && CaptureButtonWindow())
            WindowSendMessage(CaptureButtonWindow(), kMsgLButtonUp, 0, 0);
    };
}

class StillCapture : public k7q::testing::GraphicsTest {
protected:
    void SetUp() override {
        g_fake = FakeCaptureState{};
        // The capture opens the device at its default size, so pictures are 16 x 8.
        g_fake.defaultWidth = 16;
        g_fake.defaultHeight = 8;
        // Enough frames that the preview does not run out before a test ends it.
        g_fake.framesPending = 1000;
        VideoInputSetFactory(&MakeFakeCapture);
        Start("[K7Q]\n");
        ASSERT_EQ(SubsystemsStart(kSubsystemExtensions | kSubsystemFile), 0);
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/k7q_capture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ram_ = pattern;
        ASSERT_EQ(DriveSetRoot("ram://", ram_.c_str()), 0);
        ASSERT_EQ(SurfaceStart(), 0);
        ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qCameraCapture"), &t, sizeof(t)), 0);
    }
    void TearDown() override {
        GraphicsTest::TearDown();
        EXPECT_EQ(VideoInputUseCount(), 0);
        EXPECT_EQ(g_fake.created, g_fake.destroyed);
        VideoInputSetFactory(nullptr);
        std::error_code ec;
        // Comes after the base class's shutdown; with the error code a failed removal does not
        // throw.
        fs::remove_all(ram_, ec);
    }
    int32_t TakeError(const char* detail = nullptr) {
        std::string text = t.errorString();
        if (detail) {
            EXPECT_NE(text.find(detail), std::string::npos) << text;
        }
        return t.error();
    }
    std::string FileBytes(const std::string& name) {
        std::ifstream in(ram_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path ram_;
    CaptureTable t{};
};

TEST_F(StillCapture, TwoCapturesWriteNumberedFilesOfTheFrame) {
    char path[36];
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        // Without the reset the second capture would start beyond look 3 and its button would
        // never be pressed.
        g_fake.looks = 0;
        PressAfter(3);
        // The picture may take n x width x 4 bytes, here 64 x 16 x 4 = 4096.
        ASSERT_EQ(t.toFile(path, 64, 1), 0) << t.errorString();  // 4096 bytes: headers and all
        names.push_back(path);
    }
    // The counter lives for the process: this test owns the first two numbers.
    EXPECT_EQ(names, (std::vector<std::string>{"ram://output_capture0.jpg", "ram://output_capture1.jpg"}));
    EXPECT_EQ(CaptureButtonWindow(), 0u) << "the button goes with the preview";
    EXPECT_EQ(g_fake.stops, 2);
    for (const char* file : {"output_capture0.jpg", "output_capture1.jpg"}) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb = DecodeJpeg(FileBytes(file), &w, &h);
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
        // Every pixel but the last is FF 80 00; the decoded colours stay within JPEG's error.
        EXPECT_NEAR(rgb[0], 0xFF, 8);
        EXPECT_NEAR(rgb[1], 0x80, 8);
        EXPECT_NEAR(rgb[2], 0x00, 8);
        // Row 4, column 3: a pixel inside the picture, at byte 201.
        const size_t mid = (4 * 16 + 3) * 3;
        EXPECT_NEAR(rgb[mid], 0xFF, 8);
        EXPECT_NEAR(rgb[mid + 1], 0x80, 8);
        EXPECT_NEAR(rgb[mid + 2], 0x00, 8);
    }
}

TEST_F(StillCapture, QuitRequestEndsThePreviewAndRemovesTheButton) {
    bool buttonSeen = false;
    g_fake.onLook = [&] {
        if (g_fake.looks != 2) return;
        buttonSeen = CaptureButtonWindow() != 0;
        // Asked for from inside the preview, as nothing else runs while toFile blocks.
        k7qDeviceRequestQuit();
    };
    char path[36] = "untouched";
    EXPECT_EQ(t.toFile(path, 4, 1), 1);
    EXPECT_EQ(TakeError("K7Q_CAMERACAPTURE_ERR_DEVICE"), K7Q_CAMERACAPTURE_ERR_DEVICE);
    EXPECT_TRUE(buttonSeen);
    EXPECT_EQ(CaptureButtonWindow(), 0u);
    // A failed capture leaves the caller's path as it was.
    EXPECT_STREQ(path, "untouched");
    EXPECT_EQ(g_fake.stops, 1);
}

TEST_F(StillCapture, ArgumentsFormatsAndResults) {
    EXPECT_EQ(t.isFormatSupported(1), 1);
    EXPECT_EQ(t.isFormatSupported(0), 0);
    EXPECT_EQ(t.isFormatSupported(2), 0);
    char path[36];
    struct Case {
        char* path;
        int32_t n, format;
        const char* detail;
    };
    const Case cases[] = {{nullptr, 1, 1, "K7Q_CAMERACAPTURE_ERR_PARAM"},
                          {path, 0, 1, "K7Q_CAMERACAPTURE_ERR_PARAM"},
                          {path, 1, 2, "Capture format not supported"}};
    for (const Case& c : cases) {
        EXPECT_EQ(t.toFile(c.path, c.n, c.format), 1);
        EXPECT_EQ(TakeError(c.detail), K7Q_CAMERACAPTURE_ERR_PARAM);
    }
    // The format is checked first: the supported 1 gets as far as the unsupported call, while 3
    // fails as a parameter.
    EXPECT_EQ(t.toBuffer(1), nullptr);
    EXPECT_EQ(TakeError("K7Q_CAMERACAPTURE_ERR_UNSUPPORTED"), K7Q_CAMERACAPTURE_ERR_UNSUPPORTED);
    EXPECT_EQ(t.toBuffer(3), nullptr);
    EXPECT_EQ(TakeError("Capture format not supported"), K7Q_CAMERACAPTURE_ERR_PARAM);
    EXPECT_EQ(t.releaseResult(nullptr), 1);
    EXPECT_EQ(TakeError("capturedResult is null"), K7Q_CAMERACAPTURE_ERR_PARAM);
    K7qCapturedResult empty{};
    EXPECT_EQ(t.releaseResult(&empty), 1);
    EXPECT_EQ(TakeError("capturedResult contains no data"), K7Q_CAMERACAPTURE_ERR_PARAM);

    g_fake.devices = 0;
    // The arguments are valid this time, so the call gets as far as looking for a device.
    EXPECT_EQ(t.toFile(path, 1, 1), 1);
    EXPECT_EQ(TakeError("K7Q_CAMERACAPTURE_ERR_NOT_FOUND"), K7Q_CAMERACAPTURE_ERR_NOT_FOUND);
}

TEST_F(StillCapture, OtherCommandsAreConsumedWithoutPressing) {
    // The kind of message counts, not only the id: a key message that carries the button's id is
    // passed over with 1, while a command is consumed with 0.
    EXPECT_EQ(CaptureMessageHook(0, kMsgKeyDown, kCaptureButtonId, 0), 1);
    EXPECT_EQ(CaptureMessageHook(0, kMsgCommand, 0x1234, 0), 0);
    // A picture that does not fit into n x W x 4 bytes fails and writes nothing.
    g_fake.onLook = [] {
        // A foreign command at look 2 must leave the preview running; the button's own at look 4
        // ends it.
        if (g_fake.looks == 2) CaptureMessageHook(0, kMsgCommand, 0x1234, 0);
        if (g_fake.looks == 4) CaptureMessageHook(0, kMsgCommand, kCaptureButtonId, 0);
    };
    char path[36];
    // With n = 1 the limit is 1 x 16 x 4 = 64 bytes, too few for a JPEG.
    EXPECT_EQ(t.toFile(path, 1, 1), 1);
    EXPECT_GE(g_fake.looks, 4) << "the first command did not end the preview";
    EXPECT_EQ(TakeError("K7Q_CAMERACAPTURE_ERR_DEVICE"), K7Q_CAMERACAPTURE_ERR_DEVICE);
    EXPECT_TRUE(fs::is_empty(ram_));
}

TEST(CaptureJpeg, EncoderStopsAtTheEndOfItsBuffer) {
    std::vector<uint8_t> pixels(32 * 32 * 4, 0x7F);
    std::vector<uint8_t> out(64 * 1024);
    const size_t whole = CaptureEncodeJpeg(pixels.data(), 32, 32, 100, out.data(), out.size());
    ASSERT_GT(whole, 0u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    // One byte too few gives 0, not the size of a truncated picture.
    EXPECT_EQ(CaptureEncodeJpeg(pixels.data(), 32, 32, 100, out.data(), whole - 1), 0u);
}

}  // namespace
