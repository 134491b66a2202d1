#include <atomic>
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace zu {

namespace {

std::atomic<int> g_stopBefore{int(ReplaceStep::kNone)};

// The armed fault point: true once, at its step.
bool StopsBefore(ReplaceStep step) {
    int armed = int(step);
    return g_stopBefore.compare_exchange_strong(armed, int(ReplaceStep::kNone));
}

bool FileThere(const std::string& path) {
    char resolved[kPathMax];
    PathResolve(path.c_str(), resolved);
    return api::k7qFileCheckExists(resolved) != 0;
}

// "." + the file's name + suffix, beside it: hidden, so that it never takes the name of another
// file the folder may hold (a store named "x.tmp" beside "x").
std::string Beside(const std::string& path, const char* suffix) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + suffix;
}

bool WriteAll(FILE* f, const void* bytes, size_t size) { return size == 0 || fwrite(bytes, 1, size, f) == size; }

// RecoverReplaced for the names beside path; true when a file has the name afterwards. A
// write killed before its new file was whole leaves that file, which no reader takes: it goes.
bool Recover(const std::string& name, const std::string& writing, const std::string& temporary,
             const std::string& old) {
    if (FileThere(writing)) remove(writing.c_str());
    if (FileThere(name)) {
        // Killed before the old file went, the new one never took the name; an old one set
        // aside is what an earlier write left when killed after the new file took the name.
        // Neither may come back once the file is deleted.
        for (const std::string* aside : {&old, &temporary})
            if (FileThere(*aside)) remove(aside->c_str());
        return true;
    }
    // The temporary file has its name only once it is whole and on the disk.
    if (FileThere(temporary) && rename(temporary.c_str(), name.c_str()) == 0) {
        remove(old.c_str());
        return true;
    }
    return FileThere(old) && rename(old.c_str(), name.c_str()) == 0;
}

}  // namespace

void ReplaceStopBefore(ReplaceStep step) { g_stopBefore = int(step); }

void RecoverReplaced(const char* path) {
    const std::string name = path;
    Recover(name, Beside(name, ".new"), Beside(name, ".tmp"), Beside(name, ".old"));
}

bool ReplaceFile(const char* path, const void* bytes, size_t size) {
    const std::string name = path, writing = Beside(name, ".new"), temporary = Beside(name, ".tmp"),
                      old = Beside(name, ".old");
    // Nothing but this write touches the name until the old file goes.
    const bool hadOld = Recover(name, writing, temporary, old);
    if (StopsBefore(ReplaceStep::kOpen)) return false;
    FILE* f = fopen(writing.c_str(), "wb");
    if (!f) return false;
    const size_t half = size / 2;
    bool ok = WriteAll(f, bytes, half);
    // A kill closes the files as well: what was written so far stays.
    auto stopOpen = [f](ReplaceStep step) {
        if (!StopsBefore(step)) return false;
        fclose(f);
        return true;
    };
    if (stopOpen(ReplaceStep::kHalfWritten)) return false;
    ok = ok && WriteAll(f, static_cast<const char*>(bytes) + half, size - half);
    if (stopOpen(ReplaceStep::kSync)) return false;
    // The launcher's flush reaches the disk: the bytes are there before any name changes.
    ok = ok && fflush(f) == 0;
    ok = fclose(f) == 0 && ok;
    if (StopsBefore(ReplaceStep::kMarkWhole)) return false;
    remove(temporary.c_str());
    if (!ok || rename(writing.c_str(), temporary.c_str()) != 0) {
        remove(writing.c_str());
        return false;
    }
    if (StopsBefore(ReplaceStep::kStepAside)) return false;
    // The launcher's rename never replaces a file: the old one goes first. The whole new file
    // is on the disk under its temporary name by then, which a reader takes when the name is
    // missing, so that the old file need not wait aside (a rename, and a sync of the folder).
    if (hadOld && remove(name.c_str()) != 0) {
        remove(temporary.c_str());
        return false;
    }
    if (StopsBefore(ReplaceStep::kRenameIn)) return false;
    if (rename(temporary.c_str(), name.c_str()) != 0) {
        // With the old file gone, the new bytes stay under the temporary name for the next reader.
        if (!hadOld) remove(temporary.c_str());
        return false;
    }
    if (StopsBefore(ReplaceStep::kRemoveOld)) return false;
    return true;
}

}  // namespace zu
