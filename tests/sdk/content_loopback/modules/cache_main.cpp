// The main of a test module: the download cache loads the test's content set from its
// loopback server through the module's sockets in the real launcher, silently, and prints
// what the listener heard and what was unpacked.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/content/cache/cache_manager_impl.h"
#include "tests/sdk/loopback_module.h"

namespace {

using namespace qmt;
namespace bk = com::brightkeel::sdk;
using test::Narrow;
using test::Text;

class Result final : public lang::DObject {
public:
    void loaded(bool ok) { results += ok ? "1" : "0"; }
    std::string results;
};

// A file below the cache folder.
std::string fileText(const char16_t* name) {
    lang::DbyteArrayPtr bytes = bk::CacheLoader::readCacheFile(lang::DStringPtr(name));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), static_cast<size_t>(bytes->length()))
                 : "(missing)";
}

}  // namespace

int main(int, char**) {
    test::SdkStatics statics;
    const std::string base = "http://127.0.0.1:" + test::ModuleSetting("CacheTest", "port");
    bk::BKLib::gameId = 1234;
    bk::BKLib::provId = 5;
    bk::BKLib::setProperty(Text("CACHE_CDN_BASE_URL"), Text(base));
    bk::BKLib::setProperty(Text("CACHE_STORE_BASE_URL"), Text(base));

    lang::DPtr<bk::CacheManagerImpl> manager(new bk::CacheManagerImpl);
    manager->init();
    zu::printf("before %d\n", manager->isLoaded(7, Text("all"), Text("data")) ? 1 : 0);
    lang::DPtr<Result> result(new Result);
    manager->load(7, Text("all"), Text("data"), bk::CacheListener::bind<&Result::loaded>(result.raw()), false);
    const int64_t deadline = zu::api::k7qTimerGetMs() + 20000;
    while (result->results.empty() && zu::api::k7qTimerGetMs() < deadline) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
    zu::printf("heard %s, loaded %d, root %s\n", result->results.c_str(),
               manager->isLoaded(7, Text("all"), Text("data")) ? 1 : 0, Narrow(manager->getPath()).c_str());
    zu::printf("b.txt: %s\n", fileText(u"unpacked/text/b.txt").c_str());
    zu::printf("noise.bin: %zu bytes\n", fileText(u"unpacked/gfx/noise.bin").size());
    manager->release();
    return 0;
}
