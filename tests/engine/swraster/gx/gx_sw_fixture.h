// The graphics library on its own software rasteriser, over a surface of 64 x 48 RGB565 pixels
// that the test owns. Start() puts a recorder in front of every record handler: the records
// are listed in drawing order and clip commands still set the clip rectangle.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/gx/soft/gx_sw_builder.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/swraster/sw_raster.h"
#include "engine/swraster/sw_register.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu {
void ZuSwSetClipRect(ZuSwWord* header);
}

namespace zu::test {

struct ZuSwDrawn {
    int32_t handler;
    uint32_t kind;
    const ZuSwWord* record;
};
inline std::vector<ZuSwDrawn>& RecordedDraws() {
    static std::vector<ZuSwDrawn> drawn;
    return drawn;
}
inline void ForgetDraws() { RecordedDraws().clear(); }
inline void RecordDraw(ZuSwWord* header) {
    int32_t index = ZuSwHandlerOf(uint32_t(*header));
    RecordedDraws().push_back(ZuSwDrawn{index, uint32_t(*header), header - 1});
    if (index == ZuSwHandlerOf(kZuSwKindClip)) ZuSwSetClipRect(header);
}
inline void RecordAllDraws() {
    for (ZuSwRecordHandler& h : g_zuSwHandlers) h = &RecordDraw;
}

class GxSwTest : public GxStreamTest {
protected:
    static constexpr int32_t kWidth = 64, kHeight = 48, kPitch = 160;
    void SetUp() override {
        GxStreamTest::SetUp();
        ZuSwRasterRegister();
        ZuGxProvideComponent(kZuGxSwRaster, nullptr);
        Surface().assign(size_t(kPitch) * kHeight, 0);
        shows_ = 0;
        for (uint32_t i : {kApi_k7qSurfacePtr, kApi_k7qSurfaceGetInt, kApi_k7qSurfaceShow, kApi_k7qPointerGetX,
                           kApi_k7qPointerGetY})
            saved_[i] = g_api[i].function;
        // The pointer rests in the middle of the surface.
        g_api[kApi_k7qPointerGetX].function = reinterpret_cast<void (*)()>(+[]() -> int32_t { return kWidth / 2; });
        g_api[kApi_k7qPointerGetY].function = reinterpret_cast<void (*)()>(+[]() -> int32_t { return kHeight / 2; });
        g_api[kApi_k7qSurfacePtr].function = reinterpret_cast<void (*)()>(&SurfacePtr);
        g_api[kApi_k7qSurfaceGetInt].function = reinterpret_cast<void (*)()>(&SurfaceGetInt);
        g_api[kApi_k7qSurfaceShow].function = reinterpret_cast<void (*)()>(&SurfaceShow);
    }
    void TearDown() override {
        GxStreamTest::TearDown();
        for (auto& [i, f] : saved_) g_api[i].function = f;
    }
    static std::vector<uint8_t>& Surface() {
        static std::vector<uint8_t> pixels;
        return pixels;
    }
    static void* SurfacePtr() { return Surface().data(); }
    static int32_t SurfaceGetInt(int32_t p) {
        switch (p) {
            case 0: case 4: return kWidth;
            case 1: case 5: return kHeight;
            case 2: return kPitch;
            case 3: return 0x422;  // the software surface: 565
            default: return 0;
        }
    }
    static int SurfaceShow() {
        ++shows_;
        return 0;
    }
    static inline int32_t shows_ = 0;
    std::map<uint32_t, void (*)()> saved_;
    void Start() {
        ZuGxInit();
        UseMaterial();
        RecordAllDraws();
        ForgetDraws();
    }
    // Handler indices in drawing order.
    static std::vector<int32_t> Handlers() {
        std::vector<int32_t> out;
        for (const ZuSwDrawn& d : RecordedDraws()) out.push_back(d.handler);
        return out;
    }
    // A record of two words with a handler index, put at the head of a bucket.
    static ZuSwWord* Put(ZuGxOTBucket* bucket, int32_t handler) {
        ZuSwWord* r = ZuGxAllocRecord(2);
        r[1] = ZuSwWord(uint32_t(handler) << kZuSwHandlerShift);
        ZuGxInsertRecord(bucket, r);
        return r;
    }
};

// The same with [GX] settings of its own.
class GxSwSettingsTest : public GxSwTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Gx() const override { return GetParam(); }
};

}  // namespace zu::test
