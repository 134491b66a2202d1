// What the picture decoders share around libjpeg: an error manager that shows nothing and
// leaves a failed call through its jump buffer, and a source over a chain of memory spans
// that answers every request past the last span with an end-of-image marker.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace qmt::microedition::lcdui {

struct JpegSpan {
    const uint8_t* data;
    size_t length;
};

struct JpegQuietError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

struct JpegSpanSource {
    jpeg_source_mgr base;
    const JpegSpan* spans;
    int count;
    int next;
    bool atEnd;
};

// Before jpeg_create_decompress: the library's fatal errors jump to error->jump.
void jpegUseQuietErrors(jpeg_decompress_struct* info, JpegQuietError* error);
// After it: the spans (not copied) become the input.
void jpegUseSpans(jpeg_decompress_struct* info, JpegSpanSource* source, const JpegSpan* spans, int count);

// The most working memory the library may take for one picture. A progressive file keeps
// the coefficients of the whole picture, so a few hundred bytes may ask for gigabytes:
// past this the start fails instead (the library has no backing store to fall back on).
inline constexpr long kJpegMaxWorkingMemory = 64L << 20;

// After jpeg_create_decompress.
void jpegLimitMemory(jpeg_decompress_struct* info);

}  // namespace qmt::microedition::lcdui
