#include "game/scene/save/save_file.h"

#include <cstring>
#include <type_traits>

namespace wymr {

namespace {

zu::FILE* g_file = nullptr;
std::string* g_memory = nullptr;
size_t g_memoryPos = 0;

void WriteBytes(const void* bytes, size_t n) {
    if (g_memory) {
        g_memory->append(static_cast<const char*>(bytes), n);
        return;
    }
    if (!g_file || zu::fwrite(bytes, 1, n, g_file) != n) throw SaveCode("writ");
}

// Bytes that end early are refused rather than read on as zeros.
void ReadBytes(void* out, size_t n) {
    if (g_memory) {
        if (g_memory->size() - g_memoryPos < n) throw SaveCode("read");
        std::memcpy(out, g_memory->data() + g_memoryPos, n);
        g_memoryPos += n;
        return;
    }
    if (!g_file || zu::fread(out, 1, n, g_file) != n) throw SaveCode("read");
}

template <typename T>
void WriteLittle(T value) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    if (g_memory) {
        // A byte at a time into the string inlines; an append of 2 or 4 bytes is a call.
        for (size_t i = 0; i < sizeof(T); ++i) g_memory->push_back(static_cast<char>(u >> (8 * i)));
        return;
    }
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    WriteBytes(bytes, sizeof(T));
}

template <typename T>
T ReadLittle() {
    uint8_t bytes[sizeof(T)];
    if (g_memory && g_memory->size() - g_memoryPos >= sizeof(T)) {
        std::memcpy(bytes, g_memory->data() + g_memoryPos, sizeof(T));
        g_memoryPos += sizeof(T);
    } else {
        ReadBytes(bytes, sizeof(T));
    }
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

void SaveFileBind(zu::FILE* file) {
    g_file = file;
    g_memory = nullptr;
}

void SaveFileBindMemory(std::string* bytes) {
    g_file = nullptr;
    g_memory = bytes;
    g_memoryPos = 0;
}

void SaveFileRequire(size_t count, size_t bytesEach) {
    if (g_memory && (g_memory->size() - g_memoryPos) / bytesEach < count) throw SaveCode("read");
}

bool SaveFileAtEnd() { return g_memory ? g_memoryPos == g_memory->size() : g_file && zu::fgetc(g_file) < 0; }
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
    out.clear();
    char chunk[4096];
    for (size_t n; (n = zu::fread(chunk, 1, sizeof(chunk), f)) > 0;) out.append(chunk, n);
    const bool ok = !zu::ferror(f);
    zu::fclose(f);
    return ok;
}

bool SaveFileReplace(const std::string& name, const std::string& bytes) {
    return zu::ReplaceFile(name.c_str(), bytes.data(), bytes.size());
}

}  // namespace wymr
