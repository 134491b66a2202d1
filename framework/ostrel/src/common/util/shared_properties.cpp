/*
 * Turns the platform's blob into a hashtable of strings and back. load() asks for the size, reads
 * the blob, cuts it at ";" and each piece at "="; save() joins the entries in table order and
 * writes them in one call. Both ignore the store argument and leave at once on the platform
 * without a store.
 */
#include "framework/ostrel/src/common/util/shared_properties.h"

#include <cstring>
#include <vector>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::util {

using lang::DString;
using lang::DStringPtr;

namespace {

// The platform whose extension has no shared store at all.
constexpr int32_t kPlatformWithoutStore = 13;
constexpr int32_t kMaxBlobSize = 0xFFFFF;

}  // namespace

DHashtablePtr SharedProperties::load(const char*) {
    if (lang::DSystem::getPlatformType() == kPlatformWithoutStore) return nullptr;
    const int32_t size = zu::k8qSharedPropertiesGetSize();
    if (size < 1 || size > kMaxBlobSize) return nullptr;
    std::vector<char> blob(static_cast<size_t>(size));
    if (zu::k8qSharedPropertiesRead(blob.data(), size) != 0) return nullptr;
    try {
        // The text ends at its zero byte, or at the end of the blob when it has none.
        DStringPtr text = DString::fromUTF8(blob.data(), static_cast<int>(strnlen(blob.data(), blob.size())));
        DHashtablePtr table(new DHashtable(11, 75));
        lang::DStringArrayPtr pieces = DStringManager::splitByChar(text, u';');
        for (int i = 0; i < pieces->length(); ++i) {
            // A piece without "=" or with an empty key is skipped: "a=1;;=x;b=2" gives a and b.
            // From "a=b=c" the value is "b", the third part is dropped. An empty blob text gives
            // an empty table, not null.
            lang::DStringArrayPtr parts = DStringManager::splitByChar(DStringPtr(pieces->elementAt(i)), u'=');
            if (parts->length() < 2 || parts->elementAt(0)->length() == 0) continue;
            table->put(lang::DObjectPtr(parts->elementAt(0)), lang::DObjectPtr(parts->elementAt(1)));
        }
        return table;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

void SharedProperties::save(const char*, const DHashtablePtr& table) {
    if (lang::DSystem::getPlatformType() == kPlatformWithoutStore) return;
    // Comes after the platform test, so a null table raises nothing where there is no store.
    if (!table) lang::throwException(lang::DIllegalArgumentException);
    DStringPtr text(u"");
    for (int i = 0; i < table->size(); ++i) {
        if (text->length() > 0) text = text + u";";
        lang::DObject* key = table->keyAt(i);
        if (!key) lang::throwNullPointerException("SharedProperties");  // an integer key has no text
        text = text + key->toString() + u"=" + table->valueAt(i)->toString();
    }
    // Reached once the whole text is built, so a null key or a failing toString() leaves the
    // stored blob as it was.
    lang::DbyteArrayPtr bytes = text->getBytesUTF8(true);
    zu::k8qSharedPropertiesWrite(reinterpret_cast<const char*>(bytes->data()), bytes->length());
}

}  // namespace qmt::util
