// Batch merging over synthetic batches, and the stream buffer's GL forms.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

// Builds synthetic batches in a circular list and checks which neighbours the two merge functions
// join, and what the joined batch holds. Batches from Add agree in everything but their indices
// and vertex range, so a test changes one property and sees whether the merge still happens. Index
// merging joins lists over a shared vertex stream; software merging also joins the transformed
// vertices and rebases the indices. The tests at the end check the stream buffer's GL types,
// pointers and draw calls.
class GxMergeTest : public GxStreamTest {
protected:
    void SetUp() override {
        GxStreamTest::SetUp();
        StartGl();
        head_.prev = head_.next = &head_;
    }
    // Appends a batch to the ring and returns it for further changes. Everything not set here is
    // zeroed, so two fresh batches compare equal in the fields the merge rules look at. The index
    // range comes from the vertex count, not from the indices: 3 vertices give 0 to 2.
    ZuGxBatch& Add(std::vector<uint16_t> indices, int32_t vertices = 3) {
        auto& b = batches_.emplace_back(std::make_unique<ZuGxBatch>());
        std::memset(b.get(), 0, sizeof(ZuGxBatch));
        lists_.push_back(std::move(indices));
        b->type = kZuGxTriangleList;
        b->material = material_.get();
        b->indexCount = int32_t(lists_.back().size());
        b->streams[kZuGxBatchIndices] = lists_.back().data();
        b->streams[kZuGxBatchVerts] = &verts_;
        b->minIndex = 0, b->maxIndex = uint16_t(vertices - 1);
        b->vertexCount = vertices;
        b->header.prev = head_.prev, b->header.next = &head_;
        // The old tail must be linked to the new node before head_.prev is overwritten, as
        // head_.prev is the only way to reach that tail.
        head_.prev->next = &b->header, head_.prev = &b->header;
        return *b;
    }
    // The cast needs the header at the start of ZuGxBatch and a ring that is not empty; otherwise
    // head_ itself would be taken for a batch.
    ZuGxBatch* First() { return reinterpret_cast<ZuGxBatch*>(head_.next); }
    size_t Length() {
        size_t n = 0;
        for (ZuGxListNode* k = head_.next; k != &head_; k = k->next) ++n;
        return n;
    }

public:
    ZuGxListNode head_{};
    std::vector<std::unique_ptr<ZuGxBatch>> batches_;
    // Batches point into these vectors. A deque does not move its elements when it grows at the
    // end, so the pointers stay valid across later calls of Add.
    std::deque<std::vector<uint16_t>> lists_;
    int verts_ = 0;
    // Public because the rule lambdas reach other_ and uv_ through a GxMergeTest reference, which
    // a derived test class may not do with protected members.
    CZuMaterial other_;
    int uv_ = 0;
};

TEST_F(GxMergeTest, IndexRunsShareOneList) {
    Add({0, 1, 2});
    // Larger than any index used, so the 7 expected below can only come from combining the
    // batches' maxIndex fields, not from scanning the indices.
    Add({2, 1, 3}).maxIndex = 7;
    Add({4, 5, 6});
    ZuGxBatch* first = First();
    ASSERT_TRUE(ZuGxMergeBatchIndices(first, &head_, first));
    EXPECT_EQ(IndexList(first), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(first->maxIndex, 7);
    EXPECT_EQ(first->header.next, &head_);
}

TEST_F(GxMergeTest, EachRuleStopsAnIndexRun) {
    // Static, so that a lambda can use it without a capture; one with captures would not convert
    // to the plain function pointer in Rule.
    static const float kMatrix[12] = {1};
    struct Rule {
        const char* name;
        void (*apply)(ZuGxBatch& first, ZuGxBatch& second, GxMergeTest& t);
    } const rules[] = {
        {"material", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest& t) { b.material = &t.other_; }},
        {"fog", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest&) { b.modeFlags |= kZuGxModeFog; }},
        {"clip", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest&) { b.clipRect[2] = 9; }},
        {"stream", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest& t) { b.streams[kZuGxBatchUV0] = &t.uv_; }},
        {"transformed", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest&) { b.transformed = reinterpret_cast<ZuGxTransformedVertex*>(&b); }},
        {"instance parameters", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest&) { b.instanceParams = &b.header; }},
        {"indices in a GL buffer", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest&) { b.streamFlags |= 1u << kZuGxBatchIndices; }},
        {"type", [](ZuGxBatch&, ZuGxBatch& b, GxMergeTest&) { b.type = kZuGxTriangleStrip; }},
        {"GL-lit ambient colour",
         [](ZuGxBatch& a, ZuGxBatch& b, GxMergeTest&) {
             // Both batches get the same flags, so only the ambient colour differs and the flags
             // themselves cannot be what stops the run.
             a.modeFlags = b.modeFlags = kZuGxModeHwLighting | kZuGxModeAmbient;
             b.ambient.r = 1;
         }},
        {"draw matrix under the hardware transform",
         [](ZuGxBatch& a, ZuGxBatch& b, GxMergeTest&) {
             a.modeFlags = b.modeFlags = kZuGxModeHwTransform;
             std::memcpy(b.drawMatrix, kMatrix, sizeof(kMatrix));
         }},
        {"orthographic rectangle",
         [](ZuGxBatch& a, ZuGxBatch& b, GxMergeTest&) {
             a.modeFlags = b.modeFlags = kZuGxModeOrtho;
             b.orthoRect[2] = 5;
         }},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.name);
        // Empties the ring for the next rule; the earlier batches stay owned by batches_.
        head_.prev = head_.next = &head_;
        ZuGxBatch& a = Add({0, 1, 2});
        ZuGxBatch& b = Add({0, 2, 1});
        r.apply(a, b, *this);
        EXPECT_FALSE(ZuGxMergeBatchIndices(&a, &head_, &a));
        EXPECT_EQ(Length(), 2u);
    }
}

TEST_F(GxMergeTest, SoftwareBatchesBecomeOne) {
    ZuGxTransformedVertex tv[5] = {};
    for (int32_t i = 0; i < 5; ++i) tv[i].x = i;
    const CZuColour colours[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    ZuGxBatch& a = Add({0, 1, 2}, 3);
    a.transformed = tv, a.streams[kZuGxBatchColours] = colours;
    a.modeFlags = kZuGxModeAmbient;
    // These two vertices land behind the first batch's three, so its indices 1, 0, 1, 0, 1 become
    // 4, 3, 4, 3, 4. Having no colours, they are filled in as opaque white.
    ZuGxBatch& b = Add({1, 0, 1, 0, 1}, 2);  // no colours
    b.transformed = tv + 3;
    ZuGxBatch* first = First();
    ZuGxBatch* out = nullptr;
    ASSERT_TRUE(ZuGxMergeBatches(&first, &head_, &out));
    EXPECT_EQ(first, out);
    EXPECT_EQ(Length(), 1u);
    EXPECT_EQ(out->vertexCount, 5);
    EXPECT_EQ(IndexList(out), (std::vector<uint16_t>{0, 1, 2, 4, 3, 4, 3, 4}));
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(out->transformed[i].x, i);
    const auto* c = static_cast<const CZuColour*>(out->streams[kZuGxBatchColours]);
    EXPECT_EQ(c[2], colours[2]);
    EXPECT_EQ(c[3], (CZuColour{255, 255, 255, 255}));
    EXPECT_EQ(out->modeFlags & kZuGxModeAmbient, 0u);
    EXPECT_EQ(out->minIndex, 0xffff);
}

TEST_F(GxMergeTest, SoftwareRunsThatDoNotMerge) {
    struct {
        const char* name;
        int32_t secondType, thirdType;
        bool otherMaterial;
    } const cases[] = {
        {"first not a triangle list", kZuGxTriangleList, -1, false},
        {"no second batch qualifies", kZuGxTriangleList, -1, true},
        {"run ended by another type", kZuGxTriangleList, kZuGxLineList, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        head_.prev = head_.next = &head_;
        ZuGxBatch& a = Add({0, 1, 2});
        ZuGxBatch& b = Add({0, 1, 2});
        b.type = t.secondType;
        if (t.otherMaterial) b.material = &other_;
        if (t.thirdType >= 0) Add({0, 1, 2}).type = t.thirdType;
        // The first row has no column of its own for this; it is the one with neither a third
        // batch nor another material. A thirdType of -1 means that no third batch is added.
        if (t.thirdType < 0 && !t.otherMaterial) a.type = kZuGxLineList;
        ZuGxBatch* first = &a;
        ZuGxBatch* out = nullptr;
        EXPECT_FALSE(ZuGxMergeBatches(&first, &head_, &out));
        EXPECT_EQ(first, &a);
    }
}

void Capture(int32_t size, uint32_t type, int32_t stride, const void* pointer);
// SetPointer takes a plain function pointer, so Capture has to leave its arguments in a global.
struct Captured {
    int32_t size;
    uint32_t type;
    int32_t stride;
    const void* pointer;
} g_captured;
void Capture(int32_t size, uint32_t type, int32_t stride, const void* pointer) {
    g_captured = {size, type, stride, pointer};
}

// The low bits of the format choose the GL type and the bits from 11 up hold the component count:
// 0x2 | (3 << 11) is three shorts. An asked type of 0 keeps the buffer's own type; asking for
// GL_FIXED changes shorts but not unsigned bytes.
TEST(GxStreamBuffer, GLTypeComponentsAndPointer) {
    const int16_t data[6] = {};
    struct {
        uint16_t format;
        uint32_t type, asked, passed;
        int32_t components;
    } const cases[] = {
        {0x2 | (3 << 11), GL_SHORT, 0, GL_SHORT, 3},
        {0x2 | (3 << 11), GL_SHORT, GL_FIXED, GL_FIXED, 3},  // short data may be named another type
        {0x1 | (4 << 11), GL_UNSIGNED_BYTE, GL_FIXED, GL_UNSIGNED_BYTE, 4},
        {0x6 | (2 << 11), GL_FLOAT, 0, GL_FLOAT, 2},
    };
    for (const auto& t : cases) {
        CZuGxStreamBuffer b;
        b.Init(t.format, 12, data, 2);
        EXPECT_EQ(b.format >> 16, 1u);
        EXPECT_EQ(b.GetGLType(), t.type);
        b.SetPointer(&Capture, t.asked);
        EXPECT_EQ(g_captured.type, t.passed);
        EXPECT_EQ(g_captured.size, t.components);
        EXPECT_EQ(g_captured.stride, 12);
        EXPECT_EQ(g_captured.pointer, data);
    }
    CZuGxStreamBuffer f;
    f.Init(0x2, 4, data, 1);
    // This bit lies above the 16 bits given to Init and overrides the type in the low bits, which
    // would otherwise read as GL_SHORT.
    f.format |= 0x80000;
    EXPECT_EQ(f.GetGLType(), uint32_t(GL_FLOAT));
}

TEST_F(GxStreamTest, StreamBufferDrawHelpers) {
    StartGl();
    const uint16_t indices[3] = {0, 1, 2};
    CZuGxStreamBuffer in{}, none{};
    in.Init(0x3 | (1 << 11), 2, indices, 3);
    Rec().ResetCounts();
    in.DrawIndexed(GL_TRIANGLES, 3);
    // With no index data the call falls back to glDrawArrays, so each of the two draw functions is
    // counted once.
    none.DrawIndexed(GL_TRIANGLES, 3);
    none.SetAttribPointer(0, false);  // neither buffer nor data: nothing
    in.SetAttribPointer(1, true);
    EXPECT_EQ(Rec().Count("glDrawElements"), 1);
    EXPECT_EQ(Rec().Count("glDrawArrays"), 1);
    EXPECT_EQ(Rec().Count("glVertexAttribPointer"), 1);
}

}  // namespace
}  // namespace zu::test
