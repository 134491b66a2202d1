// Cube maps: stacking six faces, the definition read from a text file beside its faces,
// and the upload as a GL cube map (GL ES 2) or one 2D texture (GL ES 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/core/util/text_parser.h"
#include "engine/gx/core/gx_compression.h"
#include "engine/gx/core/gx_cube_map.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tests/engine/gx/core/gx_upload_recorder.h"
#include "tools/ctexwrite/ctex_writer.h"

namespace zu::test {
namespace {

// The old buffers go first because a face may be filled again at another size, as the test of
// differing faces does. SetBuffers with null leaves the face with memory of its own, which memset
// then fills.
void Fill(CZuImage& face, uint32_t size, uint8_t value) {
    face.FreeBuffers();
    ASSERT_TRUE(face.SetSize(ABGR_8888, size, size));
    face.SetBuffers(nullptr, 0, nullptr);
    std::memset(face.texels, value, face.GetDataSize());
}

// Six 64 x 64 ABGR_8888 faces, face k filled with 0x01010101 * (k + 1).
void MakeFaces(CZuImage* faces) {
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) Fill(faces[k], 64, uint8_t(k + 1));
}

// A top-down 32-bit TGA of one colour.
std::string Tga(uint32_t size, uint8_t value) {
    // The 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 and 14 are the low
    // bytes of width and height, 32 is the bits per pixel and 0x20 puts the first row at the top.
    // The high size bytes stay 0, so the size must be below 256.
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(size), out[14] = char(size);
    out[16] = 32, out[17] = 0x20;
    out += std::string(size_t(size) * size * 4, char(value));
    return out;
}

class CubeMap : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        RecordUploads(Rec());
    }
};

TEST_F(CubeMap, FacesStackWithFaceThreeAtRow192) {
    StartHardware();
    CZuImage faces[kZuCubeFaces];
    MakeFaces(faces);
    // The texture's name is the file name without its directory and without both endings, so
    // "sky.cube.txt" gives "sky".
    CZuTexture* t = ZuGxBuildCubeTexture(faces, "rom://data/env/sky.cube.txt");
    EXPECT_EQ(t->NameHash(), ZuStringHash("sky"));
    EXPECT_TRUE(t->flags & kTexCubeMap);
    ASSERT_EQ(t->image.width, 64);
    ASSERT_EQ(t->image.height, 384);
    // Face k covers rows 64 * k to 64 * k + 63. Row 191 is the last of face 2 and row 192 the
    // first of face 3; the value is one more than the face number.
    EXPECT_EQ(t->image.GetTexelValue(0, 191), 0x03030303u);
    EXPECT_EQ(t->image.GetTexelValue(63, 192), 0x04040404u);
    EXPECT_EQ(t->image.GetTexelValue(5, 383), 0x06060606u);
    delete t;
}

TEST_F(CubeMap, DifferingFaceStaysBlankAndIsReported) {
    StartHardware();
    CZuImage faces[kZuCubeFaces];
    MakeFaces(faces);
    Fill(faces[2], 32, 0x77);
    // An empty face is left blank without an error, while one of another size is reported by name.
    // Neither stops the texture from being built.
    faces[4].FreeBuffers();  // a face that did not load
    CZuTexture* t = ZuGxBuildCubeTexture(faces, "a\\b\\odd");
    EXPECT_EQ(t->NameHash(), ZuStringHash("odd"));
    EXPECT_TRUE(ErrorSeen("face positiveY differs"));
    EXPECT_FALSE(ErrorSeen("positiveZ"));
    // Face 2 starts at row 2 * 64 = 128 and face 4 at row 256. Face 3 between them must keep its
    // own rows.
    EXPECT_EQ(t->image.GetTexelValue(0, 128), 0u);
    EXPECT_EQ(t->image.GetTexelValue(40, 191), 0u);
    EXPECT_EQ(t->image.GetTexelValue(0, 256), 0u);
    EXPECT_EQ(t->image.GetTexelValue(0, 192), 0x04040404u);
    delete t;
}

TEST_F(CubeMap, DefinitionFindsRelativeFacesBesideItself) {
    StartHardware();
    ZuResManagerInit();
    const char* names[] = {"px", "nx", "py", "ny", "pz", "nz"};
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) Put(base_ / "rom" / "data" / "env" / (std::string(names[k]) + ".tga"), Tga(8, uint8_t(k + 1)));
    // One face gives its full path and the others only a file name, which is looked up in the
    // directory of parser.path.
    std::string text = "positiveX \"px.tga\" negativeX \"rom://data/env/nx.tga\" positiveY \"py.tga\" "
                       "negativeY \"ny.tga\" positiveZ \"pz.tga\" negativeZ \"nz.tga\"";
    CZuResGroup group;
    // The finished texture goes into the manager's current group, so one must be set before
    // parsing. It is cleared again afterwards because the group is local to this test.
    ZuResManager()->current = &group;
    CZuTextParser parser;
    parser.path = "rom://data/env/sky.cube.txt";
    parser.PushMemory(text.c_str());
    auto* cube = static_cast<CZuGxCubeMap*>(ZuClassFactoryCreateByName("CZuGxCubeMap"));
    ASSERT_NE(cube, nullptr);
    cube->ParseOpen(&parser);
    char name[64];
    // ReadString leaves the name empty at the end of the text, which ends the loop. ParseAttribute
    // reads the value that follows each name.
    for (parser.ReadString(name, sizeof name); name[0]; parser.ReadString(name, sizeof name))
        EXPECT_TRUE(cube->ParseAttribute(&parser, name)) << name;
    cube->ParseClose(&parser);  // deletes the cube map object
    ZuResManager()->current = nullptr;
    auto* t = static_cast<CZuTexture*>(group.GetResNamed("sky", "CZuTexture", 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->image.height, 48);
    // Row 8 * k + 4 lies in the middle of face k, so stacking in another order would show.
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) EXPECT_EQ(t->image.GetTexelValue(3, 8 * k + 4), 0x01010101u * (k + 1)) << k;
    ZuResManagerTerminate();
}

// The resource manager reads the definition file itself; a broken text says so.
TEST_F(CubeMap, TheResourceManagerReadsADefinitionFile) {
    StartHardware();
    ZuResManagerInit();
    const char* names[] = {"px", "nx", "py", "ny", "pz", "nz"};
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) Put(base_ / "rom" / "data" / "env" / (std::string(names[k]) + ".tga"), Tga(8, uint8_t(k + 1)));
    // The unknown "colour" is reported but does not fail the load: LoadText still returns true and
    // the texture is complete.
    Put(base_ / "rom" / "data" / "env" / "sky.cube.txt",
        "CZuGxCubeMap {\n  positiveX \"px.tga\"\n  negativeX \"nx.tga\"\n  positiveY \"py.tga\"\n"
        "  negativeY \"ny.tga\"\n  positiveZ \"pz.tga\"\n  negativeZ \"nz.tga\"\n  colour 7\n}\n");
    Put(base_ / "rom" / "data" / "env" / "cut.cube.txt", "CZuGxCubeMap {\n  positiveX \"px.tga\"\n");
    Put(base_ / "rom" / "data" / "env" / "odd.txt", "CZuNoSuchClass {\n}\n");
    CZuResGroup group;
    EXPECT_FALSE(ZuResManager()->LoadText("rom://data/env/sky.cube.txt", nullptr)) << "no group to read into";
    EXPECT_TRUE(ZuResManager()->LoadText("rom://data/env/sky.cube.txt", &group));
    EXPECT_TRUE(ErrorSeen("attribute not known 'colour'"));
    EXPECT_EQ(ZuResManager()->current, nullptr) << "the current group comes back";
    auto* t = static_cast<CZuTexture*>(group.GetResNamed("sky", "CZuTexture", 0));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->flags & kTexCubeMap);
    ASSERT_EQ(t->image.height, 48);
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) EXPECT_EQ(t->image.GetTexelValue(3, 8 * k + 4), 0x01010101u * (k + 1)) << k;
    // False does not mean that nothing was made: the text ends early, yet a texture named "cut" is
    // in the group.
    EXPECT_FALSE(ZuResManager()->LoadText("rom://data/env/cut.cube.txt", &group));
    EXPECT_TRUE(ErrorSeen("the text ends inside"));
    EXPECT_NE(group.GetResNamed("cut", "CZuTexture", 0), nullptr) << "built from what the faces hold";
    EXPECT_FALSE(ZuResManager()->LoadText("rom://data/env/odd.txt", &group));
    EXPECT_TRUE(ErrorSeen("no class 'CZuNoSuchClass'"));
    EXPECT_FALSE(ZuResManager()->LoadText("rom://data/env/none.txt", &group));
    ZuResManagerTerminate();
}

TEST_F(CubeMap, UploadsSixFacesOnGlEs2AndOneTextureOnGlEs1) {
    StartHardware();
    for (int32_t kind : {3, 2}) {
        SCOPED_TRACE(kind);
        Uploads().clear();
        // The kind is changed on the running context, so one start serves both uploads.
        g_zuGx->backEndKind = kind;
        CZuImage faces[kZuCubeFaces];
        MakeFaces(faces);
        CZuTexture* t = ZuGxBuildCubeTexture(faces, "sky");
        t->Upload();
        EXPECT_TRUE(t->flags & kTexClamp);
        if (kind == 3) {
            // Six uploads in all, so each face goes as a single level without a mip chain.
            ASSERT_EQ(Uploads().size(), 6u);
            for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
                EXPECT_EQ(Uploads()[k].target, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + k));
                EXPECT_EQ(Uploads()[k].h, 64);
            }
            EXPECT_TRUE(t->flags & kTexCubeMap);
        } else {
            ASSERT_FALSE(Uploads().empty());  // level 0 and its mip chain
            EXPECT_EQ(Uploads()[0].level, 0);
            EXPECT_EQ(Uploads()[0].target, GLenum(GL_TEXTURE_2D));
            EXPECT_EQ(Uploads()[0].w, 64);
            EXPECT_EQ(Uploads()[0].h, 512);  // GL ES 1 takes power-of-two sizes only
            // The flag is cleared because the six faces are now one plain 2D texture.
            EXPECT_FALSE(t->flags & kTexCubeMap);
        }
        EXPECT_NE(t->hwFormat, 0);
        delete t;
    }
    // The context was made for GL ES 2: its end must undo what GL ES 2 set up.
    g_zuGx->backEndKind = 3;
}

TEST_F(CubeMap, CompressedFacesAreSixBlocksWalkedInsideTheData) {
    Rec().FakeContext(0x200, "OpenGL ES 2.0 fake", "GL_EXT_texture_compression_s3tc");
    Rec().AnswerSurface(640, 480);
    ZuGxInit();
    CZuImage faces[kZuCubeFaces];
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        ctexwrite::Header h;
        h.format = DXT1;
        h.glFormat = ctexwrite::kGlDxt1Rgb;
        h.width = h.height = 4;
        // Red steps by 40, from 0 to 200, so each face's data is different and a swapped face
        // would be noticed.
        AttachBlock(faces[k], ctexwrite::Write(h, {ctexwrite::Dxt1Block({uint8_t(40 * k), 0, 0})}));
    }
    CZuTexture* t = ZuGxBuildCubeTexture(faces, "dxt");
    t->Upload();
    ASSERT_EQ(Uploads().size(), 6u);
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        EXPECT_TRUE(Uploads()[k].compressed);
        EXPECT_EQ(Uploads()[k].target, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + k));
        EXPECT_EQ(Uploads()[k].data, ctexwrite::Dxt1Block({uint8_t(40 * k), 0, 0}));
    }
    delete t;

    // Face 2's size field pointing past the data: faces 0 and 1 go, the rest are refused.
    Uploads().clear();
    // Building does not use up the faces: the same six serve for this texture and for the one
    // after the restart.
    t = ZuGxBuildCubeTexture(faces, "dxt");
    auto* data = static_cast<uint8_t*>(t->image.texels);
    uint32_t block = 72 + 8;
    // The data starts with 72 bytes and then has one 80-byte block for each face, so face 2 begins
    // at 72 + 160 = 232. Byte 5 is the second byte of its second 32-bit word; read low byte first,
    // 0x7f there is worth 32512, far more than the data holds.
    data[72 + 2 * block + 5] = 0x7f;
    t->Upload();
    EXPECT_EQ(Uploads().size(), 2u);
    // Two faces did reach GL, but a cube map with faces missing counts as a failed upload.
    EXPECT_EQ(t->hwFormat, 0);
    delete t;

    // Without the family each face shows the checks on its own target.
    ZuGxTerminate();
    Uploads().clear();
    Rec().FakeContext(0x200, "OpenGL ES 2.0 fake", "");
    ZuGxInit();
    t = ZuGxBuildCubeTexture(faces, "dxt");
    t->Upload();
    // Each face gets the two placeholder levels, 2 x 2 and 1 x 1, which makes 12 uploads. Uploads
    // 0 and 1 go to the first face, 2 and 3 to the next, hence i / 2.
    ASSERT_EQ(Uploads().size(), 12u);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(Uploads()[i].target, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i / 2));
    delete t;
}

}  // namespace
}  // namespace zu::test
