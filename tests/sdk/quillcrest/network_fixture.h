// The networks' tests over their back-ends: fake back-ends that log every call and answer each
// report from a script (else keep it for the test to answer), the users' text, and a fixture with
// the extensions present (so the kinds are supported), WAP and the kinds' switches on, the
// platform's list of kinds, and a platform over a table in memory that holds a player-service
// session for the network's user, so that authorized actions run without a request.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center.h"
#include "sdk/socialnetwork/backends/gpg/sn_google_play_games.h"
#include "tests/sdk/socialnetwork/fake_extensions.h"
#include "tests/sdk/quillcrest/player_service_fixture.h"

namespace sntest {

namespace qc = bk::quillcrest;
using Strings = std::vector<std::string>;

// A table of texts; a value starting with "{" is itself a table of "k=v" pairs separated by ";".
inline qmt::util::DHashtablePtr table(const std::vector<std::pair<std::string, std::string>>& pairs) {
    qmt::util::DHashtablePtr t(new qmt::util::DHashtable(11, 75));
    for (const auto& [k, v] : pairs) {
        lang::DObjectPtr value;
        if (!v.empty() && v[0] == '{') {
            std::vector<std::pair<std::string, std::string>> inner;
            // Starts behind the brace and stops at the last character, which is taken to be the
            // closing one. For "{type=incremental;percent=70}" the first item is characters 1 to
            // 16 and the second 18 to 27; "{}" gives an empty table.
            size_t from = 1;
            while (from < v.size() - 1) {
                // The last item has no ";" after it, so find() gives npos and the closing brace
                // becomes the end.
                const size_t end = std::min(v.find(';', from), v.size() - 1);
                const std::string item = v.substr(from, end - from);
                const size_t eq = item.find('=');
                // An item without "=" becomes both key and value, because npos + 1 wraps to 0.
                inner.emplace_back(item.substr(0, eq), item.substr(eq + 1));
                from = end + 1;
            }
            value = lang::DObjectPtr(table(inner));
        } else {
            value = lang::DObjectPtr(str(v.c_str()));
        }
        t->put(lang::DObjectPtr(str(k.c_str())), value);
    }
    return t;
}

// "kind:id", then "/name" and "#player id" when the user has them.
inline std::string who(const sn::IUserPtr& u) {
    // Written out, so that a missing user shows up in a failed comparison instead of crashing it.
    if (!u) return "<null>";
    std::string s = utf8(u->getSubNetworkTypeId()) + ":" + utf8(u->getId());
    if (u->getName()) s += "/" + utf8(u->getName());
    // Zero and below mean that no player id is known. A user with everything reads like
    // "gp:p1/Ann#7".
    if (u->getQcUserId() > 0) s += "#" + std::to_string(u->getQcUserId());
    return s;
}
inline std::string who(const sn::IUserArrayPtr& list) {
    // Keeps a null list apart from an empty one, which gives an empty text.
    if (!list) return "<null>";
    std::string s;
    for (int i = 0; i < list->length(); ++i) s += (i ? " " : "") + who(sn::IUserPtr(list->elementAt(i)));
    return s;
}

// A table or a text, as a back-end reports them.
struct Report {
    // For a status delegate the value is dropped, so scripts for such operations can leave it
    // null.
    int32_t status = 0;
    lang::DObjectPtr value;
};

// Reports scripted per operation, oldest first; an operation without one keeps its delegate.
class ReportScript {
public:
    void then(const std::string& op, int32_t status, const lang::DObjectPtr& value = nullptr) {
        script[op].push_back({status, value});
    }
    template <class D>
    void reply(const std::string& op, const D& delegate) {
        auto& queue = script[op];
        // One delegate is kept per operation, and a second call before answer() replaces the
        // first. The two delegate types need separate maps, so the choice is made at compile time.
        if (queue.empty()) {
            if constexpr (std::is_same_v<D, sns::ResultDelegate>)
                keptResult[op] = delegate;
            else
                keptStatus[op] = delegate;
            return;
        }
        // Copied and removed before the delivery, because the delegate may start the same
        // operation again from inside it and must then find the next report.
        const Report r = queue.front();
        queue.pop_front();
        deliver(delegate, r);
    }
    // Answers the delegate kept for the operation.
    void answer(const std::string& op, int32_t status, const lang::DObjectPtr& value = nullptr) {
        if (keptResult.count(op)) {
            const sns::ResultDelegate d = keptResult[op];
            // Removed before the delivery for the same reason: a delegate kept anew during it
            // would otherwise be erased.
            keptResult.erase(op);
            return deliver(d, {status, value});
        }
        // Stops the test with the operation's name instead of calling an empty delegate.
        ASSERT_TRUE(keptStatus.count(op)) << "nothing kept for " << op;
        const sns::StatusDelegate d = keptStatus[op];
        keptStatus.erase(op);
        deliver(d, {status, value});
    }
    bool keeps(const std::string& op) const { return keptResult.count(op) || keptStatus.count(op); }

    // Shared by the fakes built on this class and open to the tests, which compare it whole or
    // clear it between steps.
    std::vector<std::string> calls;

private:
    static void deliver(const sns::ResultDelegate& d, const Report& r) {
        sns::reportResult(d, r.status, r.value);
    }
    static void deliver(const sns::StatusDelegate& d, const Report& r) { sns::reportStatus(d, r.status); }

    std::map<std::string, std::deque<Report>> script;
    std::map<std::string, sns::ResultDelegate> keptResult;
    std::map<std::string, sns::StatusDelegate> keptStatus;
};

// The methods write to the log before they reply, because a scripted reply runs the delegate at
// once and its own back-end calls must come after, as in "load", "percent A0 100". The words
// logged for signIn and load are also the names to script them under.
class FakeGpg final : public sns::SNGooglePlayGames, public ReportScript {
public:
    QMT_CLASS_NAME(FakeGpg)
    bool signIn(const sns::ResultDelegate& d) override {
        calls.push_back("signIn");
        reply("signIn", d);
        return true;
    }
    bool signOut() override {
        calls.push_back("signOut");
        return true;
    }
    // Not logged, so the network may ask as often as it likes without changing the expected call
    // lists.
    bool isSignedIn() override { return signedIn; }
    bool showAchievements() override {
        calls.push_back("showAchievements");
        // A refusal, which lets a test show that the network reports success whatever the view
        // answers.
        return false;
    }
    bool showLeaderboards() override {
        calls.push_back("showLeaderboards");
        return false;
    }
    void achievementCommandB(const DStringPtr& id) override { calls.push_back("commandB " + utf8(id)); }
    void achievementCommandA(const DStringPtr& id) override { calls.push_back("commandA " + utf8(id)); }
    void setAchievementPercent(const DStringPtr& id, int32_t percent) override {
        calls.push_back("percent " + utf8(id) + " " + std::to_string(percent));
    }
    void achievementValueCommandA(const DStringPtr& id, int32_t v) override {
        calls.push_back("valueA " + utf8(id) + " " + std::to_string(v));
    }
    void achievementValueCommandB(const DStringPtr& id, int32_t v) override {
        calls.push_back("valueB " + utf8(id) + " " + std::to_string(v));
    }
    bool loadAchievements(const sns::ResultDelegate& d) override {
        calls.push_back("load");
        reply("load", d);
        return true;
    }
    void submitScore(const DStringPtr& id, int32_t score) override {
        calls.push_back("score " + utf8(id) + " " + std::to_string(score));
    }
    bool signedIn = true;
};
using FakeGpgPtr = lang::DPtr<FakeGpg>;

// Works like FakeGpg, but more of its operations report back, some with a value and some with a
// status alone. The names to script are the ones passed to reply(), which often differ from the
// method's: "info" for getLeaderboardInfo, "page" for loadScores, "showScores" for
// showLeaderboard.
class FakeGc final : public sns::SNGameCenter, public ReportScript {
public:
    QMT_CLASS_NAME(FakeGc)
    void login(const sns::ResultDelegate& d) override {
        calls.push_back("login");
        reply("login", d);
    }
    void logout() override { calls.push_back("logout"); }
    // Fixed and not logged, so a signed-out player cannot be played with this fake.
    bool isLoggedIn() override { return true; }
    int32_t setShowAchievementBanner(bool on) override {
        calls.push_back(std::string("banner ") + (on ? "on" : "off"));
        return 0;
    }
    void setAchievement(const DStringPtr& id, uint8_t percent, const sns::StatusDelegate& d) override {
        // The percent is a byte, but to_string promotes it to an int, so 80 is written as "80" and
        // not as a character.
        calls.push_back("achievement " + utf8(id) + " " + std::to_string(percent));
        reply("achievement", d);
    }
    void getAchievements(const sns::ResultDelegate& d) override {
        calls.push_back("achievements");
        reply("achievements", d);
    }
    void getAchievementsInfo(const sns::ResultDelegate& d) override {
        calls.push_back("achievementsInfo");
        reply("achievementsInfo", d);
    }
    void showPanel(const sns::StatusDelegate& d) override {
        calls.push_back("panel");
        reply("panel", d);
    }
    void setScore(const DStringPtr& id, int64_t score, const sns::StatusDelegate& d) override {
        calls.push_back("score " + utf8(id) + " " + std::to_string(score));
        reply("score", d);
    }
    void getLeaderboardInfo(const DStringPtr& id, const sns::ResultDelegate& d, int32_t scope, bool friends) override {
        calls.push_back("info " + utf8(id) + " scope " + std::to_string(scope) + (friends ? " friends" : ""));
        reply("info", d);
    }
    void loadScores(const DStringPtr& id, int32_t first, int32_t count, const sns::ResultDelegate& d, int32_t scope,
                    bool friends) override {
        // First row and count are joined by a plus sign: ten rows from 1 on table T0 in scope 2
        // read "page T0 1+10 scope 2", with " friends" added for the friends' table.
        calls.push_back("page " + utf8(id) + " " + std::to_string(first) + "+" + std::to_string(count) + " scope " +
                        std::to_string(scope) + (friends ? " friends" : ""));
        reply("page", d);
    }
    void showAchievements(const sns::StatusDelegate& d) override {
        calls.push_back("showAchievements");
        reply("showAchievements", d);
    }
    void showLeaderboard(const DStringPtr& id, int32_t scope, const sns::StatusDelegate& d) override {
        calls.push_back("showScores " + utf8(id) + " scope " + std::to_string(scope));
        reply("showScores", d);
    }
};
using FakeGcPtr = lang::DPtr<FakeGc>;

class NetworkTest : public PlayerServiceTest {
protected:
    void SetUp() override {
        // The base class comes first here and last in TearDown, so what this fixture adds lives
        // inside what the base provides.
        PlayerServiceTest::SetUp();
        extensions = std::make_unique<FakeExtensions>();
        bk::BKLib::wapEnabled = true;
        setting("V3_SN_SPRT_gp", "1");
        setting("V3_SN_SPRT_gc", "1");
        bk::BKLib::registeredTypes = bk::Utils::getSubNetworkTypes();
    }
    void TearDown() override {
        // The platform and the user go while the fake extensions are still there. The registered
        // kinds and the WAP flag are static, so they are put back by hand or the next test would
        // start with them.
        platform = nullptr;
        me = nullptr;
        bk::BKLib::registeredTypes = nullptr;
        bk::BKLib::wapEnabled = false;
        extensions.reset();
        PlayerServiceTest::TearDown();
    }
    // Binds the network to a new platform over `store`: the same table is the same device
    // after a restart.
    template <class N>
    N& bind(N& n) {
        // Replaces the platform of an earlier bind().
        platform = new qc::QuillcrestPlatform(sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(store)));
        // The network gets a weak pointer, so the fixture's `platform` member is what keeps the
        // platform alive during the test.
        n.attachPlatform(platform->weakPointer());
        return n;
    }
    // The player-service session held for a user of the network, who becomes its user.
    void holdSession(sn::AbstractSubNetwork& n, const char* id = "me") {
        // Needs bind() first, since the session and the link below are put on `platform`. The type
        // comes from the network, so the same helper serves both kinds.
        me = new sn::User(n.getType(), str(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        n.setUser(me);
        platform->setSession(str("S1"));
        platform->linkUser(me);
    }
    static sn::AchievementArrayPtr achievements(const std::vector<std::pair<int32_t, int32_t>>& items) {
        // Each pair is an achievement's number and its percent, in the order the merged result is
        // later read back.
        sn::AchievementArrayPtr out(new lang::DArrayOf<sn::Achievement>(int(items.size())));
        for (size_t i = 0; i < items.size(); ++i) {
            auto* a = new sn::Achievement(items[i].first);
            a->percent = items[i].second;  // unclamped, as a stored one may be
            out->setElementAt(int(i), a);
        }
        return out;
    }
    static std::string percents(const sn::AchievementArrayPtr& a) {
        std::string out;
        // A null array gives an empty text, and the elements must all be set. 40 and 40 read "40
        // 40".
        for (int i = 0; a && i < a->length(); ++i) out += (i ? " " : "") + std::to_string(a->elementAt(i)->percent);
        return out;
    }

    // The test framework builds a new fixture object for each test, so the table starts empty
    // there and is shared by the platforms bound within one test.
    qmt::util::DHashtablePtr store{new qmt::util::DHashtable(11, 75)};
    qc::QuillcrestPlatformPtr platform;
    // The user made by the latest holdSession(), null before it.
    sn::IUserPtr me;
    std::unique_ptr<FakeExtensions> extensions;
};

}  // namespace sntest
