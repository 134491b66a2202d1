/*
 * Checks how text records become settings: reading with key filters, loading the descriptor at
 * start-up, choosing a language and loading its texts, and applying server replies. Sources are
 * written as text, compiled to record bytes and served by the fixture's locator or passed straight
 * to the reader; results are then looked up by key. Loading the settings must come before
 * selecting a language, since it fills the language lists that the selection uses. The settings
 * table is static and keeps its entries between loads, so table-driven tests that need a fresh
 * start clear it for each case.
 */
#include <fstream>
#include <iterator>

#include "tests/sdk/core/settings_fixture.h"
#include "tests/sdk/fake_gui.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::Strings;
using Records = SettingsTest;
using Settings = SettingsTest;
using Languages = SettingsTest;

// Compiles the text source into record bytes. A failure is recorded with EXPECT because ASSERT
// cannot be used in a function that returns a value.
lang::DbyteArrayPtr records(const std::string& source) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(bksettings::Compile(source, &bytes, &error)) << error;
    return arrayOf(bytes);
}

// Null arguments stay null on the way to the reader: no suffix filter, reading from the first
// record, and no end key.
void read(const std::string& source, const char* suffix, const char* start, const char* end, bool masked) {
    Strings::readRecords(io::DInputStreamPtr(new io::DByteArrayInputStream(records(source))),
                         suffix ? str(suffix) : nullptr, start ? str(start) : nullptr, end ? str(end) : nullptr,
                         masked);
}

// Every case reads "A: 1", the record under test, then "Z: 2".
TEST_F(Records, ReaderCases) {
    struct Case {
        const char* name;
        std::string record;  // a line of the writer's text source
        std::string key, value;
        bool readsOn;  // "Z" is reached
    };
    // The key ends at the first colon and the value starts two units after it, whatever the unit
    // between is. "K: a: b" therefore gives "a: b", and "K:V" gives an empty value because V
    // stands in the separator's place. A colon in last place leaves no room for a separator and
    // stops the reading, so Z is not reached.
    const Case cases[] = {
        {"value keeps its colons", "K: a: b", "K", "a: b", true},
        {"separator then nothing", "K: ", "K", "", true},
        {"separator is any unit", "K:V", "K", "", true},
        {"nothing is trimmed", " K :  v ", " K ", " v ", true},
        {"no colon carries nothing", "plain words", "plain words", "<null>", true},
        {"colon last ends the reading", "K:", "K", "<null>", false},
        {"odd masked digits end the reading", "@text ABC", "K", "<null>", false},
        {"a record that is not hex ends nothing", "@text 4G", "K", "<null>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strings::settings->clear();
        // The source is masked with 32, the same key the fixture puts into the masking integer, so
        // the records unmask to the text given here.
        read("@mask 32\nA: 1\n" + c.record + "\nZ: 2\n", nullptr, nullptr, nullptr, true);
        EXPECT_EQ(setting("A"), "1");
        EXPECT_EQ(setting(c.key.c_str()), c.value);
        EXPECT_EQ(setting("Z"), c.readsOn ? "2" : "<null>");
    }
    // Plain records read plain; masked ones read with another key are garbage, not a crash.
    Strings::settings->clear();
    read("K: plain\n", nullptr, nullptr, nullptr, false);
    EXPECT_EQ(setting("K"), "plain");
    Strings::settings->clear();
    read("@mask 33\nK: v\n", nullptr, nullptr, nullptr, true);
    EXPECT_EQ(setting("K"), "<null>");
    // Truncated data, an empty stream and no stream end quietly.
    Bytes cut = bytesOf(records("A: 1\nB: 2\n"));
    // Losing one byte spoils just the last record: A was complete before it and stays stored.
    cut.pop_back();
    Strings::readRecords(io::DInputStreamPtr(new io::DByteArrayInputStream(arrayOf(cut))), nullptr, nullptr, nullptr,
                         false);
    EXPECT_EQ(setting("A"), "1");
    EXPECT_EQ(setting("B"), "<null>");
    Strings::readRecords(io::DInputStreamPtr(), nullptr, nullptr, nullptr, false);
}

TEST_F(Records, SuffixStartAndEndKeys) {
    // Records under "@lang de" carry the language suffix in their key, so L is found as "L" once
    // "_de" is taken off and is absent under that name otherwise.
    const std::string source = "A: 1\nX_de: d0\n@eop\nX_de: d\nX_en: e\nY: y\n@lang de\nL: ld\nEND: x\nM: after\n";
    struct Case {
        const char* name;
        const char* suffix;
        const char* start;
        const char* end;
        std::string expected;  // A X X_de X_en Y L eop M
    };
    // With suffix "_de", keys without it (A, Y, eop) are dropped and "X_de" is stored as "X"; an
    // empty suffix drops nothing. The start and end records take part themselves: eop is stored,
    // with an empty value, when it is the end key, and also as the start key if the suffix lets it
    // through. Keys are compared with the end key after the suffix is removed, so "END" stops the
    // last case before M.
    const Case cases[] = {
        {"everything", nullptr, nullptr, nullptr, "1 <null> d e y <null>  <null>"},
        {"up to the end key", nullptr, nullptr, "eop", "1 <null> d0 <null> <null> <null>  <null>"},
        {"after the start key, suffix kept off", "_de", "eop", nullptr, "<null> d <null> <null> <null> ld <null> after"},
        {"empty suffix after the start key", "", "eop", nullptr, "<null> <null> d e y <null>  <null>"},
        {"start key never met", nullptr, "nothing", nullptr, "<null> <null> <null> <null> <null> <null> <null> <null>"},
        {"end key after suffix removal", "_de", nullptr, "END", "<null> d <null> <null> <null> ld <null> <null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strings::settings->clear();
        read(source, c.suffix, c.start, c.end, false);
        std::string got;
        // An empty value shows up as two spaces in a row, which is how the expected texts tell a
        // stored eop from a missing one.
        for (const char* k : {"A", "X", "X_de", "X_en", "Y", "L", "eop", "M"}) got += (got.empty() ? "" : " ") + setting(k);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Settings, LoadOrderDescriptorAndGetters) {
    settingsResource(
        "PNAME: Game\nGAME_ID: 0x10\nPROV_ID: abc\nPROD_ID: -7\nLANG_ID: en\nWap_Java: true\nNLS: |\n"
        "T: a|b\nB1: 1\nB0: 0\nBT: TRUE\nBS:  1\nFROM_CACHE: resource\n@eop\nAFTER: x\n");
    // The cache applies right after the resource, ahead of the descriptor parse.
    ASSERT_TRUE(bk::Utils::writeRecordStore(str("NPD_199502"), records("FROM_CACHE: cache\nGAME_ID: 77\n")));
    BKLib::setProperty(str("EARLIER"), str("kept"));  // as Utils::init stores the retry delays
    // Loading stops at the eop marker, so AFTER stays out, and it adds to the table without
    // clearing it, so EARLIER survives.
    Strings::loadSettings(nullptr, false);
    EXPECT_EQ(setting("EARLIER"), "kept");
    EXPECT_EQ(setting("FROM_CACHE"), "cache");
    EXPECT_EQ(setting("AFTER"), "<null>");
    // The cached 77 has already replaced 0x10 when the identifiers are parsed. A text that is not
    // a number, such as "abc", gives 0, while -7 is accepted.
    EXPECT_EQ(BKLib::getGameId(), 77);
    EXPECT_EQ(BKLib::getProvId(), 0);
    EXPECT_EQ(BKLib::getProdId(), -7);
    EXPECT_EQ(utf8(BKLib::getPName()), "Game");
    EXPECT_TRUE(BKLib::isWapEnabled());
    // The NLS setting names the character that stands for a line break, here "|".
    EXPECT_EQ(utf8(BKLib::getTextProperty(str("T"))), "a\nb");
    EXPECT_EQ(BKLib::getIntProperty(str("GAME_ID"), 5), 77);
    // A value that does not parse as a number falls back to the caller's default, just as an
    // absent key does.
    EXPECT_EQ(BKLib::getIntProperty(str("PNAME"), 5), 5);
    EXPECT_EQ(BKLib::getIntProperty(str("absent"), 5), 5);
    const std::pair<const char*, bool> bools[] = {{"B1", true}, {"B0", false}, {"BT", false}, {"BS", false},
                                                  {"Wap_Java", true}};
    // The default passed is the opposite of the expected result, so a getter that fell back to it
    // would fail. "TRUE" and " 1" are present but are not truth words, so they read as false.
    for (auto [key, expected] : bools) EXPECT_EQ(BKLib::getBoolProperty(str(key), !expected), expected) << key;
    EXPECT_TRUE(BKLib::getBoolProperty(str("absent"), true));
    EXPECT_EQ(utf8(BKLib::getPropertyOr(str("absent"), str("d"))), "d");
    // One language from LANG_ID; df absent gives the flag "0".
    EXPECT_EQ(utf8(BKLib::getLanguageCode()), "en");
    EXPECT_FALSE(BKLib::hasLanguageChoice());
    EXPECT_EQ(utf8(Strings::languageRow(Strings::kFlags)->elementAt(0)), "0");
    // With a single language, the codes and the names are one and the same array.
    EXPECT_EQ(Strings::languageRow(Strings::kCodes), Strings::languageRow(Strings::kNames));
    EXPECT_FALSE(BKLib::isLanguageLoaded());

    BKLib::setProperty(str("RUNTIME"), str("v"));
    EXPECT_EQ(setting("RUNTIME"), "v");
    EXPECT_EQ(raised([] { BKLib::setProperty(str("K"), nullptr); }), lang::DNullPointerException);
}

TEST_F(Settings, FailuresWithoutTablesOrResource) {
    // Nothing has been put into the locator, so its IOException reaches the caller.
    EXPECT_EQ(raised([] { Strings::loadSettings(nullptr, false); }), lang::DIOException);
    EXPECT_EQ(raised([] { BKLib::getLanguageCode(); }), 0u);
    Strings::release();
    // After the release, the settings and language getters answer null or false and setting a
    // property is silently dropped, but getProperty, loadSettings and setLanguage raise.
    EXPECT_TRUE(BKLib::getSettings().isNull());
    EXPECT_TRUE(BKLib::getLanguageCode().isNull());
    EXPECT_FALSE(BKLib::hasLanguageChoice());
    BKLib::setProperty(str("K"), str("v"));
    EXPECT_EQ(raised([] { BKLib::getProperty(str("K")); }), lang::DNullPointerException);
    EXPECT_EQ(raised([] { Strings::loadSettings(nullptr, false); }), lang::DIllegalStateException);
    EXPECT_EQ(raised([] { Strings::setLanguage(0); }), lang::DNullPointerException);
    Strings::init();
    // lang_list without its other lists ends start-up.
    settingsResource("lang_list: en,de\nlang_names: E,D\n@eop\n");
    EXPECT_EQ(raised([] { Strings::loadSettings(nullptr, false); }), lang::DNullPointerException);
}

TEST_F(Languages, DeviceLanguageChoosesTheIndex) {
    struct Case {
        const char* list;
        const char* device;  // the platform locale
        int start;
        int expected;
    };
    // The part of the locale before "_" or "-" is looked up in the list. If it is not there, "en"
    // is taken, so "fr_FR" moves index 2 to 0; if the list lacks "en" too, the starting index
    // stays, as with "de,ru" and 1.
    const Case cases[] = {
        {"en,de,ru", "de_DE", 0, 1}, {"en,de,ru", "fr_FR", 2, 0}, {"de,ru", "fr_FR", 1, 1},
        {"de,ru", "ru-RU", 0, 1},    {"en,de", "", 1, 0},  // no locale reads as "en"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.device);
        FakePlatform::deviceTexts[20] = c.device;
        Strings::currentLanguage = c.start;
        settingsResource(std::string("lang_list: ") + c.list + "\nlang_names: " + c.list + "\ndf_usage: 1,,1\n@eop\n");
        Strings::loadSettings(nullptr, false);
        EXPECT_EQ(Strings::currentLanguage, c.expected);
        EXPECT_TRUE(BKLib::hasLanguageChoice());
        // "1,,1" splits into three flags: the empty middle item is kept, and the number of
        // languages does not limit the row.
        EXPECT_EQ(Strings::languageRow(Strings::kFlags)->length(), 3);
    }
    // An index outside the list goes unnoticed when it is set and raises when the code is looked
    // up.
    EXPECT_EQ(raised([] { Strings::currentLanguage = 9, BKLib::getLanguageCode(); }), lang::DIndexOutOfBoundsException);
}

TEST_F(Languages, SelectionLoadsTheLanguagesTexts) {
    settingsResource(
        "lang_list: en,de\nlang_names: English,Deutsch\ndf_usage: 1,1\nX: descriptor\n@eop\n"
        "@lang en\nX: english\nONLY_EN: e\n@lang de\nX: deutsch\n");
    resource("texts", "S_en: s-en\nS_de: s-de\nBOTH: b\n");
    FakePlatform::deviceTexts[20] = "en_GB";
    Strings::loadSettings(str("texts"), false);
    // Start-up takes the text before the marker; the language's own X waits until a language is
    // selected.
    EXPECT_EQ(setting("X"), "descriptor");
    // The GUI refreshes its texts on the first load and on a change only.
    g_log.clear();
    BKLib::gui = new FakeGui;
    // -1 stands for the current language, which the device locale set to index 0.
    Strings::setLanguage(-1);
    EXPECT_EQ(g_log, "gui.strings ");
    EXPECT_EQ(setting("X"), "english");
    EXPECT_EQ(setting("S"), "s-en");
    // With several languages sharing one strings file, a key without the language's suffix is not
    // taken.
    EXPECT_EQ(setting("BOTH"), "<null>");
    EXPECT_TRUE(BKLib::isLanguageLoaded());
    EXPECT_EQ(gamelib::DLangInfo::getLanguage(), 0);

    // A key the new language lacks keeps the text loaded before.
    Strings::setLanguage(1);
    EXPECT_EQ(g_log, "gui.strings gui.strings ");
    EXPECT_EQ(setting("X"), "deutsch");
    EXPECT_EQ(setting("S"), "s-de");
    EXPECT_EQ(setting("ONLY_EN"), "e");
    EXPECT_EQ(utf8(BKLib::getLanguageCode()), "de");
    EXPECT_EQ(gamelib::DLangInfo::getLanguage(), 1);
    Strings::setLanguage(1);
    Strings::setLanguage(-1);
    EXPECT_EQ(g_log, "gui.strings gui.strings ") << "the loaded language again";
    BKLib::gui = nullptr;
    // The runtime store now holds index 1.
    Strings::currentLanguage = 0;
    BKLib::loadRuntimeStore();
    EXPECT_EQ(Strings::currentLanguage, 1);

    // The list holds indexes 0 and 1, and -1 is the one special value, so these three are refused
    // and the current language stays.
    for (int bad : {-2, 2, 7}) EXPECT_EQ(raised([&] { Strings::setLanguage(bad); }), lang::DIllegalArgumentException);
    EXPECT_EQ(Strings::currentLanguage, 1);
    // A missing strings resource is no failure.
    Strings::stringsBaseName = str("missing");
    // The texts still come from the settings resource, so X changes even though the strings file
    // is not found.
    Strings::setLanguage(0);
    EXPECT_EQ(setting("X"), "english");
}

TEST_F(Languages, OneLanguageAndPerLanguageFiles) {
    // One language: every record after the marker is stored, the marker too; every record
    // of the shared strings file under its own key.
    settingsResource("LANG_ID: en\n@eop\nX_de: x\nY: y\n");
    resource("texts", "S_en: s\nT: t\n");
    Strings::loadSettings(str("texts"), false);
    Strings::setLanguage(-1);
    // With one language no suffix filter applies, so keys keep their full form, "_de" included.
    EXPECT_EQ(setting("X_de"), "x");
    EXPECT_EQ(setting("eop"), "");
    EXPECT_EQ(setting("S_en"), "s");
    EXPECT_EQ(setting("T"), "t");

    // Per-language files: the file named with the code, all of it.
    settingsResource("lang_list: en,de\nlang_names: E,D\ndf_usage: 1,1\n@eop\n");
    // The file name is the base name plus the language code: "texts" and "de".
    resource("textsde", "S_en: whole\n");
    Strings::loadSettings(str("texts"), true);
    Strings::setLanguage(1);
    // The key is stored whole although German is selected: a per-language file is read without a
    // suffix filter. The earlier value "s" is overwritten.
    EXPECT_EQ(setting("S_en"), "whole");
    // No marker: the whole resource is the descriptor, and selection stores nothing from it.
    settingsResource("lang_list: en,de\nlang_names: E,D\ndf_usage: 1,1\nX_de: late\n");
    Strings::loadSettings(nullptr, false);
    EXPECT_EQ(setting("X_de"), "late");
    Strings::setLanguage(1);
    // Had the selection read "X_de" again with the suffix removed, X would now be "late".
    EXPECT_EQ(setting("X"), "<null>");
}

}  // namespace
}  // namespace qmt::test

namespace qmt::test {
namespace {

// The sample data's settings resource starts the SDK: API level, identifiers, languages and
// the texts of each language.
TEST_F(Languages, SampleDataSettingsResource) {
    std::ifstream in(BKSDK_SAMPLE_SETTINGS, std::ios::binary);
    ASSERT_TRUE(in) << BKSDK_SAMPLE_SETTINGS;
    // The sample is already in record form, so its bytes go straight to the locator instead of
    // through the fixture's compiling helper.
    locator_->files[utf8(Strings::settingsResourceName())] = Bytes(std::istreambuf_iterator<char>(in), {});
    FakePlatform::deviceTexts[20] = "de_DE";
    Strings::loadSettings(nullptr, false);
    // The default of -999 tells a missing or unreadable level apart from the expected one.
    EXPECT_EQ(BKLib::getIntProperty(str("APILEVEL"), -999), 12);
    EXPECT_EQ(setting("version"), "1.0.0");
    EXPECT_NE(BKLib::getGameId(), 0);
    EXPECT_EQ(utf8(BKLib::getLanguageCode()), "de");
    // Loading the settings alone brings no interface texts; they arrive with the language
    // selection below.
    EXPECT_EQ(setting("QC-T-0"), "<null>");
    Strings::setLanguage(-1);
    EXPECT_EQ(utf8(BKLib::getProperty(Strings::textKey(0))), "Anmelden");
    EXPECT_EQ(utf8(BKLib::getProperty(Strings::textKey(14))), "Bitte alle Felder ausf\xC3\xBCllen.");
    Strings::setLanguage(0);
    EXPECT_EQ(utf8(BKLib::getProperty(Strings::textKey(0))), "Sign in");
    // Checked while the first language is current, so each key the SDK lists must have a text by
    // then.
    for (int n : Strings::kTextKeyNumbers) EXPECT_TRUE(BKLib::getProperty(Strings::textKey(n))) << n;
    EXPECT_EQ(utf8(Strings::textKey(33)), "QC-T-33");
}

}  // namespace
}  // namespace qmt::test

namespace qmt::test {
namespace {

// The reply handler in-process: the value ends at the second ": ", ": v" carries nothing, a
// truncated reply applies what came before, and every body is cached whole.
TEST_F(Records, ServerConstantsReplies) {
    struct Case {
        std::string body;  // the writer's text source, then raw bytes
        std::string a, ok;
        int cached;  // bytes in the cache
    };
    // Each record takes two length bytes plus its text: "a: b: c" is 9 bytes and ": v" is 5, which
    // makes 14. In the settings reader the value of a would have been "b: c"; here it is cut at
    // the second separator.
    const Case cases[] = {
        {"a: b: c\n: v\n", "b", "<null>", 14},
        {"ok: 1\n", "<null>", "1", 7},
        {"", "<null>", "<null>", 0},
    };
    for (const Case& c : cases) {
        Strings::settings->clear();
        Strings::onConstantsReply(records(c.body));
        EXPECT_EQ(setting("a"), c.a);
        EXPECT_EQ(setting("ok"), c.ok);
        EXPECT_EQ(setting(""), "<null>");
        // The cache is the same store that loadSettings applies after the resource. An empty reply
        // leaves an existing store of length 0, not a missing one.
        EXPECT_EQ(bk::Utils::readRecordStore(str("NPD_199502"))->available(), c.cached);
    }
    Bytes cut = bytesOf(records("ok: 1\nlost: 2\n"));
    cut.pop_back();
    Strings::settings->clear();
    Strings::onConstantsReply(arrayOf(cut));
    EXPECT_EQ(setting("ok") + setting("lost"), "1<null>");
    // The damaged reply is cached as it came, one byte short, even though its last record could
    // not be applied.
    EXPECT_EQ(bk::Utils::readRecordStore(str("NPD_199502"))->available(), static_cast<int>(cut.size()));
    // A failed request changes nothing.
    Strings::onConstantsReply(nullptr);
    EXPECT_EQ(bk::Utils::readRecordStore(str("NPD_199502"))->available(), static_cast<int>(cut.size()));
    Strings::loadCachedConstants();
    EXPECT_EQ(setting("ok"), "1");
    // The fixture sets both identifiers to 0, and they go into the query as plain decimal numbers.
    EXPECT_EQ(utf8(Strings::constantsUrl()),
              "http://api.brightkeel.invalid/external/api/game/get_constants?game_id=0&prov_id=0");
}

}  // namespace
}  // namespace qmt::test
