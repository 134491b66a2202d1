/*
 * Sets up the shared Utils instance and converts between text, modified UTF-8, hex and XOR-masked
 * bytes, with checksum, random-number, record-store and resource helpers beside them. init has to
 * run before bytesToHex and randomInt, because getInstance alone makes an object without digits or
 * generator. The XOR text helpers pass through the string codec and xorBytes, so one undoes the
 * other when given the same key. Reading a store, or stripping a checksum, answers null after a
 * framework exception, so callers test the result.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/rms/record_store.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/platform_utils.h"

namespace com::brightkeel::sdk {

using lang::DbyteArray;
using lang::DbyteArrayPtr;
using lang::DExceptionBase;
using lang::DStringPtr;
using qmt::microedition::rms::DRecordStore;
using qmt::microedition::rms::DRecordStorePtr;

namespace {

UtilsPtr g_instance;

// Letters past F are accepted too, G as 16, but hexToBytes keeps only the low four bits of each
// digit. Any other character counts as 0, so bad hex raises no error.
int digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    return 0;
}

}  // namespace

UtilsPtr Utils::getInstance() {
    if (!g_instance) g_instance = new Utils();
    return g_instance;
}

void Utils::init() {
    UtilsPtr u = getInstance();
    u->hexDigits = DStringPtr(u"0123456789ABCDEF");
    int64_t now = lang::DSystem::currentTimeMillis(true);
    u->random = new qmt::util::DRandom(now);
    u->lastUpdateTime = now;
    // Zero means locked and 255 unlocked. The field starts at 0, so isInputLocked answers true
    // until init has stored this.
    u->inputLockReleased = 255;
    u->lockStartTime = 0;
    // The request retry delays in milliseconds, under "RTRYD".
    static constexpr int64_t kRetryDelays[kRetryDelayCount] = {500,   1000,  2000,   4000,   8000,   15000,
                                                               30000, 60000, 120000, 300000, 600000, 1800000};
    lang::DdlongArrayPtr delays(new lang::DdlongArray(kRetryDelayCount));
    for (int i = 0; i < kRetryDelayCount; ++i) delays->data()[i] = kRetryDelays[i];
    BKLib::setProperty(BKLib::builtInText({0x78, 0x7E, 0x78, 0x73, 0x6E}), lang::DObjectPtr(delays.raw()));
    // "LANG_ID", "PNAME", "APILEVEL", "Wap_Java", "lang_list", "df_usage" after the six of
    // initConstants.
    const std::initializer_list<uint8_t> names[] = {{0x66, 0x6B, 0x64, 0x6D, 0x75, 0x63, 0x6E},
                                                    {0x7A, 0x64, 0x6B, 0x67, 0x6F},
                                                    {0x6B, 0x7A, 0x63, 0x66, 0x6F, 0x7C, 0x6F, 0x66},
                                                    {0x7D, 0x4B, 0x5A, 0x75, 0x60, 0x4B, 0x5C, 0x4B},
                                                    {0x46, 0x4B, 0x44, 0x4D, 0x75, 0x46, 0x43, 0x59, 0x5E},
                                                    {0x4E, 0x4C, 0x75, 0x5F, 0x59, 0x4B, 0x4D, 0x4F}};
    if (!BKLib::settingNames) lang::throwNullPointerException("BKLib");
    // The names go into slots 6 to 11, so the array needs at least 12 slots; a shorter one raises
    // after the slots that exist are filled.
    for (int i = 0; i < 6; ++i) {
        if (kUtilsNamesAt + i >= BKLib::settingNames->length()) lang::throwException(lang::DIndexOutOfBoundsException);
        BKLib::settingNames->setElementAt(kUtilsNamesAt + i, BKLib::builtInText(names[i]).raw());
    }
}

void Utils::releaseStatics() {
    releaseMidlet();
    // A later getInstance makes a new object, which needs init again.
    g_instance = nullptr;
    PlatformUtils::releaseInstance();
}

bool Utils::isInputLocked() {
    UtilsPtr u = getInstance();
    // Asking also ends an expired lock. Age is measured by the last frame time, not the present
    // clock, so a lock cannot expire while that time stands still; at exactly 600 it still holds.
    if (u->inputLockReleased == 0 && u->lastUpdateTime - u->lockStartTime > 600) u->inputLockReleased = 255;
    return u->inputLockReleased == 0;
}

DbyteArrayPtr Utils::stringToBytes(const DStringPtr& s, bool withLength) {
    DbyteArrayPtr body = (s ? s : DStringPtr(u""))->getBytesUTF8(false);
    if (!withLength) return body;
    int n = body->length();
    DbyteArrayPtr out(new DbyteArray(n + 2));
    // High byte first: 300 bytes give 0x01, 0x2C. The count matches the body only up to 65535
    // bytes.
    out->data()[0] = static_cast<signed char>(n >> 8);
    out->data()[1] = static_cast<signed char>(n);
    if (n) std::memcpy(out->data() + 2, body->data(), static_cast<size_t>(n));
    return out;
}

DStringPtr Utils::bytesToString(const DbyteArrayPtr& b, bool hasLength) {
    if (!b) return DStringPtr(u"");
    const signed char* body = b->data();
    int n = b->length();
    if (hasLength) {
        if (n < 2) return nullptr;
        // The unsigned casts stop a byte such as 0xC8, stored as -56, from spreading its sign over
        // the count.
        int count = (static_cast<uint8_t>(body[0]) << 8) | static_cast<uint8_t>(body[1]);
        // A count larger than the bytes present gives null, while bytes after the counted ones are
        // ignored.
        if (count > n - 2) return nullptr;
        body += 2;
        n = count;
    } else {
        // Without a count the length is still cut to 16 bits: of 70000 bytes the first 4464 are
        // read.
        n &= 0xFFFF;
    }
    if (n == 0) return DStringPtr(u"");
    try {
        return lang::DString::fromUTF8(reinterpret_cast<const char*>(body), n);
    } catch (const DExceptionBase& e) {
        // Only the decoder's I/O error becomes null; other exceptions go on to the caller.
        if (e.is(lang::DIOException)) return nullptr;
        throw;
    }
}

DbyteArrayPtr Utils::hexToBytes(const DStringPtr& text, int mask, bool withLength) {
    if (!text) lang::throwNullPointerException("Utils");
    int n = text->length();
    int lead = withLength ? 2 : 0;
    DbyteArrayPtr out(new DbyteArray(n / 2 + lead));
    if (withLength) {
        // The count is of bytes, half the digits, hence the shifts by 9 and 1: 600 digits stand
        // for 300 bytes, stored as 0x01, 0x2C.
        out->data()[0] = static_cast<signed char>(n >> 9);
        out->data()[1] = static_cast<signed char>(n >> 1);
    }
    // An odd number of digits is refused before any pair is read, since the last one would have no
    // partner.
    if (n % 2) lang::throwException(lang::DStringIndexOutOfBoundsException);
    const char16_t* t = text->text();
    // Each pair is joined and then masked: "4B" with mask 0x0F gives 0x4B ^ 0x0F = 0x44. Only the
    // low 8 bits of the mask count, and bytesToHex with the same mask restores the digits.
    for (int j = 0; j < n; j += 2)
        out->data()[lead + j / 2] = static_cast<signed char>(((digit(t[j]) << 4) ^ (digit(t[j + 1]) & 0x0F) ^ mask) & 0xFF);
    return out;
}

DStringPtr Utils::bytesToHex(const DbyteArrayPtr& b, int mask) {
    if (!b) return nullptr;
    UtilsPtr u = getInstance();
    if (!u->hexDigits) lang::throwNullPointerException("Utils");
    const char16_t* hex = u->hexDigits->text();
    int n = b->length();
    // The buffer has at least one unit, even for empty input, whose result still has length 0.
    lang::DcharArrayPtr units(new lang::DcharArray(n * 2 > 0 ? n * 2 : 1));
    for (int i = 0; i < n; ++i) {
        // Cutting to 8 bits after the XOR keeps a negative byte within the table: -1 with mask 0
        // becomes 255 and "FF".
        int v = (b->data()[i] ^ mask) & 0xFF;
        units->data()[2 * i] = hex[v >> 4];
        units->data()[2 * i + 1] = hex[v & 0x0F];
    }
    return lang::DString::fromUnits(units->data(), n * 2);
}

DbyteArrayPtr Utils::xorBytes(const DbyteArrayPtr& data, const DbyteArrayPtr& key) {
    if (!data || !key) lang::throwNullPointerException("Utils");
    int n = data->length(), k = key->length();
    // Works on a copy, so the caller's data stays as it was.
    DbyteArrayPtr out(new DbyteArray(n, data->data()));
    if (k == 0) return out;
    // The key repeats over the data: with 3 key bytes, data bytes 0, 3 and 6 all use the first. A
    // second pass with the same key restores the data.
    for (int i = 0; i < n; ++i) out->data()[i] = static_cast<signed char>(out->data()[i] ^ key->data()[i % k]);
    return out;
}

DStringPtr Utils::xorStringWithKey(const DbyteArrayPtr& b, const DStringPtr& key) {
    if (!b) return nullptr;
    // Bytes that are not valid text after unmasking give null, as in bytesToString.
    return bytesToString(xorBytes(b, stringToBytes(key, false)), false);
}

DbyteArrayPtr Utils::xorBytesWithKey(const DStringPtr& text, const DStringPtr& key) {
    if (!text) return nullptr;
    return xorBytes(stringToBytes(text, false), stringToBytes(key, false));
}

int32_t Utils::readTrailingInt(const DbyteArrayPtr& b) {
    if (!b) lang::throwNullPointerException("Utils");
    int n = b->length();
    if (n < 4) lang::throwException(lang::DArrayIndexOutOfBoundsException);
    const auto* p = reinterpret_cast<const uint8_t*>(b->data()) + n - 4;
    // Big-endian and put together unsigned, so high bytes do not spread their sign: 00 00 01 02
    // gives 258.
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

DbyteArrayPtr Utils::stripCheckedCrc(const DbyteArrayPtr& b) {
    try {
        int32_t expected = readTrailingInt(b);
        // The checksum covers all but the last four bytes, which hold the expected value.
        DbyteArrayPtr body(new DbyteArray(b->length() - 4, b->data()));
        // Both sides are compared as signed 32-bit numbers, because a checksum of 0x80000000 or
        // more comes out of readTrailingInt negative.
        if (static_cast<int32_t>(static_cast<uint32_t>(CRC32::checksumOf(body))) == expected) return body;
        return nullptr;
    } catch (const DExceptionBase& e) {
        // Null input and input under four bytes end here too, as readTrailingInt raises for both.
        if (e.isFramework()) return nullptr;
        throw;
    }
}

int32_t Utils::randomInt(int32_t from, int32_t to) {
    UtilsPtr u = getInstance();
    if (!u->random) lang::throwNullPointerException("Utils");
    // In 64 bits, so that a bound of 2147483647 or a span wider than 31 bits still works.
    int64_t upper = int64_t(to) + 1;
    // Reversed bounds leave a span of one, so 5 and 3 always give 5, and the remainder below never
    // divides by zero.
    if (from >= upper) upper = int64_t(from) + 1;
    int64_t r = u->random->nextInt();
    // Negating in 64 bits also works for -2147483648, which has no positive 32-bit partner.
    int64_t magnitude = r < 0 ? -r : r;
    // For 10 to 12 the span is 3, so a step of -7 gives 10 + 7 % 3 = 11.
    return static_cast<int32_t>(from + magnitude % (upper - from));
}

bool Utils::writeRecordStore(const DStringPtr& name, const DbyteArrayPtr& bytes) {
    if (!bytes) {
        qmt::microedition::rms::deleteRecordStoreByName(name);
        return true;
    }
    try {
        DRecordStore::replaceRecordStore(name, bytes);
        return true;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

DataInputStreamExPtr Utils::readRecordStore(const DStringPtr& name) {
    DRecordStorePtr store;
    DataInputStreamExPtr result;
    try {
        store = DRecordStore::openRecordStore(name, false);
        DbyteArrayPtr bytes = store->getRecord(1);
        result = new DataInputStreamEx(qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(bytes)));
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        result = nullptr;
    }
    // Reached after success and failure alike; store is still null when opening failed.
    qmt::microedition::rms::closeRecordStoreQuietly(store);
    return result;
}

void Utils::closeQuietly(const qmt::io::DInputStreamPtr& stream) {
    if (!stream) return;
    try {
        stream->close();
    } catch (const DExceptionBase& e) {
        // A failed close is dropped, so cleanup does not replace the caller's own result or
        // exception.
        if (!e.isFramework()) throw;
    }
}

qmt::io::DInputStreamPtr Utils::getResourceAsStream(const DStringPtr& name) {
    qmt::io::DResourceLocatorPtr locator = BKLib::getResourceLocator();
    if (!locator) lang::throwNullPointerException("Utils");
    try {
        return locator->getResourceAsStream(name);
    } catch (const DExceptionBase& e) {
        if (e.is(lang::DIOException)) lang::throwException(lang::DIOException);
        throw;
    }
}

}  // namespace com::brightkeel::sdk
