// Images and the image factory on the fake GL: every creation form and its checks, named
// pictures from the default archive, RGB arrays in each upload format, decodeRGB, the
// read-back checks, texture records, and the factory told when an image goes.
#include <cstring>

#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/gles/gles_fixture.h"
#include "tests/framework/image/image_test_support.h"
#include "tests/framework/image/sized_picture.h"
#include "tests/framework/io/zip_writer.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using zu::test::Png;

// Copies the bytes into a new array object, so the array does not depend on the vector's lifetime.
// The empty case skips memcpy because data() of an empty vector may be null.
lang::DbyteArrayPtr ArrayOf(const Bytes& b) {
    lang::DbyteArrayPtr a(new lang::DbyteArray(int(b.size())));
    if (!b.empty()) std::memcpy(a->data(), b.data(), b.size());
    return a;
}

// Takes unsigned words and casts each one, so a pixel such as 0xFF0000FF can be written as it
// reads. Inside braces it would not narrow to int32_t.
lang::DintArrayPtr Ints(std::initializer_list<uint32_t> v) {
    lang::DintArrayPtr a(new lang::DintArray(int(v.size())));
    int i = 0;
    for (uint32_t x : v) a->data()[i++] = int32_t(x);
    return a;
}

// A stream that hands out its bytes only through read, as a file does.
class ReadOnlyStream final : public io::DInputStream {
public:
    explicit ReadOnlyStream(Bytes b) : bytes_(std::move(b)) {}
    using io::DInputStream::read;
    int32_t available() override { return int32_t(bytes_.size() - at_); }
    int32_t read(void* out, int32_t n) override {
        // Clamping to what is left means a read at the end copies nothing and returns 0, while the
        // single-byte read answers -1 there.
        n = std::min(n, available());
        std::memcpy(out, bytes_.data() + at_, size_t(n));
        at_ += size_t(n);
        return n;
    }
    int32_t read(const lang::DbyteArrayPtr& a, int32_t offset, int32_t n) override { return read(a->data() + offset, n); }
    int32_t read() override { return available() ? bytes_[at_++] : -1; }
    void close() override {}
    void reset() override { at_ = 0; }
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return int64_t(at_); }

private:
    Bytes bytes_;
    size_t at_ = 0;
};

class ImageTest : public GlesTest {
protected:
    // The order matters: the fake GL and its uniforms must stand before the renderer is created,
    // and the renderer before the factory is installed. The upload list is emptied last, so
    // images[0] in a test is that test's first upload and not one left from the set-up.
    void SetUp() override {
        GlesTest::SetUp();
        BuiltInUniforms();
        DRender::create(0, true);
        DImageFactoryGLES::install();
        Gl().images.clear();
    }
    // Undoes the set-up in reverse, with the fixture's GL going last. The factory and the default
    // archive are process-wide, so an archive left set here would let a later test find pics/a.png
    // where it expects an I/O error.
    void TearDown() override {
        DImage::clearFactory();
        io::DArchive::setDefaultArchive(nullptr);
        DRender::shutdown();
        GlesTest::TearDown();
    }
    static DImageFactoryPtr Factory() { return DImage::getFactory(); }
    // Two pixels, (1, 2, 3, 4) and (5, 6, 7, 8). All eight bytes differ, so a swapped channel, a
    // swapped pixel or colour multiplied by alpha would show in a comparison.
    const Bytes rgba_ = Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, OneRow({1, 2, 3, 4, 5, 6, 7, 8}));
};

// SetUp has installed a factory, so it is removed first. The sizes, the name and the one-pixel
// array are acceptable arguments, which leaves the absent factory as the cause of those null
// pointer errors.
TEST_F(ImageTest, WithoutAFactoryEveryCreationRaises) {
    DImage::clearFactory();
    const uint32_t npe = lang::DNullPointerException;
    EXPECT_EQ(raisedCode([] { DImage::createImage(4, 4); }), npe);
    EXPECT_EQ(raisedCode([] { DImage::createImage(lang::DStringPtr(u"a.png"), 0, false); }), npe);
    EXPECT_EQ(raisedCode([] { DImage::createImageFromStream(nullptr, 0, false); }), npe);
    EXPECT_EQ(raisedCode([] { DImage::createRGBImage(Ints({1}), 1, 1, false); }), npe);
}

TEST_F(ImageTest, PicturesFromBytesBecomeTexturedImages) {
    const lang::DbyteArrayPtr bytes = ArrayOf(rgba_);
    DImagePtr image = Factory()->createImage(bytes, 0, bytes->length());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 1);
    EXPECT_FALSE(image->isMutable());
    // The assertion stops the test before images[0] is read from an empty list.
    ASSERT_EQ(Gl().images.size(), 1u);
    const FakeImage& up = Gl().images[0];
    EXPECT_EQ(up.type, GLenum(GL_UNSIGNED_BYTE));
    EXPECT_EQ(up.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const DTextureInfo info = image->getTextureInfo();
    EXPECT_NE(info.glName, 0);
    EXPECT_EQ(info.contentWidth, 2);
    EXPECT_EQ(info.textureWidth, 2);
    EXPECT_FALSE(info.mipmapped);
    // An image made from a picture is immutable, so asking for a drawing surface is an illegal
    // state.
    EXPECT_EQ(raisedCode([&] { image->getGraphics(); }), lang::DIllegalStateException);
    EXPECT_EQ(raisedCode([&] { image->unsupportedOperation(); }), lang::DUnsupportedOperationException);
    EXPECT_FALSE(image->getObject());
    EXPECT_EQ(image->getNumber(), 0);

    // An L8 picture of width 5 reaches GL as packed rows, padded only to the power of two.
    const lang::DbyteArrayPtr greyBytes =
        ArrayOf(Png(5, 2, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}}, {0x101010, 0x808080}));
    DImagePtr grey = Factory()->createImage(greyBytes, 0, greyBytes->length());
    ASSERT_EQ(Gl().images.size(), 2u);
    const FakeImage& l8 = Gl().images[1];
    EXPECT_EQ(l8.format, GLenum(GL_LUMINANCE));
    // Palette entry 0 is grey 0x10 and entry 1 is grey 0x80, so one byte per pixel is enough. The
    // first row, 0 1 0 1 0, becomes 10 80 10 80 10 and three zeros, since width 5 rounds up to 8.
    // Height 2 is already a power of two, which gives 16 bytes in all.
    const std::vector<uint8_t> expected = {0x10, 0x80, 0x10, 0x80, 0x10, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 0, 0};
    EXPECT_EQ(l8.bytes, expected);
}

TEST_F(ImageTest, ByteRangeChecks) {
    const lang::DbyteArrayPtr bytes = ArrayOf(rgba_);
    const int32_t n = bytes->length();
    // A code of 0 means that nothing may be raised. With n bytes, offset n is refused even for
    // length 0, and offset 1 with length n runs one byte past the end. Offset 1 with length n - 1
    // is a valid range, but it starts inside the PNG signature, so the error changes from a range
    // error to an illegal argument.
    struct Case {
        const char* what;
        lang::DbyteArrayPtr array;
        int32_t offset, length;
        uint32_t code;
    } cases[] = {{"null array", nullptr, 0, 1, lang::DNullPointerException},
                 {"negative offset", bytes, -1, 1, lang::DArrayIndexOutOfBoundsException},
                 {"offset at the end", bytes, n, 0, lang::DArrayIndexOutOfBoundsException},
                 {"too long", bytes, 1, n, lang::DArrayIndexOutOfBoundsException},
                 {"not a picture", bytes, 1, n - 1, lang::DIllegalArgumentException},
                 {"whole", bytes, 0, n, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(raisedCode([&] { Factory()->createImage(c.array, c.offset, c.length); }), c.code) << c.what;
    EXPECT_EQ(raisedCode([] { Factory()->createImageFromObject(nullptr); }), lang::DUnsupportedOperationException);
}

// The steps share state and depend on their order. The refused call must leave the stream at 0,
// because the same stream is decoded further down, and the lookup that fails has to run before an
// archive is installed.
TEST_F(ImageTest, StreamsAndNames) {
    lang::DPtr<io::DByteArrayInputStream> stream(new io::DByteArrayInputStream(ArrayOf(rgba_)));
    EXPECT_EQ(raisedCode([&] { DImage::createImageFromStream(stream, 0, true); }), lang::DUnsupportedOperationException);
    EXPECT_EQ(stream->getPosition(), 0) << "refused before the stream is read";
    EXPECT_EQ(raisedCode([] { DImage::createImageFromStream(nullptr, 0, false); }), lang::DNullPointerException);
    EXPECT_EQ(DImage::createImageFromStream(stream, 7, false)->getWidth(), 2);

    const lang::DStringPtr name(u"pics/a.png");
    EXPECT_EQ(raisedCode([&] { DImage::createImage(name, 0, true); }), lang::DUnsupportedOperationException);
    EXPECT_EQ(raisedCode([] { DImage::createImage(lang::DStringPtr(), 0, false); }), lang::DNullPointerException);
    EXPECT_EQ(raisedCode([&] { DImage::createImage(name, 0, false); }), lang::DIOException)
        << "no default archive and no such file";
    // The entry carries the same name that has just failed. Once the archive is the default, the
    // identical call succeeds, which shows that the name is looked up there.
    const std::vector<uint8_t> zip = ZipWriter::write({{"pics/a.png", std::string(rgba_.begin(), rgba_.end())}});
    io::DArchive::setDefaultArchive(io::DArchive::open(io::DInputStreamPtr(new io::DByteArrayInputStream(ArrayOf(zip))), nullptr));
    DImagePtr image = DImage::createImage(name, 0, false);
    EXPECT_EQ(image->getWidth(), 2);
}

TEST_F(ImageTest, RGBArraysInEachUploadFormat) {
    // Ints hold the bytes R, G, B, A from the lowest.
    const lang::DintArrayPtr ints = Ints({0xFF0000FF, 0x08FF0000});
    // The pixels are opaque red and blue with alpha 8. In 5551 red is 31 << 11 | 1 = 0xF801,
    // stored low byte first as 01 F8. Blue is 31 << 1 | 1 = 0x3F, so even alpha 8 sets the single
    // alpha bit. In 565 the same pixels are 0xF800 and 0x001F, with no alpha. Format 0 passes the
    // four bytes through unchanged.
    struct Case {
        int32_t pixelFormat;
        GLenum type;
        std::vector<uint8_t> bytes;
    } cases[] = {{1, GL_UNSIGNED_SHORT_5_5_5_1, {0x01, 0xF8, 0x3F, 0x00}},
                 {2, GL_UNSIGNED_SHORT_5_6_5, {0x00, 0xF8, 0x1F, 0x00}},
                 {0, GL_UNSIGNED_BYTE, {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x08}}};
    for (const Case& c : cases) {
        // Emptied for each case, so the count of one and images[0] refer to the upload of this
        // case.
        Gl().images.clear();
        DImagePtr image = Factory()->createRGBImage(ints, 2, 1, c.pixelFormat);
        ASSERT_EQ(Gl().images.size(), 1u);
        EXPECT_EQ(Gl().images[0].type, c.type) << c.pixelFormat;
        EXPECT_EQ(Gl().images[0].bytes, c.bytes) << c.pixelFormat;
        EXPECT_EQ(image->getWidth(), 2);
    }
    // Zero and negative sizes are illegal arguments, while a 3 x 1 picture from two ints is a
    // range error. Both entry points, the one with the flag and the one with the pixel format,
    // have to agree on the codes.
    struct Bad {
        lang::DintArrayPtr array;
        int32_t width, height;
        uint32_t code;
    } bad[] = {{nullptr, 1, 1, lang::DNullPointerException},
               {ints, 0, 1, lang::DIllegalArgumentException},
               {ints, 1, -1, lang::DIllegalArgumentException},
               {ints, 3, 1, lang::DArrayIndexOutOfBoundsException}};
    for (const Bad& b : bad) {
        EXPECT_EQ(raisedCode([&] { DImage::createRGBImage(b.array, b.width, b.height, true); }), b.code);
        EXPECT_EQ(raisedCode([&] { Factory()->createRGBImage(b.array, b.width, b.height, 1); }), b.code);
    }
}

TEST_F(ImageTest, DecodeRGBGivesRedInTheLowestByte) {
    int32_t w = 0, h = 0;
    const Bytes rgb = Png(2, 1, PNG_COLOR_TYPE_RGB, 8, OneRow({255, 0, 0, 0, 0, 255}));
    lang::DintArrayPtr ints = Factory()->decodeRGB(reinterpret_cast<const signed char*>(rgb.data()), int32_t(rgb.size()), &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // An RGB picture keeps five bits of red and blue: 255 >> 3 = 31, and 31 << 3 = 0xF8 with the
    // low three bits left zero. The absent alpha becomes 0xFF in the top byte.
    EXPECT_EQ(uint32_t(ints->data()[0]), 0xFF0000F8u);
    EXPECT_EQ(uint32_t(ints->data()[1]), 0xFFF80000u);
    // This stream is not a byte array stream, so the decoder has to fetch the picture through
    // read. The second pixel, 5 6 7 8, gives 0x08070605 with red lowest.
    ints = Factory()->decodeRGB(io::DInputStreamPtr(new ReadOnlyStream(rgba_)), &w, &h);
    EXPECT_EQ(uint32_t(ints->data()[1]), 0x08070605u) << "RGBA bytes as they are";

    // The last argument makes palette entry 0 transparent, which takes the picture to the 5551
    // format and so to the refusal checked below.
    const Bytes palette = Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, OneRow({0, 1}), {0xFF0000, 0x00FF00}, {0});
    auto raw = [&](const Bytes& b) {
        return raisedCode([&] { Factory()->decodeRGB(reinterpret_cast<const signed char*>(b.data()), int32_t(b.size()), &w, &h); });
    };
    EXPECT_EQ(raw(palette), lang::DIllegalStateException) << "RGBA5551 has no int form";
    // Twenty bytes that form no picture are an I/O error here, whereas createImage answers an
    // illegal argument for undecodable bytes.
    EXPECT_EQ(raw(Bytes(20, 1)), lang::DIOException);
    EXPECT_EQ(raisedCode([&] { Factory()->decodeRGB(nullptr, 4, &w, &h); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { Factory()->decodeRGB(io::DInputStreamPtr(new ReadOnlyStream({})), &w, &h); }),
              lang::DIOException);
}

TEST_F(ImageTest, MutableImagesAndTheirReadBackChecks) {
    DImagePtr image = DImage::createImage(30, 20);
    EXPECT_TRUE(image->isMutable());
    EXPECT_EQ(image->getWidth(), 30);
    EXPECT_EQ(image->getTextureInfo().textureWidth, 32);
    DImagePtr fixed = Factory()->createRGBImage(Ints({1, 2}), 2, 1, false);
    // Sixteen ints, so a 4 x 4 block at offset 0 fits exactly.
    lang::DintArrayPtr out(new lang::DintArray(16));
    // The limits are 30 x 20 pixels and 16 ints. x 29 with width 2 ends at 31, and offset 1 with
    // four rows of 4 needs 17 ints. In the negative size case -2 times -2 is a positive 4 and the
    // scan equals the width, so each size needs its own sign check. The last block ends exactly at
    // 30 and 20 and fills the array, and an empty block is accepted.
    struct Case {
        const char* what;
        int32_t offset, scan, x, y, w, h;
        uint32_t code;
    } cases[] = {{"negative x", 0, 1, -1, 0, 1, 1, lang::DIllegalArgumentException},
                 {"negative y", 0, 1, 0, -1, 1, 1, lang::DIllegalArgumentException},
                 {"past the right edge", 0, 2, 29, 0, 2, 1, lang::DIllegalArgumentException},
                 {"past the bottom", 0, 1, 0, 19, 1, 2, lang::DIllegalArgumentException},
                 {"array too short", 1, 4, 0, 0, 4, 4, lang::DIllegalArgumentException},
                 {"scan longer than a row", 0, 3, 0, 0, 2, 2, lang::DIllegalArgumentException},
                 {"negative offset", -4, 2, 0, 0, 2, 2, lang::DIllegalArgumentException},
                 {"negative size", 0, -2, 0, 0, -2, -2, lang::DIllegalArgumentException},
                 {"nothing at the corner", 0, 0, 0, 0, 0, 0, 0},
                 {"a 4 x 4 block", 0, 4, 26, 16, 4, 4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(raisedCode([&] { image->getRGB(out, c.offset, c.scan, c.x, c.y, c.w, c.h); }), c.code) << c.what;
    // The rectangle and array are valid, so the refusal comes from the image being immutable.
    EXPECT_EQ(raisedCode([&] { fixed->getRGB(out, 0, 1, 0, 0, 1, 1); }), lang::DUnsupportedOperationException);
    // A caller that reads back and then draws must choose its target again, or the drawing lands
    // in this image.
    EXPECT_EQ(DRender::get()->getRenderTarget().raw(), static_cast<DImageGLES*>(image.raw())->renderTarget.raw())
        << "the image's target stays current";
}

TEST_F(ImageTest, TheFactoryForgetsAnImageThatGoes) {
    util::DHashtablePtr registry(new util::DHashtable(11, 75));
    Factory()->setRegistry(registry);
    DImagePtr image = Factory()->createRGBImage(Ints({1}), 1, 1, false);
    // Registration takes the raw pointer, and the table must not hold a counted reference to the
    // image. If it did, clearing the variable below would not destroy the image and the entry
    // would stay.
    Factory()->registerImage(image.raw());
    ASSERT_EQ(registry->size(), 1);
    EXPECT_TRUE(registry->containsKey(image->imageKey()));
    image = nullptr;
    EXPECT_EQ(registry->size(), 0);
    Factory()->setRegistry(nullptr);

    // A picture with no texture behind it still answers a record, with name 0 and size 0, so
    // callers can test the name.
    lang::DPtr<SizedPicture> plain(new SizedPicture(0, 0));
    const DTextureInfo info = plain->getTextureInfo();
    EXPECT_EQ(info.glName, 0);
    EXPECT_EQ(info.textureHeight, 0);
    EXPECT_FALSE(info.mipmapped);
}

}  // namespace
}  // namespace qmt::test
