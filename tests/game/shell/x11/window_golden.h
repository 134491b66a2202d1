// A window's pixels read back through the test's own X connection and compared with a golden
// picture (a PPM), written first with K7Q_WRITE_GOLDEN=1. Rasterisers and font hinting may
// round edges differently: a small mean difference and few pixels far off pass.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zu::test {

// The window's pixels in w x h from the top left, as RGB bytes.
inline std::vector<uint8_t> CaptureWindow(Display* display, Window window, int w, int h) {
    std::vector<uint8_t> got(size_t(w) * size_t(h) * 3);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (!image) return got;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* o = &got[(size_t(y) * size_t(w) + size_t(x)) * 3];
            o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p);
        }
    XDestroyImage(image);
    return got;
}

inline void ExpectGoldenPicture(const std::filesystem::path& golden, const std::vector<uint8_t>& got, int w, int h) {
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    if (const char* write = std::getenv("K7Q_WRITE_GOLDEN"); write && std::string(write) == "1") {
        std::ofstream out(golden, std::ios::binary);
        out << header;
        out.write(reinterpret_cast<const char*>(got.data()), std::streamsize(got.size()));
    }
    std::ifstream in(golden, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), header.size() + got.size()) << golden;
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    long sum = 0, far = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(uint8_t(bytes[header.size() + i])));
        sum += d;
        far += d > 48;
    }
    EXPECT_LE(double(sum) / double(got.size()), 2.0) << golden;
    EXPECT_LE(far, long(got.size() / 100)) << golden;
}

}  // namespace zu::test
