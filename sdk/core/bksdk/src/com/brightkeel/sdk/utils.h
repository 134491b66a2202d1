// The SDK's Utils: a singleton holding the hex digits, the one random generator, the last
// frame time and the input lock, and static codecs, XOR masking and record-store blobs.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/random.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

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
    // Digits, a generator seeded with the current time, the frame time; no input lock.
    static void init();
    static void releaseStatics();
    static bool isInputLocked();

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
};

}  // namespace com::brightkeel::sdk
