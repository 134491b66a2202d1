// The primitives of the save file, over the one save file that is open at a time: little-
// endian numbers, bools written 0xFF/0x00 and read as true when not 0, texts as a u16 byte
// count and the bytes (a read text ends at its first zero byte). Errors are thrown as the
// 32-bit four-letter code (SaveCode("writ")); a read past the end of the bytes throws 'read'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/crt/crt.h"

namespace wymr {

constexpr int32_t SaveCode(const char (&code)[5]) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

// The open save file (nullptr: none).
void SaveFileBind(zu::FILE* file);
zu::FILE* SaveFileCurrent();
// Reads from or appends to bytes in memory instead of a file (the whole game is encoded at
// once, so that a failed save or load can leave things as they were). While writes go on,
// the string holds the written bytes and room behind them: it has its written size again
// once it is unbound (or another binding takes its place) or read; SaveFileMemorySize is
// that size at any time. Nothing else may change the string while it is bound.
void SaveFileBindMemory(std::string* bytes);
size_t SaveFileMemorySize();
bool SaveFileAtEnd();
// Before a list is made from a count read from the bytes: throws 'read' when the bytes left
// in memory cannot hold count items of at least bytesEach bytes.
void SaveFileRequire(size_t count, size_t bytesEach);

void SaveFileWriteShort(int16_t value);
void SaveFileWriteInt(int32_t value);
void SaveFileWriteBool(bool value);
void SaveFileWriteString(const std::string& text);
int16_t SaveFileReadShort();
int32_t SaveFileReadInt();
bool SaveFileReadBool();
std::string SaveFileReadString();
// Raw blocks (byte arrays, the 8-byte doubles in memory order).
void SaveFileWriteBytes(const void* bytes, size_t n);
void SaveFileReadBytes(void* out, size_t n);
void SaveFileWriteDouble(double value);
double SaveFileReadDouble();

// Short names for the record readers and writers, which go field after field.
namespace save_fields {
inline void Put(int16_t v) { SaveFileWriteShort(v); }
inline int16_t Get() { return SaveFileReadShort(); }
}  // namespace save_fields

// Whole files through the C library layer's replacing write (zu::ReplaceFile): a kill or a
// failed write leaves the old file or the new one, and the reader takes back what a kill
// left aside.
bool SaveFileReadAll(const char* name, std::string& out);
bool SaveFileReplace(const std::string& name, const std::string& bytes);
// Why the last SaveFileReplace that failed did: the file's name and a reason a player can
// read ("the disk is full").
struct SaveFileFailure {
    std::string name;
    std::string reason;
};
const SaveFileFailure& LastSaveFileFailure();

}  // namespace wymr
