/*
 * Implements immutable UTF-16 text, its searches, edits and joins, and its conversions to and from
 * bytes. Memory comes from pools shared by the whole program: one for the string objects and five
 * for text buffers by size, with longer texts on the heap. Every constructor goes through
 * allocateText, which sets the length and the terminator, and the destructor derives the buffer's
 * pool again from that length. Operations that change text fill a fresh string before handing it
 * out, or return the same string when nothing would change. The handle type's operators pass their
 * raw pointers, null included, to concat.
 */
#include "framework/ostrel/src/common/lang/dstring.h"

#include <cstdint>
#include <cstring>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/common/lang/string_buffer.h"
#include "framework/ostrel/src/common/lang/wide.h"

namespace qmt::lang {

namespace {

// Null until the first DString is created with new; operator delete therefore tests it.
FixedSizePool* g_objectPool;

// Text buffers by units including the terminator: 8, 16, 32, 64 and 128; longer ones
// come from the heap.
constexpr int kTextClasses = 5;
// Indexed by textClass, each pool being created when a buffer of its size is first needed.
FixedSizePool* g_textPools[kTextClasses];
// The counts halve as the blocks double, so each row comes to 16384 bytes: 1024 blocks of 16
// bytes, down to 64 blocks of 256 bytes.
constexpr int kTextBlocksPerChunk[kTextClasses] = {1024, 512, 256, 128, 64};

// Answers the smallest class that holds the units, or -1 for the heap. For 9 units, 8 is too small
// and 8 << 1 = 16 fits, so the class is 1.
int textClass(int units) {
    for (int c = 0; c < kTextClasses; ++c)
        if (units <= (8 << c)) return c;
    return -1;
}

// The contents are not set here. The units count includes the terminator, and freeUnits must later
// be given a count of the same class.
char16_t* allocateUnits(int units) {
    int c = textClass(units);
    if (c < 0) return static_cast<char16_t*>(frameworkAlloc(sizeof(char16_t) * static_cast<size_t>(units)));
    FixedSizePool& pool = lazyPool(g_textPools[c], static_cast<int>(sizeof(char16_t)) * (8 << c), kTextBlocksPerChunk[c], 2);
    return static_cast<char16_t*>(pool.allocate());
}

// The buffer carries no record of where it came from, so units has to lead to the class it was
// allocated with. A different class would hand the block to the wrong pool or to the heap.
void freeUnits(char16_t* text, int units) {
    if (!text) return;
    int c = textClass(units);
    if (c < 0) {
        frameworkFree(text);
    } else if (g_textPools[c]) {
        g_textPools[c]->free(text);
    }
}

constexpr char16_t kNull[] = u"null";
constexpr int kNullLength = 4;

// Lengths are compared first, so memcmp never reads past the shorter text. Its result is used for
// equality alone, since its byte order need not follow the order of the units.
bool sameText(const char16_t* a, int na, const char16_t* b, int nb) {
    return na == nb && std::memcmp(a, b, sizeof(char16_t) * static_cast<size_t>(na)) == 0;
}

// The lower bound of 1 sends U+0000 to the two-byte form C0 80, so encoded text has no 0 byte of
// its own.
int modifiedUtf8Length(char16_t u) { return u >= 1 && u <= 0x7F ? 1 : u <= 0x7FF ? 2 : 3; }

// Decodes modified UTF-8 (and four-byte UTF-8 sequences); answers the number of units or
// -1 for malformed input. Writes the units when out is not null.
int decodeUtf8(const unsigned char* b, int n, char16_t* out) {
    int units = 0;
    // Counts even when nothing is written, so a call without out measures the text.
    auto put = [&](unsigned u) {
        if (out) out[units] = static_cast<char16_t>(u);
        ++units;
    };
    // Does not check the range itself; each use below tests the remaining length first and relies
    // on short-circuit evaluation.
    auto continuation = [&](int i) { return (b[i] & 0xC0) == 0x80; };
    for (int i = 0; i < n;) {
        unsigned c = b[i];
        // The high four bits of the lead byte give the length of the sequence. Values 8 to 11 are
        // continuation bytes, which cannot start one.
        switch (c >> 4) {
        case 8: case 9: case 10: case 11:
            return -1;
        case 12: case 13:
            if (i + 2 > n || !continuation(i + 1)) return -1;
            // C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
            put((c & 0x1F) << 6 | (b[i + 1] & 0x3F));
            i += 2;
            break;
        case 14:
            if (i + 3 > n || !continuation(i + 1) || !continuation(i + 2)) return -1;
            // The mask removes what the shift leaves of the lead byte's marker: E2 82 AC gives
            // 0xE20AC, cut to U+20AC. Surrogate values pass unchanged, as modified UTF-8 stores
            // each half of a pair in its own three bytes.
            put((c << 12 | (b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F)) & 0xFFFF);
            i += 3;
            break;
        case 15: {
            if (c > 0xF7 || i + 4 > n || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
                return -1;
            unsigned cp = (c & 7) << 18 | (b[i + 1] & 0x3F) << 12 | (b[i + 2] & 0x3F) << 6 | (b[i + 3] & 0x3F);
            if (cp > 0x10FFFF) return -1;
            if (cp < 0x10000) {
                put(cp);
            } else {
                // F0 9F 98 80 is U+1F600. Less 0x10000 that leaves 0xF600, whose upper bits 0x3D
                // give D83D and whose lower ten bits 0x200 give DE00.
                put(0xD800 + ((cp - 0x10000) >> 10));
                put(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
            i += 4;
            break;
        }
        default:
            put(c);
            ++i;
        }
    }
    return units;
}

// The ranges are written out so that the result does not depend on the locale. A space, a slash
// and bytes from 0x80 up are not among the accepted characters and get escaped.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-_.!~*'()", c) != nullptr;
}

// Wildcard match: a run of "*" and "?" first (each star after the first of a run takes one
// unit, as "?" does), then the next literal tried at every later position.
bool matchFrom(const char16_t* t, const char16_t* te, const char16_t* p, const char16_t* pe) {
    // Set once the run holds a star, which means the literal after the run may lie at a later
    // position.
    bool star = false;
    for (; p < pe && (*p == u'*' || *p == u'?'); ++p) {
        if (*p == u'*' && !star) {
            star = true;
            continue;
        }
        if (t == te) return false;
        ++t;
    }
    // With the pattern used up, a star absorbs whatever text remains; without one the text must
    // end here too.
    if (p == pe) return star || t == te;
    if (!star) return t < te && *t == *p && matchFrom(t + 1, te, p + 1, pe);
    // A first hit may be the wrong one. For "banana" and "*ana", the "a" at 1 leaves "na" over and
    // fails, and the "a" at 3 succeeds. Every matched literal adds a level of recursion.
    for (; t < te; ++t)
        if (*t == *p && matchFrom(t + 1, te, p + 1, pe)) return true;
    return false;
}

}  // namespace

// A length of 7 fits in 8 units with its terminator, 8 needs the 16-unit buffer, and 128 already
// needs 129 units and gives 0.
int DString::textBufferUnits(int length) {
    int c = textClass(length + 1);
    return c < 0 ? 0 : 8 << c;
}

// The size can be ignored because the class is final, so no larger object is ever requested.
void* DString::operator new(size_t size) {
    return lazyPool(g_objectPool, static_cast<int>(sizeof(DString)), 2048, 2).allocate();
}

void DString::operator delete(void* p) {
    if (g_objectPool) g_objectPool->free(p);
}

// Leaves the units before the terminator unset for the caller to fill. It is for constructors
// alone: a second call would lose the first buffer.
void DString::allocateText(int length) {
    text_ = allocateUnits(length + 1);
    length_ = length;
    text_[length] = 0;
}

DString::DString(int length, Uninitialised) { allocateText(length); }

DString::DString(const char* latin1) {
    if (!latin1) throwNullPointerException();
    int n = static_cast<int>(std::strlen(latin1));
    allocateText(n);
    // The cast to unsigned char prevents sign extension: byte 0xE9 must become unit 0x00E9, not
    // 0xFFE9.
    for (int i = 0; i < n; ++i) text_[i] = static_cast<unsigned char>(latin1[i]);
}

// Takes count bytes without looking for a terminator, so the source must hold that many. A
// negative count makes an empty string.
DString::DString(const char* latin1, int count) {
    if (!latin1) throwNullPointerException();
    allocateText(count < 0 ? 0 : count);
    for (int i = 0; i < length_; ++i) text_[i] = static_cast<unsigned char>(latin1[i]);
}

DString::DString(const char16_t* text) {
    if (!text) throwNullPointerException();
    int n = wideStringLength(text);
    allocateText(n);
    std::memcpy(text_, text, sizeof(char16_t) * static_cast<size_t>(n));
}

DString::DString(const char16_t* text, int count) {
    if (!text) throwNullPointerException();
    allocateText(count < 0 ? 0 : count);
    std::memcpy(text_, text, sizeof(char16_t) * static_cast<size_t>(length_));
}

DString::DString(const DString* other) {
    if (!other) throwNullPointerException();
    allocateText(other->length_);
    std::memcpy(text_, other->text_, sizeof(char16_t) * static_cast<size_t>(length_));
}

// Works only because length_ stays as allocateText set it, since it selects the pool the buffer
// returns to.
DString::~DString() { freeUnits(text_, length_ + 1); }

DStringPtr DString::toString() const { return DStringPtr(const_cast<DString*>(this)); }

int32_t DString::hashCode() const {
    if (hash_ != 0) return hash_;
    // Unsigned arithmetic wraps on overflow, which signed arithmetic may not do. "ab" gives 31 *
    // 97 + 98 = 3105. A text whose hash is 0 is computed again on each call.
    uint32_t h = 0;
    for (int i = 0; i < length_; ++i) h = 31 * h + text_[i];
    hash_ = static_cast<int32_t>(h);
    return hash_;
}

bool DString::equals(const DObject* other) const {
    if (!other) return false;
    if (other == this) return true;
    // Any object can equal a string through its text. A DInteger of 5 equals "5" here, while
    // DInteger's own equals accepts nothing but another DInteger.
    DStringPtr text = other->toString();
    return text && sameText(text_, length_, text->text_, text->length_);
}

bool DString::equals(const DStringPtr& other) const {
    return other && sameText(text_, length_, other.raw()->text_, other.raw()->length_);
}

// The test for 0 also protects the walk: a 0 unit inside this string could otherwise match the
// literal's terminator and lead on past its end.
bool DString::equals(const char16_t* text) const {
    if (!text) throwNullPointerException();
    // One walk that stops at the first difference, rather than measuring the text first:
    // names are compared against lists of literals that mostly differ at once.
    for (int i = 0; i < length_; ++i)
        if (text[i] != text_[i] || text[i] == 0) return false;
    // All units matched, so the literal must end here as well; "names" against "name" fails at
    // this point.
    return text[length_] == 0;
}

char16_t DString::charAt(int index) const {
    // The terminator is not reachable through this method: an index equal to the length raises
    // too.
    if (index < 0 || index >= length_) throwException(DStringIndexOutOfBoundsException);
    return text_[index];
}

bool DString::equalsIgnoreCase(const DStringPtr& other) const {
    return equalsIgnoreCase(other.get()->text_);
}

bool DString::equalsIgnoreCase(const char16_t* other) const {
    if (!other) throwNullPointerException();
    return compareWideStringsIgnoreCase(text_, other) == 0;
}

int DString::compareTo(const DStringPtr& other) const { return compareWideStrings(text_, other.get()->text_); }

int DString::compareTo(const char16_t* other) const {
    if (!other) throwNullPointerException();
    return compareWideStrings(text_, other);
}

bool DString::startsWith(const DStringPtr& prefix) const {
    const DString* p = prefix.get();
    // The length test has to come first, because sameText is given the prefix's length for both
    // sides and would read past a shorter text.
    return p->length_ <= length_ && sameText(text_, p->length_, p->text_, p->length_);
}

bool DString::endsWith(const DStringPtr& suffix) const {
    const DString* s = suffix.get();
    // The suffix starts at the difference of the lengths: for "image.png" and ".png" at 9 - 4 = 5.
    // The length test keeps that offset from going negative.
    return s->length_ <= length_ && sameText(text_ + length_ - s->length_, s->length_, s->text_, s->length_);
}

bool DString::startsWith(const char16_t* prefix) const {
    if (!prefix) throwNullPointerException();
    const int n = wideStringLength(prefix);
    return n <= length_ && sameText(text_, n, prefix, n);
}

bool DString::endsWith(const char16_t* suffix) const {
    if (!suffix) throwNullPointerException();
    const int n = wideStringLength(suffix);
    return n <= length_ && sameText(text_ + length_ - n, n, suffix, n);
}

// The pattern has to cover the whole text, so "ab" does not match "abc" but "ab*" does.
bool DString::matches(const DStringPtr& pattern) const {
    const DString* p = pattern.get();
    return matchFrom(text_, text_ + length_, p->text_, p->text_ + p->length_);
}

int DString::indexOf(char16_t unit) const { return indexOf(unit, 0); }

int DString::indexOf(char16_t unit, int from) const {
    for (int i = from < 0 ? 0 : from; i < length_; ++i)
        if (text_[i] == unit) return i;
    return -1;
}

int DString::indexOf(const char16_t* needle, int from) const {
    if (from < 0) from = 0;
    // Keeps the search pointer inside the buffer. A start equal to the length is allowed and
    // points at the terminator.
    if (from > length_) return -1;
    if (!needle) throwNullPointerException();
    const char16_t* found = findWideString(text_ + from, needle);
    // The position counts from the start of the text, not from the start of the search.
    return found ? static_cast<int>(found - text_) : -1;
}

int DString::indexOf(const DStringPtr& needle, int from) const {
    if (from < 0) from = 0;
    if (from > length_) return -1;
    return indexOf(needle.get()->text_, from);
}

int DString::lastIndexOf(char16_t unit) const {
    for (int i = length_ - 1; i >= 0; --i)
        if (text_[i] == unit) return i;
    return -1;
}

DStringPtr DString::substring(int begin) const { return substring(begin, length_); }

DStringPtr DString::substring(int begin, int end) const {
    // Equal bounds are valid and give an empty string; the end is exclusive, so (1, 3) of "hello"
    // is "el".
    if (begin < 0 || end > length_ || begin > end) throwException(DStringIndexOutOfBoundsException);
    return fromUnits(text_ + begin, end - begin);
}

DStringPtr DString::trim() const {
    // Every unit up to U+0020 counts as blank, control characters included. In an all-blank text
    // the first loop reaches the end, the second does nothing, and the result is empty.
    int begin = 0, end = length_;
    while (begin < end && text_[begin] <= u' ') ++begin;
    while (end > begin && text_[end - 1] <= u' ') --end;
    if (begin == 0 && end == length_) return toString();
    return fromUnits(text_ + begin, end - begin);
}

DStringPtr DString::toLowerCase() const {
    // Mapping goes unit by unit, so the result always has the length of the source.
    DString* s = make(length_);
    for (int i = 0; i < length_; ++i) s->text_[i] = toLowerUnit(text_[i]);
    return DStringPtr(s);
}

DStringPtr DString::toUpperCase() const {
    DString* s = make(length_);
    for (int i = 0; i < length_; ++i) s->text_[i] = toUpperUnit(text_[i]);
    return DStringPtr(s);
}

DStringPtr DString::replace(char16_t from, char16_t to) const {
    if (length_ == 0) return toString();
    DString* s = make(length_);
    for (int i = 0; i < length_; ++i) s->text_[i] = text_[i] == from ? to : text_[i];
    return DStringPtr(s);
}

DStringPtr DString::replace(const DStringPtr& target, const DStringPtr& replacement) const {
    const DString* t = target.get();
    int found = t->length_ ? indexOf(target, 0) : -1;
    if (found < 0) return toString();
    DPtr<DStringBuffer> buffer(new DStringBuffer(length_));
    int position = 0;
    // Copies the stretch before each hit, then the replacement, and searches on behind the hit, so
    // inserted text is never searched. "banana" with "an" replaced by "o" has hits at 1 and 3 and
    // becomes "booa".
    while (found >= 0) {
        buffer->append(text_ + position, found - position);
        buffer->append(replacement);
        position = found + t->length_;
        found = position < length_ ? indexOf(target, position) : -1;
    }
    buffer->append(text_ + position, length_ - position);
    return buffer->toString();
}

// Takes explicit lengths, so neither part needs a terminator and 0 units inside them are kept.
DStringPtr DString::join(const char16_t* a, int na, const char16_t* b, int nb) {
    DString* s = make(na + nb);
    std::memcpy(s->text_, a, sizeof(char16_t) * static_cast<size_t>(na));
    std::memcpy(s->text_ + na, b, sizeof(char16_t) * static_cast<size_t>(nb));
    return DStringPtr(s);
}

// A null operand reads "null".
#define QMT_TEXT_OF(s) ((s) ? (s)->text_ : kNull), ((s) ? (s)->length_ : kNullLength)

// Each macro use expands to two arguments, the units and their count.
DStringPtr DString::concat(const DString* a, const DString* b) { return join(QMT_TEXT_OF(a), QMT_TEXT_OF(b)); }

DStringPtr DString::concat(const DString* a, const char16_t* b) {
    const char16_t* bt = b ? b : kNull;
    return join(QMT_TEXT_OF(a), bt, wideStringLength(bt));
}

DStringPtr DString::concat(const char16_t* a, const DString* b) {
    const char16_t* at = a ? a : kNull;
    return join(at, wideStringLength(at), QMT_TEXT_OF(b));
}

DStringPtr DString::concat(const char16_t* a, const char16_t* b) {
    const char16_t* at = a ? a : kNull;
    const char16_t* bt = b ? b : kNull;
    return join(at, wideStringLength(at), bt, wideStringLength(bt));
}

DStringPtr DString::concat(const DString* a, int number) {
    char16_t digits[32];
    // The digits sit at the end of the buffer: for -7, first is 30 and two units are joined.
    int first = DLong::getChars(number, digits);
    return join(QMT_TEXT_OF(a), digits + first, 32 - first);
}

#undef QMT_TEXT_OF

// Copies the units, so the source may be part of another string's buffer and needs no terminator.
DStringPtr DString::fromUnits(const char16_t* units, int count) {
    DString* s = make(count);
    std::memcpy(s->text_, units, sizeof(char16_t) * static_cast<size_t>(count));
    return DStringPtr(s);
}

DbyteArrayPtr DString::getBytes(bool terminate) const {
    DbyteArrayPtr bytes(new DbyteArray(length_ + (terminate ? 1 : 0)));
    signed char* out = bytes.raw()->data();
    // Units above 0xFF lose their high byte: U+20AC becomes 0xAC.
    for (int i = 0; i < length_; ++i) out[i] = static_cast<signed char>(text_[i]);
    return bytes;
}

DbyteArrayPtr DString::getBytesUTF8(bool terminate) const {
    int n = 0;
    // Measures first so that the array has the exact size. Both passes use modifiedUtf8Length and
    // so cannot disagree about a unit's length.
    for (int i = 0; i < length_; ++i) n += modifiedUtf8Length(text_[i]);
    DbyteArrayPtr bytes(new DbyteArray(n + (terminate ? 1 : 0)));
    auto* out = reinterpret_cast<unsigned char*>(bytes.raw()->data());
    for (int i = 0; i < length_; ++i) {
        unsigned u = text_[i];
        switch (modifiedUtf8Length(text_[i])) {
        case 1:
            *out++ = static_cast<unsigned char>(u);
            break;
        case 2:
            *out++ = static_cast<unsigned char>(0xC0 | ((u >> 6) & 0x1F));
            *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            break;
        // Surrogates come here one at a time, so a pair takes six bytes rather than the four of
        // standard UTF-8.
        default:
            *out++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *out++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    return bytes;
}

DStringPtr DString::fromUTF8(const char* bytes, int count) {
    if (!bytes) throwNullPointerException();
    auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (count < 0) count = 0;
    // The ASCII start (most texts are nothing else), found eight bytes at a time, is one unit
    // a byte and is copied. No byte gives more than one unit: the rest is decoded once, into
    // room for as many units as bytes, and copied to its length when it came out shorter.
    DStringPtr decoded(make(count));
    char16_t* units = decoded.raw()->text_;
    int ascii = 0;
    for (uint64_t word; ascii + 8 <= count; ascii += 8) {
        // Copying into the word avoids any alignment requirement on the input.
        std::memcpy(&word, b + ascii, sizeof word);
        // The mask picks the top bit of all eight bytes, so the test works in either byte order.
        if (word & 0x8080808080808080u) break;
        const unsigned char* from = b + ascii;
        char16_t* to = units + ascii;
        to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = from[3];
        to[4] = from[4], to[5] = from[5], to[6] = from[6], to[7] = from[7];
    }
    // Finishes the last few bytes, or the ASCII bytes ahead of the one that stopped the word loop.
    for (; ascii < count && b[ascii] < 0x80; ++ascii) units[ascii] = b[ascii];
    if (ascii == count) return decoded;
    const int rest = decodeUtf8(b + ascii, count - ascii, units + ascii);
    if (rest < 0) throwException(DUTFDataFormatException);
    if (ascii + rest == count) return decoded;
    // For the bytes 6E C3 A9, ascii is 1 and rest is 1, so two units are copied out of room for
    // three. The length cannot simply be lowered in place, because it also decides which pool
    // takes the buffer back.
    return fromUnits(units, ascii + rest);
}

DStringPtr DString::fromUTF8(const char* text) {
    if (!text) return nullptr;
    return fromUTF8(text, static_cast<int>(std::strlen(text)));
}

DStringPtr DString::fromUTF8(const DbyteArrayPtr& bytes) {
    const DbyteArray* array = bytes.get();
    static const char kEmpty = 0;
    // An array without storage gets the address of a static byte, because the overload called here
    // raises for a null pointer.
    return fromUTF8(array->data() ? reinterpret_cast<const char*>(array->data()) : &kEmpty, array->length());
}

DStringPtr DString::urlEncode(const DStringPtr& text, int encoding) {
    if (encoding == 0) return urlEncode(text->getBytesUTF8(false));
    if (encoding == 1) return urlEncode(text->getBytes(false));
    // Reached for an encoding other than 0 and 1. The call never returns, so no result is needed
    // after it.
    throwNullPointerException();
}

DStringPtr DString::urlEncode(const DbyteArrayPtr& bytes) {
    const DbyteArray* array = bytes.get();
    auto* b = reinterpret_cast<const unsigned char*>(array->data());
    int n = 0;
    // Sizes the result before writing, with three units for each escaped byte: "a b" needs 1 + 3 +
    // 1 = 5 for "a%20b".
    for (int i = 0; i < array->length(); ++i) n += isUnreserved(b[i]) ? 1 : 3;
    DString* s = make(n);
    char16_t* out = s->text_;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (int i = 0; i < array->length(); ++i) {
        if (isUnreserved(b[i])) {
            *out++ = b[i];
        } else {
            *out++ = u'%';
            *out++ = kHex[b[i] >> 4];
            *out++ = kHex[b[i] & 0xF];
        }
    }
    return DStringPtr(s);
}

// A null text raises in the DString constructor and does not make a null handle.
DStringPtr::DStringPtr(const char16_t* text) : DPtr<DString>(new DString(text)) {}

DStringPtr& DStringPtr::operator=(const char16_t* text) {
    // The new string is complete before the handle lets go of the old one, so text may point into
    // the string held now, and a null text leaves the handle unchanged.
    DPtr<DString>::operator=(new DString(text));
    return *this;
}

bool DStringPtr::equals(const char16_t* text) const {
    if (isNull() || !text) return isNull() && !text;
    return raw()->equals(text);
}

// A null handle is allowed on the left and reads as "null", because concat handles null operands.
DStringPtr DStringPtr::operator+(int number) const { return DString::concat(raw(), number); }
DStringPtr DStringPtr::operator+(const char16_t* text) const { return DString::concat(raw(), text); }
DStringPtr DStringPtr::operator+(const DStringPtr& other) const { return DString::concat(raw(), other.raw()); }

// Builds a new string and points this handle at it; other handles to the former string keep their
// text.
DStringPtr& DStringPtr::operator+=(const DStringPtr& other) {
    *this = DString::concat(raw(), other.raw());
    return *this;
}

DStringPtr operator+(const char16_t* text, const DStringPtr& s) { return DString::concat(text, s.raw()); }

}  // namespace qmt::lang
