/*
 * Fills one key-to-text table from the records of a masked settings resource, derives the game's
 * descriptor values and language rows from it, and later lays the texts of the chosen language
 * over it. The order is init, loadSettings, setLanguage, since each step works on what the one
 * before left in the shared tables. The settings resource has two parts: loadSettings stops at its
 * "eop" record and setLanguage reads what follows. Both go through loadResource and readRecords,
 * which put records straight into the table, so a later record replaces an earlier one with the
 * same key.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"

#include "engine/core/crt/crt.h"
#include "framework/ostrel/gamelib/src/gamelib/lang_info.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/content_services.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DObjectPtr;
using lang::DString;
using lang::DStringArray;
using lang::DStringArrayPtr;
using lang::DStringPtr;

namespace {

// Valid slots are 0 to 41; a number added to kTextKeyNumbers must stay below this, because init
// uses it directly as an index.
constexpr int kTextKeySlots = 42;

// Built from byte lists, so that neither text stands in the binary as it reads.
constexpr signed char kTextKeyPrefix[] = {'Q', 'C', '-', 'T', '-'};
// The settings resource, length first: "bksdk.cfg".
constexpr signed char kSettingsResource[] = {0, 9, 'b', 'k', 's', 'd', 'k', '.', 'c', 'f', 'g'};

DStringPtr g_textKeyPrefix;
DStringArrayPtr g_textKeys;
lang::DbyteArrayPtr g_settingsResource;

DStringPtr text(const char16_t* t) { return DStringPtr(t); }

DStringArrayPtr oneEntry(const DStringPtr& value) {
    DStringArrayPtr row(new DStringArray(1));
    row->setElementAt(0, value.raw());
    return row;
}

// Gives the first match or -1. The code must not be null, as the comparison is called on it.
int indexOfCode(const DStringArrayPtr& codes, const DStringPtr& code) {
    for (int i = 0; i < codes->length(); ++i)
        if (code->equals(DStringPtr(codes->elementAt(i)))) return i;
    return -1;
}

// One record text, unmasked when asked: the hex pairs XOR the low byte of the key.
DStringPtr readRecordText(DataInputStreamEx& in, bool masked) {
    DStringPtr t = in.readUTF();
    if (!masked) return t;
    // With a key byte of 0x21, for example, the pair "40" becomes 0x61, the letter "a".
    const int32_t key = BKLib::maskingInteger->get() & 0xFF;
    return DString::fromUTF8(Utils::hexToBytes(t, key, false));
}

}  // namespace

void Strings::init() {
    requestQueue = new qmt::util::AsyncRequestQueue();
    g_textKeyPrefix = Utils::bytesToString(lang::DbyteArrayPtr(new lang::DbyteArray(5, kTextKeyPrefix)), false);
    g_textKeys = new DStringArray(kTextKeySlots);
    // Slots whose number is not listed stay null, and textKey composes those keys on demand.
    for (int n : kTextKeyNumbers) g_textKeys->setElementAt(n, (g_textKeyPrefix + n).raw());
    g_settingsResource = new lang::DbyteArray(static_cast<int>(sizeof kSettingsResource), kSettingsResource);
    settings = new qmt::util::DHashtable(11, 75);
    languageTable = new lang::DObjectArray(3);
    stringsBaseName = nullptr;
    settingsCut = false;
}

void Strings::release() {
    // A constants request still in flight goes with the queue, unanswered.
    if (requestQueue) requestQueue->cancelAll(0, false);
    requestQueue = nullptr;
    g_textKeys = nullptr;
    g_textKeyPrefix = nullptr;
    g_settingsResource = nullptr;
    settings = nullptr;
    languageTable = nullptr;
    stringsBaseName = nullptr;
}

// Gives the same text either way, "QC-T-7" for 7: the prebuilt object where a slot holds one, a
// newly joined string for an unlisted or out-of-range number.
DStringPtr Strings::textKey(int number) {
    if (g_textKeys && number >= 0 && number < kTextKeySlots && g_textKeys->elementAt(number))
        return DStringPtr(g_textKeys->elementAt(number));
    return g_textKeyPrefix + number;
}

DStringPtr Strings::settingsResourceName() { return Utils::bytesToString(g_settingsResource, true); }

// Null means either no table or a row that parseDescriptor has not filled yet, so callers have to
// check.
DStringArrayPtr Strings::languageRow(LanguageRow row) {
    if (!languageTable) return nullptr;
    return DStringArrayPtr(static_cast<DStringArray*>(languageTable->at(row).raw()));
}

void Strings::loadSettings(const DStringPtr& baseName, bool perLanguage) {
    if (!settings) lang::throwException(lang::DIllegalStateException);
    stringsBaseName = baseName;
    perLanguageFiles = perLanguage;
    // No clear: the table is new at every start and already holds what Utils::init put
    // there (the retry delays); the resource's records still win over it.
    settingsCut = !loadResource(settingsResourceName(), nullptr, nullptr, text(u"eop"), true);
    // A cut is only reported: the records read before it stay in the table and the start goes on
    // with them.
    if (settingsCut) {
        const lang::DbyteArrayPtr name = settingsResourceName()->getBytesUTF8(true);
        zu::printf("bksdk: the settings in %s end before their \"eop\" record: the records after the cut are missing\n",
                   reinterpret_cast<const char*>(name->data()));
    }
    loadCachedConstants();
    // Has to come after loadResource, since it takes its values from the settings table and not
    // from the stream.
    parseDescriptor();
}

// Reads until endKey turns up or the stream runs out. True means the wanted end was reached, or
// that none was asked for.
bool Strings::readRecords(const qmt::io::DInputStreamPtr& stream, const DStringPtr& suffix, const DStringPtr& startKey,
                          const DStringPtr& endKey, bool masked) {
    lang::DPtr<DataInputStreamEx> in(new DataInputStreamEx(stream));
    bool waiting = !startKey.isNull();
    try {
        for (;;) {
            const DStringPtr record = readRecordText(*in, masked);
            const int colon = record->indexOf(u':');
            if (colon < 0) continue;
            // For "PORT_ID: 7" the colon is at 7, so the key is units 0 to 6 and the value starts
            // at 9.
            DStringPtr key = record->substring(0, colon);
            // The unit after ':' is a separator, whatever it is.
            const DStringPtr value = record->substring(colon + 2);
            // A record of another language is not skipped at once, because its key must still be
            // compared with startKey and endKey. With suffix "_de" the plain "eop" record is not
            // stored, yet it still ends the waiting.
            bool store = true;
            if (suffix) {
                // With suffix "_de", "hello_de" is stored as "hello", so lookups use one key
                // whatever the language.
                if (key->endsWith(suffix))
                    key = key->substring(0, key->length() - suffix->length());
                else
                    store = false;
            }
            if (waiting) {
                if (!key->equals(startKey)) continue;
                // The start record itself falls through and is stored too, if its suffix allows.
                waiting = false;
            }
            if (store) settings->put(DObjectPtr(key), DObjectPtr(value));
            if (endKey && key->equals(endKey)) return true;
        }
    } catch (const DExceptionBase& e) {
        // Running out of data surfaces as a framework exception and is the normal way out of the
        // endless loop; other exceptions go on to the caller.
        if (!e.isFramework()) throw;
    }
    return !endKey;
}

bool Strings::loadResource(const DStringPtr& name, const DStringPtr& suffix, const DStringPtr& startKey,
                           const DStringPtr& endKey, bool masked) {
    qmt::io::DInputStreamPtr stream = Utils::getResourceAsStream(name);
    const bool whole = readRecords(stream, suffix, startKey, endKey, masked);
    // readRecords leaves the stream open, so closing it falls to this method.
    Utils::closeQuietly(stream);
    return whole;
}

// Missing numbers become 0 and missing texts null. gameId must be set here before the runtime
// store is opened, because that store's name is built from it.
void Strings::parseDescriptor() {
    BKLib::pname = BKLib::getProperty(text(u"PNAME"));
    BKLib::gameId = BKLib::getIntProperty(text(u"GAME_ID"), 0);
    BKLib::portId = BKLib::getIntProperty(text(u"PORT_ID"), 0);
    BKLib::prodId = BKLib::getIntProperty(text(u"PROD_ID"), 0);
    BKLib::provId = BKLib::getIntProperty(text(u"PROV_ID"), 0);
    BKLib::platformId = BKLib::getIntProperty(text(u"PLATF_ID"), 0);
    BKLib::langId = BKLib::getProperty(text(u"LANG_ID"));
    BKLib::wapEnabled = BKLib::getBoolProperty(text(u"Wap_Java"), false);
    const DStringPtr nls = BKLib::getProperty(text(u"NLS"));
    if (nls && nls->length() > 0) BKLib::lineBreak = nls->charAt(0);

    DStringArrayPtr codes, names, flags;
    const DStringPtr list = BKLib::getProperty(text(u"lang_list"));
    if (list) {
        // The three rows are parallel: with codes "en,de" and names "English,Deutsch", index 1
        // means German in both.
        codes = Utils::split(list, u',');
        names = Utils::split(BKLib::getProperty(text(u"lang_names")), u',');
        flags = Utils::split(BKLib::getProperty(text(u"df_usage")), u',');
    } else {
        names = oneEntry(BKLib::langId ? BKLib::langId : text(u""));
        // Codes and names are one and the same array here, so a change to one row would show in
        // the other.
        codes = names;
        flags = oneEntry(text(BKLib::getBoolProperty(text(u"df"), false) ? u"1" : u"0"));
    }
    languageTable->at(kCodes) = DObjectPtr(codes);
    languageTable->at(kNames) = DObjectPtr(names);
    languageTable->at(kFlags) = DObjectPtr(flags);

    if (BKLib::hasLanguageChoice()) {
        const DStringPtr device = Utils::getSystemLanguage();
        // With codes "de,en,fr", a device set to "fr" gets 2 and one set to "ja" falls back to
        // "en" at 1. If neither is listed, currentLanguage stays as it was.
        int index = device ? indexOfCode(codes, device) : -1;
        if (index < 0) index = indexOfCode(codes, text(u"en"));
        if (index >= 0) currentLanguage = index;
    }
    qmt::gamelib::DLangInfo::setTables(DObjectPtr(codes), DObjectPtr(names));
}

// Passing -1 reloads the current language. loadSettings must have filled the codes row first; an
// index outside it throws before anything is changed.
void Strings::setLanguage(int32_t index) {
    if (!languageTable) lang::throwNullPointerException("Strings");
    if (index == -1) index = currentLanguage;
    const DStringArrayPtr codes = languageRow(kCodes);
    if (index < 0 || codes->length() <= index) lang::throwException(lang::DIllegalArgumentException);
    const DStringPtr code(codes->elementAt(index));
    const bool choice = BKLib::hasLanguageChoice();

    // Starts at "eop" and runs to the end of the stream. The table is not cleared, so a key the
    // new language lacks keeps the text of the previous one.
    loadResource(settingsResourceName(), choice ? u"_" + code : text(u""), text(u"eop"), nullptr, true);
    // Taken before languageLoaded is set: the first selection must reach DLangInfo and the gui
    // even if the index equals the one already current.
    const bool first = !languageLoaded;
    if (index != currentLanguage || first) {
        currentLanguage = index;
        languageLoaded = true;
        qmt::gamelib::DLangInfo::setLanguage(index);
        if (BKLib::gui) BKLib::gui->updateStrings();
    }
    BKLib::saveRuntimeStore();
    // No greeting here: the player service greets only once the start has run (postStart),
    // which comes after this first selection, and then greets on its own login.

    if (stringsBaseName) {
        // For base "texts" and code "de", separate files give "textsde" read without a suffix; a
        // shared file stays "texts" and is filtered by "_de" if there is a choice.
        const DStringPtr name = perLanguageFiles ? stringsBaseName + code : stringsBaseName;
        const DStringPtr suffix = choice && !perLanguageFiles ? u"_" + code : DStringPtr();
        try {
            // These records are unmasked and come after the settings, so they win where keys
            // coincide. A framework failure leaves the texts loaded so far in use.
            loadResource(name, suffix, nullptr, nullptr, false);
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    // Comes last, so that the services are told once the new texts are in the table.
    ContentServices::installed().languageChanged();
}

}  // namespace com::brightkeel::sdk
