// Secure storage: one record of application data in "appdata.u2n", the Adler-32 of the
// data (little-endian) followed by the data, checked on reading.
// Calls the file API and the error area only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

inline constexpr const char* kSecureStorageFileName = "appdata.u2n";
// Written first and renamed over the record, so a failed write keeps the previous one.
inline constexpr const char* kSecureStorageTempName = "appdata.u2n.tmp";

int32_t k7qSecureStorageGetError();
const char* k7qSecureStorageGetErrorString();
// Only the low 16 bits of size count. Null data deletes the record. 0 / 1.
int32_t k7qSecureStoragePut(const void* data, uint32_t size);
// Fills exactly size bytes (low 16 bits) from the stored record. 0 / 1.
int32_t k7qSecureStorageGet(void* buffer, uint32_t size);

// Device start and stop (nothing to set up; start never fails).
int SecureStorageStart();
void SecureStorageStop();

// The files the record lives in, by plain name; replaceable to simulate failing media.
struct SecureStorageFiles {
    int64_t (*size)(const char* name);                     // -1 when missing
    void* (*open)(const char* name, bool write);           // write creates or truncates
    size_t (*read)(void* file, void* buffer, size_t size);
    size_t (*write)(void* file, const void* buffer, size_t size);
    int (*close)(void* file);                              // 0 once written bytes are kept
    int (*remove)(const char* name);                       // 0 on success
    int (*replace)(const char* from, const char* to);      // rename over an existing file
};
// The files of the file API (the default).
const SecureStorageFiles& SecureStorageDefaultFiles();
// Null restores the default.
void SecureStorageSetFiles(const SecureStorageFiles* files);

}  // namespace k7q
