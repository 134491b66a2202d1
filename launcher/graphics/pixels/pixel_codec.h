// Inline packing, unpacking and pixel memory access shared by the general conversion and the
// dedicated loops, so that both compute every pixel with the same code.
#pragma once

#include <cstdint>
#include <cstring>

namespace k7q::pixels {

// A type holds its layout in bits 0 to 3, bytes per pixel in bits 4 to 6 and channel order in bits
// 10 and 11: 0x445 is layout 5, 4 bytes, RGB order.
constexpr uint32_t Layout(uint32_t type) { return type & 0xF; }
constexpr uint32_t Bytes(uint32_t type) {
    uint32_t n = (type >> 4) & 7;
    // Other counts become 0, for which Read returns 0 and Write does nothing.
    return n >= 1 && n <= 4 ? n : 0;
}
constexpr bool HasOrder(uint32_t type) { return (type & 0xC00) != 0; }
// With both order bits set, 0x400 wins and the order is RGB.
constexpr bool IsBgr(uint32_t type) { return (type & 0x400) == 0 && (type & 0x800) != 0; }
constexpr bool Defined(uint32_t type) { return Layout(type) >= 1 && Layout(type) <= 7 && HasOrder(type); }

// High, middle and low channel (red, green, blue for RGB order).
constexpr uint32_t PackHml(uint32_t layout, uint32_t hi, uint32_t mid, uint32_t lo) {
    // Channels must be 0 to 255, as nothing masks them. In layout 2, hex FF, 80, 10 pack to
    // 0xFC02: 1F << 11, 20 << 5 and 2. Layouts 3, 4, 5 and 7 also set fixed bits; 6 leaves bit 0
    // clear.
    switch (layout) {
        case 1: return (hi >> 4) << 8 | (mid >> 4) << 4 | lo >> 4;
        case 2: return (hi >> 3) << 11 | (mid >> 2) << 5 | lo >> 3;
        case 3: return 0x8000u | (hi >> 3) << 10 | (mid >> 3) << 5 | lo >> 3;
        case 4: return 0xFF000000u | (hi >> 2) << 12 | (mid >> 2) << 6 | lo >> 2;
        case 5: return 0xFF000000u | hi << 16 | mid << 8 | lo;
        case 6: return (hi >> 3) << 11 | (mid >> 3) << 6 | (lo >> 3) << 1;
        case 7: return hi << 24 | mid << 16 | lo << 8 | 0xFFu;
        default: return 0;
    }
}

constexpr void UnpackHml(uint32_t layout, uint32_t p, uint32_t& hi, uint32_t& mid, uint32_t& lo) {
    // Dropped low bits come back as zeros: white, 0xFFFF in layout 2, gives F8, FC, F8, which
    // packs to 0xFFFF again. The masks strip fixed bits and neighbouring channels.
    switch (layout) {
        case 1: hi = ((p >> 8) << 4) & 0xFF; mid = p & 0xF0; lo = (p << 4) & 0xFF; break;
        case 2: hi = ((p >> 11) << 3) & 0xFF; mid = ((p >> 5) << 2) & 0xFF; lo = (p << 3) & 0xFF; break;
        case 3: hi = ((p >> 10) << 3) & 0xFF; mid = ((p >> 5) << 3) & 0xFF; lo = (p << 3) & 0xFF; break;
        case 4: hi = ((p >> 12) << 2) & 0xFF; mid = ((p >> 6) << 2) & 0xFF; lo = (p << 2) & 0xFF; break;
        case 5: hi = (p >> 16) & 0xFF; mid = (p >> 8) & 0xFF; lo = p & 0xFF; break;
        case 6: hi = ((p >> 11) << 3) & 0xFF; mid = ((p >> 6) << 3) & 0xFF; lo = ((p >> 1) << 3) & 0xFF; break;
        case 7: hi = p >> 24; mid = (p >> 16) & 0xFF; lo = (p >> 8) & 0xFF; break;
        default: break;
    }
}

constexpr uint32_t Pack(uint32_t type, uint32_t r, uint32_t g, uint32_t b) {
    if (!Defined(type)) return 0;
    // For BGR order blue takes the high place, so one table of shifts serves both orders.
    return IsBgr(type) ? PackHml(Layout(type), b, g, r) : PackHml(Layout(type), r, g, b);
}

constexpr void Unpack(uint32_t type, uint32_t p, uint32_t& r, uint32_t& g, uint32_t& b) {
    if (!Defined(type)) return;
    if (IsBgr(type))
        UnpackHml(Layout(type), p, b, g, r);
    else
        UnpackHml(Layout(type), p, r, g, b);
}

// One pixel from one type to another. A source without layout or order reads as black.
constexpr uint32_t Convert(uint32_t from, uint32_t to, uint32_t p) {
    // The zeros matter, since Unpack leaves them alone for an undefined source. Alpha isn't
    // carried over: 0xF800 from RGB layout 2 to RGB layout 5 gives 0xFFF80000.
    uint32_t r = 0, g = 0, b = 0;
    Unpack(from, p, r, g, b);
    return Pack(to, r, g, b);
}

inline uint32_t Read(const uint8_t* at, uint32_t bytes) {
    // memcpy lets the address be unaligned. Two and four bytes use the machine's byte order; three
    // are put together lowest byte first.
    switch (bytes) {
        case 1: return at[0];
        case 2: { uint16_t v; std::memcpy(&v, at, 2); return v; }
        case 3: return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
        case 4: { uint32_t v; std::memcpy(&v, at, 4); return v; }
        default: return 0;
    }
}

inline void Write(uint8_t* at, uint32_t bytes, uint32_t v) {
    // Mirrors Read's byte order for each size; bits above the pixel's bytes are dropped.
    switch (bytes) {
        case 1: at[0] = static_cast<uint8_t>(v); break;
        case 2: { uint16_t w = static_cast<uint16_t>(v); std::memcpy(at, &w, 2); break; }
        case 3: at[0] = static_cast<uint8_t>(v); at[1] = static_cast<uint8_t>(v >> 8); at[2] = static_cast<uint8_t>(v >> 16); break;
        case 4: std::memcpy(at, &v, 4); break;
        default: break;
    }
}

// 16.16 step, rounded up, of extent source pixels over n destination pixels.
constexpr uint32_t Step(uint32_t extent, uint32_t n) { return ((extent << 16) + n - 1) / n; }

}  // namespace k7q::pixels
