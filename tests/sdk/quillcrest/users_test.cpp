// Network kinds (support, text, ownership), social users (keys, display name, gender,
// equality, text form, the saved pair text and the registry) and the score records.
#include <set>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/socialnetwork/score_values.h"
#include "sdk/socialnetwork/user.h"
#include "tests/sdk/quillcrest/quillcrest_fixture.h"

namespace sntest {
namespace {

using qmt::test::scripted::ScriptedKind;
using sn::IUserPtr;
using sn::User;
namespace util = qmt::util;

// Parameters run name, login, email, while the constructor takes email before login, so the last
// two are swapped on the way in. Arguments left out stay null, which lets a test build a user with
// no name, login or email.
IUserPtr newUser(const sn::ISubNetworkTypePtr& kind, const char* id, const char* name = nullptr,
                 const char* login = nullptr, const char* email = nullptr) {
    return IUserPtr(new User(kind, str(id), str(name), str(email), str(login), nullptr, nullptr, nullptr));
}

// Runs each test with a fresh registry of known users. The registry is static state of User, so
// records left by one test would otherwise be found by the next.
class Users : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        // Without this call registerKnownUser takes nothing and the registry stays null, as the
        // end of the registry test shows.
        User::createRegistry();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, so the registered users are let go before the base
        // fixture tears down its own state.
        User::clearRegistry();
        KindsTest::TearDown();
    }
    // The saved text of a user, its pairs sorted.
    static std::set<std::string> savedPairs(const IUserPtr& user) {
        sn::PropertiesManagerPtr m(new sn::HashtablePropertiesManager(nullptr));
        user->saveTo(m);
        const std::string text = utf8(m->getString(str("_V3_SN_USER_PROPS_PAIRS_")));
        std::set<std::string> pairs;
        // Each pair ends with the 7-character separator. For "id__V3=__42__V3;__" the separator is
        // found at 11, the pair is the first 11 characters, and the scan moves on to 18, the end
        // of the text. A last pair without a separator is taken up to the end.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("__V3;__", at);
            pairs.insert(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 7;
        }
        return pairs;
    }
    // Puts raw text under the same key that saveTo writes, so a test can feed loadFrom texts that
    // saveTo would not produce.
    static IUserPtr loadText(const char* text) {
        sn::PropertiesManagerPtr m(new sn::HashtablePropertiesManager(nullptr));
        m->setString(str("_V3_SN_USER_PROPS_PAIRS_"), str(text));
        return User::loadFrom(m);
    }
};

TEST_F(Users, PlayerServiceKindNeedsWapItsSwitchAndAGui) {
    EXPECT_EQ(bk::quillcrest::Quillcrest::TYPE(), qc) << "one object";
    EXPECT_EQ(utf8(qc->getId()), "qc");
    EXPECT_EQ(utf8(qc->getName()), "Quillcrest");
    struct Case {
        bool wap, gui;
        const char* sprt;
        bool supported;
    };
    // Only "1" and "true" switch the kind on; "yes" and a missing setting do not. The last two
    // rows keep the switch at "1" and take away one of the other two conditions.
    const Case cases[] = {{true, true, "1", true},      {true, true, "true", true}, {true, true, "yes", false},
                          {true, true, nullptr, false}, {false, true, "1", false},  {true, false, "1", false}};
    // Every row sets all three inputs again, because they are global and would otherwise carry
    // over from the row before.
    for (const Case& c : cases) {
        bk::BKLib::wapEnabled = c.wap;
        if (c.gui)
            installGui();
        else
            bk::BKLib::gui = nullptr;
        if (c.sprt)
            setting("V3_SN_SPRT_qc", c.sprt);
        else
            bk::Strings::settings->remove(lang::DObjectPtr(str("V3_SN_SPRT_qc")));
        EXPECT_EQ(qc->isSupported(), c.supported) << c.wap << c.gui << (c.sprt ? c.sprt : "-");
        // It makes the account network only while supported.
        const sn::ISubNetworkPtr made = qc->createSubNetwork();
        EXPECT_EQ(static_cast<bool>(made), c.supported);
        // With no network made this compares qc with itself, which avoids a call through a null
        // pointer; the check above has already covered that case.
        EXPECT_EQ(made ? made->getType() : qc, qc);
        EXPECT_EQ(utf8(qc->toString()),
                  std::string("SubNetworkType{ id=qc, name=Quillcrest, sprt=") + (c.supported ? "true" : "false") +
                      " }");
    }
}

TEST_F(Users, StandInKindsAreNeverFoundAndPrintUnsupported) {
    const sn::ISubNetworkTypePtr gc(new sn::UnavailableSubNetworkType(u"gc", u"GameCenter"));
    // The switch is turned on so that the refusals below can't be put down to a missing setting.
    setting("V3_SN_SPRT_gc", "1");
    EXPECT_FALSE(gc->isSupported());
    EXPECT_FALSE(gc->createSubNetwork());
    EXPECT_EQ(utf8(gc->toString()), "SubNetworkType{ id=gc, name=GameCenter, sprt=false }");
    // Compares raw pointers: the lookup must return the shared kind object itself, not an equal
    // one.
    EXPECT_EQ(sn::SubNetworkType::findById(str("gp")), gp.raw());
    EXPECT_EQ(sn::SubNetworkType::findById(str("zz")), nullptr) << "the kind exists but is not supported";
    EXPECT_EQ(sn::SubNetworkType::findById(str("GooglePlayGames")), nullptr) << "by id, not by name";
}

TEST_F(Users, KindsOwnUsersWithAnIdOfTheirKind) {
    struct Case {
        const char* what;
        sn::ISubNetworkTypePtr kind;
        IUserPtr user;
        bool owns;
    };
    // Ownership needs a supported kind, a user of that same kind and an id that is more than white
    // space. A null kind or user gives false rather than an exception, which works because
    // ownsUser is static.
    const Case cases[] = {
        {"own kind", gp, newUser(gp, "7"), true},
        {"blank id", gp, newUser(gp, " \t "), false},
        {"no id", gp, newUser(gp, nullptr), false},
        {"another supported kind", qc, newUser(gp, "7"), false},
        {"unsupported kind", zz, newUser(zz, "7"), false},
        {"null kind", nullptr, newUser(gp, "7"), false},
        {"null user", gp, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sn::SubNetworkType::ownsUser(c.kind, c.user), c.owns) << c.what;
}

TEST_F(Users, VectorToArrayKeepsPositionsAndLeavesOtherObjectsNull) {
    EXPECT_FALSE(sn::SubNetworkType::userVectorToArray(nullptr));
    util::DVectorPtr v(new util::DVector());
    const IUserPtr a = newUser(gp, "1");
    v->addElement(lang::DObjectPtr(a));
    v->addElement(lang::DObjectPtr(str("not a user")));
    // The same user goes in twice to show that duplicates are kept, each at its own index.
    v->addElement(lang::DObjectPtr(a));
    const sn::IUserArrayPtr out = sn::SubNetworkType::userVectorToArray(v);
    ASSERT_EQ(out->length(), 3);
    EXPECT_EQ(out->elementAt(0), a.raw());
    EXPECT_EQ(out->elementAt(1), nullptr);
    EXPECT_EQ(out->elementAt(2), a.raw());
}

TEST_F(Users, DisplayNameGenderAndPlayerServiceId) {
    struct Name {
        IUserPtr user;
        const char* shown;
    };
    const IUserPtr typeOnly(new User(gp, nullptr));
    const IUserPtr nothing(new User(sn::ISubNetworkTypePtr(new ScriptedKind(u"", u"Empty")), nullptr));
    // The name shown is the first that isn't blank of name, login and email, then kind id and id
    // joined ("gp" and "7" give "gp7"), then the kind id alone, then "*Unknown*". Blank only
    // decides whether a value is skipped: " Ann " is shown with its spaces.
    const Name names[] = {{newUser(gp, "7", "  ", "bob"), "bob"},   {newUser(gp, "7", " Ann ", "bob"), " Ann "},
                          {newUser(gp, "7", nullptr, " ", "e@x"), "e@x"}, {newUser(gp, "7"), "gp7"},
                          {typeOnly, "gp"},                        {nothing, "*Unknown*"}};
    for (const Name& n : names) EXPECT_EQ(utf8(n.user->getDisplayName()), n.shown);
    const IUserPtr idOnly(new User(sn::ISubNetworkTypePtr(new ScriptedKind(u"", u"Empty")), nullptr));
    // The constructor needs a kind, so the kind id can only be taken away afterwards.
    idOnly->setSubNetworkTypeId(nullptr);
    idOnly->setId(str("5"));
    EXPECT_EQ(utf8(idOnly->getDisplayName()), "5") << "the id alone without a kind id";

    const IUserPtr u = newUser(gp, "1");
    struct Gender {
        int32_t set;
        const char* stored;
        int32_t read;
    };
    // The order matters: 3 comes right after 2, so the stored "female" must be removed, not just
    // left alone, for the property to read as null.
    for (const Gender& g : {Gender{1, "male", 1}, {2, "female", 2}, {3, nullptr, 0}, {0, nullptr, 0}}) {
        u->setGender(g.set);
        EXPECT_EQ(utf8(u->getProperty(str("sex"))), g.stored ? g.stored : "<null>");
        EXPECT_EQ(u->getGender(), g.read);
    }
    // Writes the property directly, since setGender stores only the lower-case words.
    u->setProperty(str("sex"), str("Male"));
    EXPECT_EQ(u->getGender(), 0) << "case matters";

    // -1 is returned both when no account id is stored and when the stored text isn't a number, as
    // with "x1" below. Other negative ids such as -5 are read back unchanged.
    EXPECT_EQ(u->getQcUserId(), -1);
    u->setQcUserId(-5);
    EXPECT_EQ(utf8(u->getProperty(str("qc_user_id"))), "-5");
    EXPECT_EQ(u->getQcUserId(), -5);
    u->setProperty(str("qc_user_id"), str("x1"));
    EXPECT_EQ(u->getQcUserId(), -1);
    // The score index becomes part of the property key, so index 3 is kept under "_score_3".
    u->setScore(3, str("900"));
    EXPECT_EQ(utf8(u->getProperty(str("_score_3"))), "900");
    EXPECT_EQ(utf8(u->getScore(3)), "900");
    u->setName(str("N"));
    u->setName(nullptr);
    EXPECT_FALSE(u->getName()) << "null removes";
    // A null key is ignored on writing and reads as null; neither call throws.
    u->setProperty(nullptr, str("ignored"));
    EXPECT_FALSE(u->getProperty(nullptr));
    // The refusal has to come before the table is emptied, or the id checked next would be lost.
    EXPECT_THROW(u->resetProperties(nullptr, nullptr), lang::DExceptionBase);
    EXPECT_EQ(utf8(u->getId()), "1") << "a refused reset changes nothing";
}

TEST_F(Users, EqualityByKindAndIdOrOnePlayerServiceAccount) {
    // Changes the user it is given and returns that same object, so a table row can be written as
    // one expression.
    auto withQc = [](IUserPtr u, int32_t id) {
        u->setQcUserId(id);
        return u;
    };
    struct Case {
        const char* what;
        IUserPtr a, b;
        bool equal;
    };
    const sn::ISubNetworkTypePtr other(new ScriptedKind(u"ot", u"Other"));
    // Users are equal when kind and id both match, or when they share an account id of 0 or more
    // and at least one of them is of the qc kind. Having the service on either side keeps the
    // comparison symmetric.
    const Case cases[] = {
        {"same kind and id", newUser(gp, "1"), newUser(gp, "1"), true},
        {"same kind, other id", newUser(gp, "1"), newUser(gp, "2"), false},
        {"other kind, same id", newUser(gp, "1"), newUser(other, "1"), false},
        {"same account, one of the service", withQc(newUser(qc, "9"), 9), withQc(newUser(gp, "1"), 9), true},
        {"same account, service on the other side", withQc(newUser(gp, "1"), 9), withQc(newUser(qc, "9"), 9), true},
        {"same account, neither of the service", withQc(newUser(gp, "1"), 9), withQc(newUser(other, "1"), 9), false},
        {"negative account ids", withQc(newUser(qc, "9"), -5), withQc(newUser(gp, "1"), -5), false},
        {"account 0 counts", withQc(newUser(qc, "9"), 0), withQc(newUser(gp, "1"), 0), true},
        {"other accounts", withQc(newUser(qc, "9"), 9), withQc(newUser(gp, "1"), 8), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a->equals(c.b.raw()), c.equal) << c.what;
    const IUserPtr u = newUser(gp, "1");
    EXPECT_TRUE(u->equals(u.raw()));
    EXPECT_FALSE(u->equals(nullptr));
    // A string equal to the user's id is still not a user.
    EXPECT_FALSE(u->equals(str("1").raw()));
}

TEST_F(Users, TextFormLeavesOutThePasswordAndLongValues) {
    const IUserPtr u = newUser(gp, "1");
    u->setPassword(str("secret"));
    EXPECT_EQ(utf8(u->toString()).find("secret"), std::string::npos);
    // A value of 99 characters is still printed, while one of 100 leaves out the whole pair, key
    // included.
    u->setAvatar(lang::DStringPtr(new lang::DString(std::string(99, 'a').c_str())));
    EXPECT_NE(utf8(u->toString()).find("['avatar'='"), std::string::npos);
    u->setAvatar(lang::DStringPtr(new lang::DString(std::string(100, 'a').c_str())));
    EXPECT_EQ(utf8(u->toString()).find("avatar"), std::string::npos);
    const IUserPtr bare(new User(gp, nullptr));
    EXPECT_EQ(utf8(bare->toString()), "User{ ['sub_net_type_id'='gp'],  }");
    // A reset with no pairs leaves only the kind id, so the id and avatar set earlier are gone and
    // the text matches that of a new user.
    u->resetProperties(str("gp"), nullptr);
    EXPECT_EQ(utf8(u->toString()), utf8(bare->toString()));
}

TEST_F(Users, SavedTextAndWhatLoadingMakesOfIt) {
    const IUserPtr u = newUser(gp, "42", "Ann");
    // A pair with an empty key is left out of the saved text, as the expected set shows.
    u->setProperty(str(""), str("empty key"));
    EXPECT_EQ(savedPairs(u),
              (std::set<std::string>{"id__V3=__42", "name__V3=__Ann", "sub_net_type_id__V3=__gp"}));
    sn::PropertiesManagerPtr m(new sn::HashtablePropertiesManager(nullptr));
    u->saveTo(m);
    const IUserPtr back = User::loadFrom(m);
    ASSERT_TRUE(back);
    EXPECT_EQ(utf8(back->getId()), "42");
    EXPECT_EQ(utf8(back->getName()), "Ann");
    EXPECT_TRUE(back->equals(u.raw()));

    struct Case {
        const char* text;
        // A null here means loading must fail; the string "<null>" means a user is loaded but has
        // no id.
        const char* id;  // null: no user
        const char* x;
    };
    // A text without a usable kind gives no user. Otherwise bad pairs are skipped one by one: an
    // empty pair, an empty key, or a second key separator as in x=a=b. An empty value is kept as
    // "", a repeated key takes its last value (id 1, then 2, gives 2), and the final pair needs no
    // separator.
    const Case cases[] = {
        {"id__V3=__42__V3;__", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"sub_net_type_id__V3=__zz__V3;__id__V3=__1__V3;__", nullptr, nullptr},
        {"sub_net_type_id__V3=__gp__V3;__x__V3=____V3;__", "<null>", ""},
        {"sub_net_type_id__V3=__gp__V3;__id__V3=__1__V3;__x__V3=__a__V3=__b__V3;__", "1", "<null>"},
        {"sub_net_type_id__V3=__gp__V3;__id__V3=__1__V3;__id__V3=__2", "2", "<null>"},
        {"__V3;____V3;__sub_net_type_id__V3=__gp__V3;____V3=__v__V3;__", "<null>", "<null>"},
        {"garbage", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const IUserPtr loaded = loadText(c.text);
        EXPECT_EQ(static_cast<bool>(loaded), c.id != nullptr) << c.text;
        if (!loaded || !c.id) continue;
        EXPECT_EQ(utf8(loaded->getId()), c.id) << c.text;
        EXPECT_EQ(utf8(loaded->getProperty(str("x"))), c.x) << c.text;
    }
    EXPECT_FALSE(User::loadFrom(nullptr));
    // Saving to a null manager must simply do nothing; the test passes if no exception is thrown.
    u->saveTo(nullptr);
}

TEST_F(Users, NamesHoldingSeparatorsCannotForgeIdsAndNoPasswordIsSaved) {
    const IUserPtr u = newUser(gp, "42");
    // Written as it is, this name would be split on loading into name "x" and a second id pair
    // with 999, which could replace 42 because the last value wins.
    u->setName(str("x__V3;__id__V3=__999"));
    u->setProperty(str("nick__V3=__"), str("v"));
    u->setEmail(str("a__V3=__b"));
    u->setPassword(str("secret"));
    // A pair with a separator in its key or value is dropped whole, not escaped, so name, nickname
    // and email are all lost while the id and kind survive.
    EXPECT_EQ(savedPairs(u), (std::set<std::string>{"id__V3=__42", "sub_net_type_id__V3=__gp"}));
    sn::PropertiesManagerPtr m(new sn::HashtablePropertiesManager(nullptr));
    u->saveTo(m);
    const IUserPtr back = User::loadFrom(m);
    ASSERT_TRUE(back);
    EXPECT_EQ(utf8(back->getId()), "42");
    EXPECT_FALSE(back->getName());
    EXPECT_FALSE(back->getPassword());
    const IUserPtr older = loadText("sub_net_type_id__V3=__gp__V3;__id__V3=__1__V3;__password__V3=__pw__V3;__");
    ASSERT_TRUE(older);
    EXPECT_EQ(utf8(older->getPassword()), "pw") << "an older text's password is still read";
}

TEST_F(Users, ConstructorsCopyAndRefuseNulls) {
    const IUserPtr u = newUser(gp, "42", "Ann");
    const IUserPtr copy(new User(u));
    EXPECT_EQ(utf8(copy->getName()), "Ann");
    EXPECT_EQ(utf8(copy->getSubNetworkTypeId()), "gp");
    copy->setName(str("Bea"));
    EXPECT_EQ(utf8(u->getName()), "Ann") << "a copy has its own table";
    // Both constructors throw on null: the copy has no user to read from, the other no kind.
    EXPECT_THROW(IUserPtr(new User(IUserPtr{})), lang::DExceptionBase);
    EXPECT_THROW(IUserPtr(new User(sn::ISubNetworkTypePtr{}, nullptr)), lang::DExceptionBase);
    util::DHashtablePtr pairs(new util::DHashtable(11, 75));
    // A kind id that disagrees with the constructor's kind, to see which of the two is kept.
    pairs->put(lang::DObjectPtr(str("sub_net_type_id")), lang::DObjectPtr(str("zz")));
    pairs->put(lang::DObjectPtr(str("k")), lang::DObjectPtr(str("v")));
    const IUserPtr fromPairs(new User(gp, pairs));
    EXPECT_EQ(utf8(fromPairs->getSubNetworkTypeId()), "gp") << "the kind wins over the pairs";
    EXPECT_EQ(utf8(fromPairs->getProperty(str("k"))), "v");
}

TEST_F(Users, RegistryKeepsTheNewestRecordAndAThousandAtMost) {
    const IUserPtr first = newUser(gp, "1", "old");
    User::registerKnownUser(first);
    EXPECT_EQ(User::findKnownUser(gp, str("1")), first);
    EXPECT_EQ(User::findKnownUser(str("gp"), str("1")), first);
    EXPECT_FALSE(User::findKnownUser(gp, str(" ")));
    EXPECT_FALSE(User::findKnownUser(zz, str("1")));
    // The registry takes only users that their kind owns: this one has an unsupported kind, the
    // next a blank id, and the last is null.
    User::registerKnownUser(newUser(zz, "1"));
    User::registerKnownUser(newUser(gp, " "));
    User::registerKnownUser(nullptr);
    EXPECT_EQ(User::registry()->size(), 1) << "unowned users are not taken";

    const IUserPtr second = newUser(gp, "2");
    User::registerKnownUser(second);
    const IUserPtr newer = newUser(gp, "1", "new");
    // Same kind and id as the first record, so that one is removed and this one appended. The
    // second user slides down to index 0 and the size stays 2.
    User::registerKnownUser(newer);
    ASSERT_EQ(User::registry()->size(), 2);
    EXPECT_EQ(User::registry()->elementAt(0), second.raw());
    EXPECT_EQ(User::registry()->elementAt(1), newer.raw()) << "the newest record moves to the end";
    User::registerKnownUser(newer);
    EXPECT_EQ(User::registry()->size(), 2);

    // Starts at 3 because ids 1 and 2 are taken. Each pass must add a record, or the loop would
    // never end.
    for (int i = 3; User::registry()->size() < User::kRegistryCapacity; ++i)
        User::registerKnownUser(newUser(gp, std::to_string(i).c_str()));
    EXPECT_FALSE(User::canRegister(newUser(gp, "5000")));
    User::registerKnownUser(newUser(gp, "5000"));
    // Being full blocks even the replacement of a known user, so id 2 keeps its earlier record.
    User::registerKnownUser(newUser(gp, "2", "newest"));
    EXPECT_EQ(User::registry()->size(), User::kRegistryCapacity);
    EXPECT_EQ(User::findKnownUser(gp, str("2")), second) << "a full registry takes no new record";
    User::clearRegistry();
    EXPECT_FALSE(User::findKnownUser(gp, str("2")));
    // Clearing removes the registry itself, not just its records, so later registrations are
    // ignored until createRegistry runs again.
    User::registerKnownUser(newUser(gp, "9"));
    EXPECT_FALSE(User::registry());
}

TEST(ScoreValues, ClampedPercentsRanksAndRowTexts) {
    struct Case {
        int32_t given, held;
        bool unlocked;
    };
    // Percents are held within 0 to 100: 150 becomes 100 and -3 becomes 0. Only a full 100 counts
    // as unlocked, so 99 does not.
    for (const Case& c : {Case{150, 100, true}, {-3, 0, false}, {100, 100, true}, {99, 99, false}}) {
        const sn::Achievement a(4, c.given);
        EXPECT_EQ(a.percent, c.held);
        EXPECT_EQ(a.isUnlocked(), c.unlocked);
    }
    sn::Achievement a(7);
    EXPECT_FALSE(a.isUnlocked());
    a.unlock();
    EXPECT_TRUE(a.isUnlocked());
    EXPECT_EQ(utf8(a.toString()), "Achievement{id=7, prcnt=100}");
    EXPECT_EQ(utf8(sn::RankBundle().toString()), "RankBundle{global=-1, month=-1, week=-1}");
    // The position doesn't fit in 32 bits, so a narrower field would show here as a wrong number.
    const lang::DPtr<sn::ScoreTableRecord> row(new sn::ScoreTableRecord(5000000000LL, nullptr, str("12"), true));
    // The text contains the object's hash code, so the expected string has to be built from this
    // same row.
    EXPECT_EQ(utf8(row->toString()), "ScoreTableRecord@" + std::to_string(row->hashCode()) +
                                         "{position=5000000000, name=<null>, score=12, own=true}");
}

}  // namespace
}  // namespace sntest
