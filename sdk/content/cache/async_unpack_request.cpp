/*
 * Unpacks one archive over as many slices as it takes. The first slice fetches and checks the list
 * of names, and later ones go on from nextEntry_. For each name, unpackEntry either charges an
 * existing file to the shared allowance or lets copyEntry write a temporary file and renames it.
 * Framework exceptions become a false result and so code 3, while others pass through.
 */
#include "sdk/content/cache/async_unpack_request.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/io/file.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/content/cache/cache_loader.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;
using qmt::io::DFile;
using qmt::io::DFilePtr;

namespace {
constexpr int32_t kUnpackCopyBuffer = 4096;
}

AsyncUnpackRequest::AsyncUnpackRequest(const CacheArchivePtr& archive, const DStringPtr& destination,
                                       const UnpackAllowancePtr& allowance, const Completion& completion,
                                       const lang::DObjectPtr&)
    : archive_(archive), destination_(destination), allowance_(allowance), completion_(completion) {
    // Both ways through unpackEntry use the allowance, so a request without one is refused here
    // and not in a later slice.
    if (!allowance_) lang::throwNullPointerException("UnpackAllowance");
}

void AsyncUnpackRequest::endWith(int32_t code) {
    // The reader is dropped before the report, so the listener finds the archive closed.
    archive_->closeArchive();
    if (completion_.isSet()) completion_.invoke(archive_.raw(), code, nullptr, nullptr);
    end();
}

bool AsyncUnpackRequest::namesContained() const {
    // One bad name refuses the whole list; an empty list passes.
    for (int i = 0; i < entryNames_->length(); ++i)
        if (!CacheLoader::isContainedName(DStringPtr(entryNames_->elementAt(i)))) return false;
    return true;
}

void AsyncUnpackRequest::slice() {
    lang::DObjectPtr self(this);
    const int64_t t0 = lang::DSystem::currentTimeMillis(false);
    qmt::io::DArchivePtr opened;
    try {
        // A null result and a framework exception both leave `opened` null, and both end in code
        // 3.
        opened = archive_->getArchive();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    if (!opened) return endWith(3);
    // Null only until the names are first listed. A null listing becomes an empty array, which
    // ends below with code 2.
    if (!entryNames_) {
        entryNames_ = opened->getEntryNames();
        if (!entryNames_) entryNames_ = new lang::DStringArray(0);
        if (!namesContained()) return endWith(3);
    }
    if (entryNames_->length() == 0) return endWith(2);
    for (;;) {
        // The index is in range here: an empty list has ended above, and the slice that takes the
        // last name ends the request.
        DStringPtr name(entryNames_->elementAt(nextEntry_++));
        if (!unpackEntry(name)) return endWith(3);
        if (completion_.isSet()) completion_.invoke(archive_.raw(), 1, name.raw(), nullptr);
        if (nextEntry_ >= entryNames_->length()) return endWith(2);
        // The clock is read between entries, so a long entry is not cut short. Entries of 20 ms
        // each give three to a slice, as 20 and 40 ms are under the budget and 60 ms is not.
        if (lang::DSystem::currentTimeMillis(false) - t0 >= kSliceBudgetMs) return;
    }
}

bool AsyncUnpackRequest::unpackEntry(const DStringPtr& name) {
    // Beside the destination, where no entry can be.
    DStringPtr root = destination_;
    while (root->length() > 1 && root->endsWith(DStringPtr(u"/"))) root = root->substring(0, root->length() - 1);
    // Without the trimming, "data/cache/" would give "data/cache/.part", a file inside the
    // destination, instead of "data/cache.part".
    DStringPtr tempPath = root + u".part";
    try {
        DFilePtr target = DFile::forPath(root + u"/" + name);
        if (target->exists()) {
            // Unpacked by an earlier attempt (renamed into place whole, so the entry's size is
            // what it holds): its bytes are part of what the index promised, or every retry
            // would write another promise's worth.
            qmt::io::DArchivePtr opened = archive_->getArchive();
            if (!opened) lang::throwException(lang::DIOException);
            // A negative size counts as 0, so it cannot raise the allowance. With 1000 bytes left,
            // an existing file of 300 leaves 700, while one of 1200 gives -200 and fails the
            // archive.
            allowance_->bytes -= std::max<int64_t>(0, opened->getEntrySize(name));
            return allowance_->bytes >= 0;
        }
        const int k = name->lastIndexOf(u'/');
        // "img/a.png" needs the folder "img" first; a name without a slash needs none.
        if (k > 0) {
            DFilePtr dir = DFile::forPath(root + u"/" + name->substring(0, k));
            if (!dir->exists()) dir->mkdirs();
        }
        copyEntry(name, tempPath);
        // A refused rename is raised as an exception so that the handler below removes the
        // temporary file.
        if (!DFile::forPath(tempPath)->renameTo(target)) lang::throwException(lang::DIOException);
        return true;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        DFilePtr temp = DFile::forPath(tempPath);
        if (temp->exists()) temp->remove();
        return false;
    }
}

void AsyncUnpackRequest::copyEntry(const DStringPtr& name, const DStringPtr& tempPath) {
    qmt::io::DArchivePtr opened = archive_->getArchive();
    if (!opened) lang::throwException(lang::DIOException);
    const int64_t entrySize = opened->getEntrySize(name);
    // More than the index said the files take: a bomb, not content.
    if (entrySize > allowance_->bytes) lang::throwException(lang::DIOException);
    qmt::io::DInputStreamPtr in = opened->getEntryStream(name);
    qmt::io::DFileOutputStreamPtr out = qmt::io::DFileOutputStream::open(tempPath, false);
    try {
        lang::DbyteArrayPtr buffer(new lang::DbyteArray(kUnpackCopyBuffer));
        for (int64_t size = entrySize; size > 0;) {
            // Asks for no more than the entry still lacks: 10000 bytes come as 4096, 4096 and 1808
            // when each read fills its request. The allowance is charged with each write, so the
            // bytes of an entry that fails midway stay charged.
            const int32_t r = in->read(buffer, 0, static_cast<int32_t>(std::min<int64_t>(size, kUnpackCopyBuffer)));
            // The data ended before the entry's size.
            if (r <= 0) lang::throwException(lang::DEOFException);
            out->write(buffer, 0, r);
            size -= r;
            allowance_->bytes -= r;
        }
        out->close();
        in->close();
    } catch (...) {
        // Both streams are closed before the exception goes on, because unpackEntry then removes
        // the file that `out` was writing.
        out->close();
        in->close();
        throw;
    }
}

}  // namespace com::brightkeel::sdk
