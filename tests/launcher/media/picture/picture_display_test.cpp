// JPEG pictures through the video API: the bilinear blit against the decoded picture (own
// size, enlargement, clipping, one-pixel pictures and targets), decoding of colour, grey,
// Exif, CMYK and broken data, and the play calls on a headless 200 x 100 surface.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "launcher/core/files/file_api.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/media/video/mf_player.h"
#include "launcher/media/video/picture_display.h"
#include "launcher/media/video/video_device.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"
#include "tests/launcher/media/video/fake_pipeline.h"
#include "tests/support/jpeg_writer.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using Bytes = std::vector<uint8_t>;

// A 32-bit RGB buffer standing in for a surface.
struct Canvas {
    int32_t width, height;
    std::vector<uint32_t> pixels;
    // The pixels start with a marker value, so a pixel that still has it afterwards was not drawn.
    Canvas(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xDEADBEEF) {}
    void Draw(const JpegDecoder& d, int32_t x, int32_t y, int32_t w, int32_t h) {
        // The rectangle may reach beyond the canvas or miss it; the buffer's own size goes along
        // so that the blit can clip. Rows are width * 4 bytes apart.
        PictureScaleBlit(d, PictureTargetMake(pixels.data(), width, height, width * 4, kPixelRgb888x4, x, y, w, h));
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture has three bytes a pixel and no gap between rows: with a width of 23, pixel (5, 2)
// starts at 3 * (2 * 23 + 5) = 153. Packing it into the surface's own format lets the tests
// compare for equality.
uint32_t Decoded(const JpegDecoder& d, int32_t x, int32_t y, uint32_t type = kPixelRgb888x4) {
    const uint8_t* p = d.Picture() + 3 * (static_cast<size_t>(y) * d.Width() + x);
    return PixelPack(type, p[0], p[1], p[2]);
}

TEST(PictureBlit, OwnSizeEqualsThePackedPictureInEverySurfaceType) {
    const Bytes jpeg = JpegGradient(23, 17);
    JpegDecoder d(jpeg.data(), jpeg.size(), true);
    ASSERT_TRUE(d.Ok());
    for (uint32_t type : {uint32_t{kPixelRgb565x2}, uint32_t{kPixelRgb888x4}, uint32_t{kPixelBgr888x4}}) {
        SCOPED_TRACE(type);
        const int32_t bpp = static_cast<int32_t>(PixelTypeBytes(type));
        // The surface is larger than the target in both directions, so a wrong row length or a
        // pixel too many shows up.
        std::vector<uint8_t> surface(static_cast<size_t>(30) * 20 * bpp, 0);
        PictureScaleBlit(d, PictureTargetMake(surface.data(), 30, 20, 30 * bpp, type, 0, 0, 23, 17));
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 23; ++x) {
                uint32_t v = 0;
                // Copies bpp bytes into a cleared value: a 16-bit pixel fills the low half and
                // leaves the rest 0, as PixelPack returns it.
                std::memcpy(&v, surface.data() + (static_cast<size_t>(y) * 30 + x) * bpp, bpp);
                ASSERT_EQ(v, Decoded(d, x, y, type)) << x << "," << y;
            }
        uint32_t outside = 0;
        std::memcpy(&outside, surface.data() + (static_cast<size_t>(17) * 30 + 23) * bpp, bpp);
        EXPECT_EQ(outside, 0u) << "nothing beyond the target";
    }
}

TEST(PictureBlit, TwoByTwoIntoThreeByThreeCarriesTheRightPairOver) {
    JpegSpec spec;
    spec.width = spec.height = 2;
    const Bytes jpeg = JpegWrite(spec, [](int x, int y, uint8_t* p) {
        // Red depends on the column and green on the row, so the four pixels A, B, C and D all
        // differ and a mixed-up neighbour can't pass unnoticed.
        p[0] = x ? 250 : 10;
        p[1] = y ? 200 : 30;
        p[2] = 128;
    });
    JpegDecoder d(jpeg.data(), jpeg.size(), true);
    ASSERT_TRUE(d.Ok());
    Canvas c(3, 3);
    c.Draw(d, 0, 0, 3, 3);
    EXPECT_EQ(c.At(0, 0), Decoded(d, 0, 0)) << "A";
    // An ordinary blend at one third of the way would mix A and B here. The left member is carried
    // over from the column before, so both members are B and the result is plain B.
    EXPECT_EQ(c.At(1, 0), Decoded(d, 1, 0)) << "B: the left pixel is the previous column's right one";
    EXPECT_EQ(c.At(2, 0), Decoded(d, 1, 0)) << "B";
    EXPECT_EQ(c.At(0, 2), Decoded(d, 0, 1)) << "C";
    EXPECT_EQ(c.At(2, 2), Decoded(d, 1, 1)) << "D";
}

TEST(PictureBlit, ClippingDrawsTheSamePixelsAsTheWholeTarget) {
    const Bytes jpeg = JpegGradient(40, 30);
    JpegDecoder d(jpeg.data(), jpeg.size(), true);
    ASSERT_TRUE(d.Ok());
    // This canvas holds the whole 70 x 50 target and serves as the reference for the clipped ones.
    Canvas whole(100, 80);
    whole.Draw(d, 0, 0, 70, 50);
    struct Case {
        int32_t x, y;
    } cases[] = {{-10, 0}, {0, -7}, {-33, -20}, {50, 45}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        Canvas clipped(60, 40);
        clipped.Draw(d, k.x, k.y, 70, 50);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                // Turns a canvas pixel into a target pixel. With the target at (-33, -20), canvas
                // pixel (0, 0) must equal (33, 20) of the whole drawing: clipping has to start the
                // scaling in the middle and not from the picture's corner. The last case starts at
                // y 45, below the 40 rows, so nothing of it is visible.
                const int32_t tx = x - k.x, ty = y - k.y;
                const bool inside = tx >= 0 && ty >= 0 && tx < 70 && ty < 50;
                ASSERT_EQ(clipped.At(x, y), inside ? whole.At(tx, ty) : 0xDEADBEEF) << x << "," << y;
            }
    }
    Canvas outside(60, 40);
    // Each of these targets just touches one edge from outside: 60 is the first column past the
    // right, and -70 + 70 ends right before column 0.
    for (const Case& k : {Case{60, 0}, Case{-70, 0}, Case{0, 40}, Case{0, -50}}) outside.Draw(d, k.x, k.y, 70, 50);
    EXPECT_EQ(std::count(outside.pixels.begin(), outside.pixels.end(), 0xDEADBEEF), 60 * 40) << "nothing drawn";
}

TEST(PictureBlit, OnePixelPicturesAndTargetsUseOneMemberForBothOfAPair) {
    const Bytes one = JpegGradient(1, 1);
    JpegDecoder dot(one.data(), one.size(), true);
    ASSERT_TRUE(dot.Ok());
    Canvas c(5, 4);
    // A picture of one pixel has no right or lower neighbour to blend with, so all 20 canvas
    // pixels must come out as that pixel.
    c.Draw(dot, 0, 0, 5, 4);
    for (uint32_t v : c.pixels) ASSERT_EQ(v, Decoded(dot, 0, 0));

    const Bytes line = JpegGradient(9, 1);
    JpegDecoder row(line.data(), line.size(), true);
    Canvas r(9, 3);
    // One row stretched to three: the row below doesn't exist, so the last canvas row must still
    // equal the only source row.
    r.Draw(row, 0, 0, 9, 3);
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(r.At(x, 2), Decoded(row, x, 0)) << x;

    const Bytes big = JpegGradient(8, 8);
    JpegDecoder d(big.data(), big.size(), true);
    Canvas single(3, 3);
    single.Draw(d, 1, 1, 1, 1);
    EXPECT_EQ(single.At(1, 1), Decoded(d, 0, 0));
    // A width or a height of 0 must draw nothing. Of the nine pixels, only the one drawn just
    // before has lost its marker, which leaves 8.
    single.Draw(d, 0, 0, 0, 3);
    single.Draw(d, 0, 0, 3, 0);
    EXPECT_EQ(std::count(single.pixels.begin(), single.pixels.end(), 0xDEADBEEF), 8) << "empty targets draw nothing";
}

TEST(JpegDecoding, ColourGreyExifAndSizes) {
    const Bytes vga = JpegGradient(640, 480);
    // Starting at -1 shows that the call really writes both values, also when it reports 0.
    int32_t w = -1, h = -1;
    JpegImageSize(vga.data(), static_cast<uint32_t>(vga.size()), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    JpegDecoder colour(vga.data(), vga.size(), true);
    ASSERT_TRUE(colour.Ok());
    // The last pixel, (639, 479), is reached only if every row before it was decoded at its full
    // length. JPEG loses some precision, hence the tolerance.
    const uint8_t* p = colour.Picture() + 3 * (479 * 640 + 639);
    EXPECT_NEAR(p[0], 255, 6);
    EXPECT_NEAR(p[1], 255, 6);
    EXPECT_NEAR(p[2], 96, 6);

    JpegSpec grey;
    grey.space = JCS_GRAYSCALE;
    const Bytes g = JpegWrite(grey, [](int x, int, uint8_t* q) { q[0] = static_cast<uint8_t>(x * 16); });
    JpegDecoder gd(g.data(), g.size(), true);
    ASSERT_TRUE(gd.Ok());
    EXPECT_EQ(gd.Components(), 3) << "grey comes out as RGB";
    // Pixel 5 of the first row was written as 5 * 16 = 80, and grey means that its three bytes are
    // equal.
    const uint8_t* q = gd.Picture() + 3 * 5;
    EXPECT_EQ(q[0], q[1]);
    EXPECT_EQ(q[1], q[2]);
    EXPECT_NEAR(q[0], 80, 4);

    const Bytes exif = JpegGradient(32, 24, true);
    // The byte after the start marker and 0xFF is 0xE1, so the file opens with an Exif block. The
    // size reader has to step over it to reach the frame header.
    ASSERT_EQ(exif[3], 0xE1);
    JpegImageSize(exif.data(), static_cast<uint32_t>(exif.size()), &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
}

// A copy of the picture with its frame header claiming another size.
Bytes WithFrameSize(Bytes b, uint16_t width, uint16_t height) {
    // Looks for the baseline frame marker, FF C0. Behind it come two bytes of length and one of
    // precision, so the height is at i + 5 and the width at i + 7, high byte first. Without the
    // marker the copy stays as it was.
    for (size_t i = 0; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return b;
}

// Every Huffman table of the copy claims more codes than it holds.
Bytes WithBrokenHuffmanTables(Bytes b) {
    // A table starts with FF C4, two bytes of length and one for its class and number. The 16
    // bytes after that say how many codes each length has, and with 0xFF in all of them they claim
    // 16 * 255 = 4080 codes.
    for (size_t i = 0; i + 21 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC4)
            for (size_t k = i + 5; k < i + 21; ++k) b[k] = 0xFF;
    return b;
}

struct BrokenCase {
    const char* name;
    Bytes bytes;
};

// Shared by the decoder test and the play test, so a case added here is checked through both. The
// size changes and the broken tables alter copies; the picture they start from is a good one.
std::vector<BrokenCase> BrokenPictures() {
    const Bytes good = JpegGradient(64, 48);
    JpegSpec cmyk;
    cmyk.space = JCS_CMYK;
    Bytes skipPast = Bytes(good.begin(), good.begin() + 20);
    // Byte 4 is the high byte of the block's length, so the block claims at least 0x7F00 = 32512
    // bytes where 20 are present.
    skipPast[4] = 0x7F;  // an APP0 block longer than the data
    return {
        {"empty", {}},
        {"truncated in the scan", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 30)},
        {"without its end marker", Bytes(good.begin(), good.end() - 2)},
        {"a block that reaches past the data", skipPast},
        {"corrupt Huffman tables", WithBrokenHuffmanTables(good)},
        {"a frame of 0 lines", WithFrameSize(good, 64, 0)},
        {"too large to decode", WithFrameSize(good, 60000, 60000)},
        {"not a JPEG", Bytes(200, 0x5A)},
        {"CMYK", JpegWrite(cmyk, [](int, int, uint8_t* p) { std::memset(p, 40, 4); })},
    };
}

TEST(JpegDecoding, BrokenPicturesDecodeToNothing) {
    for (const BrokenCase& c : BrokenPictures()) {
        SCOPED_TRACE(c.name);
        JpegDecoder d(c.bytes.data(), c.bytes.size(), true);
        // Refusal is all or nothing: a picture that lacks only its two end bytes, or a well-formed
        // CMYK one, gives no pixels and no size, just like random data.
        EXPECT_FALSE(d.Ok());
        EXPECT_EQ(d.Width(), 0);
        int32_t w = -1, h = -1;
        JpegImageSize(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        Canvas canvas(8, 8);
        // Drawing from a decoder that failed has to be harmless, so all 64 pixels must keep the
        // marker.
        canvas.Draw(d, 0, 0, 8, 8);
        EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), 0xDEADBEEF), 64);
    }
}

// Runs the video calls on a 200 x 100 surface with a fake pipeline behind them, and counts the
// stop and blit callbacks. Both callbacks get the fixture itself as their user pointer.
class PictureVideoTest : public k7q::testing::GraphicsTest {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("velkaro_picture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        Start("[K7Q]\nWinWidth = 200\nWinHeight = 100\n");
        ASSERT_EQ(SurfaceStart(), 0);
        ASSERT_EQ(SubsystemsStart(kSubsystemFile), 0);
        // The maker is set before the video subsystem starts, so that no real pipeline is asked
        // for. TearDown goes the other way round and stops the subsystem first.
        VideoPipelineMakerSet(MakeFakePipeline);
        DeviceCore().applicationRunning = true;
        ASSERT_EQ(SubsystemsStart(kSubsystemVideo), 0);
        ASSERT_EQ(k7qVideoRegister(K7Q_VIDEO_STOP, reinterpret_cast<const void*>(OnStop), this), 0);
        ASSERT_EQ(k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_BLIT, reinterpret_cast<const void*>(OnShow), this), 0);
        k7qVideoGetError();
        // Drawn counts the pixels that are not 0, so each test needs a black surface to start
        // from.
        SurfaceFill(0);
    }
    void TearDown() override {
        if (started_) {
            // The registrations hold a pointer to this fixture and must be gone before it is
            // destroyed.
            k7qVideoUnRegister(K7Q_VIDEO_STOP, reinterpret_cast<const void*>(OnStop));
            k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_BLIT, reinterpret_cast<const void*>(OnShow));
        }
        SubsystemsStop(kSubsystemVideo);
        VideoPipelineMakerSet(nullptr);
        DeviceCore().applicationRunning = false;
        k7q::testing::GraphicsTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    static int32_t OnStop(void*, void* user) {
        ++static_cast<PictureVideoTest*>(user)->stops;
        return 0;
    }
    static int32_t OnShow(void*, void* user) {
        ++static_cast<PictureVideoTest*>(user)->shows;
        return 0;
    }
    std::string File(const char* name, const Bytes& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is handed out.
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "raw://" + (folder_ / name).string();
    }
    static uint16_t Pixel(int32_t x, int32_t y) { return k7q::testing::SurfacePixel(x, y); }
    int Drawn() {
        int n = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x) n += Pixel(x, y) != 0;
        return n;
    }

    k7q::testing::AppThreadScope self_;
    std::filesystem::path folder_;
    int stops = 0;
    int shows = 0;
};

TEST_F(PictureVideoTest, ABufferIsDrawnShownAndNotifiedWithinTheCall) {
    const Bytes jpeg = JpegGradient(40, 20);
    JpegDecoder d(jpeg.data(), jpeg.size(), true);
    ASSERT_EQ(k7qVideoPlayFromBuffer(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 1, 30, 10, 40, 20), 0)
        << k7qVideoGetErrorString();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(Pixel(30, 10), Decoded(d, 0, 0, kPixelRgb565x2));
    // The target starts at (30, 10) and measures 40 x 20, so (69, 29) is its last pixel. Columns
    // 29 and 70 lie just outside and must stay black.
    EXPECT_EQ(Pixel(69, 29), Decoded(d, 39, 19, kPixelRgb565x2));
    EXPECT_EQ(Pixel(29, 10), 0);
    EXPECT_EQ(Pixel(70, 29), 0);
    EXPECT_EQ(k7qVideoGetInt(K7Q_VIDEO_STATUS), K7Q_VIDEO_STOPPED) << "a picture changes no state";

    // At x = 200 the target begins right after the last column. No pixel changes, but the call
    // still succeeds and both callbacks run.
    ASSERT_EQ(k7qVideoPlayFromBuffer(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 1, 200, 0, 40, 20), 0);
    EXPECT_EQ(stops, 2) << "a target that only touches the edge still notifies";
    EXPECT_EQ(shows, 2) << "and shows";
}

TEST_F(PictureVideoTest, AFileWithoutASizeFillsTheSurface) {
    const std::string name = File("gradient.jpg", JpegGradient(50, 25));
    // With a width and height of 0 the 50 x 25 picture is enlarged to the surface's own size.
    ASSERT_EQ(k7qVideoPlay(name.c_str(), 0, 0, 0, 0, 0), 0) << k7qVideoGetErrorString();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(Drawn(), 200 * 100) << "every pixel of the surface (no gradient pixel is black)";
}

TEST_F(PictureVideoTest, BrokenPicturesAnswerAnErrorAndDrawNothing) {
    // Any readable file will do here: it is opened at the end of the test to find out which
    // handles are free.
    const std::string probe = File("probe.bin", Bytes(4, 1));
    for (const BrokenCase& c : BrokenPictures()) {
        if (c.bytes.empty()) continue;  // a parameter error of the play call itself
        SCOPED_TRACE(c.name);
        EXPECT_EQ(k7qVideoPlayFromBuffer(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 1, 0, 0, 0, 0), 1);
        EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_FILEFORMAT);
        const std::string name = File("broken.jpg", c.bytes);
        // The same bytes go through the file route as well, which opens a handle for each case;
        // the check on handles below relies on these many failures.
        EXPECT_EQ(k7qVideoPlay(name.c_str(), 1, 0, 0, 0, 0), 1);
        k7qVideoGetError();
        EXPECT_EQ(Drawn(), 0);
        EXPECT_EQ(stops, 0);
        EXPECT_EQ(shows, 0);
    }
    const std::string empty = File("empty.jpg", {});
    EXPECT_EQ(VideoShowPictureFile(empty.c_str(), 1, 0, 0, 10, 10), 1);
    EXPECT_EQ(VideoShowPictureFile("raw:///nonexistent/picture.jpg", 1, 0, 0, 10, 10), 1);
    // A file that can't be opened reports a device error, while one that opens but doesn't decode
    // is a format matter.
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_DEVICE);
    const Bytes good = JpegGradient(8, 8);
    // A negative size is refused although the picture itself is good.
    EXPECT_EQ(VideoShowPictureBuffer(good.data(), static_cast<uint32_t>(good.size()), 1, 0, 0, -1, 8), 1);
    EXPECT_EQ(k7qVideoGetError(), K7Q_VIDEO_ERR_PARAM);
    // The launcher's own opens take the spare handle while it is free; the game's opens the others.
    InternalCallBegin();
    const int32_t spare = k7qFileOpen(probe.c_str(), "rb");
    // Ends the internal call before the loop, so that the opens there count as the game's and
    // don't take the spare handle.
    InternalCallEnd();
    EXPECT_EQ(spare, kFileSpareHandle) << "the picture's file was closed";
    k7qFileClose(spare);
    std::vector<int32_t> handles;
    for (int i = 0; i < K7Q_FILE_HANDLE_COUNT; ++i) handles.push_back(k7qFileOpen(probe.c_str(), "rb"));
    // A handle of 0 means that an open failed. One left open by a failed picture would leave too
    // few for the full count.
    EXPECT_EQ(std::count(handles.begin(), handles.end(), 0), 0) << "every handle is free again";
    for (int32_t h : handles) k7qFileClose(h);
}

}  // namespace
