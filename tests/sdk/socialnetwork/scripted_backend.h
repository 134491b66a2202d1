// What the network tests' fake back-ends share: every call noted by a label and answered at
// once with the next reply scripted for that label, or kept for the test to answer; reports
// to an action that died are dropped as the real back-ends drop them. Also the tables the
// back-ends report and a short text of users.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/socialnetwork/backends/backend_common.h"
#include "sdk/socialnetwork/user.h"
#include "tests/sdk/socialnetwork/sn_fixture.h"

namespace sntest {

// A table of texts, in the given order.
inline lang::DObjectPtr table(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    qmt::util::DHashtablePtr t(new qmt::util::DHashtable(11, 75));
    for (const auto& [k, v] : pairs) t->put(lang::DObjectPtr(str(k)), lang::DObjectPtr(str(v)));
    return lang::DObjectPtr(t);
}
// A table of tables (or other values), in the given order.
inline lang::DObjectPtr tableOf(std::initializer_list<std::pair<const char*, lang::DObjectPtr>> pairs) {
    qmt::util::DHashtablePtr t(new qmt::util::DHashtable(11, 75));
    for (const auto& [k, v] : pairs) t->put(lang::DObjectPtr(str(k)), v);
    return lang::DObjectPtr(t);
}

// "kind:id", then "/name" and "#player id" when the user has them.
inline std::string who(const sn::IUserPtr& u) {
    if (!u) return "<null>";
    std::string s = utf8(u->getSubNetworkTypeId()) + ":" + utf8(u->getId());
    if (u->getName()) s += "/" + utf8(u->getName());
    if (u->getQcUserId() > 0) s += "#" + std::to_string(u->getQcUserId());
    return s;
}
inline std::string who(const sn::IUserArrayPtr& list) {
    if (!list) return "<null>";
    std::string s;
    for (int i = 0; i < list->length(); ++i) s += (i ? " " : "") + who(sn::IUserPtr(list->elementAt(i)));
    return s;
}

struct ScriptedReply {
    int32_t status = 0;
    lang::DObjectPtr value;
};

class ScriptedCalls {
public:
    void reply(const std::string& label, int32_t status, const lang::DObjectPtr& value = nullptr) {
        replies[label].push_back({status, value});
    }
    // Answers the oldest kept call.
    void answerHeld(int32_t status, const lang::DObjectPtr& value = nullptr) {
        ASSERT_FALSE(held.empty());
        const auto answer = held.front().second;
        held.erase(held.begin());
        deliver(answer, {status, value});
    }

    std::vector<std::string> calls;
    std::map<std::string, std::deque<ScriptedReply>> replies;
    std::vector<std::pair<std::string, std::function<void(const ScriptedReply&)>>> held;

protected:
    void call(std::string label, const socialnetworks::ResultDelegate& d) {
        dispatch(std::move(label), [d](const ScriptedReply& r) { d.invoke(r.status, r.value); });
    }
    void call(std::string label, const lang::WeakDelegate1<int32_t>& d) {
        dispatch(std::move(label), [d](const ScriptedReply& r) { d.invoke(r.status); });
    }

private:
    void dispatch(std::string label, std::function<void(const ScriptedReply&)> answer) {
        calls.push_back(label);
        auto it = replies.find(label);
        if (it == replies.end() || it->second.empty()) {
            held.emplace_back(std::move(label), std::move(answer));
            return;
        }
        const ScriptedReply r = it->second.front();
        it->second.pop_front();
        deliver(answer, r);
    }
    static void deliver(const std::function<void(const ScriptedReply&)>& answer, const ScriptedReply& r) {
        socialnetworks::guardedCallback([&] { answer(r); });
    }
};

}  // namespace sntest
