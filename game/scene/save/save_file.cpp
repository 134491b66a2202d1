#include "game/scene/save/save_file.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "api/k7q_file.h"
#include "engine/core/api.h"

namespace wymr {

namespace {

zu::FILE* g_file = nullptr;
std::string* g_memory = nullptr;
// Numbers go to and come from memory through cursors into the string's own bytes: one bound
// check and one copy a number, where appending went byte by byte through the string's size,
// room and terminator. For writes the string's buffer is lent out at the first write (its
// size then runs to the end of its room) and cut back to the bytes written when the binding
// ends or a read comes; reading stands still meanwhile (its cursor null, its place kept).
const char* g_readAt = nullptr;
const char* g_readEnd = nullptr;
size_t g_readPlace = 0;
char* g_writeAt = nullptr;
char* g_writeEnd = nullptr;

void StartReading() {
    g_readAt = g_memory->data() + g_readPlace;
    g_readEnd = g_memory->data() + g_memory->size();
}

void EndWriting() {
    if (!g_writeAt) return;
    g_memory->resize(size_t(g_writeAt - g_memory->data()));
    g_writeAt = g_writeEnd = nullptr;
    StartReading();
}

size_t WrittenSize() { return g_writeAt ? size_t(g_writeAt - g_memory->data()) : g_memory->size(); }

// Room for n more bytes at the write cursor.
void MakeRoom(size_t n) {
    const size_t used = WrittenSize();
    if (g_readAt) g_readPlace = size_t(g_readAt - g_memory->data());
    g_readAt = g_readEnd = nullptr;
    size_t room = g_memory->capacity();
    if (room - used < n) room = std::max(2 * room, used + n);
    g_memory->resize(std::max<size_t>(room, 256));
    g_writeAt = g_memory->data() + used;
    g_writeEnd = g_memory->data() + g_memory->size();
}

void WriteBytes(const void* bytes, size_t n) {
    if (g_memory) {
        if (size_t(g_writeEnd - g_writeAt) < n) MakeRoom(n);
        std::memcpy(g_writeAt, bytes, n);
        g_writeAt += n;
        return;
    }
    if (!g_file || zu::fwrite(bytes, 1, n, g_file) != n) throw SaveCode("writ");
}

// Bytes that end early are refused rather than read on as zeros.
void ReadBytes(void* out, size_t n) {
    if (g_memory) {
        EndWriting();
        if (size_t(g_readEnd - g_readAt) < n) throw SaveCode("read");
        std::memcpy(out, g_readAt, n);
        g_readAt += n;
        return;
    }
    if (!g_file || zu::fread(out, 1, n, g_file) != n) throw SaveCode("read");
}

template <typename T>
void WriteLittle(T value) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    char* at = g_writeAt;
    if (size_t(g_writeEnd - at) >= sizeof(T)) {
        std::memcpy(at, bytes, sizeof(T));
        g_writeAt = at + sizeof(T);
        return;
    }
    WriteBytes(bytes, sizeof(T));
}

template <typename T>
T ReadLittle() {
    uint8_t bytes[sizeof(T)];
    const char* at = g_readAt;
    if (size_t(g_readEnd - at) >= sizeof(T)) {
        std::memcpy(bytes, at, sizeof(T));
        g_readAt = at + sizeof(T);
    } else {
        ReadBytes(bytes, sizeof(T));
    }
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(u);
}

void Unbind() {
    if (g_memory) EndWriting();
    g_file = nullptr;
    g_memory = nullptr;
    g_readAt = g_readEnd = nullptr;
    g_readPlace = 0;
}

}  // namespace

void SaveFileBind(zu::FILE* file) {
    Unbind();
    g_file = file;
}

void SaveFileBindMemory(std::string* bytes) {
    Unbind();
    g_memory = bytes;
    if (bytes) StartReading();
}

size_t SaveFileMemorySize() { return g_memory ? WrittenSize() : 0; }

void SaveFileRequire(size_t count, size_t bytesEach) {
    if (!g_memory) return;
    EndWriting();
    if (size_t(g_readEnd - g_readAt) / bytesEach < count) throw SaveCode("read");
}

bool SaveFileAtEnd() {
    if (!g_memory) return g_file && zu::fgetc(g_file) < 0;
    EndWriting();
    return g_readAt == g_readEnd;
}
zu::FILE* SaveFileCurrent() { return g_file; }

void SaveFileWriteShort(int16_t value) { WriteLittle(value); }
void SaveFileWriteInt(int32_t value) { WriteLittle(value); }
void SaveFileWriteBool(bool value) { WriteLittle<uint8_t>(value ? 0xFF : 0x00); }

void SaveFileWriteString(const std::string& text) {
    // The count field holds at most 65535 bytes; a longer text is cut there.
    size_t n = text.size() > 0xFFFF ? 0xFFFF : text.size();
    WriteLittle(static_cast<uint16_t>(n));
    if (n) WriteBytes(text.data(), n);
}

int16_t SaveFileReadShort() { return ReadLittle<int16_t>(); }
int32_t SaveFileReadInt() { return ReadLittle<int32_t>(); }
bool SaveFileReadBool() { return ReadLittle<uint8_t>() != 0; }

std::string SaveFileReadString() {
    std::string text(ReadLittle<uint16_t>(), '\0');
    if (!text.empty()) ReadBytes(text.data(), text.size());
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

void SaveFileWriteBytes(const void* bytes, size_t n) {
    if (n) WriteBytes(bytes, n);
}
void SaveFileReadBytes(void* out, size_t n) {
    if (n) ReadBytes(out, n);
}

void SaveFileWriteDouble(double value) {
    uint8_t bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof(bytes));
    WriteBytes(bytes, sizeof(bytes));
}

double SaveFileReadDouble() {
    uint8_t bytes[sizeof(double)];
    ReadBytes(bytes, sizeof(bytes));
    double value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

bool SaveFileReadAll(const char* name, std::string& out) {
    zu::RecoverReplaced(name);
    zu::FILE* f = zu::fopen(name, "r");
    if (!f) return false;
    // Straight into the string in large steps: a saved game is read in a few calls.
    constexpr size_t kStep = 64 * 1024;
    out.clear();
    for (size_t n = 0, at = 0;; at += n) {
        out.resize(at + kStep);
        n = zu::fread(out.data() + at, 1, kStep, f);
        if (n == 0) {
            out.resize(at);
            break;
        }
    }
    const bool ok = !zu::ferror(f);
    zu::fclose(f);
    return ok;
}

namespace {

SaveFileFailure g_lastFailure;

// What a player can be told of a replace that failed, from what the file device knows of the
// file's folder: the room left on its disk, whether it is there, and the error of the failed
// step.
std::string FailureReason(const std::string& name, size_t bytes, int error) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
    // The new file is written whole beside the old one, which stays until it is in place.
    const int64_t free = zu::api::k7qFileGetFileInt(folder.c_str(), K7Q_FILE_PROP_FREE_BYTES);
    if (zu::api::k7qFileGetFileInt(folder.c_str(), K7Q_FILE_PROP_IS_DIRECTORY) != 1) return "its folder is missing";
    if (free >= 0 && static_cast<uint64_t>(free) < bytes + 4096) return "the disk is full";
    if (error == zu::kEACCES) return "the game may not write to its folder";
    return "the disk refused to write the file";
}

}  // namespace

bool SaveFileReplace(const std::string& name, const std::string& bytes) {
    zu::Errno() = 0;
    if (zu::ReplaceFile(name.c_str(), bytes.data(), bytes.size())) return true;
    const int error = zu::Errno();
    g_lastFailure.name = name;
    g_lastFailure.reason = FailureReason(name, bytes.size(), error);
    return false;
}

const SaveFileFailure& LastSaveFileFailure() { return g_lastFailure; }

}  // namespace wymr
