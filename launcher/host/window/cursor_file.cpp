/*
 * Decodes Windows cursor, icon and animated cursor data into ARGB frames. CursorFileDecode sends
 * RIFF data to DecodeAni, which passes each icon chunk to DecodeCur; other data goes to DecodeCur
 * directly. DecodeCur tries the directory's images in order until DecodeBitmap accepts one. They
 * all read through CursorBytes, whose offsets count from the start of the current piece.
 * CursorFileRead and CursorFileIsWindows stand apart: one loads a file, the other looks only at
 * its first bytes.
 */
#include "launcher/host/window/cursor_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace k7q::host {
namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kBitmapHeaderSize = 40;
constexpr size_t kAniHeaderSize = 36;
constexpr uint32_t kAniIconFrames = 1;

// A bounded view of the file: reads past its end answer 0 and mark it failed.
struct CursorBytes {
    const uint8_t* data;
    size_t size;

    // Subtracting instead of adding offset and n avoids overflow with huge values from the file.
    // For size 10, offset 8 and n 4 it tests 4 <= 2 and fails.
    bool Has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    // A 0 from a short read looks like a stored 0, so callers use Has where the difference
    // matters.
    uint32_t U16(size_t offset) const { return Has(offset, 2) ? data[offset] | data[offset + 1] << 8 : 0; }
    uint32_t U32(size_t offset) const {
        return Has(offset, 4) ? static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
                                    static_cast<uint32_t>(data[offset + 2]) << 16 |
                                    static_cast<uint32_t>(data[offset + 3]) << 24
                              : 0;
    }
    bool Tag(size_t offset, const char* tag) const { return Has(offset, 4) && std::memcmp(data + offset, tag, 4) == 0; }
    // Does no check of its own: the caller must have tested the range with Has.
    CursorBytes Sub(size_t offset, size_t n) const { return {data + offset, n}; }
};

// Rows of a bitmap are padded to whole 32-bit words.
size_t RowBytes(uint32_t width, uint32_t bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// Expects header, palette, colour rows and mask rows in that order. A failure can leave frame
// partly filled, so callers use it only on success.
bool DecodeBitmap(CursorBytes b, uint32_t hotX, uint32_t hotY, CursorFrame* frame) {
    if (!b.Has(0, kBitmapHeaderSize) || b.U32(0) < kBitmapHeaderSize) return false;
    const auto width = static_cast<int32_t>(b.U32(4));
    // The stored height counts the colour rows and the mask rows together: 64 means an image 32
    // high. It must therefore be even.
    const auto doubled = static_cast<int32_t>(b.U32(8));
    const uint32_t bits = b.U16(14);
    if (b.U32(16) != 0) return false;  // compressed bitmaps are not cursors
    if (width <= 0 || doubled <= 0 || doubled % 2 != 0) return false;
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(doubled / 2);
    // This limit also bounds the allocation and the size products below.
    if (w > kCursorSideMax || h > kCursorSideMax) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    size_t offset = b.U32(0);
    size_t paletteSize = 0;
    if (bits <= 8) {
        const uint32_t used = b.U32(32);
        // A count of 0, or one too large for the depth, means a full palette: at 4 bits, 0 gives
        // 16 entries and 10 gives 10.
        paletteSize = used != 0 && used < (1u << bits) ? used : (1u << bits);
    }
    const size_t palette = offset;
    offset += paletteSize * 4;
    // At width 33, a 24-bit colour row takes 100 bytes and a mask row 8.
    const size_t colourRow = RowBytes(w, bits), maskRow = RowBytes(w, 1);
    const size_t colours = offset, mask = offset + colourRow * h;
    // The mask must be present even for 32-bit images, whose own alpha may make it unnecessary.
    if (!b.Has(palette, paletteSize * 4) || !b.Has(colours, colourRow * h) || !b.Has(mask, maskRow * h)) return false;
    // A hot spot outside the image falls back to the top left corner.
    if (hotX >= w || hotY >= h) hotX = hotY = 0;
    *frame = {w, h, hotX, hotY, 0, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    bool anyAlpha = false;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are stored bottom up: with h 32, output row 0 comes from stored row 31.
        const uint8_t* row = b.data + colours + colourRow * (h - 1 - y);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t pixel;
            if (bits == 32) {
                pixel = static_cast<uint32_t>(row[x * 4 + 3]) << 24 | row[x * 4 + 2] << 16 | row[x * 4 + 1] << 8 |
                        row[x * 4];
                // One pixel with non-zero alpha makes the whole image use its own alpha and ignore
                // the mask. If all are zero, the mask decides.
                anyAlpha |= (pixel >> 24) != 0;
            } else if (bits == 24) {
                pixel = 0xFF000000u | row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
            } else {
                const uint32_t perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x 0 shifts by 4 and x 1
                // by 0.
                const uint32_t shift = 8 - bits * (x % perByte + 1);
                const uint32_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                // A palette shorter than the depth allows leaves some indexes without a colour.
                if (index >= paletteSize) return false;
                const uint8_t* p = b.data + palette + index * 4;
                pixel = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
            }
            frame->argb[static_cast<size_t>(y) * w + x] = pixel;
        }
    }
    // Without alpha of its own a pixel is shown unless its mask bit is set.
    if (!anyAlpha) {
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = b.data + mask + maskRow * (h - 1 - y);
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t& pixel = frame->argb[static_cast<size_t>(y) * w + x];
                // For x 10 this takes bit 5 of byte 1. A masked pixel loses its colour as well as
                // its alpha.
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                pixel = transparent ? 0 : (pixel | 0xFF000000u);
            }
        }
    }
    return true;
}

bool DecodeCur(CursorBytes b, CursorFrame* frame) {
    const uint32_t type = b.U16(2), count = b.U16(4);
    if (!b.Has(0, kDirectorySize) || b.U16(0) != 0 || (type != 1 && type != 2) || count == 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = kDirectorySize + i * kEntrySize;
        // A directory cut short fails the whole file, while an image that is out of range or
        // undecodable is merely skipped.
        if (!b.Has(entry, kEntrySize)) return false;
        const size_t bytes = b.U32(entry + 8), offset = b.U32(entry + 12);
        if (!b.Has(offset, bytes)) continue;
        const CursorBytes image = b.Sub(offset, bytes);
        // PNG images are passed over in favour of a later bitmap entry.
        if (image.Tag(0, "\x89PNG")) continue;
        if (!DecodeBitmap(image, b.U16(entry + 4), b.U16(entry + 6), frame)) continue;
        // Icons have no hot spot (those words are planes and bits there): theirs is the middle.
        if (type == 1) {
            frame->hotX = frame->width / 2;
            frame->hotY = frame->height / 2;
        }
        return true;
    }
    return false;
}

// Walks the chunks first, noting where the tables lie and decoding the frames, then builds the
// steps, so the tables may come before or after the frames.
bool DecodeAni(CursorBytes b, std::vector<CursorFrame>* steps) {
    if (!b.Tag(0, "RIFF") || !b.Tag(8, "ACON")) return false;
    // The RIFF size leaves out its own 8-byte header. Taking the smaller value ignores trailing
    // data and keeps the walk inside the buffer.
    const size_t end = std::min(b.size, static_cast<size_t>(b.U32(4)) + 8);
    size_t header = 0, rate = 0, sequence = 0;
    std::vector<CursorFrame> frames;
    uint32_t frameCount = 0, stepCount = 0, jiffies = 0;
    for (size_t at = 12; at + 8 <= end;) {
        const size_t size = b.U32(at + 4), body = at + 8;
        if (size > end - body) return false;
        // Offset 0 can stand for "not found" because chunk bodies start at 20 or later.
        if (b.Tag(at, "anih") && size >= kAniHeaderSize) header = body;
        if (b.Tag(at, "rate")) rate = body;
        if (b.Tag(at, "seq ")) sequence = body;
        // Runs once, as frameCount is non-zero afterwards.
        if (header && !frameCount) {
            frameCount = b.U32(header + 4);
            stepCount = b.U32(header + 8);
            jiffies = b.U32(header + 28);
            if ((b.U32(header + 32) & kAniIconFrames) == 0) return false;  // raw frames are not shown
            if (frameCount == 0 || frameCount > kCursorStepsMax || stepCount > kCursorStepsMax) return false;
            if (stepCount == 0) stepCount = frameCount;
        }
        if (b.Tag(at, "LIST") && size >= 4 && b.Tag(body, "fram")) {
            // The first 4 bytes of the body are the list's type; its chunks follow.
            for (size_t in = body + 4; in + 8 <= body + size;) {
                const size_t n = b.U32(in + 4);
                if (n > body + size - (in + 8)) return false;
                if (b.Tag(in, "icon")) {
                    if (frames.size() >= kCursorStepsMax) return false;
                    CursorFrame frame;
                    if (!DecodeCur(b.Sub(in + 8, n), &frame)) return false;
                    frames.push_back(std::move(frame));
                }
                in += 8 + n + (n & 1);
            }
        }
        // Chunks are padded to an even length: a body of 5 bytes occupies 6.
        at = body + size + (size & 1);
    }
    if (!header || frames.size() != frameCount) return false;
    if (rate && !b.Has(rate, static_cast<size_t>(stepCount) * 4)) return false;
    if (sequence && !b.Has(sequence, static_cast<size_t>(stepCount) * 4)) return false;
    // Without a sequence table step i shows frame i, so the counts must agree.
    if (!sequence && stepCount != frameCount) return false;
    steps->clear();
    for (uint32_t i = 0; i < stepCount; ++i) {
        // Two frames with the sequence 0, 1, 0 give three steps. Frames are copied because each
        // step has its own delay.
        const uint32_t index = sequence ? b.U32(sequence + i * 4) : i;
        if (index >= frames.size()) return false;
        steps->push_back(frames[index]);
        // The rate table gives each step its own time; otherwise the header's applies to all. Ten
        // ticks become 166 ms, and the cap of 600000 keeps the result within 32 bits.
        const uint32_t ticks = rate ? b.U32(rate + i * 4) : jiffies;
        // A jiffy is 1/60 s; a step of none would spin.
        steps->back().delayMs = std::max<uint32_t>(1, static_cast<uint32_t>(std::min<uint64_t>(ticks, 600000) * 1000 / 60));
    }
    return true;
}

constexpr long kCursorFileMax = 4l << 20;

}  // namespace

// Needs a seekable file, as the size is found by seeking to the end. An empty file succeeds with
// no bytes; one over 4 MiB is refused.
bool CursorFileRead(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && size <= kCursorFileMax && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    if (!ok) bytes->clear();
    return ok;
}

// A true answer is no promise that decoding works: any RIFF file passes, whatever its form type.
bool CursorFileIsWindows(const uint8_t* data, size_t size) {
    const CursorBytes b{data, size};
    return b.Tag(0, "RIFF") || (b.Has(0, kDirectorySize) && b.U16(0) == 0 && (b.U16(2) == 1 || b.U16(2) == 2));
}

bool CursorFileDecode(const uint8_t* data, size_t size, std::vector<CursorFrame>* frames) {
    frames->clear();
    if (!data) return false;
    const CursorBytes b{data, size};
    if (b.Tag(0, "RIFF")) {
        if (DecodeAni(b, frames)) return true;
        // DecodeAni may have added steps before it met a bad frame index.
        frames->clear();
        return false;
    }
    CursorFrame frame;
    if (!DecodeCur(b, &frame)) return false;
    frames->push_back(std::move(frame));
    return true;
}

}  // namespace k7q::host
