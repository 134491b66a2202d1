// Fake k7qFacebook, k7qGooglePlayGames, k7qIOSGameCenter and k8qVkontakte extensions for the
// back-end tests: tables of 49, 15, 48 and 9 slots handed out through k7qExtGetHash, every
// call recorded, replies scripted by the test, and callbacks queued until the test pumps them
// (the yield's callback queue) or kept for the test to answer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/socialnetwork/backends/backend_common.h"
#include "sdk/socialnetwork/properties_manager.h"
#include "tests/sdk/socialnetwork/sn_fixture.h"

namespace sntest {

namespace sns = socialnetworks;

// One scripted answer: the callback's result, the reply or result address (none when
// `hasText` is false), and the error code the extension then gives.
struct FakeAnswer {
    // Handed to the callback through a pointer; in the Facebook tests 0 stands for success.
    int32_t result = 0;
    std::string text = "{}";
    // When false, the text getter returns a null pointer whatever the text above holds, so a
    // missing reply and an empty one can be told apart.
    bool hasText = true;
    int32_t errorCode = 0;
    bool hasError = false;  // dialogs: the error flag
};

// A request or dialog handed out by the fake; its address is the handle.
struct FakeObject {
    std::string label;  // path, "?" and the parameters; or the dialog's action
    std::string method;
    std::vector<std::pair<std::string, std::string>> params;
    FakeAnswer answer;
    // Set just before the callback runs. For dialogs it switches the error flag from the value at
    // the show to the scripted one.
    bool answered = false;
    // Deletion only marks the object and its memory stays until the fake goes, so a later use of
    // the handle is reported instead of reading freed memory.
    bool deleted = false;
};

// Replaces three entries of the engine's function table for its lifetime and answers extension
// lookups with its own slots. The slots are plain functions without captures, so they reach the
// test's state through one static pointer, and only one fake may exist at a time.
class FakeExtensions {
public:
    // A static inside an inline function is shared by all the files that include this header, so
    // each sees the same fake.
    static FakeExtensions*& current() {
        static FakeExtensions* f = nullptr;
        return f;
    }
    FakeExtensions() {
        // Set before the hooks go in, since each hook reads it without a check for null.
        current() = this;
        savedExt_ = zu::g_api[zu::kApi_k7qExtGetHash].function;
        savedOut_ = zu::g_api[zu::kApi_k7qDebugOutputString].function;
        savedTrace_ = zu::g_api[zu::kApi_k7qDebugTraceLine].function;
        zu::g_api[zu::kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&ExtGetHash);
        zu::g_api[zu::kApi_k7qDebugOutputString].function = reinterpret_cast<void (*)()>(&OutputString);
        zu::g_api[zu::kApi_k7qDebugTraceLine].function = reinterpret_cast<void (*)()>(&OutputString);
        // Forgets tables that stubs found earlier. The fills below must finish before a stub is
        // first used, because the lookup compares the asked size with the length of the filled
        // table.
        zu::ExtStubsReset();
        fillFacebook();
        fillGooglePlayGames();
        fillVkontakte();
        fillGameCenter();
    }
    ~FakeExtensions() {
        zu::g_api[zu::kApi_k7qExtGetHash].function = savedExt_;
        zu::g_api[zu::kApi_k7qDebugOutputString].function = savedOut_;
        zu::g_api[zu::kApi_k7qDebugTraceLine].function = savedTrace_;
        // Must come after the old entries are back and before the object goes, so that no stub
        // keeps slots which would use a fake that no longer exists.
        zu::ExtStubsReset();
        current() = nullptr;
    }

    // The queued callbacks, oldest first, each with the label of what it answers.
    struct Queued {
        std::string label;
        std::function<void()> run;
    };
    // Also runs callbacks that other callbacks queue meanwhile: a login callback that sends four
    // profile requests has them answered in the same pump.
    void pump() {
        while (!queue.empty()) deliver(0);
    }
    void deliver(size_t i) {
        ASSERT_LT(i, queue.size());
        // The function is copied and its entry erased before the run, because the callback may
        // queue more entries, and the growing vector would leave a reference to this one dangling.
        const std::function<void()> run = queue[i].run;
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        run();
    }
    // Runs the oldest entry with this label. A label that is not queued fails the test but lets it
    // go on, with nothing run.
    void deliver(const std::string& label) {
        for (size_t i = 0; i < queue.size(); ++i)
            if (queue[i].label == label) return deliver(i);
        ADD_FAILURE() << "nothing queued for " << label;
    }
    // Requests and dialogs made and not deleted.
    int liveObjects() const {
        return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const auto& o) { return !o->deleted; }));
    }
    // Searches from the newest object back. The stored label is the bare path or action as given
    // at creation, so a prefix should not include parameters.
    const FakeObject* last(const std::string& labelPrefix) const {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if ((*it)->label.rfind(labelPrefix, 0) == 0) return it->get();
        return nullptr;
    }

    // Holds the calls in order as readable texts. Plain state questions, such as whether a user is
    // logged in, are not recorded, so exact comparisons do not depend on how often a back-end
    // asks.
    std::vector<std::string> calls;
    std::vector<Queued> queue;
    // Each object is held by its own pointer, so handles stay valid while this vector grows.
    std::vector<std::unique_ptr<FakeObject>> objects;
    std::string console;
    bool facebookPresent = true;
    bool gpgPresent = true;
    bool vkPresent = true;
    bool gcPresent = true;
    // Other extensions are asked of the table the fake replaced (a fixture's fake device).
    bool forwardOthers = false;

    // Facebook.
    bool loggedIn = false;
    // The login call answers 1 and queues no callback, unlike a nonzero login result, which
    // arrives later through the callback.
    bool refuseLogin = false;
    // Read when the callback is delivered and not when login is called, so a test may still change
    // it in between.
    int32_t loginResult = 0;
    // A refused send is still recorded as a call, but nothing is queued for it. The whole label
    // must match, parameters included.
    std::vector<std::string> refusedSends;  // labels whose send answers 1
    bool refuseDialog = false;
    // The error flag that a dialog shows before its callback has run; afterwards its own scripted
    // flag counts.
    bool dialogErrorAtShow = false;
    bool nullRequests = false;
    std::map<std::string, FakeAnswer> answers;  // by label; else result 0 with "{}"
    FakeAnswer dialogAnswer;
    // Numbers the session handles: the first is 0x5000 + 1, and its deletion is recorded as
    // SessionDelete(1).
    int sessions = 0;

    // VKontakte: the last callback of each kind and the context it came with.
    bool vkLoggedIn = false;
    bool vkLoginOnResume = false;  // a resume logs in at once
    const void* vkLoginCallback = nullptr;
    const void* vkProfileCallback = nullptr;
    const void* vkUsersCallback = nullptr;
    const void* vkSendCallback = nullptr;
    // Shared by the user request, the invitation and the publication. A later one overwrites it,
    // so a test answers each before it starts the next.
    void* vkContext = nullptr;
    // These four helpers play the extension's part by calling the kept pointer with the signature
    // of its kind. The login callback takes no context and the profile callback gets null.
    void vkLogin(const char* token) { reinterpret_cast<void (*)(const char*)>(vkLoginCallback)(token); }
    void vkProfile(const char* json) { reinterpret_cast<void (*)(const char*, void*)>(vkProfileCallback)(json, nullptr); }
    void vkUsers(const char* json) { reinterpret_cast<void (*)(const char*, void*)>(vkUsersCallback)(json, vkContext); }
    void vkSend(int32_t flag) { reinterpret_cast<void (*)(int32_t, void*)>(vkSendCallback)(flag, vkContext); }

    // Game Center: the player texts by selector (none: null), the answers of the query, of
    // the show calls and of a score load, and the last callback of each kind ("Login",
    // "SetAchievement", "SetScore", "Achievements", "AchievementInfo", "ScoreQuery"; also
    // "ScoreQuery<n>" for the load of query n).
    int32_t gcAuthenticated = 0;
    int32_t gcBannerResult = 7;
    // A selector missing from the map gives a null pointer, and an empty text here gives an empty
    // string, so a test can script either.
    std::map<int32_t, std::string> gcPlayer = {{1, "G:1"}, {2, "ann"}, {3, "Ann"}};
    int32_t gcShowResult = 0;
    int32_t gcLoadResult = 0;
    bool gcNullQuery = false;
    // The count itself serves as the handle. It is raised before use, so the first query is 1 and
    // no valid query looks like null.
    intptr_t gcQueries = 0;
    std::map<std::string, const void*> gcCallbacks;
    void gcReply(const std::string& kind, const void* record) {
        // Stops before the lookup below, which would insert a null callback for an unknown kind
        // and then call it.
        ASSERT_TRUE(gcCallbacks.count(kind)) << kind;
        // The callback stays in the map, so a test can answer the same kind more than once.
        reinterpret_cast<void (*)(const void*, void*)>(gcCallbacks[kind])(record, nullptr);
    }

    // Google Play Games.
    const void* signInCallback = nullptr;
    void* signInUserData = nullptr;
    std::string playerId = "p1";
    bool hasPlayerId = true;
    bool refuseLoad = false;
    std::string achievements;
    bool hasAchievements = true;

    // Delivers a sign-in event to the registered callback.
    int32_t signInEvent(int32_t status) {
        // The event lives on this stack frame, so a callback may read it only during the call;
        // what the callback returns is passed on to the test.
        const zu::GooglePlayGamesEvent event{status, "m"};
        return reinterpret_cast<int32_t (*)(const void*, void*)>(signInCallback)(&event, signInUserData);
    }

private:
    using Callback = void (*)(void*, const int32_t*, void*);
    static FakeExtensions& F() { return *current(); }
    static void note(std::string s) { F().calls.push_back(std::move(s)); }
    // Shows a null argument as a visible word in the recorded calls, since building a std::string
    // from a null pointer is undefined.
    static std::string text(const char* s) { return s ? s : "<null>"; }

    // Stands in for the engine's lookup. It compares name hashes, copies the matching table to the
    // target and returns 0; a switched-off extension is handled like an unknown one.
    static int ExtGetHash(uint32_t hash, void* target, uint32_t size) {
        FakeExtensions& f = F();
        const bool fb = hash == k7q::Djb2Folded("k7qFacebook") && f.facebookPresent;
        const bool gpg = hash == k7q::Djb2Folded("k7qGooglePlayGames") && f.gpgPresent;
        const bool vk = hash == k7q::Djb2Folded("k8qVkontakte") && f.vkPresent;
        const bool gc = hash == k7q::Djb2Folded("k7qIOSGameCenter") && f.gcPresent;
        if (!fb && !gpg && !vk && !gc) {
            if (!f.forwardOthers || !f.savedExt_) return 1;
            return reinterpret_cast<int (*)(uint32_t, void*, uint32_t)>(f.savedExt_)(hash, target, size);
        }
        const std::vector<void*>& table = fb ? f.facebook_ : gpg ? f.gpg_ : vk ? f.vk_ : f.gc_;
        // The size is in bytes: with 8-byte pointers the table of 49 slots must be asked for with
        // 49 * 8 = 392. A mismatch means that the stub's table layout and this one differ.
        EXPECT_EQ(size, table.size() * sizeof(void*));
        std::copy(table.begin(), table.end(), static_cast<void**>(target));
        return 0;
    }
    static void OutputString(const char* s) { F().console += text(s) + "\n"; }

    template <class Fn>
    static void put(std::vector<void*>& table, int slot, Fn* fn) {
        // Stores the function without its type, so the lambda's parameters must match the slot's
        // real signature; the compiler cannot check it. Slots with no entry stay null.
        table[static_cast<size_t>(slot)] = reinterpret_cast<void*>(fn);
    }
    // Turns a handle back into its object and fails the test if it was deleted before. The slots
    // that take a request or dialog go through here.
    static FakeObject* object(void* handle) {
        auto* o = static_cast<FakeObject*>(handle);
        EXPECT_FALSE(o->deleted) << "used after delete: " << o->label;
        return o;
    }
    // Joins the parameters in the order they were added: me/friends with limit 1000 becomes
    // me/friends?limit=1000.
    static std::string labelOf(const FakeObject* o) {
        std::string l = o->label;
        for (size_t i = 0; i < o->params.size(); ++i)
            l += (i ? "&" : "?") + o->params[i].first + "=" + o->params[i].second;
        return l;
    }
    static void* make(std::string label, std::string method = "") {
        auto o = std::make_unique<FakeObject>();
        o->label = std::move(label);
        o->method = std::move(method);
        F().objects.push_back(std::move(o));
        return F().objects.back().get();
    }

    void fillFacebook() {
        facebook_.assign(49, nullptr);
        // The leading plus turns the lambda into a plain function pointer, which put needs to
        // deduce its type. It works only for lambdas without captures, so these use F() for state.
        put(facebook_, 2, +[](const char* appId) -> void* {
            note("SessionNew(" + text(appId) + ")");
            return reinterpret_cast<void*>(static_cast<intptr_t>(0x5000 + ++F().sessions));
        });
        put(facebook_, 3, +[](void* s) -> int32_t {
            note("SessionDelete(" + std::to_string(reinterpret_cast<intptr_t>(s) - 0x5000) + ")");
            return 0;
        });
        put(facebook_, 4,
            +[](void* s, const void* cb, void* ud, const char* const* perms, int32_t count, int32_t mode) -> int32_t {
                std::string p;
                for (int32_t i = 0; i < count; ++i) p += (i ? "," : "") + text(perms[i]);
                note("SessionLogin(" + p + ", " + std::to_string(mode) + ")");
                if (F().refuseLogin) return 1;
                // Captures the arguments by value because the call has returned by the time the
                // test delivers the entry.
                F().queue.push_back({"login", [s, cb, ud] {
                                         const int32_t r = F().loginResult;
                                         // A failed login leaves the state as it was, so a session
                                         // that is already open stays open.
                                         if (r == 0) F().loggedIn = true;
                                         reinterpret_cast<Callback>(cb)(s, &r, ud);
                                     }});
                return 0;
            });
        // Closes the session but leaves the queue alone, so a login still pending can open it
        // again when it is delivered.
        put(facebook_, 7, +[](void*) -> int32_t {
            note("SessionLogout");
            F().loggedIn = false;
            return 0;
        });
        put(facebook_, 8, +[](void*) -> int32_t { return F().loggedIn ? 1 : 0; });
        put(facebook_, 10, +[](void*, const char* action) -> void* { return make(text(action)); });
        put(facebook_, 11, +[](void* d) -> int32_t {
            object(d)->deleted = true;
            return 0;
        });
        put(facebook_, 12, +[](void* d, const char* name, const char* value) -> int32_t {
            object(d)->params.emplace_back(text(name), text(value));
            return 0;
        });
        put(facebook_, 14, +[](void* d, const void* cb, void* ud) -> int32_t {
            FakeObject* o = object(d);
            note("DialogShow(" + labelOf(o) + ")");
            // Copied at the show, and before the refusal below, so even a refused dialog can be
            // asked for its error code and address.
            o->answer = F().dialogAnswer;
            if (F().refuseDialog) return 1;
            F().queue.push_back({o->label, [d, cb, ud] {
                                     // The handle is looked up again at delivery, so a dialog that
                                     // was deleted before its callback fails the test.
                                     FakeObject* q = object(d);
                                     q->answered = true;
                                     reinterpret_cast<Callback>(cb)(d, &q->answer.result, ud);
                                 }});
            return 0;
        });
        put(facebook_, 15, +[](void* d) -> bool {
            FakeObject* o = object(d);
            return o->answered ? o->answer.hasError : F().dialogErrorAtShow;
        });
        put(facebook_, 16, +[](void* d) -> int32_t { return object(d)->answer.errorCode; });
        put(facebook_, 19, +[](void* d) -> const char* {
            FakeObject* o = object(d);
            // The pointer goes into the object's own text, which lasts as long as the fake and is
            // not freed by the deletion.
            return o->answer.hasText ? o->answer.text.c_str() : nullptr;
        });
        put(facebook_, 21, +[](void*, const char* path, const char* method) -> void* {
            // Returns before an object is made, so such a request counts neither as live nor as
            // recorded.
            if (F().nullRequests) return nullptr;
            return make(text(path), method ? method : "");
        });
        put(facebook_, 22, +[](void* r) -> int32_t {
            object(r)->deleted = true;
            return 0;
        });
        put(facebook_, 23, +[](void* r, const char* name, const char* value) -> int32_t {
            object(r)->params.emplace_back(text(name), text(value));
            return 0;
        });
        put(facebook_, 25, +[](void* r, const void* cb, void* ud) -> int32_t {
            FakeObject* o = object(r);
            const std::string label = labelOf(o);
            // The method comes first only if one was given, as in Send(DELETE r1).
            note("Send(" + (o->method.empty() ? "" : o->method + " ") + label + ")");
            const auto& refused = F().refusedSends;
            if (std::find(refused.begin(), refused.end(), label) != refused.end()) return 1;
            auto it = F().answers.find(label);
            // A label without a script gets the default answer, result 0 with an empty JSON
            // object, so tests only script the replies they care about.
            o->answer = it == F().answers.end() ? FakeAnswer{} : it->second;
            F().queue.push_back({label, [r, cb, ud] {
                                     FakeObject* q = object(r);
                                     q->answered = true;
                                     reinterpret_cast<Callback>(cb)(r, &q->answer.result, ud);
                                 }});
            return 0;
        });
        put(facebook_, 27, +[](void* r) -> int32_t { return object(r)->answer.errorCode; });
        put(facebook_, 31, +[](void* r) -> const char* {
            FakeObject* o = object(r);
            return o->answer.hasText ? o->answer.text.c_str() : nullptr;
        });
    }

    void fillGooglePlayGames() {
        gpg_.assign(15, nullptr);
        // Accepts the call but queues no outcome; the test delivers it later through signInEvent.
        put(gpg_, 0, +[](void*) -> int32_t {
            note("SignIn");
            return 0;
        });
        put(gpg_, 1, +[]() -> bool {
            note("SignOut");
            return true;
        });
        // One callback is kept whatever the event number, so a second registration replaces the
        // first.
        put(gpg_, 2, +[](int32_t event, const void* cb, void* ud) {
            note("Register(" + std::to_string(event) + ")");
            F().signInCallback = cb;
            F().signInUserData = ud;
        });
        put(gpg_, 4, +[](const char* id) { note("CommandA(" + text(id) + ")"); });
        put(gpg_, 5, +[](const char* id, int32_t v) { note("ValueCommandA(" + text(id) + "," + std::to_string(v) + ")"); });
        put(gpg_, 6, +[](const char* id, int32_t v) { note("ValueCommandB(" + text(id) + "," + std::to_string(v) + ")"); });
        put(gpg_, 7, +[](const char* id, int32_t v) { note("SetPercent(" + text(id) + "," + std::to_string(v) + ")"); });
        put(gpg_, 8, +[]() -> bool {
            note("ShowAchievements");
            return true;
        });
        put(gpg_, 9, +[](const void* cb, void* ud) -> bool {
            note("LoadAchievements");
            if (F().refuseLoad) return false;
            // The achievement text is read at delivery, unlike Facebook answers, which are fixed
            // at the send.
            F().queue.push_back({"achievements", [cb, ud] {
                                     const FakeExtensions& f = F();
                                     reinterpret_cast<void (*)(const char*, void*)>(cb)(
                                         f.hasAchievements ? f.achievements.c_str() : nullptr, ud);
                                 }});
            return true;
        });
        put(gpg_, 10, +[](const char* id, int32_t v) { note("SubmitScore(" + text(id) + "," + std::to_string(v) + ")"); });
        put(gpg_, 11, +[](const char* id) { note("CommandB(" + text(id) + ")"); });
        put(gpg_, 12, +[]() -> bool { return true; });
        // Answers false although the call is recorded, so a test can see how a back-end passes on
        // a failed show.
        put(gpg_, 13, +[]() -> bool {
            note("ShowLeaderboards");
            return false;
        });
        put(gpg_, 14, +[]() -> const char* { return F().hasPlayerId ? F().playerId.c_str() : nullptr; });
    }

    std::vector<void*> facebook_;
    std::vector<void*> gpg_;
    std::vector<void*> vk_;
    std::vector<void*> gc_;

    void fillVkontakte() {
        vk_.assign(9, nullptr);
        put(vk_, 0, +[](const char* appId) { note("Init(" + text(appId) + ")"); });
        put(vk_, 1, +[](const void* cb, int32_t mask, int32_t a, int32_t b, int32_t c) {
            note("Authorize(" + std::to_string(mask) + "," + std::to_string(a) + "," + std::to_string(b) + "," +
                 std::to_string(c) + ")");
            F().vkLoginCallback = cb;
        });
        // Shares the callback field with the authorization, so vkLogin answers whichever came
        // last. With login on resume the state changes here at once, but the callback still waits
        // for the test.
        put(vk_, 2, +[](const void* cb, const char* token) {
            note("Resume(" + text(token) + ")");
            F().vkLoginCallback = cb;
            if (F().vkLoginOnResume) F().vkLoggedIn = true;
        });
        put(vk_, 3, +[]() {
            note("Logout");
            F().vkLoggedIn = false;
        });
        put(vk_, 4, +[]() -> bool { return F().vkLoggedIn; });
        put(vk_, 5, +[](const void* cb) {
            note("RequestProfile");
            F().vkProfileCallback = cb;
        });
        put(vk_, 6, +[](const void* cb, const char* ids, void* ctx) {
            note("RequestUsers(" + text(ids) + ")");
            F().vkUsersCallback = cb;
            F().vkContext = ctx;
        });
        put(vk_, 7, +[](const void* cb, int32_t id, const char* message, void* ctx) {
            note("Invite(" + std::to_string(id) + "," + text(message) + ")");
            F().vkSendCallback = cb;
            F().vkContext = ctx;
        });
        put(vk_, 8, +[](const void* cb, int32_t owner, const char* t, const char* link, void* ctx) {
            note("Publish(" + std::to_string(owner) + "," + text(t) + "," + text(link) + ")");
            F().vkSendCallback = cb;
            F().vkContext = ctx;
        });
    }
    static std::string num(intptr_t v) { return std::to_string(v); }
    static std::string query(void* q) { return num(reinterpret_cast<intptr_t>(q)); }
    static void keep(const char* kind, const void* callback) { F().gcCallbacks[kind] = callback; }

    void fillGameCenter() {
        gc_.assign(48, nullptr);
        put(gc_, 2, +[](int32_t what) -> int32_t {
            // The login question is answered without a record; other selectors are recorded and
            // give the banner result.
            if (what == 0) return F().gcAuthenticated;
            note("Query(" + num(what) + ")");
            return F().gcBannerResult;
        });
        put(gc_, 3, +[](int32_t what) -> const char* {
            const auto it = F().gcPlayer.find(what);
            return it == F().gcPlayer.end() ? nullptr : it->second.c_str();
        });
        put(gc_, 4, +[](const void* cb, void* ud, int32_t flag) -> int32_t {
            // Records only whether user data came along, as its address would differ from run to
            // run.
            note("Login(" + std::string(ud ? "data" : "null") + "," + num(flag) + ")");
            keep("Login", cb);
            return 0;
        });
        put(gc_, 27, +[](const char* id, int32_t scope) -> int32_t {
            note("ShowScoreTable(" + text(id) + "," + num(scope) + ")");
            return F().gcShowResult;
        });
        put(gc_, 28, +[](int32_t a, int32_t b) -> void* {
            note("QueryNew(" + num(a) + "," + num(b) + ")");
            // A refused creation does not use up a number, so the next query that succeeds gets
            // the next handle in line.
            return F().gcNullQuery ? nullptr : reinterpret_cast<void*>(++F().gcQueries);
        });
        put(gc_, 30, +[](void* q, int32_t property, int32_t value) -> int32_t {
            note("SetInt(" + query(q) + "," + num(property) + "," + num(value) + ")");
            return 0;
        });
        put(gc_, 32, +[](void* q, int32_t property, const char* t) -> int32_t {
            note("SetText(" + query(q) + "," + num(property) + "," + text(t) + ")");
            return 0;
        });
        put(gc_, 33, +[](void* q, const void* cb) -> int32_t {
            note("Load(" + query(q) + ")");
            keep("ScoreQuery", cb);
            // The second key keeps the callback of this one query, so a test with several loads in
            // flight can answer them in any order; the plain key holds only the latest. Both are
            // set even if the load answers a failure.
            F().gcCallbacks["ScoreQuery" + query(q)] = cb;
            return F().gcLoadResult;
        });
        put(gc_, 34, +[](void* q) -> int32_t {
            note("Release(" + query(q) + ")");
            return 0;
        });
        put(gc_, 35, +[](int64_t score, const char* id, const void* cb) -> int32_t {
            note("SubmitScore(" + std::to_string(score) + "," + text(id) + ")");
            keep("SetScore", cb);
            return 0;
        });
        put(gc_, 36, +[]() -> int32_t {
            note("ShowAchievements");
            return F().gcShowResult;
        });
        put(gc_, 37, +[](const void* cb) -> int32_t {
            note("LoadAchievementInfo");
            keep("AchievementInfo", cb);
            return 0;
        });
        put(gc_, 38, +[](const void* cb) -> int32_t {
            note("LoadAchievements");
            keep("Achievements", cb);
            return 0;
        });
        put(gc_, 39, +[]() -> int32_t {
            note("ShowPanel");
            return F().gcShowResult;
        });
        put(gc_, 40, +[](const char* id, uint8_t percent, const void* cb) -> int32_t {
            note("SubmitAchievement(" + text(id) + "," + num(percent) + ")");
            keep("SetAchievement", cb);
            return 0;
        });
    }

    // What the three table entries held before the fake; the first also serves lookups that are
    // forwarded.
    void (*savedExt_)() = nullptr;
    void (*savedOut_)() = nullptr;
    void (*savedTrace_)() = nullptr;
};

// A report's receiver: each report rendered at once (the back-end empties its profile table
// right after the call).
class Receiver final : public lang::DObject {
public:
    void onResult(int32_t status, const lang::DObjectPtr& value) {
        reports.push_back(std::to_string(status) + " " + render(value.raw()));
        // Keeps the object alive for tests that look inside a table, such as the one for
        // application requests. The rendered text remains the record of what was reported at the
        // time.
        lastValue = value;
    }
    // Records the number alone, so a status report 7 reads differently from a result report 7 with
    // <null>.
    void onStatus(int32_t status) { reports.push_back(std::to_string(status)); }
    sns::ResultDelegate delegate() { return sns::ResultDelegate::bind<&Receiver::onResult>(this); }
    lang::WeakDelegate1<int32_t> statusDelegate() { return lang::WeakDelegate1<int32_t>::bind<&Receiver::onStatus>(this); }

    // A table as {key=value, ...} by key order, a text as itself, null as <null>.
    static std::string render(const lang::DObject* v) {
        if (!v) return "<null>";
        if (v->instanceOf("DHashtable")) {
            const auto* t = static_cast<const qmt::util::DHashtable*>(v);
            std::vector<std::string> pairs;
            // Values go through the same function, so nested tables come out in braces as well.
            for (int i = 0; i < t->size(); ++i) pairs.push_back(render(t->keyAt(i)) + "=" + render(t->valueAt(i)));
            // Sorting the finished pairs makes the text independent of the table's own order, so
            // tests can compare it with a fixed string.
            std::sort(pairs.begin(), pairs.end());
            std::string out = "{";
            for (size_t i = 0; i < pairs.size(); ++i) out += (i ? ", " : "") + pairs[i];
            return out + "}";
        }
        return utf8(v->toString());
    }
    std::vector<std::string> reports;
    lang::DObjectPtr lastValue;
};
using ReceiverPtr = lang::DPtr<Receiver>;

// Properties that the back-ends hold: an adapter over a table in memory.
inline com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr memoryProperties() {
    return com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr(
        new com::brightkeel::sdk::socialnetwork::SNPropertiesManagerAdapter(
            sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(nullptr))));
}

// Puts the fake in place between the base set-up and the test body. Derived fixtures must call
// this SetUp before they build a back-end and this TearDown after they release it.
class BackendTest : public SnTest {
protected:
    void SetUp() override {
        SnTest::SetUp();
        fake = std::make_unique<FakeExtensions>();
    }
    void TearDown() override {
        // The fake saved its table entries after the base set-up, so it has to put them back
        // before the base takes its own parts down.
        fake.reset();
        SnTest::TearDown();
    }
    std::unique_ptr<FakeExtensions> fake;
    // Made with the fixture object and therefore ready before SetUp runs. Back-ends hold it only
    // through delegates, so a test may drop it to play a receiver that is gone.
    ReceiverPtr receiver{new Receiver};
};

}  // namespace sntest
