// Compressed texel blocks on the GL recording table: the family table, which extension lets
// each family upload, the levels GL receives, the placeholder and corrupt headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gx/core/gx_compression.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tests/engine/gx/core/gx_upload_recorder.h"
#include "tools/ctexwrite/ctex_writer.h"

namespace zu::test {
namespace {

using ctexwrite::Bytes;

Bytes Payload(size_t size, uint8_t fill) { return Bytes(size, fill); }

// A square block of the levels, mipmapping asked for, uploaded.
CZuTexture* UploadedBlock(int32_t format, uint32_t glFormat, uint16_t side, const std::vector<Bytes>& levels) {
    ctexwrite::Header h;
    h.format = format;
    h.glFormat = glFormat;
    h.width = h.height = side;
    CZuTexture* t = FromBlock(ctexwrite::Write(h, levels));
    t->SetMipMapping(true);
    t->Upload();
    return t;
}

// Start is kept apart from SetUp because the extension string must be in place before ZuGxInit
// runs, and the tests here name different ones. The recorder goes in first, so it is ready before
// the graphics start.
class Compression : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        RecordUploads(Rec());
    }
    void Start(const std::string& extensions) {
        Rec().FakeContext(0x200, "OpenGL ES 2.0 fake", extensions);
        Rec().AnswerSurface(640, 480);
        ZuGxInit();
    }
};

class CompressionMipOffset : public Compression {
protected:
    std::string Gx() const override { return "GLMipmapOffset = 1\n"; }
};

// One handler answers for a whole family, but support is asked per format: with the dxt1 extension
// alone DXT1 is taken, while DXT3 and DXT5 under the same "DXT" handler are not.
TEST_F(Compression, FamiliesAndTheirExtensions) {
    Start("GL_EXT_texture_compression_dxt1 GL_AMD_compressed_ATC_texture");
    struct Case {
        int32_t format;
        const char* name;
        bool supported;
    };
    const Case cases[] = {{PVRTC_2, "PVRTC", false}, {PVRTC_4, "PVRTC", false}, {ATITC, "ATITC", true},
                          {ETC, "ETC", false},       {DXT1, "DXT", true},       {DXT3, "DXT", false},
                          {DXT5, "DXT", false}};
    for (const Case& c : cases) {
        CZuGxCompressionHandler* h = ZuGxFindCompressionHandler(c.format);
        ASSERT_NE(h, nullptr) << c.format;
        EXPECT_STREQ(h->GetName(), c.name);
        EXPECT_EQ(h->IsSupported(c.format), c.supported) << c.format;
    }
    // Null is a normal answer of the lookup, here for ETC2 and for the uncompressed RGB_565, so a
    // caller has to be ready for it.
    EXPECT_EQ(ZuGxFindCompressionHandler(ETC2), nullptr);
    EXPECT_EQ(ZuGxFindCompressionHandler(RGB_565), nullptr);
    EXPECT_EQ(ZuGxFindCompressionHandler(ETC)->FallbackFormat(), RGB_888);
    // The lookup depends on the started graphics: after the end it gives null even for DXT1, which
    // it found in the loop above.
    ZuGxTerminate();
    EXPECT_EQ(ZuGxFindCompressionHandler(DXT1), nullptr);
}

TEST_F(CompressionMipOffset, OffsetDropsTheFirstLevel) {
    Start("GL_IMG_texture_compression_pvrtc");
    std::vector<Bytes> levels;
    // Half a byte a texel: 256 x 256 makes 32768 bytes and 8 x 8 makes 32. For 4, 2 and 1 texels a
    // side the formula gives 8, 2 and 0, so the floor of 32 takes over. Each level is filled with
    // its own index, which lets the data check below tell the levels apart.
    for (uint32_t i = 0; i < 9; ++i) levels.push_back(Payload(std::max(32u, (256u >> i) * (256u >> i) / 2), uint8_t(i)));
    CZuTexture* t = UploadedBlock(PVRTC_4, ctexwrite::kGlPvrtc4Rgb, 256, levels);
    // Nine levels less the one the setting drops. GL still needs a chain numbered from 0, so GL
    // level 0 carries levels[1], 128 wide, and GL level 7 carries levels[8], 1 wide.
    ASSERT_EQ(Uploads().size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(Uploads()[i].compressed);
        EXPECT_EQ(Uploads()[i].level, GLint(i));
        EXPECT_EQ(Uploads()[i].w, GLsizei(128u >> i));
        EXPECT_EQ(Uploads()[i].internal, ctexwrite::kGlPvrtc4Rgb);
        EXPECT_EQ(Uploads()[i].data, levels[i + 1]) << i;
    }
    EXPECT_EQ(t->hwFormat, COMPRESSED);
    EXPECT_FALSE(t->flags & kTexNoMipmaps);
    delete t;
}

TEST_F(Compression, ABlockOfOneLevelIsSampledWithoutMipmaps) {
    Start("GL_EXT_texture_compression_dxt1");
    // Mipmapping is asked for in both rounds, so the flag follows the block: a lone level sets
    // kTexNoMipmaps, a second one leaves it clear. The 2 x 2 level takes 8 bytes as well, since
    // DXT1 stores whole 4 x 4 blocks.
    for (uint32_t count : {1u, 2u}) {
        std::vector<Bytes> levels;
        for (uint32_t i = 0; i < count; ++i) levels.push_back(Payload(8, uint8_t(i)));
        CZuTexture* t = UploadedBlock(DXT1, ctexwrite::kGlDxt1Rgb, 4, levels);
        EXPECT_EQ((t->flags & kTexNoMipmaps) != 0, count == 1) << count << " levels";
        delete t;
    }
}

TEST_F(Compression, MissingFamilyShowsThePlaceholder) {
    // The S3TC extension does not cover ETC, so the family's handler exists but does not support
    // the format here.
    Start("GL_EXT_texture_compression_s3tc");
    ctexwrite::Header h;
    h.format = ETC;
    h.glFormat = ctexwrite::kGlEtc1;
    h.width = h.height = 4;
    CZuTexture* t = FromBlock(ctexwrite::Write(h, {ctexwrite::Etc1Block({255, 0, 0})}));
    t->Upload();
    // The block has one level, yet two uploads are due: the placeholder replaces the data and
    // brings its own chain of 2 x 2 and 1 x 1.
    ASSERT_EQ(Uploads().size(), 2u);
    // Four RGBA texels, white and black, then black and white, all with alpha 0x80.
    const uint8_t checks[16] = {0xff, 0xff, 0xff, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0xff, 0xff, 0xff, 0x80};
    EXPECT_FALSE(Uploads()[0].compressed);
    EXPECT_EQ(Uploads()[0].w, 2);
    EXPECT_EQ(Uploads()[0].internal, GLenum(GL_RGBA));
    EXPECT_EQ(Uploads()[0].data, std::vector<uint8_t>(checks, checks + 16));
    EXPECT_EQ(Uploads()[1].level, 1);
    EXPECT_EQ(Uploads()[1].w, 1);
    EXPECT_TRUE(t->flags & kTexGLName);
    delete t;
}

TEST_F(Compression, AngleDxt5AloneUploads) {
    Start("GL_ANGLE_texture_compression_dxt5");
    ctexwrite::Header h;
    h.format = DXT5;
    h.kind = 1;  // the short header
    h.glFormat = ctexwrite::kGlDxt5;
    h.width = h.height = 4;
    // DXT5 takes 16 bytes for a 4 x 4 block, so the whole block is 80 bytes with the 64-byte short
    // header.
    Bytes level = Payload(16, 0x77);
    Bytes block = ctexwrite::Write(h, {level});
    ASSERT_EQ(block.size(), 64u + 16u);
    CZuTexture* t = FromBlock(block);
    t->SetMipMapping(false);
    t->Upload();
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_TRUE(Uploads()[0].compressed);
    EXPECT_EQ(Uploads()[0].internal, ctexwrite::kGlDxt5);
    EXPECT_EQ(Uploads()[0].data, level);
    delete t;
}

TEST_F(Compression, CorruptHeadersReachNoGl) {
    Start("GL_EXT_texture_compression_s3tc");
    // Each row spoils one thing. A field the row leaves alone holds -1, or an empty list for the
    // sizes.
    struct Case {
        const char* what;
        uint16_t kind;
        int64_t levels, totalBytes;
        std::vector<uint32_t> sizes;
        size_t cut;  // bytes dropped from the end
        const char* error;
    };
    // The two level counts are one more than their header has room for, 10 and 12. The cut of 20
    // bytes takes the 8 bytes of DXT1 data and then 12 bytes of the header itself.
    const Case cases[] = {
        {"eleven levels after the short header", 1, 11, -1, {}, 0, "holds 10 level sizes"},
        {"thirteen levels after the long header", 2, 13, -1, {}, 0, "holds 12 level sizes"},
        {"sizes past the block", 2, 2, -1, {8, 4096}, 0, "run past the block"},
        {"size claimed beyond the data", 2, -1, 4096, {}, 0, "claims 4096 bytes"},
        {"size claimed inside the header", 2, -1, 40, {}, 0, "claims 40 bytes"},
        {"header cut short", 2, -1, -1, {}, 20, "shorter than its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is shared by all rows, so it is emptied to keep the check for no uploads to
        // this row.
        Uploads().clear();
        ctexwrite::Header h;
        h.format = DXT1;
        h.kind = c.kind;
        h.glFormat = ctexwrite::kGlDxt1Rgb;
        h.width = h.height = 4;
        h.levels = c.levels;
        h.totalBytes = c.totalBytes;
        h.sizes = c.sizes;
        Bytes block = ctexwrite::Write(h, {ctexwrite::Dxt1Block({0, 0, 255})});
        // Cut from the end: a shrinking resize makes GCC warn of a grow it cannot rule out.
        block.erase(block.end() - std::ptrdiff_t(std::min(c.cut, block.size())), block.end());
        CZuTexture* t = FromBlock(block);
        t->Upload();
        EXPECT_TRUE(Uploads().empty());
        EXPECT_TRUE(ErrorSeen(c.error));
        // A format of 0 is what tells this failed texture from a good one, because IsUploaded
        // answers true for both.
        EXPECT_EQ(t->hwFormat, 0);
        EXPECT_TRUE(t->IsUploaded());  // not tried again every frame
        delete t;
    }
}

// An ATITC file gives its data without a block header; the upload makes the levels of it.
TEST_F(Compression, AnAtitcFilesDataUploadsAsItsLevels) {
    Start("GL_AMD_compressed_ATC_texture");
    struct Case {
        const char* what;
        uint32_t dataBytes;
        GLenum internal;
        std::vector<GLsizei> widths;
    } cases[] = {
        {"8 x 8 without alpha", 32, 0x8c92, {8}},
        {"8 x 8 with alpha", 64, 0x87ee, {8}},
        {"8 x 8 with its chain down to 1 x 1", 32 + 8 + 8 + 8, 0x8c92, {8, 4, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Uploads().clear();
        Bytes file;
        // The five words are written low byte first and make 20 bytes, where the data starts. They
        // are the same for all three rows, so alpha and the mip chain can be told only from the
        // number of data bytes: 8 x 8 is four blocks, 32 bytes at 8 a block or 64 at 16, and 56 is
        // 32 plus three more levels of one block.
        for (uint32_t word : {0xccc40002u, 8u, 8u, 0u, 20u})
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(word >> (8 * i)));
        // Counting bytes differ at every offset here, so a level taken from the wrong place cannot
        // match.
        for (uint32_t i = 0; i < c.dataBytes; ++i) file.push_back(uint8_t(i));
        CZuTexture t;
        ASSERT_TRUE(t.image.LoadFromMemory(file.data(), file.size(), nullptr, 0, nullptr));
        ASSERT_EQ(t.image.format, ATITC);
        t.SetMipMapping(true);
        t.Upload();
        ASSERT_EQ(Uploads().size(), c.widths.size());
        uint32_t at = 20;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_TRUE(Uploads()[i].compressed);
            EXPECT_EQ(Uploads()[i].internal, c.internal);
            EXPECT_EQ(Uploads()[i].level, GLint(i));
            EXPECT_EQ(Uploads()[i].w, c.widths[i]);
            // Must stop the test before the next line, whose iterators would otherwise run past
            // the end of the file's bytes.
            ASSERT_LE(at + Uploads()[i].data.size(), file.size());
            EXPECT_EQ(Uploads()[i].data, Bytes(file.begin() + at, file.begin() + at + Uploads()[i].data.size()));
            at += uint32_t(Uploads()[i].data.size());
        }
        EXPECT_EQ(at, file.size()) << "every byte of the data reached GL";
        EXPECT_EQ((t.flags & kTexNoMipmaps) != 0, c.widths.size() == 1);
    }
}

}  // namespace
}  // namespace zu::test
