// Textures on the fake GL: uploads padded to powers of two only when needed, the binding
// kept, the PVR loader's types, level sizes and refusals, and the live-name allocator.
#include <cstring>
#include <vector>

#include "engine/gx/gl/gl_texture_binding.h"
#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_gl.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/gles/gles_fixture.h"
#include "tools/pvrwrite/pvr_writer.h"

namespace qmt::test {
namespace {

using microedition::lcdui::DTextureGL;
using microedition::lcdui::DTextureGLPtr;

// The bytes are copied into an array the stream works on, so the caller's vector may be a
// temporary. A name is set on the stream only when one is given. The loader passes it on to the
// texture, which is how getName() can later be compared with a.pvr.
io::DInputStreamPtr StreamOf(const pvrwrite::Bytes& bytes, const char16_t* name = nullptr) {
    lang::DbyteArrayPtr array(new lang::DbyteArray(int(bytes.size())));
    // An empty vector may hand out a null data pointer, and memcpy must not be given one even for
    // zero bytes.
    if (!bytes.empty()) std::memcpy(array->data(), bytes.data(), bytes.size());
    lang::DPtr<io::DByteArrayInputStream> s(new io::DByteArrayInputStream(array));
    if (name) s->setName(name);
    return s;
}

GLint BoundTexture() { return zu::ZuGLGetTextureBinding2D(); }

using TextureTest = GlesTest;

TEST_F(TextureTest, UploadPadsToPowersOfTwoOnlyWhenNeeded) {
    std::vector<uint8_t> pixels(100 * 60 * 4);
    // Multiplying by 7 runs through all 256 byte values before repeating, and a row of 400 bytes
    // is no multiple of 256. Neighbouring rows therefore differ, and a row written at the wrong
    // offset shows up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> before = pixels;
    // The fake starts at an alignment of 4, so the value of 1 recorded with the image below must
    // have been set by the upload itself.
    Gl().alignment = 4;
    DTextureGLPtr t = DTextureGL::create(3, 100, 60, pixels.data());
    EXPECT_EQ(t->textureWidth, 128);
    EXPECT_EQ(t->textureHeight, 64);
    EXPECT_EQ(t->contentWidth, 100);
    EXPECT_EQ(t->contentHeight, 60);
    // The size counts the padded texture, 128 * 64 * 4 = 32768 bytes, not the 24000 bytes of the
    // picture.
    EXPECT_EQ(t->dataSize, 128 * 64 * 4);
    EXPECT_TRUE(t->topRowFirst);
    EXPECT_NE(t->glName, 0u);
    ASSERT_EQ(Gl().images.size(), 1u);
    const FakeImage& im = Gl().images[0];
    EXPECT_EQ(im.alignment, 1) << "the upload sets the unpack alignment for its packed rows";
    EXPECT_EQ(im.pixels, nullptr) << "empty storage, the picture and its zero padding sent into it";
    ASSERT_EQ(im.bytes.size(), size_t(128 * 64 * 4));
    EXPECT_EQ(pixels, before) << "the caller's pixels stay as they were";
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 4; ++c) {
                // Source rows are 100 pixels apart and texture rows 128. Pixel (99, 59) is read at
                // (59 * 100 + 99) * 4 = 23996 and expected at (59 * 128 + 99) * 4 = 30604. Columns
                // from 100 and rows from 60 are padding and must be zero.
                uint8_t expected = x < 100 && y < 60 ? pixels[(y * 100 + x) * 4 + c] : 0;
                ASSERT_EQ(im.bytes[(y * 128 + x) * 4 + c], expected) << x << "," << y;
            }

    // The image list is not cleared in between, so this upload is the second entry. The pointer GL
    // received must be the caller's own, which proves that no padded copy was made on the way.
    std::vector<uint8_t> square(64 * 64 * 2, 0x5a);
    DTextureGLPtr s = DTextureGL::create(1, 64, 64, square.data());
    ASSERT_EQ(Gl().images.size(), 2u);
    EXPECT_EQ(Gl().images[1].pixels, square.data()) << "no copy for a power-of-two picture";
}

// Padded uploads against the picture laid into a zero-filled block of the texture's size, for
// every format at edge sizes: one pixel, odd widths, one row or column short of a power of
// two, padding taller and wider than one band of zeros.
TEST_F(TextureTest, PaddedUploadMatchesAZeroFilledBlock) {
    // Some sizes pad one side only: 33 x 2 becomes 64 x 2, and 2 x 200 becomes 2 x 256. Others pad
    // both, as 1025 x 3 becomes 2048 x 4, while 1 x 1 needs no padding.
    const int32_t sizes[][2] = {{1, 1}, {3, 1}, {1, 3}, {3, 5}, {7, 9}, {100, 60}, {127, 65}, {129, 1}, {1, 129},
                                {33, 2}, {2, 200}, {1025, 3}, {5000, 1}, {100, 300}, {32768, 3}};
    for (int32_t format = 1; format <= 5; ++format) {
        // Bytes per pixel: format 3 takes four, format 4 takes one, and formats 1, 2 and 5 take
        // two.
        const int32_t bpp = format == 3 ? 4 : format == 4 ? 1 : 2;
        for (const auto& size : sizes) {
            const int32_t w = size[0], h = size[1];
            std::vector<uint8_t> pixels(size_t(w) * h * bpp);
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + 1);
            Gl().images.clear();
            DTextureGLPtr t = DTextureGL::create(format, w, h, pixels.data());
            const int32_t tw = t->textureWidth, th = t->textureHeight;
            // The reference block is built independently of the upload. For a 3 x 5 picture in
            // format 3 the texture is 4 x 8, so row 2 is copied from byte 2 * 3 * 4 = 24 to byte 2
            // * 4 * 4 = 32, and what no row covers stays zero.
            std::vector<uint8_t> want(size_t(tw) * th * bpp, 0);
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(want.data() + size_t(y) * tw * bpp, pixels.data() + size_t(y) * w * bpp, size_t(w) * bpp);
            // However many pieces fill the storage, they must end up in a single image.
            ASSERT_EQ(Gl().images.size(), 1u);
            ASSERT_EQ(Gl().images[0].bytes, want) << "format " << format << ", " << w << " x " << h;
        }
    }
}

// Maps the five format numbers to the GL format and type, then checks which exception a bad call
// raises. Wrong arguments give DIllegalArgumentException, and a texture that cannot be used gives
// DIllegalStateException.
TEST_F(TextureTest, FormatsAndRefusals) {
    struct Case {
        int32_t format;
        GLenum glFormat, glType;
        int32_t bytes;
    } cases[] = {{1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
                 {2, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
                 {3, GL_RGBA, GL_UNSIGNED_BYTE, 4},
                 {4, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
                 {5, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2}};
    // Sixty bytes cover a 3 x 5 picture at four bytes per pixel, the largest of the cases, so the
    // narrower formats can share the buffer.
    uint8_t pixels[3 * 5 * 4] = {};
    for (const Case& c : cases) {
        Gl().images.clear();
        DTextureGLPtr t = DTextureGL::create(c.format, 3, 5, pixels);
        ASSERT_EQ(Gl().images.size(), 1u);
        EXPECT_EQ(Gl().images[0].format, c.glFormat) << c.format;
        EXPECT_EQ(Gl().images[0].type, c.glType) << c.format;
        // 3 x 5 pads to 4 x 8, which is 32 pixels: 128 bytes for RGBA 8888 and 32 for plain
        // luminance.
        EXPECT_EQ(t->dataSize, 4 * 8 * c.bytes) << c.format;
    }
    // 0 and 6 lie just outside the valid formats 1 to 5. The two calls after them use a good
    // format, so the zero width and the null pixels must cause the refusal.
    EXPECT_EQ(raisedCode([&] { DTextureGL::create(0, 2, 2, pixels); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { DTextureGL::create(6, 2, 2, pixels); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { DTextureGL::create(3, 0, 2, pixels); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raisedCode([&] { DTextureGL::create(3, 2, 2, nullptr); }), lang::DIllegalArgumentException);
    DTextureGLPtr unusable(new DTextureGL());
    // The arguments of the upload below are valid, so the flag alone has to stop it.
    unusable->usable = false;
    EXPECT_EQ(raisedCode([&] { unusable->upload(3, 2, 2, pixels); }), lang::DIllegalStateException);
}

TEST_F(TextureTest, BindingRestoredAndGlErrorRaises) {
    GLuint mine = 0;
    zu::ZuGLGenTextures(1, &mine);
    // A foreign texture is bound first. The upload has to bind its own to fill it, and must then
    // put this one back, after a failure as well as after a success.
    zu::ZuGLBindTexture(GL_TEXTURE_2D, mine);
    uint8_t pixels[16] = {};
    DTextureGLPtr t = DTextureGL::create(3, 2, 2, pixels);
    EXPECT_EQ(BoundTexture(), GLint(mine));
    const uint32_t first = t->glName;

    // The test sets this error once and does not clear it, yet the upload further down succeeds.
    // The fake therefore spends the error on the failing call.
    Gl().errorOnTexImage = GL_OUT_OF_MEMORY;
    EXPECT_EQ(raisedCode([&] { t->upload(3, 2, 2, pixels); }), lang::DIllegalStateException);
    EXPECT_EQ(BoundTexture(), GLint(mine));
    EXPECT_EQ(t->glName, first) << "a failed upload keeps the texture it had";

    // A successful upload moves the object to a new GL name and deletes the old one. Code that
    // kept a copy of glName must read it again after each upload.
    t->upload(3, 2, 2, pixels);
    EXPECT_NE(t->glName, first);
    EXPECT_FALSE(zu::ZuGLIsTexture(first)) << "the previous GL texture is deleted";
    // Releasing drops the GL name and sets the size to zero, while the object itself stays alive
    // and readable.
    t->releaseGL();
    EXPECT_EQ(t->glName, 0u);
    EXPECT_EQ(t->dataSize, 0);
}

// One PVR file and what loading it should give. The type goes into the low bits of the header
// flags, mipmaps counts the levels after level 0, and a nonzero alpha selects the PVRTC format
// with alpha. The data member is the number of bytes after the header, and levelSizes has one
// entry per level expected in GL.
struct PvrCase {
    const char* what;
    uint32_t type, bits, width, height, mipmaps, alpha;
    size_t data;
    bool loads;
    std::vector<uint64_t> levelSizes;
    GLint glFormat;
};

TEST_F(TextureTest, PvrTypesAndLevelSizes) {
    // Level sizes follow from the sides, halved per level and not below 1. RGB 565 at 8 x 4 gives
    // 64, 16, 4 and 2 bytes, 86 together, so the refused row with 85 bytes lacks just the last
    // one. Block formats have a smallest size: PVRTC at 4 bpp needs 32 bytes even for 4 x 4 and 2
    // x 2, and ETC1 needs 8 for 2 x 2. RGBA 8888 with a bit count of 8 would pass with 16 bytes,
    // while GL reads 64.
    const PvrCase cases[] = {
        {"RGBA 8888", 18, 32, 4, 2, 0, 0, 32, true, {32}, GL_RGBA},
        {"RGB 565 with mipmaps", 19, 16, 8, 4, 3, 0, 64 + 16 + 4 + 2, true, {64, 16, 4, 2}, GL_RGB},
        {"RGBA 4444", 16, 16, 2, 2, 0, 0, 8, true, {8}, GL_RGBA},
        {"RGBA 5551", 17, 16, 2, 2, 0, 0, 8, true, {8}, GL_RGBA},
        {"RGB 888", 21, 24, 2, 2, 0, 0, 12, true, {12}, GL_RGB},
        {"L8", 22, 8, 4, 4, 0, 0, 16, true, {16}, GL_LUMINANCE},
        {"LA88", 23, 16, 4, 4, 0, 0, 32, true, {32}, GL_LUMINANCE_ALPHA},
        {"BGRA 8888", 26, 32, 2, 2, 0, 0, 16, true, {16}, 0x80E1},
        {"PVRTC 2 bpp with alpha", 24, 2, 8, 8, 0, 1, 32, true, {32}, 0x8C03},
        {"PVRTC 2 bpp", 24, 2, 32, 8, 0, 0, 64, true, {64}, 0x8C01},
        {"PVRTC 4 bpp, three levels", 25, 4, 8, 8, 2, 0, 96, true, {32, 32, 32}, 0x8C00},
        {"PVRTC 4 bpp with alpha", 25, 4, 16, 16, 0, 0xff, 128, true, {128}, 0x8C02},
        {"DXT1", 32, 4, 8, 8, 1, 0, 32 + 8, true, {32, 8}, 0x83F0},
        {"DXT3", 34, 8, 4, 4, 0, 0, 16, true, {16}, 0x83F2},
        {"DXT5", 36, 8, 4, 4, 0, 0, 16, true, {16}, 0x83F3},
        {"ETC1", 54, 4, 2, 2, 0, 0, 8, true, {8}, 0x8D64},
        {"ATC explicit alpha", 57, 8, 4, 4, 0, 0, 128, true, {128}, 0x8C93},
        {"ATC interpolated alpha", 58, 8, 4, 4, 0, 0, 64, true, {64}, 0x8C92},
        {"unknown type 20", 20, 16, 2, 2, 0, 0, 8, false, {}, 0},
        {"bit count 0", 18, 0, 2, 2, 0, 0, 16, false, {}, 0},
        {"level 0 past the end", 18, 32, 4, 4, 0, 0, 63, false, {}, 0},
        {"last mipmap past the end", 19, 16, 8, 4, 3, 0, 64 + 16 + 4 + 1, false, {}, 0},
        {"header bits below what GL reads", 18, 8, 4, 4, 0, 0, 16, false, {}, 0},
    };
    for (const PvrCase& c : cases) {
        Gl().images.clear();
        pvrwrite::Header h;
        h.width = c.width;
        h.height = c.height;
        // Mipmaps are announced twice in the header, by flag 0x100 and by the count, and the two
        // are kept in step here.
        h.flags = c.type | (c.mipmaps ? 0x100 : 0);
        h.mipmaps = c.mipmaps;
        h.bits = c.bits;
        h.alpha = c.alpha;
        pvrwrite::Bytes file = pvrwrite::Write(h, pvrwrite::Bytes(c.data, 0x33));
        DTextureGLPtr t(new DTextureGL());
        uint32_t code = raisedCode([&] { t->load(StreamOf(file, u"a.pvr")); });
        if (!c.loads) {
            EXPECT_EQ(code, lang::DIllegalArgumentException) << c.what;
            // The file missing only its last mipmap byte also has to leave GL untouched, so the
            // sizes of all levels must be checked before the first one is sent.
            EXPECT_TRUE(Gl().images.empty()) << c.what << ": GL saw no level";
            continue;
        }
        ASSERT_EQ(code, 0u) << c.what;
        ASSERT_EQ(Gl().images.size(), c.levelSizes.size()) << c.what;
        for (size_t i = 0; i < c.levelSizes.size(); ++i) {
            EXPECT_EQ(Gl().images[i].level, GLint(i)) << c.what;
            EXPECT_EQ(Gl().images[i].internalFormat, c.glFormat) << c.what;
            // Sizes are compared for compressed levels only. For the others, levelSizes serves
            // just to count the levels.
            if (Gl().images[i].compressed) {
                EXPECT_EQ(Gl().images[i].bytes.size(), c.levelSizes[i]) << c.what;
            }
            EXPECT_EQ(Gl().images[i].alignment, 1) << c.what;
        }
        EXPECT_EQ(t->textureWidth, int32_t(c.width)) << c.what;
        EXPECT_EQ(t->contentHeight, int32_t(c.height)) << c.what;
        EXPECT_EQ(t->mipmapped, c.mipmaps > 0) << c.what;
        // For a loaded file dataSize is the length of the whole file, header included, unlike
        // create(), where it is the size of the padded texture.
        EXPECT_EQ(t->dataSize, int32_t(file.size())) << c.what;
        EXPECT_TRUE(t->getName()->equals(u"a.pvr")) << c.what;
    }
}

TEST_F(TextureTest, PvrHeadersContentSizeAndRefusedContainers) {
    pvrwrite::Header h;
    h.width = 128;
    h.height = 64;
    h.flags = 22;
    h.bits = 8;
    // The header can carry the size of the picture inside the texture. Without it the content is
    // the whole texture, as the cases of the previous test show.
    h.setContentSize(100, 60);
    DTextureGLPtr t(new DTextureGL());
    t->load(StreamOf(pvrwrite::Write(h, pvrwrite::Bytes(128 * 64, 1))));
    EXPECT_EQ(t->textureWidth, 128);
    EXPECT_EQ(t->contentWidth, 100);
    EXPECT_EQ(t->contentHeight, 60);

    pvrwrite::Header old;
    old.headerSize = 44;
    old.width = old.height = 2;
    old.flags = 18;
    old.bits = 32;
    Gl().images.clear();
    // The older header ends before the tag's word, so the data start where the tag is read.
    pvrwrite::Bytes oldFile = pvrwrite::Write(old, pvrwrite::Bytes(16, 9));
    ASSERT_EQ(oldFile.size(), 44u + 4u + 16u);
    t->load(StreamOf(oldFile));
    ASSERT_EQ(Gl().images.size(), 1u);
    // The payload is filled with 9, so 0x50 can only come from the tag written at bytes 44 to 47.
    // The 2 x 2 RGBA level thus takes the four tag bytes and the first twelve of the payload.
    EXPECT_EQ(Gl().images[0].bytes[0], 0x50) << "the 44-byte header's data begin at byte 44";

    struct Refused {
        const char* what;
        pvrwrite::Header header;
        size_t data;
    };
    // The headers start from one that loads, and the three given 52 bytes differ further in a
    // single property: the cube flag 0x1000, the twiddled flag 0x200 or the missing tag. The
    // fourth changes the header size itself.
    pvrwrite::Header cube = old, twiddled = old, badHeader = old, noTag = old;
    cube.headerSize = twiddled.headerSize = noTag.headerSize = 52;
    cube.flags |= 0x1000;
    twiddled.flags |= 0x200;
    badHeader.headerSize = 48;
    noTag.tag = false;
    // The data are long enough for a 2 x 2 RGBA level of 16 bytes, six times that for the cube
    // map, so missing bytes cannot be the cause of a refusal.
    const Refused refused[] = {{"cube map", cube, 6 * 16},
                               {"twiddled RGBA", twiddled, 16},
                               {"header size 48", badHeader, 64},
                               {"no tag", noTag, 16}};
    for (const Refused& r : refused) {
        Gl().images.clear();
        DTextureGLPtr fresh(new DTextureGL());
        EXPECT_EQ(raisedCode([&] { fresh->load(StreamOf(pvrwrite::Write(r.header, pvrwrite::Bytes(r.data, 0)))); }),
                  lang::DIllegalArgumentException)
            << r.what;
        EXPECT_TRUE(Gl().images.empty()) << r.what;
    }
    pvrwrite::Bytes tiny = pvrwrite::Write(old, {});
    // A 44-byte header and the tag make 48 bytes, so 47 cuts off the tag's last byte.
    tiny.resize(47);
    EXPECT_EQ(raisedCode([&] { t->load(StreamOf(tiny)); }), lang::DIllegalArgumentException) << "shorter than the tag";
    EXPECT_EQ(raisedCode([&] { t->load(StreamOf({})); }), lang::DIOException) << "a stream without data";

    pvrwrite::Header pvrtc;
    pvrtc.width = pvrtc.height = 8;
    // The twiddled flag refused for RGBA above is accepted with PVRTC. The same texture object has
    // just gone through two failed loads, so this also shows that a refusal leaves it able to
    // load.
    pvrtc.flags = 25 | 0x200;
    pvrtc.bits = 4;
    Gl().images.clear();
    t->load(StreamOf(pvrwrite::Write(pvrtc, pvrwrite::Bytes(32, 0))));
    EXPECT_EQ(Gl().images.size(), 1u) << "twiddled PVRTC is taken";
}

class TextureNoExtensions : public GlesTest {
protected:
    // An extension that only starts with the one the loader asks for.
    std::string Extensions() const override { return "GL_IMG_texture_compression_pvrtc2 GL_OES_rgb8_rgba8"; }
};

// A search for the plain PVRTC name as a substring would find it inside the pvrtc2 name and let
// the file through. The header describes a valid 8 x 8 picture at 2 bpp with its 32 bytes, so the
// extension list must cause the refusal, before a GL name is kept.
TEST_F(TextureNoExtensions, CompressedTypesNeedTheirWholeExtensionName) {
    pvrwrite::Header h;
    h.width = h.height = 8;
    h.flags = 24;
    h.bits = 2;
    DTextureGLPtr t(new DTextureGL());
    EXPECT_EQ(raisedCode([&] { t->load(StreamOf(pvrwrite::Write(h, pvrwrite::Bytes(32, 0)))); }),
              lang::DIllegalArgumentException);
    EXPECT_TRUE(Gl().images.empty());
    EXPECT_EQ(t->glName, 0u);
}

TEST_F(TextureTest, LiveNamesAreUniqueAndDroppedWithTheLast) {
    uint32_t names[3] = {};
    DTextureGL::genTextures(3, names);
    // The count is compared as an absolute number, so no texture name may still be live when the
    // test starts.
    EXPECT_EQ(DTextureGL::liveTextureNames(), 3);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    DTextureGL::deleteTextures(2, names);
    EXPECT_EQ(DTextureGL::liveTextureNames(), 1);
    DTextureGL::deleteTextures(1, names + 2);
    EXPECT_EQ(DTextureGL::liveTextureNames(), 0);
}

}  // namespace
}  // namespace qmt::test
