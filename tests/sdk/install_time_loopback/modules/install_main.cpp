// The main of a test module: the first player's start asks the test's loopback server when
// the game was installed; then one request a reply of the server's, each followed by what
// the SDK store and the current profile were told.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_statics.h"
#include "tests/sdk/loopback_module.h"

namespace {

using namespace qmt;
using com::brightkeel::sdk::BKLib;
using com::brightkeel::sdk::ProfileManager;
using com::brightkeel::sdk::QCProfile;
using lang::DStringPtr;
using test::Narrow;
using test::Text;

std::string Setting(const char* key) { return test::ModuleSetting("InstallTest", key); }

class Player final : public QCProfile {
public:
    QMT_CLASS_NAME(Player)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override {}
    void writeGameData(const com::brightkeel::sdk::DataOutputStreamExPtr&) override {}
    void readGameData(const com::brightkeel::sdk::DataInputStreamExPtr&, int32_t) override {}
    void onInstallTime(int64_t t) override { zu::printf("told %lld\n", static_cast<long long>(t)); }
};

com::brightkeel::sdk::QCProfilePtr MakePlayer() { return com::brightkeel::sdk::QCProfilePtr(new Player); }

void AwaitReply(const std::string& label) {
    const int64_t deadline = zu::api::k7qTimerGetMs() + 10000;
    auto& queue = com::brightkeel::sdk::profileStatics().requests;
    while (queue && !queue->isEmpty() && zu::api::k7qTimerGetMs() < deadline) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
    zu::printf("%s time=%s done=%d\n", label.c_str(), Narrow(BKLib::getStoredProperty(Text("APP_INST_T"))).c_str(),
               BKLib::getStoredBool(Text("APP_INST_T_DONE"), false) ? 1 : 0);
}

}  // namespace

int main(int, char**) {
    test::SdkStatics statics;
    BKLib::gameId = 31;
    const std::string base = "http://127.0.0.1:" + Setting("port") + "/install?game_id=[game_id]&reply=";
    BKLib::setProperty(Text("REQ_APP_INST_T"), Text("1"));
    BKLib::setProperty(Text("REQ_APP_INST_T_URL"), Text(base + "first"));

    ProfileManager::setProfileFactory(&MakePlayer);
    QCProfile::init(0, 1);
    ProfileManager::init();
    ProfileManager::addPlayer(Text("Ann"));
    AwaitReply("first");
    for (const char* reply : {"word", "zero", "early", "again", "later", "earlier"}) {
        // A stored success stops the request; the later ones ask again as a new install would.
        const std::string r = reply;
        if (r == "later" || r == "earlier") BKLib::putStoredBool(Text("APP_INST_T_DONE"), false);
        BKLib::setProperty(Text("REQ_APP_INST_T_URL"), Text(base + reply));
        QCProfile::requestInstallTime();
        AwaitReply(reply);
    }
    ProfileManager::shutdown();
    QCProfile::shutdown();
    return 0;
}
