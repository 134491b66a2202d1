/*
 * Serves the k7qFile calls on top of the drive layer: opening, reading, writing, seeking and
 * querying files, and listing directories. A handle maps to a record in a fixed table, and the
 * record holds the drive and that drive's own native handle, through which the real work is done.
 * Files not marked direct share one block cache, which holds either bytes read ahead or bytes
 * still to be written, so a call on one file can write back another file's data. A late write
 * failure is therefore kept on the record until a flush or close reports it. Failures go to the
 * error module along with the failing return value.
 */
#include "launcher/core/files/file_api.h"

#include <cstring>

#include "api/k7q_hash.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/files/path_normalise.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/host/host_files.h"

namespace k7q {
namespace {

enum FileRecordFlag : uint8_t {
    // Set when the mode has no 'b'. It changes reads only: writes put the bytes out as given.
    kFlagText = 0x10,
    kFlagEof = 0x20,
    kFlagSpare = 0x40,
    // Set for user drives and memory files. Their reads and writes go straight to the drive and
    // never occupy the block cache.
    kFlagDirect = 0x80,
};

// State of one open file. A cleared record is not ready for use, because zero is a real value for
// pushedBack; both open calls set it to -1.
struct FileRecord {
    uint8_t flags;
    // Set by CacheWrite and cleared by k7qFileFlush, which asks the drive for a sync only when it
    // is set.
    bool written;
    bool writeBackFailed;  // a cached write of this file could not reach the drive
    // The drive's handle for the file. RecordFree only forgets it, so it has to be closed with
    // DriveClose first.
    void* native;
    FileDrive* drive;
    // A byte from 0 to 255 that TextByte read too far, or -1 for none. Only text reads set it.
    int32_t pushedBack;
    // Hash of the checked path, compared on open to find clashes. Memory files leave it at zero.
    uint32_t pathHash;
    int32_t mode;
};

// The slot index plus K7Q_FILE_HANDLE_FIRST is the handle, so a record must stay in its slot while
// the file is open.
FileRecord g_records[K7Q_FILE_HANDLE_COUNT];
bool g_recordInUse[K7Q_FILE_HANDLE_COUNT];
int g_recordStart = 0;
// Extra record outside the table, for files opened during an internal call, so that these do not
// use up a caller's handle.
FileRecord g_spare;
bool g_spareInUse = false;

// One block of one file. When clean, it holds bytes read ahead and the host stands at the block's
// end; when dirty, it holds bytes to be written and the host stands at the block's start. With no
// owner, the host position is the logical position, apart from a pushed-back byte.
struct BlockCache {
    FileRecord* owner;
    size_t offset;     // logical position within the block
    // Bytes of the block that hold data. The offset does not pass it.
    size_t valid;
    size_t hostAhead;  // host position minus the block's start
    bool dirty;
    uint8_t bytes[kFileBlockSize];
};
BlockCache g_cache;

// An open directory listing. It owns the names block, which k7qFileListClose or FileApiReset
// frees.
struct FileListRecord {
    char* names;
    // Byte offset in names of the next name to hand out.
    size_t cursor;
};
FileListRecord g_lists[kFileListingCount];
bool g_listInUse[kFileListingCount];
int g_listStart = 0;

struct ModeRow {
    const char* prefix;
    int32_t code;
    // Mode passed to the drive. It is binary in each row, because the line-end rule is applied
    // here by TextByte and not by the host.
    const char* text;
};
// Longest prefixes first.
constexpr ModeRow kModes[] = {
    {"r+", K7Q_FILE_MODE_READ_UPDATE, "r+b"}, {"w+", K7Q_FILE_MODE_WRITE_UPDATE, "w+b"},
    {"a+", K7Q_FILE_MODE_APPEND_UPDATE, "a+b"}, {"r", K7Q_FILE_MODE_READ, "rb"},
    {"w", K7Q_FILE_MODE_WRITE, "wb"}, {"a", K7Q_FILE_MODE_APPEND, "ab"},
};

// Records an error without text. The detail is cleared first so that the text of an earlier error
// does not appear beside this code.
void Record(int32_t code, int32_t priority) {
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_FILE, code, priority);
}

const char* ModeText(int32_t code) {
    for (const ModeRow& row : kModes)
        if (row.code == code) return row.text;
    return "rb";
}

bool IsAppend(const FileRecord* r) {
    return r->mode == K7Q_FILE_MODE_APPEND || r->mode == K7Q_FILE_MODE_APPEND_UPDATE;
}

bool ReadOnlyDrive(const FileRecord* r) { return r->drive && r->drive->readOnly; }

// Forgets the block without writing it. Callers flush first when dirty bytes still matter.
void CacheReset() {
    g_cache.owner = nullptr;
    g_cache.offset = g_cache.valid = g_cache.hostAhead = 0;
    g_cache.dirty = false;
}

// Writes a dirty block back and leaves the host at the owner's logical position.
bool CacheFlush() {
    FileRecord* r = g_cache.owner;
    if (!r) return true;
    // The result covers the write only. On failure the block is still dropped, so the same bytes
    // are not tried again.
    bool ok = true;
    if (g_cache.dirty) {
        if (g_cache.hostAhead) DriveSeek(r->drive, r->native, -int64_t(g_cache.hostAhead), K7Q_FILE_SEEK_CUR);
        if (!ReadOnlyDrive(r)) {
            int64_t n = DriveWrite(r->drive, g_cache.bytes, g_cache.valid, r->native);
            if (n != int64_t(g_cache.valid)) {
                ok = false;
                // The block may be pushed out by a call on another file, whose caller has no
                // interest in this one. The mark lets this file's own flush or close report the
                // loss.
                r->writeBackFailed = true;
                ErrorSetDetail("Could not write %ld bytes to file p=%p", long(g_cache.valid),
                               static_cast<void*>(r));
                ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_DATA, 2);
            } else if (g_cache.valid > g_cache.offset) {
                DriveSeek(r->drive, r->native, int64_t(g_cache.offset) - int64_t(g_cache.valid),
                          K7Q_FILE_SEEK_CUR);
            }
        }
    } else if (g_cache.hostAhead > g_cache.offset) {
        // The host is past what the caller has consumed. With 100 bytes read ahead and 30 handed
        // out, this seeks by 30 - 100 = -70.
        DriveSeek(r->drive, r->native, int64_t(g_cache.offset) - int64_t(g_cache.hostAhead),
                  K7Q_FILE_SEEK_CUR);
    }
    CacheReset();
    return ok;
}

// True when there was nothing to do. Another file's block is left alone.
bool CacheFlushIfOwner(FileRecord* r) { return g_cache.owner != r || CacheFlush(); }

// Reads through the cache. A dirty block of this file is written back first, so that a
// switch from writing to reading never loses or reorders bytes.
size_t CacheRead(FileRecord* r, void* buffer, size_t n) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (g_cache.owner && (g_cache.owner != r || g_cache.dirty)) CacheFlush();
    size_t got = 0;
    // Any block still here is clean and belongs to this file, so its unread bytes come before
    // anything the drive would give.
    if (g_cache.owner == r) {
        size_t take = g_cache.valid - g_cache.offset;
        if (take > n) take = n;
        std::memcpy(out, g_cache.bytes + g_cache.offset, take);
        g_cache.offset += take;
        got = take;
        if (g_cache.offset == g_cache.valid) CacheReset();  // the host is at the position now
    }
    size_t rest = n - got;
    // Past this point the cache has no owner: the block was used up and reset, or there was none.
    // The host is at the logical position and the drive can be read directly.
    if (rest == 0) return got;
    // A read of a block or more goes straight into the caller's buffer, which saves a copy and
    // leaves the cache empty.
    if (rest >= kFileBlockSize) {
        int64_t k = DriveRead(r->drive, out + got, rest, r->native);
        return got + (k > 0 ? size_t(k) : 0);
    }
    int64_t k = DriveRead(r->drive, g_cache.bytes, kFileBlockSize, r->native);
    // At the end or on an error, the bytes already taken from the old block still count.
    if (k <= 0) return got;
    g_cache.owner = r;
    g_cache.offset = 0;
    // A short read gives a short block. If the drive returns 40 bytes, both are 40 and the host is
    // 40 past the block's start.
    g_cache.valid = g_cache.hostAhead = size_t(k);
    g_cache.dirty = false;
    size_t take = rest < size_t(k) ? rest : size_t(k);
    std::memcpy(out + got, g_cache.bytes, take);
    g_cache.offset = take;
    if (g_cache.offset == g_cache.valid) CacheReset();
    return got + take;
}

// Writes through the cache. A clean block read ahead is dropped first (the host goes back
// to the logical position), so a write never lands behind bytes that were only read.
size_t CacheWrite(FileRecord* r, const void* buffer, size_t n) {
    // Set before the outcome is known, so even a failed write makes the next k7qFileFlush sync the
    // file.
    r->written = true;
    if (n > kFileBlockSize || (r->flags & kFlagDirect)) {
        // Bytes buffered earlier must reach the drive before this larger write, or the two would
        // land in the wrong order.
        if (!CacheFlushIfOwner(r)) return 0;
        if (ReadOnlyDrive(r)) return 0;
        int64_t k = DriveWrite(r->drive, buffer, n, r->native);
        return k > 0 ? size_t(k) : 0;
    }
    // After this the cache is either empty or holds this file's own dirty block, which the new
    // bytes can extend.
    if (g_cache.owner && (g_cache.owner != r || !g_cache.dirty)) CacheFlush();
    if (g_cache.owner != r) {
        // Appended bytes land at the end wherever reads left the host. Moving there first lets
        // LogicalPosition add the buffered bytes to the right base.
        if (IsAppend(r)) DriveSeek(r->drive, r->native, 0, K7Q_FILE_SEEK_END);
        CacheReset();
        g_cache.owner = r;
    }
    // The block is written out whole and never split. With 10 bytes of room left and 20 to store,
    // the old block goes out and the 20 start a new one; they fit because n is at most a block
    // here.
    if (g_cache.offset + n > kFileBlockSize) {
        if (!CacheFlush()) return 0;
        // The flush cleared the owner along with the offsets, so the block has to be claimed
        // again.
        g_cache.owner = r;
    }
    std::memcpy(g_cache.bytes + g_cache.offset, buffer, n);
    g_cache.dirty = true;
    g_cache.offset += n;
    if (g_cache.valid < g_cache.offset) g_cache.valid = g_cache.offset;
    return n;
}

bool CacheHoldsUnread(const FileRecord* r) {
    return g_cache.owner == r && !g_cache.dirty && g_cache.offset < g_cache.valid;
}

// One byte straight or through the cache; -1 at the end.
int RawByte(FileRecord* r) {
    uint8_t b;
    // The comparison turns the direct read into 1 or 0, so an end and a drive error both come back
    // as -1.
    size_t n = (r->flags & kFlagDirect) ? size_t(DriveRead(r->drive, &b, 1, r->native) > 0)
                                        : CacheRead(r, &b, 1);
    return n == 1 ? b : -1;
}

// Text mode: CR LF reads as LF; a lone CR is kept; a CR at the end reads as the end.
int TextByte(FileRecord* r) {
    // A pushed-back byte is returned as it is, before anything new is read.
    if (r->pushedBack >= 0) {
        int b = r->pushedBack;
        r->pushedBack = -1;
        return b;
    }
    int c = RawByte(r);
    if (c != '\r') return c;
    // The byte after a CR decides what the CR means. "a\r\nb" gives a, LF, b; for "\rX" the CR is
    // returned now and X waits in pushedBack for the next call.
    int d = RawByte(r);
    if (d == '\n' || d < 0) return d;
    r->pushedBack = d;
    return '\r';
}

// Finds the record of an open handle, or records a parameter error and returns null. The in-use
// check also refuses handles that were closed and not given out again.
FileRecord* RecordFor(int32_t handle) {
    if (handle >= K7Q_FILE_HANDLE_FIRST && handle < K7Q_FILE_HANDLE_FIRST + K7Q_FILE_HANDLE_COUNT &&
        g_recordInUse[handle - K7Q_FILE_HANDLE_FIRST])
        return &g_records[handle - K7Q_FILE_HANDLE_FIRST];
    if (handle == kFileSpareHandle && g_spareInUse) return &g_spare;
    ErrorSetDetail("Invalid k7qFile descriptor %#lx", static_cast<unsigned long>(uint32_t(handle)));
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
    return nullptr;
}

// Inverse of RecordFor, valid only for a record in the table or the spare one.
int32_t HandleOf(const FileRecord* r) {
    return r == &g_spare ? kFileSpareHandle : K7Q_FILE_HANDLE_FIRST + int32_t(r - g_records);
}

// Claims a cleared record. An internal call gets the spare one if it is free and otherwise takes a
// table slot like any caller.
FileRecord* RecordTake() {
    if (InInternalCall() && !g_spareInUse) {
        g_spareInUse = true;
        g_spare = FileRecord{};
        g_spare.flags = kFlagSpare;
        return &g_spare;
    }
    for (int i = 0; i < K7Q_FILE_HANDLE_COUNT; ++i) {
        // The search starts one slot further after each take, so a handle just closed tends not to
        // come back at once. With start 3 and slot 3 busy, slot 4 is taken and the next search
        // starts at 4.
        int index = (g_recordStart + i) % K7Q_FILE_HANDLE_COUNT;
        if (g_recordInUse[index]) continue;
        g_recordInUse[index] = true;
        g_recordStart = (g_recordStart + 1) % K7Q_FILE_HANDLE_COUNT;
        g_records[index] = FileRecord{};
        return &g_records[index];
    }
    ErrorSetDetail("Out of k7qFile handles");
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_TOO_MANY, 2);
    return nullptr;
}

// Gives the record back without closing the native handle or writing the cache; CloseRecord does
// both first.
void RecordFree(FileRecord* r) {
    // The cache must not keep pointing at a record that the next open may reuse.
    if (g_cache.owner == r) CacheReset();
    if (r == &g_spare) {
        g_spareInUse = false;
        g_spare.flags = kFlagSpare;
        return;
    }
    int index = int(r - g_records);
    g_records[index] = FileRecord{};
    g_recordInUse[index] = false;
}

// Parses an fopen-style mode; -1 with the error recorded when it is not one.
int32_t FileModeParse(const char* mode, bool* binary, bool* skipUser) {
    char m[10];
    size_t n = 0;
    // At most nine characters are looked at, so the kept ones and the terminator fit in m.
    for (size_t i = 0; mode[i] && i < 9; ++i) {
        char c = mode[i];
        // These four letters are accepted anywhere and have no effect here.
        if (c == 'M' || c == 'V' || c == 'C' || c == 'R') continue;
        m[n++] = c;
    }
    m[n] = '\0';
    *binary = false;
    *skipUser = false;
    // A letter between the access and the '+' is taken out so that the table can match. "rb+"
    // becomes "r+" with binary set; "r+b" is left alone and its 'b' is handled after the prefix.
    if (n >= 2 && (m[1] == 'U' || m[1] == 'b' || m[1] == 't')) {
        if (m[1] == 'U') *skipUser = true;
        else *binary = m[1] == 'b';
        // Moves the n - 2 characters after the removed one plus the terminator.
        std::memmove(m + 1, m + 2, n - 1);
        --n;
    }
    for (const ModeRow& row : kModes) {
        size_t length = std::strlen(row.prefix);
        if (std::strncmp(m, row.prefix, length) != 0) continue;
        const char* rest = m + length;
        if (*rest == 'b') *binary = true, ++rest;
        else if (*rest == 't') ++rest;
        if (*rest == 'U') *skipUser = true, ++rest;
        // Leftover characters make the whole mode invalid. Trying "r+" before "r" matters here:
        // with "r" first, the '+' would be left over and refused.
        if (*rest) break;
        return row.code;
    }
    ErrorSetDetail("Mode \"%s\" is invalid", mode);
    ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_INVALID_MODE, 2);
    return -1;
}

// Writes back the cache, so that sizes and renames see every byte written. The drives' own
// flush makes a file reach the disk, which costs a sync: only k7qFileFlush asks for it.
bool FlushAll() { return CacheFlush(); }

// Frees the record whatever fails, so the handle is gone even when the result is false.
bool CloseRecord(FileRecord* r) {
    bool ok = CacheFlushIfOwner(r);
    // A drive that is no longer active is not asked to close the file.
    if (r->drive && r->drive->active && DriveClose(r->drive, r->native) != 0) ok = false;
    // Picks up a write-back that failed earlier, during some other call. It must be read before
    // RecordFree clears the record.
    if (r->writeBackFailed) ok = false;
    RecordFree(r);
    return ok;
}

// Drops a byte read ahead by the text rule, putting the position back on it.
void DropPushedBack(FileRecord* r) {
    if (r->pushedBack < 0) return;
    r->pushedBack = -1;
    // The byte is still in the block, so stepping back one place is enough and costs no seek.
    if (g_cache.owner == r && !g_cache.dirty && g_cache.offset > 0) {
        --g_cache.offset;
        return;
    }
    // The byte was the last of its block, which was then reset, or the file is direct. The host is
    // just past it and moves back by one.
    CacheFlushIfOwner(r);
    DriveSeek(r->drive, r->native, -1, K7Q_FILE_SEEK_CUR);
}

// Position as the caller sees it, or -1 if the drive cannot tell. After a 4096-byte read-ahead
// from the start with 10 bytes handed out, it is 4096 + 10 - 4096 = 10, or 9 if the last byte is
// pushed back. With 20 bytes waiting to be written at 100, it is 120.
int64_t LogicalPosition(FileRecord* r) {
    int64_t position = DriveSeek(r->drive, r->native, 0, K7Q_FILE_SEEK_CUR);
    if (position < 0) return -1;
    if (g_cache.owner == r) position += int64_t(g_cache.offset) - int64_t(g_cache.hostAhead);
    if (r->pushedBack >= 0) --position;
    return position;
}

void RecordEof(FileRecord* r) {
    // Stays set until a seek succeeds; later reads and writes do not clear it.
    r->flags |= kFlagEof;
    if (!CacheHoldsUnread(r)) {
        ErrorSetDetail("EOF(%p)", static_cast<void*>(r));
        ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_EOF, 0);
    }
}

// Names block of a listing: sorted, unique, ended by an empty name.
struct NamesBlock {
    char* data;
    size_t capacity;
    size_t used;  // bytes before the final empty name
    bool failed;
};

bool NamesInit(NamesBlock& b) {
    b.capacity = 512;
    b.data = static_cast<char*>(OsMallocChecked(b.capacity, true));
    b.used = 0;
    b.failed = b.data == nullptr;
    // An empty block is already a valid listing, because it starts with the ending empty name.
    if (b.data) b.data[0] = '\0';
    return !b.failed;
}

// Inserts a name in strcmp order and drops duplicates, so a name found on several drives is listed
// once. False means out of memory.
bool NamesInsert(NamesBlock& b, const char* name) {
    // An empty name would read as the end of the listing.
    if (!name[0]) return true;
    size_t length = std::strlen(name) + 1;
    size_t at = 0;
    while (at < b.used) {
        int order = std::strcmp(b.data + at, name);
        if (order == 0) return true;
        if (order > 0) break;
        at += std::strlen(b.data + at) + 1;
    }
    // The extra 1 is the final empty name. With 500 bytes used and a length of 20, 521 exceeds 512
    // and the block doubles to 1024.
    while (b.used + length + 1 > b.capacity) {
        char* grown = static_cast<char*>(OsReallocChecked(b.data, b.capacity * 2, false));
        if (!grown) {
            // b.data keeps the old block, which the owner of the listing still has to free.
            b.failed = true;
            return false;
        }
        b.data = grown;
        b.capacity *= 2;
    }
    // Opens a gap and moves the final empty name too, hence the + 1. Putting "b" between "a" and
    // "c" moves 3 bytes, from offset 2 to 4.
    std::memmove(b.data + at + length, b.data + at, b.used - at + 1);
    std::memcpy(b.data + at, name, length);
    b.used += length;
    return true;
}

// Adds one drive's names. The result says whether the directory could be opened; running out of
// memory shows in b.failed instead.
bool ListDrive(NamesBlock& b, FileDrive* drive, const char* path) {
    void* list = DriveListOpen(drive, path);
    if (!list) return false;
    char name[128];
    while (!b.failed && DriveListNext(drive, list, name, sizeof name))
        if (!NamesInsert(b, name)) break;
    DriveListClose(drive, list);
    return true;
}

bool FileDeviceUp() {
    if (SubsystemIsEnabled(kSubsystemFile)) return true;
    Record(K7Q_ERR_UNAVAIL, 1);
    return false;
}

// Compares the pointer with the slots before using it, so a foreign or closed handle is refused
// without being read.
FileListRecord* ListFor(K7qFileList* list) {
    auto* record = reinterpret_cast<FileListRecord*>(list);
    for (int i = 0; i < kFileListingCount; ++i)
        if (record == &g_lists[i] && g_listInUse[i]) return record;
    ErrorSetDetail("Invalid k7qFileList handle %p", static_cast<void*>(list));
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
    return nullptr;
}

}  // namespace

// Returns to the starting state. Files are forgotten without being flushed or closed, so
// FileApiCloseAll closes them first; listings own memory and are freed here.
void FileApiReset() {
    std::memset(g_records, 0, sizeof g_records);
    std::memset(g_recordInUse, 0, sizeof g_recordInUse);
    g_recordStart = 0;
    g_spare = FileRecord{};
    g_spareInUse = false;
    CacheReset();
    for (int i = 0; i < kFileListingCount; ++i) {
        if (g_listInUse[i]) OsFree(g_lists[i].names);
        g_lists[i] = FileListRecord{};
        g_listInUse[i] = false;
    }
    g_listStart = 0;
}

void FileApiCloseAll() {
    for (int i = 0; i < K7Q_FILE_HANDLE_COUNT; ++i)
        if (g_recordInUse[i]) CloseRecord(&g_records[i]);
    if (g_spareInUse) CloseRecord(&g_spare);
    FileApiReset();
}

// Closes each file on one drive, which makes their handles invalid. CloseRecord still closes the
// native handles only if the drive is active at this point.
void FileCloseAllOnDrive(FileDrive* drive) {
    for (int i = 0; i < K7Q_FILE_HANDLE_COUNT; ++i)
        if (g_recordInUse[i] && g_records[i].drive == drive) CloseRecord(&g_records[i]);
    if (g_spareInUse && g_spare.drive == drive) CloseRecord(&g_spare);
}

int32_t k7qFileOpen(const char* path, const char* mode) {
    if (!FileDeviceUp()) return 0;
    if (!mode) {
        ErrorSetDetail("NULL paramater");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
        return 0;
    }
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 0;
    // From here on each failing path has to give the record back.
    FileRecord* r = RecordTake();
    if (!r) return 0;
    r->native = nullptr;
    r->pushedBack = -1;
    bool binary, skipUser;
    int32_t code = FileModeParse(mode, &binary, &skipUser);
    if (code < 0) {
        RecordFree(r);
        return 0;
    }
    if (!binary) r->flags |= kFlagText;
    uint32_t options = 0;
    // Only a plain read does without a writable drive. "r+" needs one but does not create a
    // missing file, while the write and append modes do.
    if (code != K7Q_FILE_MODE_READ) options |= kLookupWrite;
    if (code == K7Q_FILE_MODE_WRITE || code == K7Q_FILE_MODE_WRITE_UPDATE || code == K7Q_FILE_MODE_APPEND ||
        code == K7Q_FILE_MODE_APPEND_UPDATE)
        options |= kLookupCreate;
    if (skipUser) options |= kLookupSkipUser;
    // A read opens the file where the lookup finds it.
    DriveOpening opening{ModeText(code), code};
    FileDrive* drive =
        DriveLookupChecked(path, checked, options, K7Q_DEVICE_FILE, code == K7Q_FILE_MODE_READ ? &opening : nullptr);
    if (!drive) {
        RecordFree(r);
        return 0;
    }
    if (drive->ops->kind == kDriveKindUser) r->flags |= kFlagDirect;

    uint32_t hash = Djb2Folded(checked);
    // Opens of one path clash when at least one side can write. Two readers can have the file open
    // together; a reader and a writer cannot.
    bool writes = code & K7Q_FILE_MODE_WRITES;
    auto conflicts = [&](const FileRecord& other) {
        return other.pathHash == hash && ((other.mode & K7Q_FILE_MODE_WRITES) || writes);
    };
    bool busy = false;
    for (int i = 0; i < K7Q_FILE_HANDLE_COUNT && !busy; ++i)
        busy = g_recordInUse[i] && &g_records[i] != r && conflicts(g_records[i]);
    if (!busy && g_spareInUse && r != &g_spare) busy = conflicts(g_spare);
    if (busy) {
        // For a read, the lookup has already opened the file. RecordFree does not close it, so it
        // is closed here.
        if (opening.native) DriveClose(drive, opening.native);
        ErrorSetDetail("file %s is already open", checked);
        ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_ACCESS, 1);
        RecordFree(r);
        return 0;
    }
    r->pathHash = hash;
    r->mode = code;
    r->drive = drive;
    // A read uses the handle from the lookup; the other modes are opened only now, after the clash
    // check, so that a refused "w" does not touch a file in use.
    r->native = opening.native ? opening.native : DriveOpen(drive, checked, ModeText(code), code);
    if (!r->native) {
        ErrorSetDetail("OS failure opening %s", checked);
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_DEVICE, 1);
        RecordFree(r);
        return 0;
    }
    // Appends report their position at the end from the start.
    if (IsAppend(r) && !(r->flags & kFlagDirect)) DriveSeek(drive, r->native, 0, K7Q_FILE_SEEK_END);
    return HandleOf(r);
}

// Opens a memory block as a binary file for reading and writing. It bypasses the cache, and its
// path hash of zero comes from no path.
int32_t k7qFileOpenFromMemory(void* buffer, int64_t length) {
    if (!buffer) {
        ErrorSetDetail("Null buffer pointer.");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
        return 0;
    }
    FileRecord* r = RecordTake();
    if (!r) return 0;
    r->pushedBack = -1;
    r->flags |= kFlagDirect;
    r->drive = DriveAt(kDriveMemory);
    r->mode = K7Q_FILE_MODE_READ_UPDATE;
    r->native = MemoryDriveOpen(buffer, length);
    if (!r->native) {
        ErrorSetDetail("Out of k7qFile handles");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_TOO_MANY, 2);
        RecordFree(r);
        return 0;
    }
    return HandleOf(r);
}

int k7qFileClose(int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return 1;
    return CloseRecord(r) ? 0 : 1;
}

size_t k7qFileRead(void* buffer, size_t size, size_t count, int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return 0;
    if (!buffer) {
        ErrorSetDetail("Null pointer");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
        return 0;
    }
    if (size == 0 || count == 0) return 0;
    // Guards the product below: with size 8, a count above SIZE_MAX / 8 would wrap to a small
    // total.
    if (count > SIZE_MAX / size) {
        Record(K7Q_ERR_PARAM, 2);
        return 0;
    }
    size_t total = size * count;
    size_t got = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (r->flags & kFlagText) {
        // One byte at a time, because a CR LF pair takes two bytes from the file and gives only
        // one.
        while (got < total) {
            int c = TextByte(r);
            if (c < 0) break;
            out[got++] = uint8_t(c);
        }
    } else if (r->flags & kFlagDirect) {
        int64_t k = DriveRead(r->drive, out, total, r->native);
        got = k > 0 ? size_t(k) : 0;
    } else {
        got = CacheRead(r, out, total);
    }
    if (got < total) RecordEof(r);
    // Counts whole items only. If 10 bytes arrive for items of 4, the result is 2, although all 10
    // are in the buffer and the position has moved by 10.
    return got / size;
}

size_t k7qFileWrite(const void* buffer, size_t size, size_t count, int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return 0;
    if (!buffer) {
        ErrorSetDetail("Null data buffer pointer.");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
        return 0;
    }
    if (size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) {
        Record(K7Q_ERR_PARAM, 2);
        return 0;
    }
    // Puts the position back on a byte the text rule read too early, so the write starts where the
    // caller thinks the file is.
    DropPushedBack(r);
    if (ReadOnlyDrive(r) || !(r->mode & K7Q_FILE_MODE_WRITES)) {
        Record(K7Q_ERR_UNSUPPORTED, 1);
        return 0;
    }
    size_t total = size * count;
    // All or nothing for the caller. Success may only mean that the bytes are in the cache; a
    // drive failure then shows at a later flush or close.
    if (CacheWrite(r, buffer, total) == total) return count;
    ErrorSetDetail("Could not write %ld bytes to file p=%p", long(total), static_cast<void*>(r));
    ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_DATA, 2);
    return 0;
}

int k7qFileGetChar(int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return -1;
    int c = (r->flags & kFlagText) ? TextByte(r) : RawByte(r);
    if (c < 0) RecordEof(r);
    return c;
}

int k7qFilePutChar(int c, int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return -1;
    DropPushedBack(r);
    if (ReadOnlyDrive(r) || !(r->mode & K7Q_FILE_MODE_WRITES)) {
        Record(K7Q_ERR_UNSUPPORTED, 1);
        return -1;
    }
    // Only the low eight bits are written and returned, so -1 is stored as 255 and cannot be
    // confused with the failure result.
    uint8_t b = uint8_t(c);
    if (CacheWrite(r, &b, 1) != 1) {
        Record(K7Q_FILE_ERR_DATA, 1);
        return -1;
    }
    return b;
}

// Reads up to and including an LF. It takes raw bytes even from a text file, so a CR before the LF
// stays in the string.
char* k7qFileReadString(char* buffer, int32_t maxLength, int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return nullptr;
    if (!buffer) {
        ErrorSetDetail("Null string pointer.");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
        return nullptr;
    }
    if (maxLength <= 0) {
        ErrorSetDetail("maxLen is 0");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
        return nullptr;
    }
    int32_t n = 0;
    // A byte left over from an earlier text read comes first, provided there is room for it beside
    // the terminator.
    if (r->pushedBack >= 0 && maxLength > 1) {
        buffer[n++] = char(r->pushedBack);
        r->pushedBack = -1;
    }
    // One place is kept for the terminator: a maxLength of 5 reads at most 4 bytes. The n == 0
    // test avoids looking before the buffer.
    while (n < maxLength - 1 && (n == 0 || buffer[n - 1] != '\n')) {
        int c = RawByte(r);
        if (c < 0) {
            RecordEof(r);
            break;
        }
        buffer[n++] = char(c);
    }
    buffer[n] = '\0';
    // Null means the end came before any byte. With a maxLength of 1 there was no room to read, so
    // the empty string is returned.
    return (maxLength > 1 && n == 0) ? nullptr : buffer;
}

int k7qFileSeek(int32_t handle, int64_t offset, int32_t origin) {
    FileRecord* r = RecordFor(handle);
    if (!r) return 1;
    if (origin < 0 || origin > 2) {
        Record(K7Q_ERR_PARAM, 1);
        return 1;
    }
    int64_t target = offset;
    // Wrapping, not overflowing: a target past the largest position turns negative, which
    // the drive refuses.
    if (origin == K7Q_FILE_SEEK_CUR) target = int64_t(uint64_t(LogicalPosition(r)) + uint64_t(offset));
    // Only a negative offset can land before the start. At position 10 with offset -20, target is
    // -10, base is 10 again and the sum of -10 is refused.
    if (offset < 0) {
        int64_t base = 0;
        if (origin == K7Q_FILE_SEEK_CUR) base = target - offset;
        else if (origin == K7Q_FILE_SEEK_END) base = k7qFileGetSize(handle);
        if (base + offset < 0) {
            ErrorSetDetail("Attempt to seek before beginning of file (%ld %d %ld)", long(offset), origin,
                           long(base));
            ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
            return 1;
        }
    }
    // Cached bytes belong to the old position: dirty ones must be written there before the host
    // moves, and read-ahead ones are dropped.
    CacheFlushIfOwner(r);
    r->pushedBack = -1;
    int64_t position = origin == K7Q_FILE_SEEK_END
                           ? DriveSeek(r->drive, r->native, offset, K7Q_FILE_SEEK_END)
                           : DriveSeek(r->drive, r->native, target, K7Q_FILE_SEEK_SET);
    if (position < 0) {
        Record(K7Q_ERR_DEVICE, 1);
        return 1;
    }
    r->flags &= uint8_t(~kFlagEof);
    return 0;
}

int64_t k7qFileTell(int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return -1;
    return LogicalPosition(r);
}

// Measures by seeking to the end and back, so it also empties this file's cache block. The logical
// position is unchanged.
int64_t k7qFileGetSize(int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return -1;
    InternalCallBegin();
    int64_t size = -1;
    int64_t position = LogicalPosition(r);
    // Buffered bytes are written first, or the end would not include them. If that fails, the size
    // is reported as -1.
    if (position >= 0 && CacheFlushIfOwner(r)) {
        size = DriveSeek(r->drive, r->native, 0, K7Q_FILE_SEEK_END);
        // LogicalPosition took off the pushed-back byte, but the host must stand after it. With
        // the host at 20 and a byte pushed back, position is 19 and the seek returns to 20.
        if (DriveSeek(r->drive, r->native, position + (r->pushedBack >= 0 ? 1 : 0), K7Q_FILE_SEEK_SET) < 0)
            size = -1;
    }
    InternalCallEnd();
    if (size < 0) Record(K7Q_ERR_DEVICE, 1);
    return size;
}

// True only after a read came up short; reading exactly the last byte does not set it. A bad
// handle counts as ended, so a loop on this call stops.
int k7qFileEOF(int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return 1;
    if (CacheHoldsUnread(r) || r->pushedBack >= 0) return 0;
    return (r->flags & kFlagEof) ? 1 : 0;
}

int k7qFileFlush(int32_t handle) {
    FileRecord* r = RecordFor(handle);
    if (!r) return 1;
    bool ok = CacheFlushIfOwner(r);
    if (r->written) {
        if (!DriveFlush(r->drive, r->native)) {
            ok = false;
            Record(K7Q_ERR_DEVICE, 1);
        }
        r->written = false;
    }
    // Reports a write-back that failed since the last flush, then clears it so that it is reported
    // once.
    if (r->writeBackFailed) {
        ok = false;
        r->writeBackFailed = false;
    }
    return ok ? 0 : 1;
}

int k7qFileCheckExists(const char* path) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 0;
    FileDrive* drive = DriveLookupChecked(path, checked, kLookupQuiet, K7Q_DEVICE_FILE);
    // The lookup chose the drive by its file-exists on the checked path; only the raw drive
    // is taken as given and asked here.
    return drive && (drive != DriveAt(kDriveRaw) || DriveFileExists(drive, checked)) ? 1 : 0;
}

// Returns 0 for success and 1 for failure, the reverse of the drive functions' results. The
// directory, truncate and rename calls do the same.
int k7qFileDelete(const char* path) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 1;
    FileDrive* drive = DriveLookup(path, kLookupWrite | kLookupNoCopyOnWrite, K7Q_DEVICE_FILE);
    if (!drive) return 1;
    return DriveRemove(drive, checked) ? 0 : 1;
}

int k7qFileMakeDirectory(const char* path) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 1;
    FileDrive* drive = DriveLookup(path, kLookupWrite | kLookupCreate, K7Q_DEVICE_FILE);
    if (!drive) return 1;
    // An existing file or directory of that name is an error, not a success.
    if (DriveFileExists(drive, checked) || DriveDirectoryExists(drive, checked)) {
        Record(K7Q_FILE_ERR_EXISTS, 1);
        return 1;
    }
    return DriveMakeDirectory(drive, checked) ? 0 : 1;
}

int k7qFileDeleteDirectory(const char* path) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 1;
    FileDrive* drive =
        DriveLookup(path, kLookupWrite | kLookupDirectory | kLookupNoCopyOnWrite, K7Q_DEVICE_FILE);
    if (!drive) return 1;
    return DriveRemoveDirectory(drive, checked) ? 0 : 1;
}

int k7qFileTruncate(const char* path, int64_t length) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 1;
    if (length < 0) {
        Record(K7Q_ERR_PARAM, 1);
        return 1;
    }
    FileDrive* drive = DriveLookup(path, kLookupWrite, K7Q_DEVICE_FILE);
    if (!drive) return 1;
    // Bytes still in the cache would otherwise be written after the cut and could make the file
    // longer again.
    FlushAll();
    return DriveTruncate(drive, checked, length) ? 0 : 1;
}

int k7qFileRename(const char* path, const char* newPath) {
    char from[kPathBufferSize], to[kPathBufferSize];
    if (!PathCheck(path, from, K7Q_DEVICE_FILE) || !PathCheck(newPath, to, K7Q_DEVICE_FILE)) return 1;
    // Renaming a path to itself succeeds without checking that the file exists.
    if (std::strcmp(from, to) == 0) return 0;
    FlushAll();
    // Each name is checked once above and probed once for what it must be: the drive that
    // holds the file is the one it is renamed on.
    if (DriveLookupChecked(newPath, to, kLookupFileOrDirectory | kLookupQuiet, K7Q_DEVICE_FILE)) {
        Record(K7Q_FILE_ERR_EXISTS, 1);
        return 1;
    }
    FileDrive* source = nullptr;
    // Only files can be renamed: a directory gives the same not-found error as a missing path.
    // Past this test source is set.
    if (DriveLookupChecked(path, from, kLookupDirectory | kLookupQuiet, K7Q_DEVICE_FILE) ||
        !(source = DriveLookupChecked(path, from, kLookupQuiet, K7Q_DEVICE_FILE))) {
        Record(K7Q_ERR_NOT_FOUND, 1);
        return 1;
    }
    FileDrive* target = DriveLookupChecked(newPath, to, kLookupWrite | kLookupCreate | kLookupNoCopyOnWrite | kLookupQuiet,
                                           K7Q_DEVICE_FILE);
    if (!target) {
        Record(K7Q_ERR_NOT_FOUND, 1);
        return 1;
    }
    if (source != target) {
        ErrorSetDetail("Cannot rename across drives");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_ACCESS, 1);
        return 1;
    }
    return DriveRename(source, from, to) ? 0 : 1;
}

// Builds the whole listing up front, so later changes on the drives do not affect it. A null path
// lists the active drives' names instead.
K7qFileList* k7qFileListDirectory(const char* path) {
    char checked[kPathBufferSize];
    if (path) {
        if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return nullptr;
        if (!checked[0]) {
            Record(K7Q_ERR_INVALID_PATH, 1);
            return nullptr;
        }
    }
    NamesBlock names;
    if (!NamesInit(names)) {
        ErrorSetDetail("Out of OS memory");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_MEM, 2);
        return nullptr;
    }
    bool listed = false;
    if (!path) {
        for (int slot = 0; slot <= kDriveExtraLast; ++slot) {
            FileDrive* drive = DriveAt(slot);
            // The raw drive is left out of the list of drives, and a drive without a name is
            // skipped by NamesInsert.
            if (slot == kDriveRaw || !drive->active) continue;
            NamesInsert(names, drive->name);
        }
        listed = true;
    } else {
        // A path that names a drive is listed on the first active drive whose name it starts with.
        // Otherwise the ROM and RAM drives are merged.
        if (PathHasDrive(checked)) {
            for (int slot = 0; slot <= kDriveExtraLast; ++slot) {
                FileDrive* drive = DriveAt(slot);
                size_t n = std::strlen(drive->name);
                if (!drive->active || n == 0 || LibStrNICompare(checked, drive->name, n) != 0) continue;
                listed |= ListDrive(names, drive, checked);
                break;
            }
        } else {
            for (int slot : {kDriveRom, kDriveRam})
                if (DriveAt(slot)->active) listed |= ListDrive(names, DriveAt(slot), checked);
        }
        // User drives are added in both cases. One directory that opens is enough for success, so
        // an empty directory gives an empty listing rather than an error.
        for (int slot = kDriveUserFirst; slot <= kDriveUserLast; ++slot)
            if (DriveAt(slot)->active) listed |= ListDrive(names, DriveAt(slot), checked);
    }
    const char* failure = nullptr;
    int32_t code = 0, priority = 1;
    if (names.failed) failure = "Out of OS memory", code = K7Q_ERR_MEM, priority = 2;
    else if (!listed) failure = "", code = K7Q_ERR_NOT_FOUND, priority = 1;
    int index = -1;
    // Looks for a free slot only if the listing itself succeeded. The later failures share one
    // exit, which frees the names.
    for (int i = 0; i < kFileListingCount && index < 0 && !failure; ++i) {
        int candidate = (g_listStart + i) % kFileListingCount;
        if (!g_listInUse[candidate]) index = candidate;
    }
    if (!failure && index < 0)
        failure = "Too many open directory list handles", code = K7Q_ERR_TOO_MANY, priority = 2;
    if (failure) {
        if (failure[0]) ErrorSetDetail("%s", failure);
        else ErrorSetDetail(nullptr);
        ErrorSet(K7Q_DEVICE_FILE, code, priority);
        OsFree(names.data);
        return nullptr;
    }
    g_listStart = (g_listStart + 1) % kFileListingCount;
    g_listInUse[index] = true;
    // The names block now belongs to the listing.
    g_lists[index] = FileListRecord{names.data, 0};
    return reinterpret_cast<K7qFileList*>(&g_lists[index]);
}

int k7qFileListNext(K7qFileList* list, char* buffer, int32_t size) {
    FileListRecord* record = ListFor(list);
    if (!record) return 1;
    if (!buffer) {
        ErrorSetDetail("Null ptr");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
        return 1;
    }
    const char* name = record->names + record->cursor;
    // The cursor stays on the empty name, so further calls keep reporting the end.
    if (!name[0]) {
        ErrorSetDetail("EOF on k7qFileList(%p)", static_cast<void*>(list));
        ErrorSet(K7Q_DEVICE_FILE, K7Q_FILE_ERR_NO_MORE, 0);
        return 1;
    }
    if (size > 0) LibStrLCopy(buffer, name, size_t(size));
    // Moves past the full name even if the caller's buffer was too small for it.
    record->cursor += std::strlen(name) + 1;
    return 0;
}

int k7qFileListClose(K7qFileList* list) {
    FileListRecord* record = ListFor(list);
    if (!record) return 1;
    OsFree(record->names);
    int index = int(record - g_lists);
    g_lists[index] = FileListRecord{};
    g_listInUse[index] = false;
    return 0;
}

int64_t k7qFileGetFileInt(const char* path, int32_t property) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return -1;
    // Bytes waiting in the cache would otherwise be missing from the sizes asked for below.
    FlushAll();
    switch (property) {
        case K7Q_FILE_PROP_IS_FILE: {
            FileDrive* drive = DriveLookupChecked(path, checked, kLookupQuiet, K7Q_DEVICE_FILE);
            return drive && DriveFileExists(drive, checked) ? 1 : 0;
        }
        case K7Q_FILE_PROP_IS_DIRECTORY:
            return DriveLookupChecked(path, checked, kLookupDirectory | kLookupQuiet, K7Q_DEVICE_FILE) ? 1 : 0;
        case K7Q_FILE_PROP_ONLY_ON_USER_FS: {
            FileDrive* drive = DriveLookupChecked(path, checked, kLookupQuiet, K7Q_DEVICE_FILE);
            if (!drive || drive->ops->kind != kDriveKindUser) return 0;
            // The file was found on a user drive; it exists only there if a second lookup that
            // skips user drives finds nothing.
            return DriveLookupChecked(path, checked, kLookupQuiet | kLookupSkipUser, K7Q_DEVICE_FILE) ? 0 : 1;
        }
        case K7Q_FILE_PROP_WRITABLE: {
            FileDrive* drive = DriveLookupChecked(path, checked, kLookupWrite | kLookupQuiet, K7Q_DEVICE_FILE);
            // Gives 1 when a writable drive holds the file, 0 when it can only be found for
            // reading, and -1 when it is not found at all.
            if (drive && DriveFileExists(drive, checked)) return 1;
            if (DriveLookupChecked(path, checked, kLookupQuiet, K7Q_DEVICE_FILE)) return 0;
            Record(K7Q_ERR_NOT_FOUND, 1);
            return -1;
        }
        case K7Q_FILE_PROP_SIZE: {
            FileDrive* drive = DriveLookupChecked(path, checked, kLookupQuiet, K7Q_DEVICE_FILE);
            int64_t size = drive ? DriveSize(drive, checked) : -1;
            if (size < 0) Record(K7Q_ERR_NOT_FOUND, 1);
            return size;
        }
        case K7Q_FILE_PROP_LAST_WRITE: return k7qFileGetLastWriteTime(path);
        case K7Q_FILE_PROP_FREE_BYTES:
        case K7Q_FILE_PROP_TOTAL_BYTES: {
            FileDrive* drive = DriveLookupChecked(path, checked, kLookupDirectory | kLookupQuiet, K7Q_DEVICE_FILE);
            // A directory that is not found reports 0 bytes, not -1.
            if (!drive) return 0;
            return property == K7Q_FILE_PROP_FREE_BYTES ? DriveFreeBytes(drive, checked)
                                                        : DriveTotalBytes(drive, checked);
        }
        default:
            Record(K7Q_ERR_PARAM, 1);
            return -1;
    }
}

char* k7qFileGetFileString(const char* path, int32_t property, char* buffer, int32_t size) {
    if (!path || !buffer || size <= 0) {
        ErrorSetDetail("NULL ptr");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 2);
        return nullptr;
    }
    if (property != K7Q_FILE_PROP_DRIVE_NAME && property != K7Q_FILE_PROP_HOST_PATH) {
        Record(K7Q_ERR_PARAM, 1);
        return nullptr;
    }
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return nullptr;
    FlushAll();
    FileDrive* drive = DriveLookup(path, kLookupFileOrDirectory, K7Q_DEVICE_FILE);
    if (!drive) return nullptr;
    if (property == K7Q_FILE_PROP_DRIVE_NAME) {
        // User drives all report the same name, whichever slot they are in.
        LibStrLCopy(buffer, drive->ops->kind == kDriveKindUser ? "user" : drive->name, size_t(size));
        return buffer;
    }
    char joined[kHostPathSize], host[kHostPathSize];
    if (!PathResolveHost(joined, checked, drive->index, sizeof joined, K7Q_DEVICE_FILE) ||
        !host::ResolveCase(joined, host, sizeof host))
        return nullptr;
    // A path that does not fit is refused rather than returned cut. With a size of 8, a path of 7
    // characters fits and one of 8 does not.
    if (LibStrLCopy(buffer, host, size_t(size)) >= size_t(size)) {
        Record(K7Q_ERR_PARAM, 1);
        return nullptr;
    }
    return buffer;
}

// Accepts files and directories alike, and returns -1 when the path is refused or nothing is
// found.
int64_t k7qFileGetLastWriteTime(const char* path) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return -1;
    FileDrive* drive = DriveLookup(path, kLookupFileOrDirectory | kLookupQuiet, K7Q_DEVICE_FILE);
    if (!drive) return -1;
    return DriveLastWriteTime(drive, checked);
}

}  // namespace k7q
