/*
 * Turns byte arrays into hexadecimal MD5 or CRC-32 texts and into Base64. getCheckSum drives both
 * sums: MD5 runs init, update and final on a local context, while CRC-32 goes through a CRC32
 * object that demands the shared table. The first CRC-32 text builds that table and the alphabet,
 * then registers an item with the exit deleter whose destructor releases them.
 */
#include "framework/ostrel/src/common/util/checksum.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/pool.h"

namespace qmt::util {
namespace {

// The first CRC-32 text builds the globals and registers their release through a
// one-byte marker block; the flag stays set after the exit pass, so nothing is rebuilt then.
bool g_crcReady = false;
// The exit item keeps the address of this variable, not the block, so that it can set the pointer
// to null after the release.
void* g_crcMarker = nullptr;

struct Crc32Deleter {
    static void release() { crc32::releaseCrc32Globals(); }
};

// Ties a release function to the item's destruction: D supplies the static release, and the marker
// tells whether it is still due.
template <class D>
class DExitDeleterItem final : public lang::DExitDeleterItemBase {
public:
    explicit DExitDeleterItem(void** marker) : marker_(marker) {}
    ~DExitDeleterItem() override {
        // A null marker means the release has been done, so a second item on the same marker would
        // do nothing.
        if (!*marker_) return;
        D::release();
        lang::frameworkFree(*marker_);
        *marker_ = nullptr;
    }
    // Both operators go through the framework's allocator and must be changed together, or a block
    // would be freed by the wrong one.
    static void* operator new(size_t size) { return lang::frameworkAlloc(size); }
    static void operator delete(void* p) { lang::frameworkFree(p); }

private:
    void** marker_;
};

// s must be 1 to 31: with 0 the right shift would be by 32, which is undefined. The shifts used
// here run from 4 to 23.
uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void md5Block(uint32_t st[4], const uint8_t* p) {
    static const uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int S[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t m[16];
    // Words are put together byte by byte, low byte first, so the result doesn't depend on the
    // host's byte order or on p's alignment: 01 02 03 04 gives 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
               uint32_t(p[4 * i + 3]) << 24;
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
    // Four rounds of 16 steps, each with its own mixing function f and its own word order g. For i
    // = 17, g is (5 * 17 + 1) % 16 = 6 and the shift is S[5] = 9.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) f = (b & c) | (~b & d), g = i;
        else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else f = c ^ (b | ~d), g = (7 * i) % 16;
        // The old d is kept here because it may move into a only after the new b has been worked
        // out from the old a.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + K[i] + m[g], S[(i / 16) * 4 + i % 4]);
        a = t;
    }
    st[0] += a, st[1] += b, st[2] += c, st[3] += d;
}

}  // namespace

namespace crc32 {
lang::DintArrayPtr crcTable;
lang::DcharArrayPtr checksumAlphabet;

lang::DintArrayPtr buildCrcTable() {
    lang::DintArrayPtr table(new lang::DintArray(256));
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Sends one byte through eight single-bit steps. Entry 128 reaches 1 after seven of them,
        // and the eighth gives 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table->data()[i] = static_cast<int>(c);
    }
    return table;
}

uint32_t updateCrc(uint32_t value, const signed char* bytes, int n) {
    // zlib's crc32 is the same reflected polynomial with the same inversions, sliced for speed.
    if (n < 1) return value;
    // value is a finished CRC, not an inverted register, so calls can be chained: A and then B
    // gives the same as A and B in one call, starting from 0.
    return static_cast<uint32_t>(::crc32(value, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
}

void initCrc32Globals() {
    crcTable = buildCrcTable();
    static constexpr char16_t kAlphabet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // 62 leaves out the terminating zero of the literal.
    checksumAlphabet = new lang::DcharArray(62, kAlphabet);
}

void releaseCrc32Globals() {
    crcTable = nullptr;
    checksumAlphabet = nullptr;
}

int64_t crc32Of(const lang::DbyteArrayPtr& bytes) {
    lang::DPtr<CRC32> crc(new CRC32());
    crc->reset();
    crc->update(bytes);
    return crc->getValue();
}

void CRC32::update(const signed char* bytes, int n) {
    if (n <= 0) return;
    // The table acts as a ready mark: the sum itself comes from zlib, but an update before
    // initCrc32Globals or after releaseCrc32Globals throws.
    if (!crcTable) lang::throwNullPointerException("CRC32");
    value_ = updateCrc(value_, bytes, n);
}
void CRC32::update(const lang::DbyteArrayPtr& bytes) {
    if (!bytes) lang::throwNullPointerException("CRC32");
    update(bytes->data(), bytes->length());
}
void CRC32::update(const lang::DbyteArrayPtr& bytes, int offset, int n) {
    if (!bytes) lang::throwNullPointerException("CRC32");
    // Written as a subtraction because offset + n could overflow; with n not negative, length() -
    // n cannot.
    if (offset < 0 || n < 0 || offset > bytes->length() - n) lang::throwException(lang::DArrayIndexOutOfBoundsException);
    update(bytes->data() + offset, n);
}
void CRC32::update(int byte) {
    // Only the low eight bits count: 0x141 is summed as 0x41.
    signed char b = static_cast<signed char>(byte);
    update(&b, 1);
}
}  // namespace crc32

void md5Init(Md5Context& c) {
    c.count[0] = c.count[1] = 0;
    c.state[0] = 0x67452301, c.state[1] = 0xefcdab89, c.state[2] = 0x98badcfe, c.state[3] = 0x10325476;
}

void md5Update(Md5Context& c, const uint8_t* bytes, int count) {
    if (count <= 0) return;
    // The fill level of the block is derived from the bit count, so it must be read before the
    // count grows. After 70 bytes the count is 560, which gives 70 & 63 = 6.
    uint32_t used = (c.count[0] >> 3) & 63;
    uint32_t bits = static_cast<uint32_t>(count) << 3;
    // A sum smaller than what was added has wrapped, so one is carried into the high word. The
    // next line adds the bits that the shift by 3 pushed out of bits.
    if ((c.count[0] += bits) < bits) ++c.count[1];
    c.count[1] += static_cast<uint32_t>(count) >> 29;
    for (int i = 0; i < count; ++i) {
        c.block[used++] = bytes[i];
        // A full block is used up at once, so between calls fewer than 64 bytes are waiting.
        if (used == 64) {
            md5Block(c.state, c.block);
            used = 0;
        }
    }
}

void md5Final(Md5Context& c, uint8_t digest[16]) {
    uint8_t length[8];
    // The length is saved before padding, because md5Update counts the padding bytes too.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(c.count[i / 4] >> (8 * (i % 4)));
    uint32_t used = (c.count[0] >> 3) & 63;
    static const uint8_t pad[64] = {0x80};
    // Pads to 56 bytes within a block, leaving eight for the length. With 3 used it adds 53; with
    // 60 used it adds 60 and spills into another block. At least the 0x80 byte is added in each
    // case.
    md5Update(c, pad, static_cast<int>(used < 56 ? 56 - used : 120 - used));
    md5Update(c, length, 8);
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(c.state[i / 4] >> (8 * (i % 4)));
}

lang::DStringPtr DCheckSummer::getCheckSum(const lang::DbyteArrayPtr& bytes, int algorithm) {
    if (!bytes) lang::throwNullPointerException("DCheckSummer");
    if (bytes->length() == 0 || (algorithm != 0 && algorithm != 1)) lang::throwException(lang::DIllegalArgumentException);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    if (algorithm == 0) {
        Md5Context c;
        md5Init(c);
        md5Update(c, reinterpret_cast<const uint8_t*>(bytes->data()), bytes->length());
        uint8_t d[16];
        md5Final(c, d);
        for (uint8_t b : d) out += hex[b >> 4], out += hex[b & 15];
    } else {
        // Has to come before crc32Of, whose update throws without the table.
        if (!g_crcReady) {
            crc32::initCrc32Globals();
            g_crcReady = true;
            g_crcMarker = lang::frameworkAlloc(1);
            lang::DExitDeleter::instance().registerCrc32Deleter(&g_crcMarker);
        }
        uint32_t v = static_cast<uint32_t>(crc32::crc32Of(bytes));
        // Digits come out lowest first and are put in front. The loop runs at least once, so a CRC
        // of 0 gives "0", and 0x0A1B gives "a1b".
        do {
            out.insert(out.begin(), hex[v & 15]);
            v >>= 4;
        } while (v);
    }
    return lang::DStringPtr(new lang::DString(out.c_str()));
}

lang::DStringPtr DBase64::encode(const lang::DbyteArrayPtr& bytes, int length) {
    if (!bytes) lang::throwNullPointerException("DBase64");
    // Bounded by the array: never read past its end.
    int n = length < 0 || length > bytes->length() ? bytes->length() : length;
    static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const uint8_t*>(bytes->data());
    std::string out;
    int groups = 0, i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
        // 19 groups of four make 76 characters. The break also follows when the input ends there:
        // 57 bytes give one full line and a break.
        if (++groups == 19) out += "\r\n", groups = 0;
    }
    // One leftover byte fills two characters and two leftover bytes fill three, padded to four:
    // "M" gives "TQ==" and "Ma" gives "TWE=".
    if (n - i == 1) {
        uint32_t v = uint32_t(p[i]) << 16;
        out += abc[v >> 18], out += abc[(v >> 12) & 63], out += "==";
    } else if (n - i == 2) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        out += abc[v >> 18], out += abc[(v >> 12) & 63], out += abc[(v >> 6) & 63], out += '=';
    }
    return lang::DStringPtr(new lang::DString(out.c_str()));
}

}  // namespace qmt::util

namespace qmt::lang {

void DExitDeleter::registerCrc32Deleter(void** marker) {
    // An empty marker is refused because the item's destructor would take it as already released.
    if (!marker || !*marker) throwException(DNullPointerException);
    checkAccepting();
    registerItem(new util::DExitDeleterItem<util::Crc32Deleter>(marker));
}

}  // namespace qmt::lang
