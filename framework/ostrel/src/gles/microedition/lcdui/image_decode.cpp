/*
 * Turns a block of PNG, JPEG or JNG bytes into a newly created pixel buffer, choosing the decoder
 * by the leading bytes. Each decoder checks the picture's sides before it creates the buffer,
 * picks the output format from the colour and alpha the file declares, and converts row by row
 * where the library's layout differs from that format. The PNG and JPEG libraries report errors by
 * a long jump, so their working state lives in a job structure owned by an outer function, which
 * frees it on success and failure alike. A failure gives null, never a partly filled picture.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"

#include <png.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/gles/microedition/lcdui/jng_reader.h"
#include "framework/ostrel/src/gles/microedition/lcdui/jpeg_source.h"

namespace qmt::microedition::lcdui {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJngStart[9] = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};

// Takes 64-bit values so that the unsigned header sizes arrive unnarrowed. It has to run before
// the casts to int32_t and before the buffer is created; a zero side is refused as well.
bool fitsSide(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= uint64_t(kMaxPictureSide) && height <= uint64_t(kMaxPictureSide);
}

// y is 64-bit so that y * stride is computed in 64 bits and cannot overflow an int on a large
// picture.
uint8_t* rowOf(const DPixelBuffer* b, int64_t y) { return b->data + y * b->stride; }

// Copies bytes because the output is addressed as uint8_t; the word lands in the machine's own
// byte order.
void putWord(uint8_t* p, uint16_t w) { std::memcpy(p, &w, 2); }

// ---- PNG

struct PngInput {
    const uint8_t* data;
    size_t size;
    // Never passes size, because pngRead advances it by at most what is left; the subtraction
    // there relies on that.
    size_t position;
};

// What a PNG decode holds, outside the frame of the function that jumps, so that every
// field is still right after a library error.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngInput input{};
    DPixelBuffer* out = nullptr;
    uint8_t* rows = nullptr;  // one row, or the whole picture when interlaced
    png_bytep* rowPointers = nullptr;
};

// libpng requires that an error handler does not return. The jump lands at the setjmp in pngDecode
// and runs no destructors on the way, so keep objects that need one out of that function.
[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    const size_t left = in->size - in->position;
    const size_t copied = n < left ? n : left;
    std::memcpy(out, in->data + in->position, copied);
    in->position += copied;
    // A request the block cannot fill ends the decode instead of leaving bytes unset.
    if (copied < n) png_error(png, "short");
}

enum class PngKind { kTransparentPalette, kRgba, kRgb, kGreyPalette };

// Converts one decoded row (RGBA or RGB bytes) into the output row.
void pngConvertRow(PngKind kind, const uint8_t* src, uint8_t* dst, int32_t width) {
    if (kind == PngKind::kTransparentPalette) {
        // One alpha bit remains: 128 and above become opaque, 127 and below transparent.
        for (int32_t x = 0; x < width; ++x, src += 4)
            putWord(dst + 2 * x, packRGBA5551(src[0], src[1], src[2], src[3] >= 128));
    } else if (kind == PngKind::kRgb) {
        for (int32_t x = 0; x < width; ++x, src += 3) putWord(dst + 2 * x, packRGB565(src[0], src[1], src[2]));
    } else if (kind == PngKind::kGreyPalette) {
        // Red, green and blue are equal in each pixel of this kind, so any one of the three bytes
        // is the grey level. kRgba has no branch because its rows are decoded directly into the
        // picture.
        for (int32_t x = 0; x < width; ++x) dst[x] = src[3 * x + 1];
    }
}

// On false the job may hold a picture and row buffers in any stage of completion; decodePng
// releases them. That is why each allocation goes into the job at once and not into a local
// variable.
bool pngDecode(PngJob* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_structp png = job->png;
    png_infop info = job->info;
    // Set before the header is read, so that the library itself refuses an oversized picture.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_read_fn(png, &job->input, pngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!fitsSide(width, height)) return false;

    // Together these give one byte per sample: 16-bit samples are cut to 8 bits, and samples
    // smaller than a byte are spread out to a byte each.
    png_set_strip_16(png);
    png_set_packing(png);
    bool transparent = false, greyPalette = true;
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) & PNG_INFO_tRNS) {
            png_set_tRNS_to_alpha(png);
            // Only an entry with alpha exactly 0 makes the palette count as transparent. With
            // alphas 128 and 255 the flag stays false, and the alpha is stripped further down,
            // leaving an opaque picture.
            for (int i = 0; i < alphaCount; ++i) transparent = transparent || alpha[i] == 0;
        }
        // A single coloured entry is enough to rule out the grey format, even if no pixel uses it.
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &palette, &entries) & PNG_INFO_PLTE)
            for (int i = 0; i < entries; ++i)
                greyPalette = greyPalette && palette[i].red == palette[i].green && palette[i].green == palette[i].blue;
    } else if (colour == PNG_COLOR_TYPE_GRAY) {
        // Grey files then share the three-byte path of RGB ones and end as RGB565; only grey
        // palettes become kPixelL8.
        png_set_gray_to_rgb(png);
    }

    PngKind kind;
    uint32_t format;
    size_t pixelBytes;
    if (colour == PNG_COLOR_TYPE_PALETTE && transparent) {
        kind = PngKind::kTransparentPalette, format = kPixelRGBA5551, pixelBytes = 4;
    } else if (colour == PNG_COLOR_TYPE_RGBA) {
        kind = PngKind::kRgba, format = kPixelRGBA8888, pixelBytes = 4;
    } else if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_PALETTE) {
        // Needed for a palette whose alpha was expanded above but has no fully transparent entry:
        // its rows would otherwise have four bytes per pixel, not three.
        png_set_strip_alpha(png);
        const bool grey = colour == PNG_COLOR_TYPE_PALETTE && greyPalette;
        kind = grey ? PngKind::kGreyPalette : PngKind::kRgb, format = grey ? kPixelL8 : kPixelRGB565, pixelBytes = 3;
    } else {
        // Grey with alpha is the colour type that ends here; it is not decoded.
        return false;
    }
    // Has to come before png_read_update_info. The result is 1 for a plain file and 7 for an
    // interlaced one.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * pixelBytes;
    // The buffers below are sized from pixelBytes, so the library must agree on the row length:
    // 100 RGB pixels must give 300 bytes. A mismatch would let it write past a row.
    if (png_get_rowbytes(png, info) != rowBytes) return false;

    job->out = DPixelBuffer::create(int32_t(width), int32_t(height), format);
    if (!job->out) return false;
    const bool direct = kind == PngKind::kRgba;
    if (direct || passes > 1) {
        // Every row at once: straight into the picture, or into a whole decoded copy when
        // the passes of an interlaced file fill the rows in turn.
        uint8_t* base = job->out->data;
        size_t stride = size_t(job->out->stride);
        if (!direct) {
            job->rows = static_cast<uint8_t*>(zu::malloc(rowBytes * height));
            if (!job->rows) return false;
            base = job->rows, stride = rowBytes;
        }
        job->rowPointers = static_cast<png_bytep*>(zu::malloc(sizeof(png_bytep) * height));
        if (!job->rowPointers) return false;
        for (png_uint_32 y = 0; y < height; ++y) job->rowPointers[y] = base + y * stride;
        png_read_image(png, job->rowPointers);
        if (!direct)
            for (png_uint_32 y = 0; y < height; ++y)
                pngConvertRow(kind, job->rowPointers[y], rowOf(job->out, y), int32_t(width));
    } else {
        job->rows = static_cast<uint8_t*>(zu::malloc(rowBytes));
        if (!job->rows) return false;
        for (png_uint_32 y = 0; y < height; ++y) {
            // With a single pass the rows come in order, so one row buffer serves the whole
            // picture.
            png_read_row(png, job->rows, nullptr);
            pngConvertRow(kind, job->rows, rowOf(job->out, y), int32_t(width));
        }
    }
    // Reads the chunks after the pixels. An error here, such as a file cut off before its end,
    // still fails the decode although the rows are already converted.
    png_read_end(png, nullptr);
    return true;
}

DPixelBuffer* decodePng(const uint8_t* data, size_t size) {
    PngJob job;
    job.input = PngInput{data, size, 0};
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (job.png) job.info = png_create_info_struct(job.png);
    const bool ok = job.info && pngDecode(&job);
    // Either structure may be missing if its creation failed, so null is passed in place of the
    // address of a null pointer.
    png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
    zu::free(job.rows);
    zu::free(job.rowPointers);
    if (ok) return job.out;
    DPixelBuffer::destroy(job.out);
    return nullptr;
}

// ---- JPEG

// RGBX bytes to RGB565 words, as packRGB565 packs them: eight pixels a step in SSE2 (the
// compiler keeps this loop scalar), the rest one at a time.
void packRgbxRow(const uint8_t* in, uint8_t* out, JDIMENSION width) {
    // Shared by both loops: of 20 pixels the vector loop takes 16 in two steps and the scalar loop
    // the last 4.
    JDIMENSION x = 0;
#if defined(__SSE2__)
    const __m128i red = _mm_set1_epi32(0xF8), green = _mm_set1_epi32(0x7E0), blue = _mm_set1_epi32(0x1F);
    // Each 32-bit lane holds red in its lowest byte, then green, then blue. For (255, 128, 64) red
    // gives 0xF800, green 0x0400 and blue 0x0008, together 0xFC08, the same word as packRGB565.
    const auto pack4 = [&](__m128i v) {
        const __m128i w = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, red), 8),
                                                    _mm_and_si128(_mm_srli_epi32(v, 5), green)),
                                       _mm_and_si128(_mm_srli_epi32(v, 19), blue));
        // Sign-extended, so that the saturating pack keeps all 16 bits.
        return _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
    };
    for (; x + 8 <= width; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_packs_epi32(pack4(a), pack4(b)));
    }
#endif
    for (; x < width; ++x) putWord(out + 2 * x, packRGB565(in[4 * x], in[4 * x + 1], in[4 * x + 2]));
}

struct JpegJob {
    jpeg_decompress_struct info;
    JpegQuietError error;
    JpegSpanSource source;
    JpegSpan span;
    // Tells decodeJpeg whether there is a decompressor to destroy.
    bool created = false;
    DPixelBuffer* out = nullptr;
    uint8_t* row = nullptr;
};

bool jpegDecode(JpegJob* job) {
    jpeg_decompress_struct* info = &job->info;
    jpegUseQuietErrors(info, &job->error);
    if (setjmp(job->error.jump)) return false;
    // Set before the creation, so that an error jump out of it still leads to the clean-up. The
    // job starts zeroed, which lets the destroy call cope with a half-made decompressor.
    job->created = true;
    jpeg_create_decompress(info);
    jpegUseSpans(info, &job->source, &job->span, 1);
    jpegLimitMemory(info);
    // TRUE makes a stream that holds only tables and no picture an error.
    jpeg_read_header(info, TRUE);
    // Before the start, which reads a whole progressive file into memory sized by the header.
    if (!fitsSide(info->image_width, info->image_height)) return false;
    // From the spaces that it converts to RGB the library gives 4-byte RGBX rows (its fast
    // conversion), packed here a block of rows at a time with a loop the compiler widens;
    // other spaces come as RGB rows, packed per pixel.
    const J_COLOR_SPACE in = info->jpeg_color_space;
    const bool padded = in == JCS_YCbCr || in == JCS_GRAYSCALE || in == JCS_RGB;
    // These settings belong between the two calls: reading the header resets them to defaults, and
    // the start acts on them.
    info->out_color_space = padded ? JCS_EXT_RGBX : JCS_RGB;
    info->scale_num = 1;
    info->scale_denom = 1;
    info->output_gamma = 1.0;
    jpeg_start_decompress(info);
    const JDIMENSION width = info->output_width, height = info->output_height;
    // The row buffer and the packing loops assume exactly 4 or 3 bytes per pixel, so anything else
    // is refused before memory is taken.
    if (info->output_components != (padded ? 4 : 3) || !fitsSide(width, height)) return false;
    job->out = DPixelBuffer::create(int32_t(width), int32_t(height), kPixelRGB565);
    if (!job->out) return false;
    constexpr JDIMENSION kBlock = 8;
    // Room for eight RGBX rows or a single RGB row: at width 100 that is 100 * 32 + 1 = 3201 or
    // 301 bytes.
    job->row = static_cast<uint8_t*>(zu::malloc(size_t(width) * (padded ? 4 * kBlock : 3) + 1));
    if (!job->row) return false;
    while (info->output_scanline < height) {
        // Taken before reading, because the library advances output_scanline itself; the loop has
        // no counter of its own.
        const JDIMENSION y = info->output_scanline;
        if (padded) {
            JSAMPROW rows[kBlock];
            // The last block may be short: height 20 is read as 8, 8 and 4 rows.
            const JDIMENSION n = std::min(kBlock, height - y);
            for (JDIMENSION i = 0; i < n; ++i) rows[i] = job->row + size_t(i) * width * 4;
            // The library may deliver fewer rows than asked for, so the block is filled in several
            // calls. Zero rows means no progress and ends the decode; otherwise the loop would not
            // finish.
            JDIMENSION got = 0;
            while (got < n) {
                const JDIMENSION read = jpeg_read_scanlines(info, rows + got, n - got);
                if (read == 0) return false;
                got += read;
            }
            for (JDIMENSION i = 0; i < n; ++i) packRgbxRow(rows[i], rowOf(job->out, y + i), width);
            continue;
        }
        JSAMPROW rows[1] = {job->row};
        if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
        uint8_t* dst = rowOf(job->out, y);
        for (JDIMENSION x = 0; x < width; ++x)
            putWord(dst + 2 * x, packRGB565(job->row[3 * x], job->row[3 * x + 1], job->row[3 * x + 2]));
    }
    jpeg_finish_decompress(info);
    return true;
}

DPixelBuffer* decodeJpeg(const uint8_t* data, size_t size) {
    JpegJob job{};
    job.span = JpegSpan{data, size};
    const bool ok = jpegDecode(&job);
    if (job.created) jpeg_destroy_decompress(&job.info);
    zu::free(job.row);
    if (ok) return job.out;
    DPixelBuffer::destroy(job.out);
    return nullptr;
}

// ---- JNG

void* jngAllocate(size_t size) { return zu::malloc(size); }
void jngFree(void* block) { zu::free(block); }
void jngQuiet(JngContext*, int, uint32_t, int32_t, const char*) {}

// Leaves the context to decodeJng, which destroys it on success and failure, so the early returns
// here need no clean-up.
DPixelBuffer* decodeJngWith(JngContext* jng) {
    if (!jngReadHeader(jng)) return nullptr;
    const uint32_t width = jngGetWidth(jng), height = jngGetHeight(jng);
    const int kind = jngGetColourKind(jng);
    const bool alphaKind = kind == kJngGreyAlpha || kind == kJngColourAlpha;
    const int headerDepth = jngGetAlphaDepth(jng);
    // Zero for kinds without alpha. A header that gives such a kind an alpha depth is refused
    // below, as is an alpha depth without alpha data or the reverse.
    const int depth = alphaKind ? headerDepth : 0;
    const bool alphaChunks = jngGetAlphaBytes(jng) > 0;
    // Alpha data and header must agree, so that every row fits the target buffer.
    if (!fitsSide(width, height) || alphaChunks != (depth > 0) || (headerDepth > 0 && !alphaKind)) return nullptr;
    const bool grey = kind == kJngGrey || kind == kJngGreyAlpha;
    uint32_t format = depth == 0   ? kPixelRGB565
                      : depth == 1 ? kPixelRGBA5551
                      : kind == kJngGrey     ? kPixelL8
                      : kind == kJngGreyAlpha ? kPixelLA88
                                              : kPixelRGBA8888;
    // Depths from 2 up are brought to 8 bits, so alpha fills one byte per pixel as the L+A and
    // RGBA formats need. Depth 1 is left alone and becomes the single bit of RGBA5551.
    if (depth >= 2 && !jngSetAlphaDepth(jng, 8)) return nullptr;
    if (!jngSetSampleDepth(jng, 8) || !jngSelectStream(jng, 0) ||
        !jngSetOutputType(jng, grey ? kJngOutGrey : kJngOutRGB) || !jngStart(jng))
        return nullptr;

    DPixelBuffer* out = DPixelBuffer::create(int32_t(width), int32_t(height), format);
    // Also the offset of the alpha within a reader pixel: 1 after a grey byte, 3 after RGB.
    const int colourBytes = jngGetComponents(jng);
    const int pixelBytes = colourBytes + jngGetAlphaBytes(jng);
    // Packed 16-bit pictures go through one row of reader pixels.
    uint8_t* row = depth < 2 ? static_cast<uint8_t*>(zu::malloc(size_t(width) * 4)) : nullptr;
    // Once the reader has started, failures are collected in ok instead of returning, so that the
    // row is freed and jngFinish is reached on each path.
    bool ok = out && (depth >= 2 || row);
    for (uint32_t y = 0; ok && y < height; ++y) {
        uint8_t* dst = rowOf(out, y);
        // Here the reader's pixel layout is already that of the target format, so rows go straight
        // into the picture.
        if (depth >= 2) {
            ok = jngReadRow(jng, dst);
            continue;
        }
        ok = jngReadRow(jng, row);
        for (uint32_t x = 0; ok && x < width; ++x) {
            const uint8_t* p = row + size_t(x) * size_t(pixelBytes);
            const uint8_t r = p[0], g = grey ? p[0] : p[1], b = grey ? p[0] : p[2];
            // Any nonzero alpha counts as opaque here, unlike the threshold of 128 used for PNG
            // palettes.
            putWord(dst + 2 * x, depth == 1 ? packRGBA5551(r, g, b, p[colourBytes] != 0) : packRGB565(r, g, b));
        }
    }
    zu::free(row);
    jngFinish(jng);
    if (ok) return out;
    DPixelBuffer::destroy(out);
    return nullptr;
}

DPixelBuffer* decodeJng(const uint8_t* data, size_t size) {
    JngContext* jng = jngCreate(nullptr, data, size, jngAllocate, jngFree, jngQuiet, kJngCheckCriticalCrc);
    if (!jng) return nullptr;
    DPixelBuffer* out = decodeJngWith(jng);
    jngDestroy(jng);
    return out;
}

// Reads n bytes without knowing the length of the block; callers must have checked it.
bool startsWith(const uint8_t* p, const uint8_t* prefix, size_t n) { return std::memcmp(p, prefix, n) == 0; }

// Reads up to p[10], so at least 11 bytes must be present. Only files whose first segment is a
// JFIF or Exif one are accepted; the identifier starts at offset 6, after the marker and the two
// length bytes.
bool isJpeg(const uint8_t* p) {
    static constexpr uint8_t kJfif[] = {0x4A, 0x46, 0x49, 0x46, 0x00}, kExif[] = {0x45, 0x78, 0x69, 0x66, 0x00};
    if (p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF) return false;
    return (p[3] == 0xE0 && startsWith(p + 6, kJfif, 5)) || (p[3] == 0xE1 && startsWith(p + 6, kExif, 5));
}

}  // namespace

DPixelBuffer* decodeImage(const uint8_t* first, const uint8_t* last) {
    if (!first || !last || last < first) return nullptr;
    // last points at the final byte, not past it, so first == last is a block of one byte.
    const size_t length = size_t(last - first) + 1;
    // The length test comes first because the comparison reads without bounds. The choice is
    // final: if the chosen decoder fails, no other one is tried.
    if (length >= 9 && startsWith(first, kPngSignature, sizeof kPngSignature)) return decodePng(first, length);
    if (length >= 12 && isJpeg(first)) return decodeJpeg(first, length);
    if (length >= 10 && startsWith(first, kJngStart, sizeof kJngStart)) return decodeJng(first, length);
    return nullptr;
}

}  // namespace qmt::microedition::lcdui
