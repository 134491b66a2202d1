#include "launcher/host/host_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace k7q::host {
namespace {
thread_local char t_lastError[256];

void Remember(const char* text) {
    if (!text) text = "";
    const size_t n = strnlen(text, sizeof(t_lastError) - 1);
    std::memcpy(t_lastError, text, n);
    t_lastError[n] = '\0';
}
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The system loader maps a module's segments straight from the file: a segment that reaches
// past the end of a truncated file faults (SIGBUS) inside the loader instead of failing. Such
// files are refused here; what is no 64-bit ELF file at all is left to the loader to name.
bool SegmentsInsideFile(const char* path, char* why, size_t whySize) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // the loader reports what it cannot open
    struct stat st{};
    Elf64_Ehdr header{};
    bool ok = true;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, &header, sizeof(header), 0) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64) {
        auto size = static_cast<uint64_t>(st.st_size);
        auto past = [size](uint64_t offset, uint64_t length) {
            return offset > size || length > size - offset;
        };
        if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
            past(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr))) {
            std::snprintf(why, whySize, "%s: damaged or truncated ELF file (program headers)", path);
            ok = false;
        }
        for (unsigned i = 0; ok && i < header.e_phnum; ++i) {
            Elf64_Phdr segment{};
            if (!ReadAt(fd, &segment, sizeof(segment), header.e_phoff + uint64_t{i} * sizeof(segment))) {
                ok = false;
            } else if (segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) {
                ok = !past(segment.p_offset, segment.p_filesz) &&
                     (segment.p_type != PT_LOAD || segment.p_filesz <= segment.p_memsz);
            }
            if (!ok)
                std::snprintf(why, whySize, "%s: damaged or truncated ELF file (segment %u lies outside the file of %llu bytes)",
                              path, i, static_cast<unsigned long long>(size));
        }
    }
    close(fd);
    return ok;
}

}  // namespace

void* LibraryOpen(const char* path) {
    char why[sizeof(t_lastError)];
    // A name without a folder is searched by the loader, not opened here.
    if (path && std::strchr(path, '/') && !SegmentsInsideFile(path, why, sizeof(why))) {
        Remember(why);
        return nullptr;
    }
    dlerror();
    // Local binding keeps each module's symbols to itself.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    Remember(handle ? "" : dlerror());
    return handle;
}

bool LibraryClose(void* handle) {
    dlerror();
    bool ok = handle && dlclose(handle) == 0;
    Remember(ok ? "" : (handle ? dlerror() : "null handle"));
    return ok;
}

void* LibrarySymbol(void* handle, const char* name) {
    dlerror();
    void* address = handle && name ? dlsym(handle, name) : nullptr;
    Remember(address ? "" : dlerror());
    return address;
}

const char* LibraryLastError() { return t_lastError; }

bool ProgramFolder(char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1) return false;
    buffer[n] = '\0';
    char* slash = std::strrchr(buffer, '/');
    if (!slash) return false;
    *slash = '\0';
    return true;
}

}  // namespace k7q::host
