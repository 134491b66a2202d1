// Writes every entry of a cache archive as a file under a destination folder, in scheduler
// slices (also while the application is paused): a slice takes entries until 50 ms have
// passed, at least one. Files that exist are never rewritten. Reports (archive, code, entry
// name, null) with the codes 1 entry done, 2 all done, 3 failed; an archive that lists no
// entries is done at once.
//
// Entry names come from a downloaded archive: the listing is checked whole before anything
// is written, and a name that would leave the destination fails the archive. An entry is
// written to one temporary file beside the destination and renamed into place after its
// last byte, so that a failed entry leaves nothing that a retry would take as unpacked.
// What an archive may write is bounded by its allowance, which the archives of one run share:
// an entry larger than what is left fails the archive before anything of it is written, and
// the files an earlier attempt left count against it as they are skipped.
#pragma once

#include <cstdint>

#include "sdk/content/cache/cache_archive.h"
#include "sdk/content/cache/sliced_request.h"

namespace com::brightkeel::sdk {

// The bytes that the unpacking of one run may still write: the index's word on the space
// the unpacked files take.
class UnpackAllowance final : public lang::DObject {
public:
    explicit UnpackAllowance(int64_t bytes) : bytes(bytes) {}
    QMT_CLASS_NAME(UnpackAllowance)
    int64_t bytes;
};
using UnpackAllowancePtr = lang::DPtr<UnpackAllowance>;

class AsyncUnpackRequest final : public SlicedRequest {
public:
    using Completion =
        lang::WeakDelegateOf<void(CacheArchive* archive, int32_t code, lang::DString* entry, lang::DObject* user)>;
    static constexpr int64_t kSliceBudgetMs = 50;

    // The user object is not kept: the delegate receives null.
    AsyncUnpackRequest(const CacheArchivePtr& archive, const lang::DStringPtr& destination,
                       const UnpackAllowancePtr& allowance, const Completion& completion, const lang::DObjectPtr& user);
    QMT_CLASS_NAME(AsyncUnpackRequest)

protected:
    void slice() override;

private:
    // Whether every listed name stays inside the destination.
    bool namesContained() const;
    bool unpackEntry(const lang::DStringPtr& name);
    void copyEntry(const lang::DStringPtr& name, const lang::DStringPtr& tempPath);
    void endWith(int32_t code);

    CacheArchivePtr archive_;
    lang::DStringArrayPtr entryNames_;
    int32_t nextEntry_ = 0;
    lang::DStringPtr destination_;
    UnpackAllowancePtr allowance_;
    Completion completion_;
};
using AsyncUnpackRequestPtr = lang::DPtr<AsyncUnpackRequest>;

}  // namespace com::brightkeel::sdk
