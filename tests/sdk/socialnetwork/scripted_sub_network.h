// A network kind with fixed answers and a network whose hooks log their arguments and answer
// with the code the test sets (or hold the answer for the test), for the tests of the network
// base and of its callers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/sub_network.h"

namespace qmt::test::scripted {

namespace sn = com::brightkeel::sdk::socialnetwork;
namespace lang = qmt::lang;

// Keeps the low byte of each character, so ASCII passes unchanged. A null string gives "null",
// which in a log looks the same as a string with that text.
inline std::string text8(const lang::DStringPtr& s) {
    if (!s) return "null";
    std::string out;
    for (int i = 0; i < s->length(); ++i) out += static_cast<char>(s->charAt(i));
    return out;
}

class ScriptedKind final : public sn::SubNetworkType {
public:
    // The kind stores the two pointers themselves, so they must point to text that outlives it,
    // such as literals.
    ScriptedKind(const char16_t* id, const char16_t* name, bool supported = true)
        : id(id), name(name), supported(supported) {}
    QMT_CLASS_NAME(ScriptedKind)
    lang::DStringPtr getId() const override { return lang::DStringPtr(id); }
    lang::DStringPtr getName() const override { return lang::DStringPtr(name); }
    bool isSupported() override { return supported; }
    // A caller that creates its network through this kind gets null; tests construct a
    // ScriptedSubNetwork with the kind instead.
    sn::ISubNetworkPtr createSubNetwork() override { return nullptr; }
    const char16_t* id;
    const char16_t* name;
    bool supported;
};

// Each hook logs "onName(args)" to `hooks` with the tag and name of the running action, then
// answers with `code` and the value the test put in, unless `hold` keeps the answer in
// `pending`.
class ScriptedSubNetwork : public sn::AbstractSubNetwork {
public:
    explicit ScriptedSubNetwork(const sn::ISubNetworkTypePtr& kind) : AbstractSubNetwork(kind) {}
    QMT_CLASS_NAME(ScriptedSubNetwork)

    bool isScoresEmbedded() override { return false; }
    bool isAchievementsEmbedded() override { return false; }
    void obtainSession(const sn::ValueObserver<lang::DStringPtr>& observer, const sn::ActionParams&,
                       void* userData) override {
        // Answers at once with a null session and the state for `code`. This call is neither
        // logged nor held back, and unlike the hooks it hands the caller's userData back.
        observer.invoke(nullptr, state(), userData, sn::ISubNetworkPtr(this));
    }

    // Lines stand in call order, for example "onGetScores(2, scope1, null, true)".
    std::vector<std::string> hooks;
    // Both describe the latest hook alone. They are empty if no action was running then, and
    // "null" if the action had no such text.
    std::string lastTag, lastName;
    // The result code is read when an answer is delivered, not when the hook is called.
    int32_t code = 0;
    bool hold = false;
    // There is one slot, so a second held hook replaces the first answer. Running it does not
    // empty it, and it refers to the network without owning it, so the network must still be
    // alive.
    std::function<void()> pending;
    // Given for whatever feature number is asked about.
    bool available = true;
    int32_t progressSlot = 3;
    lang::DStringPtr progressKey;
    lang::DStringPtr achievementMapKey, scoreTableMapKey;
    int initCount = 0, releaseCount = 0;
    // Null unless the test sets it, so a login with code 0 still reports a null user by default.
    sn::IUserPtr loginUser;
    // Shared by onGetData and the two promo code hooks that take a code; set it before the hook is
    // called.
    qmt::util::DHashtablePtr dataReply;

    static std::string arg(int32_t v) { return std::to_string(v); }
    // Without this overload a bool would be promoted to int and logged as 1 or 0.
    static std::string arg(bool v) { return v ? "true" : "false"; }
    static std::string arg(const lang::DStringPtr& s) { return text8(s); }
    static std::string arg(sn::ISubNetwork::TimeScope v) { return "scope" + std::to_string(int32_t(v)); }
    static std::string arg(sn::ISubNetwork::FriendListFilter v) { return "filter" + std::to_string(int32_t(v)); }
    // For an equally good match a plain function wins over a template, so users log their id and
    // tables their size instead of the "obj" of the pointer template below.
    static std::string arg(const sn::IUserPtr& u) { return u ? "user " + text8(u->getId()) : "null"; }
    static std::string arg(const qmt::util::DHashtablePtr& t) {
        // An empty table logs "table0", which keeps it apart from a missing one.
        return t ? "table" + std::to_string(t->size()) : "null";
    }
    template <class T>
    static std::string arg(const lang::DPtr<T>& p) {
        return p ? "obj" : "null";
    }
    // Arrays log their length and not their contents: two achievements give "array2". A test that
    // cares about the elements has to look at them another way.
    template <class T>
    static std::string arg(const lang::DArrayOfPtr<T>& a) {
        return a ? "array" + std::to_string(a->length()) : "null";
    }
    template <class T>
    static std::string arg(const lang::DprimitiveArrayPtr<T>& a) {
        return a ? "array" + std::to_string(a->length()) : "null";
    }

protected:
    int32_t getProgressSlot() override { return progressSlot; }
    lang::DStringPtr getProgressKey() override { return progressKey; }
    bool isFeatureAvailable(int32_t) override { return available; }
    lang::DStringPtr getAchievementMapKey() override { return achievementMapKey; }
    lang::DStringPtr getScoreTableMapKey() override { return scoreTableMapKey; }
    // Counting rather than setting a flag lets a test notice a repeated start or release.
    void initPlatform() override { ++initCount; }
    void releasePlatform() override { ++releaseCount; }

    // The value goes out whatever `code` says, so a failing login can still carry a user.
    void onLogin(const sn::ObserverOf<sn::IUserPtr>& d) override { answer("onLogin", {}, d, loginUser); }
    void onLogout(const sn::ResultObserver& d) override { answer("onLogout", {}, d); }
    void onShowUserProfileInfo(const sn::ResultObserver& d) override { answer("onShowUserProfileInfo", {}, d); }
    void onShowDiscussion(const sn::ResultObserver& d) override { answer("onShowDiscussion", {}, d); }
    void onGetFriendList(FriendListFilter f, const sn::ObserverOf<sn::IUserArrayPtr>& d) override {
        answer("onGetFriendList", {arg(f)}, d, sn::IUserArrayPtr());
    }
    void onSubmitData(const qmt::util::DHashtablePtr& data, int32_t slot, const sn::ResultObserver& d) override {
        // Stored before answering, so an observer that runs inside answer() can already read it.
        submitted = data;
        answer("onSubmitData", {arg(data), arg(slot)}, d);
    }
    void onGetData(const lang::DStringArrayPtr& keys, int32_t slot, const sn::IUserPtr& u,
                   const sn::ObserverOf<qmt::util::DHashtablePtr>& d) override {
        // The reply is not filtered by the requested keys; the test decides what the table holds.
        answer("onGetData", {arg(keys), arg(slot), arg(u)}, d, dataReply);
    }
    void onSyncAchievements(const lang::DboolArrayPtr& a, const sn::ObserverOf<lang::DboolArrayPtr>& d) override {
        // The given array itself comes back as the synchronised one, so a null array is answered
        // with null.
        answer("onSyncAchievements", {arg(a)}, d, a);
    }
    void onSyncAchievementsProgress(const sn::AchievementArrayPtr& a,
                                    const sn::ObserverOf<sn::AchievementArrayPtr>& d) override {
        answer("onSyncAchievementsProgress", {arg(a)}, d, a);
    }
    void onShowAchievements(const sn::ResultObserver& d) override { answer("onShowAchievements", {}, d); }
    void onSubmitScores(int32_t t, const lang::DStringPtr& s, int32_t v,
                        const sn::ObserverOf<sn::RankBundlePtr>& d) override {
        answer("onSubmitScores", {arg(t), arg(s), arg(v)}, d, sn::RankBundlePtr());
    }
    void onGetScores(int32_t t, TimeScope s, const sn::IUserArrayPtr& u, bool f,
                     const sn::ObserverOf<sn::IUserArrayPtr>& d) override {
        // The users asked about come back as the score list, in the same order.
        answer("onGetScores", {arg(t), arg(s), arg(u), arg(f)}, d, u);
    }
    void onGetScores(int32_t t, int32_t a, int32_t b, int32_t c, int32_t e, TimeScope s,
                     const sn::ObserverOf<sn::ScoreTableRecordArrayPtr>& d) override {
        // Both onGetScores overloads log the same name and differ by their arguments: four for a
        // list of users, six here.
        answer("onGetScores", {arg(t), arg(a), arg(b), arg(c), arg(e), arg(s)}, d, sn::ScoreTableRecordArrayPtr());
    }
    void onDownloadContent(int32_t id, const sn::ObserverOf<lang::DbyteArrayPtr>& d) override {
        answer("onDownloadContent", {arg(id)}, d, lang::DbyteArrayPtr());
    }
    void onUploadContent(const lang::DStringPtr& a, const lang::DStringPtr& b, const lang::DbyteArrayPtr& data,
                         const sn::ResultObserver& d) override {
        answer("onUploadContent", {arg(a), arg(b), arg(data)}, d);
    }
    void onGetContentPrice(int32_t id, const sn::ObserverOf<int32_t>& d) override {
        // The braces give the value the exact type that the observer expects.
        answer("onGetContentPrice", {arg(id)}, d, int32_t{40});
    }
    void onRefresh(const sn::ResultObserver& d) override { answer("onRefresh", {}, d); }
    void onListContent(const lang::DStringPtr& a, const lang::DStringPtr& b, int32_t c, int32_t e,
                       const sn::ObserverOf<lang::DStringArrayPtr>& d) override {
        answer("onListContent", {arg(a), arg(b), arg(c), arg(e)}, d, lang::DStringArrayPtr());
    }
    void onOpenContent(int32_t a, int32_t b, const sn::ResultObserver& d) override {
        answer("onOpenContent", {arg(a), arg(b)}, d);
    }
    void onGetServerTime(const sn::ObserverOf<int64_t>& d) override {
        // The time is larger than 32 bits can hold, so a caller that narrows it would show a
        // different number.
        answer("onGetServerTime", {}, d, int64_t{1234567890123});
    }
    void onActivatePromocode(const lang::DStringPtr& c, const sn::ObserverOf<qmt::util::DHashtablePtr>& d) override {
        answer("onActivatePromocode", {arg(c)}, d, dataReply);
    }
    void onCheckOwnPromocode(const lang::DStringPtr& c, const sn::ObserverOf<qmt::util::DHashtablePtr>& d) override {
        answer("onCheckOwnPromocode", {arg(c)}, d, dataReply);
    }
    void onGetOwnPromocode(const sn::ObserverOf<lang::DStringPtr>& d) override {
        answer("onGetOwnPromocode", {}, d, lang::DStringPtr(u"OWN"));
    }
    void onGetBonuses(int32_t id, const sn::ObserverOf<sn::DHashtableArrayPtr>& d) override {
        answer("onGetBonuses", {arg(id)}, d, sn::DHashtableArrayPtr());
    }
    void onSendSystemMessage(const sn::MessagePtr& m, const sn::ObserverOf<sn::IUserArrayPtr>& d) override {
        answer("onSendSystemMessage", {arg(m)}, d, sn::IUserArrayPtr());
    }
    void onGetSystemMessages(const sn::ObserverOf<sn::MessageArrayPtr>& d) override {
        answer("onGetSystemMessages", {}, d, sn::MessageArrayPtr());
    }
    void onPublish(const sn::PostPtr& p, const sn::ResultObserver& d) override { answer("onPublish", {arg(p)}, d); }
    void onInvite(const lang::DStringPtr& t, const sn::IUserArrayPtr& u,
                  const sn::ObserverOf<sn::IUserArrayPtr>& d) override {
        // Reports the whole given list as invited, even when `code` is a failure.
        answer("onInvite", {arg(t), arg(u)}, d, u);
    }

public:
    qmt::util::DHashtablePtr submitted;

private:
    // Builds a new state per answer with no text of its own, so its message follows from the code
    // and the settings.
    sn::ResultStatePtr state() const { return sn::ResultStatePtr(new sn::ResultState(code, nullptr)); }
    // Records the call before its answer runs, so if an observer starts another hook the lines
    // still appear in call order.
    void log(const char* name, std::initializer_list<std::string> args) {
        std::string line = std::string(name) + "(";
        bool first = true;
        for (const std::string& a : args) {
            line += (first ? "" : ", ") + a;
            first = false;
        }
        hooks.push_back(line + ")");
        // Cleared first, so that a hook called outside an action does not keep the names of an
        // earlier one.
        lastTag.clear();
        lastName.clear();
        if (const qmt::util::DVectorPtr running = sn::ActionQueue::runningActions; running && running->size() > 0) {
            // Takes the last entry of the running list. The cast is unchecked and relies on the
            // list holding actions.
            auto* action = static_cast<sn::Action*>(running->elementAt(running->size() - 1));
            lastTag = text8(action->getSyncTag());
            lastName = text8(action->getName());
        }
    }
    // For observers that receive a state but no value; the template below passes the value first.
    void answer(const char* name, std::initializer_list<std::string> args, const sn::ResultObserver& done) {
        log(name, args);
        run([this, done] { done.invoke(state(), nullptr, sn::ISubNetworkPtr(this)); });
    }
    template <class Observer, class V>
    void answer(const char* name, std::initializer_list<std::string> args, const Observer& done, const V& value) {
        log(name, args);
        // The value is captured now but state() is evaluated on delivery. If a test holds a login,
        // sets `code` to 12 and runs `pending`, the observer gets the user from the time of the
        // call with a state of 12.
        run([this, done, value] { done.invoke(value, state(), nullptr, sn::ISubNetworkPtr(this)); });
    }
    void run(std::function<void()> go) {
        // Without `hold` the observer runs inside the hook, before the hook returns to the network
        // base.
        if (hold)
            pending = std::move(go);
        else
            go();
    }
};
using ScriptedSubNetworkPtr = lang::DPtr<ScriptedSubNetwork>;

}  // namespace qmt::test::scripted
