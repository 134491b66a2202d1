#include "framework/ostrel/src/common/microedition/rms/record_store.h"

#include <cstdint>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/io/file.h"

namespace qmt::microedition::rms {

using qmt::io::DFile;
using qmt::io::DFilePtr;
using lang::DbyteArrayPtr;
using lang::DExceptionBase;
using lang::DStringPtr;
using lang::throwException;

namespace {

// The stores now open, in the order they were first opened; no counts held (the callers'
// pointers own the stores).
struct OpenStoreList {
    DRecordStore** items = nullptr;
    int count = 0;
    int room = 0;
};
OpenStoreList g_open;
DFilePtr g_folder;
DStringPtr g_folderName;

int indexOfOpen(const DRecordStore* store) {
    for (int i = 0; i < g_open.count; ++i)
        if (g_open.items[i] == store) return i;
    return -1;
}

void appendOpen(DRecordStore* store) {
    if (g_open.count == g_open.room) {
        int room = g_open.room ? g_open.room * 2 : 16;
        auto* grown = static_cast<DRecordStore**>(zu::malloc(sizeof(DRecordStore*) * static_cast<size_t>(room)));
        if (!grown) throwException(lang::DRecordStoreException);
        if (g_open.count) std::memcpy(grown, g_open.items, sizeof(DRecordStore*) * static_cast<size_t>(g_open.count));
        zu::free(g_open.items);
        g_open.items = grown;
        g_open.room = room;
    }
    g_open.items[g_open.count++] = store;
}

void removeOpen(const DRecordStore* store) {
    int i = indexOfOpen(store);
    if (i < 0) return;
    std::memmove(g_open.items + i, g_open.items + i + 1, sizeof(DRecordStore*) * static_cast<size_t>(g_open.count - i - 1));
    --g_open.count;
}

// A name stays one file inside "rms": no separators, no leading dot (which also keeps the
// files that a save keeps beside a store, "." + name + ".tmp" or ".old", apart from every
// store), and no unit that the file layer's cut to bytes would turn into one.
bool usableName(const DStringPtr& name) {
    if (name->length() == 0 || name->charAt(0) == u'.') return false;
    if (name->indexOf(u'/') >= 0 || name->indexOf(u'\\') >= 0) return false;
    return !qmt::io::pathBytes(name).isNull();
}

DStringPtr storePath(const DStringPtr& name) { return DStringPtr(u"rms/") + name; }

// The whole file in memory; DIOException-family failures as the stream raised them.
DbyteArrayPtr readWhole(const DStringPtr& path, bool create) {
    qmt::io::DFileInputStreamPtr file;
    try {
        // The writable drive first: a store saved there must not be hidden by one of the
        // same name in the data folder.
        file = qmt::io::DFileInputStream::open(path, create, true);
    } catch (const DExceptionBase& e) {
        if (e.is(lang::DIOException)) throwException(lang::DRecordStoreNotFoundException);
        throw;
    }
    try {
        DbyteArrayPtr bytes(new lang::DbyteArray(file->available()));
        qmt::io::DDataInputStreamPtr in(new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(file)));
        in->readFully(bytes);
        file->close();
        return bytes;
    } catch (const DExceptionBase& e) {
        file->close();
        if (e.isFramework()) throwException(lang::DRecordStoreException);
        throw;
    }
}

void ensureFolder() {
    if (!g_folder) {
        g_folderName = DStringPtr(u"rms");
        g_folder = DFile::forPath(g_folderName);
    }
    if (!g_folder->exists() && !g_folder->mkdir()) throwException(lang::DRecordStoreException);
}

// True when the file (what a kill left aside taken back first) holds exactly these bytes.
bool holdsAlready(const DFile& file, const DbyteArrayPtr& bytes) {
    file.recoverReplaced();
    zu::FILE* f = zu::fopen(file.nativePath(), "rb");
    if (!f) return false;
    const auto* want = reinterpret_cast<const uint8_t*>(bytes->data());
    const size_t size = size_t(bytes->length());
    uint8_t chunk[4096];
    size_t at = 0;
    bool same = true;
    for (size_t n; same && (n = zu::fread(chunk, 1, sizeof(chunk), f)) > 0; at += n)
        same = at + n <= size && std::memcmp(chunk, want + at, n) == 0;
    zu::fclose(f);
    return same && at == size;
}

// Through the replacing write: a failure or a kill leaves the old file or the new one. A file
// that already holds the bytes stays as it is (the SDK writes its stores again at every start,
// most often unchanged), which spares the write and its syncs.
void writeStoreFile(const DStringPtr& name, const DbyteArrayPtr& bytes) {
    DFilePtr file = DFile::forPath(storePath(name));
    if (holdsAlready(*file, bytes)) return;
    if (!file->replaceWith(bytes)) throwException(lang::DIOException);
}

}  // namespace

int32_t parseRecordStoreFile(const DbyteArrayPtr& bytes, const util::DHashtablePtr& records) {
    int32_t nextId = 1;
    if (bytes->length() == 0) return nextId;
    qmt::io::DByteArrayInputStreamPtr source(new qmt::io::DByteArrayInputStream(bytes));
    qmt::io::DDataInputStreamPtr in(new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(source)));
    try {
        bool hasIds = in->readInt() == -1;
        if (!hasIds) in->reset();
        // Each record: its length, and its id when the store keeps ids.
        int32_t count = in->readCount(hasIds ? 8 : 4);
        if (count < 0) throwException(lang::DRecordStoreException);
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = hasIds ? in->readInt() : i + 1;
            // No store of ours reaches the last id: there would be no next one.
            if (id == INT32_MAX) throwException(lang::DRecordStoreException);
            int32_t length = in->readInt();
            if (length < 0 || length > in->available()) throwException(lang::DRecordStoreException);
            DbyteArrayPtr record(new lang::DbyteArray(length));
            in->readFully(record);
            records->put(id, lang::DObjectPtr(record));
            nextId = id + 1;
        }
        if (in->available() != 0) throwException(lang::DRecordStoreException);
    } catch (const DExceptionBase& e) {
        if (e.isFramework()) throwException(lang::DRecordStoreException);
        throw;
    }
    return nextId;
}

DRecordStore::DRecordStore(const DStringPtr& name, const util::DHashtablePtr& records, int32_t nextId)
    : name_(name), records_(records), nextRecordId_(nextId) {}

DRecordStorePtr DRecordStore::openRecordStore(const DStringPtr& name, bool create) {
    if (!name || !usableName(name)) throwException(lang::DIllegalArgumentException);
    for (int i = 0; i < g_open.count; ++i) {
        if (g_open.items[i]->name_->equals(name)) {
            ++g_open.items[i]->openCount_;
            return DRecordStorePtr(g_open.items[i]);
        }
    }
    ensureFolder();

    // What a save cut off between its steps left aside is taken back.
    DFile::forPath(storePath(name))->recoverReplaced();

    DbyteArrayPtr bytes = readWhole(storePath(name), create);
    util::DHashtablePtr records(new util::DHashtable(11, 75));
    int32_t nextId = parseRecordStoreFile(bytes, records);
    DRecordStorePtr store(new DRecordStore(name, records, nextId));
    appendOpen(store.raw());
    return store;
}

DRecordStore::~DRecordStore() {
    // A store dropped while an opener has not closed it leaves the list, saved if changed.
    if (indexOfOpen(this) >= 0) {
        openCount_ = 1;
        try {
            closeRecordStore();
        } catch (const DExceptionBase&) {
        }
    }
}

void DRecordStore::closeRecordStore() {
    if (openCount_ <= 0 || indexOfOpen(this) < 0) throwException(lang::DRecordStoreNotOpenException);
    if (--openCount_ == 0) removeOpen(this);
    if (!dirty_) return;
    try {
        save();
    } catch (const DExceptionBase& e) {
        if (e.isFramework()) throwException(lang::DRecordStoreException);
        throw;
    }
}

DbyteArrayPtr recordStoreFileBytes(const util::DHashtablePtr& records) {
    qmt::io::DByteArrayOutputStreamPtr buffer(new qmt::io::DByteArrayOutputStream);
    qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(buffer)));
    out->writeInt(-1);
    out->writeInt(records->size());
    for (int i = 0; i < records->size(); ++i) {
        auto* record = static_cast<lang::DbyteArray*>(records->valueAt(i));
        out->writeInt(records->hashAt(i));
        out->writeInt(record->length());
        out->write(DbyteArrayPtr(record));
    }
    DbyteArrayPtr bytes = buffer->toByteArray();
    out->close();
    return bytes;
}

void DRecordStore::save() { writeStoreFile(name_, recordStoreFileBytes(records_)); }

void DRecordStore::replaceRecordStore(const DStringPtr& name, const DbyteArrayPtr& bytes) {
    if (!name || !usableName(name)) throwException(lang::DIllegalArgumentException);
    if (!bytes) lang::throwNullPointerException();
    for (int i = 0; i < g_open.count; ++i)
        if (g_open.items[i]->name_->equals(name)) throwException(lang::DRecordStoreException);
    ensureFolder();
    qmt::io::DByteArrayOutputStreamPtr buffer(new qmt::io::DByteArrayOutputStream);
    qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(buffer)));
    out->writeInt(-1);
    out->writeInt(1);
    out->writeInt(1);
    out->writeInt(bytes->length());
    out->write(bytes);
    try {
        writeStoreFile(name, buffer->toByteArray());
    } catch (const DExceptionBase& e) {
        if (e.isFramework()) throwException(lang::DRecordStoreException);
        throw;
    }
}

void DRecordStore::deleteRecordStore(const DStringPtr& name) {
    if (!name) throwException(lang::DIllegalArgumentException);
    if (!usableName(name)) throwException(lang::DRecordStoreNotFoundException);
    DFilePtr file = DFile::forPath(storePath(name));
    // Taken back first, so that no copy a kill left aside comes back as the store later.
    file->recoverReplaced();
    if (!file->exists()) throwException(lang::DRecordStoreNotFoundException);
    for (int i = 0; i < g_open.count; ++i)
        if (g_open.items[i]->name_->equals(name)) throwException(lang::DRecordStoreException);
    file->remove();
}

int32_t DRecordStore::addRecord(const DbyteArrayPtr& bytes, int32_t offset, int32_t count) {
    if (openCount_ <= 0) throwException(lang::DRecordStoreNotOpenException);
    if (!bytes) lang::throwNullPointerException();
    if (offset < 0 || count < 0 || offset > bytes->length() - count)
        throwException(lang::DArrayIndexOutOfBoundsException);
    DbyteArrayPtr copy(new lang::DbyteArray(count, bytes->data() + offset));
    // The next id follows the file's last record, not its largest id: one a record already
    // has is passed over, never written over.
    while (nextRecordId_ < INT32_MAX && records_->containsKey(nextRecordId_)) ++nextRecordId_;
    if (nextRecordId_ == INT32_MAX) throwException(lang::DRecordStoreException);
    int32_t id = nextRecordId_++;
    records_->put(id, lang::DObjectPtr(copy));
    dirty_ = true;
    return id;
}

DbyteArrayPtr DRecordStore::getRecord(int32_t id) const {
    if (openCount_ <= 0) throwException(lang::DRecordStoreNotOpenException);
    auto* record = static_cast<lang::DbyteArray*>(records_->get(id));
    if (!record || !records_->containsKey(id)) throwException(lang::DInvalidRecordIDException);
    return DbyteArrayPtr(new lang::DbyteArray(record->length(), record->data()));
}

void deleteRecordStoreByName(const DStringPtr& name) {
    DStringPtr held(name);
    try {
        DRecordStore::deleteRecordStore(held);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

int32_t closeRecordStoreQuietly(const DRecordStorePtr& store) {
    if (!store) return 0;
    try {
        store->closeRecordStore();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    return 0;
}

void DRecordStore::releaseStatics() {
    zu::free(g_open.items);
    g_open = OpenStoreList{};
    g_folder = nullptr;
    g_folderName = nullptr;
}

}  // namespace qmt::microedition::rms
