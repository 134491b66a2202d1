// Files of the framework over the module's C library, and so over the launcher's drives.
// A path that begins with "raw:" goes to the C library unchanged; any other path is
// relative and is joined with "/" to "app.respath" (the writable "ram:/"), or for reading
// first to "app.fullpath" (the read-only "rom:/").
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace zu {
struct FILE;
}

namespace qmt::io {

// The system properties "app.respath" and "app.fullpath".
lang::DStringPtr appResPath();
lang::DStringPtr appFullPath();

// The low byte of every unit and a terminating zero, as the C library gets a path; null when
// a unit above U+00FF would turn into a separator, a dot, a colon or a zero byte, so that a
// name never reaches another folder or file through that cut.
lang::DbyteArrayPtr pathBytes(const lang::DStringPtr& path);

class DFile;
using DFilePtr = lang::DPtr<DFile>;

class DFile final : public lang::DObject {
public:
    QMT_CLASS_NAME(DFile)

    // DNullPointerException for null; DIllegalArgumentException for "." or ".." steps
    // (with "/" or "\" as separator).
    static DFilePtr forPath(const lang::DStringPtr& path);

    bool exists() const;
    bool isDirectory() const;
    bool mkdir() const;
    // False when the directory exists already or a step cannot be made.
    bool mkdirs() const;
    // A file, or an empty directory; true on success.
    bool remove() const;
    // Replaces nothing: false when the target exists.
    bool renameTo(const DFilePtr& target) const;
    // The whole file written anew through a temporary file that reaches the disk before it
    // takes the name (zu::ReplaceFile): a kill or a power loss leaves the old bytes or the new
    // ones. False when the new file is not in place.
    bool replaceWith(const lang::DbyteArrayPtr& bytes) const;
    // Before a file written by replaceWith is read: takes back what a kill left aside.
    void recoverReplaced() const;
    // The entries, directories with a trailing "/"; null when this is no directory.
    lang::DStringArrayPtr list() const;

    const lang::DStringPtr& getPath() const { return path_; }
    const lang::DStringPtr& getResolvedPath() const { return resolvedPath_; }
    const char* nativePath() const { return reinterpret_cast<const char*>(nativePath_->data()); }

private:
    DFile() = default;
    bool statOk(uint32_t* mode) const;

    lang::DStringPtr path_;
    lang::DStringPtr resolvedPath_;
    lang::DbyteArrayPtr nativePath_;
};

class DFileInputStream;
class DFileOutputStream;
using DFileInputStreamPtr = lang::DPtr<DFileInputStream>;
using DFileOutputStreamPtr = lang::DPtr<DFileOutputStream>;

class DFileInputStream final : public DInputStream {
public:
    // Looks in "app.fullpath", then "app.respath" (the other way round with writableFirst,
    // for files that the application rewrites), then (with create) makes an empty file on
    // the writable drive; DIOException when none gives a file.
    static DFileInputStreamPtr open(const lang::DStringPtr& path, bool create, bool writableFirst = false);
    // open, with null instead of the DIOException: for lookups that expect to miss.
    static DFileInputStreamPtr tryOpen(const lang::DStringPtr& path, bool create, bool writableFirst = false);
    // A file that the application wrote itself, read where it wrote it ("app.respath") and
    // never through a link: it is opened for update (nothing is written), and like every
    // change below the drive's folder that never passes through one. Null when it does not
    // open.
    static DFileInputStreamPtr tryOpenWritten(const lang::DStringPtr& path);
    ~DFileInputStream() override;

    using DInputStream::read;
    void finalize() override { close(); }
    int32_t available() override;
    int32_t read(void* buffer, int32_t length) override;
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    // DEOFException at the end, never -1.
    int32_t read() override;
    void close() override;
    void reset() override;
    int64_t skip(int64_t count) override;
    int64_t getPosition() override;
    lang::DStringPtr getName() override { return name_; }

private:
    DFileInputStream(zu::FILE* file, const lang::DStringPtr& name) : file_(file), name_(name) {}
    zu::FILE* handle();
    int32_t readInto(void* buffer, int32_t length);

    zu::FILE* file_;
    lang::DStringPtr name_;
};

class DFileOutputStream final : public DOutputStream {
public:
    // Appends or truncates; DIOException when the file cannot be opened.
    static DFileOutputStreamPtr open(const lang::DStringPtr& path, bool append);
    ~DFileOutputStream() override;

    using DOutputStream::write;
    void finalize() override { close(); }
    // A null array, a bad range or a length of 0 raise DIOException.
    void write(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    void write(int32_t byte) override;
    void flush() override;
    void close() override;

private:
    explicit DFileOutputStream(zu::FILE* file) : file_(file) {}
    zu::FILE* handle();

    zu::FILE* file_;
};

}  // namespace qmt::io
