// The JNG reader over outside bytes, with every check flag: the chunk list, every setting
// the first bytes choose, and every row into a buffer of exactly the size the reader names.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/ostrel/src/gles/microedition/lcdui/jng_reader.h"

using namespace qmt::microedition::lcdui;

namespace {

// Blocks beyond what a real picture needs are refused, as a small heap would.
void* Allocate(size_t n) { return n > (64u << 20) ? nullptr : std::malloc(n); }
void Free(void* p) { std::free(p); }
void Quiet(JngContext*, int, uint32_t, int32_t, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the settings, the rest is the file.
    const uint8_t pick = data[0];
    JngContext* c = jngCreate(nullptr, data + 1, size - 1, Allocate, Free, Quiet, pick & 7);
    if (!c) return 0;
    if (jngReadHeader(c)) {
        static const int kDepths[] = {0, 8, 16};
        jngSetAlphaDepth(c, kDepths[(pick >> 3) % 3]);
        jngSetOutputType(c, 1 + (pick >> 5) % 5);
        if (jngStart(c)) {
            const size_t bytes =
                size_t(jngGetWidth(c)) * size_t(jngGetComponents(c) * jngGetSampleBytes(c) + jngGetAlphaBytes(c));
            std::vector<uint8_t> row(bytes);
            for (uint32_t y = 0; y < jngGetHeight(c) && jngReadRow(c, row.data()); ++y) {
            }
        }
    }
    jngDestroy(c);
    return 0;
}
