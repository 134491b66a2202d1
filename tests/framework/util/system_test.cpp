/*
 * Checks property lookups, alerts, the keep-screen-on switch and shared property blobs against a
 * scripted platform. A test writes the answers it wants into the static fields of FakePlatform,
 * calls DSystem or SharedProperties, then compares the returned value or what the platform
 * recorded. The fixture resets those fields before each test, but within a test they carry over
 * from step to step, so the order of the steps matters. Framework exceptions are compared by code
 * through raisedCode.
 */
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/util/shared_properties.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/util/fake_platform.h"

namespace qmt::lang {
namespace {

using test::FakePlatform;

DStringPtr key(const char* k) { return DStringPtr(new DString(k)); }
DStringPtr prop(const char* k) { return DSystem::getProperty(key(k)); }
// "<null>" for a null answer.
std::string propText(const char* k) {
    DStringPtr v = prop(k);
    if (!v) return "<null>";
    std::string out;
    // Each character is cut to one byte, so the expected texts must stay in the single-byte range.
    for (int i = 0; i < v->length(); ++i) out += static_cast<char>(v->charAt(i));
    return out;
}

class SystemTest : public testing::Test {
protected:
    void SetUp() override { FakePlatform::reset(); }
};

TEST_F(SystemTest, FixedPropertiesAndUnknownKeys) {
    EXPECT_EQ(propText("file.separator"), "/");
    EXPECT_EQ(propText("app.respath"), "ram:/");
    EXPECT_EQ(propText("app.fullpath"), "rom:/");
    // An unknown key gives a null text but -1 as a number, so a caller cannot tell a missing
    // number from a real -1.
    EXPECT_EQ(propText("unknown.key"), "<null>");
    EXPECT_EQ(DSystem::getPropertyInt(key("unknown.key")), -1);
    EXPECT_EQ(DSystem::getPropertyInt(key("sound.frequency")), 44100);
    EXPECT_EQ(DSystem::getPropertyInt(key("platform.type")), 1);
    EXPECT_EQ(DSystem::getPropertyLong(key("unknown.key")), -1);
    // These keys are recognised but refused: they raise, unlike an unknown key, which quietly
    // answers null or -1.
    for (const char* k : {"dui", "platform.network"})
        EXPECT_EQ(test::raisedCode([&] { prop(k); }), DUnsupportedOperationException) << k;
    for (const char* k : {"input.precise_touches", "input.softkeys", "input.qwerty"})
        EXPECT_EQ(test::raisedCode([&] { DSystem::getPropertyInt(key(k)); }), DUnsupportedOperationException) << k;
    EXPECT_EQ(test::raisedCode([] { DSystem::getProperty(nullptr); }), DNullPointerException);
    EXPECT_EQ(test::raisedCode([] { DSystem::getPropertyBytes(nullptr); }), DNullPointerException);
}

TEST_F(SystemTest, LanguageAndLocaleFromThePlatformLocale) {
    // The language is cut out only where two letters stand before a separator: pt_BR gives pt and
    // zh-Hant gives zh, while de and x_Y fall back to en. The full locale passes through unchanged
    // even then, and the empty one becomes en_GB.
    struct Row {
        const char *locale, *language, *full;
    } rows[] = {{"pt_BR", "pt", "pt_BR"}, {"de", "en", "de"},        {"x_Y", "en", "x_Y"},
                {"zh-Hant", "zh", "zh-Hant"}, {"", "en", "en_GB"}};
    for (const Row& r : rows) {
        FakePlatform::deviceTexts[20] = r.locale;
        EXPECT_EQ(propText("system.language"), r.language) << r.locale;
        EXPECT_EQ(propText("microedition.locale"), r.full) << r.locale;
    }
}

TEST_F(SystemTest, OperatorCodeParts) {
    // The first three digits are the mcc and the rest the mnc, so 25001 splits into 250 and 01.
    // With four digits the mnc stays empty instead of becoming "0", and with two digits both parts
    // are empty.
    struct Row {
        const char *code, *mcc, *mnc;
    } rows[] = {{"25001", "250", "01"}, {"2500", "250", ""}, {"25", "", ""}};
    for (const Row& r : rows) {
        FakePlatform::operatorCode = r.code;
        EXPECT_EQ(propText("wireless.messaging.sms.smsc"), r.code);
        EXPECT_EQ(propText("wireless.messaging.sms.mcc"), r.mcc) << r.code;
        EXPECT_EQ(propText("wireless.messaging.sms.mnc"), r.mnc) << r.code;
    }
    // A code that is too short gives empty parts, but an empty code raises.
    FakePlatform::operatorCode = "";
    EXPECT_EQ(test::raisedCode([] { prop("wireless.messaging.sms.mcc"); }), DNullPointerException);
}

TEST_F(SystemTest, DeviceInformationTextsNumbersAndBytes) {
    FakePlatform::sdCardPath = "/media/card";
    FakePlatform::deviceCrc = 0x0102030405060708;
    EXPECT_EQ(propText("device.sdcard.path"), "raw:///media/card");
    // A missing directory answers null, while the package name below is an empty text; callers
    // have to handle both.
    EXPECT_EQ(propText("device.external.dir"), "<null>");
    EXPECT_EQ(propText("android.package_name"), "");
    EXPECT_EQ(propText("app.manifest_param.store"), "gplay");
    EXPECT_EQ(propText("app.manifest_param.other"), "");
    EXPECT_EQ(propText("internet.connection"), "true");
    EXPECT_EQ(propText("connection.info"), "1;0;WIFI;0;");
    // The low 32 bits of this value are all zero, so a result cut to an int anywhere on the way
    // would read 0.
    EXPECT_EQ(DSystem::getPropertyLong(key("internal.free.space")), int64_t{5} << 32);
    EXPECT_EQ(DSystem::getPropertyInt(key("hardware.screen.real_width")), -1);
    DbyteArrayPtr crc = DSystem::getPropertyBytes(key("device.crc"));
    ASSERT_TRUE(crc);
    // The number is laid out with its highest byte first: 0x01 lands at index 0 and 0x08 at index
    // 7.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(crc->data()[i], i + 1);
    EXPECT_FALSE(DSystem::getPropertyBytes(key("device.other")));

    // Without device information each property fails in its own form: null for the connection
    // text, the word "false" for the yes-or-no question, -1 for the number.
    FakePlatform::deviceInfoPresent = false;
    zu::ExtStubsReset();
    EXPECT_EQ(propText("connection.info"), "<null>");
    EXPECT_EQ(propText("internet.connection"), "false");
    EXPECT_EQ(DSystem::getPropertyLong(key("internal.free.space")), -1);
}

TEST_F(SystemTest, DeviceIdComesFromTheSharedStoreElseFromTheDeviceAndIsStored) {
    FakePlatform::deviceId = "dev-1";
    // The text has 13 characters; the length 14 takes in the literal's closing zero byte, which
    // belongs to the stored blob.
    FakePlatform::blob = std::string("a=1;UUID=kept", 14);
    FakePlatform::blobSize = 14;
    EXPECT_EQ(propText("device.id"), "kept");
    // An id found in the store is used as it is, and the store is not written again.
    EXPECT_EQ(FakePlatform::writes, 0);

    FakePlatform::blobSize = -1;  // nothing stored yet
    EXPECT_EQ(propText("device.id"), "dev-1");
    // Ten characters and the closing zero byte make 11.
    EXPECT_EQ(FakePlatform::written, std::string("UUID=dev-1", 11));

    FakePlatform::osId = 18;  // a platform that keeps its own id
    // The store still reports -1 here, so the id again comes from the device; the cleared counter
    // shows that this time it is not saved.
    FakePlatform::writes = 0;
    EXPECT_EQ(propText("device.id"), "dev-1");
    EXPECT_EQ(FakePlatform::writes, 0);
}

TEST_F(SystemTest, TextureCompressionTokensAndGlVersionAreKept) {
    FakePlatform::glVersion = 0x200;
    FakePlatform::glExtensions = "GL_EXT_texture_compression_s3tc GL_OES_compressed_ETC1_RGB8_texture GL_foo";
    // The tokens come in a fixed order, not in that of the extension list, where s3tc stands
    // first. The unknown GL_foo leaves no token.
    EXPECT_EQ(propText("device.tex.compression"), "etc1;s3tc");
    FakePlatform::glExtensions = nullptr;
    EXPECT_EQ(propText("device.tex.compression"), "etc1;s3tc");  // kept from the first question

    EXPECT_EQ(DSystem::getGLVersionMajor(), 2);
    // A different version is set so that a second reading would show up as 3.
    FakePlatform::glVersion = 0x300;
    EXPECT_EQ(DSystem::getPropertyInt(key("gl.version.major")), 2);
    EXPECT_EQ(FakePlatform::glVersionAsked, 2);  // once for the extensions, once for the version
}

TEST_F(SystemTest, KeepScreenOnHoldsOneTaskUntilSwitchedOff) {
    util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance();
    ASSERT_TRUE(scheduler);
    // Run once first so that pending work is settled, then compare with this count instead of
    // zero, since the scheduler instance is shared and may already hold tasks.
    scheduler->run();
    const int before = scheduler->taskCount();
    // Switching on twice must not add a second task, or a single switch-off would leave one
    // behind.
    for (int i = 0; i < 2; ++i) DSystem::setProperty(key("system.keepscreenon"), key("true"));
    scheduler->run();
    EXPECT_EQ(scheduler->taskCount(), before + 1);
    EXPECT_EQ(propText("system.keepscreenon"), "true");
    // A null value counts as switching off. The scheduler has to run again before its count is
    // read.
    DSystem::setProperty(key("system.keepscreenon"), nullptr);
    scheduler->run();
    EXPECT_EQ(scheduler->taskCount(), before);
    EXPECT_EQ(propText("system.keepscreenon"), "false");
}

TEST_F(SystemTest, AlertWithoutTheDialogExtensionShowsTheMessageAsItIs) {
    // Static, so that the lambda can set it without a capture.
    static bool called = false;
    util::DCallBackPtr callback(new util::DCallBack([](const DObjectPtr&) { called = true; }));
    // The percent sign proves that the message is not used as a format string: a formatter would
    // take "% d" for a conversion.
    DSystem::alert(key("Title"), key("50% done"), nullptr, callback);
    EXPECT_EQ(FakePlatform::errorText, "50% done");
    EXPECT_FALSE(called);
}

TEST_F(SystemTest, AlertsThroughTheDialogExtensionDeliverThePressedButton) {
    FakePlatform::dialogPresent = true;
    static int pressed = -1;
    util::DCallBackPtr callback(new util::DCallBack(
        [](const DObjectPtr& button) { pressed = static_cast<DInteger*>(button.raw())->intValue(); }));
    DStringArrayPtr labels(new DStringArray(4));
    labels->setElementAt(0, key("Yes").raw());
    labels->setElementAt(1, key("No").raw());
    // The null title reaches the dialog as an empty text, and the callback stays pending under the
    // id 1 until the result comes.
    DSystem::alert(nullptr, key("Sure?"), labels, callback);
    EXPECT_EQ(FakePlatform::shownMessage, "Sure?");
    EXPECT_EQ(FakePlatform::shownTitle, "");
    EXPECT_EQ(FakePlatform::shownButtons, "Yes|No|");  // up to the first empty label
    EXPECT_EQ(FakePlatform::shownId, 1);
    // Without labels the dialog gets a single OK button. Both dialogs are now open and share one
    // registration of the result function.
    DSystem::alert(key("T"), key("Plain"), nullptr, nullptr);
    EXPECT_EQ(FakePlatform::shownButtons, "OK|");
    EXPECT_EQ(FakePlatform::shownId, 2);
    EXPECT_EQ(FakePlatform::dialogRegistrations, 1);
    ASSERT_NE(FakePlatform::dialogResult, nullptr);
    // The first number is the dialog's id, the second the button's index: button 1 of dialog 1 is
    // "No". The callback receives the index boxed as a DInteger.
    FakePlatform::dialogResult(1, 1);
    EXPECT_EQ(pressed, 1);
    FakePlatform::dialogResult(2, 0);  // no callback waits for it; the last one unregisters
    EXPECT_EQ(FakePlatform::dialogResult, nullptr);
    EXPECT_TRUE(FakePlatform::errorText.empty());
}

TEST_F(SystemTest, SharedPropertiesBlobs) {
    // An entry without "=" and one with an empty key are dropped, and for a repeated key the last
    // entry decides, so the second blob leaves just a=d. A size of 0 or 1048576, a failed read or
    // broken UTF-8 gives a null table, not an empty one.
    struct Row {
        std::string blob;
        int32_t size;
        int32_t readResult;
        const char* expected;  // "k=v" pairs in key order, or "<null>"
    } rows[] = {
        {"a=1;b=2", 8, 0, "a=1 b=2"},
        {"x;=x;a=b=c;a=d", 15, 0, "a=d"},
        {"a=1", 0, 0, "<null>"},
        {"a=1", 1048576, 0, "<null>"},
        {"a=1", 4, 1, "<null>"},
        {"a=\xC3", 4, 0, "<null>"},  // cut UTF-8
        {"a=1", 3, 0, "a=1"},        // no zero byte: the blob's end ends the text
    };
    for (const Row& r : rows) {
        FakePlatform::blob = r.blob;  // the rest of the reported size reads as zero bytes
        FakePlatform::blobSize = r.size;
        FakePlatform::readResult = r.readResult;
        util::DHashtablePtr table = util::SharedProperties::load(nullptr);
        std::string got = "<null>";
        if (table) {
            got.clear();
            // Asking for the keys in a fixed order keeps the result independent of the hash order;
            // "x" and the empty key are asked for to show that they were dropped.
            for (const char* k : {"a", "b", "x", ""})
                if (auto* v = static_cast<DString*>(table->get(DObjectPtr(key(k).raw())))) {
                    if (!got.empty()) got += ' ';
                    // Only the first character of a value is compared, so the rows use values of
                    // one character.
                    got += std::string(k) + "=" + static_cast<char>(v->charAt(0));
                }
        }
        EXPECT_EQ(got, r.expected) << r.blob;
    }
    // An empty table is still written, as a lone zero byte, whereas a null table is refused below.
    util::SharedProperties::save(nullptr, util::DHashtablePtr(new util::DHashtable(11, 75)));
    EXPECT_EQ(FakePlatform::written, std::string(1, '\0'));
    util::DHashtablePtr pairs(new util::DHashtable(11, 75));
    pairs->put(DObjectPtr(key("a").raw()), DObjectPtr(key("1").raw()));
    pairs->put(DObjectPtr(key("b").raw()), DObjectPtr(DStringPtr(u"\u00e9").raw()));
    util::SharedProperties::save(nullptr, pairs);
    // The accented letter takes two bytes, so the text is 6 + 2 = 8 bytes before the terminator.
    EXPECT_EQ(FakePlatform::written, std::string("a=1;b=\xC3\xA9", 8) + '\0');  // key order, UTF-8, terminated
    EXPECT_EQ(test::raisedCode([] { util::SharedProperties::save(nullptr, nullptr); }), DIllegalArgumentException);
}

}  // namespace
}  // namespace qmt::lang
