// The engine core started with the decompression device, for image tests.
#pragma once

#include <cstring>
#include <vector>

#include "engine/core/image/image.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/subsystems/subsystems.h"
#include "tests/engine/core/engine_fixture.h"

namespace zu::test {

// Wraps each image test in a started engine and a running compression subsystem. The base set-up
// comes first and the base tear-down last, so the subsystem starts and stops inside the engine's
// lifetime, and the handlers are cleared only after the stop has used them.
class ImageTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, k7q::CompressionDeviceStart, k7q::CompressionDeviceStop);
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemCompression), 0);
    }
    void TearDown() override {
        k7q::SubsystemsStop(k7q::kSubsystemCompression);
        k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, nullptr, nullptr);
        EngineTest::TearDown();
    }

public:
    // An owned image of the format and size, texels zeroed.
    static void Make(CZuImage& im, int32_t format, uint32_t w, uint32_t h) {
        // A failed assertion returns from this helper only. The calling test carries on, with an
        // image that has no buffers.
        ASSERT_TRUE(im.SetSize(format, w, h));
        im.SetBuffers(nullptr, 0, nullptr);
    }
    static std::vector<uint8_t> TexelBytes(const CZuImage& im) {
        // An image without texels gives an empty vector, so two images without buffers compare
        // equal.
        const uint8_t* p = static_cast<const uint8_t*>(im.texels);
        return p ? std::vector<uint8_t>(p, p + im.GetDataSize()) : std::vector<uint8_t>{};
    }
    static std::vector<uint8_t> PaletteBytes(const CZuImage& im) {
        const uint8_t* p = static_cast<const uint8_t*>(im.palette);
        return p ? std::vector<uint8_t>(p, p + im.GetPaletteBytes()) : std::vector<uint8_t>{};
    }
    // A texel's colour as 8-bit red, green, blue, alpha, through ARGB_8888.
    static ZuColour Rgba(const CZuImage& im, uint32_t x, uint32_t y) {
        // The source is left as it is: the conversion goes to a local image, whose format has to
        // be set beforehand.
        CZuImage argb;
        argb.format = ARGB_8888;
        im.ConvertTo(&argb, 0);
        uint32_t c[4];
        CZuImage::UnpackColour(argb.GetTexelValue(x, y), ZuImageFormatRow(ARGB_8888), c);
        return ZuColour{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
    }
};

}  // namespace zu::test

namespace zu {

// Both operators stand in the colour's own namespace, so that gtest finds them by
// argument-dependent lookup when it compares and prints colours.
inline bool operator==(ZuColour a, ZuColour b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
inline std::ostream& operator<<(std::ostream& o, ZuColour c) {
    return o << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

}  // namespace zu
