// Text measuring in a DejaVu font from the font writer, through the engine's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_text.h"
#include "game/shell/text/measure_text.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tools/fontwrite/font_writer.h"

using namespace wymr;

namespace zu::test {
namespace {

// Writes a small font group from a text description, loads it through the resource manager and
// measures with its one font. font_ stays null when the test is skipped, and TearDown relies on
// that.
class MeasureText : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        // Skipping returns before the graphics, the font library and the resource manager are
        // started, so there is nothing of theirs to end.
        if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "no DejaVu";
        StartSoftware();
        ZuGxFontInit();
        ZuResManagerInit();
        groupbin::Group g;
        std::string error;
        ASSERT_TRUE(fontwrite::ParseFontText("group fonts\nfaces /usr/share/fonts/truetype/dejavu\n"
                                             "font body DejaVuSans.ttf points 10 chars 32-126\n",
                                             &g, &error))
            << error;
        groupbin::Bytes bytes = groupbin::WriteGroup(g, &error);
        // The group file has to be in the data folder before LoadGroup looks for it by name.
        Put(base_ / "rom" / "fonts.bin", std::string(bytes.begin(), bytes.end()));
        CZuResGroup* group = ZuResManager()->LoadGroup("fonts", false);
        ASSERT_NE(group, nullptr);
        font_ = static_cast<CZuGxFont*>(group->GetResNamed("body", "CZuGxFont", 0));
        ASSERT_NE(font_, nullptr);
    }
    void TearDown() override {
        if (font_) {
            // Ends in the reverse order of SetUp: the manager with its loaded font first, then the
            // font library.
            ZuResManagerTerminate();
            ZuGxFontTerminate();
        }
        GxTest::TearDown();
    }
    CZuGxFont* font_ = nullptr;
};

constexpr const char* kLong = "The clan gathers by the river to hear the old stories of the gods";

TEST_F(MeasureText, GrowsWithTheText) {
    const CZuVec2 one = measureText("Or", font_, 300, 0xFFF6, 0, 0);
    const CZuVec2 two = measureText("Orlanth", font_, 300, 0xFFF6, 0, 0);
    EXPECT_GT(one.x, 0);
    EXPECT_GT(two.x, one.x);
    // Both words fit into 300 on one line, so only the width may differ.
    EXPECT_EQ(two.y, one.y);
    EXPECT_EQ(one.y, font_->lineHeight);
}

TEST_F(MeasureText, ANarrowerWidthWrapsIntoMoreLines) {
    const CZuVec2 wide = measureText(kLong, font_, 2000, 0xFFF6, 0, 0);
    const CZuVec2 narrow = measureText(kLong, font_, 120, 0xFFF6, 0, 0);
    EXPECT_LE(narrow.x, 120);
    EXPECT_LT(narrow.x, wide.x);
    EXPECT_GT(narrow.y, 2 * wide.y);
}

TEST_F(MeasureText, LargeHeightsCountAsUnbounded) {
    const CZuVec2 bounded = measureText(kLong, font_, 120, 32767, 0, 0);
    // Cut to a signed 16-bit number, 0xFFF6 would become -10, 0x10000 would become 0 and INT32_MAX
    // would become -1. Each has to measure like 32767, the largest such number.
    for (int32_t height : {0xFFF6, 0x10000, 40000, INT32_MAX}) {
        const CZuVec2 got = measureText(kLong, font_, 120, height, 0, 0);
        EXPECT_EQ(got.x, bounded.x) << height;
        EXPECT_EQ(got.y, bounded.y) << height;
    }
}

TEST_F(MeasureText, FlagsHoldForTheCallOnly) {
    // The font state is shared, so a flag set beforehand shows whether measuring puts the old
    // flags back. The font is different: the measured one is the current font afterwards.
    ZuGxFontGetState().flags = kZuGxTextUnderline;
    const CZuVec2 oneLine = measureText(kLong, font_, 120, 0xFFF6, 0, kZuGxTextOneLine);
    EXPECT_EQ(oneLine.y, font_->lineHeight);
    EXPECT_EQ(ZuGxFontGetState().flags, kZuGxTextUnderline);
    EXPECT_EQ(ZuGxFontGetState().font, font_);
    EXPECT_GT(measureText(kLong, font_, 120, 0xFFF6, 0, 0).y, oneLine.y);
}

// Empty input gives zero height as well, not the height of one blank line, and a null text or font
// is accepted.
TEST_F(MeasureText, NothingLaidOutMeasuresZero) {
    struct Case {
        const char* name;
        const char* text;
        bool withFont;
    } cases[] = {{"empty text", "", true}, {"no text", nullptr, true}, {"no font", kLong, false}};
    for (const Case& c : cases) {
        const CZuVec2 got = measureText(c.text, c.withFont ? font_ : nullptr, 300, 0xFFF6, 0, 0);
        EXPECT_EQ(got.x, 0) << c.name;
        EXPECT_EQ(got.y, 0) << c.name;
    }
}

}  // namespace
}  // namespace zu::test
