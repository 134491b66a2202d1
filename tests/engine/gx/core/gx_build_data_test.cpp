// Texture build data: the stored form at its versions, the page textures and materials made
// at load, source textures tiled into their parts, part rectangles, baked pages composed by
// the group writer, and corrupt records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/core/gx_build_data.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "tests/engine/gx/core/gx_atlas_fixture.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tests/engine/gx/core/gx_upload_recorder.h"
#include "tools/groupbin/atlas.h"
#include "tools/groupbin/group_writer.h"

namespace zu::test {
namespace {

struct SubImageCall {
    GLint level, x, y;
    GLsizei w, h;
    std::vector<uint8_t> data;
};

std::vector<SubImageCall>& SubImages() {
    static std::vector<SubImageCall> calls;
    return calls;
}

// The texels are copied because the caller's buffer need only last for the call. Types other than
// GL_UNSIGNED_BYTE are taken as packed 16-bit, and rows as tightly packed: a 30 x 30 RGB_565 tile
// is 2 x 30 x 30 = 1800 bytes.
void RecordSubImage(GLenum, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                    const void* texels) {
    size_t bytes = type != GL_UNSIGNED_BYTE ? 2 : format == GL_RGB ? 3 : 4;
    const auto* p = static_cast<const uint8_t*>(texels);
    SubImages().push_back({level, x, y, w, h, std::vector<uint8_t>(p, p + bytes * size_t(w) * size_t(h))});
}

// The pitch is in bytes and the low byte comes first, so the bytes 0x00 0xf8 read as 0xf800.
uint16_t At(const std::vector<uint8_t>& texels, uint32_t pitch, uint32_t x, uint32_t y) {
    return uint16_t(texels[y * pitch + 2 * x] | texels[y * pitch + 2 * x + 1] << 8);
}

// Builds the names given to page textures and page materials. The group's name hash goes in as
// hexadecimal and the batch and page indices as decimal, so all three arguments must match the
// format's conversions.
std::string Name(const char* format, uint32_t group, uint32_t batch, uint32_t page) {
    char name[64];
    std::snprintf(name, sizeof(name), format, group, batch, page);
    return name;
}

class BuildData : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        if (Hardware()) StartHardware();
        else StartSoftware();
        RecordUploads(Rec());
        SubImages().clear();
        // This has to be in place before a group is loaded, since the sources are tiled into their
        // pages during the load.
        Rec().Answer(kApi_glTexSubImage2D, &RecordSubImage);
        ZuResManagerInit();
    }
    // The resource manager goes first, while the graphics layer started in SetUp is still there.
    void TearDown() override {
        ZuResManagerTerminate();
        GxTest::TearDown();
    }
    groupbin::Group Parse(const std::string& text, bool gradient = false) { return ParseAtlas(text, gradient); }
    CZuResGroup* Load(const groupbin::Group& g) { return LoadAtlas(base_, g); }
    // Page names are built from this hash, so the group texts in these tests must name their group
    // "atlasgrp".
    static uint32_t GroupHash() { return ZuStringHash("atlasgrp"); }
    // SetUp picks the back end through this. The virtual call reaches the derived class because
    // SetUp runs after the fixture is fully constructed.
    virtual bool Hardware() const { return true; }
};

class BuildDataSoftware : public BuildData {
protected:
    bool Hardware() const override { return false; }
};

TEST_F(BuildData, StoredFormRoundTripsAtItsVersions) {
    // These are 3.5.255 and 3.7.2, one on each side of 3.6.0 (0x30600), from which a batch stores
    // its materials.
    for (uint32_t version : {0x305ffu, 0x30702u}) {
        SCOPED_TRACE(version);
        char line[32];
        std::snprintf(line, sizeof(line), "version %u.%u.%u\n", version >> 16, (version >> 8) & 0xff, version & 0xff);
        groupbin::Group g = Parse(line + std::string(kAtlasText));
        CZuResGroup* group = Load(g);
        ASSERT_NE(group, nullptr) << ZuResLastLoadError();
        CZuResGroupBuildData* data = group->buildData;
        ASSERT_NE(data, nullptr);
        // The text has no "atlas scale" line, so this is the default, which stands for a scale of
        // one.
        EXPECT_EQ(data->scale[0], 4096);
        ASSERT_EQ(data->kept.size(), 1u);
        EXPECT_EQ(data->kept[0], ZuStringHash("b"));
        ASSERT_EQ(data->batches.size(), 1u);
        const ZuGxBuildBatch& b = data->batches[0];
        EXPECT_EQ(b.materials.size(), version < 0x30600 ? 0u : 1u);
        EXPECT_EQ(b.pageFlags, 0u);
        EXPECT_EQ(b.border, 2u);
        ASSERT_EQ(b.pages.size(), 1u);
        EXPECT_EQ(b.pages[0].size[0], 512);
        ASSERT_EQ(b.pages[0].parts.size(), 2u);
        const ZuGxBuildPart& a = b.pages[0].parts[0];
        EXPECT_EQ(a.source, ZuStringHash("a"));
        // A part includes its border on both sides: 30 + 2 x 2 = 34. Part "b" follows to the right
        // at x 34, with 16 + 4 = 20 by 8 + 4 = 12.
        EXPECT_EQ(std::vector<int16_t>(a.rect, a.rect + 4), (std::vector<int16_t>{0, 0, 34, 34}));
        const ZuGxBuildPart& bp = b.pages[0].parts[1];
        EXPECT_EQ(std::vector<int16_t>(bp.rect, bp.rect + 4), (std::vector<int16_t>{34, 0, 20, 12}));
        EXPECT_EQ(bp.border, 2u);
        EXPECT_FALSE(bp.baked);
        // The name hash of the page's first material is expected at both versions, even at
        // 3.5.255, where the batch holds no materials.
        EXPECT_EQ(bp.firstMaterial, ZuStringHash(Name("G%xB%uP%uM0", GroupHash(), 0, 0).c_str()));

        ZuFileSetWriteFolder(nullptr);  // the build style's folder is for groups
        BeginWrite(version);
        ZuGxBuildDataSerialise(data);
        std::string written = EndWrite();
        std::string why;
        groupbin::Bytes expected = groupbin::AtlasBytes(*g.atlas, version, g.name, &why);
        // The engine's serialiser must give the group writer's bytes exactly, so a field added to
        // one side only, or in another order, fails here. The data has been through a load by now,
        // so what the load creates must not leak into the stored form.
        EXPECT_EQ(written, std::string(expected.begin(), expected.end())) << why;
        // The next version loads a group of the same name from the same path, so this one has to
        // go first.
        ZuResManager()->DestroyGroup(group);
    }
}

TEST_F(BuildData, PagesAndPageMaterialsJoinTheGroup) {
    CZuResGroup* group = Load(Parse(kAtlasText));
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    std::string page = Name("G%xB%uP%u", GroupHash(), 0, 0);
    auto* t = static_cast<CZuTexture*>(group->GetResNamed(page.c_str(), "CZuTexture", 0));
    auto* m = static_cast<CZuMaterial*>(group->GetResNamed((page + "M0").c_str(), "CZuMaterial", 0));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(t->image.width, 512);
    EXPECT_EQ(t->image.format, RGB_565);
    EXPECT_TRUE(t->IsUploaded());
    // 4096 x 4096 / 512: negative in a signed 16-bit field.
    EXPECT_EQ(t->uvScale[0], 32768);
    EXPECT_EQ(m->textures[0], t);
    EXPECT_TRUE(m->flags & kMatStage0Direct);
    // The colour and the blend mode come from the "batchmaterial" line, not from "panel", whose
    // diffuse is 0xff102030.
    EXPECT_EQ(m->diffuse, 0xff8080ffu);
    EXPECT_EQ(m->GetAlphaBlend(), 1u);
    EXPECT_FALSE(group->flags & CZuResGroup::kBuildPending);
    ZuResManager()->DestroyGroup(group);
}

TEST_F(BuildData, SourceTilesInsideTheBorderTexelForTexel) {
    CZuResGroup* group = Load(Parse(kAtlasText, true));
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    // One call for each part, in the order of the parts.
    ASSERT_EQ(SubImages().size(), 2u);
    const SubImageCall& a = SubImages()[0];
    EXPECT_EQ(a.level, 0);
    // The part starts at (0, 0) and the source goes inside its border, hence (2, 2).
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(a.y, 2);
    ASSERT_EQ(a.w, 30);
    ASSERT_EQ(a.h, 30);
    groupbin::TextureRecord g = AtlasGradient(30, 30);
    EXPECT_EQ(a.data, g.image.texels);
    const SubImageCall& b = SubImages()[1];
    // Part "b" starts at (34, 0), so inside the border its texels start at (36, 2).
    EXPECT_EQ(std::vector<GLint>({b.x, b.y, b.w, b.h}), (std::vector<GLint>{36, 2, 16, 8}));
    // The page storage goes up at once, the kept source and "other" at their first draws; "a"
    // stays in its part only.
    for (uint32_t l = 0; l < group->lists.Size(); ++l)
        for (uint32_t i = 0; i < group->lists[l].resources.Size(); ++i)
            if (auto* t = dynamic_cast<CZuTexture*>(group->lists[l].Res(i))) ZuGxGLCompleteUpload(t);
    // Only level 0 is collected, giving one entry for each texture with storage of its own. A 30 x
    // 30 entry would mean that "a" had been uploaded a second time outside the page.
    std::vector<std::pair<GLsizei, GLsizei>> sizes;
    for (const UploadCall& c : Uploads())
        if (c.level == 0) sizes.push_back({c.w, c.h});
    EXPECT_EQ(sizes, (std::vector<std::pair<GLsizei, GLsizei>>{{512, 512}, {16, 8}, {4, 4}}));
    auto* source = static_cast<CZuTexture*>(group->GetResNamed("a", "CZuTexture", 0));
    ASSERT_NE(source, nullptr);
    // The source counts as uploaded although it has no storage of its own, so a later draw does
    // not try to upload texels that are already released.
    EXPECT_TRUE(source->IsUploaded());
    EXPECT_EQ(source->image.texels, nullptr);
    ZuResManager()->DestroyGroup(group);
}

TEST_F(BuildData, PartTooSmallForATileStopsTheUpload) {
    CZuResGroup* group = Load(Parse("group atlasgrp\n"
                                    "texture a format RGB_565 width 30 height 30\n"
                                    "batch flags 0x8 border 2\n"
                                    "page\n"
                                    "part a size 20 20\n"));
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    // The part is 20 x 20 with a border of 2, which leaves 16 x 16 inside, too little for the 30 x
    // 30 source. The load itself still succeeds.
    EXPECT_TRUE(SubImages().empty());
    ASSERT_EQ(Uploads().size(), 1u);  // the page only
    ZuResManager()->DestroyGroup(group);
}

TEST_F(BuildData, PageUVScaleStaysUnsigned) {
    struct Case {
        uint32_t scale;
        int32_t size;
        uint16_t expected;
    };
    // The result is scale x 4096 / size, held at 0xffff: 4096 x 4096 / 1024 = 16384, while a size
    // of 256 would give 65536, one more than 16 bits hold. A size of 0 gives the limit too,
    // instead of a division by zero.
    const Case cases[] = {{4096, 1024, 16384}, {4096, 512, 32768}, {4096, 256, 0xffff},
                          {4096, 64, 0xffff},  {2048, 256, 32768}, {4096, 0, 0xffff}};
    for (const Case& c : cases) EXPECT_EQ(ZuGxBuildDataUVScale(c.scale, c.size), c.expected) << c.size;

    // The texture's stored scale reads back as written.
    CZuTexture t;
    // Above 32767, so a signed 16-bit field would give it back as a negative number.
    t.uvScale[0] = 40000;
    t.flags |= kTexNoImage;
    t.flags &= ~kTexUploadOnLoad;
    ZuFileSetWriteFolder(nullptr);
    BeginWrite(0);
    t.Serialise();
    std::string bytes = EndWrite();
    CZuTexture back;
    BeginRead(bytes, 0);
    back.Serialise();
    ZuSerialiseClose();
    EXPECT_EQ(back.uvScale[0], 40000);
}

TEST_F(BuildData, FindPartGivesThePageMaterialAndTheRectangle) {
    struct Case {
        const char* scale;
        ZuResPartRect rect;
    };
    // The rectangle leaves out the border and is scaled by 4096 / scale. At 2048 the factor is 2,
    // so (2, 2, 30, 30) becomes (4, 4, 60, 60).
    const Case cases[] = {{"atlas scale 4096 4096\n", {2, 2, 30, 30}}, {"atlas scale 2048 2048\n", {4, 4, 60, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CZuResGroup* group = Load(Parse(c.scale + std::string(kAtlasText)));
        ASSERT_NE(group, nullptr) << ZuResLastLoadError();
        auto* panel = static_cast<CZuMaterial*>(group->GetResNamed("panel", "CZuMaterial", 0));
        auto* plain = static_cast<CZuMaterial*>(group->GetResNamed("plain", "CZuMaterial", 0));
        ASSERT_NE(panel, nullptr);
        ZuResPartRect r = {};
        CZuResource* page = ZuResManager()->FindBuildDataForMaterial(panel, &r);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->NameHash(), ZuStringHash(Name("G%xB%uP%uM0", GroupHash(), 0, 0).c_str()));
        EXPECT_EQ(std::vector<int32_t>({r.x, r.y, r.width, r.height}),
                  std::vector<int32_t>({c.rect.x, c.rect.y, c.rect.width, c.rect.height}));
        // The texture of "plain" has no part on a page, so there is nothing to stand in for the
        // material.
        EXPECT_EQ(ZuResManager()->FindBuildDataForMaterial(plain, &r), nullptr);
        ZuResManager()->DestroyGroup(group);
    }
}

// Without GL the sources go into the page's texels in its texture page.
TEST_F(BuildDataSoftware, SourcesTileTheirPartsOfThePageInItsTexturePage) {
    CZuResGroup* group = Load(Parse(kAtlasText, true));
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    EXPECT_TRUE(SubImages().empty());
    auto* page = static_cast<CZuTexture*>(group->GetResNamed(Name("G%xB%uP%u", GroupHash(), 0, 0).c_str(), "CZuTexture", 0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ZuGxSwHasStorage(page));
    EXPECT_EQ(page->swFormat, RGB_565);
    const ZuGxTPagePlacement& p = static_cast<ZuGxSwTexture*>(page->swObject)->placement;
    EXPECT_EQ(std::vector<int32_t>({p.width, p.height, p.levels}), (std::vector<int32_t>{512, 512, 1}));
    // The read returns a new array that the caller owns, hence the array form of unique_ptr.
    std::unique_ptr<uint16_t[]> texels(ZuGxTPageReadTexels(p));
    ASSERT_NE(texels, nullptr);
    auto at = [&](uint32_t x, uint32_t y) { return texels[size_t(y) * p.width + x]; };
    // The offset of 2 is the border. The last texel, (29, 29) of the source, lies at (31, 31) of
    // the page and holds 29 + 64 x 29 = 1885.
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 30; ++x) ASSERT_EQ(at(x + 2, y + 2), x + 64 * y) << x << "," << y;
    EXPECT_EQ(at(36, 2), 0xf800) << "b, beside a";
    EXPECT_EQ(at(1, 1), 0) << "the border stays as made";
    // "a" lives in its part only; the kept "b" is placed as itself too.
    for (const auto& [name, own] : {std::pair{"a", false}, {"b", true}}) {
        auto* t = static_cast<CZuTexture*>(group->GetResNamed(name, "CZuTexture", 0));
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->IsUploaded()) << name;
        EXPECT_EQ(ZuGxSwHasStorage(t), own) << name;
    }
    auto* panel = static_cast<CZuMaterial*>(group->GetResNamed("panel", "CZuMaterial", 0));
    ZuResPartRect r = {};
    EXPECT_NE(ZuResManager()->FindBuildDataForMaterial(panel, &r), nullptr);
    ZuResManager()->DestroyGroup(group);
}

// A page that finds no room in the texture pages holds nothing: its sources stay textures of
// their own and their materials keep them.
class BuildDataSoftwareOnePage : public BuildDataSoftware {
protected:
    // With a single texture page, the 512 x 512 atlas page cannot be placed.
    std::string Gx() const override { return "NumTPages = 1\n"; }
};

TEST_F(BuildDataSoftwareOnePage, APageWithoutRoomDoesNotStandForMaterials) {
    CZuResGroup* group = Load(Parse(kAtlasText, true));
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    auto* page = static_cast<CZuTexture*>(group->GetResNamed(Name("G%xB%uP%u", GroupHash(), 0, 0).c_str(), "CZuTexture", 0));
    ASSERT_NE(page, nullptr);
    // The page texture is still made and can be found by name, so its presence alone does not show
    // that it holds texels.
    EXPECT_FALSE(ZuGxSwHasStorage(page));
    auto* panel = static_cast<CZuMaterial*>(group->GetResNamed("panel", "CZuMaterial", 0));
    ASSERT_NE(panel, nullptr);
    ZuResPartRect r = {};
    // The lookup has to come back empty here, or "panel" would be drawn from a page without
    // texels.
    EXPECT_EQ(ZuResManager()->FindBuildDataForMaterial(panel, &r), nullptr);
    auto* a = static_cast<CZuTexture*>(group->GetResNamed("a", "CZuTexture", 0));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(ZuGxSwHasStorage(a)) << "placed as itself";
    ZuResManager()->DestroyGroup(group);
}

TEST_F(BuildData, BakedPageRepeatsItsEdgesIntoTheBorder) {
    groupbin::Atlas atlas;
    groupbin::AtlasBatch batch;
    batch.flags = 0x8;
    batch.border = 2;
    batch.baked = true;
    batch.pages.resize(1);
    batch.pages[0].parts.push_back({"a"});
    batch.pages[0].parts.push_back({"red"});
    atlas.batches.push_back(batch);
    groupbin::TextureRecord red;
    // A 4 x 4 texture of four bytes a texel, so the pitch is 16. The loop below fills it with
    // opaque red.
    red.image = {14, 0, 4, 4, 16, {}, {}};
    for (int i = 0; i < 16; ++i) red.image.texels.insert(red.image.texels.end(), {255, 0, 0, 255});
    std::map<std::string, groupbin::TextureRecord> textures = {{"a", AtlasGradient(30, 30)}, {"red", red}};
    // Lays out the parts and composes the page in place. It returns the error text, which is empty
    // on success.
    ASSERT_EQ(groupbin::FinishAtlas(atlas, textures), "");
    const groupbin::ImageRecord& page = atlas.batches[0].pages[0].texture.image;
    ASSERT_EQ(page.width, 512);
    const groupbin::AtlasPart& p = atlas.batches[0].pages[0].parts[0];
    EXPECT_EQ(std::vector<int32_t>({p.x, p.y, p.width, p.height}), (std::vector<int32_t>{0, 0, 34, 34}));
    // Maps a page coordinate within the part to the source's: 0 and 1 give 0, 2 to 31 give 0 to
    // 29, and 32 and 33 give 29. The border thus repeats the nearest edge texel, and its corners
    // the corner texel.
    auto clamp = [](int32_t v) { return uint16_t(v < 2 ? 0 : v > 31 ? 29 : v - 2); };
    for (int32_t y = 0; y < 34; ++y)
        for (int32_t x = 0; x < 34; ++x)
            ASSERT_EQ(At(page.texels, page.pitch, x, y), clamp(x) + 64 * clamp(y)) << x << "," << y;
    // ABGR_8888 goes into the 16-bit page as RGB_565.
    EXPECT_EQ(At(page.texels, page.pitch, 36, 2), 0xf800);
    EXPECT_EQ(At(page.texels, page.pitch, 34, 0), 0xf800);
    // The red part is 4 + 2 x 2 = 8 wide and covers x 34 to 41, so 42 is the first column past it
    // and stays 0.
    EXPECT_EQ(At(page.texels, page.pitch, 42, 0), 0);
    // The source is no longer stored and uploads on load.
    EXPECT_EQ(textures["a"].flags & 0x2000004u, 0x2000004u);

    groupbin::Group g = Parse("group atlasgrp\n"
                              "texture a format RGB_565 width 30 height 30 fill 7\n"
                              "batch flags 0x8 border 2 baked\n"
                              "batchmaterial pagemat\n"
                              "page\n"
                              "part a\n");
    CZuResGroup* group = Load(g);
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    const ZuGxBuildPage& loaded = group->buildData->batches[0].pages[0];
    ASSERT_NE(loaded.texture, nullptr);
    EXPECT_TRUE(loaded.parts[0].baked);
    EXPECT_EQ(loaded.texture->NameHash(), ZuStringHash(Name("G%xB%uP%u", GroupHash(), 0, 0).c_str()));
    // The page arrives with its texels already composed, so no source is tiled at load.
    EXPECT_TRUE(SubImages().empty());
    auto* m = static_cast<CZuMaterial*>(
        group->GetResNamed(Name("G%xB%uP%uM0", GroupHash(), 0, 0).c_str(), "CZuMaterial", 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->textures[0], loaded.texture);
    ZuResManager()->DestroyGroup(group);
}

TEST_F(BuildData, CorruptRecordsFailTheLoad) {
    // Offsets into the record at 3.5.255: scale 0, kept count 4, batches 8, flags 12,
    // border 16, pages 20, page size 24, parts 28.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        size_t bytes;
    };
    // The huge counts also catch size checks that overflow: 0x40000000 hashes of four bytes come
    // to 2^32 bytes, which a 32-bit product would wrap to 0.
    const Case cases[] = {
        {"scale 0", 0, 0, 2},
        {"kept count past the block", 4, 0x40000000, 4},
        {"batch count past the block", 8, 0x10000000, 4},
        {"page count past the block", 20, 0xffffffff, 4},
        {"page width 0", 24, 0, 2},
        {"negative page height", 26, 0x8000, 2},
        {"part count past the block", 28, 0x20000000, 4},
    };
    groupbin::Group g = Parse("version 3.5.255\n"
                              "group atlasgrp\n"
                              "texture a format RGB_565 width 30 height 30\n"
                              "batch flags 0x8\n"
                              "page\n"
                              "part a\n");
    std::string error;
    groupbin::Bytes good = groupbin::WriteGroup(g, &error);
    // The record starts 27 bytes into the file: 4 + 2 + 8, then the eight letters of the group's
    // name with their terminator, then 4 more. The offsets in the cases count from here, so a
    // change to what precedes the record must be matched in this sum.
    size_t start = 4 + 2 + 8 + std::strlen("atlasgrp") + 1 + 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groupbin::Bytes bytes = good;
        // Values are patched in low byte first. The height 0x8000 becomes 00 80, which reads as
        // -32768 in a signed 16-bit field.
        for (size_t i = 0; i < c.bytes; ++i) bytes[start + c.at + i] = uint8_t(c.value >> (8 * i));
        Put(base_ / "rom" / "bad.bin", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(ZuResManager()->LoadGroup("bad", false), nullptr);
        // The message has to name the build data, so that a load failing for some other reason
        // does not pass as a caught record.
        EXPECT_NE(std::string(ZuResLastLoadError()).find("build data"), std::string::npos) << ZuResLastLoadError();
        // A failed load must not leave a half-made group registered with the manager.
        EXPECT_EQ(ZuResManager()->GetNumGroups(), 0u);
    }
    // Cut inside the record: the members block claims what the file no longer holds.
    groupbin::Bytes cut(good.begin(), good.begin() + long(start + 20));
    // The cut falls 20 bytes into the record, just before the page count, so the reader runs out
    // of data in the middle of a batch.
    Put(base_ / "rom" / "bad.bin", std::string(cut.begin(), cut.end()));
    EXPECT_EQ(ZuResManager()->LoadGroup("bad", false), nullptr);
}

}  // namespace
}  // namespace zu::test
