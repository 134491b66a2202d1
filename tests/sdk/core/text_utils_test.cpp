/*
 * Checks the text helpers of Utils against small tables of inputs and expected results, with
 * separate checks for null arguments and exceptions. Plain literals go in through str() and raw
 * UTF-16 units through u16(), and results come back through utf8() so that they compare as
 * std::string. raised() runs a call and yields the code of the exception it threw, to be compared
 * with the expected one. The template test first fills globals in Strings, BKLib and FakePlatform,
 * because the marker values come from there.
 */
#include "framework/ostrel/src/common/lang/number.h"
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::Utils;
using TextUtils = SettingsTest;

// Passes the units with an explicit length, so lone surrogates and control units, which a UTF-8
// literal cannot carry properly, reach the code under test unchanged.
lang::DStringPtr u16(const std::u16string& s) { return lang::DString::fromUnits(s.data(), static_cast<int>(s.size())); }
// Turns a null string into visible text, so a table row can be compared without dereferencing null
// and a null result cannot pass for an empty one.
std::string text(const lang::DStringPtr& s) { return s ? utf8(s) : "<null>"; }

TEST_F(TextUtils, ParseIntAndLong) {
    struct Case {
        const char* text;  // null: no text
        int32_t asInt;
        int64_t asLong;
    };
    // Both calls pass -1 as the fallback, so -1 in a column means the text was refused.
    // "2147483648" is INT32_MAX + 1: parseInt falls back while parseLong returns the value. The
    // hex prefix must be a lower-case "0x" with digits after it and no sign before it, and a
    // leading space is not skipped.
    const Case cases[] = {
        {"0x1F", 31, 31},  {"0X1F", -1, -1},   {"-7", -7, -7},       {"2147483648", -1, 2147483648LL},
        {"", -1, -1},      {nullptr, -1, -1},  {" 5", -1, -1},       {"0x", -1, -1},
        {"abc", -1, -1},   {"-0x10", -1, -1},  {"0x7fffffff", 2147483647, 2147483647},
        {"9223372036854775808", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(Utils::parseInt(c.text ? str(c.text) : nullptr, -1), c.asInt);
        EXPECT_EQ(Utils::parseLong(c.text ? str(c.text) : nullptr, -1), c.asLong);
    }
}

TEST_F(TextUtils, SplitReplaceAndBlank) {
    // Every separator opens another part, so n separators give n + 1 parts: "a;b;" has two and
    // yields "a", "b" and an empty tail. Empty text therefore gives one empty part, not an empty
    // array.
    const std::pair<const char*, std::vector<std::string>> splits[] = {
        {"a;b;", {"a", "b", ""}}, {";a;", {"", "a", ""}}, {"", {""}}, {"abc", {"abc"}}, {"a;;b", {"a", "", "b"}}};
    for (const auto& [t, parts] : splits) {
        lang::DStringArrayPtr got = Utils::split(str(t), u';');
        std::vector<std::string> names;
        for (int i = 0; i < got->length(); ++i) names.push_back(utf8(got->elementAt(i)));
        EXPECT_EQ(names, parts) << t;
    }
    EXPECT_EQ(raised([] { Utils::split(nullptr, u';'); }), lang::DNullPointerException);

    struct Replace {
        const char* text;
        const char* target;       // null: none
        const char* replacement;  // null: none
        const char* expected;
    };
    // Matching runs left to right without overlap: in "aaa" the first two letters become "b" and
    // the last one stays, giving "ba". Inserted text is not searched again, so "a" to "aa" ends
    // after one step. A null replacement deletes the target, while a null or empty target leaves
    // the text alone.
    const Replace replaces[] = {
        {"x=1,y=2", ",", "comma", "x=1commay=2"}, {"a", "a", "aa", "aa"}, {"aaa", "aa", "b", "ba"},
        {"abc", "b", nullptr, "ac"},              {"abc", nullptr, "x", "abc"}, {"abc", "", "x", "abc"},
        {"abab", "ab", "", ""},                   {"abc", "z", "x", "abc"},
    };
    for (const Replace& r : replaces)
        EXPECT_EQ(text(Utils::replaceAll(str(r.text), r.target ? str(r.target) : nullptr,
                                         r.replacement ? str(r.replacement) : nullptr)),
                  r.expected)
            << r.text << " / " << (r.target ? r.target : "null");
    EXPECT_TRUE(Utils::replaceAll(nullptr, str("a"), str("b")).isNull());

    EXPECT_TRUE(Utils::blankToNull(str("  ")).isNull());
    EXPECT_TRUE(Utils::blankToNull(nullptr).isNull());
    EXPECT_TRUE(Utils::blankToNull(str("")).isNull());
    // Blankness is only a test here: text with anything besides spaces comes back with its outer
    // spaces kept.
    EXPECT_EQ(utf8(Utils::blankToNull(str(" a "))), " a ");

    util::DVectorPtr v(new util::DVector());
    v->addElement(lang::DObjectPtr(str("p")));
    v->addElement(lang::DObjectPtr(str("q")));
    lang::DStringArrayPtr a = Utils::vectorToStringArray(v);
    ASSERT_EQ(a->length(), 2);
    EXPECT_EQ(utf8(a->elementAt(0)) + utf8(a->elementAt(1)), "pq");
    // A null vector raises instead of giving an empty array, so callers must check for it first.
    EXPECT_EQ(raised([] { Utils::vectorToStringArray(nullptr); }), lang::DNullPointerException);
}

TEST_F(TextUtils, UrlEncode) {
    // Text is encoded by its UTF-8 bytes, with upper-case hex and %20 for a space. U+00E9 becomes
    // the bytes C3 A9, hence %C3%A9. U+07FF and U+0800 sit on either side of the step from two
    // bytes to three.
    const std::pair<std::u16string, const char*> cases[] = {
        {u"a b&\u00e9", "a%20b%26%C3%A9"},
        {u"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {u"\u20ac", "%E2%82%AC"},
        {u"/?=+%\u0001\u007f", "%2F%3F%3D%2B%25%01%7F"},
        {u"\u07ff\u0800", "%DF%BF%E0%A0%80"},
        // A surrogate pair is one character: four bytes.
        {u"\U0001F600", "%F0%9F%98%80"},
        {u"\U00010000\U0010FFFF", "%F0%90%80%80%F4%8F%BF%BF"},
        // A unit without its partner stays three bytes.
        {u"\xD83D" u"a", "%ED%A0%BDa"},
        {u"\xDE00", "%ED%B8%80"},
        {u"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(utf8(Utils::urlEncode(u16(input))), expected) << expected;
    EXPECT_TRUE(Utils::urlEncode(nullptr).isNull());
}

TEST_F(TextUtils, ExpandTemplate) {
    settingsResource("lang_list: en,de\nlang_names: E,D\ndf_usage: 1,1\n@eop\n");
    FakePlatform::deviceTexts[20] = "de_AT";
    // The language list and the device locale have to be in place before this call. They make
    // [short_lang] come out as "de", while [build_lang] shows BKLib::langId, "en".
    bk::Strings::loadSettings(nullptr, false);
    BKLib::gameId = 1234;
    BKLib::provId = -5;
    BKLib::prodId = 9;
    BKLib::pname = str("My Game");
    BKLib::appVersion = str("1.0 b");
    BKLib::langId = str("en");
    FakePlatform::systemId = "phone 1";
    BKLib::putStoredProperty(str("device.id"), str("dev/1"));

    const lang::DStringPtr all = str(
        "[game_id]|[game_name]|[game_ver]|[prov_id]|[prod_id]|[short_lang]|[build_lang]|[device_id]|[device_name]");
    // Marker values are URL-encoded as they go in, so "dev/1" becomes "dev%2F1", but the "|"
    // between the markers is left as it is. With false as the last argument the bracket markers
    // are not touched.
    EXPECT_EQ(utf8(Utils::expandTemplate(all, nullptr, true)), "1234|My%20Game|1.0%20b|-5|9|de|en|dev%2F1|phone%201");
    EXPECT_EQ(utf8(Utils::expandTemplate(all, nullptr, false)), utf8(all));

    // The caller's pairs go first, as they are; a marker they bring in is expanded after.
    util::DHashtablePtr pairs(new util::DHashtable(11, 75));
    pairs->put(lang::DObjectPtr(str("{who}")), lang::DObjectPtr(str("a b [game_id]")));
    pairs->put(lang::DObjectPtr(str("{n}")), lang::DObjectPtr(new lang::DInteger(3)));
    // {who} first becomes "a b [game_id]" with its spaces unencoded, then [game_id] becomes 1234.
    // Both {n} markers are filled, and the DInteger value is turned into text.
    EXPECT_EQ(utf8(Utils::expandTemplate(str("{who}/{n}/{n}"), pairs, true)), "a b 1234/3/3");
    EXPECT_EQ(utf8(Utils::expandTemplate(str("{who}"), pairs, false)), "a b [game_id]");
    EXPECT_TRUE(Utils::expandTemplate(nullptr, pairs, true).isNull());
    // A language index outside the codes reaches the caller.
    bk::Strings::currentLanguage = 5;
    EXPECT_EQ(raised([&] { Utils::expandTemplate(all, nullptr, true); }), lang::DIndexOutOfBoundsException);
}

TEST_F(TextUtils, ObjectToString) {
    // objectToString falls back in steps: toString(), then the class name, then the hash code.
    // Silent has no text and so shows the class name, and Nameless has neither and so shows 42.
    struct Silent final : lang::DObject {
        QMT_CLASS_NAME(Silent)
        lang::DStringPtr toString() const override { return nullptr; }
    };
    struct Nameless final : lang::DObject {
        const char* getClassName() const override { return nullptr; }
        lang::DStringPtr toString() const override { return nullptr; }
        int32_t hashCode() const override { return 42; }
    };
    // An exception from toString() does not reach the caller; the result is the same "<null>" that
    // a null object gives.
    struct Throwing final : lang::DObject {
        lang::DStringPtr toString() const override { lang::throwException(lang::DIllegalStateException); }
    };
    lang::DPtr<Silent> silent(new Silent);
    lang::DPtr<Nameless> nameless(new Nameless);
    lang::DPtr<Throwing> throwing(new Throwing);
    EXPECT_EQ(utf8(Utils::objectToString(nullptr)), "<null>");
    EXPECT_EQ(utf8(Utils::objectToString(str("plain").raw())), "plain");
    EXPECT_EQ(utf8(Utils::objectToString(silent.raw())), "Object class:{Silent}");
    EXPECT_EQ(utf8(Utils::objectToString(nameless.raw())), "Object hashCode:{42}");
    EXPECT_EQ(utf8(Utils::objectToString(throwing.raw())), "<null>");
    // No result is compared; the call only has to return without throwing when both arguments are
    // null.
    Utils::logHashtable(nullptr, nullptr);
}

}  // namespace
}  // namespace qmt::test
