// Field-by-field saving and loading: one routine per class serves both directions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {

class CZuManaged;

constexpr size_t kSerialisePathSize = 160;

struct ZuSerialiseState {
    bool reading;
    int32_t file;
    char path[kSerialisePathSize];
    uint32_t version;  // writer's engine version of the file read; 0 = current
    bool presetPending;
    uint32_t presetHash;
    int32_t openCount;
    int64_t position;  // kept here so that the readers' many position checks cost no call
    // Read-ahead of a file opened for reading: bytes [bufferStart, bufferStart + bufferLength)
    // of the file; the file's own position is at their end. Null reads directly.
    uint8_t* buffer;
    int64_t bufferStart;
    uint32_t bufferLength;
    // Set by a short read or a bounded string that did not fit; the group loader stops on it.
    bool failed;
    // The failure was a buffer the heap could not give, not bad data.
    bool outOfMemory;
};
ZuSerialiseState& ZuSerialiseStateGet();

bool ZuSerialiseIsReading();
uint32_t ZuSerialiseGetVersion();
// The data is of this version or later; version 0 stands for the newest.
inline bool ZuSerialiseAtLeast(uint32_t version) {
    const uint32_t v = ZuSerialiseGetVersion();
    return v == 0 || v >= version;
}
void ZuSerialiseSetVersion(uint32_t version);
int32_t ZuSerialiseGetFile();
bool ZuSerialiseFailed();
void ZuSerialiseSetFailed();
// Fails the read because a buffer for its data could not be allocated.
void ZuSerialiseSetOutOfMemory();
// Makes the next CZuManaged::Serialise while reading take this hash.
void ZuSerialisePresetHash(uint32_t hash);

void ZuSerialiseBool(bool* p, uint32_t count = 1, uint32_t bits = 8, uint32_t stride = 1);
void ZuSerialiseUInt8(uint8_t* p, uint32_t count = 1, uint32_t bits = 8, uint32_t stride = 1);
void ZuSerialiseChar(char* p, uint32_t count = 1, uint32_t bits = 7, uint32_t stride = 1);
void ZuSerialiseInt8(int8_t* p, uint32_t count = 1, uint32_t bits = 8, uint32_t stride = 1);
void ZuSerialiseUInt16(uint16_t* p, uint32_t count = 1, uint32_t bits = 16, uint32_t stride = 2);
void ZuSerialiseInt16(int16_t* p, uint32_t count = 1, uint32_t bits = 15, uint32_t stride = 2);
void ZuSerialiseUInt32(uint32_t* p, uint32_t count = 1, uint32_t bits = 32, uint32_t stride = 4);
void ZuSerialiseInt32(int32_t* p, uint32_t count = 1, uint32_t bits = 31, uint32_t stride = 4);
void ZuSerialiseFloat(float* p, uint32_t count = 1, uint32_t bits = 32, uint32_t stride = 4);
void ZuSerialiseUInt32Versioned(uint32_t* p);
// Reading stores at most size - 1 characters; a longer text is consumed up to its NUL and
// marks the state failed.
void ZuSerialiseString(char* text, size_t size);
void ZuSerialiseManagedHash(CZuManaged** p);
void ZuSerialiseManagedObject(CZuManaged** p);

// mode 1 reads ("rb"), anything else writes ("wb").
void ZuSerialiseOpen(const char* path, int mode);
void ZuSerialiseClose();
// Hands the current file over to the caller (a mounted group) instead of closing it.
int32_t ZuSerialiseDetachFile();

// Platform file calls on the current file, for the readers that seek.
int64_t ZuSerialiseTell();
// Bytes from the read position to the end of the file being read; INT64_MAX when writing or
// when the size is unknown. Readers bound stored counts by it before allocating.
int64_t ZuSerialiseBytesLeft();
void ZuSerialiseSeek(int64_t position);

}  // namespace zu
