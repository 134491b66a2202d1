/*
 * Turns a JPEG held in memory into RGB rows and blends them into a clipped rectangle of a 16-bit
 * or 32-bit surface. The file entry point reads the whole file and hands it to the buffer entry
 * point, which decodes, draws, shows the surface and then sends the stop notification, in that
 * order. Decoding runs through libjpeg with its own error manager and memory source, so a fatal
 * error or an early end of data becomes a plain failure. A decoder that failed reports a size of 0
 * x 0, and drawing skips it.
 */
#include "launcher/media/video/picture_display.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <new>

#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/graphics/pixels/pixel_codec.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/media/video/video_device.h"

namespace k7q {
namespace {

// Files above this cannot hold a picture that the decoder accepts.
constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

// libjpeg's standard error manager would end the process: jump back to the decoder instead.
struct ErrorManager {
    // Must stay the first member: libjpeg only knows a pointer to this base, and OnError casts
    // that pointer back to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this unwinds to the setjmp in Decode, which
// then sees 1 and gives up.
[[noreturn]] void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

// The whole block is the input from the start. When libjpeg asks for more, the data ended
// early: an end-of-image marker ends the picture, and the decode counts as failed.
struct MemorySource {
    // First member for the same reason as in ErrorManager: SourceFill casts info->src back to
    // MemorySource.
    jpeg_source_mgr base;
    bool ranOut;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceInit(j_decompress_ptr) {}
// Returning TRUE tells libjpeg that bytes are available, so it goes on instead of suspending. Each
// further call offers the same two marker bytes again, so a decoder that keeps asking never reads
// past the caller's block.
boolean SourceFill(j_decompress_ptr info) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    source->ranOut = true;
    source->base.next_input_byte = kEndOfImage;
    source->base.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}
// A skip longer than the rest just empties the buffer: skipping 500 with 120 left leaves 0, and
// the next read goes through SourceFill, which marks the picture as cut short.
void SourceSkip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* s = info->src;
    const size_t n = std::min(static_cast<size_t>(count), s->bytes_in_buffer);
    s->next_input_byte += n;
    s->bytes_in_buffer -= n;
}
void SourceTerm(j_decompress_ptr) {}

// The pixel a sample falls on and the member after it (the same one for a single pixel);
// row or column round(f), kept one short of the last so that the pair stays inside.
struct PairIndex {
    int32_t first;
    int32_t second;
};
// With n = 4, f = 1.4 gives {1, 2}, while f = 2.6 rounds to 3 and is pulled back to {2, 3}. A
// single row or column gives {0, 0}, so no neighbour outside the picture is read.
PairIndex Pair(float f, int32_t n) {
    int32_t t = static_cast<int32_t>(static_cast<double>(f) + 0.5);
    if (t < 0) t = 0;
    if (n < 2) return {0, 0};
    if (t >= n - 1) t = n - 2;
    return {t, t + 1};
}

// Maps the last target pixel onto the last source pixel: from 101 to 51 pixels the step is 100 /
// 50 = 2, so target 50 samples source 100. A target of one pixel would divide by zero and uses
// step 0, the first source pixel.
float Step(int32_t source, int32_t target) {
    if (target < 2) return 0.0f;
    return static_cast<float>(static_cast<long double>(source - 1) / (target - 1));
}

// Pair rounds to the nearest pixel, so a weight can be negative (f = 1.6 with first = 2 gives
// -0.4) and a blended sum can leave 0 to 255. The limits are tested before the cast because
// converting a float that does not fit is undefined.
uint32_t Channel(float sum) {
    if (sum >= 255.0f) return 255;
    if (sum <= 0.0f) return 0;
    return static_cast<uint32_t>(sum);
}

template <typename Pixel>
void Blit(const JpegDecoder& d, const PictureTarget& t, Pixel* pixels) {
    const int32_t W = d.Width(), H = d.Height(), C = d.Components();
    const float ys = Step(H, t.height), xs = Step(W, t.width);
    // i and j count from the target rectangle's own corner, not the surface's. With x = -10 and
    // clipLeft = 0, jBegin is 10, so the first ten columns are skipped but the scale stays that of
    // the full rectangle.
    const int64_t iBegin = int64_t{t.clipTop} - t.y, iEnd = int64_t{t.clipBottom} - t.y;
    const int64_t jBegin = int64_t{t.clipLeft} - t.x, jEnd = int64_t{t.clipRight} - t.x;
    if (iBegin >= iEnd || jBegin >= jEnd) return;

    struct Column {
        int32_t right;
        float wx;
    };
    // Horizontal positions and weights are the same in every row, so they are worked out once here
    // and reused.
    std::vector<Column> columns(static_cast<size_t>(jEnd - jBegin));
    for (int64_t j = jBegin; j < jEnd; ++j) {
        const float fx = static_cast<float>(j) * xs;
        const PairIndex p = Pair(fx, W);
        columns[static_cast<size_t>(j - jBegin)] = {p.second, fx - static_cast<float>(p.first)};
    }
    // Each column's left pair is the right pair of the column before it. A clipped row starts
    // with the pair that the column before the clip would have carried, so that clipping never
    // changes a drawn pixel.
    const int32_t firstLeft = jBegin > 0 ? Pair(static_cast<float>(jBegin - 1) * xs, W).second : 0;

    const uint8_t* picture = d.Picture();
    for (int64_t i = iBegin; i < iEnd; ++i) {
        const float fy = static_cast<float>(i) * ys;
        const PairIndex rows = Pair(fy, H);
        const float wy = fy - static_cast<float>(rows.first);
        const uint8_t* top = picture + static_cast<size_t>(C) * static_cast<size_t>(rows.first) * W;
        const uint8_t* bottom = picture + static_cast<size_t>(C) * static_cast<size_t>(rows.second) * W;
        const uint8_t* leftTop = top + static_cast<size_t>(C) * firstLeft;
        const uint8_t* leftBottom = bottom + static_cast<size_t>(C) * firstLeft;
        // The pitch counts pixels, matching the pointer's type. The sums cannot be negative,
        // because the clip starts at 0 or later: y = -5 gives iBegin = 5 and surface row 0.
        Pixel* out = pixels + (t.y + i) * int64_t{t.pitch} + (t.x + jBegin);
        for (const Column& c : columns) {
            const uint8_t* rightTop = top + static_cast<size_t>(C) * c.right;
            const uint8_t* rightBottom = bottom + static_cast<size_t>(C) * c.right;
            // The four weights add up to 1: wy = 0.25 and wx = 0.5 give 0.375 for each top pixel
            // and 0.125 for each bottom one.
            const float wRt = (1.0f - wy) * c.wx, wLt = (1.0f - wy) * (1.0f - c.wx);
            const float wRb = wy * c.wx, wLb = wy * (1.0f - c.wx);
            uint32_t v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = Channel(wRt * rightTop[k] + wLt * leftTop[k] + wRb * rightBottom[k] + wLb * leftBottom[k]);
            *out++ = static_cast<Pixel>(pixels::Pack(t.pixelType, v[0], v[1], v[2]));
            leftTop = rightTop;
            leftBottom = rightBottom;
        }
    }
}

}  // namespace

// Decode may fail after it has set the size or filled some rows, so everything is cleared here and
// callers never see a partial picture.
JpegDecoder::JpegDecoder(const void* bytes, size_t length, bool keep) {
    ok_ = bytes && length > 0 && Decode(static_cast<const uint8_t*>(bytes), length, keep);
    if (!ok_) {
        width_ = height_ = components_ = 0;
        picture_.clear();
    }
}

bool JpegDecoder::Decode(const uint8_t* bytes, size_t length, bool keep) {
    jpeg_decompress_struct info;
    ErrorManager error;
    MemorySource source;
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnError;
    error.base.output_message = OnMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Creating the object clears the rest of the structure, so the source is attached only
    // afterwards.
    jpeg_create_decompress(&info);
    source.base.next_input_byte = bytes;
    source.base.bytes_in_buffer = length;
    source.base.init_source = SourceInit;
    source.base.fill_input_buffer = SourceFill;
    source.base.skip_input_data = SourceSkip;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = SourceTerm;
    source.ranOut = false;
    info.src = &source.base;

    // The size is checked from the header, before memory is set aside for the picture. The product
    // is taken in 64 bits so that it cannot wrap; 4096 x 4096 is exactly the limit and still
    // passes.
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width > 0 && info.image_height > 0 &&
              uint64_t{info.image_width} * info.image_height <= kMaxPixels;
    if (ok) {
        // Grey pictures are widened to RGB; libjpeg refuses what it cannot turn into RGB.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        ok = info.output_components == 3;
    }
    if (ok) {
        width_ = static_cast<int32_t>(info.output_width);
        height_ = static_cast<int32_t>(info.output_height);
        components_ = info.output_components;
        const size_t rowBytes = static_cast<size_t>(width_) * components_;
        // The row comes from libjpeg's image pool, so jpeg_destroy_decompress frees it on the
        // error jump too.
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(rowBytes), 1);
        // Without keep the rows are still decoded and dropped, so a size is reported only for a
        // picture that decodes to its end.
        if (keep) {
            try {
                picture_.resize(rowBytes * static_cast<size_t>(height_));
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
        while (ok && info.output_scanline < info.output_height) {
            if (jpeg_read_scanlines(&info, row, 1) != 1) {
                ok = false;
                break;
            }
            // The read has already advanced output_scanline, hence the minus one: after the first
            // row it is 1 and the copy goes to offset 0.
            if (keep)
                std::copy(row[0], row[0] + rowBytes, picture_.data() + rowBytes * (info.output_scanline - 1));
        }
        if (ok) jpeg_finish_decompress(&info);
    }
    // libjpeg only warns about missing data and fills in the rest, so this flag is what turns a
    // cut file into a failure. It is read after jpeg_finish_decompress, which may itself still ask
    // for input.
    ok = ok && !source.ranOut;
    jpeg_destroy_decompress(&info);
    return ok;
}

// A rectangle at x = -20, 100 wide, on a 640-wide surface gets clipLeft 0 and clipRight 80. One
// wholly outside ends up with left >= right or top >= bottom, which Blit takes as nothing to draw.
// For pixel sizes other than 2 and 4 bytes both pointers stay null and PictureScaleBlit does
// nothing.
PictureTarget PictureTargetMake(void* pixels, int32_t surfaceWidth, int32_t surfaceHeight, int32_t pitchBytes,
                                uint32_t pixelType, int32_t x, int32_t y, int32_t width, int32_t height) {
    PictureTarget t{};
    t.bytesPerPixel = static_cast<int32_t>(PixelTypeBits(pixelType) / 8);
    if (t.bytesPerPixel == 2) t.pixels16 = static_cast<uint16_t*>(pixels);
    if (t.bytesPerPixel == 4) t.pixels32 = static_cast<uint32_t*>(pixels);
    t.pitch = t.bytesPerPixel > 0 ? pitchBytes / t.bytesPerPixel : 0;
    t.width = width;
    t.height = height;
    t.clipLeft = std::max(x, 0);
    t.clipTop = std::max(y, 0);
    t.clipRight = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width, surfaceWidth));
    t.clipBottom = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height, surfaceHeight));
    t.x = x;
    t.y = y;
    t.pixelType = pixelType;
    return t;
}

void JpegImageSize(const void* bytes, uint32_t length, int32_t* width, int32_t* height) {
    JpegDecoder decoder(bytes, length, false);
    *width = decoder.Width();
    *height = decoder.Height();
}

void PictureScaleBlit(const JpegDecoder& decoder, const PictureTarget& target) {
    if (!decoder.Ok() || decoder.Width() <= 0 || decoder.Height() <= 0 || decoder.Components() < 3) return;
    if (target.width <= 0 || target.height <= 0 || target.pitch <= 0) return;
    if (target.pixels16) Blit(decoder, target, target.pixels16);
    else if (target.pixels32) Blit(decoder, target, target.pixels32);
}

bool JpegDrawToSurface(const void* bytes, uint32_t length, int32_t x, int32_t y, int32_t width, int32_t height) {
    JpegDecoder decoder(bytes, length, true);
    if (!decoder.Ok()) return false;
    void* pixels = k7qSurfacePtr();
    // Having no surface counts as success: the picture did decode, and the caller still goes on to
    // show and notify.
    if (!pixels) return true;
    PictureScaleBlit(
        decoder,
        PictureTargetMake(pixels, k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT),
                          k7qSurfaceGetInt(K7Q_SURFACE_PITCH),
                          static_cast<uint32_t>(k7qSurfaceGetInt(K7Q_SURFACE_PIXEL_TYPE)), x, y, width, height));
    return true;
}

// The repeat count is ignored, since a still picture is finished as soon as it is shown. A width
// or height of 0 passes the check but draws nothing.
int VideoShowPictureBuffer(const void* bytes, uint32_t length, int32_t, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
    if (width < 0 || height < 0) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_PARAM, 1);
        return 1;
    }
    if (!JpegDrawToSurface(bytes, length, x, y, width, height)) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_FILEFORMAT, 1, "picture could not be decoded");
        return 1;
    }
    k7qSurfaceShow();
    VideoNotifyStop();
    return 0;
}

int VideoShowPictureFile(const char* name, int32_t repeat, int32_t x, int32_t y, int32_t width, int32_t height) {
    InternalCallBegin();
    const int32_t file = k7qFileOpen(name, "rb");
    InternalCallEnd();
    if (!file) {
        ErrorRecord(K7Q_DEVICE_VIDEO, K7Q_VIDEO_ERR_DEVICE, 1);
        return 1;
    }
    // A failed seek leaves -1, so it is refused by the same test as an empty file. The upper limit
    // also keeps the later cast to uint32_t exact.
    int64_t size = -1;
    if (k7qFileSeek(file, 0, 2) == 0) size = k7qFileTell(file);
    if (size <= 0 || size > kMaxFileBytes || k7qFileSeek(file, 0, 0) != 0) {
        k7qFileClose(file);
        return 1;
    }
    void* bytes = OsMallocChecked(static_cast<size_t>(size), true);
    if (!bytes) {
        k7qFileClose(file);
        return 1;
    }
    // A short read keeps the answer at 1 and still reaches the shared clean-up. The buffer can be
    // freed there because decoding and drawing finish inside the call.
    int answer = 1;
    if (k7qFileRead(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size))
        answer = VideoShowPictureBuffer(bytes, static_cast<uint32_t>(size), repeat, x, y, width, height);
    OsFree(bytes);
    k7qFileClose(file);
    return answer;
}

}  // namespace k7q
