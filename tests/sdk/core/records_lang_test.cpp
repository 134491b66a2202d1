/*
 * Checks stored blobs, the saved language number, a text input's hold on its objects and the pause
 * listener list, mostly against real files under ram(). The blob and language tests write through
 * the SDK, then look at the files or read the data back, and block a write by putting a folder
 * where a file should go. Language, locator and listener state is static, so tests release or
 * clear it before they end, and zero the shared call counter before counting.
 */
#include "framework/ostrel/gamelib/src/gamelib/lang_info.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/text_input.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using bk::Utils;
using gamelib::DLangInfo;
using Blobs = SdkTest;
using LangInfo = SdkTest;

// Drains the stream up to the negative end value. The int matters: a byte of 0xFF reads as 255 and
// stays distinct from the end.
Bytes readAll(const bk::DataInputStreamExPtr& in) {
    Bytes out;
    for (int b; (b = in->read()) >= 0;) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// A second write under the same name replaces the blob instead of adding a record, so "second
// blob" is record 1 with its 11 bytes.
TEST_F(Blobs, RoundTripIsRecordOneAndNullDeletes) {
    EXPECT_TRUE(Utils::writeRecordStore(str("save"), arrayOf("first")));
    EXPECT_TRUE(Utils::writeRecordStore(str("save"), arrayOf("second blob")));
    bk::DataInputStreamExPtr in = Utils::readRecordStore(str("save"));
    ASSERT_TRUE(in);
    EXPECT_EQ(readAll(in), (Bytes{'s', 'e', 'c', 'o', 'n', 'd', ' ', 'b', 'l', 'o', 'b'}));
    microedition::rms::DRecordStorePtr store = microedition::rms::DRecordStore::openRecordStore(str("save"), false);
    EXPECT_EQ(store->getNumRecords(), 1);
    EXPECT_EQ(store->getRecord(1)->length(), 11);
    store->closeRecordStore();

    // An empty array is a real record of length 0, whereas a null array deletes the store and
    // later reads give null.
    EXPECT_TRUE(Utils::writeRecordStore(str("empty"), arrayOf("")));
    EXPECT_EQ(Utils::readRecordStore(str("empty"))->available(), 0);

    EXPECT_TRUE(Utils::writeRecordStore(str("save"), lang::DbyteArrayPtr()));
    EXPECT_TRUE(Utils::readRecordStore(str("save")).isNull());
    EXPECT_TRUE(Utils::readRecordStore(str("never")).isNull());
    // Reading an unknown name must not create its file, and deleting a store that does not exist
    // counts as success.
    EXPECT_FALSE(fs::exists(ram() / "rms" / "never"));
    EXPECT_TRUE(Utils::writeRecordStore(str("never"), lang::DbyteArrayPtr()));
    EXPECT_FALSE(Utils::writeRecordStore(str("../escape"), arrayOf("x")));
    Utils::closeQuietly(io::DInputStreamPtr());
}

// The new blob goes to a temporary file beside the record first, so a failure at that stage leaves
// the old bytes readable.
TEST_F(Blobs, FailedWriteKeepsTheOldRecord) {
    ASSERT_TRUE(Utils::writeRecordStore(str("profile"), arrayOf("old save")));
    // The temporary file cannot be made: a non-empty folder stands in its place.
    fs::create_directories(ram() / "rms" / ".profile.tmp" / "block");
    EXPECT_FALSE(Utils::writeRecordStore(str("profile"), arrayOf("new save")));
    fs::remove_all(ram() / "rms" / ".profile.tmp");
    bk::DataInputStreamExPtr in = Utils::readRecordStore(str("profile"));
    ASSERT_TRUE(in);
    EXPECT_EQ(readAll(in), (Bytes{'o', 'l', 'd', ' ', 's', 'a', 'v', 'e'}));
}

TEST_F(Blobs, ResourceFailuresBecomePlainIOException) {
    struct Locator final : lang::DObject, io::DResourceLocator {
        io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override {
            if (name->equals(u"ok")) return io::DInputStreamPtr(new io::DByteArrayInputStream(arrayOf("z")));
            lang::throwException(name->equals(u"eof") ? lang::DEOFException : lang::DIllegalStateException);
        }
        Locator() : io::DResourceLocator(this) {}
    };
    // With no locator set, the lookup raises a null pointer exception before any name is tried.
    EXPECT_EQ(raised([] { Utils::getResourceAsStream(str("ok")); }), lang::DNullPointerException);
    lang::DPtr<Locator> locator(new Locator);
    bk::BKLib::resourceLocator = io::DResourceLocatorPtr(locator.raw());
    EXPECT_EQ(Utils::getResourceAsStream(str("ok"))->read(), 'z');
    // An end-of-file exception from the locator comes out as an IOException; an illegal state
    // exception passes through unchanged.
    EXPECT_EQ(raised([] { Utils::getResourceAsStream(str("eof")); }), lang::DIOException);
    EXPECT_EQ(raised([] { Utils::getResourceAsStream(str("x")); }), lang::DIllegalStateException);
    // The locator is a local object and the pointer is static, so it is cleared before the test
    // ends.
    bk::BKLib::resourceLocator = nullptr;
}

// Counts its own destruction through a pointer, so the counter must outlive every probe.
struct Probe : lang::DObject {
    explicit Probe(int* destroyed) : destroyed(destroyed) {}
    ~Probe() override { ++*destroyed; }
    int* destroyed;
};

int g_calls = 0;
void countCall(const lang::DObjectPtr&) { ++g_calls; }

TEST_F(LangInfo, FileCasesAndListeners) {
    // The file is a four-byte big-endian signed number: FF FF FF FE reads as -2, and three bytes
    // are too few and read as 0. Contents holding zero bytes are built with an explicit length,
    // since a plain literal would end at the first one.
    struct Case {
        const char* name;
        std::string content;  // "-" : no file
        int32_t want;
    } cases[] = {{"missing", "-", 0}, {"short", std::string("\0\0\1", 3), 0},
                 {"valid", std::string("\0\0\0\3", 4), 3}, {"negative", "\xff\xff\xff\xfe", -2}};
    for (const Case& c : cases) {
        // Without the release, the language held from the previous case would be returned and the
        // new file never read.
        DLangInfo::release();
        fs::remove(ram() / "langid");
        if (c.content != "-") put(ram() / "langid", c.content);
        EXPECT_EQ(DLangInfo::getLanguage(), c.want) << c.name;
    }

    DLangInfo::release();
    fs::remove(ram() / "langid");
    g_calls = 0;
    lang::DObjectPtr data(new lang::DObject);
    util::DCallBackPtr a(new util::DCallBack(&countCall, data));
    DLangInfo::addListener(a);
    // The same callback again, then a new one with equal function and data: the single call
    // counted after the change to 2 shows that all three are one entry.
    DLangInfo::addListener(a);
    DLangInfo::addListener(util::DCallBackPtr(new util::DCallBack(&countCall, data)));
    EXPECT_EQ(DLangInfo::getLanguage(), 0);
    // The language is already 0, so no listener runs, yet the file is written because none
    // existed.
    DLangInfo::setLanguage(0);
    EXPECT_EQ(get(ram() / "langid"), std::string("\0\0\0\0", 4));
    EXPECT_EQ(g_calls, 0);
    DLangInfo::setLanguage(2);
    EXPECT_EQ(get(ram() / "langid"), std::string("\0\0\0\2", 4));
    EXPECT_EQ(g_calls, 1);
    fs::remove(ram() / "langid");
    // Language 2 is already saved, so setting it again does not bring the removed file back; -1 is
    // ignored, with neither a write nor a call.
    DLangInfo::setLanguage(2);
    DLangInfo::setLanguage(-1);
    EXPECT_FALSE(fs::exists(ram() / "langid"));
    EXPECT_EQ(g_calls, 1);
    put(ram() / "langid", std::string("\0\0\0\2", 4));
    DLangInfo::release();
    EXPECT_EQ(DLangInfo::getLanguage(), 2);
    DLangInfo::release();
}

TEST_F(LangInfo, UnwritableFolderStillChangesTheLanguage) {
    DLangInfo::release();
    // A folder where the file would go: no write succeeds, whoever runs the test.
    fs::create_directories(ram() / "langid" / "x");
    g_calls = 0;
    DLangInfo::addListener(util::DCallBackPtr(new util::DCallBack(&countCall)));
    DLangInfo::setLanguage(4);
    fs::remove_all(ram() / "langid");
    // The change holds in memory and the listener runs despite the failed write; the cleared saved
    // flag is what makes setting the same value again retry it.
    EXPECT_EQ(DLangInfo::getLanguage(), 4);
    EXPECT_EQ(g_calls, 1);
    EXPECT_FALSE(DLangInfo::getInstance()->saved);
    DLangInfo::setLanguage(4);  // tried again now that the folder takes it
    EXPECT_TRUE(DLangInfo::getInstance()->saved);
    EXPECT_EQ(get(ram() / "langid"), std::string("\0\0\0\4", 4));
    DLangInfo::release();
}

TEST(TextInputTest, TextAndReleases) {
    int destroyed = 0;
    {
        lang::DPtr<bk::gui::TextInput> field(new bk::gui::TextInput(
            str("Name"), str("Bob"), true, false, lang::DObjectPtr(new Probe(&destroyed)),
            lang::DObjectPtr(new Probe(&destroyed)), 24));
        EXPECT_TRUE(field->password);
        std::string text = utf8(field->toString());
        // The middle of the text varies between runs, so just its start and its last 12 characters
        // are compared.
        EXPECT_EQ(text.substr(text.size() - 12), " (Name: Bob)");
        EXPECT_EQ(text.rfind("DObject@", 0), 0u);
    }
    // The field held the sole references to both probes, so leaving the block destroys both.
    EXPECT_EQ(destroyed, 2);
}

struct PauseProbe : lang::DObject {
    std::string* log;
    char name;
    void onPause(bool paused) { *log += name, *log += paused ? '+' : '-'; }
};

TEST(BKLibTest, PauseListenersAddOnceAndRemove) {
    std::string log;
    lang::DPtr<PauseProbe> a(new PauseProbe), b(new PauseProbe);
    a->log = b->log = &log;
    a->name = 'A', b->name = 'B';
    auto da = bk::PauseListener::bind<&PauseProbe::onPause>(a.raw());
    auto db = bk::PauseListener::bind<&PauseProbe::onPause>(b.raw());
    bk::BKLib::addPauseListener(da);
    bk::BKLib::addPauseListener(db);
    // Adding an equal delegate again changes nothing, and calls follow the order of adding, hence
    // "A+B+".
    bk::BKLib::addPauseListener(da);
    ASSERT_EQ(bk::BKLib::pauseListeners().size(), 2u);
    for (const auto& l : bk::BKLib::pauseListeners()) l.invoke(true);
    EXPECT_EQ(log, "A+B+");
    bk::BKLib::removePauseListener(da);
    ASSERT_EQ(bk::BKLib::pauseListeners().size(), 1u);
    EXPECT_EQ(bk::BKLib::pauseListeners()[0].target, b.raw());
    bk::BKLib::clearPauseListeners();

    // No fixture stands behind this test, so it sets up the constants and releases them itself.
    bk::BKLib::initConstants();
    EXPECT_EQ(utf8(bk::BKLib::truthWordA), "1");
    EXPECT_EQ(utf8(bk::BKLib::truthWordB), "true");
    EXPECT_EQ(utf8(bk::BKLib::settingNames->elementAt(5)), "version");
    EXPECT_TRUE(bk::BKLib::getPName().isNull());
    EXPECT_TRUE(bk::BKLib::isGuiMissing());
    EXPECT_EQ(utf8(bk::BKLib::getSdkVersion()), "1.3.0");
    bk::BKLib::releaseStatics();
    EXPECT_TRUE(bk::BKLib::maskingInteger.isNull());
}

class NoResources final : public lang::DObject, public io::DResourceLocator {
public:
    NoResources() : io::DResourceLocator(this) {}
    io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr&) override {
        lang::throwException(lang::DIOException);
    }
};

TEST_F(LangInfo, ReleaseDropsTheInstanceAndTheLanguageLocatorOnceAndOneListenerStaysOne) {
    lang::DPtr<NoResources> owner(new NoResources);
    DLangInfo::languageLocator = io::DResourceLocatorPtr(owner.raw());
    const lang::DWeakPointer instance = DLangInfo::getInstance()->weakPointer();
    // One reference is the local owner and the other the static locator. Release drops the second,
    // and a repeated release must not drop one more.
    EXPECT_EQ(owner->referenceCount(), 2);
    DLangInfo::release();
    EXPECT_FALSE(instance.get()) << "the last reference went";
    EXPECT_FALSE(DLangInfo::languageLocator);
    EXPECT_EQ(owner->referenceCount(), 1);
    DLangInfo::release();
    EXPECT_FALSE(DLangInfo::languageLocator);

    lang::DObjectPtr data(new lang::DObject);
    DLangInfo::addListener(util::DCallBackPtr(new util::DCallBack(&countCall, data)));
    DLangInfo::addListener(util::DCallBackPtr(new util::DCallBack(&countCall, data)));
    EXPECT_EQ(DLangInfo::getInstance()->listeners->size(), 1) << "equal callbacks are one entry";
    DLangInfo::release();
}

}  // namespace
}  // namespace qmt::test
