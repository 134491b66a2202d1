// Helpers for the portable drive-prefixed paths ("rom://dir/file").
#include <cstring>

#include "launcher/core/text/lib.h"

namespace k7q {
namespace {
bool IsSlash(char c) { return c == '/' || c == '\\'; }
}

void PathExtension(const char* path, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const char* dot = LibStrRChr(path, '.');
    LibStrLCopy(out, dot ? dot + 1 : "", outSize);
}

void PathFileName(const char* path, char* out, size_t outSize, bool keepExtension) {
    if (!out || outSize == 0) return;
    const char* name = path;
    // Every slash moves the name on, so a path ending in a slash has an empty name.
    for (const char* p = path; *p; ++p)
        if (IsSlash(*p)) name = p + 1;
    char component[kPathFileNameMax + 1];
    LibStrLCopy(component, name, sizeof(component));
    // Only the last dot cuts: "a.tar.gz" becomes "a.tar".
    if (!keepExtension) {
        if (char* dot = const_cast<char*>(LibStrRChr(component, '.'))) *dot = '\0';
    }
    LibStrLCopy(out, component, outSize);
}

void PathDirName(const char* path, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    size_t length = LibStrLength(path);
    if (length == 0) {
        out[0] = '\0';
        return;
    }
    size_t i = length - 1;
    while (i > 0 && !IsSlash(path[i])) --i;
    while (i > 0 && IsSlash(path[i])) --i;
    size_t keep = i + 1;  // at least one character remains
    if (keep > outSize - 1) keep = outSize - 1;
    std::memcpy(out, path, keep);
    out[keep] = '\0';
}

bool PathHasDrive(const char* path) { return LibStrStr(path, "://") != nullptr; }

void PathStripDrive(char* path) {
    const char* marker = LibStrStr(path, "://");
    if (!marker) return;
    // The ranges overlap, hence a move; the + 1 brings the terminator along.
    LibMemMove(path, marker + 3, LibStrLength(marker + 3) + 1);
}

void PathAppend(char* buffer, const char* part, size_t size) {
    if (!buffer || size == 0) return;
    size_t have = LibStrNLength(buffer, size);
    // Also catches a buffer with no terminator within size, which gets one here.
    if (have >= size - 1) {
        buffer[size - 1] = '\0';
        return;
    }
    if (have > 0)
        while (IsSlash(*part)) ++part;
    if (have > 0 && IsSlash(buffer[have - 1])) {
        buffer[have - 1] = '/';
    } else if (have > 0) {
        buffer[have++] = '/';
        buffer[have] = '\0';
    }
    LibStrLCat(buffer, part, size);
}

}  // namespace k7q
