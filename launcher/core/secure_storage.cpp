/*
 * Keeps one small data record in a host file, with a checksum in front to detect damage. Put
 * writes the whole record to a temporary file and renames it over the old one, so an interrupted
 * write leaves the previous record in place; Get reads it back and verifies length and checksum.
 * Both reach the disk only through the function table g_files, which can be exchanged, and report
 * failures on the secure storage device.
 */
#include "launcher/core/secure_storage.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/errors.h"
#include "launcher/core/heap.h"
#include "launcher/core/lib.h"

namespace k7q {
namespace {

constexpr int32_t kPriority = 1;
// The record is these four bytes, low byte first, followed by the data.
constexpr size_t kChecksumSize = 4;

// While empty, HostPath uses the names as they are, relative to the working directory.
char g_hostFolder[512];

void HostPath(const char* name, char* out, size_t size) {
    if (g_hostFolder[0]) {
        LibStrLCopy(out, g_hostFolder, size);
        PathAppend(out, name, size);
    } else {
        LibStrLCopy(out, name, size);
    }
}

// A missing file and anything that is not a regular file, such as a directory, both give -1.
int64_t HostSize(const char* name) {
    char path[1024];
    HostPath(name, path, sizeof(path));
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

// Opening for writing empties an existing file at once, which is why Put opens the temporary name
// and not the record.
void* HostOpen(const char* name, bool write) {
    char path[1024];
    HostPath(name, path, sizeof(path));
    return std::fopen(path, write ? "wb" : "rb");
}

size_t HostRead(void* file, void* buffer, size_t size) {
    return std::fread(buffer, 1, size, static_cast<FILE*>(file));
}

size_t HostWrite(void* file, const void* buffer, size_t size) {
    return std::fwrite(buffer, 1, size, static_cast<FILE*>(file));
}

int HostClose(void* file) {
    FILE* f = static_cast<FILE*>(file);
    // The data must be on disk before the rename makes it the record.
    bool kept = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    // fclose comes first in the condition so that the file is closed even when flushing failed.
    return std::fclose(f) == 0 && kept ? 0 : 1;
}

int HostRemove(const char* name) {
    char path[1024];
    HostPath(name, path, sizeof(path));
    return std::remove(path) == 0 ? 0 : 1;
}

// POSIX rename replaces an existing target in one step, so a reader finds either the old record or
// the new one.
int HostReplace(const char* from, const char* to) {
    char source[1024], target[1024];
    HostPath(from, source, sizeof(source));
    HostPath(to, target, sizeof(target));
    return std::rename(source, target) == 0 ? 0 : 1;
}

constexpr SecureStorageFiles kHostFiles = {
    HostSize, HostOpen, HostRead, HostWrite, HostClose, HostRemove, HostReplace,
};
SecureStorageFiles g_files = kHostFiles;

// Returns 1 so that callers can record and return in one statement. Without a format, the detail
// of an earlier error is cleared.
int32_t Fail(int32_t code, const char* format = nullptr, int a = 0, int b = 0) {
    if (format) ErrorSetDetail(format, a, b);
    else ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_SECURESTORAGE, code, kPriority);
    return 1;
}

// The inner call gives zlib's start value, 1. For the single byte 0x61 the sums are 98 and 98, so
// the result is 0x00620062.
uint32_t Adler32(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(adler32(adler32(0, Z_NULL, 0), data, static_cast<uInt>(size)));
}

}  // namespace

int32_t k7qSecureStorageGetError() { return ErrorTake(K7Q_DEVICE_SECURESTORAGE); }
const char* k7qSecureStorageGetErrorString() { return ErrorGetText(K7Q_DEVICE_SECURESTORAGE); }

// Null data deletes the record, and having none to delete counts as success.
int32_t k7qSecureStoragePut(const void* data, uint32_t size) {
    if (!data) {
        if (g_files.size(kSecureStorageFileName) >= 0 &&
            g_files.remove(kSecureStorageFileName) != 0)
            return Fail(K7Q_ERR_DEVICE);
        return 0;
    }
    // Only the low 16 bits count: 65537 stores one byte, and 65536 becomes 0 and is refused.
    size &= 0xffff;
    if (size == 0) return Fail(K7Q_ERR_PARAM);

    size_t total = size + kChecksumSize;
    auto* record = static_cast<uint8_t*>(OsMallocChecked(total, true));
    if (!record) return Fail(K7Q_ERR_DEVICE);
    uint32_t sum = Adler32(static_cast<const uint8_t*>(data), size);
    for (size_t i = 0; i < kChecksumSize; ++i) record[i] = static_cast<uint8_t>(sum >> (8 * i));
    std::memcpy(record + kChecksumSize, data, size);

    int32_t result = 0;
    void* file = g_files.open(kSecureStorageTempName, true);
    if (!file) {
        result = Fail(K7Q_ERR_DEVICE, "File open error.");
    } else {
        // The file is closed even after a short write. Both results must be good before the
        // rename, or a partial file would become the record.
        bool written = g_files.write(file, record, total) == total;
        bool closed = g_files.close(file) == 0;
        if (!written || !closed || g_files.replace(kSecureStorageTempName,
                                                   kSecureStorageFileName) != 0) {
            // The old record has not been touched at this point; only the temporary file goes.
            g_files.remove(kSecureStorageTempName);
            result = Fail(K7Q_ERR_DEVICE, "Write to file error.");
        }
    }
    OsFree(record);
    return result;
}

// The caller must ask for exactly the stored size. Ten stored bytes make a 14-byte file: asking
// for 8 allows 12 and gives INSUFF, asking for 12 expects 16 and gives CORRUPT.
int32_t k7qSecureStorageGet(void* buffer, uint32_t size) {
    size &= 0xffff;
    if (!buffer || size == 0) return Fail(K7Q_ERR_PARAM);

    size_t total = size + kChecksumSize;
    auto* record = static_cast<uint8_t*>(OsMallocChecked(total, true));
    if (!record) return Fail(K7Q_ERR_DEVICE);
    // A short record must not hand the caller stale heap bytes.
    std::memset(record, 0, total);

    int32_t result = 0;
    int64_t length = g_files.size(kSecureStorageFileName);
    if (length < 0) {
        result = Fail(K7Q_ERR_NOT_FOUND);
    } else if (length > static_cast<int64_t>(total)) {
        result = Fail(K7Q_SECURESTORAGE_ERR_INSUFF,
                      "Size %d is insufficient for data record size %d",
                      static_cast<int>(total), static_cast<int>(length));
    } else if (void* file = g_files.open(kSecureStorageFileName, false); !file) {
        result = Fail(K7Q_ERR_DEVICE, "File open error.");
    } else {
        size_t got = g_files.read(file, record, static_cast<size_t>(length));
        g_files.close(file);
        // A short read leaves the caller's buffer untouched.
        if (got < static_cast<size_t>(length)) {
            result = Fail(K7Q_ERR_DEVICE, "Read from file error.");
        } else {
            // Copied before the check, so after CORRUPT the buffer holds unverified data; the
            // result has to be tested first.
            std::memcpy(buffer, record + kChecksumSize, size);
            // The top byte is widened to unsigned before the shift, because from 0x80 on it would
            // reach the sign bit of an int.
            uint32_t stored = record[0] | record[1] << 8 | record[2] << 16 |
                              static_cast<uint32_t>(record[3]) << 24;
            if (length < static_cast<int64_t>(total) ||
                stored != Adler32(static_cast<const uint8_t*>(buffer), size))
                result = Fail(K7Q_SECURESTORAGE_ERR_CORRUPT);
        }
    }
    OsFree(record);
    return result;
}

int SecureStorageStart() { return 0; }
void SecureStorageStop() {}

const SecureStorageFiles& SecureStorageHostFiles() { return kHostFiles; }

// Copies the table; null restores the host functions. Not to be changed during a Put or Get, which
// would pass a handle from one table to another.
void SecureStorageSetFiles(const SecureStorageFiles* files) {
    g_files = files ? *files : kHostFiles;
}

void SecureStorageSetHostFolder(const char* folder) {
    LibStrLCopy(g_hostFolder, folder ? folder : "", sizeof(g_hostFolder));
}

}  // namespace k7q
