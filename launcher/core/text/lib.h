// The launcher's own C library: printing and scanning cores, number parsing, bounded text
// and byte helpers (ASCII only), drive-prefixed path helpers and UTF-8/UTF-16 conversion.
// Calls nothing above it but the loader heap, so every area may use it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace k7q {

// Printing. The counted forms write at most size - 1 characters and always terminate
// (nothing at all when size is 0). All return the characters stored, without the terminator.
int LibSprintf(char* buffer, const char* format, ...);
int LibSnprintf(char* buffer, size_t size, const char* format, ...);
int LibVsnprintf(char* buffer, size_t size, const char* format, va_list args);

// Formats one integer in base 2..36; precision is the minimum digit count.
// Returns the characters stored (counted like LibSnprintf).
int LibFormatInt(char* buffer, size_t size, uint64_t magnitude, bool negative, int base,
                 bool upper, int precision);

// Scanning over a NUL-terminated text; returns the assignments made (also when the text
// ends early). Counted form: length characters at most.
int LibSscanf(const char* text, const char* format, ...);
int LibVsscanf(const char* text, size_t length, const char* format, va_list args);

// Integer parsing. Overflow saturates at the 32-bit range; digits given in base 8 or 16
// that fit 32 bits are taken as the 32-bit pattern ("0xFFFFFFFF" is -1), as flag words and
// colours are written.
int32_t LibStrToL(const char* text, char** end, int base);
// The scanner's form: digits up to F only, base 16 from "0x" only when a hex digit follows.
int32_t LibStrToLScan(const char* text, char** end, int base);
// 64-bit forms of the two above, saturating at the 64-bit range.
int64_t LibStrToLL(const char* text, char** end, int base);
int64_t LibStrToLLScan(const char* text, char** end, int base);
double LibStrToD(const char* text, char** end);

// Text and bytes.
size_t LibStrLength(const char* text);
size_t LibStrNLength(const char* text, size_t maximum);
size_t LibWideLength(const uint16_t* text);
char* LibStrCopy(char* destination, const char* source);
char* LibStrNCopy(char* destination, const char* source, size_t n);
size_t LibStrLCopy(char* destination, const char* source, size_t size);
char* LibStrCat(char* destination, const char* source);
char* LibStrNCat(char* destination, const char* source, size_t n);
size_t LibStrLCat(char* destination, const char* source, size_t size);
const char* LibStrChr(const char* text, int c);
const char* LibStrRChr(const char* text, int c);
const char* LibStrStr(const char* text, const char* needle);
int LibStrCompare(const char* a, const char* b);
int LibStrNCompare(const char* a, const char* b, size_t n);
int LibStrICompare(const char* a, const char* b);
int LibStrNICompare(const char* a, const char* b, size_t n);
int LibToUpper(int c);
int LibToLower(int c);
void* LibMemCopy(void* destination, const void* source, size_t n);
void* LibMemMove(void* destination, const void* source, size_t n);
int LibMemCompare(const void* a, const void* b, size_t n);
// Do nothing when the range would wrap past the end of the address space.
void MemSetChecked(void* address, int value, size_t n);
void MemZeroChecked(void* address, size_t n);

// Paths. Output buffers are bounded by their size.
constexpr size_t kPathFileNameMax = 255;
void PathExtension(const char* path, char* out, size_t outSize);
void PathFileName(const char* path, char* out, size_t outSize, bool keepExtension);
void PathDirName(const char* path, char* out, size_t outSize);
bool PathHasDrive(const char* path);
void PathStripDrive(char* path);
void PathAppend(char* buffer, const char* part, size_t size);

// Unicode. A count or length of -1 takes the input up to and including its terminator.
// Null output only measures. Returns the units written, or -1 when the output is full or the
// input ends inside a sequence.
int Utf16ToUtf8(char* output, const uint16_t* input, int count, size_t outputSize);
int Utf8ToUtf16(const char* input, int length, uint16_t* output, size_t outputSize);

}  // namespace k7q
