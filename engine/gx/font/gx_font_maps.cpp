/*
 * Turns character codes into glyph indices in three ways: tables of 256 entries, runs of
 * consecutive codes and glyphs, and a list where a character's position is its glyph. The first
 * two are stored by routines that serve both reading and writing, so the order of their calls is
 * the stored format. Reading drops the old contents, and a failure part way leaves what was read
 * so far, with the stream marked failed. The value 0xFFFF means no glyph throughout, so it can't
 * serve as a real index.
 */
#include "engine/gx/font/gx_font_maps.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/serial/serialise.h"

namespace zu {

namespace {
constexpr uint32_t kPageSize = 256;
// Character codes are at most 21 bits, so no stored map can name more pages.
constexpr uint32_t kMaxMapPages = 0x200000 >> 8;
constexpr uint32_t kMaxRanges = 0x200000;

// Filling with 0xFF bytes makes every 16-bit entry 0xFFFF, that is kZuGxFontNoGlyph. The caller
// owns the page and frees it with delete[].
uint16_t* NewPage() {
    auto* page = new uint16_t[kPageSize];
    std::memset(page, 0xFF, kPageSize * sizeof(uint16_t));
    return page;
}
}  // namespace

// Divides instead of multiplying, so a huge stored count can't overflow: with 20 bytes left and 8
// per item, 20 / 8 = 2, and a count of 3 is refused. Writing always passes.
bool ZuGxFontStoredFits(uint64_t count, uint64_t itemBytes) {
    if (!ZuSerialiseIsReading()) return true;
    int64_t left = ZuSerialiseBytesLeft();
    if (left >= 0 && (itemBytes == 0 || count <= uint64_t(left) / itemBytes)) return true;
    ZuSerialiseSetFailed();
    return false;
}

CZuGxFontCharMap::~CZuGxFontCharMap() { FreePages(); }

void CZuGxFontCharMap::FreePages() {
    for (uint16_t* page : pages_) delete[] page;
    pages_.Clear();
}

void CZuGxFontCharMap::Add(uint32_t character, uint16_t glyph) {
    // Only page 0 is ever filled this way (single-byte fonts).
    if (pages_.Size() == 0) pages_.PushBack(nullptr);
    if (!pages_[0]) pages_[0] = NewPage();
    pages_[0][character & 0xFF] = glyph;
}

// Code 0x3042 is entry 0x42 of page 0x30. A page may be null, which means that none of its 256
// characters has a glyph.
uint16_t CZuGxFontCharMap::Lookup(uint32_t character) {
    uint32_t page = character >> 8;
    if (page >= pages_.Size() || !pages_[page]) return kZuGxFontNoGlyph;
    return pages_[page][character & 0xFF];
}

bool CZuGxFontCharMap::Contains(uint32_t character) { return Lookup(character) != kZuGxFontNoGlyph; }

CZuGxFontCharMapBase* CZuGxFontCharMap::Clone() const {
    auto* copy = new CZuGxFontCharMap();
    for (uint16_t* page : pages_) {
        uint16_t* p = nullptr;
        if (page) {
            p = NewPage();
            std::memcpy(p, page, kPageSize * sizeof(uint16_t));
        }
        copy->pages_.PushBack(p);
    }
    return copy;
}

// Stored as the page count, then for every 32 pages a mask of those present, each present page
// following as a 256-bit mask and the glyphs of its set bits. Absent pages are not assigned on
// reading, so they rely on SetSize leaving new entries null.
void CZuGxFontCharMap::Serialise() {
    bool reading = ZuSerialiseIsReading();
    uint32_t count = pages_.Size();
    ZuSerialiseUInt32(&count);
    if (reading) {
        FreePages();
        // Every group of 32 pages stores at least its mask.
        if (ZuSerialiseFailed() || count > kMaxMapPages || !ZuGxFontStoredFits((uint64_t(count) + 31) / 32, 4)) {
            ZuSerialiseSetFailed();
            return;
        }
        pages_.SetSize(count);
    }
    for (uint32_t group = 0; group < count; group += 32) {
        uint32_t present = 0;
        for (uint32_t i = group; i < count && i < group + 32; ++i)
            if (pages_[i]) present |= 1u << (i - group);
        ZuSerialiseUInt32(&present);
        if (ZuSerialiseFailed()) return;
        for (uint32_t i = group; i < count && i < group + 32; ++i) {
            if (!(present & (1u << (i - group)))) continue;
            if (reading) pages_[i] = NewPage();
            uint16_t* page = pages_[i];
            // Bit c & 31 of word c >> 5 marks entry c, so 65 is bit 1 of word 2. On reading, the
            // fresh page gives an empty mask, which the stream then replaces.
            uint32_t mask[8] = {};
            for (uint32_t c = 0; c < kPageSize; ++c)
                if (page[c] != kZuGxFontNoGlyph) mask[c >> 5] |= 1u << (c & 31);
            ZuSerialiseUInt32(mask, 8);
            if (ZuSerialiseFailed()) return;
            for (uint32_t c = 0; c < kPageSize; ++c)
                if (mask[c >> 5] & (1u << (c & 31))) ZuSerialiseUInt16(&page[c]);
            if (ZuSerialiseFailed()) return;
        }
    }
}

bool CZuGxFontRangeMap::InRange(uint32_t i, uint32_t character) const {
    const ZuGxFontRange& r = ranges_[i];
    // The first test keeps the unsigned subtraction from wrapping, and comparing the difference
    // avoids a sum that could overflow.
    return character >= r.firstChar && character - r.firstChar < r.count;
}

// Grows the last range when both code and glyph follow on: glyph 10, count 3, first character 65
// takes (68, 13) and becomes count 4. Characters must come in ascending order, as Lookup's search
// relies on sorted ranges.
void CZuGxFontRangeMap::Add(uint32_t character, uint16_t glyph) {
    if (ranges_.Size() > 0) {
        ZuGxFontRange& last = ranges_[ranges_.Size() - 1];
        if (last.count < 0xFFFF && character == last.firstChar + last.count &&
            glyph == uint16_t(last.firstGlyph + last.count)) {
            ++last.count;
            return;
        }
    }
    ranges_.PushBack({glyph, 1, character});
}

// Tries the range of the last hit first, as neighbouring characters of a text often share one,
// then range 0, then walks up or down from the last hit. The walks stop early because ranges are
// sorted. A miss leaves current_ as it was.
uint16_t CZuGxFontRangeMap::Lookup(uint32_t character) {
    uint32_t n = ranges_.Size();
    if (n == 0) return kZuGxFontNoGlyph;
    if (current_ >= n) current_ = 0;
    uint32_t found = n;
    if (InRange(current_, character)) {
        found = current_;
    } else if (InRange(0, character)) {
        found = 0;
    } else if (character > ranges_[current_].firstChar) {
        for (uint32_t i = current_ + 1; i < n && ranges_[i].firstChar <= character; ++i)
            if (InRange(i, character)) found = i;
    } else {
        for (uint32_t i = current_; i-- > 0;) {
            if (InRange(i, character)) {
                found = i;
                break;
            }
            if (ranges_[i].firstChar + ranges_[i].count <= character) break;
        }
    }
    if (found == n) return kZuGxFontNoGlyph;
    current_ = found;
    return uint16_t(ranges_[found].firstGlyph + (character - ranges_[found].firstChar));
}

CZuGxFontCharMapBase* CZuGxFontRangeMap::Clone() const {
    auto* copy = new CZuGxFontRangeMap();
    copy->ranges_ = ranges_;
    return copy;
}

void CZuGxFontRangeMap::Serialise() {
    uint32_t count = ranges_.Size();
    ZuSerialiseUInt32(&count);
    if (ZuSerialiseIsReading()) {
        current_ = 0;
        ranges_.Clear();
        if (ZuSerialiseFailed() || count > kMaxRanges || !ZuGxFontStoredFits(count, 8)) {
            ZuSerialiseSetFailed();
            return;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        ZuGxFontRange r = ZuSerialiseIsReading() ? ZuGxFontRange{} : ranges_[i];
        ZuSerialiseUInt16(&r.firstGlyph);
        ZuSerialiseUInt16(&r.count);
        ZuSerialiseUInt32(&r.firstChar);
        if (ZuSerialiseFailed()) return;
        if (ZuSerialiseIsReading()) ranges_.PushBack(r);
    }
}

CZuGxFontLinearMap::CZuGxFontLinearMap() { std::fill(std::begin(lowIndex_), std::end(lowIndex_), -1); }

int32_t& CZuGxFontLinearMap::IndexOf(uint32_t character) {
    return character < 256 ? lowIndex_[character] : highIndex_.try_emplace(character, -1).first->second;
}

// The glyph is only compared with kZuGxFontNoGlyph; the position in known_ is what Lookup returns,
// so characters must be added in glyph order. A repeated character keeps its first position but
// still takes up a new one. A known entry replaces a missing mark, not the reverse.
void CZuGxFontLinearMap::Add(uint32_t character, uint16_t glyph) {
    int32_t& index = IndexOf(character);
    if (glyph == kZuGxFontNoGlyph) {
        if (missing_.PushBack(character) != uint32_t(-1) && index == -1) index = kInMissing;
    } else {
        const uint32_t at = known_.PushBack(character);
        if (at != uint32_t(-1) && index < 0) index = int32_t(at);
    }
}

uint16_t CZuGxFontLinearMap::Lookup(uint32_t character) {
    int32_t at = -1;
    if (character < 256) {
        at = lowIndex_[character];
    } else if (const auto found = highIndex_.find(character); found != highIndex_.end()) {
        at = found->second;
    }
    if (at >= 0) return uint16_t(at);
    // A character recorded as missing gives glyph 0, while one not yet added gives
    // kZuGxFontNoGlyph, so a caller can tell them apart.
    return at == kInMissing ? 0 : kZuGxFontNoGlyph;
}

// The numbers must match each class's GetType. The caller owns the new map.
CZuGxFontCharMapBase* ZuGxFontCreateCharMap(int32_t type) {
    switch (type) {
    case 0: return new CZuGxFontCharMap();
    case 1: return new CZuGxFontRangeMap();
    case 2: return new CZuGxFontLinearMap();
    default: return nullptr;
    }
}

}  // namespace zu
