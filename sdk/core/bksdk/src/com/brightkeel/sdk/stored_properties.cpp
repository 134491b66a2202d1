// The SDK's two record stores of its own, each one record replaced whole on every save:
//   properties store (prefix + "bk" + game id): masked entry count (writeXInt), then per
//     entry the key and the value as masked strings, in table order;
//   runtime store ("bk" + game id), 12 bytes big-endian: marker 1, the first run's seed as
//     a masked word, the current language index.
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DObjectPtr;
using lang::DString;
using lang::DStringPtr;

namespace {

qmt::util::DHashtable& storedTable() {
    if (!BKLib::storedProperties) lang::throwNullPointerException("BKLib");
    return *BKLib::storedProperties;
}

// Writes what fill puts on a masked data stream as the store's one record; false when
// anything failed, the old record then stays.
template <class Fill>
bool writeStore(const DStringPtr& name, Fill fill) {
    try {
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream());
        lang::DPtr<DataOutputStreamEx> out(new DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
        fill(*out);
        const bool written = Utils::writeRecordStore(name, bytes->toByteArray());
        try {
            out->close();
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
        return written;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

}  // namespace

DStringPtr BKLib::getStoreName() { return u"bk" + lang::DInteger::toString(gameId); }

DStringPtr BKLib::getPropertiesStoreName() { return propertiesStorePrefix + getStoreName(); }

DStringPtr BKLib::getStoredProperty(const DStringPtr& key) {
    return DStringPtr(static_cast<DString*>(storedTable().get(DObjectPtr(key))));
}

int32_t BKLib::getStoredInt(const DStringPtr& key, int32_t defaultValue) {
    return Utils::parseInt(getStoredProperty(key), defaultValue);
}

bool BKLib::getStoredBool(const DStringPtr& key, bool defaultValue) {
    const DStringPtr value = getStoredProperty(key);
    if (!value) return defaultValue;
    if (!truthWordA || !truthWordB) lang::throwNullPointerException("BKLib");
    return value->equals(truthWordA) || value->equals(truthWordB);
}

void BKLib::putStoredProperty(const DStringPtr& key, const DStringPtr& value) {
    if (value)
        storedTable().put(DObjectPtr(key), DObjectPtr(value));
    else
        storedTable().remove(DObjectPtr(key));
    storeSaved = false;
}

void BKLib::putStoredInt(const DStringPtr& key, int32_t value) {
    putStoredProperty(key, lang::DInteger::toString(value));
}

void BKLib::putStoredBool(const DStringPtr& key, bool value) { putStoredProperty(key, DStringPtr(value ? u"1" : u"0")); }

void BKLib::saveStoredProperties() {
    const bool written = writeStore(getPropertiesStoreName(), [](DataOutputStreamEx& out) {
        qmt::util::DHashtable& t = storedTable();
        out.writeXInt(XIntPtr(new XInt(t.size())));
        for (int i = 0; i < t.size(); ++i) {
            out.writeMaskedString(t.keyAt(i)->toString());
            out.writeMaskedString(t.valueAt(i)->toString());
        }
    });
    // Only a write that reached the store counts: otherwise the next pause tries again.
    if (written) storeSaved = true;
}

void BKLib::loadStoredProperties() {
    DataInputStreamExPtr in = Utils::readRecordStore(getPropertiesStoreName());
    readStoredProperties(in);
    Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
}

void BKLib::readStoredProperties(const DataInputStreamExPtr& in) {
    try {
        storedTable().clear();
        storeSaved = true;
        // The count is outside data: entries are read one by one, never reserved up front.
        const int32_t n = in->readXInt()->get();
        for (int32_t i = 0; i < n; ++i) {
            const DStringPtr key = in->readMaskedString();
            const DStringPtr value = in->readMaskedString();
            storedTable().put(DObjectPtr(key), DObjectPtr(value));
        }
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

void BKLib::saveRuntimeStore() {
    writeStore(getStoreName(), [](DataOutputStreamEx& out) {
        out.writeInt(1);
        firstRunSeed->writeTo(qmt::io::DDataOutputStreamPtr(&out));
        writeLanguage(lang::DPtr<DataOutputStreamEx>(&out));
    });
}

void BKLib::loadRuntimeStore() {
    DataInputStreamExPtr in;
    try {
        in = Utils::readRecordStore(getStoreName());
        in->readInt();
        firstRunSeed->readFrom(qmt::io::DDataInputStreamPtr(in));
        readLanguage(in);
        Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
        firstRun = false;
        return;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
    saveRuntimeStore();
}

}  // namespace com::brightkeel::sdk
