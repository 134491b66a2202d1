// BKLib's settings getters over the Strings module's settings and language tables.
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DObjectPtr;
using lang::DString;
using lang::DStringPtr;

namespace {

// Throws while there is no table, before Strings::init or after Strings::release, so the getters
// built on it fail then instead of returning their defaults.
qmt::util::DHashtable& settingsTable() {
    if (!Strings::settings) lang::throwNullPointerException("BKLib");
    return *Strings::settings;
}

// Values put as other objects read through their text.
DStringPtr textOf(lang::DObject* value) {
    // Null stands for an absent key; getPropertyOr and getBoolProperty rely on it to pick their
    // default.
    if (!value) return nullptr;
    if (value->instanceOf("DString")) return DStringPtr(static_cast<DString*>(value));
    return value->toString();
}

}  // namespace

DStringPtr BKLib::getProperty(const DStringPtr& key) { return textOf(settingsTable().get(DObjectPtr(key))); }

DStringPtr BKLib::getPropertyOr(const DStringPtr& key, const DStringPtr& defaultValue) {
    DStringPtr value = getProperty(key);
    return value ? value : defaultValue;
}

int32_t BKLib::getIntProperty(const DStringPtr& key, int32_t defaultValue) {
    return Utils::parseInt(getProperty(key), defaultValue);
}

bool BKLib::getBoolProperty(const DStringPtr& key, bool defaultValue) {
    DStringPtr value = getProperty(key);
    if (!value) return defaultValue;
    // Any other text that is present, such as "0" or "yes", gives false; defaultValue covers just
    // the missing key.
    return value->equals(u"1") || value->equals(u"true");
}

// lineBreak is the first unit of the NLS setting, taken in Strings::parseDescriptor: with "|"
// there, "a|b" comes back as two lines. While it is zero the text is returned as stored.
DStringPtr BKLib::getTextProperty(const DStringPtr& key) {
    DStringPtr value = getProperty(key);
    if (!value || lineBreak == 0) return value;
    return value->replace(lineBreak, u'\n');
}

DObjectPtr BKLib::getObjectProperty(const DStringPtr& key) {
    return DObjectPtr(settingsTable().get(DObjectPtr(key)));
}

lang::DPtr<qmt::util::DHashtable> BKLib::getSettings() { return Strings::settings; }

// Without a table the value is dropped silently, where the getters would throw.
void BKLib::setProperty(const DStringPtr& key, const DObjectPtr& value) {
    if (Strings::settings) Strings::settings->put(DObjectPtr(key), value);
}

DStringPtr BKLib::getLanguageCode() {
    lang::DStringArrayPtr codes = Strings::languageRow(Strings::kCodes);
    // The row is null until parseDescriptor has built it.
    if (!codes) return nullptr;
    return DStringPtr(static_cast<DString*>(codes->at(Strings::currentLanguage).raw()));
}

bool BKLib::hasLanguageChoice() {
    lang::DStringArrayPtr codes = Strings::languageRow(Strings::kCodes);
    return codes && codes->length() > 1;
}

bool BKLib::isLanguageLoaded() { return Strings::languageLoaded; }

// The codes row must be filled before this runs: without it count is 0 and even a good index turns
// into 0. With three codes, 2 is kept while 3 and -1 become 0.
void BKLib::readLanguage(const lang::DPtr<DataInputStreamEx>& in) {
    const int32_t index = in->readInt();
    lang::DStringArrayPtr codes = Strings::languageRow(Strings::kCodes);
    const int32_t count = codes ? codes->length() : 0;
    // A damaged store must not leave an index that every later text lookup trips over.
    Strings::currentLanguage = index >= 0 && index < count ? index : 0;
}

void BKLib::writeLanguage(const lang::DPtr<DataOutputStreamEx>& out) { out->writeInt(Strings::currentLanguage); }

}  // namespace com::brightkeel::sdk
