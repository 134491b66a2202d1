/*
 * Checks settings kept as text under string keys, and the managers that wrap one another around
 * such a store. Typed calls turn into text first, then pass down through prefixes or an adapter to
 * the manager that holds the values. A logging manager at the bottom shows the final key and text
 * of each call in g_events. The last tests cover refused constructor arguments and a store inside
 * a profile that may die before its manager.
 */
#include <functional>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "sdk/socialnetwork/properties_manager.h"
#include "tests/sdk/socialnetwork/sn_fixture.h"

namespace sntest {
namespace {

using sn::PropertiesManagerPtr;

class Profile final : public bk::QCProfile {
public:
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override {}
    void writeGameData(const bk::DataOutputStreamExPtr&) override {}
    void readGameData(const bk::DataInputStreamExPtr&, int32_t) override {}
};

// Logs what reaches it, over a table of its own.
class Logging final : public sn::PropertiesManager {
public:
    // Only the string calls and save are logged. setBool and setInt show up here too, already
    // turned into text, which is how the tests see the conversion.
    void setString(const DStringPtr& key, const DStringPtr& value) override {
        note("set " + utf8(key) + "=" + utf8(value));
        inner->setString(key, value);
    }
    DStringPtr getString(const DStringPtr& key) override {
        note("get " + utf8(key));
        return inner->getString(key);
    }
    void save() override { note("save"); }
    PropertiesManagerPtr inner{new sn::HashtablePropertiesManager(nullptr)};
};

// Gives the code of the exception f throws, or 0 if it throws none, so the result also serves as a
// plain yes or no. Exceptions of other types pass through.
uint32_t raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        return e.code();
    }
    return 0;
}

PropertiesManagerPtr table() { return PropertiesManagerPtr(new sn::HashtablePropertiesManager(nullptr)); }

class Properties : public SnTest {};

// A bool is true for exactly "1" or "true"; case counts, so "TRUE" is not. An int needs the whole
// text to be a number: "12a" gives the default -7, not 12. The null row follows "" under the same
// key, so it also shows that storing null takes the old value away.
TEST_F(Properties, BoolAndIntReadTheStoredText) {
    struct Case {
        const char* text;  // null: absent
        bool boolWant;     // default false
        int32_t intWant;   // default -7
    } cases[] = {{"1", true, 1},        {"true", true, -7},    {"TRUE", false, -7}, {"True", false, -7},
                 {"0", false, 0},       {"yes", false, -7},    {"", false, -7},     {nullptr, false, -7},
                 {"-42", false, -42},   {"12a", false, -7},    {"2147483647", false, 2147483647}};
    const PropertiesManagerPtr m = table();
    for (const Case& c : cases) {
        m->setString(str("k"), str(c.text));
        EXPECT_EQ(m->getBool(str("k"), false), c.boolWant) << (c.text ? c.text : "absent");
        EXPECT_EQ(m->getInt(str("k"), -7), c.intWant) << (c.text ? c.text : "absent");
    }
    EXPECT_TRUE(m->getBool(str("absent"), true));
    m->setBool(str("b"), true);
    m->setInt(str("i"), -5);
    EXPECT_EQ(utf8(m->getString(str("b"))), "1");
    m->setBool(str("b"), false);
    EXPECT_EQ(utf8(m->getString(str("b"))), "0");
    EXPECT_EQ(utf8(m->getString(str("i"))), "-5");
}

TEST_F(Properties, NullValuesRemoveAndObjectsStoreTheirText) {
    // Both managers work on this one table, so a value written through m can be read through
    // other.
    qmt::util::DHashtablePtr shared(new qmt::util::DHashtable(11, 75));
    const PropertiesManagerPtr m(new sn::HashtablePropertiesManager(shared));
    const PropertiesManagerPtr other(new sn::HashtablePropertiesManager(shared));
    m->setObject(str("o"), lang::DObjectPtr(new sn::ResultState(3, str("three"))));
    EXPECT_EQ(utf8(other->getString(str("o"))), "ResultState{ ErrorCode=3, ErrorMessage=three }") << "one table";
    m->setObject(str("o"), nullptr);
    EXPECT_FALSE(m->getString(str("o")));
    m->setString(str("s"), str("v"));
    m->setString(str("s"), nullptr);
    // Size 0 proves that null removed the entries for "o" and "s" instead of leaving empty ones
    // behind.
    EXPECT_EQ(shared->size(), 0);
    EXPECT_EQ(utf8(m->getStringOr(str("s"), str("fallback"))), "fallback");
    m->setString(str("s"), str("v"));
    EXPECT_EQ(utf8(m->getStringOr(str("s"), str("fallback"))), "v");
}

// Each manager puts its prefix in front and hands the key on, so the one nearest the store ends up
// leftmost: "k" becomes "_SN_fb_k", then "_QCPLTFRM__SN_fb_k". Swapping the nesting would change
// the stored keys and lose sight of existing values.
TEST_F(Properties, PrefixesStackWithTheOutermostInnermost) {
    const lang::DPtr<Logging> log(new Logging);
    const PropertiesManagerPtr platform(new sn::PrefixedPropertiesManager(PropertiesManagerPtr(log), str("_QCPLTFRM_")));
    const PropertiesManagerPtr facebook(new sn::PrefixedPropertiesManager(platform, str("_SN_fb_")));
    const PropertiesManagerPtr vk(new sn::PrefixedPropertiesManager(platform, str("_SN_vk_")));
    facebook->setBool(str("k"), true);
    EXPECT_TRUE(facebook->getBool(str("k"), false));
    EXPECT_FALSE(vk->getString(str("k"))) << "other prefixes do not see the key";
    facebook->save();
    EXPECT_EQ(g_events, (std::vector<std::string>{"set _QCPLTFRM__SN_fb_k=1", "get _QCPLTFRM__SN_fb_k",
                                                  "get _QCPLTFRM__SN_vk_k", "save"}));
}

TEST_F(Properties, TheAdapterPassesEverythingToItsTarget) {
    const lang::DPtr<Logging> log(new Logging);
    const com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr back(
        new sn::SNPropertiesManagerAdapter(PropertiesManagerPtr(log)));
    back->setInt(str("n"), 7);
    EXPECT_EQ(back->getInt(str("n"), 0), 7);
    EXPECT_EQ(utf8(log->getString(str("n"))), "7");
    back->setString(str("n"), nullptr);
    back->save();
    // The first "get n" comes from getInt through the adapter, the second from the test's own
    // direct read of the log.
    EXPECT_EQ(g_events, (std::vector<std::string>{"set n=7", "get n", "get n", "set n=<null>", "save"}));
}

// The login goes by exact key, not by the shared "_PP1_" beginning: "_PP1_other" must survive.
TEST_F(Properties, ClearStoredLoginRemovesThePlayerServiceLogin) {
    const PropertiesManagerPtr m = table();
    for (const char* k : {"_PP1_L", "_PP1_P", "_PP1_userid", "_PP1_other"}) m->setString(str(k), str("x"));
    sn::clearStoredLogin(m);
    for (const char* k : {"_PP1_L", "_PP1_P", "_PP1_userid"}) EXPECT_FALSE(m->getString(str(k))) << k;
    EXPECT_TRUE(m->getString(str("_PP1_other")));
    EXPECT_EQ(raised([] { sn::clearStoredLogin(nullptr); }), lang::DNullPointerException);
}

TEST_F(Properties, NullConstructorArgumentsAreRefused) {
    const uint32_t illegal = lang::DIllegalArgumentException;
    EXPECT_EQ(raised([] { sn::PrefixedPropertiesManager(nullptr, str("p")); }), illegal);
    EXPECT_EQ(raised([] { sn::PrefixedPropertiesManager(table(), nullptr); }), illegal);
    EXPECT_EQ(raised([] { sn::QCProfilePropertiesManager(nullptr); }), illegal);
    EXPECT_EQ(raised([] { sn::SNPropertiesManagerAdapter(nullptr); }), illegal);

    // A profile no weak reference can be made to: the weak table is full. The profile is made
    // first, as its platform binds a network set by weak reference.
    lang::DPtr<Profile> profile(new Profile);
    std::vector<lang::DObjectPtr> fillers;
    // Takes weak pointers until the table refuses one. The fillers have to stay referenced, since
    // an object that dies would give its place back.
    for (;;) {
        lang::DObjectPtr o(new lang::DObject);
        if (raised([&] { o->weakPointer(); })) break;
        fillers.push_back(o);
    }
    EXPECT_EQ(raised([&] { sn::QCProfilePropertiesManager m(profile.raw()); }), illegal);
    fillers.clear();
    // The same call on the same profile now succeeds, so the refusal above came from the full
    // table and not from the profile.
    EXPECT_EQ(raised([&] { sn::QCProfilePropertiesManager m(profile.raw()); }), 0u);
}

TEST_F(Properties, ProfileBackedKeepsLocalEntriesAndAnswersDefaultsOnceTheProfileIsGone) {
    lang::DPtr<Profile> profile(new Profile);
    const PropertiesManagerPtr m(new sn::QCProfilePropertiesManager(profile.raw()));
    m->setBool(str("flag"), true);
    m->setInt(str("n"), 12);
    // Key and value both look different inside the profile: "flag" is kept as "_9dTyU89_flag" and
    // true as "01". Reading through the manager still gives true.
    EXPECT_EQ(utf8(profile->getLocalProfile()->getText(str("_9dTyU89_flag"))), "01") << "local only";
    EXPECT_TRUE(m->getBool(str("flag"), false));
    EXPECT_EQ(m->getInt(str("n"), 0), 12);
    m->setString(str("n"), nullptr);
    EXPECT_FALSE(profile->getLocalProfile()->getText(str("_9dTyU89_n"))) << "removed, not the text \"null\"";
    EXPECT_EQ(m->getInt(str("n"), -1), -1);
    // The manager does not keep the profile alive. From here on reads give the caller's default or
    // null, and writes and save do nothing, without an exception.
    profile = nullptr;
    EXPECT_FALSE(m->getBool(str("flag"), false));
    EXPECT_EQ(m->getInt(str("n"), 3), 3);
    m->setString(str("flag"), str("1"));
    m->save();
    EXPECT_FALSE(m->getString(str("flag")));
}

}  // namespace
}  // namespace sntest
