// Filing batches into the GL back end's draw lists: the list each batch goes to, the sort
// modes, and what the frame reset clears.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/gx/backend/gx_gl_lists.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

class GxGLListsTest : public GxStreamTest {
protected:
    void SetUp() override {
        GxStreamTest::SetUp();
        StartHardware();
    }
    // Puts the depth in cell 11 of the draw matrix, which is where the depth sort takes its key
    // from. The fixture owns the batch on the heap, so its list links stay valid while further
    // batches are made.
    ZuGxBatch* Batch(CZuMaterial& m, float depth = 0, int32_t kind = kZuGxModelSpace, int16_t slot = 0) {
        auto& b = batches_.emplace_back(std::make_unique<ZuGxBatch>());
        *b = {};
        b->material = &m, b->kind = kind, b->screenSlot = slot, b->drawMatrix[11] = depth;
        return b.get();
    }
    static std::vector<ZuGxBatch*> In(ZuGxListNode& head) {
        std::vector<ZuGxBatch*> out;
        // The lists are circular and end at their own head. The cast needs the link to be the
        // first member of the batch.
        for (ZuGxListNode* n = head.next; n != &head; n = n->next) out.push_back(reinterpret_cast<ZuGxBatch*>(n));
        return out;
    }
    static ZuGxGLLists& L() { return C().gl; }

    std::vector<std::unique_ptr<ZuGxBatch>> batches_;
};

TEST_F(GxGLListsTest, EachBatchGoesToItsList) {
    // These counts set the valid slots, -4 to 31. A back slot is stored at slot + 4, so -1 is
    // back[3] and -4 is back[0], while slots 32 and -5 have no list and their batches are dropped.
    ASSERT_EQ(L().frontCount, 32);
    ASSERT_EQ(L().backCount, 4);
    CZuTexture translucent;
    translucent.flags |= kTexTranslucent;
    struct Case {
        const char* name;
        uint32_t alphaBlend, effect;
        bool texture, tbdr;
        int32_t kind;
        int16_t slot;
        ZuGxListNode* (*list)();
    } cases[] = {
        {"opaque", 0, 0, false, false, kZuGxModelSpace, 0, [] { return &L().opaque; }},
        {"blended", 1, 0, false, false, kZuGxModelSpace, 0, [] { return &L().blended; }},
        {"multiply preset", 0, 5, false, false, kZuGxModelSpace, 0, [] { return &L().blended; }},
        {"implicit test, TBDR", 5, 0, true, true, kZuGxModelSpace, 0, [] { return &L().alphaTested; }},
        {"implicit test", 5, 0, true, false, kZuGxModelSpace, 0, [] { return &L().opaque; }},
        {"mode 5 without texture alpha", 5, 0, false, true, kZuGxModelSpace, 0, [] { return &L().opaque; }},
        {"front slot 0", 1, 0, false, false, kZuGxScreenSpace, 0, [] { return &L().front[0]; }},
        {"front slot 31", 0, 0, false, false, kZuGxScreenSpace, 31, [] { return &L().front[31]; }},
        {"slot -1", 0, 0, false, false, kZuGxScreenSpace, -1, [] { return &L().back[3]; }},
        {"slot -4", 0, 0, false, false, kZuGxScreenSpace, -4, [] { return &L().back[0]; }},
        {"slot 32", 0, 0, false, false, kZuGxScreenSpace, 32, [] { return static_cast<ZuGxListNode*>(nullptr); }},
        {"slot -5", 0, 0, false, false, kZuGxScreenSpace, -5, [] { return static_cast<ZuGxListNode*>(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZuGxResetFrame();
        // The quirk matters just for the implicit alpha test, which has a list of its own with
        // TBDR and joins the opaque batches without it.
        C().quirks = c.tbdr ? C().quirks | kZuGxTBDR : C().quirks & ~kZuGxTBDR;
        CZuMaterial m;
        m.SetAlphaBlend(c.alphaBlend);
        m.SetEffectPreset(c.effect);
        m.textures[0] = c.texture ? &translucent : nullptr;
        ZuGxBatch* b = Batch(m, 0, c.kind, c.slot);
        ZuGxGLAddBatch(b);
        std::vector<ZuGxBatch*> all = Batches();
        if (ZuGxListNode* list = c.list()) {
            EXPECT_EQ(In(*list), std::vector<ZuGxBatch*>{b});
            EXPECT_EQ(all.size(), 1u);
        } else {
            EXPECT_TRUE(all.empty());
        }
        // The material ends with this pass of the loop, and the filed batch still points to it, so
        // the lists are emptied while it is alive.
        ZuGxResetFrame();
    }
}

TEST_F(GxGLListsTest, DepthSortKeepsOrSwapsEqualKeysByFifo) {
    CZuMaterial m;
    struct Case {
        uint8_t mode;
        bool fifo;
        // Numbers are positions in the submission order. Without FIFO the second batch of depth 5
        // goes before the first, which gives 2, 1, 3, 0. Near-first sorting keeps equal keys as
        // submitted in both settings.
        std::vector<int> order;  // of the batches with depths 1, 5, 5, 3
    } cases[] = {
        {kZuGxSortDepth, true, {1, 2, 3, 0}},     // far first, equal keys as submitted
        {kZuGxSortDepth, false, {2, 1, 3, 0}},    // far first, equal keys reversed
        {kZuGxSortDepth | kZuGxSortFront, true, {0, 3, 1, 2}},
        {kZuGxSortDepth | kZuGxSortFront, false, {0, 3, 1, 2}},
        {kZuGxSortAppend, false, {0, 1, 2, 3}},
        {kZuGxSortFront, false, {3, 2, 1, 0}},
        {7, false, {}},  // outside the table: nothing filed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode) * 2 + c.fifo);
        ZuGxResetFrame();
        C().modeFlags = c.fifo ? C().modeFlags | kZuGxModePriorityFIFO : C().modeFlags & ~kZuGxModePriorityFIFO;
        L().sortOpaque = c.mode;
        std::vector<ZuGxBatch*> b;
        for (float depth : {1.f, 5.f, 5.f, 3.f}) b.push_back(Batch(m, depth));
        for (ZuGxBatch* x : b) ZuGxGLAddBatch(x);
        std::vector<ZuGxBatch*> want;
        for (int i : c.order) want.push_back(b[size_t(i)]);
        EXPECT_EQ(In(L().opaque), want);
    }
    ZuGxResetFrame();
}

TEST_F(GxGLListsTest, GroupModesKeepAMaterialsBatchesTogether) {
    CZuMaterial a, b;
    for (uint8_t mode : {uint8_t(kZuGxSortGroup), uint8_t(kZuGxSortGroup | kZuGxSortFront)}) {
        SCOPED_TRACE(int(mode));
        ZuGxResetFrame();
        L().sortOpaque = mode;
        ZuGxBatch* a1 = Batch(a);
        ZuGxBatch* b1 = Batch(b);
        ZuGxBatch* a2 = Batch(a);
        ZuGxBatch* a3 = Batch(a);
        // Submitted as a1, b1, a2, a3. With the front flag b1 goes before a1, a2 goes right behind
        // a1, and a3 goes between those two, which gives b1, a1, a3, a2.
        for (ZuGxBatch* x : {a1, b1, a2, a3}) ZuGxGLAddBatch(x);
        if (mode == kZuGxSortGroup)
            EXPECT_EQ(In(L().opaque), (std::vector<ZuGxBatch*>{a1, a2, a3, b1}));
        else  // later batches right behind the group's first
            EXPECT_EQ(In(L().opaque), (std::vector<ZuGxBatch*>{b1, a1, a3, a2}));
    }
    // A forced mode sends a blended batch to the opaque list, grouped by its blended pointer.
    ZuGxResetFrame();
    L().sortOpaque = kZuGxSortAppend;
    // The forced mode wins over the append mode set for the opaque list, which would have left b1,
    // a1, b2. It also overrides the choice of list, so b stays out of the blended one although it
    // blends.
    L().sortForced = kZuGxSortGroup;
    b.SetAlphaBlend(1);
    ZuGxBatch* b1 = Batch(b);
    ZuGxBatch* a1 = Batch(a);
    ZuGxBatch* b2 = Batch(b);
    for (ZuGxBatch* x : {b1, a1, b2}) ZuGxGLAddBatch(x);
    EXPECT_EQ(In(L().opaque), (std::vector<ZuGxBatch*>{b1, b2, a1}));
    // The pointer names the group's latest batch, the place behind which the next one of that
    // material goes.
    EXPECT_EQ(b.frameLinks[kZuGxGLBlendedKind], &b2->header);
    EXPECT_TRUE(ZuGxGLListEmpty(L().blended));
    // The frame reset clears the used marks and the pointers.
    ZuGxResetFrame();
    EXPECT_FALSE(a.flags & kMatDrawn);
    EXPECT_EQ(b.frameLinks[kZuGxGLBlendedKind], nullptr);
    EXPECT_TRUE(ZuGxGLListEmpty(L().opaque));
    EXPECT_TRUE(ZuGxGLListEmpty(L().used));
}

TEST_F(GxGLListsTest, SecondStageWithoutUVsReadsTheFirstAndMaterialsLeaveTheUsedList) {
    CZuTexture texture;
    CZuMaterial m;
    m.textures[1] = &texture;
    static const CZuSVec2 uvs[1] = {};
    ZuGxBatch* b = Batch(m);
    b->streams[kZuGxBatchUV0] = uvs;
    // Filing shares the first coordinate stream with stage 1 and adds its flag 0x80 to the 0x40
    // set here. Without a second stream the texture at stage 1 would have no coordinates to read.
    b->streamFlags = 0x40;
    ZuGxGLAddBatch(b);
    EXPECT_EQ(b->streams[kZuGxBatchUV1], uvs);
    EXPECT_EQ(b->streamFlags, 0xc0u);
    EXPECT_TRUE(m.flags & kMatDrawn);
    {
        // The material ends while it is still marked as used in this frame. Its entry has to leave
        // the used list then, or the frame reset would write to freed memory through it.
        CZuMaterial gone;
        ZuGxGLAddBatch(Batch(gone));
    }
    ASSERT_FALSE(ZuGxGLListEmpty(L().used));
    EXPECT_EQ(reinterpret_cast<ZuGxGLUsedMaterial*>(L().used.next)->material, &m);
    EXPECT_EQ(L().used.next->next, &L().used);
    m.textures[1] = nullptr;
    ZuGxResetFrame();  // reads no freed material (ASan)
}

TEST_F(GxGLListsTest, ViewportPerRotationWithYUpAndUnderARenderSurface) {
    ASSERT_EQ(C().surfaceWidth, 640);
    ASSERT_EQ(C().surfaceHeight, 480);
    // A 200 x 100 viewport centred on (150, 80): corner (50, 30).
    C().xf.vpWidth = 200, C().xf.vpHeight = 100, C().xf.vpCentreX = 150 * 8, C().xf.vpCentreY = 80 * 8;
    // GL counts y from the bottom, so the corner (50, 30) becomes 480 - 30 - 100 = 350, while a
    // flipped surface keeps 30. Rotations 1 and 3 swap width and height. For rotation 1, x is 640
    // - 30 - 100 = 510 and y is 480 - 50 - 200 = 230, or 50 when flipped.
    struct Case {
        int32_t rotation;
        bool surface;
        std::array<int32_t, 4> rect;
    } cases[] = {
        {0, false, {50, 350, 200, 100}}, {0, true, {50, 30, 200, 100}},   {1, false, {510, 230, 100, 200}},
        {1, true, {510, 50, 100, 200}},  {2, false, {390, 30, 200, 100}}, {2, true, {390, 350, 200, 100}},
        {3, false, {30, 50, 100, 200}},  {3, true, {30, 230, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation * 2 + c.surface);
        C().rotation = c.rotation;
        C().flags2 = c.surface ? C().flags2 | kZuGxFlag2SurfaceFlipped : C().flags2 & ~kZuGxFlag2SurfaceFlipped;
        std::array<int32_t, 4> r{};
        ZuGxGLViewportRect(r.data());
        EXPECT_EQ(r, c.rect);
    }
}

}  // namespace
}  // namespace zu::test
