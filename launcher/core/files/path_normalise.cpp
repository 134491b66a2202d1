#include "launcher/core/files/path_normalise.h"

#include <cstring>

#include "launcher/core/errors/errors.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

bool g_keepCase = false;

bool IsTrailingBlank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == '/';
}

// Closes the gap with an overlapping move that carries the terminator along; at + count must not
// exceed the length.
void Erase(char* s, size_t at, size_t count) {
    size_t length = std::strlen(s);
    std::memmove(s + at, s + at + count, length - at - count + 1);
}

// Removes one "component/.." pair; false when none is left to remove.
bool RemoveOneParentStep(char* s) {
    size_t length = std::strlen(s);
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && s[end] != '/') ++end;
        if (end >= length) return false;
        bool stepFollows = std::strncmp(s + end, "/..", 3) == 0 &&
                           (end + 3 == length || s[end + 3] == '/');
        size_t componentLength = end - start;
        bool isParent = componentLength == 2 && s[start] == '.' && s[start + 1] == '.';
        bool isDriveLetter = start == 0 && length > 1 && s[1] == ':';
        // In "a/b/../c" the component "b" gives a count of 4, then 5 with the slash, leaving
        // "a/c". A ".." component is passed over, so "../.." does not cancel itself.
        if (stepFollows && componentLength > 0 && !isParent && !isDriveLetter) {
            size_t count = end + 3 - start;
            if (end + 3 < length) ++count;  // the "/" after ".."
            Erase(s, start, count);
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

void PathNormalise(char* path, bool keepCase) {
    if (!path) return;
    for (char* p = path; *p; ++p) {
        if (*p == '\\') *p = '/';
        else if (!keepCase && *p >= 'A' && *p <= 'Z') *p = char(*p + 32);
    }
    char* s = path;
    bool hadDrive = false;
    if (const char* marker = std::strstr(path, "://")) {
        s = path + (marker - path) + 3;
        hadDrive = true;
    }
    bool beganWithSlash = s[0] == '/';

    // The index stays put after a removal, so the second step in "/././a" is caught too.
    for (size_t i = 0; s[i];) {
        if (s[i] == '/' && s[i + 1] == '.' && (s[i + 2] == '/' || s[i + 2] == '\0')) Erase(s, i, 2);
        else ++i;
    }
    if (s[0] == '.' && s[1] == '/') Erase(s, 0, 2);
    else if (s[0] == '.' && s[1] == '\0') s[0] = '\0';

    // Slashes are merged before the parent steps, because the empty component in "a//.." would
    // block the removal.
    size_t w = 0;
    for (size_t r = 0; s[r]; ++r) {
        if (s[r] == '/' && w > 0 && s[w - 1] == '/') continue;
        s[w++] = s[r];
    }
    s[w] = '\0';

    while (RemoveOneParentStep(s)) {
    }

    size_t length = std::strlen(s);
    while (length > 0 && IsTrailingBlank(s[length - 1])) s[--length] = '\0';

    if (length == 0 && !hadDrive) std::strcpy(s, beganWithSlash ? "/" : ".");
}

bool PathCheck(const char* path, char* out, int32_t device) {
    if (!path) {
        ErrorSetDetail("Null path");
        ErrorSet(device, K7Q_ERR_PARAM, 2);
        return false;
    }
    bool raw = std::strncmp(path, "raw://", 6) == 0;
    size_t limit = raw ? kPathBufferSize : kPathLimit;
    // A length equal to the limit is refused, which leaves room for the terminator in the copy
    // below.
    if (LibStrNLength(path, limit) >= limit) {
        ErrorSetDetail("Path too long");
        ErrorSet(device, K7Q_ERR_INVALID_PATH, 1);
        return false;
    }
    std::strcpy(out, path);
    if (raw) return true;
    PathNormalise(out, g_keepCase);
    size_t skip = 0;
    while (out[skip] == '/' && out[skip + 1] != '\0') ++skip;
    if (skip) Erase(out, 0, skip);
    return true;
}

bool PathKeepCase() { return g_keepCase; }
void PathSetKeepCase(bool keep) { g_keepCase = keep; }

}  // namespace k7q
