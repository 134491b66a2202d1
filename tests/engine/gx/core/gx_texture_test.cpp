// Textures: the stored form, file loading with mipmap files, the GL formats and sizes given
// to GL, the upload's side effects and the failures that must not pass as success.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tools/groupbin/group_writer.h"
#include "tools/groupbin/gx_records.h"

namespace zu::test {
namespace {

// Takes textures through loading, conversion and upload, with stub functions standing in for GL's
// texture calls. The stubs append each level they are sent to g_tex, which tests clear just before
// the step whose calls they count. Textures are built from an image by Make and MakePicture, read
// from their serialised form by Read, or loaded from files under the test's rom directory. Upload
// may leave a picture waiting in glWaiting instead of sending it, so tests that need the levels
// follow it with ZuGxGLCompleteUpload, which plays the part of the first draw.
struct TexCall {
    bool compressed;
    GLint level;
    GLenum internal;
    GLsizei w, h;
    // Both are 0 for a compressed call, which has no such arguments.
    GLenum format, type;
    // For a compressed call the whole block, palette included; for a plain call filled only from a
    // 1 x 1 level, with three bytes.
    std::vector<uint8_t> texels;
    std::vector<uint8_t> bytes;  // the whole level
};

// Types other than GL_UNSIGNED_BYTE are taken as packed 16-bit texels. Bytes give 4 for RGBA, 3
// for RGB and 1 for the rest, such as GL_ALPHA. TexImage copies as many bytes as this says, so a
// new type of another width needs a case here.
size_t PixelBytes(GLenum format, GLenum type) {
    if (type != GL_UNSIGNED_BYTE) return 2;
    return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
}
// Global because the stubs are plain functions with no object to write to.
std::vector<TexCall> g_tex;
// Starts above 0, which GL never hands out as a texture name. It is not reset between tests, so
// names do not repeat.
GLuint g_nextName = 10;

void TexImage(GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format, GLenum type,
              const void* texels) {
    TexCall c{false, level, GLenum(internal), w, h, format, type, {}, {}};
    const auto* p = static_cast<const uint8_t*>(texels);
    if (p && w == 1 && h == 1) c.texels.assign(p, p + 3);
    // Counts the rows as tightly packed. A null pointer leaves both vectors empty, but the call is
    // still recorded.
    if (p) c.bytes.assign(p, p + size_t(w) * h * PixelBytes(format, type));
    g_tex.push_back(c);
}
void CompressedTexImage(GLenum, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint, GLsizei size,
                        const void* data) {
    TexCall c{true, level, internal, w, h, 0, 0, {}, {}};
    c.texels.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    g_tex.push_back(c);
}
void GenNames(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = g_nextName++;
}

// The upload, then what the texture's first draw sends to GL.
void UploadAndDraw(CZuTexture* t) {
    // A picture that Upload sent at once is not sent again by the second call, so this also suits
    // paletted textures.
    t->Upload();
    ZuGxGLCompleteUpload(t);
}

// A texture of a format, its texels all one byte value.
CZuTexture* Make(int32_t format, uint32_t w, uint32_t h, uint8_t fill = 0x5a) {
    // The caller deletes the texture. The size checks are EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value.
    auto* t = new CZuTexture();
    CZuImage im;
    EXPECT_TRUE(im.SetSize(format, w, h));
    // With null pointers the image makes buffers of its own, sized by the SetSize call before it.
    im.SetBuffers(nullptr, 0, nullptr);
    std::memset(im.texels, fill, im.GetDataSize());
    // Formats without a palette leave this pointer null.
    if (im.palette) std::memset(im.palette, 0x33, im.GetPaletteBytes());
    t->CopyFromImage(im);
    return t;
}

class Texture : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        g_tex.clear();
        // The stubs are in place before a test body starts the hardware rasteriser, so its uploads
        // are recorded from the first one.
        Rec().Answer(kApi_glTexImage2D, &TexImage);
        Rec().Answer(kApi_glCompressedTexImage2D, &CompressedTexImage);
        Rec().Answer(kApi_glGenTextures, &GenNames);
    }
    bool Read(CZuTexture& t, const groupbin::Bytes& fields, uint32_t version) {
        // Four zero bytes stand in the stream ahead of the record's own fields.
        std::string bytes(4, '\0');
        bytes += std::string(fields.begin(), fields.end());
        BeginRead(bytes, version);
        t.Serialise();
        // The result is taken while the stream is still open, then the stream is closed whether or
        // not the read failed.
        bool ok = !ZuSerialiseFailed();
        ZuSerialiseClose();
        return ok;
    }
};

TEST_F(Texture, GlFormatPerImageFormat) {
    StartHardware();
    struct Case {
        int32_t format, forced;
        bool compressed;
        GLenum internal, type;
    } cases[] = {
        {RGB_565, 0, false, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {RGBA_4444, 0, false, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {RGBA_5551, 0, false, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {BGR_888, 0, false, GL_RGB, GL_UNSIGNED_BYTE},
        {ABGR_8888, 0, false, GL_RGBA, GL_UNSIGNED_BYTE},
        {A_8, 0, false, GL_ALPHA, GL_UNSIGNED_BYTE},
        {ABGR_1555, 0, false, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {RGB_888, 0, false, GL_RGB, GL_UNSIGNED_BYTE},
        {ARGB_8888, 0, false, GL_RGBA, GL_UNSIGNED_BYTE},
        {PALETTE4_RGB_565, 0, false, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {PALETTE4_RGB_565, PALETTE4_RGB_565, true, GL_PALETTE4_R5_G6_B5_OES, 0},
        {PALETTE8_RGB_888, PALETTE8_RGB_888, true, GL_PALETTE8_RGB8_OES, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        g_tex.clear();
        CZuTexture* t = Make(c.format, 4, 4);
        // A value of 0 leaves the choice to the upload, which expands a palette into plain texels.
        // Naming the palette format sends indices and palette as one compressed block, so
        // PALETTE4_RGB_565 appears in the table both ways.
        t->hwFormat = static_cast<uint8_t>(c.forced);
        UploadAndDraw(t);
        ASSERT_FALSE(g_tex.empty());
        EXPECT_EQ(g_tex[0].compressed, c.compressed);
        EXPECT_EQ(g_tex[0].internal, c.internal);
        // A compressed call carries no type to compare.
        if (!c.compressed) {
            EXPECT_EQ(g_tex[0].type, c.type);
        }
        if (c.compressed) {
            EXPECT_EQ(g_tex.size(), 1u);  // mipmapping is forced off
            EXPECT_TRUE(t->flags & kTexNoMipmaps);
        } else {
            EXPECT_EQ(g_tex.size(), 3u);  // 4x4, 2x2, 1x1
        }
        EXPECT_TRUE(t->IsUploaded());
        EXPECT_EQ(t->image.texels, nullptr);  // not kept
        delete t;
    }
}

TEST_F(Texture, PaletteBlockIsReorderedForGl) {
    StartHardware();
    CZuTexture* t = Make(PALETTE4_RGB_888, 2, 2, 0x12);
    uint8_t* pal = static_cast<uint8_t*>(t->image.palette);
    // Entry 0 becomes 1, 2, 3 and must reach GL as 3, 2, 1: the first and third bytes of an entry
    // change places.
    pal[0] = 1, pal[1] = 2, pal[2] = 3;
    t->hwFormat = PALETTE4_RGB_888;
    // Needs no completing call, since a paletted upload goes at once.
    t->Upload();
    ASSERT_EQ(g_tex.size(), 1u);
    const std::vector<uint8_t>& b = g_tex[0].texels;
    // Sixteen palette entries of 3 bytes make 48, and four 4-bit indices make 2 more.
    ASSERT_EQ(b.size(), 48u + 2);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[48], 0x21);  // nibbles swapped
    delete t;
}

TEST_F(Texture, PowerOfTwoSizesAndTheMipChain) {
    StartHardware();
    CZuTexture* t = Make(RGB_565, 100, 60);
    UploadAndDraw(t);
    // 100 x 60 grows to 128 x 64. Halving 128 down to 1 gives levels 0 to 7; the height reaches 1
    // at level 6 and stays there.
    ASSERT_EQ(g_tex.size(), 8u);
    EXPECT_EQ(g_tex[0].w, 128);
    EXPECT_EQ(g_tex[0].h, 64);
    EXPECT_EQ(g_tex[7].level, 7);
    EXPECT_EQ(g_tex[7].w, 1);
    EXPECT_EQ(g_tex[7].h, 1);
    // The shift is 16 less the base-two logarithm of the size sent: 128 gives 9 and 64 gives 10.
    EXPECT_EQ(t->sizeShift[0], 16 - 7);
    EXPECT_EQ(t->sizeShift[1], 16 - 6);
    delete t;

    // Drops the eight calls of the first texture, so the count below is the second one's alone.
    g_tex.clear();
    t = Make(RGB_565, 100, 60);
    t->SetMipMapping(false);
    t->SetClamping(true);
    UploadAndDraw(t);
    ASSERT_EQ(g_tex.size(), 1u);
    EXPECT_EQ(g_tex[0].w, 100);  // GL ES 2 takes it clamped without mipmaps
    EXPECT_EQ(g_tex[0].h, 60);
    delete t;
}

TEST_F(Texture, CompressedWithoutAHandlerIsReportedAndNotRetried) {
    StartHardware();
    CZuTexture* t = Make(RGB_565, 4, 4);
    // The image is made as RGB_565 and relabelled afterwards, so the upload meets a compressed
    // format that has no handler. One 4 x 4 block of 8 bytes is claimed as its data.
    t->image.format = ETC2;
    t->image.dataSize = 8;
    t->Upload();
    EXPECT_TRUE(ErrorSeen("compressed format " + std::to_string(ETC2)));
    EXPECT_TRUE(g_tex.empty());
    EXPECT_EQ(t->hwFormat, 0);
    // Counting as uploaded is what stops a later draw from trying again and repeating the error.
    // The texture has a GL name all the same.
    EXPECT_TRUE(t->IsUploaded());
    EXPECT_TRUE(t->flags & kTexGLName);
    delete t;
}

TEST_F(Texture, ModifiableKeepsTheImageUntilCleared) {
    StartHardware();
    CZuTexture* t = Make(RGB_565, 8, 8);
    // Has to come before the upload, which frees the texels of a texture that is not modifiable.
    t->SetModifiable(true);
    t->SetMipMapping(false);
    UploadAndDraw(t);
    ASSERT_NE(t->image.texels, nullptr);
    t->SetModifiable(true);  // after upload: nothing
    g_tex.clear();
    // 8 x 8 texels of full red in 5-6-5 form.
    std::vector<uint16_t> texels(64, 0xf800);
    t->ChangeTexels(texels.data(), RGB_565);
    ASSERT_EQ(g_tex.size(), 1u);  // level 0 again, no full upload
    EXPECT_EQ(g_tex[0].level, 0);
    // The kept image changes along with GL's copy; otherwise a later full upload would bring the
    // old texels back.
    EXPECT_EQ(static_cast<uint16_t*>(t->image.texels)[5], 0xf800);
    // Clearing the flag on an uploaded texture frees the kept image at once.
    t->SetModifiable(false);
    EXPECT_EQ(t->image.texels, nullptr);
    delete t;
}

TEST_F(Texture, NoTextureUploadCyclesThroughColours) {
    StartHardware();
    // Each texture is now sent as a single 1 x 1 level of one colour, so the stub records its
    // three bytes. Two uploads in a row must get different colours.
    g_zuGx->noTextureUpload = 1;
    CZuTexture* a = Make(RGB_565, 4, 4);
    CZuTexture* b = Make(RGB_565, 4, 4);
    a->Upload();
    b->Upload();
    ASSERT_EQ(g_tex.size(), 2u);
    EXPECT_EQ(g_tex[0].texels, (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(g_tex[1].texels, (std::vector<uint8_t>{0, 255, 0}));
    delete a;
    delete b;
}

TEST_F(Texture, StoredFormReadsMipmapsAndOldFlags) {
    StartSoftware();
    groupbin::TextureRecord r;
    r.flags = 0x40002;  // upload on load off, flag 2 set
    // A row is 2 texels of 2 bytes, so the pitch is 4 and two rows take 8 bytes.
    r.image = {RGB_565, 0, 2, 2, 4, groupbin::Bytes(8, 0x11), {}};
    r.hasMipmaps = true;
    // A level with no stored image still takes its place in the list, so the 1 x 1 image after it
    // lands at index 1.
    r.mipmaps.push_back(std::nullopt);
    r.mipmaps.push_back(groupbin::ImageRecord{RGB_565, 0, 1, 1, 2, groupbin::Bytes(2, 0x22), {}});
    // One version on each side of 0x30409, where the meaning of the stored flags changes.
    for (uint32_t version : {0x30405u, 0x30702u}) {
        SCOPED_TRACE(version);
        CZuTexture t;
        ASSERT_TRUE(Read(t, groupbin::TextureBytes(r, version), version));
        // For 0x30405 the flag must be dropped, for 0x30702 it must survive.
        EXPECT_EQ(t.flags & kTexOld, version < 0x30409 ? 0u : kTexOld);
        EXPECT_TRUE(t.flags & kTexPaletteStore);
        EXPECT_TRUE(t.flags & kTexSoftware);  // from the constructed object
        EXPECT_EQ(t.image.width, 2);
        ASSERT_EQ(t.mipCount, 2u);
        EXPECT_EQ(t.mipmaps[0], nullptr);
        ASSERT_NE(t.mipmaps[1], nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(t.mipmaps[1]->texels)[0], 0x22);
    }
}

TEST_F(Texture, ImageBucketHoldsAStoredImageThatTheUploadFrees) {
    StartHardware();
    // Static, so the bucket's memory outlasts the textures, and aligned to 16 bytes for the blocks
    // handed out of it.
    alignas(16) static uint8_t region[16 * 1024];
    auto* bucket = new CZuMemBucketDLBuffer(region, sizeof(region), "Image");
    // Set before the read, because the read is what allocates the texels.
    ZuImageSetMemBucket(bucket);
    struct Case {
        uint32_t flags;
        bool inBucket;
    } cases[] = {
        {0x300, true},     // freed after upload
        {0x8300, false},   // modifiable: kept, so from the heap
        {0x800300, false}, // freed only without a hardware rasteriser
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        groupbin::TextureRecord r;
        r.flags = c.flags;
        // 8 texels of 2 bytes make a pitch of 16, and 8 rows make the 128 bytes looked for in the
        // bucket.
        r.image = {RGB_565, 0, 8, 8, 16, groupbin::Bytes(128, 0x11), {}};
        CZuTexture t;
        ASSERT_TRUE(Read(t, groupbin::TextureBytes(r, 0x30702), 0x30702));
        ASSERT_NE(t.image.texels, nullptr);
        EXPECT_EQ(bucket->Contains(t.image.texels), c.inBucket);
        // At least 128 rather than exactly, which leaves room for the bucket's own bookkeeping.
        EXPECT_EQ(bucket->GetUsed() >= 128, c.inBucket);
        t.Upload();
        EXPECT_TRUE(t.IsUploaded());
        // Bucket and freeing go together: only an image that this upload frees was put in the
        // bucket, so the two kept ones still have their texels.
        EXPECT_EQ(t.image.texels == nullptr, c.inBucket);
        EXPECT_EQ(bucket->GetUsed(), 0);  // work images and freed data went back
    }
    // The library lets go of the bucket before it is deleted; otherwise a later image would be
    // allocated from freed memory.
    ZuImageSetMemBucket(nullptr);
    delete bucket;
}

// The library's own image bucket, made at its start: a loaded texture's data that the upload
// frees waits in it, and it is empty again after the upload, whichever rasteriser uploads.
TEST_F(Texture, TheLibrarysImageBucketHoldsLoadedDataUntilTheUpload) {
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware);
        if (hardware) StartHardware();
        else StartSoftware();
        CZuMemBucket* bucket = ZuImageGetMemBucket();
        ASSERT_NE(bucket, nullptr);
        EXPECT_STREQ(bucket->Name(), "CZuImage");
        // 0x7ff00 is 256 bytes short of 512 KiB.
        EXPECT_GE(bucket->GetSize(), 0x7ff00);
        EXPECT_EQ(bucket->GetUsed(), 0);
        groupbin::TextureRecord r;
        r.flags = 0x300;  // uploaded when asked
        r.image = {RGB_565, 0, 64, 64, 128, groupbin::Bytes(8192, 0x11), {}};
        {
            // The inner scope destroys the texture before the library is terminated below.
            CZuTexture t;
            ASSERT_TRUE(Read(t, groupbin::TextureBytes(r, 0x30702), 0x30702));
            EXPECT_TRUE(bucket->Contains(t.image.texels));
            EXPECT_GE(bucket->GetUsed(), 8192);
            t.Upload();
            EXPECT_TRUE(t.IsUploaded());
            EXPECT_EQ(t.image.texels, nullptr);
            EXPECT_EQ(bucket->GetUsed(), 0) << "the data and the work images went back";
        }
        // Ends this pass's library, so the next pass can start the other rasteriser with a new
        // bucket.
        ZuGxTerminate();
        EXPECT_EQ(ZuImageGetMemBucket(), nullptr) << "an empty bucket goes with the library";
    }
}

class TextureWithoutImageBucket : public Texture {
protected:
    // A size of 0 makes the library start without an image bucket.
    std::string Gx() const override { return "ImageBucketSize = 0\n"; }
};

TEST_F(TextureWithoutImageBucket, LoadedDataComesFromTheHeap) {
    StartSoftware();
    EXPECT_EQ(ZuImageGetMemBucket(), nullptr);
    groupbin::TextureRecord r;
    // With these flags the read itself uploads: the texture counts as uploaded below although the
    // test never calls Upload, unlike the 0x300 textures of the bucket tests.
    r.flags = 0x304;
    r.image = {RGB_565, 0, 8, 8, 16, groupbin::Bytes(128, 0x11), {}};
    CZuTexture t;
    ASSERT_TRUE(Read(t, groupbin::TextureBytes(r, 0x30702), 0x30702));
    EXPECT_TRUE(t.IsUploaded());
}

TEST_F(Texture, BadStoredFormsFailTheLoad) {
    StartSoftware();
    groupbin::TextureRecord r;
    r.flags = 0;
    // Four texels of 2 bytes need 8 bytes a row, but the pitch says 4.
    r.image = {RGB_565, 0, 4, 2, 4, groupbin::Bytes(8, 0), {}};  // rows shorter than 4 texels
    CZuTexture a;
    EXPECT_FALSE(Read(a, groupbin::TextureBytes(r, 0x30702), 0x30702));
    EXPECT_TRUE(ErrorSeen("bad image"));
    // Mends the image, 8 bytes by 2 rows, so that the mipmap count is the only thing left to
    // refuse.
    r.image.pitch = 8;
    r.image.texels.assign(16, 0);
    r.hasMipmaps = true;
    // A 4 x 2 image has only two smaller levels, 2 x 1 and 1 x 1.
    r.mipmaps.resize(40);
    CZuTexture b;
    EXPECT_FALSE(Read(b, groupbin::TextureBytes(r, 0x30702), 0x30702));
    EXPECT_TRUE(ErrorSeen("bad mipmap count"));
}

TEST_F(Texture, AGroupWhoseTexelsTheHeapCannotHoldFailsForWantOfMemory) {
    StartSoftware();
    ZuResManagerInit();
    // 4 MiB of texels against the test's 3 MiB heap; the small one fits.
    for (const char* size : {"1024", "64"}) {
        SCOPED_TRACE(size);
        const std::string text = std::string("group pictures\ntexture art format ABGR_8888 width ") + size +
                                 " height " + size + " fill 0xff00ff00\n";
        groupbin::Group g;
        std::string error;
        ASSERT_TRUE(groupbin::ParseGroupText(text, &g, &error)) << error;
        const groupbin::Bytes bytes = groupbin::WriteGroup(g, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        Put(base_ / "rom" / "pictures.bin", std::string(bytes.begin(), bytes.end()));
        // Both passes load the same group name, so an error left from the first must not be seen
        // in the second.
        EngineErrors().clear();
        CZuResGroup* loaded = ZuResManager()->LoadGroup("pictures", false);
        if (std::string(size) == "64") {
            ASSERT_NE(loaded, nullptr) << ZuResLastLoadError();
            EXPECT_NE(loaded->GetResNamed("art", "CZuTexture", 0), nullptr);
            // The group goes back before the manager is terminated.
            ZuResManager()->DestroyGroup(loaded);
            continue;
        }
        EXPECT_EQ(loaded, nullptr);
        EXPECT_NE(std::string(ZuResLastLoadError()).find("needs more memory"), std::string::npos) << ZuResLastLoadError();
        EXPECT_TRUE(ErrorSeen("no memory for its image"));
        // Running out of memory must not be reported as a damaged file.
        EXPECT_FALSE(ErrorSeen("bad image"));
    }
    ZuResManagerTerminate();
}

// Builds an uncompressed true-colour picture: an 18-byte header with type 2 and 24 bits a pixel,
// then w x h x 3 bytes. Width and height are stored low byte first, so a width of 300 becomes 44,
// 1.
std::string Tga(uint16_t w, uint16_t h) {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w), s[13] = char(w >> 8), s[14] = char(h), s[15] = char(h >> 8);
    s[16] = 24;
    s += std::string(size_t(w) * h * 3, '\x40');
    return s;
}

TEST_F(Texture, LoadFromFileFindsMipmapFiles) {
    StartSoftware();
    Put(base_ / "rom" / "wall.tga", Tga(16, 16));
    Put(base_ / "rom" / "wall_mm1.tga", Tga(8, 8));
    // Level 2 has no file, so the loader must go on past a gap instead of stopping at it.
    Put(base_ / "rom" / "wall_mm3.tga", Tga(2, 2));
    CZuTexture t;
    t.LoadFromFile("rom://wall.tga");
    EXPECT_EQ(t.image.width, 16);
    EXPECT_EQ(t.image.format, BGR_888);
    // The count follows from the picture's size, not from the files found. File number n fills
    // index n - 1: wall_mm1 goes to 0 and wall_mm3 to 2, while the others stay null.
    ASSERT_EQ(t.mipCount, 4u);  // 8, 4, 2, 1
    ASSERT_NE(t.mipmaps[0], nullptr);
    EXPECT_EQ(t.mipmaps[0]->width, 8);
    EXPECT_EQ(t.mipmaps[1], nullptr);
    ASSERT_NE(t.mipmaps[2], nullptr);
    EXPECT_EQ(t.mipmaps[2]->width, 2);
    EXPECT_EQ(t.mipmaps[3], nullptr);

    CZuTexture missing;
    missing.LoadFromFile("rom://absent.tga");
    // A missing file leaves a single white texel with its alpha bit set, so the texture still has
    // an image to draw with.
    EXPECT_EQ(missing.image.format, ABGR_1555);
    EXPECT_EQ(missing.image.width, 1);
    EXPECT_EQ(*static_cast<uint16_t*>(missing.image.texels), 0xFFFF);
}

// A texture of the picture: format, size, texels from a seed (alpha bytes below 128 only
// where asked), with the flags added.
CZuTexture* MakePicture(int32_t format, uint32_t w, uint32_t h, uint32_t seed, bool lowAlpha, uint32_t flags) {
    // The caller deletes the result. Equal arguments give equal bytes, which lets a test build a
    // second, identical texture to compare with.
    auto* t = new CZuTexture();
    CZuImage im;
    EXPECT_TRUE(im.SetSize(format, w, h));
    im.SetBuffers(nullptr, 0, nullptr);
    auto* bytes = static_cast<uint8_t*>(im.texels);
    // Each step takes bits 16 to 23 of the running seed; the unsigned multiplication wraps by
    // definition, so the sequence is the same everywhere.
    for (uint32_t i = 0; i < im.GetDataSize(); ++i) bytes[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    if (format == ABGR_8888 || format == RGBA_8888)
        for (uint32_t i = 0; i < w * h; ++i) {
            // Alpha is the last byte of an ABGR_8888 texel and the first of an RGBA_8888 one.
            uint8_t& a = bytes[i * 4 + (format == ABGR_8888 ? 3 : 0)];
            // Setting the top bit gives 128 to 255. With lowAlpha, texels 3, 10, 17 and so on have
            // it cleared instead and get 0 to 127.
            a = lowAlpha && i % 7 == 3 ? uint8_t(a & 0x7f) : uint8_t(a | 0x80);
        }
    // Texels 0, 5, 10 and so on become 255, 0, 255, the colour key. It reads the same in either
    // byte order.
    if (format == RGB_888 || format == BGR_888)
        for (uint32_t i = 0; i < w * h; i += 5) bytes[i * 3] = 255, bytes[i * 3 + 1] = 0, bytes[i * 3 + 2] = 255;
    if (im.palette) {
        auto* pal = static_cast<uint8_t*>(im.palette);
        for (uint32_t i = 0; i < im.GetPaletteBytes(); ++i) pal[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    }
    t->CopyFromImage(im);
    // Added to what the texture already has, so the flags set at construction stay.
    t->flags |= flags;
    return t;
}

// A texture's upload waits for its first draw, which sends what an upload at once sends: the
// same levels, and the same flags, format and size shifts left in the texture. Pictures whose
// converted alpha the image does not tell, and compressed or paletted uploads, go at once.
TEST_F(Texture, AnUploadWaitsForTheFirstDrawAndSendsWhatItWouldAtOnce) {
    StartHardware();
    GLint maxSize = 0;
    ZuGLGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    struct Case {
        const char* what;
        int32_t format;
        uint32_t w, h;
        bool lowAlpha;
        uint32_t flags;
        // Whether Upload is expected to leave the picture waiting rather than send it.
        bool waits;
    } cases[] = {
        {"opaque, enlarged, mipmapped", RGB_565, 100, 60, false, 0, true},
        {"translucent at its size", ABGR_8888, 64, 32, true, 0, true},
        {"alpha above half, enlarged", ABGR_8888, 30, 20, false, 0, true},
        {"alpha below half, enlarged", ABGR_8888, 30, 20, true, 0, false},
        {"alpha below half, flagged translucent", ABGR_8888, 30, 20, true, kTexTranslucent, true},
        {"colour key at its size", RGB_888, 16, 16, false, 0, true},
        {"colour key, enlarged", RGB_888, 12, 10, false, 0, false},
        {"font page", PALETTE4_ABGR_4444, 256, 32, false, kTexNoMipmaps, true},
        {"kept, clamped", RGB_565, 24, 24, false, kTexModifiable | kTexNoMipmaps | kTexClamp, true},
        {"alpha in the index", A5_PALETTE3_BGR_555, 8, 8, false, 0, false},
        {"paletted for GL", PALETTE4_RGB_565, 8, 8, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZuTexture* t = MakePicture(c.format, c.w, c.h, 7, c.lowAlpha, c.flags);
        CZuTexture* twin = MakePicture(c.format, c.w, c.h, 7, c.lowAlpha, c.flags);
        if (c.format == PALETTE4_RGB_565) t->hwFormat = twin->hwFormat = PALETTE4_RGB_565;
        ZuGLUploadPlan plan;
        // The twin is never uploaded. Its plan holds the levels an upload at once would send, and
        // preparing it leaves in the twin the flags that the other texture is compared with.
        ASSERT_TRUE(ZuGxPrepareGLUpload(twin, maxSize, &plan));
        g_tex.clear();
        t->Upload();
        // Waiting and having sent nothing must agree: either glWaiting is set and g_tex is empty,
        // or the other way round.
        EXPECT_EQ(t->glWaiting != nullptr, c.waits);
        EXPECT_EQ(g_tex.empty(), c.waits);
        EXPECT_EQ(t->image.texels != nullptr, (c.flags & kTexModifiable) != 0) << "the image goes as at once";
        ZuGxGLCompleteUpload(t);
        EXPECT_EQ(t->glWaiting, nullptr);
        // These two flags are left out because only one of the textures went to GL.
        EXPECT_EQ(t->flags & ~(kTexUploaded | kTexGLName), twin->flags & ~(kTexUploaded | kTexGLName));
        EXPECT_EQ(t->hwFormat, plan.uploadFormat);
        // GL's level 0 is the plan's firstLevel, so the size sent is level0 halved that many
        // times: 256 with a firstLevel of 1 is 128.
        const uint32_t gw = plan.level0.width >> plan.firstLevel, gh = plan.level0.height >> plan.firstLevel;
        // bit_width(gw - 1) is the logarithm rounded up, which also fits sizes that are no power
        // of two: 128 gives 7 and a shift of 9, 24 gives 5 and a shift of 11.
        EXPECT_EQ(t->sizeShift[0], 16 - std::bit_width(gw - 1));
        EXPECT_EQ(t->sizeShift[1], 16 - std::bit_width(gh - 1));
        if (plan.paletted) {
            ASSERT_EQ(g_tex.size(), 1u);
            EXPECT_EQ(g_tex[0].texels, std::vector<uint8_t>(plan.block, plan.block + plan.blockBytes));
        } else {
            ASSERT_EQ(g_tex.size(), plan.levelCount - plan.firstLevel);
            // Levels from 1 on lie back to back in the chain, while level 0 is in a buffer of its
            // own.
            const uint8_t* chain = plan.chain;
            for (uint32_t level = 0; level < plan.levelCount; ++level) {
                const size_t bytes = plan.level0.GetMipBytes(level);
                const uint8_t* data = level == 0 ? static_cast<const uint8_t*>(plan.level0.texels) : chain;
                // Has to come before the skip below: a level that is not sent still takes up room
                // in the chain.
                if (level > 0) chain += bytes;
                if (level < plan.firstLevel) continue;
                const TexCall& call = g_tex[level - plan.firstLevel];
                EXPECT_EQ(call.level, GLint(level - plan.firstLevel));
                EXPECT_EQ(call.bytes, std::vector<uint8_t>(data, data + bytes)) << "level " << level;
            }
        }
        // Released only now, because the comparisons above read the plan's buffers.
        ZuGxReleaseGLUpload(&plan);
        delete t;
        delete twin;
    }
}

// A picture the texture frees at its upload waits in heap 6: the texture's heap keeps none of it.
TEST_F(Texture, AWaitingPictureLeavesNothingInTheTexturesHeap) {
    StartHardware();
    // Taken before the texture exists, so the difference includes the object itself; the limit of
    // 4096 leaves room for that but not for the 32 KiB of texels.
    const int32_t before = api::k7qMemoryGetInt(K7Q_MEMORY_PROP_USED);
    CZuTexture* t = MakePicture(RGB_565, 128, 128, 5, false, 0);
    t->Upload();
    ASSERT_NE(t->glWaiting, nullptr);
    EXPECT_LT(api::k7qMemoryGetInt(K7Q_MEMORY_PROP_USED) - before, 4096) << "32 KiB of texels went to heap 6";
    g_tex.clear();
    ZuGxGLCompleteUpload(t);
    // 128 x 128 down to 1 x 1.
    EXPECT_EQ(g_tex.size(), 8u);
    EXPECT_LT(api::k7qMemoryGetInt(K7Q_MEMORY_PROP_USED) - before, 4096);
    delete t;
}

class TextureWithSmallGLHeap : public Texture {
protected:
    // Leaves heap 6 with 128 KiB, and still adds the settings from Gx that the base class uses.
    std::string Settings() const override { return "[K7Q]\nMemSize6 = 0x20000\n[GX]\n" + Gx(); }
};

// A picture of more than half the room left in heap 6 goes at its upload.
TEST_F(TextureWithSmallGLHeap, APictureHeap6CannotHoldGoesAtOnce) {
    StartHardware();
    CZuTexture* small = MakePicture(RGB_565, 64, 64, 5, false, 0);
    small->Upload();
    // This picture stays waiting on purpose, so it still takes up room in heap 6 when the large
    // one arrives.
    EXPECT_NE(small->glWaiting, nullptr) << "8 KiB waits";
    g_tex.clear();
    // 256 x 128 x 2 bytes are 64 KiB, half of the whole heap and so more than half of what the
    // first picture left.
    CZuTexture* large = MakePicture(RGB_565, 256, 128, 5, false, 0);
    large->Upload();
    EXPECT_EQ(large->glWaiting, nullptr);
    ASSERT_EQ(g_tex.size(), 9u) << "256 x 128 and its chain at once";
    EXPECT_EQ(g_tex[0].w, 256);
    delete small;
    delete large;
}

// What changes or frees a waiting texture's picture sends it first; a texture deleted before
// its first draw sends nothing, and a full re-upload replaces it.
TEST_F(Texture, AWaitingPictureGoesBeforeItsImageChanges) {
    StartHardware();
    CZuTexture* kept = MakePicture(RGB_565, 16, 16, 3, false, kTexModifiable);
    kept->Upload();
    // Being modifiable does not make a picture go at once; it waits like the others, and its image
    // stays with the texture.
    ASSERT_NE(kept->glWaiting, nullptr);
    g_tex.clear();
    kept->SetModifiable(false);
    EXPECT_EQ(kept->image.texels, nullptr);
    EXPECT_EQ(kept->glWaiting, nullptr);
    EXPECT_EQ(g_tex.size(), 5u) << "16 x 16 and its chain, from the image before it went";
    delete kept;

    CZuTexture* loaded = MakePicture(RGB_565, 8, 8, 3, false, kTexModifiable);
    loaded->Upload();
    g_tex.clear();
    // The file does not exist, yet the call still replaces the image, so the waiting picture has
    // to go first: 8 x 8 down to 1 x 1 is four levels.
    loaded->LoadFromFile("rom://absent.tga");
    EXPECT_EQ(g_tex.size(), 4u) << "sent before the image is replaced";
    delete loaded;

    CZuTexture* dropped = MakePicture(RGB_565, 8, 8, 3, false, 0);
    dropped->Upload();
    g_tex.clear();
    // Deleting must discard the waiting picture without a GL call.
    delete dropped;
    EXPECT_TRUE(g_tex.empty());

    CZuTexture* changed = MakePicture(RGB_565, 8, 8, 3, false, kTexNoMipmaps);
    changed->Upload();
    g_tex.clear();
    std::vector<uint16_t> texels(64, 0x07e0);
    // Had the old picture been sent first, there would be two calls. Without mipmaps the new
    // texels are a single level.
    changed->ChangeTexels(texels.data(), RGB_565);
    ASSERT_EQ(g_tex.size(), 1u) << "level 0 anew; the waiting picture is only replaced";
    // The low byte of 0x07e0, which comes first in memory.
    EXPECT_EQ(g_tex[0].bytes[0], 0xe0);
    EXPECT_EQ(changed->glWaiting, nullptr);
    delete changed;
}

TEST_F(Texture, AlphaClassification) {
    StartSoftware();
    CZuTexture* opaque = Make(RGB_565, 2, 2);
    opaque->ClassifyAlpha();
    EXPECT_TRUE(opaque->flags & kTexOpaque);
    // Make fills each byte with 0x5a, so the alpha is 90 and the texture cannot pass as opaque;
    // RGB_565 above has no alpha at all.
    CZuTexture* alpha = Make(ABGR_8888, 2, 2);
    alpha->ClassifyAlpha();
    EXPECT_TRUE(alpha->flags & kTexTranslucent);
    delete opaque;
    delete alpha;
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// Global because the hooks are plain functions and have no other way to reach it.
CZuTexture* g_source;
// Finds nothing, so the lookup has to go on to the second hook.
CZuTexture* FirstHook(CZuTexture*) { return nullptr; }
CZuTexture* SecondHook(CZuTexture*) { return g_source; }

TEST_F(Texture, SharedTexelsComeFromTheLookupHooks) {
    StartHardware();
    g_source = Make(PALETTE4_RGB_565, 4, 4, 0x21);
    // Keeps the source's texels past its own upload; they are needed for the other texture
    // afterwards.
    g_source->SetModifiable(true);
    CZuTexture* t = Make(PALETTE4_RGB_565, 4, 4, 0);
    t->image.FreeBuffers();
    t->image.SetBuffers(nullptr, 0, nullptr);  // a palette of its own, no texels
    std::memset(t->image.palette, 0x44, t->image.GetPaletteBytes());
    // SetBuffers made texels as well as a palette, so the texels are freed by hand, and the
    // ownership flag is cleared below to match the null pointer.
    zu::free(t->image.texels);
    t->image.texels = nullptr;
    t->image.flags &= ~kImageOwnsTexels;
    t->flags |= kTexShared | kTexModifiable;
    ZuGxSetTextureLookupHook(0, &FirstHook);
    ZuGxSetTextureLookupHook(1, &SecondHook);
    // Has to find the source through the hooks, upload it, and then give this texture its texels.
    t->Resolve();
    // Both hooks are removed before g_source is deleted, so no later lookup can return a dangling
    // pointer.
    ZuGxSetTextureLookupHook(0, nullptr);
    ZuGxSetTextureLookupHook(1, nullptr);
    EXPECT_TRUE(g_source->IsUploaded());  // the source goes first
    EXPECT_TRUE(t->IsUploaded());
    ASSERT_NE(t->image.texels, nullptr);
    // 0x21 is the source's fill; this texture's own texels were filled with 0.
    EXPECT_EQ(static_cast<uint8_t*>(t->image.texels)[0], 0x21);
    delete t;
    delete g_source;
}

}  // namespace
}  // namespace zu::test
