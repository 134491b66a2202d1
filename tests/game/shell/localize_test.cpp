// Localised texts from a small "Text.xml": keys, the one escaped line break, the shared
// answer, and a file that is read once whatever came of it.
#include <gtest/gtest.h>

#include <string>

#include "game/shell/text/localize.h"
#include "tests/engine/core/crt/crt_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

constexpr const char* kTexts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<LocalizeString>\n"
    "  <Plain>Build a shrine</Plain>\n"
    "  <TwoBreaks>one\\ntwo\\nthree</TwoBreaks>\n"
    "  <Empty/>\n"
    "  <Umlaut>Gr\xc3\xbc\xc3\x9f" "e</Umlaut>\n"
    "  <Nested><Plain>inner</Plain></Nested>\n"
    "</LocalizeString>\n";

class Localize : public CrtTest {
protected:
    void SetUp() override {
        CrtTest::SetUp();
        Put(base_ / "rom" / "WyMr" / "Text.xml", kTexts);
    }
};

TEST_F(Localize, TextsByKey) {
    struct Case {
        const char* key;
        const char* text;  // null: none
    } cases[] = {
        {"Plain", "Build a shrine"},
        {"TwoBreaks", "one\ntwo\\nthree"},
        {"Empty", ""},
        {"Umlaut", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"Missing", nullptr},
        {"Nested", ""},
        {"LocalizeString", nullptr},
        {"plain", nullptr},
        {"", nullptr},
    };
    LocalizedTexts texts(kLocalizedTextFileName);
    for (const Case& c : cases) {
        const char* got = texts.lookup(c.key);
        EXPECT_EQ(std::string(got ? got : "(none)"), std::string(c.text ? c.text : "(none)")) << c.key;
    }
    EXPECT_EQ(texts.lookup(nullptr), nullptr);
}

TEST_F(Localize, TheFileIsReadOnceEvenWhenItFailed) {
    LocalizedTexts missing("WyMr/Later.xml");
    EXPECT_EQ(missing.lookup("Plain"), nullptr);
    Put(base_ / "rom" / "WyMr" / "Later.xml", kTexts);
    EXPECT_EQ(missing.lookup("Plain"), nullptr);
    EXPECT_FALSE(missing.loaded());

    LocalizedTexts texts(kLocalizedTextFileName);
    ASSERT_STREQ(texts.lookup("Plain"), "Build a shrine");
    Put(base_ / "rom" / "WyMr" / "Text.xml", "<LocalizeString><Plain>changed</Plain></LocalizeString>");
    EXPECT_STREQ(texts.lookup("Plain"), "Build a shrine");
}

TEST_F(Localize, BrokenXmlHasNoTexts) {
    Put(base_ / "rom" / "WyMr" / "Broken.xml", "<LocalizeString><Plain>x</LocalizeString");
    LocalizedTexts texts("WyMr/Broken.xml");
    EXPECT_EQ(texts.lookup("Plain"), nullptr);
    EXPECT_FALSE(texts.loaded());
}

// The game's own look-up reads the data folder's file and answers from one shared buffer.
TEST_F(Localize, TheGameLookUpSharesOneAnswer) {
    releaseLocalizedStrings();  // read this test's file, whatever ran before
    const char* first = localizeString("Plain");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Build a shrine");
    const char* second = localizeString("Umlaut");
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first, "Gr\xc3\xbc\xc3\x9f" "e");
    EXPECT_EQ(localizeString("Missing"), nullptr);
}

}  // namespace
}  // namespace zu::test
