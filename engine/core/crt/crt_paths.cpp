// Path helpers of the C library layer and the resolution of relative paths.
#include <cctype>
#include <cstring>

#include "engine/core/crt/crt.h"

namespace zu {

// Bounded copies carry the helpers that join, split and tidy paths in the caller's buffers, which
// must hold kPathMax bytes where no size is passed. strlcpy returns the full source length, so
// size or more means the text was cut, and memmove lets source and target overlap. File calls come
// in through PathResolve, which copies an empty, rooted or "://" path as it stands and has
// PathNormalise tidy the others.
size_t strlcpy(char* dest, const char* src, size_t size) {
    size_t n = std::strlen(src);
    if (size) {
        size_t c = n < size - 1 ? n : size - 1;
        std::memmove(dest, src, c);
        dest[c] = '\0';
    }
    return n;
}

size_t strlcat(char* dest, const char* src, size_t size) {
    size_t used = strnlen(dest, size);
    // No terminator within size: dest is left as it is.
    if (used == size) return size + std::strlen(src);
    return used + strlcpy(dest + used, src, size - used);
}

namespace {
bool IsSep(char c) { return c == '/' || c == '\\'; }
}

// Leaves one separator at the joint: "a" and "b", or "a/" and "/b", both give "a/b". An empty dest
// gets none. size must be at least 1.
void PathAppend(char* dest, const char* text, size_t size) {
    size_t len = std::strlen(dest);
    if (len >= size - 1) {
        dest[size - 1] = '\0';
        return;
    }
    if (len && *text) {
        bool destSep = IsSep(dest[len - 1]);
        bool textSep = IsSep(text[0]);
        if (destSep && textSep) ++text;
        else if (!destSep && !textSep) strlcat(dest, "/", size);
    }
    strlcat(dest, text, size);
}

// A run of separators before the name goes too: "a//b" gives "a". Both "b" and "/b" give an empty
// text.
void PathDirectory(const char* path, char* out) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSep(*p)) last = p;
    if (!last) {
        out[0] = '\0';
        return;
    }
    while (last > path && IsSep(last[-1])) --last;
    size_t n = static_cast<size_t>(last - path);
    if (n > kPathMax - 1) n = kPathMax - 1;
    std::memmove(out, path, n);
    out[n] = '\0';
}

void PathExtension(const char* path, char* out) {
    const char* dot = std::strrchr(path, '.');
    strlcpy(out, dot ? dot + 1 : "", kPathMax);
}

void PathFileName(const char* path, char* out, bool keepExtension) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (IsSep(*p)) start = p + 1;
    strlcpy(out, start, kPathMax);
    if (!keepExtension) {
        // Cuts at the first dot, so "a.tar.gz" becomes "a", while PathExtension takes what follows
        // the last one.
        if (char* dot = std::strchr(out, '.')) *dot = '\0';
    }
}

namespace {

// The extra byte brings the terminator along.
void Erase(char* at, size_t n) { std::memmove(at, at + n, std::strlen(at + n) + 1); }

}  // namespace

void PathNormalise(char* path, bool keepCase) {
    for (char* p = path; *p; ++p) {
        if (*p == '\\') *p = '/';
        else if (!keepCase) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    // Leading slashes are removed below; this remembers them for the case where nothing else is
    // left, so "/" stays "/" while "a/.." becomes ".".
    bool rooted = path[0] == '/';
    char* drive = std::strstr(path, "://");
    // Work starts behind "://", so the double slash there is not folded and ".." cannot climb
    // above it.
    char* w = drive ? drive + 3 : path;
    while (*w == '/') Erase(w, 1);
    for (char* p = w; (p = std::strstr(p, "/.")) != nullptr;) {
        // Only a lone dot goes: "a/./b" becomes "a/b", while "/.." and "/.name" stay.
        if (p[2] == '/' || p[2] == '\0') Erase(p, 2);
        else ++p;
    }
    if (w[0] == '.' && w[1] == '/') Erase(w, 2);
    else if (w[0] == '.' && w[1] == '\0') w[0] = '\0';
    for (char* p = w; *p; ++p)
        while (p[0] == '/' && p[1] == '/') Erase(p, 1);
    // Each removal starts the scan again, because it can bring a new pair together: "a/b/../../c"
    // becomes "a/../c", then "c".
    for (bool again = true; again;) {
        again = false;
        char* segment = w;
        char* previous = nullptr;
        while (*segment) {
            char* end = std::strchr(segment, '/');
            size_t len = end ? static_cast<size_t>(end - segment) : std::strlen(segment);
            if (len == 2 && segment[0] == '.' && segment[1] == '.' && previous) {
                size_t prevLen = static_cast<size_t>(segment - 1 - previous);
                // A ".." cannot cancel another "..", so "../../a" stays whole. A previous segment
                // such as "c:" is kept as well.
                bool prevDots = prevLen == 2 && previous[0] == '.' && previous[1] == '.';
                bool prevDrive = prevLen >= 2 && previous[1] == ':';
                if (!prevDots && !prevDrive) {
                    // Remove "previous/.." and the separator that follows or precedes it.
                    char* cut = previous;
                    char* after = segment + 2;
                    if (*after == '/') ++after;
                    else if (cut > w) --cut;
                    Erase(cut, static_cast<size_t>(after - cut));
                    again = true;
                    break;
                }
            }
            previous = segment;
            if (!end) break;
            segment = end + 1;
        }
    }
    // Trims trailing separators and white space in any mix: "dir/ \r" ends as "dir".
    for (size_t n = std::strlen(w); n > 0;) {
        char c = w[n - 1];
        if (c != '/' && c != '\r' && !std::isspace(static_cast<unsigned char>(c))) break;
        w[--n] = '\0';
    }
    if (!path[0]) strlcpy(path, rooted ? "/" : ".", kPathMax);
    if (std::strlen(path) > kPathMax - 1) path[kPathMax - 1] = '\0';
}

void PathResolve(const char* path, char* out) {
    if (!*path || IsSep(path[0]) || std::strstr(path, "://")) {
        strlcpy(out, path, kPathMax);
        return;
    }
    strlcpy(out, "/", kPathMax);
    PathAppend(out, path, kPathMax);
    PathNormalise(out, true);
}

// The first three codes depend on the call: kENOTDIR for mkdir, kENOENT otherwise. A code not
// listed, 0 included, becomes kENOMEM.
int ErrnoFromFileError(int32_t fileError, bool forMkdir) {
    switch (fileError) {
        case 4: case 10: case 11: return forMkdir ? kENOTDIR : kENOENT;
        case 1001: return kEEXIST;
        case 1003: return kEACCES;
        default: return kENOMEM;
    }
}

}  // namespace zu
