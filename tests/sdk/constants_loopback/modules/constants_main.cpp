// The main of a test module: the SDK asks the test's loopback server for its server
// constants, once per game id that the configuration lists, and prints what each reply left
// in the settings and the cache; or, in the restart phase, loads the settings as start-up
// does (resource, cache, descriptor) and prints them.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/io/file.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/sdk/loopback_module.h"

namespace {

using namespace qmt;
using com::brightkeel::sdk::BKLib;
using com::brightkeel::sdk::Strings;
using com::brightkeel::sdk::Utils;
using lang::DStringPtr;
using test::Narrow;
using test::Text;

std::string Setting(const char* key) { return test::ModuleSetting("ConstantsTest", key); }

// Files of the data folder as the SDK's resources.
struct Files final : lang::DObject, io::DResourceLocator {
    Files() : io::DResourceLocator(this) {}
    io::DInputStreamPtr getResourceAsStream(const DStringPtr& name) override {
        return io::DInputStreamPtr(io::DFileInputStream::open(name, false).raw());
    }
};

void PrintSettings(const std::string& label) {
    for (const char* key : {"SA_NWS_URL", "a", "", "ok", "GAME_ID"})
        zu::printf("%s %s=%s\n", label.c_str(), key, Narrow(BKLib::getProperty(Text(key))).c_str());
    com::brightkeel::sdk::DataInputStreamExPtr cache = Utils::readRecordStore(DStringPtr(Strings::kConstantsStore));
    zu::printf("%s cache=%d\n", label.c_str(), cache ? cache->available() : -1);
}

}  // namespace

int main(int, char**) {
    test::SdkStatics statics;
    lang::DPtr<Files> files(new Files);
    BKLib::resourceLocator = io::DResourceLocatorPtr(files.raw());

    if (Setting("phase") == "restart") {
        Strings::loadSettings(nullptr, false);
        PrintSettings("restart");
        zu::printf("restart game id %d\n", BKLib::getGameId());
    } else {
        BKLib::setProperty(DStringPtr(Strings::kServiceHostKey), Text(Setting("host")));
        BKLib::provId = 5;
        std::string ids = Setting("gameIds");
        while (!ids.empty()) {
            const size_t comma = ids.find(',');
            const std::string id = ids.substr(0, comma);
            ids = comma == std::string::npos ? "" : ids.substr(comma + 1);
            BKLib::gameId = std::stoi(id);
            zu::printf("url %s\n", Narrow(Strings::constantsUrl()).c_str());
            Strings::requestConstants();
            const int64_t deadline = zu::api::k7qTimerGetMs() + 10000;
            while (!Strings::requestQueue->isEmpty() && zu::api::k7qTimerGetMs() < deadline) {
                util::DTaskScheduler::getInstance()->run();
                zu::api::k7qDeviceYield(5);
            }
            PrintSettings("game " + id);
        }
    }
    return 0;
}
