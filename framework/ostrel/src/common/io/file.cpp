/*
 * Maps framework paths onto the zu C library. DFile resolves its path once in forPath and keeps
 * the native bytes for the later stat, mkdir, rename and replace calls; the two stream classes
 * each own one open FILE. Closing a stream clears its handle, so a second close does nothing and a
 * later read or write raises DIOException through handle(). DFile reports a failed call as false
 * or null, while stream reads and writes raise.
 */
#include "framework/ostrel/src/common/io/file.h"

#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::io {

using lang::DbyteArrayPtr;
using lang::DStringPtr;
using lang::throwException;

namespace {

// The type is a value of four bits, not a flag, so it is masked and compared whole: 0x6000 has the
// 0x4000 bit too, yet is no directory.
constexpr uint32_t kTypeMask = 0xF000;
constexpr uint32_t kTypeDirectory = 0x4000;

bool endsWithSlash(const DStringPtr& s) { return s->length() > 0 && s->charAt(s->length() - 1) == u'/'; }

// "." or ".." as a whole step, with either separator.
bool hasDotSegment(const DStringPtr& path) {
    const char16_t* t = path->text();
    int n = path->length();
    // start may equal n, which visits the empty step after a trailing separator; the length tests
    // come first, so no unit is read there. "a/.." gives the steps "a" and "..", and is refused,
    // while "a..b" is one step of four units and passes.
    for (int start = 0; start <= n;) {
        int end = start;
        while (end < n && t[end] != u'/' && t[end] != u'\\') ++end;
        int len = end - start;
        if ((len == 1 && t[start] == u'.') || (len == 2 && t[start] == u'.' && t[start + 1] == u'.'))
            return true;
        start = end + 1;
    }
    return false;
}

// property + "/" + path
DStringPtr joined(const DStringPtr& property, const DStringPtr& path) { return property + u"/" + path; }

}  // namespace

DStringPtr appResPath() { return lang::DSystem::getProperty(DStringPtr(u"app.respath")); }
DStringPtr appFullPath() { return lang::DSystem::getProperty(DStringPtr(u"app.fullpath")); }

DbyteArrayPtr pathBytes(const DStringPtr& path) {
    int n = path->length();
    // The loop leaves the extra element at zero, which ends the C string.
    DbyteArrayPtr bytes(new lang::DbyteArray(n + 1));
    for (int i = 0; i < n; ++i) {
        char16_t unit = path->charAt(i);
        // U+0141 is cut to 0x41 and passes as "A"; U+012F would be cut to 0x2F, a slash, so the
        // whole path is refused.
        auto low = static_cast<unsigned char>(unit & 0xFF);
        if (unit > 0xFF && (low == 0 || low == '/' || low == '\\' || low == '.' || low == ':'))
            return nullptr;
        if (unit == 0) return nullptr;
        bytes->data()[i] = static_cast<signed char>(low);
    }
    return bytes;
}

// --- DFile ---

DFilePtr DFile::forPath(const DStringPtr& path) {
    if (!path) lang::throwNullPointerException();
    if (hasDotSegment(path)) throwException(lang::DIllegalArgumentException);
    DFilePtr file(new DFile);
    file->path_ = path;
    // A raw path keeps its text as given, with backslashes and doubled slashes; other paths are
    // folded before they are joined to the writable root.
    if (path->startsWith(u"raw:/")) {
        file->resolvedPath_ = path;
    } else {
        DStringPtr p = path->replace(u'\\', u'/');
        // One pass can leave a pair behind, as "///" turns into "//", so the replacement repeats
        // until no pair is found.
        DStringPtr twice(u"//"), once(u"/");
        while (p->indexOf(twice) >= 0) p = p->replace(twice, once);
        file->path_ = p;
        file->resolvedPath_ = joined(appResPath(), p);
    }
    file->nativePath_ = file->resolvedPath_->getBytesUTF8(true);
    return file;
}

bool DFile::statOk(uint32_t* mode) const {
    zu::StatRecord record{};
    if (zu::stat(nativePath(), &record) != 0) return false;
    if (mode) *mode = record.mode;
    return true;
}

bool DFile::exists() const { return statOk(nullptr); }

bool DFile::isDirectory() const {
    uint32_t mode = 0;
    return statOk(&mode) && (mode & kTypeMask) == kTypeDirectory;
}

bool DFile::mkdir() const { return zu::mkdir(nativePath()) == 0; }

bool DFile::mkdirs() const {
    if (exists()) return false;
    // "saves/a" is made in two steps, "saves" and then "saves/a". Empty pieces from leading or
    // doubled slashes are passed over.
    DStringPtr p = endsWithSlash(path_) ? path_ : path_ + u"/";
    DStringPtr accumulated(u"");
    for (int start = 0; start < p->length();) {
        int end = p->indexOf(u'/', start);
        if (end < 0) end = p->length();
        if (end > start) {
            DStringPtr piece = p->substring(start, end);
            // The piece "raw:" alone would not pass forPath's "raw:/" test and would be taken as a
            // relative path, so the root is written out with its slashes.
            if (piece->startsWith(u"raw:")) piece = DStringPtr(u"raw:///");
            accumulated += piece;
            DFilePtr step = forPath(accumulated);
            // Steps made before a failing one stay on the drive; nothing is rolled back.
            if (!step->exists() && !step->mkdir()) return false;
            if (!endsWithSlash(accumulated)) accumulated += DStringPtr(u"/");
        }
        start = end + 1;
    }
    return true;
}

bool DFile::remove() const {
    if (!isDirectory()) return zu::remove(nativePath()) == 0;
    char resolved[zu::kPathMax];
    // The system call below bypasses the C library, so it needs the path that PathResolve
    // translates. The same holds for both names in renameTo.
    zu::PathResolve(nativePath(), resolved);
    return zu::api::k7qFileDeleteDirectory(resolved) == 0;
}

bool DFile::renameTo(const DFilePtr& target) const {
    char from[zu::kPathMax], to[zu::kPathMax];
    zu::PathResolve(nativePath(), from);
    zu::PathResolve(target->nativePath(), to);
    return zu::api::k7qFileRename(from, to) == 0;
}

bool DFile::replaceWith(const DbyteArrayPtr& bytes) const {
    // Null and an empty array make the same request: a null pointer with size 0.
    const int32_t n = bytes ? bytes->length() : 0;
    return zu::ReplaceFile(nativePath(), n > 0 ? bytes->data() : nullptr, size_t(n));
}

void DFile::recoverReplaced() const { zu::RecoverReplaced(nativePath()); }

lang::DStringArrayPtr DFile::list() const {
    if (!isDirectory()) return nullptr;
    zu::DIR* dir = zu::opendir(nativePath());
    if (!dir) return nullptr;
    util::DVectorPtr names(new util::DVector);
    while (zu::DirEntry* entry = zu::readdir(dir)) {
        if (!std::strcmp(entry->name, ".") || !std::strcmp(entry->name, "..")) continue;
        names->addElement(DStringPtr(new lang::DString(entry->name)));
    }
    // Closed before the probes below: an exception rethrown from them would otherwise leave the
    // directory open.
    zu::closedir(dir);
    lang::DStringArrayPtr out(new lang::DStringArray(names->size()));
    DStringPtr base = endsWithSlash(path_) ? path_ : path_ + u"/";
    for (int i = 0; i < names->size(); ++i) {
        DStringPtr name(static_cast<lang::DString*>(names->elementAt(i)));
        bool directory = false;
        // A name that forPath refuses, such as one holding a backslash followed by "..", is still
        // listed, without a trailing slash.
        try {
            directory = forPath(base + name)->isDirectory();
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework() && !e.is(lang::DIllegalArgumentException)) throw;
        }
        out->setElementAt(i, (directory ? name + u"/" : name).raw());
    }
    return out;
}

// --- DFileInputStream ---

DFileInputStreamPtr DFileInputStream::open(const DStringPtr& path, bool create, bool writableFirst) {
    DFileInputStreamPtr stream = tryOpen(path, create, writableFirst);
    if (!stream) throwException(lang::DIOException);
    return stream;
}

DFileInputStreamPtr DFileInputStream::tryOpen(const DStringPtr& path, bool create, bool writableFirst) {
    if (!path) lang::throwNullPointerException();
    bool raw = path->startsWith(u"raw:");
    DStringPtr first = raw ? path : joined(appFullPath(), path);
    DbyteArrayPtr dataBytes = first->getBytesUTF8(true);
    // Null when pathBytes refuses the name; the writable place is then passed over, and create
    // makes no file.
    DbyteArrayPtr writableBytes = pathBytes(joined(appResPath(), path));
    // A directory of the name is no stream either: the probe need not learn which it is.
    auto openRead = [](const DbyteArrayPtr& bytes) {
        return bytes ? zu::fopen(reinterpret_cast<const char*>(bytes->data()), "rb") : nullptr;
    };
    zu::FILE* f = openRead(writableFirst ? writableBytes : dataBytes);
    if (!f) f = openRead(writableFirst ? dataBytes : writableBytes);
    // Comes after both read attempts because "w+b" truncates: tried earlier, it would empty a file
    // that is already there.
    if (!f && create && writableBytes) f = zu::fopen(reinterpret_cast<const char*>(writableBytes->data()), "w+b");
    if (!f) return nullptr;
    return DFileInputStreamPtr(new DFileInputStream(f, path));
}

DFileInputStreamPtr DFileInputStream::tryOpenWritten(const DStringPtr& path) {
    if (!path) lang::throwNullPointerException();
    DbyteArrayPtr bytes = pathBytes(path->startsWith(u"raw:") ? path : joined(appResPath(), path));
    zu::FILE* f = bytes ? zu::fopen(reinterpret_cast<const char*>(bytes->data()), "r+b") : nullptr;
    return f ? DFileInputStreamPtr(new DFileInputStream(f, path)) : nullptr;
}

DFileInputStream::~DFileInputStream() { close(); }

zu::FILE* DFileInputStream::handle() {
    if (!file_) throwException(lang::DIOException);
    return file_;
}

void DFileInputStream::close() {
    if (file_) zu::fclose(file_);
    file_ = nullptr;
}

// Measures by seeking to the end and back, so the next read goes on from the same position. Counts
// above 0x7FFFFFFF are reported as that value.
int32_t DFileInputStream::available() {
    zu::FILE* f = handle();
    long at = zu::ftell(f);
    if (at < 0 || zu::fseek(f, 0, 2) != 0) throwException(lang::DIOException);
    long end = zu::ftell(f);
    if (end < 0 || zu::fseek(f, at, 0) != 0) throwException(lang::DIOException);
    long n = end - at;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

int32_t DFileInputStream::readInto(void* buffer, int32_t length) {
    zu::FILE* f = handle();
    // Without this test a request for 0 bytes would answer -1 once an earlier read had met the end
    // of the file.
    if (length == 0) return 0;
    size_t n = zu::fread(buffer, 1, static_cast<size_t>(length), f);
    if (zu::ferror(f)) throwException(lang::DIOException);
    // A short count near the end is returned as it is; -1 needs an end of file with nothing read.
    if (n == 0 && zu::feof(f)) return -1;
    return static_cast<int32_t>(n);
}

int32_t DFileInputStream::read(void* buffer, int32_t length) {
    if (!buffer) lang::throwNullPointerException();
    if (length < 0) throwException(lang::DIndexOutOfBoundsException);
    return readInto(buffer, length);
}

int32_t DFileInputStream::read(const DbyteArrayPtr& array, int32_t offset, int32_t length) {
    if (!array) lang::throwNullPointerException();
    // Written as a subtraction because offset + length could overflow. With 10 elements, offset 4
    // and length 7, the test is 4 > 3 and refuses.
    if (offset < 0 || length < 0 || offset > array->length() - length)
        throwException(lang::DIndexOutOfBoundsException);
    return readInto(array->data() + offset, length);
}

int32_t DFileInputStream::read() {
    zu::FILE* f = handle();
    unsigned char byte = 0;
    size_t n = zu::fread(&byte, 1, 1, f);
    if (zu::ferror(f)) throwException(lang::DIOException);
    if (n == 0) throwException(lang::DEOFException);
    return byte;
}

void DFileInputStream::reset() {
    if (zu::fseek(handle(), 0, 0) != 0) throwException(lang::DIOException);
}

int64_t DFileInputStream::skip(int64_t count) {
    zu::FILE* f = handle();
    long at = zu::ftell(f);
    if (at < 0 || zu::fseek(f, static_cast<int32_t>(count), 1) != 0) throwException(lang::DIOException);
    long now = zu::ftell(f);
    if (now < 0) throwException(lang::DIOException);
    // The answer is the distance that the position really moved, which seekTo compares with the
    // one it asked for.
    return now - at;
}

int64_t DFileInputStream::getPosition() { return zu::ftell(handle()); }

// --- DFileOutputStream ---

DFileOutputStreamPtr DFileOutputStream::open(const DStringPtr& path, bool append) {
    if (!path) lang::throwNullPointerException();
    DStringPtr target = path;
    if (!path->startsWith(u"raw:")) {
        DStringPtr base = appResPath();
        if (path->charAt(0) == u'/') {
            if (endsWithSlash(base)) base = base->substring(0, base->length() - 1);
        } else if (!endsWithSlash(base)) {
            base = base + u"/";
        }
        target = base + u"/" + path;
    }
    DbyteArrayPtr bytes = pathBytes(target);
    if (!bytes) throwException(lang::DIOException);
    zu::FILE* f = zu::fopen(reinterpret_cast<const char*>(bytes->data()), append ? "ab" : "wb");
    if (!f) throwException(lang::DIOException);
    return DFileOutputStreamPtr(new DFileOutputStream(f));
}

DFileOutputStream::~DFileOutputStream() { close(); }

// The gate for write and flush: after close they raise here instead of passing a null FILE on.
zu::FILE* DFileOutputStream::handle() {
    if (!file_) throwException(lang::DIOException);
    return file_;
}

void DFileOutputStream::write(const DbyteArrayPtr& array, int32_t offset, int32_t length) {
    if (!array || offset < 0 || length <= 0 || offset > array->length() - length)
        throwException(lang::DIOException);
    zu::FILE* f = handle();
    // A short write is a failure too, so that a full drive never passes for a save.
    size_t n = zu::fwrite(array->data() + offset, 1, static_cast<size_t>(length), f);
    if (zu::ferror(f) || n != static_cast<size_t>(length)) throwException(lang::DIOException);
}

void DFileOutputStream::write(int32_t byte) {
    zu::FILE* f = handle();
    unsigned char b = static_cast<unsigned char>(byte);
    size_t n = zu::fwrite(&b, 1, 1, f);
    if (zu::ferror(f) || n != 1) throwException(lang::DIOException);
}

void DFileOutputStream::flush() {
    if (zu::fflush(handle()) != 0) throwException(lang::DIOException);
}

void DFileOutputStream::close() {
    if (file_) zu::fclose(file_);
    file_ = nullptr;
}

}  // namespace qmt::io
