// Pixel types and surface descriptors: the one vocabulary for every block of pixels the
// launcher handles (software surface, presentation back buffer, video and camera frames),
// with packing, unpacking and conversion between any two types. Nothing here keeps state,
// locks or allocates.
//
// A pixel type is layout (bits 0-3) | bytes per pixel << 4 (bits 4-6) | channel order
// (0x400 red high, 0x800 blue high). Wider pixels are stored little-endian.
#pragma once

#include <cstdint>

namespace k7q {

enum PixelTypeCode : uint32_t {
    kPixelRgb444x2 = 0x421,
    kPixelRgb565x2 = 0x422,  // the software surface, always
    kPixelRgb555x2 = 0x423,
    kPixelBgr565x2 = 0x822,
    kPixelBgr555x2 = 0x823,
    kPixelRgb888x3 = 0x435,
    kPixelBgr888x3 = 0x835,
    kPixelRgb666x4 = 0x444,
    kPixelRgb888x4 = 0x445,  // value 0xFFRRGGBB
    kPixelBgr888x4 = 0x845,  // value 0xFFBBGGRR
};

constexpr uint32_t kPixelOrderRgb = 0x400;
constexpr uint32_t kPixelOrderBgr = 0x800;

struct SurfaceDescriptor {
    uint32_t width;
    uint32_t height;
    int32_t pitch;  // bytes from one row to the next
    uint32_t type;
    void* pixels;   // not owned
};

// The 8-bit channels packed into the type; 0 for a type without layout or channel order.
uint32_t PixelPack(uint32_t type, uint32_t r, uint32_t g, uint32_t b);
// The 8-bit channels of a pixel; outputs untouched for a type without layout or order.
void PixelUnpack(uint32_t type, uint32_t pixel, uint32_t* r, uint32_t* g, uint32_t* b);
// Bytes per pixel (1 to 4) or 0; bits per pixel 8 to 32 or 0.
uint32_t PixelTypeBytes(uint32_t type);
uint32_t PixelTypeBits(uint32_t type);

// Turns a rectangle of a w x h source into the same pixels' rectangle after rotating the
// source by rotation quarter turns clockwise (unscaled).
void RectRotate(int32_t rotation, int32_t width, int32_t height, int32_t* x, int32_t* y, int32_t* w,
                int32_t* h);

// Fills the whole destination from the whole source: type conversion, nearest-neighbour
// scaling and rotation. Always 0. Nothing is written from an empty source, or when either
// descriptor has no pixels, a side of 65536 or more, or a pitch shorter than its row.
int SurfaceConvert(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation);
// The same for the source rectangle (x, y, w, h) into the matching, proportionally scaled
// rectangle of the destination; x = -1 converts the whole surfaces. Nothing is clipped:
// callers describe memory that is valid.
int SurfaceConvertRect(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation, int32_t x,
                       int32_t y, int32_t w, int32_t h);

// The conversion without the dedicated loops; the loops must match it byte for byte.
void SurfaceConvertGeneral(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation);
// The dedicated loops: true when one covered the call and did the work.
bool SurfaceConvertDedicated(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation);

}  // namespace k7q
