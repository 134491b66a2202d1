// Numbered byte records that outlive the run, one file "rms/" + name per store, read whole
// when a store is first opened and written whole when it is closed after a change.
//
// File form (32-bit big-endian integers): -1, count, then count times {id, length, bytes}.
// The older form without the -1 marker (count, then count times {length, bytes}) is still
// read; its records get the ids 1 to count. An empty file is an empty store.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::microedition::rms {

class DRecordStore;
using DRecordStorePtr = lang::DPtr<DRecordStore>;

// The records of a file's bytes in either form, put into records by id; the next id to give.
// A count, id or length that the bytes do not bear out, or bytes left over, raise
// DRecordStoreException: the store is never taken for empty, so that the next save cannot
// overwrite what it held.
int32_t parseRecordStoreFile(const lang::DbyteArrayPtr& bytes, const util::DHashtablePtr& records);
// The file's bytes in the current form for records put by id.
lang::DbyteArrayPtr recordStoreFileBytes(const util::DHashtablePtr& records);

class DRecordStore final : public lang::DObject {
public:
    // The same object for every open of a name that is still open. A null or empty name, or
    // one that would leave the "rms" folder (separators, a leading dot), raises
    // DIllegalArgumentException; a missing file without create DRecordStoreNotFoundException;
    // a truncated or corrupt file DRecordStoreException.
    static DRecordStorePtr openRecordStore(const lang::DStringPtr& name, bool create);
    // Only for a store that is not open.
    static void deleteRecordStore(const lang::DStringPtr& name);
    // The store becomes exactly one record, id 1, holding bytes; written whole beside the old
    // file and renamed over it, so a failure (DRecordStoreException) keeps the old content.
    // Only for a store that is not open.
    static void replaceRecordStore(const lang::DStringPtr& name, const lang::DbyteArrayPtr& bytes);
    // Forgets the open stores without saving them (framework shutdown).
    static void releaseStatics();

    ~DRecordStore() override;

    // One close per open; a changed store is saved at each close.
    void closeRecordStore();
    int32_t addRecord(const lang::DbyteArrayPtr& bytes, int32_t offset, int32_t count);
    // A copy of the record's bytes.
    lang::DbyteArrayPtr getRecord(int32_t id) const;

    const lang::DStringPtr& getName() const { return name_; }
    int32_t getNextRecordID() const { return nextRecordId_; }
    int32_t getNumRecords() const { return records_->size(); }
    int32_t openCount() const { return openCount_; }

private:
    DRecordStore(const lang::DStringPtr& name, const util::DHashtablePtr& records, int32_t nextId);
    void save();

    lang::DStringPtr name_;
    util::DHashtablePtr records_;
    int32_t openCount_ = 1;
    bool dirty_ = false;
    int32_t nextRecordId_ = 1;
};

// Deletes the store, ignoring a framework failure (a missing or open store); other exceptions
// pass.
void deleteRecordStoreByName(const lang::DStringPtr& name);
// Closes the store when there is one; a framework failure of the close is ignored. The close
// gives no result, so the answer is always 0.
int32_t closeRecordStoreQuietly(const DRecordStorePtr& store);

}  // namespace qmt::microedition::rms
