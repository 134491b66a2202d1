/*
 * Stores one small checksummed record through the launcher's file API. Put writes a temporary file
 * and then makes it the record, while Get checks length and checksum and first completes a replace
 * that was cut off. The steps go through the exchangeable table g_files, whose default entries
 * wrap the file API as internal calls. Failures appear on the secure storage device.
 */
#include "launcher/core/securestorage/secure_storage.h"

#include <zlib.h>

#include <cstring>

#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"

namespace k7q {
namespace {

// Size of the checksum that precedes the data in the file, stored low byte first.
constexpr size_t kChecksumSize = 4;

// The record's files go through the file API, so that writes land on ram:// and reads
// search the drives. Its own errors stay off the file device.
struct InternalCall {
    // Tied to scope, so that begin and end stay paired on each return path of the wrappers.
    InternalCall() { InternalCallBegin(); }
    ~InternalCall() { InternalCallEnd(); }
};

// Existence is asked first, so a missing file gives -1 and is not mistaken for an empty one.
int64_t ApiSize(const char* name) {
    InternalCall call;
    if (!k7qFileCheckExists(name)) return -1;
    return k7qFileGetFileInt(name, K7Q_FILE_PROP_SIZE);
}

// The API's handles are integers with 0 for failure. A handle is carried in the pointer's value
// and must never be dereferenced; HandleOf turns it back.
void* ApiOpen(const char* name, bool write) {
    InternalCall call;
    int32_t handle = k7qFileOpen(name, write ? "wb" : "rb");
    return handle ? reinterpret_cast<void*>(static_cast<intptr_t>(handle)) : nullptr;
}

int32_t HandleOf(void* file) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(file)); }

// With an element size of 1 the count returned is in bytes, which is what the callers compare
// against.
size_t ApiRead(void* file, void* buffer, size_t size) {
    InternalCall call;
    return k7qFileRead(buffer, 1, size, HandleOf(file));
}

size_t ApiWrite(void* file, const void* buffer, size_t size) {
    InternalCall call;
    return k7qFileWrite(buffer, 1, size, HandleOf(file));
}

// Closes even when the flush failed, so the handle is not lost, and succeeds only if both did.
int ApiClose(void* file) {
    InternalCall call;
    int flushed = k7qFileFlush(HandleOf(file));
    return k7qFileClose(HandleOf(file)) == 0 && flushed == 0 ? 0 : 1;
}

int ApiRemove(const char* name) {
    InternalCall call;
    return k7qFileDelete(name);
}

// The file API's rename never overwrites, so the old record goes just before; a replace cut
// off between the two steps is finished by the next read.
int ApiReplace(const char* from, const char* to) {
    InternalCall call;
    // Only a writable target is deleted. One that is not writable stays, the rename is then
    // refused, and Put falls back to writing in place.
    if (k7qFileGetFileInt(to, K7Q_FILE_PROP_WRITABLE) == 1 && k7qFileDelete(to) != 0) return 1;
    return k7qFileRename(from, to);
}

constexpr SecureStorageFiles kApiFiles = {
    ApiSize, ApiOpen, ApiRead, ApiWrite, ApiClose, ApiRemove, ApiReplace,
};
SecureStorageFiles g_files = kApiFiles;

// Returns 1, the failure result of Put and Get, so that recording and returning take one
// statement.
int32_t Fail(int32_t code, const char* format = nullptr, int a = 0, int b = 0) {
    if (format) ErrorSetDetail(format, a, b);
    else ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_SECURESTORAGE, code, kErrorPriority);
    return 1;
}

// Null when all bytes reached the file, else the failure's text.
const char* WriteWhole(const char* name, const uint8_t* data, size_t size) {
    void* file = g_files.open(name, true);
    if (!file) return "File open error.";
    // A short write still closes the file, and a failed close counts as a failed write. The texts
    // returned are literals, so callers may keep the pointer.
    bool written = g_files.write(file, data, size) == size;
    bool closed = g_files.close(file) == 0;
    return written && closed ? nullptr : "Write to file error.";
}

// Starts from zlib's initial value, 1. For the bytes 0x61 0x62 the sums are 196 and 294, which
// gives 0x012600c4, stored as c4 00 26 01.
uint32_t Adler32(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(adler32(adler32(0, Z_NULL, 0), data, static_cast<uInt>(size)));
}

}  // namespace

int32_t k7qSecureStorageGetError() { return ErrorTake(K7Q_DEVICE_SECURESTORAGE); }
const char* k7qSecureStorageGetErrorString() { return ErrorGetText(K7Q_DEVICE_SECURESTORAGE); }

// Null data deletes the record; otherwise the record is replaced as a whole. Returns 0 on success
// and 1 on failure.
int32_t k7qSecureStoragePut(const void* data, uint32_t size) {
    if (!data) {
        // A leftover of an interrupted write must not come back as the record.
        if (g_files.size(kSecureStorageTempName) >= 0) g_files.remove(kSecureStorageTempName);
        // Comes after the temporary file is gone: in the other order, an interruption between the
        // two would let the next Get bring the leftover back.
        if (g_files.size(kSecureStorageFileName) >= 0 &&
            g_files.remove(kSecureStorageFileName) != 0)
            return Fail(K7Q_ERR_DEVICE);
        return 0;
    }
    // Sizes are taken modulo 65536, so 65537 stores one byte and 65536 is refused as 0.
    size &= 0xffff;
    if (size == 0) return Fail(K7Q_ERR_PARAM);

    size_t total = size + kChecksumSize;
    auto* record = static_cast<uint8_t*>(OsMallocChecked(total, true));
    if (!record) return Fail(K7Q_ERR_DEVICE);
    uint32_t sum = Adler32(static_cast<const uint8_t*>(data), size);
    for (size_t i = 0; i < kChecksumSize; ++i) record[i] = static_cast<uint8_t>(sum >> (8 * i));
    std::memcpy(record + kChecksumSize, data, size);

    int32_t result = 0;
    // If the temporary file cannot be written in full, it is removed and the old record has not
    // been touched.
    if (const char* failure = WriteWhole(kSecureStorageTempName, record, total)) {
        g_files.remove(kSecureStorageTempName);
        result = Fail(K7Q_ERR_DEVICE, failure);
    } else if (g_files.replace(kSecureStorageTempName, kSecureStorageFileName) != 0) {
        // A record that a rename cannot replace (a copy on the read-only drive) is written
        // in place; the complete temporary file stays until that has worked.
        if (const char* inPlace = WriteWhole(kSecureStorageFileName, record, total))
            result = Fail(K7Q_ERR_DEVICE, inPlace);
        else
            g_files.remove(kSecureStorageTempName);
    }
    OsFree(record);
    return result;
}

// Expects the size that was stored. With ten stored bytes the file has 14: a request for 8 allows
// 12 and gives INSUFF, one for 12 expects 16 and gives CORRUPT.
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
    // Without a record, a temporary file is what an interrupted replace left behind, and it is
    // renamed into place. If that fails, length stays negative and NOT_FOUND follows. When both
    // files exist the record wins. A temporary file that was itself cut short is caught by the
    // checks below.
    if (length < 0 && g_files.size(kSecureStorageTempName) >= 0 &&
        g_files.replace(kSecureStorageTempName, kSecureStorageFileName) == 0)
        length = g_files.size(kSecureStorageFileName);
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
        // Fails before the copy, so the caller's buffer keeps its contents.
        if (got < static_cast<size_t>(length)) {
            result = Fail(K7Q_ERR_DEVICE, "Read from file error.");
        } else {
            // The buffer is filled before the checksum is compared, so its contents count only
            // when the result is 0.
            std::memcpy(buffer, record + kChecksumSize, size);
            // The top byte is made unsigned before shifting, as a value from 0x80 on would run
            // into an int's sign bit.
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

const SecureStorageFiles& SecureStorageDefaultFiles() { return kApiFiles; }

// Null restores the file API's functions. The table is copied and read anew at each step, so it
// must not change while a Put or Get is running.
void SecureStorageSetFiles(const SecureStorageFiles* files) {
    g_files = files ? *files : kApiFiles;
}

}  // namespace k7q
