// The player-service platform: its users kept in the profile's properties under its prefix and
// loaded again by a new platform, the in-memory session, user linking switched off, the
// authorization entry, the greeting and the server-time listener.
#include <string>
#include <vector>

#include "sdk/quillcrest/quillcrest_platform.h"
#include "tests/sdk/quillcrest/quillcrest_fixture.h"

namespace sntest {
namespace platform_tests {

namespace qc = bk::quillcrest;
using qc::QuillcrestPlatform;
using qc::QuillcrestPlatformPtr;

// Stands in for the GUI so that the greeting can be checked as text: an inform box is recorded in
// shown and no window comes back, so a caller gets a null controller.
class GreetingGui final : public qmt::test::FakeGui {
public:
    bk::gui::WindowControllerPtr showInformBox(const DStringPtr& text) override {
        shown.push_back(utf8(text));
        return nullptr;
    }
    std::vector<std::string> shown;
};

// Receives both kinds of callback the platform makes and keeps them in order of arrival. The
// session tests share the fixture's instance; the server-time test makes its own, because it has
// to destroy it while the listener is still registered.
class Answers final : public lang::DObject {
public:
    void onSession(const DStringPtr& session, const sn::ResultStatePtr& state, void* userData,
                   const sn::ISubNetworkPtr&) {
        // An answer becomes one text, such as "1003 <null> data": the code, the session with null
        // printed as <null>, and a mark if the user data pointer came back non-null. Its address
        // is not compared.
        heard.push_back(std::to_string(state->getCode()) + " " + utf8(session) + (userData ? " data" : ""));
    }
    void onTime(int64_t time) { times.push_back(time); }
    QuillcrestPlatform::SessionObserver observer() {
        return QuillcrestPlatform::SessionObserver::bind<&Answers::onSession>(this);
    }
    std::vector<std::string> heard;
    std::vector<int64_t> times;
};

class Platforms : public KindsTest {
protected:
    // The starter, the listener, the greeting state and postStartDone are static, so they outlive
    // the platform of a test. Left as they are, a starter set in one test would take over the
    // authorization in the next, and a greeting already shown would silence a later one.
    void TearDown() override {
        QuillcrestPlatform::setAuthorizationStarter(nullptr);
        QuillcrestPlatform::setServerTimeListener({});
        QuillcrestPlatform::resetGreeting();
        bk::BKLib::postStartDone = false;
        KindsTest::TearDown();
    }
    // Each call builds a fresh platform over the same parent properties. What a second platform
    // knows about users therefore comes from the table and not from the first platform's memory.
    QuillcrestPlatformPtr make() { return QuillcrestPlatformPtr(new QuillcrestPlatform(parent)); }
    // Different users differ in kind, id and name only. The password is the same fixed text for
    // all, which lets the store test search the saved values for it.
    sn::IUserPtr user(const sn::ISubNetworkTypePtr& kind, const char* id, const char* name = nullptr) {
        return sn::IUserPtr(
            new sn::User(kind, str(id), str(name), str("ann@example.org"), str("ann"), str("secret-pw"), nullptr, nullptr));
    }
    // Reads the table directly and not through a properties manager, so the key must be given with
    // its full prefix. A missing key gives "<null>".
    std::string stored(const char* key) {
        return utf8(static_cast<lang::DString*>(table->get(lang::DObjectPtr(str(key)))));
    }

    // The parent manager writes into this table, so tests see the raw keys. It must stay declared
    // before parent, whose initializer uses it.
    qmt::util::DHashtablePtr table{new qmt::util::DHashtable(11, 75)};
    sn::PropertiesManagerPtr parent{new sn::HashtablePropertiesManager(table)};
    lang::DPtr<Answers> answers{new Answers};
};

TEST_F(Platforms, TheActiveAndLinkedUsersSurviveInThePrefixedStoreWithoutTheirPasswords) {
    // A platform cannot exist without parent properties: the constructor throws on null.
    EXPECT_THROW(QuillcrestPlatform(nullptr), lang::DExceptionBase);
    {
        // The block ends the life of the first platform, so the checks after it rest on the table
        // alone.
        const QuillcrestPlatformPtr p = make();
        EXPECT_FALSE(p->getActiveUser());
        EXPECT_FALSE(QuillcrestPlatform::wasLoginByAnyProfile());
        p->setActiveUser(user(qc, "501", "Ann"));
        EXPECT_TRUE(QuillcrestPlatform::wasLoginByAnyProfile());
        p->linkUser(user(gp, "g-1"));
        // Linking the same user twice adds nothing: g-1, g-1 and g-2 make two linked users.
        p->linkUser(user(gp, "g-1"));
        p->linkUser(user(gp, "g-2"));
        EXPECT_EQ(p->getLinkedUsers()->size(), 2);
        // Set just so that the walk over the table below can show that no saved value contains it.
        p->setSession(str("sess-1"));
    }
    EXPECT_EQ(stored("_QCPLTFRM_ACTIVE_USER_PRESENT"), "1");
    EXPECT_EQ(stored("_QCPLTFRM_LINKED_USER_COUNT"), "2");
    // Walks the whole table and not a list of known keys, so a newly added key that lacks the
    // prefix or carries the password or the session fails here too.
    for (qmt::util::DEnumerationPtr keys = table->keys(); keys->hasMoreElements();) {
        const DStringPtr key(static_cast<lang::DString*>(keys->nextElement()));
        EXPECT_TRUE(key->startsWith(str("_QCPLTFRM_"))) << utf8(key);
        EXPECT_EQ(stored(utf8(key).c_str()).find("secret-pw"), std::string::npos) << utf8(key);
        EXPECT_EQ(stored(utf8(key).c_str()).find("sess-1"), std::string::npos) << utf8(key);
    }
    const QuillcrestPlatformPtr again = make();
    ASSERT_TRUE(again->getActiveUser());
    EXPECT_EQ(utf8(again->getActiveUser()->getId()), "501");
    // The password was not saved, so the loaded user has none, although the user set before had
    // one.
    EXPECT_FALSE(again->getActiveUser()->getPassword());
    ASSERT_EQ(again->getLinkedUsers()->size(), 2);
    EXPECT_TRUE(again->isLinked(user(gp, "g-2")));
    EXPECT_FALSE(again->isLinked(user(gp, "g-3")));
    // A link is matched by network kind as well as id: g-2 is linked under gp, and the same id
    // under qc is a different user.
    EXPECT_FALSE(again->isLinked(user(qc, "g-2")));
    // The session lived in memory only.
    EXPECT_FALSE(again->getSession());
    EXPECT_FALSE(again->hasSession());

    // No user, or one without id: the flag is cleared, the saved keys stay.
    sn::IUserPtr noId = user(qc, "1");
    noId->setId(nullptr);
    again->setActiveUser(noId);
    EXPECT_FALSE(again->getActiveUser());
    EXPECT_EQ(stored("_QCPLTFRM_ACTIVE_USER_PRESENT"), "0");
    // The keys of user 501 are still in the table, so a new platform has to go by the flag "0" and
    // not by their presence.
    EXPECT_FALSE(make()->getActiveUser());
}

TEST_F(Platforms, AStoredCountOf45LoadsTheFirst30) {
    {
        const QuillcrestPlatformPtr p = make();
        // Links u0 to u44. The limit applies to loading, so the running platform takes and counts
        // all 45.
        for (int i = 0; i < 45; ++i) p->linkUser(user(gp, ("u" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(stored("_QCPLTFRM_LINKED_USER_COUNT"), "45");
    // Saved in full.
    bool last = false;
    for (qmt::util::DEnumerationPtr keys = table->keys(); keys->hasMoreElements();)
        last = last || DStringPtr(static_cast<lang::DString*>(keys->nextElement()))
                           ->startsWith(str("_QCPLTFRM_LINKED_USER_N_44_"));
    EXPECT_TRUE(last);
    const QuillcrestPlatformPtr again = make();
    ASSERT_EQ(again->getLinkedUsers()->size(), 30);
    // The users load in the order they were linked: index 29 is the thirtieth, u29, and u30 is the
    // first one left out.
    EXPECT_EQ(utf8(static_cast<sn::IUser*>(again->getLinkedUsers()->elementAt(29))->getId()), "u29");
    EXPECT_FALSE(again->isLinked(user(gp, "u30")));
}

TEST_F(Platforms, SessionsAreTrimmedToNoneAndUserLinkingOffKeepsNoneAndLinksEveryone) {
    const QuillcrestPlatformPtr p = make();
    // A session of nothing but blanks counts as none, whether it is empty, spaces or has a tab.
    for (const char* blank : {"", "   ", " \t "}) {
        p->setSession(str(blank));
        EXPECT_FALSE(p->getSession()) << "[" << blank << "]";
    }
    p->setSession(str(" s2 "));
    // Trimming decides only whether there is a session. One with other characters is kept as
    // given, with its outer spaces.
    EXPECT_EQ(utf8(p->getSession()), " s2 ");
    EXPECT_TRUE(p->hasSession());
    p->clearSession();
    EXPECT_FALSE(p->hasSession());

    // The setting is changed under a live platform, so it has to be looked up at each call and not
    // just at construction.
    setting("V3_SN_LINK_USERS", "0");
    p->setSession(str("s3"));
    EXPECT_FALSE(p->getSession());
    EXPECT_FALSE(p->hasSession());
    EXPECT_FALSE(p->getSessionProperties());
    // With linking off everyone counts as linked, although the list is empty and linkUser adds
    // nobody to it or to the store.
    EXPECT_TRUE(p->isLinked(user(gp, "anyone")));
    p->linkUser(user(gp, "anyone"));
    EXPECT_EQ(p->getLinkedUsers()->size(), 0);
    EXPECT_FALSE(table->get(lang::DObjectPtr(str("_QCPLTFRM_LINKED_USER_COUNT"))));
}

TEST_F(Platforms, AuthorizeAnswers1003ForIncompleteInputAndAHeldSessionOfALinkedUserAtOnce) {
    const QuillcrestPlatformPtr p = make();
    const TestNetworkPtr network(new TestNetwork);
    sn::IUserPtr noId = user(gp, "x");
    noId->setId(nullptr);
    // Only the address is used: a non-null pointer shows that the caller's user data is handed
    // back with the answer.
    char data = 0;
    // The three calls lack the user, the user's id and the network in turn. The answer comes
    // before authorize returns, which is why heard can be compared right after them.
    p->authorize(nullptr, sn::ISubNetworkPtr(network), answers->observer(), sn::ActionParams(false, false), &data);
    p->authorize(noId, sn::ISubNetworkPtr(network), answers->observer(), sn::ActionParams(false, false), &data);
    p->authorize(user(gp, "g-1"), nullptr, answers->observer(), sn::ActionParams(false, false), &data);
    EXPECT_EQ(answers->heard, (std::vector<std::string>{"1003 <null> data", "1003 <null> data", "1003 <null> data"}));

    answers->heard.clear();
    // Both conditions are needed for the immediate answer: the user is linked and a session is
    // held. The user data is null this time, so the text has no "data" mark.
    p->linkUser(user(gp, "g-1"));
    p->setSession(str("known"));
    p->authorize(user(gp, "g-1"), sn::ISubNetworkPtr(network), answers->observer(), sn::ActionParams(false, false),
                 nullptr);
    EXPECT_EQ(answers->heard, std::vector<std::string>{"0 known"});

    // Anyone else goes to the authorization sequence: its link request finds no endpoint.
    answers->heard.clear();
    p->authorize(user(gp, "g-2"), sn::ISubNetworkPtr(network), answers->observer(), sn::ActionParams(false, false),
                 nullptr);
    EXPECT_EQ(answers->heard, std::vector<std::string>{"1002 <null>"});
    // Static, so that the lambda below can write to it without a capture.
    static std::string started;
    // A starter takes the place of the built-in sequence. The same call that gave 1002 a moment
    // ago now just reports the user it was asked to authorize.
    QuillcrestPlatform::setAuthorizationStarter([](const sn::IUserPtr& u, const sn::ISubNetworkPtr&,
                                                   const QuillcrestPlatform::SessionObserver&, const sn::ActionParams&,
                                                   void*) { started = utf8(u->getId()); });
    p->authorize(user(gp, "g-2"), sn::ISubNetworkPtr(network), answers->observer(), sn::ActionParams(false, false),
                 nullptr);
    EXPECT_EQ(started, "g-2");
}

TEST_F(Platforms, TheGreetingIsShownOnceARunWithTheDisplayName) {
    lang::DPtr<GreetingGui> gui(new GreetingGui);
    bk::BKLib::gui = gui;
    // The text the greeting is built from; %s takes the user's display name.
    setting("QC-T-41", "Thank you, %s!");
    struct Step {
        bool started;
        const char* sayHello;
        const char* name;
        // The total number of boxes after the step, not the number the step itself adds.
        size_t shown;
    };
    // Before the start, with the greeting off and without a name nothing shows and the
    // greeting waits; then once only, also for another platform.
    const Step steps[] = {
        {false, "1", "Ann", 0}, {true, "0", "Ann", 0}, {true, "1", nullptr, 0}, {true, "1", "Ann", 1},
        {true, "1", "Bob", 1},
    };
    // The steps depend on each other. The first three each fail one condition and must not use up
    // the greeting, so the fourth can still show it; the fifth meets every condition and is
    // refused only because Ann was greeted.
    for (const Step& s : steps) {
        bk::BKLib::postStartDone = s.started;
        setting("lib.say_hello", s.sayHello);
        QuillcrestPlatform::sayHello(s.name ? user(qc, "7", s.name) : sn::IUserPtr());
        EXPECT_EQ(gui->shown.size(), s.shown) << s.name;
    }
    make();
    EXPECT_EQ(gui->shown, std::vector<std::string>{"Thank you, Ann!"});
    // A new platform greets its saved user when nobody was greeted yet.
    make()->setActiveUser(user(qc, "9", "Cy"));
    // Cy is saved by now but was not greeted, as Ann already had been in this run. Clearing that
    // state lets the next constructor greet the user it loads; postStartDone and the setting are
    // still on from the last step.
    QuillcrestPlatform::resetGreeting();
    make();
    EXPECT_EQ(gui->shown.back(), "Thank you, Cy!");
}

TEST_F(Platforms, ThePlayerServiceIdReachesTheNetworksUsersAndTheServerTimeItsListener) {
    const QuillcrestPlatformPtr p = make();
    sn::ExclusiveSubNetworkSetPtr set(new sn::ExclusiveSubNetworkSet);
    lang::DPtr<qmt::test::scripted::ScriptedSubNetwork> a(new qmt::test::scripted::ScriptedSubNetwork(gp));
    lang::DPtr<qmt::test::scripted::ScriptedSubNetwork> q(new qmt::test::scripted::ScriptedSubNetwork(qc));
    set->addSubNetwork(sn::ISubNetworkPtr(a));
    // The set holds one foreign network and one of the player service's own kind, because the two
    // treat the player-service id differently.
    set->addSubNetwork(sn::ISubNetworkPtr(q));
    p->setSubNetworkSet(set);
    a->setUser(user(gp, "g-1"));
    q->setUser(user(qc, "5"));
    sn::IUserPtr active = user(qc, "5", "Ann");
    // The id 77 differs from the user id 5, so the checks can tell which of the two was passed on.
    active->setQcUserId(77);
    p->setActiveUser(active);
    // Setting the active user hands 77 to the users of both networks. The gp user keeps its own id
    // g-1 beside it, while the qc user's id itself changes from 5 to 77.
    EXPECT_EQ(a->getUser()->getQcUserId(), 77);
    EXPECT_EQ(utf8(a->getUser()->getId()), "g-1");
    EXPECT_EQ(q->getUser()->getQcUserId(), 77);
    EXPECT_EQ(utf8(q->getUser()->getId()), "77");
    EXPECT_EQ(p->getPrimarySubNetwork().raw(), static_cast<sn::ISubNetwork*>(a.raw()));

    EXPECT_FALSE(QuillcrestPlatform::hasServerTimeListener());
    // Without a listener the notification has no effect.
    QuillcrestPlatform::notifyServerTime(5);
    {
        // The block holds the only owning pointer to the listener. The registration does not keep
        // it alive, so the object is gone after the closing brace.
        lang::DPtr<Answers> listener(new Answers);
        QuillcrestPlatform::setServerTimeListener(QuillcrestPlatform::ServerTimeListener::bind<&Answers::onTime>(listener.raw()));
        // The value does not fit in 32 bits, so a narrowing on the way would show.
        QuillcrestPlatform::notifyServerTime(1234567890123);
        EXPECT_EQ(listener->times, std::vector<int64_t>{1234567890123});
    }
    // The registration outlives its target: this still answers true, and the next notification
    // finds nobody to call.
    EXPECT_TRUE(QuillcrestPlatform::hasServerTimeListener());
    // The listener's target is gone: nothing happens.
    QuillcrestPlatform::notifyServerTime(6);
    p->releaseSubNetworkSet();
}

TEST_F(Platforms, TheReplyTailStoresTwoPieceItemsAndToleratesAMissingText) {
    // Made without a table, the manager still stores values, as the reading of "y" below shows.
    const sn::PropertiesManagerPtr props(new sn::HashtablePropertiesManager(nullptr));
    const auto stream = [](const std::string& bytes) {
        lang::DbyteArrayPtr data(new lang::DbyteArray(static_cast<int>(bytes.size())));
        for (size_t i = 0; i < bytes.size(); ++i) data->data()[i] = static_cast<signed char>(bytes[i]);
        return qmt::io::DDataInputStreamPtr(
            new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(data))));
    };
    // The first two bytes are the length of the text, 0x000a = 10, and need the explicit size
    // because of the zero byte. Of the items "x:1", "", "y:2" and "z" two have both a key and a
    // value, so the count is 2.
    EXPECT_EQ(QuillcrestPlatform::applyReplyTail(stream(std::string("\x00\x0a", 2) + "x:1;;y:2;z"), props), 2);
    EXPECT_EQ(utf8(props->getString(str("y"))), "2");
    EXPECT_EQ(QuillcrestPlatform::applyReplyTail(stream(""), props), 0);
    // The length announces 9 bytes and 2 follow, so the text cannot be read and nothing is stored.
    // An empty or null stream gives 0 in the same way.
    EXPECT_EQ(QuillcrestPlatform::applyReplyTail(stream(std::string("\x00\x09x:", 4)), props), 0);
    EXPECT_EQ(QuillcrestPlatform::applyReplyTail(nullptr, props), 0);
}

}  // namespace platform_tests
}  // namespace sntest
