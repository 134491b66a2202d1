// The network base over a scripted network and a test platform: the 31 wrappers (feature,
// hook arguments, tag, name), features and id maps, the platform binding, the last user
// across networks, the login tag, session values and the progress blob; the profile's set
// finding its member of a kind.
#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/socialnetwork/sub_network.h"
#include "tests/sdk/quillcrest/quillcrest_fixture.h"

namespace sntest {
namespace {

using qmt::test::scripted::ScriptedKind;
using qmt::test::scripted::ScriptedSubNetwork;
using qmt::test::scripted::ScriptedSubNetworkPtr;
using sn::IUserPtr;
using sn::ResultStatePtr;
using TimeScope = sn::ISubNetwork::TimeScope;
namespace util = qmt::util;

// A platform stub whose values live in a table the test supplies, so a second platform built over
// the same table sees what the first one wrote. The session is a plain field that a test sets
// directly.
class TestPlatform final : public bk::quillcrest::IQuillcrestPlatform {
public:
    explicit TestPlatform(const util::DHashtablePtr& table) : store(new sn::HashtablePropertiesManager(table)) {}
    QMT_CLASS_NAME(TestPlatform)
    sn::PropertiesManagerPtr getStore() override { return store; }
    DStringPtr getSession() override { return session; }
    void clearSession() override { session = nullptr; }
    sn::PropertiesManagerPtr store;
    DStringPtr session;
};

// What the observers heard: the codes, and numbers as text.
class Heard final : public lang::DObject {
public:
    // Records the value as text for arithmetic types, users and byte arrays. Other value types,
    // such as tables or user arrays, add a code but no entry in `values`, so the two lists need
    // not be the same length.
    template <class T>
    void onValue(sn::ObserverArg<T> v, const ResultStatePtr& s, void*, const sn::ISubNetworkPtr& n) {
        if constexpr (std::is_arithmetic_v<T>) values.push_back(std::to_string(v));
        if constexpr (std::is_same_v<T, IUserPtr>) values.push_back(v ? utf8(v->getId()) : "null");
        // A byte array is noted by its length, not its content: a blob of two bytes is heard as
        // "2".
        if constexpr (std::is_same_v<T, lang::DbyteArrayPtr>) values.push_back(v ? std::to_string(v->length()) : "null");
        heard(s, n);
    }
    void onVoid(const ResultStatePtr& s, void*, const sn::ISubNetworkPtr& n) { heard(s, n); }
    // Picks the observer type that matches the wrapper under test: a result-only observer for
    // void, a value observer for anything else. Both are bound to this object, so one Heard can
    // collect answers from several calls in the order they arrive.
    template <class T>
    sn::ObserverOf<T> obs() {
        if constexpr (std::is_void_v<T>)
            return sn::ResultObserver::bind<&Heard::onVoid>(this);
        else
            return sn::ValueObserver<T>::template bind<&Heard::template onValue<T>>(this);
    }
    // One entry per answer received, so comparing the whole vector also proves that an observer
    // was not answered twice or left unanswered.
    std::vector<int32_t> codes;
    std::vector<std::string> values;

private:
    void heard(const ResultStatePtr& s, const sn::ISubNetworkPtr& n) {
        // An answer without a result state is recorded as -100, which none of the expected lists
        // contain, so it shows up as a mismatch instead of a null dereference.
        codes.push_back(s ? s->getCode() : -100);
        EXPECT_TRUE(n);
    }
};

// A user with nothing but a kind and an id; the other six constructor arguments stay null.
IUserPtr user(const sn::ISubNetworkTypePtr& kind, const char* id) {
    return IUserPtr(new sn::User(kind, str(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// Fixture with one scripted network of kind gp, already attached to a test platform. Tests that
// need id maps or an unattached network call make() again themselves.
class SubNetworks : public KindsTest {
protected:
    void SetUp() override {
        // The base goes first because make() uses the kind gp that comes from it.
        KindsTest::SetUp();
        network = make();
    }
    void TearDown() override {
        // The network is released before the base fixture is torn down, the reverse of the order
        // in SetUp().
        network = nullptr;
        KindsTest::TearDown();
    }
    // A network of kind gp reading its id maps from the two settings, bound to `platform`.
    ScriptedSubNetworkPtr make(bool attach = true) {
        ScriptedSubNetworkPtr n(new ScriptedSubNetwork(gp));
        // Both keys must be set before attaching: a network attached while the settings are absent
        // stays without maps, even if the settings are added later.
        n->achievementMapKey = str("V3_SN_ACH_MAP_gp");
        n->scoreTableMapKey = str("V3_SN_SCR_MAP_gp");
        // The network gets a weak reference, so the fixture's `platform` pointer decides how long
        // the platform lives. Tests set it to null to make the platform vanish.
        if (attach) n->attachPlatform(platform->weakPointer());
        return n;
    }
    // Reads through the fixture's platform, so it must not be called after a test has set
    // `platform` to null.
    std::string stored(const char* key) { return utf8(platform->store->getString(str(key))); }

    // Declared ahead of `platform`, whose initializer uses it; members are initialized in
    // declaration order. Keeping the table here also lets its content outlast a single platform.
    util::DHashtablePtr storeTable{new util::DHashtable(11, 75)};
    lang::DPtr<TestPlatform> platform{new TestPlatform(storeTable)};
    ScriptedSubNetworkPtr network;
    lang::DPtr<Heard> heard{new Heard};
};

// Runs each wrapper twice, with the network available and then unavailable. An available one must
// reach exactly one hook with its arguments intact and answer 0; an unavailable one must answer
// 1002 without touching the hook, unless its feature is 0.
TEST_F(SubNetworks, EveryWrapperChecksItsFeatureAndHandsItsArgumentsToItsHook) {
    using N = ScriptedSubNetwork;
    using Call = void (*)(N&, Heard&);
    struct Case {
        const char* op;
        // The feature number the wrapper checks before it runs; 0 marks wrappers that run even
        // when the network is unavailable.
        int32_t feature;
        const char* tag;
        const char* name;  // null: the action class's own name
        // A plain function pointer, so the lambdas in the table cannot capture anything. That is
        // why the helpers they use below are static.
        Call call;
        // The hook call as the scripted network writes it down. Arrays and tables appear by size
        // and users by id, so a table with one entry reads "table1" and a user with id 7 reads
        // "user 7".
        const char* hook;
    };
    static const auto bytes = [](int n) { return lang::DbyteArrayPtr(new lang::DprimitiveArray<signed char>(n)); };
    static const auto users = [](int n) { return sn::IUserArrayPtr(new sn::IUserArray(n)); };
    static const sn::ActionParams q(false, false);
    // Login and logout share this tag, which is what makes one wait for the other in the queue.
    // The other wrappers expect the text "null" for no tag.
    const char* login = "AbstractSubNetwork_LOGIN_ACTION_SYNC";
    // Overloads need separate rows because they share a hook name: getScores without a scope must
    // arrive as scope0, while the scoped forms must pass their own value through, as in scope3.
    const Case cases[] = {
        {"login", 0, login, "Act", [](N& n, Heard& h) { n.login(h.obs<IUserPtr>(), q, nullptr); }, "onLogin()"},
        {"logout", 0, login, "Act", [](N& n, Heard& h) { n.logout(h.obs<void>(), q, nullptr); }, "onLogout()"},
        {"showUserProfileInfo", 1, "null", "Act",
         [](N& n, Heard& h) { n.showUserProfileInfo(h.obs<void>(), q, nullptr); }, "onShowUserProfileInfo()"},
        {"showDiscussion", 2, "null", "Act", [](N& n, Heard& h) { n.showDiscussion(h.obs<void>(), q, nullptr); },
         "onShowDiscussion()"},
        {"getFriendList", 3, "null", nullptr,
         [](N& n, Heard& h) {
             n.getFriendList(sn::ISubNetwork::FriendListFilter{2}, h.obs<sn::IUserArrayPtr>(), q, nullptr);
         },
         "onGetFriendList(filter2)"},
        {"submitData", 4, "null", nullptr,
         [](N& n, Heard& h) {
             // One entry is enough to tell this table from an empty one in the recorded text
             // "table1".
             util::DHashtablePtr t(new util::DHashtable(11, 75));
             t->put(lang::DObjectPtr(str("k")), lang::DObjectPtr(str("v")));
             n.submitData(t, 5, h.obs<void>(), q, nullptr);
         },
         "onSubmitData(table1, 5)"},
        {"getData", 4, "null", nullptr,
         [](N& n, Heard& h) {
             n.getData(lang::DStringArrayPtr(new lang::DStringArray(2)), 6, user(n.getType(), "7"),
                       h.obs<util::DHashtablePtr>(), q, nullptr);
         },
         "onGetData(array2, 6, user 7)"},
        {"syncAchievements", 6, "null", nullptr,
         [](N& n, Heard& h) {
             n.syncAchievements(lang::DboolArrayPtr(new lang::DprimitiveArray<bool>(3)), h.obs<lang::DboolArrayPtr>(),
                                q, nullptr);
         },
         "onSyncAchievements(array3)"},
        {"syncAchievementsProgress", 6, "null", nullptr,
         [](N& n, Heard& h) {
             n.syncAchievementsProgress(sn::AchievementArrayPtr(new lang::DArrayOf<sn::Achievement>(1)),
                                        h.obs<sn::AchievementArrayPtr>(), q, nullptr);
         },
         "onSyncAchievementsProgress(array1)"},
        {"showAchievements", 6, "null", nullptr, [](N& n, Heard& h) { n.showAchievements(h.obs<void>(), q, nullptr); },
         "onShowAchievements()"},
        {"submitScores", 7, "null", nullptr,
         [](N& n, Heard& h) { n.submitScores(2, str("txt"), 500, h.obs<sn::RankBundlePtr>(), q, nullptr); },
         "onSubmitScores(2, txt, 500)"},
        {"getScores of users", 7, "null", nullptr,
         [](N& n, Heard& h) { n.getScores(1, users(2), true, h.obs<sn::IUserArrayPtr>(), q, nullptr); },
         "onGetScores(1, scope0, array2, true)"},
        {"getScores of users in a scope", 7, "null", nullptr,
         [](N& n, Heard& h) { n.getScores(1, TimeScope{3}, users(2), false, h.obs<sn::IUserArrayPtr>(), q, nullptr); },
         "onGetScores(1, scope3, array2, false)"},
        {"getScores page", 7, "null", nullptr,
         [](N& n, Heard& h) { n.getScores(1, 2, 3, 4, 5, h.obs<sn::ScoreTableRecordArrayPtr>(), q, nullptr); },
         "onGetScores(1, 2, 3, 4, 5, scope0)"},
        {"getScores page in a scope", 7, "null", nullptr,
         [](N& n, Heard& h) {
             n.getScores(1, 2, 3, 4, 5, TimeScope{2}, h.obs<sn::ScoreTableRecordArrayPtr>(), q, nullptr);
         },
         "onGetScores(1, 2, 3, 4, 5, scope2)"},
        {"listContent", 0, "null", nullptr,
         [](N& n, Heard& h) { n.listContent(str("a"), str("b"), 1, 2, h.obs<lang::DStringArrayPtr>(), q, nullptr); },
         "onListContent(a, b, 1, 2)"},
        {"openContent", 0, "null", nullptr, [](N& n, Heard& h) { n.openContent(3, 4, h.obs<void>(), q, nullptr); },
         "onOpenContent(3, 4)"},
        {"downloadContent", 0, "null", nullptr,
         [](N& n, Heard& h) { n.downloadContent(8, h.obs<lang::DbyteArrayPtr>(), q, nullptr); },
         "onDownloadContent(8)"},
        {"uploadContent", 0, "null", nullptr,
         [](N& n, Heard& h) { n.uploadContent(str("a"), nullptr, bytes(2), h.obs<void>(), q, nullptr); },
         "onUploadContent(a, null, array2)"},
        {"getContentPrice", 0, "null", nullptr,
         [](N& n, Heard& h) { n.getContentPrice(9, h.obs<int32_t>(), q, nullptr); }, "onGetContentPrice(9)"},
        {"refresh", 0, "null", "Act", [](N& n, Heard& h) { n.refresh(h.obs<void>(), q, nullptr); }, "onRefresh()"},
        {"getServerTime", 0, "null", "_Action", [](N& n, Heard& h) { n.getServerTime(h.obs<int64_t>(), q, nullptr); },
         "onGetServerTime()"},
        {"activatePromocode", 9, "null", nullptr,
         [](N& n, Heard& h) { n.activatePromocode(str("C1"), h.obs<util::DHashtablePtr>(), q, nullptr); },
         "onActivatePromocode(C1)"},
        {"checkOwnPromocode", 10, "null", nullptr,
         [](N& n, Heard& h) { n.checkOwnPromocode(str("C2"), h.obs<util::DHashtablePtr>(), q, nullptr); },
         "onCheckOwnPromocode(C2)"},
        {"getOwnPromocode", 10, "null", "_Action",
         [](N& n, Heard& h) { n.getOwnPromocode(h.obs<lang::DStringPtr>(), q, nullptr); }, "onGetOwnPromocode()"},
        {"getBonuses", 11, "null", nullptr,
         [](N& n, Heard& h) { n.getBonuses(4, h.obs<sn::DHashtableArrayPtr>(), q, nullptr); }, "onGetBonuses(4)"},
        {"sendSystemMessage", 12, "null", nullptr,
         [](N& n, Heard& h) { n.sendSystemMessage(nullptr, h.obs<sn::IUserArrayPtr>(), q, nullptr); },
         "onSendSystemMessage(null)"},
        {"getSystemMessages", 12, "null", "_Action",
         [](N& n, Heard& h) { n.getSystemMessages(h.obs<sn::MessageArrayPtr>(), q, nullptr); },
         "onGetSystemMessages()"},
        {"publish", 13, "null", nullptr, [](N& n, Heard& h) { n.publish(nullptr, h.obs<void>(), q, nullptr); },
         "onPublish(null)"},
        {"invite", 14, "null", nullptr,
         [](N& n, Heard& h) { n.invite(str("hi"), users(3), h.obs<sn::IUserArrayPtr>(), q, nullptr); },
         "onInvite(hi, array3)"},
    };
    // Achievements and scores count as supported only when their id map has been read, so without
    // these settings the rows for features 6 and 7 would answer 1002 even with the network
    // available.
    setting("V3_SN_ACH_MAP_gp", "a1,a2");
    setting("V3_SN_SCR_MAP_gp", "s1");
    // The network from SetUp() was attached before the settings existed and has no maps, so a new
    // one is needed.
    network = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        for (const bool on : {true, false}) {
            // Hooks and codes are cleared before each call so that the comparisons below see this
            // call alone.
            network->hooks.clear();
            heard->codes.clear();
            network->available = on;
            c.call(*network, *heard);
            // For example, refresh has feature 0 and is expected to run in both rounds, while
            // publish with feature 13 runs in the first and is refused with 1002 in the second.
            const bool runs = on || c.feature == 0;
            EXPECT_EQ(network->hooks, runs ? std::vector<std::string>{c.hook} : std::vector<std::string>{});
            EXPECT_EQ(heard->codes, std::vector<int32_t>{runs ? 0 : 1002});
            // A refused call reaches no hook, so there is no tag or name from it to compare.
            if (!runs) continue;
            EXPECT_EQ(network->lastTag, c.tag);
            if (c.name)
                EXPECT_EQ(network->lastName, c.name);
            else
                EXPECT_NE(network->lastName.find("OperationAction"), std::string::npos) << network->lastName;
        }
    }
    // The queue's list of running actions is static and shared between tests; an action left in it
    // could hold up later ones with the same tag.
    EXPECT_TRUE(sn::ActionQueue::runningActions->isEmpty());
}

// A feature needs the network to be available, its switch not to be off and, for achievements and
// scores, an id map. Feature 0 passes regardless of availability.
TEST_F(SubNetworks, FeaturesFollowTheirSwitchTheIdMapsAndTheNetwork) {
    struct Case {
        int32_t feature;
        const char* key;
        const char* value;  // null: absent
        // `maps` selects the network that has id maps, `available` is what the scripted network
        // reports, and `supported` is the expected answer.
        bool maps, available, supported;
    };
    // An absent switch counts as on: feature 3 without its key is supported, and with "0" it is
    // not. A switch set to on cannot make up for an unavailable network or a missing map. Feature
    // 15 ignores the promocode switch, and the number -1, which has no switch here, simply follows
    // availability.
    const Case cases[] = {
        {0, nullptr, nullptr, false, false, true},
        {3, "FEATURE_FRIENDS", nullptr, false, true, true},
        {3, "FEATURE_FRIENDS", "0", false, true, false},
        {3, "FEATURE_FRIENDS", "1", false, false, false},
        {6, "FEATURE_ACHIEVEMENTS", nullptr, false, true, false},
        {6, "FEATURE_ACHIEVEMENTS", nullptr, true, true, true},
        {6, "FEATURE_ACHIEVEMENTS", "0", true, true, false},
        {6, "FEATURE_ACHIEVEMENTS", nullptr, true, false, false},
        {7, "FEATURE_SCORES", nullptr, false, true, false},
        {7, "FEATURE_SCORES", "true", true, true, true},
        {10, "FEATURE_PROMOCODES", "0", false, true, false},
        {10, "FEATURE_PROMOCODES", nullptr, false, true, true},
        {5, "FEATURE_STORE_PROGRESS", "0", false, true, false},
        {15, "FEATURE_PROMOCODES", "0", false, true, true},
        {-1, nullptr, nullptr, false, false, false},
        {-1, nullptr, nullptr, false, true, true},
    };
    // Made before the map settings are added, so it stays without maps for the whole test.
    ScriptedSubNetworkPtr bare = make();
    // The leading comma leaves position 0 empty. The checks at the end rely on this: id "1" gives
    // "a2", while id "0" gives null.
    setting("V3_SN_ACH_MAP_gp", ",a2");
    setting("V3_SN_SCR_MAP_gp", "s1");
    ScriptedSubNetworkPtr mapped = make();
    for (const Case& c : cases) {
        // Removed before and after each case, so a null value really means an absent key and no
        // switch leaks into the next row.
        if (c.key) bk::Strings::settings->remove(lang::DObjectPtr(str(c.key)));
        if (c.value) setting(c.key, c.value);
        const ScriptedSubNetworkPtr& n = c.maps ? mapped : bare;
        n->available = c.available;
        EXPECT_EQ(n->isFeatureSupported(c.feature), c.supported)
            << c.feature << " " << (c.value ? c.value : "-") << c.maps << c.available;
        if (c.key) bk::Strings::settings->remove(lang::DObjectPtr(str(c.key)));
    }
    EXPECT_EQ(utf8(mapped->getAchievementId(str("1"))), "a2");
    EXPECT_FALSE(mapped->getAchievementId(str("0")));
    EXPECT_FALSE(mapped->getAchievementId(nullptr));
    EXPECT_EQ(utf8(mapped->getScoreTableId(str("0"))), "s1");
}

// Keys are positions in the comma-separated text, counted with empty pieces included, so a gap
// does not shift the ids that follow it.
TEST_F(SubNetworks, IdMapsKeepPositionsAndReadPairsWhenAsked) {
    struct Case {
        const char* text;
        bool pairs;
        std::vector<std::pair<const char*, const char*>> entries;
    };
    // In "a,,c" the empty piece uses up position 1, leaving keys 0 and 2. With pairs on, a piece
    // with exactly one equals sign supplies its own key: "x=1" is stored under "x", but "z=2=3"
    // has two signs and stays whole under its position, 2. With pairs off, "x=1" is an ordinary
    // value at 0.
    const Case cases[] = {
        {"a,,c", false, {{"0", "a"}, {"2", "c"}}},
        {"a,b,,d", false, {{"0", "a"}, {"1", "b"}, {"3", "d"}}},
        {",,", false, {}},
        {"x=1,y,z=2=3", true, {{"x", "1"}, {"1", "y"}, {"2", "z=2=3"}}},
        {"x=1", false, {{"0", "x=1"}}},
    };
    for (const Case& c : cases) {
        // With a null map the parser makes a new one; the size check then proves that no entries
        // beyond the listed ones were added.
        const util::DHashtablePtr map = sn::AbstractSubNetwork::parseIdMap(nullptr, str(c.text), c.pairs);
        EXPECT_EQ(map->size(), static_cast<int>(c.entries.size())) << c.text;
        for (const auto& [key, value] : c.entries) {
            lang::DObject* v = map->get(lang::DObjectPtr(str(key)));
            EXPECT_EQ(v ? utf8(v->toString()) : "<absent>", value) << c.text << " " << key;
        }
    }
    // A map passed in is filled and returned itself, not copied. Null text adds nothing and "q"
    // adds one entry, which gives the final size of 1.
    util::DHashtablePtr given(new util::DHashtable(11, 75));
    EXPECT_EQ(sn::AbstractSubNetwork::parseIdMap(given, nullptr, false), given);
    EXPECT_EQ(sn::AbstractSubNetwork::parseIdMap(given, str("q"), false), given);
    EXPECT_EQ(given->size(), 1);
}

// Follows one network from unattached to attached, through two detaches, to a platform that has
// been destroyed.
TEST_F(SubNetworks, KindAndPlatformAreBoundOnce) {
    EXPECT_THROW(ScriptedSubNetwork(nullptr), lang::DExceptionBase);
    // A kind built with false as its third argument is refused just like a null kind.
    EXPECT_THROW(ScriptedSubNetwork(sn::ISubNetworkTypePtr(new ScriptedKind(u"no", u"No", false))),
                 lang::DExceptionBase);
    ScriptedSubNetworkPtr n = make(false);
    // Caught by hand instead of with EXPECT_THROW because the script-level class is checked
    // through is(); the C++ type alone does not tell an illegal state from an illegal argument.
    try {
        n->getPlatform();
        ADD_FAILURE() << "no platform yet";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DIllegalStateException));
    }
    EXPECT_THROW(n->getProperties(), lang::DExceptionBase);
    try {
        // An empty reference is refused as a bad argument and does not use up the single binding:
        // the valid attach further down still succeeds.
        n->attachPlatform(lang::DWeakPointer());
        ADD_FAILURE() << "empty reference";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DIllegalArgumentException));
    }
    n->attachPlatform(platform->weakPointer());
    EXPECT_EQ(n->initCount, 1);
    EXPECT_EQ(n->getPlatform().raw(), platform.raw());
    // The second round shows that detaching does not make room for a new attach. Each detach
    // raises the release count, while the init count stays at 1.
    for (int round = 0; round < 2; ++round) {
        try {
            n->attachPlatform(platform->weakPointer());
            ADD_FAILURE() << "second attach";
        } catch (const lang::DExceptionBase& e) {
            EXPECT_TRUE(e.is(lang::DIllegalStateException));
        }
        n->detachPlatform(platform->weakPointer());
    }
    EXPECT_EQ(n->releaseCount, 2);
    EXPECT_EQ(n->initCount, 1);
    EXPECT_EQ(n->getPlatform().raw(), platform.raw()) << "detaching keeps the platform bound";
    // This drops the last strong reference, so the network's weak one goes empty. From here
    // getPlatform() returns null instead of throwing as it did before attaching, but
    // getProperties() still throws.
    platform = nullptr;
    EXPECT_FALSE(n->getPlatform());
    EXPECT_THROW(n->getProperties(), lang::DExceptionBase);
}

// The last user is kept in the platform's store as two values, a presence flag and a text of
// properties. Login status follows the flag, so it survives a new network and changes with later
// answers while the text stays.
TEST_F(SubNetworks, TheLastUserOutlivesTheNetworkAndLoginAndLogoutKeepIt) {
    EXPECT_FALSE(network->isLoggedIn());
    // The user the scripted login answers with; nothing is stored until login() is answered
    // successfully.
    network->loginUser = user(gp, "42");
    network->login(heard->obs<IUserPtr>(), sn::ActionParams(), nullptr);
    EXPECT_EQ(heard->values, std::vector<std::string>{"42"});
    EXPECT_TRUE(network->isLoggedIn());
    EXPECT_EQ(stored("_SN_gp__last_user_pres_"), "1");
    EXPECT_NE(stored("_SN_gp__last_user______V3_SN_USER_PROPS_PAIRS_").find("id__V3=__42"), std::string::npos);
    EXPECT_FALSE(network->getUser()) << "login leaves the current user to the network";

    // A new network over the same store, as after a restart.
    lang::DPtr<TestPlatform> again(new TestPlatform(storeTable));
    ScriptedSubNetworkPtr restarted(new ScriptedSubNetwork(gp));
    restarted->attachPlatform(again->weakPointer());
    ASSERT_TRUE(restarted->isLoggedIn());
    EXPECT_EQ(utf8(restarted->loadLastUser()->getId()), "42");

    // One login or logout answered with `code`, and the login status expected afterwards. The
    // steps run in sequence on the same network, so each starts from the state left by the one
    // before.
    struct Step {
        bool login;
        int32_t code;
        bool loggedIn;
    };
    // A logout that fails with 5 keeps the user logged in, and one that succeeds clears the flag.
    // A successful login sets it again, and a login answered with 1001 clears it although no
    // logout took place.
    for (const Step& s : {Step{false, 5, true}, {false, 0, false}, {true, 0, true}, {true, 1001, false}}) {
        network->code = s.code;
        if (s.login)
            network->login(heard->obs<IUserPtr>(), sn::ActionParams(), nullptr);
        else
            network->logout(heard->obs<void>(), sn::ActionParams(), nullptr);
        EXPECT_EQ(network->isLoggedIn(), s.loggedIn) << s.login << " " << s.code;
    }
    EXPECT_NE(stored("_SN_gp__last_user______V3_SN_USER_PROPS_PAIRS_").find("id__V3=__42"), std::string::npos)
        << "clearing the flag keeps the text";
}

// Actions with the same tag run one after the other. Login and logout share a tag, so the logout
// hook must not be called until the login has been answered.
TEST_F(SubNetworks, LogoutWaitsForARunningLogin) {
    // While `hold` is set, a hook is recorded but its answer is kept back until the test calls
    // pending().
    network->hold = true;
    network->login(heard->obs<IUserPtr>(), sn::ActionParams(), nullptr);
    network->logout(heard->obs<void>(), sn::ActionParams(), nullptr);
    EXPECT_EQ(network->hooks, (std::vector<std::string>{"onLogin()"}));
    // Turned off before refresh so that this call, and later the waiting logout, are answered at
    // once. The login already held is not affected.
    network->hold = false;
    network->refresh(heard->obs<void>(), sn::ActionParams(), nullptr);
    EXPECT_EQ(network->hooks, (std::vector<std::string>{"onLogin()", "onRefresh()"})) << "other tags do not wait";
    // Answers the held login; that frees the tag, and the queue starts the logout within this same
    // call.
    network->pending();
    EXPECT_EQ(network->hooks, (std::vector<std::string>{"onLogin()", "onRefresh()", "onLogout()"}));
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{0, 0, 0}));
}

// Recording the result of a login or logout needs the platform's store. If the platform is gone by
// the time the answer arrives, the action must end with kFailed instead of using a dead reference.
TEST_F(SubNetworks, ALoginOrLogoutAnsweredAfterThePlatformWentFails) {
    network->loginUser = user(gp, "42");
    network->hold = true;
    network->login(heard->obs<IUserPtr>(), sn::ActionParams(), nullptr);
    // The login has reached its hook but has no answer yet, so the platform disappears in the
    // middle of the action.
    platform = nullptr;
    network->pending();
    // This one starts with the platform already gone. It is still handed to its hook and held, and
    // fails when it is answered.
    network->logout(heard->obs<void>(), sn::ActionParams(), nullptr);
    network->pending();
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{sn::ResultState::kFailed, sn::ResultState::kFailed}));
    // The scripted user 42 is not passed on: a failed login hands its observer a null user. The
    // logout adds no value.
    EXPECT_EQ(heard->values, std::vector<std::string>{"null"});
}

TEST_F(SubNetworks, SetUserRefusesBlankIdsAndStoresTheOthers) {
    // An id made of spaces is refused entirely: it becomes neither the current user nor the stored
    // one, so the network stays logged out.
    network->setUser(user(gp, "  "));
    EXPECT_FALSE(network->getUser());
    EXPECT_FALSE(network->isLoggedIn());
    network->setUser(user(gp, "8"));
    EXPECT_EQ(utf8(network->getUser()->getId()), "8");
    EXPECT_TRUE(network->isLoggedIn());
    network->setUser(nullptr);
    EXPECT_FALSE(network->getUser());
    EXPECT_TRUE(network->isLoggedIn()) << "a null user leaves the stored one";
}

// Covers reading key and value pairs from a reply, then the choice between the platform's shared
// session and the network's own "sess" value.
TEST_F(SubNetworks, SessionValuesFromAReplyAndTheStoredSession) {
    const std::string text = "sess:abc;user_id:42;bad;x:y:z;;k:";
    // The text is preceded by its length in two bytes, high byte first. It has 33 characters, so
    // the high byte is 0 and the low one fits in a signed char; a text longer than 127 would need
    // a different prefix here.
    std::vector<signed char> bytes{0, static_cast<signed char>(text.size())};
    for (char ch : text) bytes.push_back(static_cast<signed char>(ch));
    lang::DbyteArrayPtr data(new lang::DprimitiveArray<signed char>(static_cast<int>(bytes.size()), bytes.data()));
    lang::DPtr<qmt::io::DDataInputStream> in(
        new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(data))));
    // The three accepted pieces are "sess:abc", "user_id:42" and "k:", the last with an empty
    // value. "bad" has no colon, "x:y:z" has two and the piece between the double semicolons is
    // empty, so those are skipped.
    EXPECT_EQ(network->readSessionProperties(in), 3);
    const sn::PropertiesManagerPtr session = network->getSessionProperties();
    EXPECT_EQ(utf8(session->getString(str("sess"))), "abc");
    EXPECT_EQ(utf8(session->getString(str("user_id"))), "42");
    EXPECT_EQ(utf8(session->getString(str("k"))), "");
    EXPECT_FALSE(session->getString(str("x")));

    platform->session = str("shared");
    EXPECT_EQ(utf8(network->getStoredSession()), "shared");
    // With linking switched off the network falls back to its own session value "abc", although
    // the platform still holds "shared".
    setting("V3_SN_LINK_USERS", "0");
    EXPECT_EQ(utf8(network->getStoredSession()), "abc");
    // Linking is still off here, so clearing the network's own values leaves no session to return,
    // whatever the platform holds.
    network->clearSessionProperties();
    EXPECT_FALSE(network->getStoredSession());
}

// syncUserQcId() copies the session's "user_id" into the current user, provided the user already
// has a nonzero service id and the session value is a nonzero number that differs from it.
TEST_F(SubNetworks, PlayerServiceIdFromTheSession) {
    struct Case {
        // When the user's own kind is qc, a changed service id also replaces the user's main id;
        // for gp the main id stays "1".
        bool qcKind;
        int32_t userQc;
        const char* sessionId;
        int32_t qcAfter;
        const char* idAfter;
    };
    // A user with service id 0 is left alone, as are the session values "0" and "junk". When both
    // sides are already 9, nothing is rewritten and the main id keeps "1" even for qc. "0x10" is
    // read as hexadecimal, giving 16, and the main id becomes the decimal text "16".
    const Case cases[] = {
        {false, 5, "9", 9, "1"},  {true, 5, "9", 9, "9"},     {false, 0, "9", 0, "1"},
        {false, 5, "0", 5, "1"},  {false, 5, "junk", 5, "1"}, {true, 9, "9", 9, "1"},
        {true, 5, "0x10", 16, "16"},
    };
    for (const Case& c : cases) {
        network->getSessionProperties()->setString(str("user_id"), str(c.sessionId));
        IUserPtr u = user(c.qcKind ? qc : gp, "1");
        u->setQcUserId(c.userQc);
        network->setUser(u);
        network->syncUserQcId();
        EXPECT_EQ(u->getQcUserId(), c.qcAfter) << c.sessionId;
        EXPECT_EQ(utf8(u->getId()), c.idAfter) << c.sessionId;
    }
    // Without a current user the sync must simply do nothing.
    network->setUser(nullptr);
    network->syncUserQcId();
}

// Progress is stored as one entry of the general data table, under the network's progress key in
// slot 3. Submitting, reading and deleting therefore all end up in the data hooks, not in hooks of
// their own.
TEST_F(SubNetworks, ProgressBlobLivesInItsDataSlot) {
    // No key: 1002 at once, without the queue or a hook; an empty observer hears nothing.
    network->submitProgress(nullptr, heard->obs<void>(), sn::ActionParams(), nullptr);
    network->getProgress(nullptr, heard->obs<lang::DbyteArrayPtr>(), sn::ActionParams(), nullptr);
    network->deleteProgress(heard->obs<void>(), sn::ActionParams(), nullptr);
    network->deleteProgress(sn::ResultObserver(), sn::ActionParams(), nullptr);
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{1002, 1002, 1002}));
    EXPECT_TRUE(network->hooks.empty());
    {
        // Covers an observer whose target has been released before the call: the refusal must cope
        // with that and has nobody to report to.
        lang::DPtr<Heard> gone(new Heard);
        const sn::ResultObserver dead = gone->obs<void>();
        gone = nullptr;
        network->submitProgress(nullptr, dead, sn::ActionParams(), nullptr);
    }

    network->progressKey = str("prg");
    heard->codes.clear();
    // A null blob is not refused; it is written as an empty array under the key.
    network->submitProgress(nullptr, heard->obs<void>(), sn::ActionParams(), nullptr);
    lang::DObject* blob = network->submitted->get(lang::DObjectPtr(str("prg")));
    // Must stop the test on failure, because the cast that follows would dereference a null
    // pointer.
    ASSERT_TRUE(blob);
    EXPECT_EQ(static_cast<lang::DprimitiveArray<signed char>*>(blob)->length(), 0);
    // A blob of four bytes goes in between, so the empty one found after deleteProgress() cannot
    // be left over from the null submit above.
    network->submitProgress(lang::DbyteArrayPtr(new lang::DprimitiveArray<signed char>(4)), heard->obs<void>(),
                            sn::ActionParams(), nullptr);
    network->deleteProgress(heard->obs<void>(), sn::ActionParams(), nullptr);
    EXPECT_EQ(static_cast<lang::DprimitiveArray<signed char>*>(network->submitted->get(lang::DObjectPtr(str("prg"))))
                  ->length(),
              0)
        << "deleting writes an empty blob";
    // The delete appears as a third submit with a table of one entry; there is no separate delete
    // hook.
    EXPECT_EQ(network->hooks,
              (std::vector<std::string>{"onSubmitData(table1, 3)", "onSubmitData(table1, 3)", "onSubmitData(table1, 3)"}));
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{0, 0, 0}));

    struct Read {
        // One read of the blob: the code and table the data hook answers with, whether the data
        // feature is on, and the code and value the observer should receive.
        const char* what;
        int32_t code;
        int entry;  // -1 no table, 0 no entry, 1 a blob of 2, 2 a text
        bool storeData;
        int32_t heardCode;
        const char* value;
    };
    // A missing entry is a success with a null blob, while a missing table gives -2 and an entry
    // of the wrong type gives 9. A failed read keeps its own code, 7, and hands over no blob even
    // though the reply has one. With the data feature off the read is refused with 1002.
    const Read reads[] = {
        {"a blob", 0, 1, true, 0, "2"},          {"no entry", 0, 0, true, 0, "null"},
        {"no table", 0, -1, true, -2, "null"},   {"not a blob", 0, 2, true, 9, "null"},
        {"failed read", 7, 1, true, 7, "null"},  {"store feature off", 0, 1, false, 1002, "null"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        network->hooks.clear();
        heard->codes.clear();
        heard->values.clear();
        network->code = r.code;
        // The table is rebuilt for each row, so an entry from the row before cannot make a later
        // one pass.
        network->dataReply = r.entry < 0 ? nullptr : util::DHashtablePtr(new util::DHashtable(11, 75));
        if (r.entry == 1)
            network->dataReply->put(lang::DObjectPtr(str("prg")),
                                    lang::DObjectPtr(lang::DbyteArrayPtr(new lang::DprimitiveArray<signed char>(2))));
        if (r.entry == 2) network->dataReply->put(lang::DObjectPtr(str("prg")), lang::DObjectPtr(str("text")));
        if (!r.storeData) setting("FEATURE_STORE_DATA", "0");
        network->getProgress(user(gp, "7"), heard->obs<lang::DbyteArrayPtr>(), sn::ActionParams(), nullptr);
        // Restored before the checks, so the next row starts with the feature on again.
        bk::Strings::settings->remove(lang::DObjectPtr(str("FEATURE_STORE_DATA")));
        // The read asks for an array of one key from slot 3 and passes the requested user through
        // to the hook.
        EXPECT_EQ(network->hooks, r.storeData ? std::vector<std::string>{"onGetData(array1, 3, user 7)"}
                                              : std::vector<std::string>{});
        EXPECT_EQ(heard->codes, std::vector<int32_t>{r.heardCode});
        EXPECT_EQ(heard->values, std::vector<std::string>{r.value});
    }
    EXPECT_TRUE(sn::ActionQueue::runningActions->isEmpty());
}

// getProgress() runs as an outer action that starts an inner data read. The outer one carries the
// caller's parameters; the inner one must show neither progress nor an error dialog, or the user
// would see both twice.
TEST_F(SubNetworks, ProgressReadIsNamedAndItsInnerReadShowsNothing) {
    network->progressKey = str("prg");
    network->dataReply = new util::DHashtable(11, 75);
    // Holding the inner answer keeps both actions in the running list long enough to inspect them.
    network->hold = true;
    installGui();
    network->getProgress(nullptr, heard->obs<lang::DbyteArrayPtr>(), sn::ActionParams(true, true), nullptr);
    // An assertion rather than an expectation, because the element accesses below need both
    // entries. The outer action comes first since it starts the inner one.
    ASSERT_EQ(sn::ActionQueue::runningActions->size(), 2);
    auto* outer = static_cast<sn::Action*>(sn::ActionQueue::runningActions->elementAt(0));
    auto* inner = static_cast<sn::Action*>(sn::ActionQueue::runningActions->elementAt(1));
    EXPECT_EQ(utf8(outer->getName()), "AbstractSubNetwork::getProgress_Action");
    EXPECT_FALSE(inner->getParams().isShowProgress());
    EXPECT_FALSE(inner->getParams().isShowErrorDialog());
    EXPECT_EQ(inner->getUserData(), nullptr);
    network->hold = false;
    // Answering the inner read must also finish the outer action, which leaves the running list
    // empty. The reply table has no entry under the key, so the blob heard is null.
    network->pending();
    EXPECT_TRUE(sn::ActionQueue::runningActions->isEmpty());
    EXPECT_EQ(heard->values, std::vector<std::string>{"null"});
}

// The set holds one member per kind and looks members up by kind; a second network of a kind
// already present is turned away.
TEST_F(SubNetworks, TheProfileSetFindsTheFirstMemberOfAKind) {
    // Built with an empty list of kinds, which does not stop networks of qc and gp from being
    // added.
    sn::ExclusiveSubNetworkSet set{bk::SubNetworkTypeArray()};
    const ScriptedSubNetworkPtr player(new ScriptedSubNetwork(qc));
    // Has the same kind as the fixture's network, so it must be refused when it is added after
    // that one.
    const ScriptedSubNetworkPtr second = make(false);
    EXPECT_TRUE(set.addSubNetwork(sn::ISubNetworkPtr(player.raw())));
    EXPECT_TRUE(set.addSubNetwork(sn::ISubNetworkPtr(network.raw())));
    EXPECT_FALSE(set.addSubNetwork(sn::ISubNetworkPtr(second.raw()))) << "one member a kind";
    EXPECT_EQ(set.findSubNetwork(gp).raw(), network.raw()) << "the member added first";
    EXPECT_EQ(set.findSubNetwork(qc).raw(), player.raw());
    EXPECT_FALSE(set.findSubNetwork(zz)) << "no member of that kind";
    EXPECT_FALSE(set.findSubNetwork(nullptr));
}

}  // namespace
}  // namespace sntest

namespace sntest {
namespace {

// The player service platform prefixes its keys in the parent store, and it keeps the session in
// memory, subject to the setting that links users.
TEST_F(SnTest, PlayerServicePlatformStoreAndInMemorySession) {
    EXPECT_THROW(bk::quillcrest::QuillcrestPlatform(sn::PropertiesManagerPtr()), lang::DExceptionBase);
    sn::PropertiesManagerPtr parent(new sn::HashtablePropertiesManager(nullptr));
    lang::DPtr<bk::quillcrest::QuillcrestPlatform> platform(new bk::quillcrest::QuillcrestPlatform(parent));
    platform->getStore()->setString(str("k"), str("v"));
    // Writing "k" through the platform's store lands in the parent under "_QCPLTFRM_k", which
    // keeps its keys apart from others in the same store.
    EXPECT_EQ(utf8(parent->getString(str("_QCPLTFRM_k"))), "v");
    struct Case {
        const char* link;  // null: default (on)
        const char* given;
        const char* session;
    };
    // With the setting absent, "S" is kept, but a session made of blanks counts as none. With "0"
    // even a valid session is dropped, and "1" behaves like the default.
    for (const Case& c : {Case{nullptr, "S", "S"}, {nullptr, " \t", nullptr}, {"0", "S", nullptr}, {"1", "T", "T"}}) {
        // Removed at the start of each row so that a null link really tests the default and not
        // the value of the row before.
        bk::Strings::settings->remove(lang::DObjectPtr(str("V3_SN_LINK_USERS")));
        if (c.link) setting("V3_SN_LINK_USERS", c.link);
        platform->setSession(str(c.given));
        EXPECT_EQ(utf8(platform->getSession()), c.session ? c.session : "<null>") << c.given;
        // Clearing is checked after the refused sessions too, so it must be harmless when there is
        // nothing to clear.
        platform->clearSession();
        EXPECT_FALSE(platform->getSession());
    }
    EXPECT_FALSE(parent->getString(str("sess"))) << "the session is never written to the store";
}

}  // namespace
}  // namespace sntest
