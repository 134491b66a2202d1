// An image that only knows its size, for tests that need a DImage without GL.
#pragma once

#include "framework/ostrel/src/gles/microedition/lcdui/image.h"

namespace qmt::test {

// The size is returned just as the constructor got it, with no check. The graphics and object
// getters return null, so a test may only pass this to code that asks for the dimensions or copes
// with null.
class SizedPicture final : public microedition::lcdui::DImage {
public:
    SizedPicture(int32_t w, int32_t h) : width_(w), height_(h) {}
    microedition::lcdui::DGraphicsPtr getGraphics() override { return nullptr; }
    int32_t getHeight() override { return height_; }
    int32_t getWidth() override { return width_; }
    bool isMutable() override { return false; }
    // The array is left untouched, so a caller sees whatever it held before.
    void getRGB(const lang::DintArrayPtr&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void unsupportedOperation() override {}
    bool getDefaultFlag() override { return false; }
    lang::DObjectPtr getDefaultObject() override { return nullptr; }
    void setObject(const lang::DObjectPtr&) override {}
    int32_t getNumber() override { return 0; }
    lang::DObjectPtr getObject() override { return nullptr; }

private:
    int32_t width_, height_;
};

}  // namespace qmt::test
