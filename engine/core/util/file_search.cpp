/*
 * Turns a path and an open mode into the name to open, and holds the utility start and the random
 * numbers. Reads try the patch folders by bare file name, then the search folders with the whole
 * path, then the path as given. Other modes use the write folder and create missing folders on the
 * way. The setters keep the caller's pointers without copying, so the lists must outlive every
 * lookup.
 */
#include "engine/core/util/file_search.h"

#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/core/objects/managed.h"

namespace zu {

namespace {
const char* const* g_search;
const char* const* g_patch;
const char* g_write;
int g_utilCount;
uint32_t g_seed;

bool Exists(const char* path) { return api::k7qFileCheckExists(path) != 0; }

// strlcat answers the length it wanted, so false means the result was cut: a folder of 200
// characters and a rest of 60 need 261, more than the buffer holds.
bool Join(char* out, const char* folder, const char* rest) {
    out[0] = 0;
    strlcpy(out, folder, kFoundPathSize);
    strlcat(out, "/", kFoundPathSize);
    return strlcat(out, rest, kFoundPathSize) < kFoundPathSize;
}

bool IsDirectory(const char* path) { return api::k7qFileGetFileInt(path, 1) == 1; }

// Creates every folder on the way to path's last component.
void MakeDirectoryChain(const char* candidate) {
    char dir[kFoundPathSize];
    PathDirectory(candidate, dir);
    if (!dir[0] || IsDirectory(dir)) return;
    PathNormalise(dir, false);
    size_t start = 0;
    // Starts after the drive prefix, so its slashes are not taken for folders.
    if (const char* drive = std::strstr(dir, "://")) start = size_t(drive - dir) + 3;
    size_t len = std::strlen(dir);
    // Going up to len inclusive treats the terminator as a separator, so the last folder is
    // handled too: a/b/c tests a, then a/b, then a/b/c.
    for (size_t i = start; i <= len; ++i) {
        if (i < len && dir[i] != '/') continue;
        char saved = dir[i];
        dir[i] = 0;
        if (dir[0] && i > start && !IsDirectory(dir) && api::k7qFileMakeDirectory(dir) == 1) {
            dir[i] = saved;
            return;
        }
        dir[i] = saved;
    }
}
}  // namespace

void ZuFileSetSearchFolders(const char* const* folders) { g_search = folders; }
void ZuFileSetPatchFolders(const char* const* folders) { g_patch = folders; }
void ZuFileSetWriteFolder(const char* folder) { g_write = folder; }

// Any mode containing an r counts as reading, "r+" included, and so never uses the write folder.
bool ZuFileSearch(const char* path, const char* mode, char* found) {
    bool reading = std::strchr(mode, 'r') || std::strchr(mode, 'R');
    char candidate[kFoundPathSize];
    if (reading && g_patch) {
        char name[kFoundPathSize];
        PathFileName(path, name, true);
        for (const char* const* f = g_patch; *f; ++f)
            if (Join(candidate, *f, name) && Exists(candidate)) {
                strlcpy(found, candidate, kFoundPathSize);
                return true;
            }
    }
    // A path that names its own drive is already complete: "data-x/ram://y" names nothing.
    const char* single[2] = {g_write, nullptr};
    bool hasDrive = std::strstr(path, "://") != nullptr;
    const char* const* list = reading ? g_search : (g_write && !hasDrive ? single : nullptr);
    for (const char* const* f = list; f && *f; ++f) {
        if (!Join(candidate, *f, path)) continue;
        if (!reading) {
            MakeDirectoryChain(candidate);
            strlcpy(found, candidate, kFoundPathSize);
            return true;
        }
        if (Exists(candidate)) {
            strlcpy(found, candidate, kFoundPathSize);
            return true;
        }
    }
    // The last resort is the path itself. Writing accepts it without an existence check, while
    // reading needs the file to be there.
    if (strlcpy(found, path, kFoundPathSize) >= kFoundPathSize) return false;
    return !reading || Exists(path);
}

int32_t ZuFileOpen(const char* path, const char* mode) {
    char found[kFoundPathSize];
    if (!ZuFileSearch(path, mode, found)) return 0;
    return api::k7qFileOpen(found, mode);
}

bool ZuFileExists(const char* path) {
    char found[kFoundPathSize];
    return ZuFileSearch(path, "rb", found);
}

void ZuUtilInit() {
    // Nested starts are only counted; the first one does the work.
    if (g_utilCount++ > 0) return;
    int32_t buckets = 8, classes = 192;
    if (api::k7qConfigGetInt("Util", "NumMemBuckets", &buckets) != 0 || buckets < 1) buckets = 8;
    ZuMemManagerInit(uint32_t(buckets));
    if (api::k7qConfigGetInt("Util", "NumClassFactories", &classes) != 0 || classes < 0) classes = 192;
    ZuClassFactoryInit(uint32_t(classes));
}

void ZuUtilTerminate() {
    // Only the call that takes the count from 1 to 0 shuts down, in the reverse order of the
    // start.
    if (g_utilCount-- != 1) return;
    ZuClassFactoryTerminate();
    ZuMemManagerTerminate();
}

// Unsigned arithmetic wraps by definition, which the generator relies on. From seed 0 the first
// state is 12345, and 12345 >> 10 answers 12. Results lie between 0 and 32767.
int32_t ZuRandom() {
    g_seed = g_seed * 1103515245u + 12345u;
    return int32_t((g_seed >> 10) & 0x7fff);
}
void ZuRandomReset() { g_seed = 0; }

}  // namespace zu
