// The graphics library started over the GL recording table with components that do
// nothing: software everywhere without GL, hardware rasterisation on a fake GL ES 2 context.
#pragma once

#include <string>

#include "engine/gx/core/gx_context.h"
#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {

inline void GxNothing() {}

class GxTest : public GlLayerTest {
protected:
    std::string Settings() const override { return GlLayerTest::Settings() + "[GX]\n" + Gx(); }
    virtual std::string Gx() const { return ""; }
    void SetUp() override {
        GlLayerTest::SetUp();
        static const ZuGxHook kTable[kZuGxCandidateCount] = {&GxNothing, &GxNothing, &GxNothing,
                                                             &GxNothing, &GxNothing, &GxNothing};
        for (int32_t k = 0; k < kZuGxComponentCount; ++k) ZuGxProvideComponent(ZuGxComponent(k), kTable);
    }
    void TearDown() override {
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerTest::TearDown();
    }
    void StartSoftware() { ZuGxInit(); }
    void StartHardware() {
        Rec().FakeContext(0x200, "OpenGL ES 2.0 fake", "");
        Rec().AnswerSurface(640, 480);
        ZuGxInit();
    }
    // Serialising to and from memory at a file version (0: current).
    void BeginWrite(uint32_t version) {
        ZuSerialiseOpen("ram://gx.bin", 2);
        ZuSerialiseSetVersion(version);
    }
    std::string EndWrite() {
        ZuSerialiseClose();
        return Get(base_ / "ram" / "gx.bin");
    }
    void BeginRead(const std::string& bytes, uint32_t version) {
        Put(base_ / "rom" / "gx.bin", bytes);
        ZuSerialiseOpen("rom://gx.bin", 1);
        ZuSerialiseSetVersion(version);
    }
};

}  // namespace zu::test
