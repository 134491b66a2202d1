// The SDK's Strings module: the settings table and the language table, the readers of the
// settings record format, the language choice with its texts, and the server constants.
//
// Record format, shared by the settings resource, the strings resources and the server
// constants: records back to back, no header, each a big-endian u16 byte count and that
// many bytes of modified UTF-8 holding "key:" + one separator unit + value, taken as they
// stand. A masked record (settings resource) holds instead upper-case hex pairs of those
// bytes XORed with the low 8 bits of the masking key.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class Strings {
public:
    // Rows of the language table.
    enum LanguageRow { kCodes = 0, kNames = 1, kFlags = 2 };
    // Key numbers of the texts the SDK itself shows ("QC-T-" + number).
    static constexpr int kTextKeyNumbers[] = {0, 1, 2, 3, 4, 5, 7, 13, 14, 15, 17, 26, 27, 41};
    // The settings key of the server-constants host, and the host used when it is absent.
    static constexpr const char16_t* kServiceHostKey = u"SERVICE_HOST";
    static constexpr const char16_t* kDefaultServiceHost = u"api.brightkeel.invalid";
    // The record store that caches the last server-constants reply.
    static constexpr const char16_t* kConstantsStore = u"NPD_199502";

    // Class state; init makes it, release drops it. The current index and the loaded flag
    // outlive a release but not the run of the module's C layer (see lasting.h): a later
    // start in the same process loads its language and hands the GUI its texts again.
    static inline lang::DPtr<qmt::util::DHashtable> settings;
    static inline lang::DObjectArrayPtr languageTable;
    static inline qmt::microedition::lcdui::Lasting<int32_t> currentLanguageHolder;
    static inline int32_t& currentLanguage = *currentLanguageHolder;
    static inline qmt::microedition::lcdui::Lasting<bool> languageLoadedHolder;
    static inline bool& languageLoaded = *languageLoadedHolder;
    static inline lang::DStringPtr stringsBaseName;
    static inline bool perLanguageFiles = false;
    static inline bool settingsCut = false;
    static inline qmt::util::AsyncRequestQueuePtr requestQueue;

    // The request queue, the text keys, the settings resource name, an empty settings table
    // and an empty language table.
    static void init();
    static void release();
    // "QC-T-" + number; the SDK's own keys are built once by init.
    static lang::DStringPtr textKey(int number);
    // The standard button captions ("QC-T-2", "QC-T-3"; the first is also the input box's OK
    // key) and the key of the error shown when a validator's error text is empty ("QC-T-17").
    static lang::DStringPtr affirmativeCaption() { return textKey(2); }
    static lang::DStringPtr negativeCaption() { return textKey(3); }
    static lang::DStringPtr defaultErrorKey() { return textKey(17); }
    static lang::DStringPtr settingsResourceName();
    // A row of the language table, or null.
    static lang::DStringArrayPtr languageRow(LanguageRow row);

    // Start-up: the settings resource up to "eop", the cached constants, the descriptor.
    static void loadSettings(const lang::DStringPtr& baseName, bool perLanguageFiles);
    // Puts the records of the stream into the settings table. A suffix keeps only keys that
    // end with it (without it); a start key skips everything before it; an end key stops
    // after it. Any framework exception ends the reading quietly. False when an end key was
    // asked for and the stream ended before it.
    static bool readRecords(const qmt::io::DInputStreamPtr& stream, const lang::DStringPtr& suffix,
                            const lang::DStringPtr& startKey, const lang::DStringPtr& endKey, bool masked);
    // The same over a named resource; a missing one raises DIOException.
    static bool loadResource(const lang::DStringPtr& name, const lang::DStringPtr& suffix,
                             const lang::DStringPtr& startKey, const lang::DStringPtr& endKey, bool masked);
    // Whether the last start's settings resource ended before its "eop" record: what the
    // start then lacks may end it, and the start's failure can name the file.
    static bool settingsCutShort() { return settingsCut; }
    // Identifiers, line break and language table from the loaded settings.
    static void parseDescriptor();
    // -1: the current language. Loads that language's settings and texts.
    static void setLanguage(int32_t index);

    // Server constants (constants.cpp): queued, fire and forget.
    static lang::DStringPtr constantsUrl();
    static void requestConstants();
    static void onConstantsReply(const lang::DbyteArrayPtr& body);
    // Caches and applies a reply body; false when it ended early.
    static bool readConstantsBody(const lang::DbyteArrayPtr& body);
    static void loadCachedConstants();
};

}  // namespace com::brightkeel::sdk
