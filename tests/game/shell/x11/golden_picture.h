// Compares RGB rows with a golden picture (a PPM, by name beside the shell's x11 tests or by
// path), written first with K7Q_WRITE_GOLDEN=1. Rasterisers may round edges differently: a
// small mean difference, few pixels far off.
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

inline void ExpectGoldenPicture(const char* name, const std::vector<uint8_t>& got, int w, int h) {
    ExpectGoldenPicture(std::filesystem::path(K7Q_TEST_SOURCE_DIR) / "tests/game/shell/x11" / name, got, w, h);
}

// The pixels of drawable d in (x, y, w, h) as RGB bytes; all 0 when they cannot be read.
inline std::vector<uint8_t> DrawableRgb(Display* display, Drawable d, int x, int y, int w, int h) {
    std::vector<uint8_t> got(size_t(w) * size_t(h) * 3);
    XImage* image = XGetImage(display, d, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return got;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            uint8_t* o = &got[(size_t(row) * size_t(w) + size_t(col)) * 3];
            o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p);
        }
    XDestroyImage(image);
    return got;
}

}  // namespace zu::test
