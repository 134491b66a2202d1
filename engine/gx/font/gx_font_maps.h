// Character code -> glyph index maps of the bitmap and TrueType fonts, with their stored forms.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/objects/zu_array.h"

namespace zu {

// While reading: whether count stored items of at least itemBytes each fit in what is left of
// the stream; when they do not, the stream is marked failed.
bool ZuGxFontStoredFits(uint64_t count, uint64_t itemBytes);

constexpr uint16_t kZuGxFontNoGlyph = 0xFFFF;

class CZuGxFontCharMapBase {
public:
    virtual ~CZuGxFontCharMapBase() = default;
    virtual void Add(uint32_t character, uint16_t glyph) = 0;
    virtual bool Contains(uint32_t character) = 0;
    virtual uint16_t Lookup(uint32_t character) = 0;
    virtual void Serialise() = 0;
    virtual int32_t GetType() const = 0;
    virtual void Reserved() {}
    virtual CZuGxFontCharMapBase* Clone() const = 0;
};

// Pages of 256 entries, page = character >> 8.
class CZuGxFontCharMap : public CZuGxFontCharMapBase {
public:
    ~CZuGxFontCharMap() override;
    void Add(uint32_t character, uint16_t glyph) override;
    bool Contains(uint32_t character) override;
    uint16_t Lookup(uint32_t character) override;
    void Serialise() override;
    int32_t GetType() const override { return 0; }
    CZuGxFontCharMapBase* Clone() const override;

private:
    void FreePages();
    CZuArray<uint16_t*> pages_;
};

struct ZuGxFontRange {
    uint16_t firstGlyph, count;
    uint32_t firstChar;
};

class CZuGxFontRangeMap : public CZuGxFontCharMapBase {
public:
    void Add(uint32_t character, uint16_t glyph) override;
    bool Contains(uint32_t character) override { return Lookup(character) != kZuGxFontNoGlyph; }
    uint16_t Lookup(uint32_t character) override;
    void Serialise() override;
    int32_t GetType() const override { return 1; }
    CZuGxFontCharMapBase* Clone() const override;
    const CZuArray<ZuGxFontRange>& Ranges() const { return ranges_; }

private:
    bool InRange(uint32_t i, uint32_t character) const;
    CZuArray<ZuGxFontRange> ranges_;
    uint32_t current_ = 0;
};

// Known characters (glyph = position) and characters known to be missing; filled at run time
// by TrueType fonts, so it has no stored form.
class CZuGxFontLinearMap : public CZuGxFontCharMapBase {
public:
    CZuGxFontLinearMap();
    void Add(uint32_t character, uint16_t glyph) override;
    bool Contains(uint32_t) override { return true; }
    uint16_t Lookup(uint32_t character) override;
    void Serialise() override {}
    int32_t GetType() const override { return 2; }
    CZuGxFontCharMapBase* Clone() const override { return nullptr; }

private:
    // What Lookup would find in the two lists, kept as they grow: the position of a
    // character's first entry in the known list, kInMissing, or nothing (-1).
    static constexpr int32_t kInMissing = -2;
    int32_t& IndexOf(uint32_t character);
    CZuArray<uint32_t> known_, missing_;
    int32_t lowIndex_[256];  // characters below 256
    std::unordered_map<uint32_t, int32_t> highIndex_;
};

// A map of the given stored type, or null for an unknown one.
CZuGxFontCharMapBase* ZuGxFontCreateCharMap(int32_t type);

}  // namespace zu
