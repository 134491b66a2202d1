// Materials: defaults, the stored form at each version, the short form, frame materials and
// making a material current.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tools/groupbin/gx_records.h"

namespace zu::test {
namespace {

// Checks materials mainly against bytes built by the groupbin encoder, so the engine's reader and
// writer are not merely compared with each other. Record makes the expected bytes, while the
// fixture's Write and Read pass a material through a file at a chosen version. After a bare read
// the texture and technique fields hold 32-bit name hashes in place of pointers, which HashOf
// extracts for comparison. Tests that read such references clear them or put a real object there
// before the material is destroyed or written. The remaining tests cover frame copies, the current
// material and a whole group load.
uint32_t HashOf(const void* field) { return uint32_t(reinterpret_cast<uintptr_t>(field)); }

// The name hash takes the first four bytes and the versioned fields follow, so byte 4 of a record
// is the byte that tells the short form from the full one.
std::string Record(const groupbin::MaterialRecord& m, uint32_t version) {
    groupbin::Bytes out;
    groupbin::PutU32(out, groupbin::Hash("mat"));
    groupbin::Bytes fields = groupbin::MaterialBytes(m, version);
    out.insert(out.end(), fields.begin(), fields.end());
    return std::string(out.begin(), out.end());
}

class Material : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        StartSoftware();
    }
    // Version 0 writes the current layout. The bytes come back from the closed file, so they are
    // exactly what a later load would see.
    std::string Write(CZuMaterial& m, uint32_t version = 0) {
        BeginWrite(version);
        m.Serialise();
        return EndWrite();
    }
    // Reads one record; false when the reader failed or left bytes over.
    bool Read(CZuMaterial& m, const std::string& bytes, uint32_t version) {
        BeginRead(bytes, version);
        m.Serialise();
        // Taken before the close, while the failure flag and position still belong to this stream.
        // Comparing the position with the size catches a reader that stops early at a version gate
        // without reporting an error.
        bool ok = !ZuSerialiseFailed() && ZuSerialiseTell() == int64_t(bytes.size());
        ZuSerialiseClose();
        return ok;
    }
};

TEST_F(Material, NewMaterialsStartAsTheContextDefault) {
    CZuMaterial m;
    EXPECT_EQ(m.GetAlphaBlend(), 5u);
    EXPECT_EQ(m.flags & 0x3, 0u);
    EXPECT_EQ(m.emissive, 0u);
    EXPECT_EQ(m.ambient, 0xffffffffu);
    EXPECT_EQ(m.diffuse, 0xffffffffu);
    // 10 in the top byte and a black colour: 0x0a000000. Older stored versions without a specular
    // field are expected to give this same value.
    EXPECT_EQ(m.specular, 10u << 24);
    EXPECT_EQ(m.GetCullMode(), 1);
    m.SetCullMode(0);
    EXPECT_EQ(m.GetCullMode(), 0);
    m.SetCullMode(2);
    EXPECT_EQ(m.GetCullMode(), 2);
    // The built-in constructor starts from other colours than the context default: grey ambient
    // and an opaque black emissive.
    CZuMaterial builtIn{CZuMaterial::BuiltIn{}};
    EXPECT_EQ(builtIn.ambient, 0xff808080u);
    EXPECT_EQ(builtIn.emissive, 0xff000000u);
}

TEST_F(Material, StoredFormAtEachVersionGate) {
    groupbin::MaterialRecord r;
    r.flags = 0x100;  // ALPHA_BLEND 0
    r.zOffsetSw = -3, r.zOffsetHw = 7;
    r.emissive = 0x11223344, r.ambient = 0x55667788, r.diffuse = 0x99aabbcc, r.specular = 0x20102030;
    r.textures[0] = "t0", r.textures[1] = "t1", r.textures[2] = "t2", r.textures[3] = "t3";
    r.anim = true;
    const uint8_t anim[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(r.animBytes, anim, 6);
    r.alphaRef = 99;
    r.technique = "tech";
    // Each row states what survives at one version. At 0x30405 the blend mode, hardware offset and
    // specular read as 5, 0 and the default, whatever the record asked for. By 0x30409 the first
    // two come from the file, by 0x30600 stages 2 and 3 and the technique do too, and by 0x30603
    // so does specular. The last row must agree with the newest numbered one.
    struct Case {
        uint32_t version, alphaBlend;
        int16_t zHw;
        uint32_t specular;
        bool fourStages, technique;
    } cases[] = {
        {0x30405, 5, 0, 10u << 24, false, false},
        {0x30409, 0, 7, 10u << 24, false, false},
        {0x30600, 0, 7, 10u << 24, true, true},
        {0x30603, 0, 7, 0x20102030, true, true},
        {0, 0, 7, 0x20102030, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CZuMaterial m;
        // The encoder needs a real number where the reader takes 0 for the current version, so 0
        // is encoded as 0x30702.
        ASSERT_TRUE(Read(m, Record(r, c.version ? c.version : 0x30702), c.version));
        EXPECT_EQ(m.NameHash(), groupbin::Hash("mat"));
        EXPECT_EQ(m.GetAlphaBlend(), c.alphaBlend);
        EXPECT_EQ(m.zOffsetSw, -3);
        EXPECT_EQ(m.zOffsetHw, c.zHw);
        EXPECT_EQ(m.diffuse, 0x99aabbccu);
        EXPECT_EQ(m.specular, c.specular);
        EXPECT_EQ(HashOf(m.textures[1]), groupbin::Hash("t1"));
        // Before four stages were stored, stage 3 must read as null and not keep a stray hash.
        EXPECT_EQ(HashOf(m.textures[3]), c.fourStages ? groupbin::Hash("t3") : 0u);
        EXPECT_EQ(HashOf(m.technique), c.technique ? groupbin::Hash("tech") : 0u);
        EXPECT_EQ(m.alphaRef, 99);
        ASSERT_NE(m.anim, nullptr);
        // Six stored bytes spread over eight in memory: 1 stays first, zeros go in at positions 1
        // and 4, and 2, 3 and 4, 5, 6 fill the rest.
        const uint8_t expected[8] = {1, 0, 2, 3, 0, 4, 5, 6};
        EXPECT_EQ(std::memcmp(m.anim->bytes, expected, 8), 0);
        // Loading an animated material registers it. Index 0 in every round also shows that the
        // material of the round before took itself off the list when it was destroyed.
        EXPECT_EQ(g_zuGx->animating->Find(&m), 0);
        // Hashes are not pointers yet: forget them before the material goes.
        std::memset(m.textures, 0, sizeof(m.textures));
        m.technique = nullptr;
    }
    EXPECT_EQ(g_zuGx->animating->Size(), 0u);
    EXPECT_EQ(g_zuGx->animating->Capacity(), 0u);  // shrunk once empty
}

TEST_F(Material, CurrentVersionRoundTripsByteForByte) {
    groupbin::MaterialRecord r;
    r.flags = 0x30100;
    // A texture beyond stage 0 keeps the writer from choosing the short form, so the full layout
    // is the one compared.
    r.textures[2] = "t2";
    r.alphaRef = 4;
    std::string bytes = Record(r, 0x30702);
    CZuMaterial m;
    ASSERT_TRUE(Read(m, bytes, 0));
    EXPECT_EQ(HashOf(m.textures[2]), groupbin::Hash("t2"));
    // The writer needs a texture object to take the name from, and the field holds only a hash
    // after the read. A texture named t2 gives the same hash, so the bytes can match.
    CZuTexture t2;
    t2.SetName("t2");
    m.textures[2] = &t2;  // as resolved
    EXPECT_EQ(Write(m), bytes);
}

TEST_F(Material, ShortFormHoldsFlagsAndStageZeroOnly) {
    CZuMaterial m;
    // Record always starts with the hash of "mat", so the material needs the same name for the
    // bytes to compare equal.
    m.SetNameHash(groupbin::Hash("mat"));
    m.flags |= 0x4;
    CZuTexture t0;
    t0.SetName("t0");
    m.textures[0] = &t0;
    groupbin::MaterialRecord r;
    r.shortForm = true;
    r.flags = m.flags;
    r.textures[0] = "t0";
    EXPECT_EQ(Write(m), Record(r, 0x30702));
}

TEST_F(Material, StagesTwoAndThreeAreNotLostToTheShortForm) {
    CZuMaterial m;
    CZuTexture t0, t2;
    t0.SetName("t0");
    t2.SetName("t2");
    // Stage 2 is set while stage 1 stays empty, so a writer that looked only at stage 1 would pick
    // the short form and drop t2.
    m.textures[0] = &t0;
    m.textures[2] = &t2;
    std::string bytes = Write(m);
    EXPECT_EQ(bytes[4], 0);  // the full form
    CZuMaterial back;
    ASSERT_TRUE(Read(back, bytes, 0));
    EXPECT_EQ(HashOf(back.textures[2]), groupbin::Hash("t2"));
    std::memset(back.textures, 0, sizeof(back.textures));
}

TEST_F(Material, BadStageCountFailsTheLoad) {
    groupbin::MaterialRecord r;
    groupbin::Bytes fields = groupbin::MaterialBytes(r, 0x30702);
    // The offset skips the form byte, four bytes of flags, two 2-byte depth offsets and four
    // 4-byte colours: 1 + 4 + 2 + 2 + 16 = 25. A count of 9 exceeds the four stages a material
    // has.
    fields[1 + 4 + 2 + 2 + 16] = 9;  // the texture count
    // Four zero bytes stand where the name hash goes, because MaterialBytes leaves it out.
    std::string bytes(4, '\0');
    bytes += std::string(fields.begin(), fields.end());
    CZuMaterial m;
    EXPECT_FALSE(Read(m, bytes, 0x30702));
    EXPECT_TRUE(ErrorSeen("texture stages"));
    std::memset(m.textures, 0, sizeof(m.textures));
}

TEST_F(Material, FrameMaterialsTakeTheirRecordFromTheFrameBuffer) {
    CZuMaterial* frame = ZuGxAllocFrameMaterial();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ambient, 0xffffffffu);
    CZuMaterial animated;
    animated.CopyFrom(*frame);
    EXPECT_EQ(animated.anim, nullptr);
    ZuMaterialAnim a = {{9, 0, 0, 1, 0, 0, 0, 1}};
    animated.anim = static_cast<ZuMaterialAnim*>(malloc(sizeof(a)));
    *animated.anim = a;
    // Setting anim by hand does not register the material as a load would, so the test adds it to
    // the list itself.
    g_zuGx->animating->PushBack(&animated);
    uint32_t cursor = g_zuGx->frameCursor;
    frame->CopyFrom(animated);
    // The animation record is 8 bytes, and the copy takes them from the frame buffer by moving its
    // cursor.
    EXPECT_EQ(g_zuGx->frameCursor, cursor + 8);
    EXPECT_EQ(frame->anim->bytes[0], 9);
    // A frame copy does not join the animating list, so the count stays at 1; the copy into an
    // ordinary material below does and makes it 2.
    EXPECT_EQ(g_zuGx->animating->Size(), 1u);
    CZuMaterial heap;
    heap.CopyFrom(animated);
    EXPECT_EQ(g_zuGx->animating->Size(), 2u);
    // Until the frame buffer runs out.
    while (ZuGxAllocFrameMaterial()) {
    }
    // The loop ended on the first null, so this second call checks that an exhausted buffer keeps
    // answering null.
    EXPECT_EQ(ZuGxAllocFrameMaterial(), nullptr);
}

TEST_F(Material, SetMaterialFillsTheRegistersUnlessLocked) {
    CZuMaterial a, b;
    a.emissive = 1, a.ambient = 2, a.diffuse = 3, a.zOffsetSw = 5;
    a.SetEffectPreset(3);
    b.diffuse = 0x42;
    CZuTexture texture;
    b.textures[1] = &texture;
    ZuGxSetMaterial(&a);
    EXPECT_EQ(g_zuGx->currentMaterial, &a);
    EXPECT_EQ(g_zuGx->diffuse, 3u);
    EXPECT_EQ(g_zuGx->zOffset, 5);
    EXPECT_TRUE(g_zuGx->modeFlags & kZuGxModeEnvMap);
    EXPECT_FALSE(g_zuGx->flags2 & kZuGxFlag2NoDraw);
    // Locking makes the material current at once, and it replaces the registers and mode bits of
    // the one before.
    ZuGxLockMaterial(&b);
    EXPECT_EQ(g_zuGx->diffuse, 0x42u);
    EXPECT_FALSE(g_zuGx->modeFlags & kZuGxModeEnvMap);
    EXPECT_TRUE(g_zuGx->flags2 & kZuGxFlag2NoDraw);  // a stage texture is not uploaded
    // While b is locked this call must change nothing; passing null to the lock function below
    // releases it.
    ZuGxSetMaterial(&a);
    EXPECT_EQ(g_zuGx->currentMaterial, &b);
    ZuGxLockMaterial(nullptr);
    ZuGxSetMaterial(&a);
    EXPECT_EQ(g_zuGx->currentMaterial, &a);
}

TEST_F(Material, GroupFromTheWriterToolResolvesItsTexture) {
    ZuResManagerInit();
    groupbin::Group g;
    std::string error;
    // The text goes through the tool's parser and writer and then the engine's loader, so a layout
    // difference between tool and engine fails here.
    ASSERT_TRUE(groupbin::ParseGroupText("group gx\n"
                                         "texture panel_tex format RGB_565 width 4 height 4 fill 0xf800\n"
                                         "material panel tex0 panel_tex blend 1 diffuse 0xff8080ff\n",
                                         &g, &error))
        << error;
    groupbin::Bytes bytes = groupbin::WriteGroup(g, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    Put(base_ / "rom" / "gxgroup.bin", std::string(bytes.begin(), bytes.end()));
    CZuResGroup* group = ZuResManager()->LoadGroup("gxgroup", false);
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    auto* m = static_cast<CZuMaterial*>(group->GetResNamed("panel", "CZuMaterial", 0));
    auto* t = static_cast<CZuTexture*>(group->GetResNamed("panel_tex", "CZuTexture", 0));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(t, nullptr);
    // Equal pointers show that the stored name hash was replaced by the texture object from the
    // same group.
    EXPECT_EQ(m->textures[0], t);
    EXPECT_EQ(m->GetAlphaBlend(), 1u);
    EXPECT_EQ(m->diffuse, 0xff8080ffu);
    EXPECT_EQ(t->image.width, 4);
    EXPECT_TRUE(t->IsUploaded());
    ZuResManagerTerminate();
}

TEST(MaterialKinds, PaletteLightingKindFromTheFormat) {
    EXPECT_EQ(ZuGxPaletteLightingKindOf(PALETTE7_ABGR_1555, false).kind, 3);
    EXPECT_EQ(ZuGxPaletteLightingKindOf(PALETTE5_ABGR_1555, false).shift, 3);
    EXPECT_EQ(ZuGxPaletteLightingKindOf(PALETTE4_ABGR_4444, false).kind, 7);
    EXPECT_EQ(ZuGxPaletteLightingKindOf(PALETTE8_RGB_565, true).kind, 6);
    // Kind 0 is a real answer for a palette format, so a format without a palette has to give -1.
    EXPECT_EQ(ZuGxPaletteLightingKindOf(PALETTE4_RGB_565, false).kind, 0);
    EXPECT_EQ(ZuGxPaletteLightingKindOf(RGB_565, false).kind, -1);
}

}  // namespace
}  // namespace zu::test
