// The player-service actions' tests: a fake player service on a loopback server as the users'
// endpoint, the SDK's ids and language that the common parameters carry, the service's sign
// tag "c" and frames of the task scheduler to run the requests.
#pragma once

#include <string>
#include <vector>

#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/framework/net_loopback/loopback_socket.h"
#include "tests/sdk/quillcrest/actions_fixture.h"
#include "tests/sdk/quillcrest/player_service.h"

namespace sntest {

using qmt::test::FakePlayerService;
using qmt::test::ReplyBuilder;

// What every request body starts with after its action name, for the fixture's settings.
constexpr const char* kCommon =
    "v=3&b_port=1&b_prod=2&b_ver=1.0.0&prov=5&game_id=4017&device_id=dev-42&language=pt-BR";

// Keeps every value and code it hears.
template <class T>
class Heard final : public lang::DObject {
public:
    void onValue(sn::ObserverArg<T> value, const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
        values.push_back(value);
        codes.push_back(state->getCode());
    }
    sn::ValueObserver<T> observer() { return sn::ValueObserver<T>::template bind<&Heard::onValue>(this); }
    std::vector<T> values;
    std::vector<int32_t> codes;
};

class HeardResult final : public lang::DObject {
public:
    void onResult(const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) { codes.push_back(state->getCode()); }
    sn::ResultObserver observer() { return sn::ResultObserver::bind<&HeardResult::onResult>(this); }
    std::vector<int32_t> codes;
};

// Each analytics event of the recording agent as its name, ":" and its values joined by ",".
inline std::vector<std::string> g_analyticsEvents;
class EventAgent final : public ::analytics::AnalyticsAgent {
public:
    EventAgent() : AnalyticsAgent(u"Ev") {}
    using AnalyticsAgent::logEvent;
    void init(const qmt::util::DHashtablePtr&) override { enabled = true; }
    void stop() override {}
    void flush() override {}
    void logEvent(const lang::DStringPtr& event, const ::analytics::DStringArray2dPtr& pairs) override {
        std::string text = utf8(event) + ":";
        for (int i = 0; pairs && i < pairs->length(); ++i) {
            auto* row = dynamic_cast<lang::DStringArray*>(pairs.get()->at(i).raw());
            text += (i ? "," : "") + (row ? utf8(DStringPtr(row->elementAt(1))) : std::string("?"));
        }
        g_analyticsEvents.push_back(text);
    }
};

class PlayerServiceTest : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        bk::Utils::init();
        bk::BKLib::gameId = 4017;
        bk::BKLib::portId = 1;
        bk::BKLib::prodId = 2;
        bk::BKLib::provId = 5;
        bk::BKLib::appVersion = str("1.0.0");
        bk::BKLib::putStoredProperty(str("device.id"), str("dev-42"));
        languages("pt-BR");
        setting("BK-url_users", service.url().c_str());
        setting("QC_SIGN_SERVICE", "c");
        scheduler = qmt::util::DTaskScheduler::getInstance();
        ASSERT_NE(scheduler, nullptr);
    }
    void TearDown() override {
        scheduler->setPaused(false);
        bk::Strings::languageTable = nullptr;
        bk::BKLib::appVersion = nullptr;
        bk::BKLib::gameId = bk::BKLib::portId = bk::BKLib::prodId = bk::BKLib::provId = 0;
        bk::Utils::releaseStatics();
        ActionsTest::TearDown();
    }
    static void languages(const char* code) {
        lang::DStringArrayPtr row(new lang::DStringArray(1));
        row->setElementAt(0, str(code).raw());
        bk::Strings::languageTable = new lang::DObjectArray(3);
        for (int r = 0; r < 3; ++r) bk::Strings::languageTable[r] = row;
        bk::Strings::currentLanguage = 0;
    }
    // The recording agent as the only analytics agent, its events cleared.
    static void recordAnalytics() {
        setting("ANALYTICS_AGENTS", "Ev");
        bk::Analytics::setAgentFactory([] {
            qmt::util::DVectorPtr out(new qmt::util::DVector);
            out->addElement(lang::DObjectPtr(new EventAgent));
            return out;
        });
        bk::Analytics::init();
        g_analyticsEvents.clear();
    }
    static void stopAnalytics() {
        bk::Analytics::stop();
        bk::Analytics::setAgentFactory(nullptr);
    }
    // Runs frames until the condition holds (bounded).
    template <class F>
    bool until(F&& done) {
        return qmt::test::RunFrames(scheduler, done);
    }
    bk::quillcrest::QuillcrestPlatform& platform() { return *network->platform; }
    sn::ISubNetworkPtr net() { return sn::ISubNetworkPtr(network); }
    // Starts the action and runs frames until the recorder heard one more answer.
    template <class A, class H>
    bool run(const A& action, const H& heard) {
        const size_t target = heard->codes.size() + 1;
        action->start(nullptr);
        return until([&] { return heard->codes.size() >= target; });
    }
    // The users in an array, in order.
    static sn::IUserArrayPtr users(std::vector<sn::IUserPtr> list) {
        sn::IUserArrayPtr out(new sn::IUserArray(int(list.size())));
        for (size_t i = 0; i < list.size(); ++i) out->setElementAt(int(i), list[i].raw());
        return out;
    }
    std::string lastBody() {
        const std::vector<FakePlayerService::Request> sent = service.requests();
        return sent.empty() ? "<none>" : sent.back().body;
    }
    // "action=" and the common parameters of the given version.
    static std::string common(const char* action, int version = 3) {
        return std::string("action=") + action + "&v=" + std::to_string(version) + (kCommon + 3);
    }

    qmt::test::LoopbackSockets sockets;
    FakePlayerService service;
    qmt::util::DTaskScheduler* scheduler = nullptr;
    const sn::ActionParams quiet{false, false};
};

}  // namespace sntest
