/*
 * Checks what the SDK keeps on the device and what it learns from it: the property store, the
 * runtime store, the device id, resource paths and the network connection. The store tests change
 * static state, save or load it, and compare the raw record bytes, so the byte layout is pinned as
 * well as the values. The device tests set the fake platform's answers first and then call the
 * SDK. Store names depend on the game id, which the fixture resets to 0, so a test that needs
 * another id sets it before touching a store.
 */
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::Strings;
using bk::Utils;
using Stores = SettingsTest;
using Device = SettingsTest;

// A missing store gives no bytes, just as an empty one does, because the loop does not start on a
// null stream.
Bytes storeBytes(const char* name) {
    bk::DataInputStreamExPtr in = Utils::readRecordStore(str(name));
    Bytes out;
    for (int b; in && (b = in->read()) >= 0;) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The four-byte word under which a masked integer is stored. Expected bytes are built from it so
// that the tests need not spell out the masking.
uint32_t XIntWord(int32_t v) { return bk::XIntPtr(new bk::XInt(v))->storedWord(); }

std::string stored(const char* key) {
    lang::DStringPtr v = BKLib::getStoredProperty(str(key));
    return v ? utf8(v) : "<null>";
}

TEST_F(Stores, StoreNames) {
    BKLib::gameId = 123;
    EXPECT_EQ(utf8(BKLib::getStoreName()), "bk123");
    EXPECT_EQ(utf8(BKLib::getPropertiesStoreName()), "bkprop_bk123");
    BKLib::gameId = -4;
    EXPECT_EQ(utf8(BKLib::getStoreName()), "bk-4");
}

// A change clears the saved flag and a successful save sets it.
TEST_F(Stores, PropertiesGoldenBytesAndRoundTrip) {
    BKLib::gameId = 7;
    BKLib::putStoredProperty(str("a"), str("x"));
    EXPECT_FALSE(BKLib::isStoreSaved());
    BKLib::saveStoredProperties();
    EXPECT_TRUE(BKLib::isStoreSaved());
    // Masked count 1, then "a" and "x" as masked strings: their bytes XOR 32 in hex.
    const uint32_t count = XIntWord(1);
    // Four count bytes, high byte first, then each string as a two-byte length and its hex digits.
    // 'a' is 0x61, and XOR 0x20 gives 0x41, written as the digits "41"; 'x' is 0x78 and becomes
    // "58".
    const Bytes golden = {uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count),
                          0, 2, '4', '1', 0, 2, '5', '8'};
    EXPECT_EQ(storeBytes("bkprop_bk7"), golden);

    BKLib::putStoredProperty(str("b"), str("y"));
    BKLib::putStoredInt(str("n"), 12);
    BKLib::putStoredProperty(str("bad"), str("abc"));
    BKLib::saveStoredProperties();
    // Loading replaces the table instead of merging into it: "lost" was added after the save and
    // is gone, while the four saved entries return.
    BKLib::storedProperties->clear();
    BKLib::putStoredProperty(str("lost"), str("z"));
    BKLib::loadStoredProperties();
    EXPECT_TRUE(BKLib::isStoreSaved());
    EXPECT_EQ(BKLib::storedProperties->size(), 4);
    EXPECT_EQ(stored("a") + stored("b") + stored("lost"), "xy<null>");
    EXPECT_EQ(BKLib::getStoredInt(str("n"), -1), 12);
    // The text "abc" is there but is not a number, so the default comes back as it does for an
    // absent key.
    EXPECT_EQ(BKLib::getStoredInt(str("bad"), -1), -1);
    EXPECT_EQ(BKLib::getStoredInt(str("absent"), -1), -1);
}

TEST_F(Stores, TruthWordsAndRemoval) {
    // Just "1" and "true" count as true, with case and spaces significant. Any other stored text
    // is false and does not fall back to the default.
    const std::pair<const char*, bool> values[] = {{"1", true}, {"true", true}, {"0", false}, {"yes", false},
                                                   {"TRUE", false}, {" 1", false}};
    for (auto [text, expected] : values) {
        BKLib::putStoredProperty(str("k"), str(text));
        EXPECT_EQ(BKLib::getStoredBool(str("k"), !expected), expected) << text;
    }
    BKLib::putStoredBool(str("k"), true);
    EXPECT_EQ(stored("k"), "1");
    EXPECT_TRUE(BKLib::getStoredBool(str("k"), false));
    BKLib::putStoredBool(str("k"), false);
    EXPECT_EQ(stored("k"), "0");
    // Storing null removes the entry, so the getter returns its default again.
    BKLib::putStoredProperty(str("k"), nullptr);
    EXPECT_EQ(stored("k"), "<null>");
    EXPECT_TRUE(BKLib::getStoredBool(str("k"), true));
}

TEST_F(Stores, LoadsKeepWhatReadsAndSavesOnlyCountWhenWritten) {
    // A missing store loads as empty and saved; a damaged one keeps what came before the fault.
    BKLib::putStoredProperty(str("a"), str("x"));
    // The unsaved entry a is dropped, since loading starts from an empty table even when there is
    // no store to read.
    BKLib::loadStoredProperties();
    EXPECT_EQ(BKLib::storedProperties->size(), 0);
    EXPECT_TRUE(BKLib::isStoreSaved());
    BKLib::putStoredProperty(str("a"), str("x"));
    BKLib::putStoredProperty(str("b"), str("y"));
    BKLib::saveStoredProperties();
    Bytes damaged = storeBytes("bkprop_bk0");
    // Two pairs take 4 + 8 + 8 = 20 bytes. Cutting three leaves the second value incomplete, so
    // one whole pair is kept although the count still says two.
    damaged.resize(damaged.size() - 3);
    ASSERT_TRUE(Utils::writeRecordStore(str("bkprop_bk0"), arrayOf(damaged)));
    BKLib::loadStoredProperties();
    EXPECT_EQ(BKLib::storedProperties->size(), 1);

    // A write that fails leaves the store unsaved and the old record in place.
    BKLib::putStoredProperty(str("c"), str("z"));
    // A non-empty folder under the temporary file's name makes the write fail before the record is
    // touched.
    fs::create_directories(ram() / "rms" / ".bkprop_bk0.tmp" / "block");
    BKLib::saveStoredProperties();
    EXPECT_FALSE(BKLib::isStoreSaved());
    EXPECT_EQ(storeBytes("bkprop_bk0"), damaged);
    fs::remove_all(ram() / "rms" / ".bkprop_bk0.tmp");
    BKLib::saveStoredProperties();
    EXPECT_TRUE(BKLib::isStoreSaved());
}

TEST_F(Stores, RuntimeStoreFirstRunAndShortStore) {
    BKLib::gameId = 5;
    BKLib::firstRunSeed->set(4242);
    Strings::currentLanguage = 0;
    // First run: no store, so it is written at once.
    BKLib::loadRuntimeStore();
    EXPECT_TRUE(BKLib::isFirstRun());
    const uint32_t seed = XIntWord(4242);
    // The layout is the number 1, the masked seed and the language index, four bytes each with the
    // high byte first: 12 bytes in all.
    const Bytes full = {0, 0, 0, 1, uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed), 0, 0, 0, 0};
    EXPECT_EQ(storeBytes("bk5"), full);

    // Next run: the stored seed wins.
    BKLib::firstRunSeed->set(1);
    // A changed seed in memory shows that the value comes from the store, and reading a full store
    // ends the first run.
    BKLib::loadRuntimeStore();
    EXPECT_FALSE(BKLib::isFirstRun());
    EXPECT_EQ(BKLib::firstRunSeed->get(), 4242);

    // 8 bytes: the seed reads, the language does not; a full store replaces it.
    BKLib::firstRun = true;
    const uint32_t other = XIntWord(99);
    ASSERT_TRUE(Utils::writeRecordStore(
        str("bk5"), arrayOf(Bytes{0, 0, 0, 1, uint8_t(other >> 24), uint8_t(other >> 16), uint8_t(other >> 8), uint8_t(other)})));
    BKLib::loadRuntimeStore();
    // A short store still counts as a first run, but the seed it did hold is kept and goes into
    // the full 12-byte store.
    EXPECT_TRUE(BKLib::isFirstRun());
    EXPECT_EQ(storeBytes("bk5").size(), 12u);
    EXPECT_EQ(BKLib::firstRunSeed->get(), 99);
}

TEST_F(Stores, StoredLanguageIndexOutsideTheCodesReadsAsZero) {
    settingsResource("lang_list: en,de,ru\nlang_names: E,D,R\ndf_usage: 1,1,1\n@eop\n");
    Strings::loadSettings(nullptr, false);
    // Three codes allow 0 to 2. 3 is the first index past the end, and -1 is stored as four FF
    // bytes and must read back as negative.
    for (int32_t index : {5, 3, -1, 2}) {
        ASSERT_TRUE(Utils::writeRecordStore(
            str("bk0"), arrayOf(Bytes{0, 0, 0, 1, 0, 0, 0, 0, uint8_t(index >> 24), uint8_t(index >> 16),
                                      uint8_t(index >> 8), uint8_t(index)})));
        // Starting from 1 tells both outcomes, 0 and 2, apart from a value that was simply left
        // alone.
        Strings::currentLanguage = 1;
        BKLib::loadRuntimeStore();
        EXPECT_EQ(Strings::currentLanguage, index == 2 ? 2 : 0) << index;
    }
}

TEST_F(Device, DeviceIdIsKeptOnceItHasTwoUnits) {
    struct Case {
        const char* name;
        const char* storedId;  // null: none stored
        const char* platformId;
        const char* expected;
        bool saved;
    };
    // An id shorter than two units is replaced by the platform's answer and the store is saved. A
    // longer one is returned without asking or saving. If the platform answers with nothing, the
    // result is null and no id stays stored, but the save still happens.
    const Case cases[] = {
        {"one unit is asked again", "X", "platform-id", "platform-id", true},
        {"two units are kept", "ab", "platform-id", "ab", false},
        {"nothing stored", nullptr, "platform-id", "platform-id", true},
        {"platform has none", nullptr, "", "<null>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BKLib::storedProperties->clear();
        if (c.storedId) BKLib::putStoredProperty(str("device.id"), str(c.storedId));
        // Cleared by hand because the puts above do not run in every case; afterwards the flag
        // shows whether the id lookup saved.
        BKLib::storeSaved = false;
        FakePlatform::deviceId = c.platformId;
        lang::DStringPtr id = Utils::getDeviceId();
        EXPECT_EQ(id ? utf8(id) : "<null>", c.expected);
        EXPECT_EQ(stored("device.id"), c.expected);
        EXPECT_EQ(BKLib::isStoreSaved(), c.saved);
    }
}

TEST_F(Device, SystemPropertiesPassThrough) {
    FakePlatform::deviceTexts[20] = "pt_BR";
    FakePlatform::systemId = "sys-9";
    // The language is the part of the locale before the underscore.
    EXPECT_EQ(utf8(Utils::getSystemLanguage()), "pt");
    EXPECT_EQ(utf8(Utils::getPhoneSysId()), "sys-9");
    // An empty id from the platform is reported as null, not as an empty string.
    FakePlatform::systemId = "";
    EXPECT_TRUE(Utils::getPhoneSysId().isNull());
}

TEST_F(Device, ResourceCandidates) {
    struct Case {
        int w, h;
        const char* name;
        const char* devsdk;  // null: not set
        int32_t osId;        // 14 is platform type 6
        std::vector<std::string> expected;
    };
    // The shorter screen side picks the folder: below 480 gives 240, 480 to 900 gives 480, and
    // above that 1920. So 1280x800 uses 480, and 901x1600 uses 1920. One leading slash is removed
    // and no more, which is why "//a" keeps one. The Data/Raw path needs both the exact text
    // "unity" and the matching platform type.
    const Case cases[] = {
        {1280, 800, "/ui/logo.png", nullptr, 3, {"ui/logo.png", "graphics/480/ui/logo.png"}},
        {1920, 1080, "/ui/logo.png", nullptr, 3, {"ui/logo.png", "graphics/1920/ui/logo.png"}},
        {320, 480, "a", nullptr, 3, {"a", "graphics/240/a"}},
        {479, 479, "a", nullptr, 3, {"a", "graphics/240/a"}},
        {480, 480, "a", nullptr, 3, {"a", "graphics/480/a"}},
        {900, 1600, "a", nullptr, 3, {"a", "graphics/480/a"}},
        {901, 1600, "a", nullptr, 3, {"a", "graphics/1920/a"}},
        {800, 600, "//a", nullptr, 3, {"/a", "graphics/480//a"}},
        {800, 600, "a", "unity", 14, {"a", "Data/Raw/a", "graphics/480/a"}},
        {800, 600, "a", "unity", 3, {"a", "graphics/480/a"}},
        {800, 600, "a", "Unity", 14, {"a", "graphics/480/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        BKLib::screenWidth = c.w;
        BKLib::screenHeight = c.h;
        FakePlatform::osId = c.osId;
        // Otherwise a devsdk value from the previous case would still be set.
        Strings::settings->clear();
        if (c.devsdk) BKLib::setProperty(str("devsdk"), str(c.devsdk));
        lang::DStringArrayPtr got = Utils::getResourceCandidates(str(c.name));
        std::vector<std::string> names;
        // The order counts, with the plain name ahead of the folder variants.
        for (int i = 0; i < got->length(); ++i) names.push_back(utf8(got->elementAt(i)));
        EXPECT_EQ(names, c.expected);
    }
    EXPECT_EQ(raised([] { Utils::getResourceCandidates(nullptr); }), lang::DNullPointerException);
}

TEST_F(Device, ConnectionInfo) {
    struct Case {
        const char* text;
        bool present;
        bool connected = false;
        int32_t type = 0;
        const char* typeName = "";
        int32_t subtype = 0;
        const char* subtypeName = "";
    };
    // The fields are the connected flag, type, type name, subtype and subtype name. At least five
    // are needed, though the last may be empty, and a sixth is ignored. Types outside the known
    // ones (7, -3, "zz") become 2, a subtype that is not a number becomes -1, and a flag other
    // than "1" means not connected.
    const Case cases[] = {
        {"1;1;WIFI;0;", true, true, 1, "WIFI", 0, ""},
        {"0;7;X;y;z", true, false, 2, "X", -1, "z"},
        {"1;-3;a;b;c", true, true, 2, "a", -1, "c"},
        {"1;0;MOBILE;13;LTE;extra", true, true, 0, "MOBILE", 13, "LTE"},
        {"yes;zz;;;", true, false, 2, "", -1, ""},
        {"1;0;MOBILE;13", false},
        {"1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakePlatform::connectionInfo = c.text;
        auto info = Utils::getNetworkConnectionInfo();
        ASSERT_EQ(!info.isNull(), c.present);
        // A text with too few fields gives null, so there is nothing more to compare.
        if (!c.present) continue;
        EXPECT_EQ(info->connected, c.connected);
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(utf8(info->typeName), c.typeName);
        EXPECT_EQ(info->subtype, c.subtype);
        EXPECT_EQ(utf8(info->subtypeName), c.subtypeName);
    }
    // A device that offers no information gives null as well, without raising.
    FakePlatform::deviceInfoPresent = false;
    zu::ExtStubsReset();
    EXPECT_TRUE(Utils::getNetworkConnectionInfo().isNull());
}

// The text that app_start carries: "=" and "," spelt out, so that it stands as one item.
TEST_F(Device, ConnectionDescription) {
    const struct {
        const char* info;
        const char* description;
    } cases[] = {
        {"1;1;wifi;0;a=b", "1/wifi;0/aequalb"},
        {"1;0;MO,BILE;13;L=T,E", "0/MOcommaBILE;13/LequalTcommaE"},
        {"1;9;;x;", "2/;-1/"},
        {"0;1;WIFI;0;", "not_connected"},
        {"1;0;MOBILE;13", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        FakePlatform::connectionInfo = c.info;
        EXPECT_EQ(utf8(BKLib::getConnectionDescription()), c.description) << c.info;
    }
}

}  // namespace
}  // namespace qmt::test
