// JPEG pictures given to the video API: decoded in memory with libjpeg, scaled bilinearly
// into a rectangle of the display surface and shown at once; the video stop notification
// follows inside the same call. The splash asks here for a picture's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace k7q {

// One picture decoded from a block of memory. Pictures that libjpeg refuses, that end early,
// that are larger than kMaxPixels or that cannot be turned into RGB leave Ok() false and a
// size of 0 x 0. Grey pictures come out as RGB too, so every decoded pixel has 3 bytes.
class JpegDecoder {
public:
    static constexpr uint64_t kMaxPixels = uint64_t{1} << 24;

    JpegDecoder(const void* bytes, size_t length, bool keep);
    ~JpegDecoder() = default;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    bool Ok() const { return ok_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Components() const { return components_; }
    // Height x Width x Components bytes, rows top to bottom; empty unless kept.
    const uint8_t* Picture() const { return picture_.data(); }

private:
    bool Decode(const uint8_t* bytes, size_t length, bool keep);

    std::vector<uint8_t> picture_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t components_ = 0;
    bool ok_ = false;
};

// Where a picture is drawn: the surface's pixels, the target rectangle (which may reach
// outside the surface) and the part of it that lies inside.
struct PictureTarget {
    uint16_t* pixels16;  // surfaces of 2 bytes per pixel
    uint32_t* pixels32;  // surfaces of 4 bytes per pixel
    int32_t bytesPerPixel;
    int32_t pitch;  // in pixels
    int32_t width, height;
    int32_t clipLeft, clipTop, clipRight, clipBottom;
    int32_t x, y;
    uint32_t pixelType;
};

// The target for a rectangle of a surface of the given size, pitch in bytes and type.
PictureTarget PictureTargetMake(void* pixels, int32_t surfaceWidth, int32_t surfaceHeight, int32_t pitchBytes,
                                uint32_t pixelType, int32_t x, int32_t y, int32_t width, int32_t height);

// The picture's width and height; 0 x 0 for data that does not decode.
void JpegImageSize(const void* bytes, uint32_t length, int32_t* width, int32_t* height);
// Scales the decoded picture into the target, touching only the clipped part.
void PictureScaleBlit(const JpegDecoder& decoder, const PictureTarget& target);
// Decodes and draws into the display surface; false when the picture does not decode.
bool JpegDrawToSurface(const void* bytes, uint32_t length, int32_t x, int32_t y, int32_t width, int32_t height);

// The video API's picture path (game thread, inside the play call): 0 once drawn, shown and
// notified; 1 with the device's error otherwise.
int VideoShowPictureBuffer(const void* bytes, uint32_t length, int32_t repeat, int32_t x, int32_t y, int32_t width,
                           int32_t height);
int VideoShowPictureFile(const char* name, int32_t repeat, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace k7q
