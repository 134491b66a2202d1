/*
 * Checks how text becomes glyphs and how fonts are stored. Bytes are decoded to character codes,
 * prepared text turns codes into glyph indices through a character map, and the page quads come
 * from the glyph records. Maps and fonts go through Serialise to a byte string and back, and both
 * directions must name the same version because the layout depends on it; 0 behaves as the newest.
 * Tests of damaged data edit that byte string between the two. Copied fonts find their source by
 * name hash in the resource manager, which therefore has to exist before the read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/image/image.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_tt.h"
#include "tests/engine/gx/font/gx_font_fixture.h"

namespace zu::test {
namespace {

struct DecodeCase {
    const char* name;
    // A std::string with an explicit length, since 16-bit text contains zero bytes that would end
    // a C string.
    std::string bytes;
    int32_t encoding;
    std::vector<int32_t> codes;
};

class FontDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FontDecode, Characters) {
    const DecodeCase& c = GetParam();
    auto* text = reinterpret_cast<const uint8_t*>(c.bytes.data());
    std::vector<int32_t> got;
    int32_t at = 0;
    // The decoder moves the position on by itself, and a negative code ends the loop. Malformed
    // input gives that same negative code, so the characters before it are kept and those after it
    // are dropped.
    for (int32_t code; (code = ZuGxFontDecode(text, int32_t(c.bytes.size()), &at, c.encoding)) >= 0;)
        got.push_back(code);
    EXPECT_EQ(got, c.codes);
}

// Encoding 0 reads single bytes, -1 reads 16-bit units with the low byte first, so 42 30 is
// 0x3042, and 40 reads UTF-8. There E3 81 82 is also 0x3042: 3 << 12, plus 1 << 6, plus 2.
INSTANTIATE_TEST_SUITE_P(
    Table, FontDecode,
    ::testing::Values(DecodeCase{"SingleByte", "A\xE9", 0, {0x41, 0xE9}},
                      DecodeCase{"Sixteen", std::string("A\0\x42\x30", 4), -1, {0x41, 0x3042}},
                      DecodeCase{"SixteenOddByteEnds", std::string("A\0B", 3), -1, {0x41}},
                      DecodeCase{"Utf8", "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", 40, {0x61, 0xE9, 0x3042, 0x1F600}},
                      DecodeCase{"StrayContinuationEnds", "a\x80z", 40, {0x61}},
                      DecodeCase{"CutSequenceEnds", "a\xE3\x81", 40, {0x61}},
                      DecodeCase{"BadContinuationEnds", "a\xE3\x41\x42z", 40, {0x61}},
                      DecodeCase{"LeadBeforeTheEnd", "a\xF0", 40, {0x61}},
                      DecodeCase{"UnknownEncodingYieldsNothing", "abc", 7, {}}),
    [](const auto& info) { return std::string(info.param.name); });

using FontText = FontTest;

// Despite the name, these are the glyph indices of the prepared characters, to be compared with
// the result of Glyphs.
std::vector<uint32_t> Codes(const CZuGxFontPreparedData& d) {
    std::vector<uint32_t> out;
    for (const ZuGxFontChar& c : d.chars) out.push_back(c.glyph);
    return out;
}

std::vector<uint32_t> Glyphs(CZuGxFont* font, const char* text) {
    std::vector<uint32_t> out;
    // Each byte counts as one character, so the expected text must be plain ASCII.
    for (const char* p = text; *p; ++p) out.push_back(font->GetGlyphIndex(uint8_t(*p)));
    return out;
}

const char* Substitute(const char* name, int32_t length, void* context) {
    *static_cast<std::string*>(context) = std::string(name, size_t(length));
    // A literal stays valid after the callback returns.
    return "XY";
}

TEST_F(FontText, SubstitutionReplacesBraceNames) {
    std::string seen;
    ZuGxFontState& s = StateFor(font_.get(), 1000, 100);
    s.substitute = &Substitute;
    s.substituteContext = &seen;
    ZuGxFontPrepareText(data_.get(), "a{name}b{{c", -1);
    EXPECT_EQ(seen, "name");
    // The braced name gives way to XY, while a doubled brace comes out as one brace and never
    // reaches the callback.
    EXPECT_EQ(Codes(*data_), Glyphs(font_.get(), "aXYb{c"));
    // No closing brace before the end: the brace is an ordinary character.
    seen.clear();
    ZuGxFontPrepareText(data_.get(), "a{nam", 5);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(Codes(*data_), Glyphs(font_.get(), "a{nam"));
    // The closing brace past the given length does not count.
    ZuGxFontPrepareText(data_.get(), "a{n}", 3);
    EXPECT_EQ(Codes(*data_), Glyphs(font_.get(), "a{n"));
}

TEST_F(FontText, WithoutACallbackBracesAreCharacters) {
    StateFor(font_.get(), 1000, 100);
    ZuGxFontPrepareText(data_.get(), "{x}", -1);
    EXPECT_EQ(Codes(*data_), Glyphs(font_.get(), "{x}"));
}

TEST_F(FontText, Utf8NeedsTheFontFlag) {
    ZuGxFontState& s = StateFor(font_.get(), 1000, 100);
    ZuGxFontPrepareText(data_.get(), "\xE3\x81\x82", -1);
    // The three bytes are one UTF-8 character while the font's flag is set. Once the flag is
    // cleared, they count as three characters.
    EXPECT_EQ(data_->chars.Size(), 1u);
    font_->fontFlags = 0;
    ZuGxFontPrepareText(data_.get(), "\xE3\x81\x82", -1);
    EXPECT_EQ(data_->chars.Size(), 3u);
    s.encoding = kZuGxEncoding16;
    // The length is in bytes: four bytes make two 16-bit characters.
    ZuGxFontPrepareText(data_.get(), "A\0B\0", 4);
    EXPECT_EQ(Codes(*data_), Glyphs(font_.get(), "AB"));
}

TEST_F(FontText, MapEntriesPastTheGlyphsReadAsUnknown) {
    auto* map = new CZuGxFontCharMap();
    map->Add('a', 0);
    map->Add('b', 500);  // past the glyph records
    // The font's present map is freed by hand before its pointer is replaced.
    delete font_->charMap;
    font_->charMap = map;
    uint32_t count = font_->GlyphCount();
    font_->defaultGlyph = 3;
    EXPECT_EQ(font_->GetGlyphIndex('a'), 0);
    EXPECT_EQ(font_->GetGlyphIndex('b'), 3);
    EXPECT_EQ(font_->GetGlyphIndex('c'), 3);
    // A default glyph that itself lies past the records cannot be used, so the lookup falls back
    // to the blank glyph.
    font_->defaultGlyph = uint16_t(count + 7);
    EXPECT_EQ(font_->GetGlyphIndex('b'), uint16_t(font_->blankGlyph));
}

// Maps and fonts written and read back through the stored form.
class FontStored : public FontTest {
protected:
    template <typename T>
    std::string Write(T* object, uint32_t version) {
        BeginWrite(version);
        object->Serialise();
        return EndWrite();
    }
    template <typename T>
    bool Read(T* object, const std::string& bytes, uint32_t version) {
        BeginRead(bytes, version);
        object->Serialise();
        // The result is taken before the stream is closed.
        bool ok = !ZuSerialiseFailed();
        ZuSerialiseClose();
        return ok;
    }
};

TEST_F(FontStored, CharMapRoundTrip) {
    CZuGxFontCharMap map;
    map.Add('A', 7);
    map.Add(0xFF, 9);
    std::string bytes = Write(&map, 0);
    // Page count, one group mask, one page mask of 8 words, two glyphs.
    EXPECT_EQ(bytes.size(), 4u + 4u + 32u + 4u);
    CZuGxFontCharMap back;
    ASSERT_TRUE(Read(&back, bytes, 0));
    EXPECT_EQ(back.Lookup('A'), 7);
    EXPECT_EQ(back.Lookup(0xFF), 9);
    EXPECT_EQ(back.Lookup('B'), kZuGxFontNoGlyph);
    // 0x141 has the same low byte as 'A' but belongs to page 1, which is not stored, so it must
    // not find the glyph of 'A'.
    EXPECT_EQ(back.Lookup(0x141), kZuGxFontNoGlyph);
    std::unique_ptr<CZuGxFontCharMapBase> copy(back.Clone());
    EXPECT_EQ(copy->Lookup('A'), 7);
}

TEST_F(FontStored, RangeMapRoundTripAndLookups) {
    CZuGxFontRangeMap map;
    map.Add('0', 200);
    for (uint32_t c = 'a'; c <= 'z'; ++c) map.Add(c, uint16_t(c - 'a'));
    for (uint32_t c = 0x3041; c <= 0x3050; ++c) map.Add(c, uint16_t(100 + c - 0x3041));
    // A character that continues both the codes and the glyphs of the last range extends it: '0'
    // alone, then a to z, then 0x3041 to 0x3050.
    ASSERT_EQ(map.Ranges().Size(), 3u);
    std::string bytes = Write(&map, 0);
    EXPECT_EQ(bytes.size(), 4u + 3u * 8u);
    CZuGxFontRangeMap back;
    ASSERT_TRUE(Read(&back, bytes, 0));
    // Forwards, backwards and back again from wherever the last lookup stopped.
    EXPECT_EQ(back.Lookup('0'), 200);
    // The glyph is the range's first glyph plus the distance into the range: 0x3045 - 0x3041 = 4,
    // so 100 + 4.
    EXPECT_EQ(back.Lookup(0x3045), 104);
    EXPECT_EQ(back.Lookup('c'), 2);
    EXPECT_EQ(back.Lookup(0x3050), 115);
    EXPECT_EQ(back.Lookup('1'), kZuGxFontNoGlyph);
    EXPECT_EQ(back.Lookup(0x3051), kZuGxFontNoGlyph);
    EXPECT_FALSE(back.Contains('A'));
}

TEST_F(FontStored, LinearMapKnowsItsMissingCharacters) {
    CZuGxFontLinearMap map;
    map.Add(' ', 0);
    map.Add('x', 1);
    map.Add(0x4E00, kZuGxFontNoGlyph);
    EXPECT_EQ(map.Lookup('x'), 1);
    // A character known to be missing reads as 0, while one never added reads as kZuGxFontNoGlyph.
    EXPECT_EQ(map.Lookup(0x4E00), 0);
    EXPECT_EQ(map.Lookup('y'), kZuGxFontNoGlyph);
    EXPECT_TRUE(map.Contains('y'));
    // A character's first place in the known list counts, before and after it was missing,
    // below 256 and above.
    for (uint32_t c : {uint32_t('z'), uint32_t(0x3042)}) {
        map.Add(c, kZuGxFontNoGlyph);
        EXPECT_EQ(map.Lookup(c), 0) << c;
        map.Add(c, 7);
        map.Add(c, 9);
        map.Add(c, kZuGxFontNoGlyph);
        // The map answers with the place in its list, not with the glyph passed in. Space and x
        // take places 0 and 1, the two additions of z take 2 and 3, and 0x3042 then starts at 4.
        EXPECT_EQ(map.Lookup(c), c == 'z' ? 2 : 4) << c;
    }
    map.Add(' ', 5);
    EXPECT_EQ(map.Lookup(' '), 0);
    EXPECT_EQ(map.Clone(), nullptr);
    EXPECT_EQ(Write(&map, 0).size(), 0u);
}

TEST_F(FontStored, OverlongMapCountsFailTheLoad) {
    CZuGxFontCharMap pages;
    // The count reads 0x7FFFFFFF with no data after it; the range map below claims 16 ranges and
    // has two bytes left.
    EXPECT_FALSE(Read(&pages, std::string("\xff\xff\xff\x7f", 4), 0));
    CZuGxFontRangeMap ranges;
    EXPECT_FALSE(Read(&ranges, std::string("\x10\x00\x00\x00\x01\x00", 6), 0));
}

class FontVersions : public FontStored, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FontVersions, PagelessFontRoundTrip) {
    font_->charSpacing = 2;
    font_->lineSpacing = 3;
    font_->glyphs[5].flags = 1;
    font_->kerning.PushBack({5, 6, -2});
    uint32_t version = GetParam();
    if (version != 0 && version < 0x30405) {  // older data has only the paged map
        auto* paged = new CZuGxFontCharMap();
        // The same characters and glyphs move to the paged form, so the lookup of 'q' at the end
        // holds for old versions too.
        for (uint32_t c = 32; c < 127; ++c) paged->Add(c, font_->charMap->Lookup(c));
        delete font_->charMap;
        font_->charMap = paged;
    }
    std::string bytes = Write(font_.get(), version);
    CZuGxFont back;
    ASSERT_TRUE(Read(&back, bytes, version));
    EXPECT_EQ(back.lineHeight, font_->lineHeight);
    EXPECT_EQ(back.descent, font_->descent);
    EXPECT_EQ(back.fontFlags, font_->fontFlags);
    EXPECT_EQ(back.charSpacing, version >= 0x30101 || version == 0 ? 2 : 0);
    // Line spacing and kerning are stored from 0x30405 on. Version 0x30201 loses them, and they
    // must read back as 0 instead of making the load fail.
    bool v4 = version == 0 || version >= 0x30405;
    EXPECT_EQ(back.lineSpacing, v4 ? 3 : 0);
    ASSERT_EQ(back.GlyphCount(), font_->GlyphCount());
    EXPECT_EQ(back.blankGlyph, font_->blankGlyph);
    EXPECT_EQ(back.glyphs[5].a, font_->glyphs[5].a);
    EXPECT_EQ(back.GetGlyphIndex('q'), font_->GetGlyphIndex('q'));
    EXPECT_EQ(back.GetKerning(5, 6), v4 ? -2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FontVersions, ::testing::Values(0u, 0x30201u, 0x30405u, 0x30503u, 0x30604u));

TEST_F(FontStored, GlyphCountBeyondTheIndicesFailsTheLoad) {
    std::string bytes = Write(font_.get(), 0);
    // The glyph count follows the map; make it larger than any u16 index.
    uint32_t count = font_->GlyphCount() - 1;
    std::string stored(reinterpret_cast<const char*>(&count), 4);
    // The search runs from the end, because the same four bytes could also occur earlier in the
    // stream.
    size_t at = bytes.rfind(stored);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, std::string("\x00\x00\x01\x00", 4));
    CZuGxFont back;
    EXPECT_FALSE(Read(&back, bytes, 0));
}

TEST_F(FontStored, CountsPastTheEndOfTheStreamFailBeforeAllocating) {
    std::string bytes = Write(font_.get(), 0);
    uint32_t count = font_->GlyphCount() - 1;
    size_t at = bytes.rfind(std::string(reinterpret_cast<const char*>(&count), 4));
    ASSERT_NE(at, std::string::npos);
    // 60000 still fits a 16-bit index, so only the comparison with the bytes left can refuse it.
    bytes.replace(at, 4, std::string("\x60\xea\x00\x00", 4));  // 60000 glyphs, a few bytes left
    CZuGxFont back;
    EXPECT_FALSE(Read(&back, bytes, 0));
    // A capacity of 0 shows that the load failed before the array was given any memory.
    EXPECT_EQ(back.glyphs.Capacity(), 0u);

    CZuGxFontRangeMap ranges;
    // The count is 0x100000, which at 8 bytes a range needs 8 MiB, but the 16 bytes that follow
    // hold only two ranges.
    EXPECT_FALSE(Read(&ranges, std::string("\x00\x00\x10\x00", 4) + std::string(16, '\0'), 0));
    EXPECT_EQ(ranges.Ranges().Capacity(), 0u);

    // A font file's data size larger than the rest of the stream.
    CZuGxFontTTFont tt;
    std::string file = std::string(4, '\0') + std::string("\x00\x01\x00\x00\x10\x00", 6) + "abcd";
    EXPECT_FALSE(Read(&tt, file, 0));
    EXPECT_EQ(tt.data, nullptr);
}

TEST_F(FontStored, GlyphStoreFontRoundTrip) {
    auto* cache = new CZuGxFontGlyphCache(font_.get());
    cache->capacity = 4;
    cache->cellWidth = 8;
    cache->glyphColour = 0x8421;
    cache->store = new ZuGxFontGlyphStore();
    // One word per row and two rows, so exactly two words have to follow.
    cache->store->wordsPerRow = 1;
    cache->store->rows = 2;
    cache->store->words.PushBack(0x12345678);
    cache->store->words.PushBack(0x9abcdef0);
    font_->glyphCache = cache;
    std::string bytes = Write(font_.get(), 0);
    CZuGxFont back;
    ASSERT_TRUE(Read(&back, bytes, 0));
    ASSERT_NE(back.glyphCache, nullptr);
    ASSERT_NE(back.glyphCache->store, nullptr);
    EXPECT_EQ(back.glyphCache->store->words[1], 0x9abcdef0u);
    EXPECT_EQ(back.glyphCache->glyphColour, 0x8421);
    EXPECT_EQ(back.glyphCache->format, PALETTE4_ABGR_4444);
    EXPECT_EQ(back.cacheTexture, back.glyphCache->texture);
    EXPECT_EQ(back.GetMaterial(0), back.glyphCache->material);
    // A store larger than its data fails before anything is allocated for it.
    size_t at = bytes.find(std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, std::string("\xff\xff\x00\x00\xff\xff\x00\x00", 8));
    CZuGxFont bad;
    EXPECT_FALSE(Read(&bad, bytes, 0));
}

// A 4 x 4 page of texels all `fill`, palette entry i = (200, 100, 50 + i, 255), texels kept.
CZuTexture* PalettePage(uint8_t fill) {
    auto* t = new CZuTexture();
    CZuImage im;
    EXPECT_TRUE(im.SetSize(PALETTE4_RGBA_8888, 4, 4));
    im.SetBuffers(nullptr, 0, nullptr);
    std::memset(im.texels, fill, im.GetDataSize());
    for (uint32_t i = 0; i < 16; ++i) im.SetPaletteValue(i, im.PackColour(200, 100, 50 + i, 255));
    t->CopyFromImage(im);
    // The texture is made modifiable before the upload, because the tests read its texels
    // afterwards.
    t->SetModifiable(true);
    t->Upload();
    return t;
}

// A source font "src" with one page, held by a resource group.
class FontCopies : public FontStored {
protected:
    void TearDown() override {
        // A test may end before Source has created the manager. When there is one, it is shut down
        // while graphics are still running, since its font holds a texture and a material.
        if (ZuResManager()) ZuResManagerTerminate();
        FontStored::TearDown();
    }
    CZuGxFont* Source() {
        ZuResManagerInit();
        // The stored forms here are read from the drives as they stand.
        ZuFileSetSearchFolders(nullptr);
        ZuFileSetWriteFolder(nullptr);
        auto* group = new CZuResGroup();
        ZuResManager()->AddGroup(group);
        // The unique pointer lets go because the font is handed to the resource group below.
        CZuGxFont* src = MakeFixedFont().release();
        // The name comes before AddRes, as copies look the font up by the hash of its name.
        src->SetName("src");
        CZuTexture* page = PalettePage(0x21);
        auto* m = new CZuMaterial();
        ZuGxFontSetupPageMaterial(m, page, true);
        src->pages.PushBack({page, m, uint16_t(src->GlyphCount()), 4096});
        group->AddRes("CZuGxFont", src);
        return src;
    }
};

TEST_F(FontCopies, TintedCopyMultipliesThePaletteAndSharesTheGlyphs) {
    StartSoftware();
    CZuGxFont* src = Source();
    CZuGxFont writer;
    // With a source hash set, the writer needs no glyphs or pages of its own: the reader takes
    // them from the font of that name.
    writer.copySource = src->NameHash();
    const uint8_t tint[4] = {0x80, 0xFF, 0x00, 0xFF};  // alpha, blue, green, red
    std::memcpy(writer.tint, tint, 4);
    std::string bytes = Write(&writer, 0);
    CZuGxFont copy;
    ASSERT_TRUE(Read(&copy, bytes, 0));
    ASSERT_EQ(copy.pages.Size(), 1u);
    CZuTexture* t = copy.pages[0].texture;
    ASSERT_NE(t, src->pages[0].texture);
    EXPECT_TRUE(t->IsUploaded());
    const ZuFormatRow& row = ZuImageFormatRow(t->image.format);
    for (uint32_t i = 0; i < 16; ++i) {
        // Each channel is multiplied by its tint and shifted down 8 bits, so even 0xFF takes a
        // little off: 200 * 255 >> 8 is 199. Alpha 255 with tint 0x80 gives 127.
        uint32_t c[4];
        CZuImage::UnpackColour(t->image.GetPaletteValue(i), row, c);
        EXPECT_EQ(c[0], 200u * 255 >> 8) << i;
        EXPECT_EQ(c[1], 0u) << i;
        EXPECT_EQ(c[2], (50u + i) * 255 >> 8) << i;
        EXPECT_EQ(c[3], 255u * 0x80 >> 8) << i;
    }
    ASSERT_NE(t->image.texels, nullptr);
    // Only the palette is tinted; the texel indices are copied as they are.
    EXPECT_EQ(static_cast<uint8_t*>(t->image.texels)[0], 0x21);
    EXPECT_EQ(copy.pages[0].material->textures[0], t);
    EXPECT_NE(copy.pages[0].material, src->pages[0].material);
    // The same address, not just equal contents: the copy uses the source's glyph array.
    EXPECT_EQ(copy.glyphs.Data(), src->glyphs.Data());
    EXPECT_EQ(copy.lineHeight, src->lineHeight);
    EXPECT_EQ(copy.blankGlyph, src->blankGlyph);
    EXPECT_EQ(copy.GetGlyphIndex('q'), src->GetGlyphIndex('q'));

    // White: the source page itself, one use more while the copy lives.
    std::memset(writer.tint, 0xFF, 4);
    bytes = Write(&writer, 0);
    {
        CZuGxFont white;
        ASSERT_TRUE(Read(&white, bytes, 0));
        EXPECT_EQ(white.pages[0].texture, src->pages[0].texture);
        // The count covers users beyond the first, so 1 means that the source and the copy both
        // hold the page. It is back to 0 after the inner block has destroyed the copy.
        EXPECT_EQ(src->pages[0].texture->refCount, 1);
    }
    EXPECT_EQ(src->pages[0].texture->refCount, 0);
}

TEST_F(FontCopies, CopyOfAnUnknownFontIsEmpty) {
    StartSoftware();
    // The manager and a font of another name are present, so the lookup runs and fails on the name
    // alone.
    Source();
    CZuGxFont writer;
    writer.copySource = ZuStringHash("nobody");
    CZuGxFont copy;
    // The read itself succeeds; the missing source shows only as a reported error and an empty
    // font.
    ASSERT_TRUE(Read(&copy, Write(&writer, 0), 0));
    EXPECT_EQ(copy.pages.Size(), 0u);
    EXPECT_EQ(copy.GlyphCount(), 0u);
    EXPECT_TRUE(ErrorSeen("no source font"));
}

TEST_F(FontCopies, OldDataTakesSharedPageTexelsFromTheNamedFont) {
    StartHardware();  // shared texels are filled in for GL
    CZuGxFont* src = Source();
    auto* paged = new CZuGxFontCharMap();
    // The data is written as version 0x30404, just below 0x30405, so the font needs the paged map.
    for (uint32_t c = 32; c < 127; ++c) paged->Add(c, font_->charMap->Lookup(c));
    delete font_->charMap;
    font_->charMap = paged;
    auto* page = new CZuTexture();
    page->image.SetSize(PALETTE4_RGBA_8888, 4, 4);
    page->image.SetBuffers(nullptr, 0, nullptr);
    page->flags |= kTexShared | kTexModifiable;
    // The page names the source font by hash, and its own texels are never filled in. The 0x21
    // found after the load can therefore only come from the source's page.
    page->sharedHash = src->NameHash();
    auto* m = new CZuMaterial();
    font_->pages.PushBack({page, m, uint16_t(font_->GlyphCount()), 4096});
    std::string bytes = Write(font_.get(), 0x30404);
    CZuGxFont back;
    ASSERT_TRUE(Read(&back, bytes, 0x30404));
    ASSERT_EQ(back.pages.Size(), 1u);
    CZuTexture* t = back.pages[0].texture;
    ASSERT_NE(t->image.texels, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(t->image.texels)[0], 0x21);
    EXPECT_EQ(t->LookUpShared(), nullptr);  // the font loader's lookup ends with the load
}

TEST_F(FontText, CharQuadsOfAPage) {
    StartSoftware();
    font_->pages.PushBack({nullptr, nullptr, uint16_t(font_->GlyphCount()), 512});
    // Glyphs keep their advance and flags but share one cell: 100 wide, with its corner at 200,
    // 300.
    for (ZuGxFontGlyph& g : font_->glyphs) g = {g.advance, g.flags, 100, 200, 300};
    StateFor(font_.get(), 1000, 100);
    ZuGxFontPrepareText(data_.get(), "ab", -1);
    int16_t* uv = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_EQ(ZuGxFontGetCharQuads(data_.get(), -1, 0, &uv, &indices), 2);
    EXPECT_EQ(indices[1], 1);
    // Four corners as u, v pairs: u runs from 200 to 200 + 100, v from 300 to 300 + 512, the
    // page's cell height. Corners go down the left side, then up the right.
    const int16_t quad[8] = {200, 300, 200, 812, 300, 812, 300, 300};
    // Eight values belong to each character, so the second one starts at 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(uv[8 + i], quad[i]) << i;
    EXPECT_EQ(ZuGxFontGetCharQuads(data_.get(), -1, 1, &uv, &indices), 0);
}

}  // namespace
}  // namespace zu::test
