/*
 * Checks building mailto addresses, collecting the supported network kinds, and driving the
 * clipboard, mail and offer wall through platform extensions. Fake extension functions append what
 * they receive to the static lists of Recorded and keep the offer-wall callbacks, so a test can
 * fire these itself and watch which Receiver hears them. Registered extensions, the Recorded lists
 * and the registered kinds are process-wide state. Missing extensions can therefore be tested only
 * before registerFakes has run, and the tests that fill the kinds release them at the end.
 */
#include <string>
#include <vector>

#include "engine/core/ext_stubs.h"
#include "launcher/core/extensions/extensions.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/platform_utils.h"
#include "sdk/quillcrest/quillcrest.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using bk::PlatformUtils;
using bk::PlatformUtilsImpl;

// Recording stand-ins of the clipboard, OS-execution and offer-wall extensions.
struct Recorded {
    static inline std::vector<std::string> clipboard, executed, shown;
    static inline std::vector<int32_t> registeredEvents;
    // The two callbacks last handed to OfferwallRegister, null until then; the test calls them in
    // place of the extension.
    static inline int32_t (*closed)(void*, void*) = nullptr;
    static inline int32_t (*result)(void*, void*) = nullptr;
};
int32_t ClipboardSet(const char* text) { return Recorded::clipboard.push_back(text), 0; }
int32_t ExecRun(const char* text, uint8_t) { return Recorded::executed.push_back(text), 0; }
// Event 0 stores the closed callback and any other number the result callback. Each call is also
// logged, so a second registration would show up in registeredEvents.
int32_t OfferwallRegister(int32_t event, const void* f, void*) {
    Recorded::registeredEvents.push_back(event);
    auto fn = reinterpret_cast<int32_t (*)(void*, void*)>(const_cast<void*>(f));
    (event == 0 ? Recorded::closed : Recorded::result) = fn;
    return 0;
}
// Returns 1 where the other fakes return 0; showOfferwall is expected to give true with this
// answer.
int32_t OfferwallShow(const char* text) { return Recorded::shown.push_back(text), 1; }
int32_t Unused() { return 0; }

// Registers the three fakes at most once per process. The flag is set before the assertions, so a
// failed registration is not tried again by a later call.
void registerFakes() {
    static bool done = false;
    if (done) return;
    done = true;
    // The position in each table selects the function: the clipboard setter is the third entry,
    // and Unused fills the slots these tests don't record. The size passed on is in bytes, not
    // entries.
    const void* clipboard[] = {reinterpret_cast<const void*>(&Unused), reinterpret_cast<const void*>(&Unused),
                               reinterpret_cast<const void*>(&ClipboardSet), reinterpret_cast<const void*>(&Unused)};
    const void* exec[] = {reinterpret_cast<const void*>(&ExecRun), reinterpret_cast<const void*>(&Unused)};
    const void* wall[] = {reinterpret_cast<const void*>(&OfferwallRegister),
                          reinterpret_cast<const void*>(&OfferwallShow), reinterpret_cast<const void*>(&Unused)};
    uint32_t flags[4] = {};
    ASSERT_EQ(k7q::ExtensionRegister("k7qClipboard", clipboard, sizeof clipboard, flags, nullptr, nullptr, 0), 1);
    ASSERT_EQ(k7q::ExtensionRegister("k7qOSExec", exec, sizeof exec, flags, nullptr, nullptr, 0), 1);
    ASSERT_EQ(k7q::ExtensionRegister("k8qBKOfferwallUI", wall, sizeof wall, flags, nullptr, nullptr, 0), 1);
    zu::ExtStubsReset();
}

// Logs what it hears in order of arrival, so one string shows both the calls and their sequence.
class Receiver : public lang::DObject {
public:
    void closed() { log += "closed;"; }
    void result(lang::DStringPtr text) { log += "result:" + utf8(text) + ";"; }
    std::string log;
};

using PlatformUtilsTest = SdkTest;

// A null part becomes empty text, but the subject and body keys stay in the address. Each part is
// escaped on its own, so the "&" of "x&y" turns into %26 and cannot start a new parameter; a space
// becomes %20, and "!" stays as it is.
TEST_F(PlatformUtilsTest, MailtoUrlEncodesEachPart) {
    struct Case {
        const char *to, *subject, *body, *url;
    } cases[] = {
        {nullptr, nullptr, nullptr, "mailto:?subject=&body="},
        {"a b@c", "x&y", "1 2", "mailto:a%20b%40c?subject=x%26y&body=1%202"},
        {"me@home", nullptr, "hi!", "mailto:me%40home?subject=&body=hi!"},
    };
    for (const Case& c : cases) {
        // Keeps null as a null string pointer, so the null cases don't turn into empty strings.
        auto s = [](const char* t) { return t ? str(t) : lang::DStringPtr(); };
        EXPECT_EQ(utf8(PlatformUtilsImpl::mailtoUrl(s(c.to), s(c.subject), s(c.body))), c.url);
    }
}

// A kind with a fixed answer, or one that raises.
class Kind final : public bk::socialnetwork::ISubNetworkType {
public:
    Kind(const char16_t* name, int answer) : name_(name), answer_(answer) {}
    lang::DStringPtr getId() const override { return lang::DStringPtr(name_); }
    lang::DStringPtr getName() const override { return lang::DStringPtr(name_); }
    bk::socialnetwork::ISubNetworkPtr createSubNetwork() override { return nullptr; }
    bool isSupported() override {
        // A negative answer raises, 1 means supported, and other values mean unsupported.
        if (answer_ < 0) lang::throwException(lang::DIllegalStateException);
        return answer_ == 1;
    }

private:
    // Borrowed pointer, not a copy: the text must outlive the object, as the literals used here
    // do. It serves as both id and name.
    const char16_t* name_;
    int answer_;
};

TEST_F(PlatformUtilsTest, KindsInOrderNoneSupportedWithoutTheirModules) {
    bk::PlatformUtilsPtr a = PlatformUtils::getInstance();
    EXPECT_EQ(a.raw(), PlatformUtils::getInstance().raw());
    bk::BKLib::initSubNetworks();
    std::string names;
    for (int i = 0; i < bk::BKLib::registeredTypes->size(); ++i)
        names += utf8(static_cast<bk::socialnetwork::ISubNetworkType*>(bk::BKLib::registeredTypes->elementAt(i))
                          ->getName()) + ";";
    EXPECT_EQ(names, "Quillcrest;VKontakte;GooglePlayGames;Facebook;GameCenter;");
    EXPECT_EQ(bk::BKLib::registeredTypes->elementAt(0), bk::quillcrest::Quillcrest::TYPE().raw())
        << "the player service's own kind";
    // Registered is not the same as supported: all five kinds are in the list, yet none is
    // offered, and the lookup by id finds nothing either.
    EXPECT_EQ(bk::BKLib::getSupportedSubNetworkTypes()->length(), 0);
    EXPECT_EQ(bk::socialnetwork::SubNetworkType::findById(str("fb")), nullptr);
    // One object per kind, whoever asks.
    util::DVectorPtr again = bk::Utils::getSubNetworkTypes();
    for (int i = 0; i < again->size(); ++i) EXPECT_EQ(again->elementAt(i), bk::BKLib::registeredTypes->elementAt(i));
    bk::BKLib::releaseSubNetworks();
    // After the release the result is still an array, with length 0, and not null.
    EXPECT_EQ(bk::BKLib::getSupportedSubNetworkTypes()->length(), 0);
}

// Of a=1, b=0, c=raises and d=1, only a and d remain, in their registered order. The exception
// from c must neither escape nor stop the walk before d.
TEST_F(PlatformUtilsTest, SupportedKindsSkipUnsupportedAndRaisingOnes) {
    util::DVectorPtr kinds(new util::DVector());
    for (auto [name, answer] : {std::pair{u"a", 1}, {u"b", 0}, {u"c", -1}, {u"d", 1}})
        kinds->addElement(lang::DObjectPtr(new Kind(name, answer)));
    // Puts the kinds straight into the shared list in place of initSubNetworks; the release at the
    // end keeps them from reaching other tests.
    bk::BKLib::registeredTypes = kinds;
    bk::SubNetworkTypeArray supported = bk::BKLib::getSupportedSubNetworkTypes();
    ASSERT_EQ(supported->length(), 2);
    EXPECT_EQ(utf8(supported->elementAt(0)->getName()), "a");
    EXPECT_EQ(utf8(supported->elementAt(1)->getName()), "d");
    EXPECT_EQ(bk::socialnetwork::SubNetworkType::findById(str("d")), supported->elementAt(1));
    EXPECT_EQ(bk::socialnetwork::SubNetworkType::findById(str("b")), nullptr) << "only supported kinds";
    EXPECT_EQ(bk::socialnetwork::SubNetworkType::findById(nullptr), nullptr);
    bk::BKLib::releaseSubNetworks();
}

// Missing first, then through the recording extensions: registration is once per process.
TEST_F(PlatformUtilsTest, ExtensionsMissingThenRecorded) {
    bk::PlatformUtilsPtr p = PlatformUtils::getInstance();
    lang::DPtr<Receiver> r(new Receiver());
    auto closed = lang::WeakDelegate::bind<&Receiver::closed>(r.raw());
    auto result = PlatformUtils::TextDelegate::bind<&Receiver::result>(r.raw());
    // If the fakes were already registered in this process, for example when the tests are
    // repeated, the missing state can't be had any more and this half is skipped.
    if (!PlatformUtilsImpl::offerwallRegistered()) {
        EXPECT_FALSE(p->isClipboardAvailable());
        EXPECT_FALSE(p->isMailAvailable());
        EXPECT_FALSE(p->isOfferwallAvailable());
        EXPECT_EQ(raised([&] {
                      p->copyToClipboard(str("x"));
                      p->sendMail(str("a"), str("b"), str("c"));
                  }),
                  0u);
        EXPECT_FALSE(p->showOfferwall(str("w"), closed, result));
        // A failed show must leave the callbacks unregistered, or the later call would skip
        // registering them.
        EXPECT_FALSE(PlatformUtilsImpl::offerwallRegistered());
    }
    registerFakes();
    p->copyToClipboard(nullptr);
    p->copyToClipboard(str("copied"));
    // Null text reaches the extension as an empty string.
    EXPECT_EQ(Recorded::clipboard, (std::vector<std::string>{"", "copied"}));
    p->sendMail(str("a@b"), nullptr, str("x y"));
    EXPECT_EQ(Recorded::executed.back(), "mailto:a%40b?subject=&body=x%20y");

    lang::DPtr<Receiver> second(new Receiver());
    // Two shows, one registration: events 0 and 1 appear once, while the delegates of the second
    // call replace those of the first. That is why r hears nothing below and second hears both
    // callbacks.
    EXPECT_TRUE(p->showOfferwall(nullptr, closed, result));
    EXPECT_TRUE(p->showOfferwall(str("again"), lang::WeakDelegate::bind<&Receiver::closed>(second.raw()),
                                 PlatformUtils::TextDelegate::bind<&Receiver::result>(second.raw())));
    EXPECT_EQ(Recorded::registeredEvents, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Recorded::shown, (std::vector<std::string>{"", "again"}));
    // A writable array, because the callback takes its text as a plain void pointer.
    char text[] = "done";
    EXPECT_EQ(Recorded::closed(nullptr, nullptr), 0);
    EXPECT_EQ(Recorded::result(text, nullptr), 0);
    EXPECT_EQ(r->log, "");
    EXPECT_EQ(second->log, "closed;result:done;");
    // A dead target raises inside the callback.
    second = nullptr;
    // The delegates hold their target weakly, so dropping the last reference to second makes the
    // next callback raise instead of calling a destroyed object.
    EXPECT_EQ(raised([] { Recorded::closed(nullptr, nullptr); }), lang::DNullWeakPointerException);
}

}  // namespace
}  // namespace qmt::test
