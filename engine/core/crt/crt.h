// The module's C library layer over the system API, under the module's own names so that
// the launcher and the system libraries in the same process keep their own C library.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "api/k7q_socket.h"

namespace zu {

// Error numbers of this layer.
enum : int {
    kENOENT = 2, kEBADF = 9, kEAGAIN = 11, kENOMEM = 12, kEACCES = 13, kEBUSY = 16, kEEXIST = 17,
    kENOTDIR = 20, kEINVAL = 22, kECONNRESET = 104, kENOTSOCK = 108, kESHUTDOWN = 110,
    kECONNREFUSED = 111, kEADDRINUSE = 112, kENETDOWN = 115, kETIMEDOUT = 116, kEINPROGRESS = 119,
    kEALREADY = 120, kEMSGSIZE = 122, kEISCONN = 127, kENOTCONN = 128,
};
int& Errno();

// Start and end of the layer, run by the module's run path.
void CrtStart();
void CrtEnd();
bool CrtStarted();
// Unload while the layer still runs (the game left through k7qDeviceExit): the run's exit
// functions are dropped without being called.
void CrtDetach();
// Whether the function is among this run's exit functions (atexit).
bool CrtAtExitListed(void (*function)());
// The layer's global locks (0 when the thread extension is missing): 0 static mutexes,
// 1 descriptors, 2 directories, 3 sockets.
void CrtLock(int which);
void CrtUnlock(int which);
// Records that the layer keeps for itself come from platform heap 7.
void* CrtInternalAlloc(size_t size);
void CrtInternalFree(void* p);

// Memory.
struct MemoryFunctions {
    void* (*alloc)(size_t);
    void* (*realloc)(void*, size_t);
    void (*free)(void*);
};
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* p, size_t size);
void free(void* p);
int crt_get_memory_functions(MemoryFunctions* out);
int crt_set_memory_functions(const MemoryFunctions* table);
[[noreturn]] void abort();
[[noreturn]] void exit(int code);
int atexit(void (*function)());
int k7qDebugErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The engine arrays' memory router.
class CZuDefaultMallocRouter {
public:
    CZuDefaultMallocRouter();
    virtual ~CZuDefaultMallocRouter();
    virtual void* Alloc(size_t size, size_t elementSize);
    virtual void Free(void* p, size_t elementSize);
    virtual void* Realloc(void* p, size_t size, size_t elementSize);
};
CZuDefaultMallocRouter* ZuMallocRouterCurrent();
void ZuMallocRouterFree(void* p, size_t elementSize);
void* ZuMallocRouterRealloc(void* p, size_t size, size_t elementSize);

// FILE streams.
struct FILE {
    int16_t descriptor;
    uint8_t inUse;
    int32_t error;
    int32_t file;  // k7qFile handle; 0 for the standard streams
    char mode[4];
    int32_t pushed;
    uint8_t pushBack[15];
};
constexpr int kFileCount = 128;
FILE* StdStream(int n);
// Empties the FILE, descriptor and directory tables and sets up the standard streams.
void FilesReset();
inline FILE* stdin_() { return StdStream(0); }
inline FILE* stdout_() { return StdStream(1); }
inline FILE* stderr_() { return StdStream(2); }

// A directory opens no FILE: it fails as a missing file does, without the launcher being
// asked which of the two it is (errno is set from the file error for both), and a read looks
// for the file before it takes a descriptor entry.
FILE* fopen(const char* path, const char* mode);
int fclose(FILE* f);
size_t fread(void* buffer, size_t size, size_t count, FILE* f);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* f);
int fgetc(FILE* f);
inline int getc(FILE* f) { return fgetc(f); }
int ungetc(int c, FILE* f);
int fputc(int c, FILE* f);
inline int putc(int c, FILE* f) { return fputc(c, f); }
int fputs(const char* text, FILE* f);
int fseek(FILE* f, long offset, int origin);
long ftell(FILE* f);
int fgetpos(FILE* f, int64_t* pos);
int fsetpos(FILE* f, const int64_t* pos);
void rewind(FILE* f);
int feof(FILE* f);
int ferror(FILE* f);
void clearerr(FILE* f);
int fileno(FILE* f);
int fflush(FILE* f);
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int fprintf(FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* f, const char* format, va_list args);
int sprintf(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int snprintf(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsprintf(char* out, const char* format, va_list args);
int vsnprintf(char* out, size_t size, const char* format, va_list args);
int sscanf(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// Descriptors: 0-2 the console, 100-131 sockets, and 128 files around them (3-99 and
// 132-162) so that close and read always reach the right table.
constexpr int kFileDescriptorCount = 128;
constexpr int kSocketDescriptorFirst = 100;
constexpr int kSocketDescriptorCount = 32;
constexpr int FileDescriptorOf(int entry) { return entry < 97 ? entry + 3 : entry + 35; }
constexpr int FileEntryOf(int fd) {
    return fd >= 3 && fd < 100 ? fd - 3 : fd >= 132 && fd < 163 ? fd - 35 : -1;
}
enum : int { kO_WRONLY = 1, kO_RDWR = 2, kO_CREAT = 0x40, kO_TRUNC = 0x200, kO_APPEND = 0x400 };
int open(const char* path, int flags, const char* mode);
long read(int fd, void* buffer, size_t n);
long write(int fd, const void* buffer, size_t n);
int close(int fd);

struct StatRecord {
    uint16_t dev, ino;
    uint32_t mode;
    uint16_t nlink, uid, gid, rdev;
    uint32_t size;
    uint32_t atime, atimeSpare, mtime, mtimeSpare, ctime, ctimeSpare;
    uint32_t blksize, blocks;
    uint32_t spare[2];
};
int stat(const char* path, StatRecord* out);
int fstat(int fd, StatRecord* out);
int mkdir(const char* path);
int remove(const char* path);
// Both on one drive; fails when newPath exists.
int rename(const char* path, const char* newPath);
inline int unlink(const char* path) { return remove(path); }

// Whole files that a player would miss (saves, settings, caches, keys), replaced so that a
// kill or a power loss at any moment leaves the old file or the new one, never a torn one.
// Beside the file, under hidden names: the bytes go to ".name.new", which is flushed (the
// launcher syncs it to the disk), closed and renamed ".name.tmp" (so a file of that name is
// always whole); the old file goes, since a rename never replaces; the temporary file takes
// the name (the launcher syncs the folder with each rename). False when the new file is not
// in place: the old one then stays, unless the new one failed to take the name after the old
// one went (it then waits under its temporary name for the next reader). A ".name.old" is
// what an earlier version of this write left aside.
bool ReplaceFile(const char* path, const void* bytes, size_t size);
// Before a replaced file is read or deleted: puts back what a kill between the steps left.
// With the name missing, the temporary file, else the old one; with the name there, both go.
// A ".new" file is never taken: it goes.
void RecoverReplaced(const char* path);
// The fault point of ReplaceFile: armed with a step, the next replace stops dead before it,
// as a kill there would, and answers false; later replaces run whole.
enum class ReplaceStep { kOpen, kHalfWritten, kSync, kMarkWhole, kStepAside, kRenameIn, kRemoveOld, kNone };
void ReplaceStopBefore(ReplaceStep step);

struct DirEntry {
    uint8_t type;  // 4 directory, 8 regular file
    char name[256];
};
struct DIR;
DIR* opendir(const char* path);
DirEntry* readdir(DIR* dir);
int closedir(DIR* dir);

char* getenv(const char* name);
int64_t time(int64_t* out);
struct BrokenDownTime {
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
};
// One shared result that the next call overwrites; daylight saving -1; null when the time
// cannot be converted.
BrokenDownTime* gmtime(const int64_t* t);
BrokenDownTime* localtime(const int64_t* t);

// Paths (buffers of 128 bytes).
constexpr size_t kPathMax = 128;
size_t strlcpy(char* dest, const char* src, size_t size);
size_t strlcat(char* dest, const char* src, size_t size);
void PathAppend(char* dest, const char* text, size_t size);
void PathDirectory(const char* path, char* out);
void PathExtension(const char* path, char* out);
void PathFileName(const char* path, char* out, bool keepExtension);
void PathNormalise(char* path, bool keepCase);
void PathResolve(const char* path, char* out);
int ErrnoFromFileError(int32_t fileError, bool forMkdir);

// Console streams.
void ConsoleWrite(bool toError, const void* bytes, size_t count);
size_t ConsoleRead(void* buffer, size_t count);
void ConsoleFlush();
// A typed character of the on-screen console (the keyboard callback's work).
void ConsoleTypeCharacter(uint16_t code);
// Typed input is waiting (poll on descriptor 0).
bool ConsoleInputWaiting();
void ConsoleReset();
// End of a run: also closes the console lock.
void ConsoleEnd();

// Sockets.
int socket(int family, int type, int protocol);
struct SockAddr {
    uint16_t family;
    uint16_t port;  // network byte order
    uint32_t ipv4;  // network byte order
    uint8_t ipv6[16];
};
int connect(int fd, const SockAddr* address, int length);
long recv(int fd, void* buffer, size_t length, int flags);
long send(int fd, const void* buffer, size_t length, int flags);
// The datagram forms take the platform's address record, handed on as it is.
long recvfrom(int fd, void* buffer, size_t length, int flags, K7qInetAddress* address);
long sendto(int fd, const void* buffer, size_t length, int flags, const K7qInetAddress* address);
int SocketClose(int fd);
struct PollRecord {
    int32_t fd;
    int16_t events;
    int16_t revents;
};
int poll(PollRecord* records, unsigned count, int timeoutMs);
int ioctl(int fd, unsigned long request, void* argument);
int getsockopt(int fd, int level, int name, void* value, int* length);
uint32_t htonl(uint32_t v);
uint16_t htons(uint16_t v);
int inet_aton(const char* text, uint32_t* address);
uint32_t inet_addr(const char* text);
int ErrnoFromSocketError(int32_t socketError);
void SocketsReset();

// Signals.
using SignalHandler = void (*)(int);
struct SigAction {
    void* handler;
    uint32_t mask;
    int32_t flags;
};
int sigaction(int signal, const SigAction* action, SigAction* old);
SignalHandler signal(int signal, SignalHandler handler);
int raise(int signal);

// Threads.
using PthreadKey = struct KeyRecord*;
int pthread_key_create(PthreadKey* key, void (*destructor)(void*), int preferredSlot);
void* pthread_getspecific(PthreadKey key);
int pthread_setspecific(PthreadKey key, const void* value);
using PthreadMutex = struct MutexRecord*;
struct PthreadMutexAttr {
    int type;
};
enum : int { kMutexDefault = 0, kMutexNormal = 5, kMutexRecursive = 6, kMutexErrorCheck = 7 };
int pthread_mutex_init(PthreadMutex* mutex, const PthreadMutexAttr* attributes);
int pthread_mutex_lock(PthreadMutex* mutex);
int pthread_mutex_unlock(PthreadMutex* mutex);
int pthread_mutex_destroy(PthreadMutex* mutex);
int32_t CurrentThreadId();
void ThreadsReset();
// End of a run: the layer's own key goes with its per-thread values, the value tables and
// the key lock are freed.
void ThreadsEnd(PthreadKey ownKey);

}  // namespace zu
