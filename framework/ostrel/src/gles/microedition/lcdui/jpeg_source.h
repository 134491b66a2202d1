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

}  // namespace qmt::microedition::lcdui
