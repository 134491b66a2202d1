// The SDK's Utils: a singleton holding the hex digits, the one random generator, the last
// frame time and the input lock; static codecs, XOR masking and record-store blobs; text and
// number tools; and what the SDK asks of the device.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/random.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}
namespace qmt::microedition::midlet {
class DMIDlet;
}

namespace com::brightkeel::sdk {

class Utils;
using UtilsPtr = lang::DPtr<Utils>;

class Utils final : public lang::DObject {
public:
    QMT_CLASS_NAME(Utils)

    lang::DStringPtr hexDigits;
    qmt::util::DRandomPtr random;
    int64_t lastUpdateTime = 0;
    uint8_t inputLockReleased = 0;
    int64_t lockStartTime = 0;

    // Made on first use, uninitialised until init.
    static UtilsPtr getInstance();
    // The built-in setting's length and where init's six setting names go.
    static constexpr int kRetryDelayCount = 12;
    static constexpr int kUtilsNamesAt = 6;
    // Digits, a generator seeded with the current time, the frame time, no input lock; the
    // built-in setting and six setting names. Needs the settings table and initConstants.
    static void init();
    static void releaseStatics();
    static bool isInputLocked();

    // Frame and input hooks (utils_hooks.cpp). Before SDK start and after its stop they do
    // nothing and answer false; the SDK's screens and adverts get the first look at input.
    static void setMidlet(const lang::DPtr<qmt::microedition::midlet::DMIDlet>& midlet);
    static void releaseMidlet();
    // False while "Wap_Java" is off; DNullPointerException with it on but no MIDlet stored.
    static bool platformRequest(const lang::DStringPtr& url);
    static bool openUrlWithPlatformUtils(const lang::DStringPtr& url);
    // True while input is locked.
    static bool onUpdate(int32_t elapsedMs);
    static void onPaint(qmt::microedition::lcdui::DGraphics* g);
    // Types 0 pressed, 1 released, 2 dragged or repeated; true when consumed.
    static bool onPointerEvent(int32_t type, int32_t x, int32_t y);
    static bool containsPoint(int32_t x, int32_t y);
    static bool onKeyEvent(int32_t type, int32_t key);
    static bool acceptsKey(int32_t key);

    // Modified UTF-8 after a 16-bit big-endian count (its low 16 bits); null reads as "".
    static lang::DbyteArrayPtr stringToBytes(const lang::DStringPtr& s, bool withLength);
    // "" for null, null for bytes that do not decode.
    static lang::DStringPtr bytesToString(const lang::DbyteArrayPtr& b, bool hasLength);
    static lang::DbyteArrayPtr hexToBytes(const lang::DStringPtr& text, int mask, bool withLength);
    static lang::DStringPtr bytesToHex(const lang::DbyteArrayPtr& b, int mask);
    // An empty key copies the data.
    static lang::DbyteArrayPtr xorBytes(const lang::DbyteArrayPtr& data, const lang::DbyteArrayPtr& key);
    static lang::DStringPtr xorStringWithKey(const lang::DbyteArrayPtr& b, const lang::DStringPtr& key);
    static lang::DbyteArrayPtr xorBytesWithKey(const lang::DStringPtr& text, const lang::DStringPtr& key);
    static int32_t readTrailingInt(const lang::DbyteArrayPtr& b);
    // The body when its trailing big-endian CRC-32 matches, else null.
    static lang::DbyteArrayPtr stripCheckedCrc(const lang::DbyteArrayPtr& b);
    // One step of the shared generator, within [from, max(from, to)].
    static int32_t randomInt(int32_t from, int32_t to);

    // The blob as record 1 of its own store; null deletes the store. False on failure, which
    // keeps the previous content.
    static bool writeRecordStore(const lang::DStringPtr& name, const lang::DbyteArrayPtr& bytes);
    // Null for a missing or broken store; never creates one.
    static DataInputStreamExPtr readRecordStore(const lang::DStringPtr& name);
    static void closeQuietly(const qmt::io::DInputStreamPtr& stream);
    // Through the SDK's resource locator; a missing resource raises a plain DIOException.
    static qmt::io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name);

    // Text and number tools (text_utils.cpp). Parsing answers the default for anything that
    // is not a number: decimal with an optional "-", or hexadecimal after a lower-case "0x".
    static int32_t parseInt(const lang::DStringPtr& text, int32_t defaultValue);
    static int64_t parseLong(const lang::DStringPtr& text, int64_t defaultValue);
    // n separators give n + 1 parts, empty ones included.
    static lang::DStringArrayPtr split(const lang::DStringPtr& text, char16_t separator);
    // Left to right, resuming after each replacement; an empty or null target changes nothing.
    static lang::DStringPtr replaceAll(const lang::DStringPtr& text, const lang::DStringPtr& target,
                                       const lang::DStringPtr& replacement);
    static lang::DStringPtr blankToNull(const lang::DStringPtr& s);
    static lang::DStringArrayPtr vectorToStringArray(const qmt::util::DVectorPtr& v);
    // Percent-encoded UTF-8 of the text; letters, digits and - _ . ! ~ * ' ( ) stay.
    static lang::DStringPtr urlEncode(const lang::DStringPtr& s);
    // The caller's pairs first, then the SDK's markers ("[game_id]", "[device_id]", ...).
    static lang::DStringPtr expandTemplate(const lang::DStringPtr& text, const qmt::util::DHashtablePtr& pairs,
                                           bool standardKeys);
    static lang::DStringPtr objectToString(const lang::DObject* o);
    static void logHashtable(const qmt::util::DHashtablePtr& table, const lang::DStringPtr& prefix);

    // What the SDK asks of the device (device_info.cpp).
    struct NetworkConnectionInfo;
    // The stored id when it has 2 units or more; else the platform's, stored and saved.
    static lang::DStringPtr getDeviceId();
    static lang::DStringPtr getSystemLanguage();
    static lang::DStringPtr getPhoneSysId();
    // The plain name, the raw-data name for Unity builds, then the name in the graphics set
    // that suits the screen.
    static lang::DStringArrayPtr getResourceCandidates(const lang::DStringPtr& name);
    // The name under "Data/Raw/" on the platform that also keeps resources there, else null.
    static lang::DStringPtr rawDataName(const lang::DStringPtr& name);
    // The platform utilities' list of network kinds, new on each call.
    static qmt::util::DVectorPtr getSubNetworkTypes();
    // Null unless the platform describes its connection in five parts or more.
    static lang::DPtr<NetworkConnectionInfo> getNetworkConnectionInfo();

    // Analytics events (analytics_events.cpp): a text of comma-separated name=value items,
    // or a table, turned into pairs for the analytics facade. A null or empty name sends nothing.
    static void logEvent(const lang::DStringPtr& name, const lang::DStringPtr& text);
    static void logEventTable(const lang::DStringPtr& name, const qmt::util::DHashtablePtr& table);
    // The SDK's own warnings, as the event "debug".
    static void log(int32_t level, const lang::DStringPtr& tag, const lang::DStringPtr& message);
    static lang::DStringPtr getLogLevelName(int32_t level);
};

// "connected;type;type name;subtype;subtype name" as the platform describes it.
struct Utils::NetworkConnectionInfo final : lang::DObject {
    QMT_CLASS_NAME(NetworkConnectionInfo)
    bool connected = false;
    // 0 or 1 as given; anything else 2.
    int32_t type = 0;
    lang::DStringPtr typeName;
    // -1 when not a number.
    int32_t subtype = 0;
    lang::DStringPtr subtypeName;
};

}  // namespace com::brightkeel::sdk
