// Reader of JNG pictures (a JPEG colour stream in JDAT chunks and an optional alpha channel
// as zlib data in IDAT chunks or a grey JPEG in JDAA chunks, inside a PNG-style chunk file)
// over a memory block. It allocates only through its creator's callbacks, reports every
// problem through the report callback (codes below) and hands out rows with colour and
// alpha interleaved per pixel. 12-bit colour data after JSEP are listed but not decoded;
// 16-bit colour output is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmt::microedition::lcdui {

struct JngContext;

using JngAllocate = void* (*)(size_t size);
using JngFree = void (*)(void* block);
// value1 and value2 are 0 and -1 unless the code says otherwise.
using JngReport = void (*)(JngContext* context, int code, uint32_t value1, int32_t value2, const char* text);

enum JngFlags : uint32_t {
    kJngCheckCriticalCrc = 1,
    kJngCheckAncillaryCrc = 2,
    kJngKeepOtherChunks = 4,
};

enum JngError : int {
    kJngNoMemory = 1,
    kJngUnsupported = 2,
    kJngBadArgument = 3,
    kJngNoChunkHeader = 4,
    kJngChunkPastEnd = 5,  // value1 chunk type, value2 chunk index
    kJngShortSignature = 6,
    kJngBadSignature = 7,
    kJngBadCrc = 8,      // value1 chunk type, value2 chunk index
    kJngChunkOrder = 9,  // value1 chunk type, value2 chunk index
    kJngNoChunkList = 12,
    kJngAlreadyStarted = 13,
    kJngNotStarted = 14,
    kJngPastLastRow = 15,
    kJngNoSuchStream = 16,
    kJngNo8BitStream = 17,
    kJngBadJpegHeader = 18,
    kJngColourSize = 19,
    kJngAlphaSize = 20,
    kJngJpegStart = 21,
    kJngInterlacedAlpha = 23,
    kJngInflateInit = 24,
    kJngInflate = 25,
    kJngInflateEnd = 26,
    kJngAlphaMissing = 27,
    kJngNoAlpha = 28,
};

// Colour kinds of jngGetColourKind.
enum JngColourKind : int { kJngGrey = 1, kJngGreyAlpha = 2, kJngColour = 3, kJngColourAlpha = 4 };
// Output types of jngSetOutputType: grey, the JPEG's YCbCr, RGB, CMYK, YCCK.
enum JngOutput : int { kJngOutGrey = 1, kJngOutYCbCr = 2, kJngOutRGB = 3, kJngOutCMYK = 4, kJngOutYCCK = 5 };

// Null for no data, 34 bytes or fewer, no memory or a bad signature.
JngContext* jngCreate(void* user, const uint8_t* data, size_t length, JngAllocate allocate, JngFree free,
                      JngReport report, uint32_t flags);
void jngDestroy(JngContext* context);
void* jngGetUser(const JngContext* context);

// Reads the whole chunk list; true when IEND ended it in order.
bool jngReadHeader(JngContext* context);
uint32_t jngGetWidth(JngContext* context);
uint32_t jngGetHeight(JngContext* context);
int jngGetColourKind(JngContext* context);
// The stored alpha sample depth, 8 for a 16-bit channel.
int jngGetAlphaDepth(JngContext* context);
// Chunks of the list that were kept, in file order: type and data.
int jngChunkCount(const JngContext* context);
uint32_t jngChunkType(const JngContext* context, int index);

bool jngSetAlphaDepth(JngContext* context, int depth);
bool jngSetSampleDepth(JngContext* context, int depth);
bool jngSetOutputType(JngContext* context, int type);
bool jngSelectStream(JngContext* context, int stream);

int jngGetAlphaBytes(const JngContext* context);
int jngGetSampleBytes(const JngContext* context);
int jngGetComponents(const JngContext* context);

bool jngStart(JngContext* context);
// width pixels of components x sample bytes of colour and alpha bytes each.
bool jngReadRow(JngContext* context, uint8_t* row);
void jngFinish(JngContext* context);

}  // namespace qmt::microedition::lcdui
