// Network sets over scripted members bound to a real platform: the fan-out of all 31
// operations, the set's own failures, its members and binding, and the exclusive set's
// choice of one network, with a GUI double that answers the select box.
#include <set>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/socialnetwork/sub_network_set.h"
#include "tests/sdk/quillcrest/quillcrest_fixture.h"

namespace sntest::sets {
namespace {

using qmt::test::scripted::ScriptedSubNetwork;
using sn::IUserPtr;
using sn::ResultStatePtr;
namespace util = qmt::util;

int g_marker;

std::string kindOf(const sn::ISubNetworkPtr& n) { return n ? utf8(n->getType()->getId()) : "null"; }

// A member that lacks the features the test names, logs the flags of its logins and can fail
// when an operation is started on it.
class Member final : public ScriptedSubNetwork {
public:
    explicit Member(const sn::ISubNetworkTypePtr& kind) : ScriptedSubNetwork(kind) { progressKey = str("prog"); }
    QMT_CLASS_NAME(Member)
    bool isFeatureSupported(int32_t feature) override { return !lacking.count(feature); }
    void login(const sn::ObserverOf<IUserPtr>& o, const sn::ActionParams& p, void* u) override {
        note(kindOf(sn::ISubNetworkPtr(this)) + ".login" + (p.isShowProgress() ? " P" : "") +
             (p.isShowErrorDialog() ? " E" : ""));
        if (throwOnStart) lang::throwException(lang::DIllegalStateException);
        ScriptedSubNetwork::login(o, p, u);
    }
    void submitScores(int32_t t, const DStringPtr& s, int32_t v, const sn::ObserverOf<sn::RankBundlePtr>& o,
                      const sn::ActionParams& p, void* u) override {
        if (throwOnStart) lang::throwException(lang::DIllegalStateException);
        ScriptedSubNetwork::submitScores(t, s, v, o, p, u);
    }
    std::set<int32_t> lacking;
    bool throwOnStart = false;
};
using MemberPtr = lang::DPtr<Member>;

// Makes members; one that is told to fails with a framework exception.
class MemberKind final : public sn::SubNetworkType {
public:
    MemberKind(const char16_t* id, const char16_t* name, bool supported = true, bool fails = false)
        : id(id), name(name), supported(supported), fails(fails) {}
    QMT_CLASS_NAME(MemberKind)
    DStringPtr getId() const override { return DStringPtr(id); }
    DStringPtr getName() const override { return DStringPtr(name); }
    bool isSupported() override { return supported; }
    sn::ISubNetworkPtr createSubNetwork() override {
        if (fails) lang::throwException(lang::DIllegalStateException);
        return sn::ISubNetworkPtr(new Member(sn::ISubNetworkTypePtr(this)));
    }
    const char16_t* id;
    const char16_t* name;
    bool supported, fails;
};

// Each observer call as "<code> <member kind or null>", with "+" when the user data came back.
class Heard final : public lang::DObject {
public:
    template <class T>
    void onValue(sn::ObserverArg<T>, const ResultStatePtr& s, void* u, const sn::ISubNetworkPtr& n) {
        heard(s, u, n);
    }
    void onVoid(const ResultStatePtr& s, void* u, const sn::ISubNetworkPtr& n) { heard(s, u, n); }
    template <class T>
    sn::ObserverOf<T> obs() {
        if constexpr (std::is_void_v<T>)
            return sn::ResultObserver::bind<&Heard::onVoid>(this);
        else
            return sn::ValueObserver<T>::template bind<&Heard::template onValue<T>>(this);
    }
    std::vector<std::string> calls;

private:
    void heard(const ResultStatePtr& s, void* u, const sn::ISubNetworkPtr& n) {
        calls.push_back(std::to_string(s ? s->getCode() : -100) + " " + kindOf(n) + (u == &g_marker ? " +" : ""));
    }
};

// Records the progress icon, error boxes and select boxes; a select box is answered at once
// with `answer` (an index, or -1 for dismissed).
class SelectGui final : public qmt::test::FakeGui {
public:
    bk::gui::WindowControllerPtr showProgressIcon() override {
        note("icon");
        return bk::gui::WindowControllerPtr(new IconDouble("icon"));
    }
    bk::gui::WindowControllerPtr showMessage(const DStringPtr&, const DStringPtr&, bool,
                                             bk::gui::MessageBoxDelegate listener, int32_t) override {
        note("box");
        // Closed at once: delivery goes on inside this call.
        listener.invoke(1, 0);
        return bk::gui::WindowControllerPtr(new IconDouble("box"));
    }
    bk::gui::WindowControllerPtr showSelectBox(const DStringPtr& title, const DStringPtr& message,
                                               const lang::DObjectPtr& items, bool single, const DStringPtr& ok,
                                               const DStringPtr& cancel, bk::gui::SelectBoxDelegate listener,
                                               int32_t value) override {
        std::string shown = "select(" + utf8(title) + (message ? " message" : "") + ":";
        const lang::DObjectArrayPtr buttons = bk::gui::recordArray(items);
        for (int i = 0; i < buttons->length(); ++i) {
            const auto b = bk::gui::recordAt<bk::gui::Button>(buttons, i);
            shown += " " + utf8(b->caption) + (utf8(b->id).empty() ? "" : "#id") + (b->image ? "@img" : "") +
                     (b->flag ? "!" : "");
        }
        note(shown + (single ? "; single" : "") + "; " + utf8(ok) + "/" + utf8(cancel) + " " + std::to_string(value) +
             ")");
        if (answer < 0)
            listener.invoke(0, -1, nullptr, 0);
        else
            listener.invoke(1, answer, nullptr, 0);
        return bk::gui::WindowControllerPtr(new IconDouble("select"));
    }
    int32_t answer = 0;
};

// Names no members at once: the selection is asked for with the operation's feature and
// dismissed.
class DeferringSet final : public sn::SubNetworkSet {
public:
    util::DVectorPtr getSelectedSubNetworks() override { return nullptr; }
    void selectSubNetworks(int32_t feature, const sn::SelectionObserver& observer) override {
        asked.push_back(feature);
        observer.invoke(nullptr, ResultStatePtr(new sn::ResultState(sn::ResultState::kCancelled, nullptr)), nullptr,
                        nullptr);
    }
    std::vector<int32_t> asked;
};

bk::SubNetworkTypeArray kindArray(std::initializer_list<sn::ISubNetworkTypePtr> kinds) {
    bk::SubNetworkTypeArray out(new lang::DArrayOf<sn::ISubNetworkType>(static_cast<int>(kinds.size())));
    int i = 0;
    for (const sn::ISubNetworkTypePtr& k : kinds) out->setElementAt(i++, k.raw());
    return out;
}

class NetworkSets : public SnTest {
protected:
    void SetUp() override {
        SnTest::SetUp();
        util::DVectorPtr kinds(new util::DVector());
        for (const sn::ISubNetworkTypePtr& k : {kindA, kindB, kindC, kindZ}) kinds->addElement(lang::DObjectPtr(k));
        bk::BKLib::registeredTypes = kinds;
        for (const char* key : {"QC-SN-SELECT", "QC-SN-SEL-OK", "QC-SN-SEL-NO"}) setting(key, key);
    }
    void TearDown() override {
        bk::BKLib::registeredTypes = nullptr;
        SnTest::TearDown();
    }
    lang::DPtr<SelectGui> useGui() {
        lang::DPtr<SelectGui> g(new SelectGui);
        bk::BKLib::gui = g;
        return g;
    }
    MemberPtr member(const sn::ISubNetworkTypePtr& kind) { return MemberPtr(new Member(kind)); }
    // A set of new members of the kinds given, bound to `platform`.
    template <class Set = sn::SubNetworkSet>
    lang::DPtr<Set> bound(std::initializer_list<sn::ISubNetworkTypePtr> kinds, lang::DPtr<Set> set = new Set) {
        for (const sn::ISubNetworkTypePtr& k : kinds) set->addSubNetwork(sn::ISubNetworkPtr(member(k)));
        set->setPlatform(platform->weakPointer());
        return set;
    }
    static Member& at(sn::SubNetworkSet& set, int i) { return static_cast<Member&>(*set.getSubNetwork(i)); }
    std::string active() { return utf8(platform->getStore()->getString(str("_SNS_V3_ESNS_ACTIVE_TYPE"))); }
    void storeActive(const char* id) { platform->getStore()->setString(str("_SNS_V3_ESNS_ACTIVE_TYPE"), str(id)); }

    util::DHashtablePtr table{new util::DHashtable(11, 75)};
    bk::quillcrest::QuillcrestPlatformPtr platform{
        new bk::quillcrest::QuillcrestPlatform(sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(table)))};
    lang::DPtr<Heard> heard{new Heard};
    sn::ISubNetworkTypePtr kindA{new MemberKind(u"aa", u"A-net")};
    sn::ISubNetworkTypePtr kindB{new MemberKind(u"bb", u"B-net")};
    sn::ISubNetworkTypePtr kindC{new MemberKind(u"cc", u"C-net")};
    sn::ISubNetworkTypePtr kindZ{new MemberKind(u"zz", u"Z-net", false)};
};

TEST_F(NetworkSets, EveryOperationReachesEveryMemberWithItsArgumentsAndTheCallersObserver) {
    using S = sn::SubNetworkSet;
    using Call = void (*)(S&, Heard&);
    struct Case {
        Call call;
        const char* hook;
        int32_t feature;  // what a selection made later looks for
    };
    static const auto bytes = [](int n) { return lang::DbyteArrayPtr(new lang::DprimitiveArray<signed char>(n)); };
    static const auto users = [](int n) { return sn::IUserArrayPtr(new sn::IUserArray(n)); };
    static const sn::ActionParams q(false, false);
    using TS = sn::ISubNetwork::TimeScope;
    static const Case cases[] = {
        {[](S& s, Heard& h) { s.login(h.obs<IUserPtr>(), q, &g_marker); }, "onLogin()", 0},
        {[](S& s, Heard& h) { s.logout(h.obs<void>(), q, &g_marker); }, "onLogout()", 0},
        {[](S& s, Heard& h) { s.showUserProfileInfo(h.obs<void>(), q, &g_marker); }, "onShowUserProfileInfo()", 1},
        {[](S& s, Heard& h) { s.showDiscussion(h.obs<void>(), q, &g_marker); }, "onShowDiscussion()", 2},
        {[](S& s, Heard& h) {
             s.getFriendList(sn::ISubNetwork::FriendListFilter{2}, h.obs<sn::IUserArrayPtr>(), q, &g_marker);
         },
         "onGetFriendList(filter2)", 3},
        {[](S& s, Heard& h) {
             s.submitData(util::DHashtablePtr(new util::DHashtable(3, 75)), 4, h.obs<void>(), q, &g_marker);
         },
         "onSubmitData(table0, 4)", 4},
        {[](S& s, Heard& h) {
             s.getData(lang::DStringArrayPtr(new lang::DStringArray(2)), 5, IUserPtr(), h.obs<util::DHashtablePtr>(),
                       q, &g_marker);
         },
         "onGetData(array2, 5, null)", 4},
        {[](S& s, Heard& h) { s.submitProgress(bytes(3), h.obs<void>(), q, &g_marker); }, "onSubmitData(table1, 3)", 5},
        {[](S& s, Heard& h) { s.getProgress(IUserPtr(), h.obs<lang::DbyteArrayPtr>(), q, &g_marker); },
         "onGetData(array1, 3, null)", 5},
        {[](S& s, Heard& h) { s.deleteProgress(h.obs<void>(), q, &g_marker); }, "onSubmitData(table1, 3)", 5},
        {[](S& s, Heard& h) {
             s.syncAchievements(lang::DboolArrayPtr(new lang::DprimitiveArray<bool>(4)), h.obs<lang::DboolArrayPtr>(),
                                q, &g_marker);
         },
         "onSyncAchievements(array4)", 6},
        {[](S& s, Heard& h) {
             s.syncAchievementsProgress(sn::AchievementArrayPtr(new lang::DArrayOf<sn::Achievement>(1)),
                                        h.obs<sn::AchievementArrayPtr>(), q, &g_marker);
         },
         "onSyncAchievementsProgress(array1)", 6},
        {[](S& s, Heard& h) { s.showAchievements(h.obs<void>(), q, &g_marker); }, "onShowAchievements()", 6},
        {[](S& s, Heard& h) { s.submitScores(1, str("t"), 99, h.obs<sn::RankBundlePtr>(), q, &g_marker); },
         "onSubmitScores(1, t, 99)", 7},
        {[](S& s, Heard& h) { s.getScores(2, users(1), true, h.obs<sn::IUserArrayPtr>(), q, &g_marker); },
         "onGetScores(2, scope0, array1, true)", 7},
        {[](S& s, Heard& h) { s.getScores(2, TS{3}, users(2), false, h.obs<sn::IUserArrayPtr>(), q, &g_marker); },
         "onGetScores(2, scope3, array2, false)", 7},
        {[](S& s, Heard& h) { s.getScores(3, 1, 10, 2, 2, h.obs<sn::ScoreTableRecordArrayPtr>(), q, &g_marker); },
         "onGetScores(3, 1, 10, 2, 2, scope0)", 7},
        {[](S& s, Heard& h) {
             s.getScores(3, 1, 10, 2, 2, TS{1}, h.obs<sn::ScoreTableRecordArrayPtr>(), q, &g_marker);
         },
         "onGetScores(3, 1, 10, 2, 2, scope1)", 7},
        {[](S& s, Heard& h) { s.listContent(str("a"), str("b"), 1, 2, h.obs<lang::DStringArrayPtr>(), q, &g_marker); },
         "onListContent(a, b, 1, 2)", 8},
        {[](S& s, Heard& h) { s.openContent(5, 6, h.obs<void>(), q, &g_marker); }, "onOpenContent(5, 6)", 8},
        {[](S& s, Heard& h) { s.downloadContent(7, h.obs<lang::DbyteArrayPtr>(), q, &g_marker); },
         "onDownloadContent(7)", 8},
        {[](S& s, Heard& h) { s.uploadContent(str("x"), str("y"), bytes(2), h.obs<void>(), q, &g_marker); },
         "onUploadContent(x, y, array2)", 8},
        {[](S& s, Heard& h) { s.getContentPrice(8, h.obs<int32_t>(), q, &g_marker); }, "onGetContentPrice(8)", 8},
        {[](S& s, Heard& h) { s.refresh(h.obs<void>(), q, &g_marker); }, "onRefresh()", 0},
        {[](S& s, Heard& h) { s.getServerTime(h.obs<int64_t>(), q, &g_marker); }, "onGetServerTime()", 0},
        {[](S& s, Heard& h) { s.activatePromocode(str("P"), h.obs<util::DHashtablePtr>(), q, &g_marker); },
         "onActivatePromocode(P)", 9},
        {[](S& s, Heard& h) { s.checkOwnPromocode(str("O"), h.obs<util::DHashtablePtr>(), q, &g_marker); },
         "onCheckOwnPromocode(O)", 10},
        {[](S& s, Heard& h) { s.getOwnPromocode(h.obs<DStringPtr>(), q, &g_marker); }, "onGetOwnPromocode()", 10},
        {[](S& s, Heard& h) { s.getBonuses(9, h.obs<sn::DHashtableArrayPtr>(), q, &g_marker); }, "onGetBonuses(9)", 11},
        {[](S& s, Heard& h) { s.sendSystemMessage(sn::MessagePtr(), h.obs<sn::IUserArrayPtr>(), q, &g_marker); },
         "onSendSystemMessage(null)", 12},
        {[](S& s, Heard& h) { s.getSystemMessages(h.obs<sn::MessageArrayPtr>(), q, &g_marker); },
         "onGetSystemMessages()", 12},
        {[](S& s, Heard& h) { s.publish(sn::PostPtr(), h.obs<void>(), q, &g_marker); }, "onPublish(null)", 13},
        {[](S& s, Heard& h) { s.invite(str("hi"), users(3), h.obs<sn::IUserArrayPtr>(), q, &g_marker); },
         "onInvite(hi, array3)", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        const lang::DPtr<S> set = bound({kindA, kindB});
        const lang::DPtr<Heard> h(new Heard);
        c.call(*set, *h);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(at(*set, i).hooks, std::vector<std::string>{c.hook});
        ASSERT_EQ(h->calls.size(), 2u);
        EXPECT_EQ(h->calls[0].substr(h->calls[0].find(' ')), " aa +");
        EXPECT_EQ(h->calls[1].substr(h->calls[1].find(' ')), " bb +");

        const lang::DPtr<DeferringSet> deferring(new DeferringSet);
        c.call(*deferring, *h);
        EXPECT_EQ(deferring->asked, std::vector<int32_t>{c.feature});
    }
}

TEST_F(NetworkSets, EmptySetAnswersOnceWith1002AndNoNetworkAndItsQueriesAreFalse) {
    const lang::DPtr<SelectGui> gui = useGui();
    const sn::SubNetworkSetPtr set = bound({});
    set->submitScores(1, nullptr, 5, heard->obs<sn::RankBundlePtr>(), sn::ActionParams(true, true), &g_marker);
    EXPECT_EQ(heard->calls, std::vector<std::string>{"1002 null +"});
    // The set's failure is boxed when asked.
    EXPECT_EQ(g_events, (std::vector<std::string>{"icon", "box", "icon.close"}));
    EXPECT_FALSE(set->isFeatureSupported(0));
    EXPECT_FALSE(set->isLoggedIn());
    EXPECT_FALSE(set->isScoresEmbedded());
    EXPECT_FALSE(set->isAchievementsEmbedded());
    EXPECT_FALSE(set->getUser());
    EXPECT_FALSE(set->hasSubNetworks());
}

TEST_F(NetworkSets, APlainSetAsksEveryMemberAndAMemberWithoutTheFeatureAnswers1002Itself) {
    const sn::SubNetworkSetPtr set = bound({kindA, kindB, kindC});
    at(*set, 1).lacking = {sn::ISubNetwork::FEATURE_SCORES};
    set->submitScores(1, str("t"), 5, heard->obs<sn::RankBundlePtr>(), sn::ActionParams(false, false), nullptr);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"0 aa", "1002 bb", "0 cc"}));
    EXPECT_TRUE(at(*set, 1).hooks.empty());
}

TEST_F(NetworkSets, AMemberWhoseStartThrowsIsSkippedAndTheOthersStillRun) {
    const sn::SubNetworkSetPtr set = bound({kindA, kindB, kindC});
    at(*set, 0).throwOnStart = true;
    set->submitScores(1, str("t"), 5, heard->obs<sn::RankBundlePtr>(), sn::ActionParams(false, false), nullptr);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"0 bb", "0 cc"}));
}

TEST_F(NetworkSets, MembersAreOnePerKindInTheOrderAdded) {
    const sn::SubNetworkSetPtr set(new sn::SubNetworkSet);
    EXPECT_FALSE(set->removeAll());
    EXPECT_FALSE(set->addSubNetwork(nullptr));
    // Only single networks can be bound as members.
    EXPECT_FALSE(set->addSubNetwork(sn::ISubNetworkPtr(new sn::SubNetworkSet)));
    const MemberPtr a = member(kindA);
    EXPECT_TRUE(set->addSubNetwork(sn::ISubNetworkPtr(a)));
    EXPECT_FALSE(set->addSubNetwork(sn::ISubNetworkPtr(member(kindA))));
    EXPECT_TRUE(set->addSubNetwork(sn::ISubNetworkPtr(member(kindB))));
    EXPECT_EQ(set->getCount(), 2);
    EXPECT_TRUE(set->containsType(kindB));
    EXPECT_FALSE(set->containsType(kindC));
    EXPECT_FALSE(set->containsType(nullptr));
    EXPECT_EQ(set->findSubNetwork(kindA).raw(), a.raw());
    EXPECT_FALSE(set->findSubNetwork(kindC));
    EXPECT_EQ(set->getMainNetwork().raw(), a.raw());
    const sn::ISubNetworkArrayPtr array = set->toArray();
    ASSERT_EQ(array->length(), 2);
    EXPECT_EQ(kindOf(sn::ISubNetworkPtr(array->elementAt(1))), "bb");
    EXPECT_THROW(set->getSubNetwork(2), lang::DExceptionBase);
    EXPECT_EQ(utf8(set->getType()->getId()), "_s");
    EXPECT_EQ(utf8(set->getType()->getName()), "Set");
    EXPECT_TRUE(set->getType()->isSupported());
    EXPECT_EQ(set->getType()->createSubNetwork()->getType().raw(), set->getType().raw());
    EXPECT_TRUE(set->removeSubNetwork(sn::ISubNetworkPtr(a)));
    EXPECT_FALSE(set->removeSubNetwork(sn::ISubNetworkPtr(a)));
    EXPECT_TRUE(set->removeAll());
    EXPECT_EQ(set->getCount(), 0);
}

TEST_F(NetworkSets, TheUserIsTheFirstAmongAllMembers) {
    const sn::SubNetworkSetPtr set = bound({kindA, kindB});
    EXPECT_FALSE(set->getUser());
    const IUserPtr u(new sn::User(kindB, str("u2"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    at(*set, 1).setUser(u);
    EXPECT_EQ(set->getUser().raw(), u.raw());
}

TEST_F(NetworkSets, ASetIsBoundOnceAndMembersAddedLaterAreBoundAtOnce) {
    const sn::SubNetworkSetPtr set(new sn::SubNetworkSet);
    EXPECT_THROW(set->getPlatform(), lang::DExceptionBase);
    EXPECT_THROW(set->getPropertiesManager(), lang::DExceptionBase);
    EXPECT_THROW(set->setPlatform(lang::DWeakPointer()), lang::DExceptionBase);
    const MemberPtr a = member(kindA);
    set->addSubNetwork(sn::ISubNetworkPtr(a));
    EXPECT_EQ(a->initCount, 0);
    set->setPlatform(platform->weakPointer());
    EXPECT_EQ(a->initCount, 1);
    EXPECT_THROW(set->setPlatform(platform->weakPointer()), lang::DExceptionBase);
    const MemberPtr b = member(kindB);
    set->addSubNetwork(sn::ISubNetworkPtr(b));
    EXPECT_EQ(b->initCount, 1);
    EXPECT_EQ(set->getPlatform().raw(), platform.raw());
    set->detachPlatform(platform->weakPointer());
    EXPECT_EQ(a->releaseCount + b->releaseCount, 2);
    EXPECT_EQ(set->getPlatform().raw(), platform.raw());
}

TEST_F(NetworkSets, ASetOutlivingItsPlatformHasNoPlatformAndNoProperties) {
    const sn::SubNetworkSetPtr set(new sn::SubNetworkSet);
    {
        const sn::PropertiesManagerPtr properties(new sn::HashtablePropertiesManager(nullptr));
        const bk::quillcrest::QuillcrestPlatformPtr gone(new bk::quillcrest::QuillcrestPlatform(properties));
        set->setPlatform(gone->weakPointer());
    }
    EXPECT_FALSE(set->getPlatform());
    EXPECT_THROW(set->getPropertiesManager(), lang::DExceptionBase);
}

TEST_F(NetworkSets, TheSetsPropertiesLiveUnderItsPrefixInThePlatformsStore) {
    const sn::SubNetworkSetPtr set = bound({});
    const sn::PropertiesManagerPtr first = set->getPropertiesManager(), second = set->getPropertiesManager();
    EXPECT_NE(first.raw(), second.raw());
    first->setString(str("k"), str("v"));
    EXPECT_EQ(utf8(second->getString(str("k"))), "v");
    EXPECT_EQ(utf8(platform->getStore()->getString(str("_SNS_k"))), "v");
}

TEST_F(NetworkSets, TheKindsConstructorSkipsAKindWhoseNetworkFails) {
    const sn::SubNetworkSetPtr set(new sn::SubNetworkSet(kindArray(
        {kindA, sn::ISubNetworkTypePtr(new MemberKind(u"ff", u"F-net", true, true)), kindZ, nullptr, kindC})));
    ASSERT_EQ(set->getCount(), 2);
    EXPECT_EQ(kindOf(set->getSubNetwork(0)), "aa");
    EXPECT_EQ(kindOf(set->getSubNetwork(1)), "cc");
}

// Its selection waits for the test.
class HeldSelectionSet final : public sn::SubNetworkSet {
public:
    QMT_CLASS_NAME(HeldSelectionSet)
    util::DVectorPtr getSelectedSubNetworks() override { return nullptr; }
    void selectSubNetworks(int32_t f, const sn::SelectionObserver& o) override {
        feature = f;
        held = o;
    }
    sn::SelectionObserver held;
    int32_t feature = -1;
};

TEST_F(NetworkSets, ADeferredSelectionRunsTheChosenMembersOrReportsItsFailureOnce) {
    struct Case {
        const char* name;
        const char* chosen;  // letters of the members delivered; null for no list
        int32_t code;
        std::vector<std::string> heard;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"an empty list", "", 0, {"1002 null"}, {"icon", "box", "icon.close"}},
        {"no list", nullptr, 0, {"1002 null"}, {"icon", "box", "icon.close"}},
        {"dismissed, never boxed", nullptr, 1001, {"1001 null"}, {"icon", "icon.close"}},
        {"a framework error", "a", -2, {"-2 null"}, {"icon", "box", "icon.close"}},
        {"two members", "ab", 0, {"0 aa", "0 bb"}, {"icon", "icon.close"}},
    };
    useGui();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        const lang::DPtr<HeldSelectionSet> set = bound<HeldSelectionSet>({kindA, kindB});
        const lang::DPtr<Heard> h(new Heard);
        set->submitScores(1, str("t"), 5, h->obs<sn::RankBundlePtr>(), sn::ActionParams(true, true), nullptr);
        EXPECT_EQ(set->feature, sn::ISubNetwork::FEATURE_SCORES);
        // Only the queue holds the waiting action now.
        ASSERT_EQ(sn::ActionQueue::runningActions->size(), 1);
        EXPECT_EQ(utf8(static_cast<sn::Action*>(sn::ActionQueue::runningActions->elementAt(0))->getName()),
                  "SelectNetworksAction");
        util::DVectorPtr list;
        if (c.chosen) {
            list = new util::DVector();
            for (const char* l = c.chosen; *l; ++l) list->addElement(lang::DObjectPtr(set->getSubNetwork(*l - 'a')));
        }
        set->held.invoke(list, ResultStatePtr(new sn::ResultState(c.code, nullptr)), nullptr, nullptr);
        EXPECT_EQ(h->calls, c.heard);
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(sn::ActionQueue::runningActions->size(), 0);
    }
}

class ExclusiveSets : public NetworkSets {
protected:
    sn::ExclusiveSubNetworkSetPtr exclusive(const char* letters) {
        sn::ExclusiveSubNetworkSetPtr set(new sn::ExclusiveSubNetworkSet);
        for (const char* l = letters; *l; ++l) set->addSubNetwork(sn::ISubNetworkPtr(member(kinds()[*l - 'a'])));
        platform->setSubNetworkSet(set);
        return set;
    }
    std::vector<sn::ISubNetworkTypePtr> kinds() { return {kindA, kindB, kindC}; }
    void logIn(sn::SubNetworkSet& set, int i) {
        const sn::ISubNetworkTypePtr kind = at(set, i).getType();
        at(set, i).storeLastUser(
            IUserPtr(new sn::User(kind, str("u"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)));
    }
};

TEST_F(ExclusiveSets, AnOperationGoesToTheActiveTheLoggedInOrThePickedNetwork) {
    const std::string box = "select(QC-SN-SELECT: A-net B-net; single; QC-SN-SEL-OK/QC-SN-SEL-NO 0)";
    struct Case {
        const char* name;
        const char* members;
        const char* lacking;    // members without the scores feature
        const char* loggedIn;
        const char* stored;     // before the operation
        int answer;             // the select box's answer; -2: no GUI
        bool boxes;             // the caller's ActionParams
        int32_t loginCode;
        bool loginThrows;
        std::vector<std::string> events;
        std::vector<std::string> heard;
        const char* ran;        // members the operation ran on
        const char* storedAfter;
    };
    const Case cases[] = {
        {"one member becomes active", "a", "", "", nullptr, 0, false, 0, false, {}, {"0 aa"}, "a", "aa"},
        {"a stale supported kind is dropped, then the player picks", "ab", "", "", "cc", 1, false, 0, false,
         {"icon", box, "bb.login", "icon.close"}, {"0 bb"}, "b", "bb"},
        {"an unsupported kind stays; the logged-in member serves", "ab", "", "b", "zz", 0, false, 0, false, {},
         {"0 bb"}, "b", "zz"},
        {"the logged-in member serves and is not made active", "ab", "", "b", nullptr, 0, false, 0, false, {},
         {"0 bb"}, "b", "<null>"},
        {"the only member with the feature is logged in without a box", "abc", "ac", "", nullptr, 0, false, 0, false,
         {"icon", "bb.login", "icon.close"}, {"0 bb"}, "b", "bb"},
        {"without a GUI the first candidate is taken", "ab", "", "", nullptr, -2, false, 0, false, {"aa.login"},
         {"0 aa"}, "a", "aa"},
        {"dismissed: 1001, never boxed", "ab", "", "", nullptr, -1, true, 0, false, {"icon", box, "icon.close"},
         {"1001 null"}, "", "<null>"},
        {"a failed login's code is passed on", "ab", "", "", nullptr, 0, true, 7, false,
         {"icon", box, "aa.login", "box", "icon.close"}, {"7 null"}, "", "<null>"},
        {"a login that cannot start gives -2", "ab", "", "", nullptr, 0, false, 0, true,
         {"icon", box, "aa.login", "icon.close"}, {"-2 null"}, "", "<null>"},
        {"no member: 1002 at once", "", "", "", nullptr, 0, false, 0, false, {}, {"1002 null"}, "", "<null>"},
        {"no member has the feature: 1002", "ab", "ab", "", nullptr, 0, false, 0, false, {"icon", "icon.close"},
         {"1002 null"}, "", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->clear();
        platform = new bk::quillcrest::QuillcrestPlatform(
            sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(table)));
        const lang::DPtr<SelectGui> gui = c.answer == -2 ? nullptr : useGui();
        if (!gui) bk::BKLib::gui = nullptr;
        if (gui) gui->answer = c.answer;
        const sn::ExclusiveSubNetworkSetPtr set = exclusive(c.members);
        for (const char* l = c.lacking; *l; ++l) at(*set, *l - 'a').lacking = {sn::ISubNetwork::FEATURE_SCORES};
        for (const char* l = c.loggedIn; *l; ++l) logIn(*set, *l - 'a');
        for (int i = 0; i < set->getCount(); ++i) {
            at(*set, i).code = c.loginCode;
            at(*set, i).throwOnStart = c.loginThrows;
        }
        if (c.stored) storeActive(c.stored);
        g_events.clear();
        const lang::DPtr<Heard> h(new Heard);
        set->submitScores(1, str("t"), 5, h->obs<sn::RankBundlePtr>(), sn::ActionParams(c.boxes, c.boxes), nullptr);
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(h->calls, c.heard);
        std::string ran;
        for (int i = 0; i < set->getCount(); ++i)
            for (const std::string& hook : at(*set, i).hooks)
                if (hook.rfind("onSubmitScores", 0) == 0) ran += static_cast<char>('a' + i);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(active(), c.storedAfter);
        bk::BKLib::gui = nullptr;
    }
}

TEST_F(ExclusiveSets, ThePickedNetworkOfALoginLogsInTwice) {
    useGui()->answer = 1;
    const sn::ExclusiveSubNetworkSetPtr set = exclusive("ab");
    set->login(heard->obs<IUserPtr>(), sn::ActionParams(false, false), &g_marker);
    EXPECT_EQ(g_events, (std::vector<std::string>{"icon", "select(QC-SN-SELECT: A-net B-net; single; "
                                                  "QC-SN-SEL-OK/QC-SN-SEL-NO 0)",
                                                  "bb.login", "icon.close", "bb.login"}));
    EXPECT_EQ(heard->calls, std::vector<std::string>{"0 bb +"});
    EXPECT_EQ(active(), "bb");
    // Active now: the next operation goes straight to it.
    g_events.clear();
    set->logout(heard->obs<void>(), sn::ActionParams(false, false), nullptr);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(heard->calls.back(), "0 bb");
}

TEST_F(ExclusiveSets, QueriesDropAStaleKindAndKeepAnUnsupportedOne) {
    useGui();
    const sn::ExclusiveSubNetworkSetPtr set = exclusive("ab");
    storeActive("cc");
    // Reading the kind removes nothing.
    EXPECT_EQ(set->getActiveType().raw(), kindC.raw());
    EXPECT_EQ(active(), "cc");
    EXPECT_TRUE(set->isFeatureSupported(0));
    EXPECT_EQ(active(), "<null>");
    storeActive("zz");
    EXPECT_FALSE(set->getActiveSubNetwork());
    EXPECT_EQ(active(), "zz");
    storeActive("bb");
    EXPECT_EQ(set->getActiveType().raw(), kindB.raw());
    EXPECT_EQ(kindOf(set->getActiveSubNetwork()), "bb");
    EXPECT_EQ(set->getSelectedSubNetworks()->size(), 1);
}

TEST_F(ExclusiveSets, AnUnboundSetThrowsOnItsActiveNetworkButListsItsMembers) {
    const sn::ExclusiveSubNetworkSetPtr set(new sn::ExclusiveSubNetworkSet);
    set->addSubNetwork(sn::ISubNetworkPtr(member(kindA)));
    EXPECT_THROW(set->getActiveType(), lang::DExceptionBase);
    EXPECT_THROW(set->isFeatureSupported(0), lang::DExceptionBase);
    EXPECT_FALSE(set->getUser());
    EXPECT_EQ(set->getCount(), 1);
}

TEST_F(ExclusiveSets, ThePlatformBindsItsSetAndReleasesItsMembersAtShutdown) {
    const sn::ExclusiveSubNetworkSetPtr set = exclusive("ab");
    EXPECT_EQ(at(*set, 0).initCount, 1);
    EXPECT_TRUE(platform->hasSubNetworks());
    EXPECT_EQ(kindOf(platform->getPrimarySubNetwork()), "aa");
    EXPECT_THROW(platform->setSubNetworkSet(set), lang::DExceptionBase);
    const MemberPtr a(&at(*set, 0));
    platform->releaseSubNetworkSet();
    EXPECT_EQ(a->releaseCount, 1);
    EXPECT_EQ(set->getCount(), 0);
    EXPECT_FALSE(platform->getSubNetworkSet());
    platform->setSubNetworkSet(nullptr);
    EXPECT_FALSE(platform->hasSubNetworks());
}

// A save fails once an active network is written.
class FailingSaves final : public sn::PropertiesManager {
public:
    QMT_CLASS_NAME(FailingSaves)
    void setString(const DStringPtr& key, const DStringPtr& value) override { inner->setString(key, value); }
    DStringPtr getString(const DStringPtr& key) override { return inner->getString(key); }
    void save() override {
        if (inner->getString(str("_QCPLTFRM__SNS_V3_ESNS_ACTIVE_TYPE"))) lang::throwException(lang::DIOException);
    }
    sn::PropertiesManagerPtr inner{new sn::HashtablePropertiesManager(nullptr)};
};

TEST_F(ExclusiveSets, AChoiceThatCannotBeStoredGivesMinus2AndRunsNothing) {
    const lang::DPtr<FailingSaves> parent(new FailingSaves);
    platform = new bk::quillcrest::QuillcrestPlatform(sn::PropertiesManagerPtr(parent));
    useGui()->answer = 1;
    const sn::ExclusiveSubNetworkSetPtr set = exclusive("ab");
    set->submitScores(1, str("t"), 5, heard->obs<sn::RankBundlePtr>(), sn::ActionParams(false, false), nullptr);
    EXPECT_EQ(heard->calls, std::vector<std::string>{"-2 null"});
    EXPECT_EQ(g_events, (std::vector<std::string>{"icon", "select(QC-SN-SELECT: A-net B-net; single; "
                                                  "QC-SN-SEL-OK/QC-SN-SEL-NO 0)",
                                                  "bb.login", "icon.close"}));
    EXPECT_EQ(at(*set, 1).hooks, std::vector<std::string>{"onLogin()"});
}

}  // namespace
}  // namespace sntest::sets
