/*
 * Computes checksums over byte arrays and turns them into three-character codes. Every update form
 * ends in updateRaw, which carries the running value forward, so data fed in pieces gives the same
 * result as in one go. The table and the alphabet are shared by all instances and exist only
 * between initTables and releaseTables.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/checksum.h"

namespace com::brightkeel::sdk {

namespace {

lang::DintArrayPtr g_table;
lang::DcharArrayPtr g_alphabet;

// Shared with the player-service server: the alphabet order and the shifts of the three
// characters.
constexpr char16_t kAlphabet[] = u"hLf5PrnUE9IaVopbli8tGOdWqxyv27FSmNs34zXjTQ61HCKBDAJ0YuwMekZgcR";
// The last shift leaves the top 10 bits. A checksum of 4096 gives 4096 % 62 = 4, then 2, then 0,
// hence the code "Pfh".
constexpr int kShifts[3] = {0, 11, 22};
// 62 characters and the terminator; initTables and checkCode both rely on the 62.
static_assert(sizeof(kAlphabet) / sizeof(char16_t) == 63);

}  // namespace

void CRC32::initTables() {
    g_table = qmt::util::crc32::buildCrcTable();
    g_alphabet = new lang::DcharArray(62, kAlphabet);
}

void CRC32::releaseTables() {
    g_table = nullptr;
    g_alphabet = nullptr;
}

void CRC32::updateRaw(const signed char* bytes, int count) {
    if (!g_table) lang::throwNullPointerException("CRC32");
    value_ = qmt::util::crc32::updateCrc(value_, bytes, count);
}

void CRC32::update(const lang::DbyteArrayPtr& b) {
    if (!b) lang::throwNullPointerException("CRC32");
    updateRaw(b->data(), b->length());
}

// Comparing off with length - len avoids the sum off + len, which could overflow for large counts.
void CRC32::update(const lang::DbyteArrayPtr& b, int off, int len) {
    if (!b) lang::throwNullPointerException("CRC32");
    // Counts reach here from the network: never read outside the array.
    if (off < 0 || len < 0 || off > b->length() - len) lang::throwException(lang::DArrayIndexOutOfBoundsException);
    updateRaw(b->data() + off, len);
}

// Only the low 8 bits of b count, so 0x1FF adds the byte 0xFF.
void CRC32::update(int b) {
    signed char byte = static_cast<signed char>(b);
    updateRaw(&byte, 1);
}

int64_t CRC32::checksumOf(const lang::DbyteArrayPtr& data) {
    CRC32 crc;
    crc.update(data);
    return crc.getValue();
}

lang::DStringPtr CRC32::checkCode(const lang::DbyteArrayPtr& data) {
    uint32_t v = static_cast<uint32_t>(checksumOf(data));
    if (!g_alphabet) lang::throwNullPointerException("CRC32");
    char16_t code[3];
    for (int i = 0; i < 3; ++i) code[i] = g_alphabet->data()[(v >> kShifts[i]) % 62];
    return lang::DString::fromUnits(code, 3);
}

}  // namespace com::brightkeel::sdk
