// Fonts written by the font writer from DejaVu, loaded by the engine from a group binary:
// page glyphs are FreeType's, the three maps and the file versions load, glyph stores and
// embedded TrueType faces draw; the sample data set's fonts load too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/image/image.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_tt.h"
#include "tests/engine/gx/font/gx_font_fixture.h"
#include "tests/engine/gx/font/gx_font_freetype.h"
#include "tools/fontwrite/font_writer.h"

namespace zu::test {
namespace {

// These numbers go from the writer into the file and are read back with the engine's own
// constants, so a difference has to stop the build and not surface as a wrong format at load time.
static_assert(fontwrite::kPalette4Abgr1555 == PALETTE4_ABGR_1555 && fontwrite::kPalette4Abgr4444 == PALETTE4_ABGR_4444);
// The names differ for one pair: the writer's kTexKeepData is the engine's kTexModifiable bit.
static_assert(fontwrite::kTexNoMipmaps == kTexNoMipmaps && fontwrite::kTexKeepData == kTexModifiable &&
              fontwrite::kTexNoFiltering == kTexNoFiltering);

class FontWriter : public GxTest {
protected:
    // The software device comes up first, then the font library, then the resource manager.
    void SetUp() override {
        GxTest::SetUp();
        StartSoftware();
        ZuGxFontInit();
        ZuResManagerInit();
    }
    // Undoes SetUp in reverse, so the font library and the device are still there while the
    // resource manager shuts down.
    void TearDown() override {
        ZuResManagerTerminate();
        ZuGxFontTerminate();
        GxTest::TearDown();
    }
    // The text's group written as NAME.bin and loaded.
    CZuResGroup* Load(const std::string& name, const std::string& text) {
        // Text is parsed to a group, the group turned into bytes, and the file put where the
        // manager finds it by name. The checks are EXPECTs because GoogleTest's ASSERTs need a
        // void function; after a failure the function runs on, and callers check the result for
        // null.
        groupbin::Group g;
        std::string error;
        EXPECT_TRUE(fontwrite::ParseFontText(text, &g, &error)) << error;
        groupbin::Bytes bytes = groupbin::WriteGroup(g, &error);
        EXPECT_FALSE(bytes.empty()) << error;
        Put(base_ / "rom" / (name + ".bin"), std::string(bytes.begin(), bytes.end()));
        return ZuResManager()->LoadGroup(name.c_str(), false);
    }
    // Passes a null group on as a null font, so one check in the caller covers both a failed load
    // and a missing name. The cast relies on the class name asked for.
    static CZuGxFont* Font(CZuResGroup* g, const char* name) {
        return g ? static_cast<CZuGxFont*>(g->GetResNamed(name, "CZuGxFont", 0)) : nullptr;
    }
    // The faces line names a directory, which lets the fonts that follow give a bare file name.
    static std::string Source(const std::string& version, const std::string& fonts) {
        return "version " + version + "\ngroup fonts\nfaces /usr/share/fonts/truetype/dejavu\n" + fonts;
    }
};

// The 4-bit level of a page texel.
uint8_t Level(const CZuImage& im, int32_t x, int32_t y) {
    // Two texels share a byte, the even one in the low half: x = 5 is the high half of byte 2. The
    // pitch counts bytes, not texels.
    uint8_t byte = static_cast<const uint8_t*>(im.texels)[y * im.pitch + x / 2];
    return (x & 1) ? byte >> 4 : byte & 0x0F;
}

TEST_F(FontWriter, PageGlyphsAreFreeTypeBitmapsInFourBits) {
    CZuGxFont* font = Font(Load("fonts", Source("3.7.2", "font body DejaVuSans.ttf points 8 chars 32-126 keep\n")), "body");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->pages.Size(), 1u);
    const CZuImage& im = font->pages[0].texture->image;
    ASSERT_NE(im.texels, nullptr);
    EXPECT_EQ(im.format, PALETTE4_ABGR_4444);
    EXPECT_EQ(font->fontFlags, kZuGxFontUtf8);
    // 0x263A lies outside the characters written, 32 to 126, so it falls back to the glyph of '?'.
    EXPECT_EQ(font->GetGlyphIndex(0x263A), font->GetGlyphIndex('?'));  // the default glyph
    FreeTypeFace face(kDejaVu, 8);
    for (char c : std::string("Ag}")) {
        const ZuGxFontGlyph* g = font->Glyph(font->GetGlyphIndex(uint8_t(c)));
        ASSERT_NE(g, nullptr);
        // Glyph rectangles are in 4096ths of the page: on a page 256 wide, a width of 128 is 128 *
        // 256 / 4096 = 8 texels.
        int32_t w = g->a * im.width / 4096, x0 = g->b * im.width / 4096, y0 = g->c * im.height / 4096;
        ASSERT_GT(w, 0);
        std::vector<uint8_t> cell = face.Cell(uint8_t(c), w, font->lineHeight);
        // Counts the texels that are not empty, since a blank page would match a blank cell
        // without proving anything.
        int32_t lit = 0;
        for (int32_t y = 0; y < font->lineHeight; ++y)
            for (int32_t x = 0; x < w; ++x) {
                EXPECT_EQ(Level(im, x0 + x, y0 + y), cell[size_t(y * w + x)]) << c << " " << x << "," << y;
                lit += cell[size_t(y * w + x)] != 0;
            }
        EXPECT_GT(lit, 5) << c;
    }
}

struct MapCase {
    const char* version;
    const char* map;
};

class FontWriterMaps : public FontWriter, public ::testing::WithParamInterface<MapCase> {};

// Runs each pairing of file version and character map through the same checks. 0xE9 lies apart
// from the range 32 to 126, so the map has to cover two separate runs of characters.
TEST_P(FontWriterMaps, LoadAndLayOut) {
    const MapCase& m = GetParam();
    CZuGxFont* font = Font(Load("fonts", Source(m.version, std::string("font body DejaVuSans.ttf points 6 chars 32-126,0xE9 map ") +
                                                           m.map + "\n")),
                           "body");
    ASSERT_NE(font, nullptr);
    ASSERT_GT(font->pages.Size(), 0u);
    FreeTypeFace face(kDejaVu, 6);
    uint16_t a = font->GetGlyphIndex('A'), e = font->GetGlyphIndex(0xE9);
    if (std::string(m.map) == "linear") {  // a linear map stores no characters
        EXPECT_EQ(a, font->defaultGlyph);
        return;
    }
    EXPECT_NE(a, e);
    EXPECT_NE(a, font->defaultGlyph);
    // An accented 'e' is as wide as a plain one, so equal advances show that the lookup found the
    // right glyph and not just some other than the default.
    EXPECT_EQ(font->Glyph(e)->advance, font->Glyph(font->GetGlyphIndex('e'))->advance);
    EXPECT_GT(font->Glyph(a)->advance, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FontWriterMaps,
                         ::testing::Values(MapCase{"3.7.2", "paged"}, MapCase{"3.7.2", "range"},
                                           MapCase{"3.7.2", "linear"}, MapCase{"3.5.3", "range"},
                                           MapCase{"3.4.5", "paged"}, MapCase{"3.2.1", "paged"},
                                           MapCase{"3.1.1", "paged"}),
                         [](const auto& info) {
                             std::string v = info.param.version;
                             // GoogleTest allows no dots in a test name, so 3.7.2 with a paged map
                             // becomes paged_3_7_2.
                             for (char& c : v) c = c == '.' ? '_' : c;
                             return std::string(info.param.map) + "_" + v;
                         });

// A font with a store has no pages; its glyphs are drawn into the cache when asked for. One lookup
// followed by UpdateFrame gives exactly one render, so nothing is rendered ahead of need.
TEST_F(FontWriter, GlyphStoreFontDrawsThroughItsCache) {
    CZuGxFont* font = Font(Load("fonts", Source("3.7.2", "font ext DejaVuSans.ttf points 8 chars 32-126,0x416 store\n")), "ext");
    ASSERT_NE(font, nullptr);
    CZuGxFontGlyphCache* cache = font->glyphCache;
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(cache->store, nullptr);
    EXPECT_EQ(font->pages.Size(), 0u);
    uint16_t zhe = font->GetGlyphIndex(0x416);
    ASSERT_NE(zhe, font->defaultGlyph);
    ZuGxFontGlyphRect r = cache->LookupGlyph(zhe);
    EXPECT_EQ(r.advance, font->Glyph(zhe)->advance);
    cache->UpdateFrame();
    EXPECT_EQ(cache->renders, 1);
    const ZuGxFontGlyph* g = font->Glyph(zhe);
    int32_t lit = 0;
    // In a store the glyph's b and c are plain pixel positions, not the 4096ths of a page glyph,
    // and the advance serves as the width.
    for (int32_t y = 0; y < font->lineHeight; ++y)
        for (int32_t x = 0; x < g->advance; ++x) lit += cache->store->Bit(g->b + x, g->c + y);
    EXPECT_GT(lit, 10);
}

TEST_F(FontWriter, TrueTypeFontsByPathAndEmbedded) {
    std::string text = Source("3.7.2",
                              "ttfile mono DejaVuSansMono.ttf embed\nttfile sans /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
                              "ttfont code mono points 9\nttfont title sans points 12 cells 64\n");
    CZuResGroup* g = Load("fonts", text);
    for (const char* name : {"code", "title"}) {
        CZuGxFont* font = Font(g, name);
        ASSERT_NE(font, nullptr) << name;
        ASSERT_NE(font->face, nullptr) << name;
        uint16_t a = font->GetGlyphIndex('A');
        EXPECT_NE(a, font->defaultGlyph) << name;
        EXPECT_GT(font->descent, 0) << name;
    }
    auto* mono = static_cast<CZuGxFontTTFont*>(g->GetResNamed("mono", "CZuGxFontTTFont", 0));
    ASSERT_NE(mono, nullptr);
    // An embedded face carries its bytes in the group and has no path; the size check shows that
    // the whole font file came along and not just a reference to it.
    EXPECT_EQ(mono->path, nullptr);
    EXPECT_GT(mono->dataSize, 100000u);
    CZuGxFont* title = Font(g, "title");
    CZuGxFontGlyphCache* cache = title->glyphCache;
    // Compared with the size function and not with 64, since the number of cells asked for is only
    // an input to the texture size, and the capacity is what that texture holds.
    EXPECT_EQ(cache->capacity, ZuGxFontCacheTextureSize(64, title->lineHeight, cache->cellWidth, 256).capacity);
}

// Each message gives the line that is at fault, counted from 1 with the version line included. The
// version case uses 3.6.4 itself, the highest version that is still refused.
TEST_F(FontWriter, TextFormErrors) {
    groupbin::Group g;
    std::string error;
    const std::pair<const char*, const char*> cases[] = {
        {"font x DejaVuSans.ttf\n", "line 1: the group comes first"},
        {"group g\nfont x /nonexistent.ttf\n", "line 2: /nonexistent.ttf: not a font FreeType can open"},
        {"group g\nfont x y.ttf points 0\n", "line 2: points out of range"},
        {"group g\nttfont t nofile\n", "line 2: no ttfile nofile before it"},
        {"version 3.6.4\ngroup g\nttfile f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\nttfont t f\n",
         "line 4: TrueType fonts need a file version above 3.6.4"},
        {"group g\nfont x /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf map other\n", "line 2: map is paged, range or linear"},
    };
    // The group and the error string are shared by all cases, and the whole message is compared,
    // so text left over from the case before would show.
    for (auto [text, want] : cases) {
        EXPECT_FALSE(fontwrite::ParseFontText(text, &g, &error)) << text;
        EXPECT_EQ(error, want) << text;
    }
}

TEST_F(FontWriter, SampleDataFontsLoad) {
    std::filesystem::path data = std::filesystem::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "fonts.bin";
    // The sample data is built only where the DejaVu fonts are present, so its absence skips the
    // test and does not fail it.
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no DejaVu fonts in this build";
    std::ifstream in(data, std::ios::binary);
    // Copied into the test's own rom directory, so the group loads by name in the same way as
    // those written by Load.
    Put(base_ / "rom" / "fonts.bin", std::string(std::istreambuf_iterator<char>(in), {}));
    CZuResGroup* g = ZuResManager()->LoadGroup("fonts", false);
    ASSERT_NE(g, nullptr);
    for (const char* name : {"body", "heading", "small", "extended", "title"}) {
        CZuGxFont* font = Font(g, name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_NE(font->GetGlyphIndex('W'), font->defaultGlyph) << name;
    }
    EXPECT_EQ(Font(g, "small")->fontFlags & kZuGxFontOneBit, kZuGxFontOneBit);
    EXPECT_NE(Font(g, "extended")->GetGlyphIndex(0x416), Font(g, "extended")->defaultGlyph);
}

}  // namespace
}  // namespace zu::test
