// The graphics library with its own transform and lighting components over fake rasterisers:
// batches filed by a draw are read back from the draw list.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/gx/core/gx_material.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {

using Tri = std::array<uint16_t, 3>;

class GxStreamTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        for (int32_t k : {kZuGxSwTransform, kZuGxHwTransform, kZuGxSwLighting, kZuGxHwLighting})
            ZuGxProvideComponent(ZuGxComponent(k), ZuGxGeometryComponent(k));
    }
    void StartSoftware(int32_t width = 320, int32_t height = 480) {
        Rec().AnswerSurface(width, height);
        ZuGxInit();
    }
    // Hardware rasterisation on a fake GL ES 2 context of 640 x 480.
    void StartGl() {
        StartHardware();
        UseMaterial();
    }
    // A fresh current material that culls nothing.
    CZuMaterial& UseMaterial() {
        material_ = std::make_unique<CZuMaterial>();
        material_->SetCullMode(2);
        ZuGxSetMaterial(material_.get());
        return *material_;
    }
    void TearDown() override {
        material_.reset();
        GxTest::TearDown();
    }
    static CZuGxContext& C() { return *g_zuGx; }
    static std::vector<ZuGxBatch*> Batches() {
        std::vector<ZuGxBatch*> out;
        ZuGxGLLists& l = C().gl;
        auto walk = [&](ZuGxListNode* head) {
            for (ZuGxListNode* n = head->next; n != head; n = n->next) out.push_back(reinterpret_cast<ZuGxBatch*>(n));
        };
        // In drawing order: opaque, alpha-tested, back slots, blended, front slots.
        walk(&l.opaque);
        walk(&l.alphaTested);
        for (int32_t i = l.backCount - 1; i >= 0; --i) walk(&l.back[i]);
        walk(&l.blended);
        for (int32_t i = l.frontCount - 1; i >= 0; --i) walk(&l.front[i]);
        return out;
    }
    static const uint16_t* Indices(const ZuGxBatch* b) {
        return static_cast<const uint16_t*>(b->streams[kZuGxBatchIndices]);
    }
    static std::vector<uint16_t> IndexList(const ZuGxBatch* b) {
        const uint16_t* i = Indices(b);
        return i ? std::vector<uint16_t>(i, i + b->indexCount) : std::vector<uint16_t>{};
    }
    // The triangles of every filed triangle-list batch, in order.
    static std::vector<Tri> Triangles() {
        std::vector<Tri> out;
        for (ZuGxBatch* b : Batches()) {
            EXPECT_EQ(b->type, kZuGxTriangleList);
            for (int32_t k = 0; k + 2 < b->indexCount; k += 3)
                out.push_back({Indices(b)[k], Indices(b)[k + 1], Indices(b)[k + 2]});
        }
        return out;
    }

    std::unique_ptr<CZuMaterial> material_;
};

// Hardware transform as well.
class GxHwTransformTest : public GxStreamTest {
protected:
    std::string Gx() const override { return "Transform = HW\n"; }
};

}  // namespace zu::test
