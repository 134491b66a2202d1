/*
 * Feeds libjpeg from memory spans and turns its fatal errors into a jump. The callbacks receive
 * the library's own structs and cast them to the enclosing ones, which works only while base stays
 * the first member. fill and skip share next and atEnd, which jpegUseSpans resets. The caller must
 * have called setjmp on the error's jump buffer before a library call can fail.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/jpeg_source.h"

namespace qmt::microedition::lcdui {

namespace {

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

// libjpeg does not expect error_exit to return. The jump bypasses destructors in the frames it
// leaves.
void failQuietly(j_common_ptr info) { longjmp(reinterpret_cast<JpegQuietError*>(info->err)->jump, 1); }
void noMessage(j_common_ptr, int) {}
void noOutput(j_common_ptr) {}

void nothing(j_decompress_ptr) {}

boolean fill(j_decompress_ptr info) {
    auto* s = reinterpret_cast<JpegSpanSource*>(info->src);
    // Empty spans are passed over: the library takes a filled buffer to hold a byte.
    while (s->next < s->count) {
        const JpegSpan& span = s->spans[s->next++];
        if (span.length) {
            s->base.next_input_byte = span.data;
            s->base.bytes_in_buffer = span.length;
            return TRUE;
        }
    }
    s->atEnd = true;
    s->base.next_input_byte = kEndOfImage;
    s->base.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void skip(j_decompress_ptr info, long count) {
    auto* s = reinterpret_cast<JpegSpanSource*>(info->src);
    if (count <= 0) return;
    auto n = static_cast<size_t>(count);
    // With 4 bytes buffered and a next span of 8, skipping 10 leaves 6 to skip, then 2 bytes to
    // read. An exact fit leaves an empty buffer, which libjpeg refills at its next read.
    while (n > s->base.bytes_in_buffer) {
        n -= s->base.bytes_in_buffer;
        fill(info);
        // Skipping into the marker that stands in for missing data leaves it whole.
        if (s->atEnd) return;
    }
    s->base.next_input_byte += n;
    s->base.bytes_in_buffer -= n;
}

}  // namespace

void jpegUseQuietErrors(jpeg_decompress_struct* info, JpegQuietError* error) {
    info->err = jpeg_std_error(&error->base);
    error->base.error_exit = failQuietly;
    error->base.emit_message = noMessage;
    error->base.output_message = noOutput;
}

void jpegLimitMemory(jpeg_decompress_struct* info) { info->mem->max_memory_to_use = kJpegMaxWorkingMemory; }

void jpegUseSpans(jpeg_decompress_struct* info, JpegSpanSource* source, const JpegSpan* spans, int count) {
    source->base.init_source = nothing;
    source->base.fill_input_buffer = fill;
    source->base.skip_input_data = skip;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = nothing;
    // An empty buffer makes the library call fill for its first byte, so the first span needs no
    // special case.
    source->base.next_input_byte = nullptr;
    source->base.bytes_in_buffer = 0;
    source->spans = spans;
    source->count = count;
    source->next = 0;
    source->atEnd = false;
    info->src = &source->base;
}

}  // namespace qmt::microedition::lcdui
