// The main of a test module: pictures downloaded from the test's loopback server through the
// one download queue, decoded by a factory without GL and cached in the record stores; each
// step prints what the pictures and the cache became.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "tests/sdk/asyncimage/cache_trees.h"
#include "tests/sdk/asyncimage/decoding_factory.h"
#include "tests/sdk/loopback_module.h"

namespace {

using namespace qmt;
using com::brightkeel::sdk::AsyncImage;
using com::brightkeel::sdk::AsyncImagePtr;
using lang::DStringPtr;
using test::Narrow;
using test::Text;

std::string base;

class Calls final : public lang::DObject {
public:
    void onPicture(AsyncImage*, lang::DObject*) { ++count; }
    AsyncImage::Listener bound() { return AsyncImage::Listener::bind<&Calls::onPicture>(this); }
    int count = 0;
};

// Frames until the listener has been called `calls` times, at most 10 s.
void Await(const Calls& c, int calls) {
    const int64_t deadline = zu::api::k7qTimerGetMs() + 10000;
    while (c.count < calls && zu::api::k7qTimerGetMs() < deadline) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
}

AsyncImagePtr Picture(const char* path, const char* key) {
    return AsyncImage::create(Text(base + path), 9, 8, key ? Text(key) : DStringPtr());
}

void Report(const char* label, const AsyncImagePtr& p, const Calls& c) {
    zu::printf("%s loaded=%d failed=%d size=%dx%d calls=%d\n", label, p->isLoaded() ? 1 : 0, p->isFailed() ? 1 : 0,
               p->getWidth(), p->getHeight(), c.count);
}

// Loads with a fresh listener and waits for its first call.
void LoadAndReport(const char* label, const AsyncImagePtr& p) {
    lang::DPtr<Calls> calls(new Calls);
    p->load(calls->bound(), nullptr);
    Await(*calls, 1);
    Report(label, p, *calls);
}

std::string CachedNumber(const std::string& path) {
    lang::DObject* number = AsyncImage::cacheIndex->get(Text(base + path));
    return number ? Narrow(DStringPtr(static_cast<lang::DString*>(number))) : "none";
}

}  // namespace

int main(int, char**) {
    test::SdkStatics statics;
    microedition::lcdui::DImage::setFactory(lang::DPtr<test::DecodingFactory>(new test::DecodingFactory));
    base = "http://127.0.0.1:" + test::ModuleSetting("ImagesTest", "port");
    AsyncImage::initStatics();

    LoadAndReport("one", Picture("/one.png", "k1"));
    zu::printf("one cached as %s\n", CachedNumber("/one.png").c_str());
    LoadAndReport("cached", Picture("/one.png", "k1"));
    LoadAndReport("rekeyed", Picture("/one.png", "k2"));

    AsyncImagePtr nokey = Picture("/two.png", nullptr);
    LoadAndReport("nokey", nokey);
    nokey->unload();
    LoadAndReport("nokey again", nokey);
    zu::printf("nokey cached as %s\n", CachedNumber("/two.png").c_str());

    LoadAndReport("corrupt", Picture("/corrupt.png", "k"));
    LoadAndReport("missing", Picture("/missing.png", "k"));

    // One picture's unload cancels the other's queued download; the other's next load
    // downloads it.
    AsyncImagePtr first = Picture("/three.png", "k3");
    AsyncImagePtr second = Picture("/two.png", "k4");
    lang::DPtr<Calls> calls(new Calls);
    first->load();
    second->load(calls->bound(), nullptr);
    first->unload();
    zu::printf("queue empty=%d\n", AsyncImage::downloadQueue->isEmpty() ? 1 : 0);
    second->load(calls->bound(), nullptr);
    Await(*calls, 1);
    Report("queued", second, *calls);

    // All 100 store numbers taken by live stores: the next picture clears the cache.
    const DStringPtr now = test::WriteTime(zu::api::k7qTimerGetUTC());
    std::vector<test::CacheEntry> entries;
    for (int i = 0; i < AsyncImage::kStoreCount; ++i) {
        const std::string number = std::to_string(i);
        entries.push_back({now, "http://full.example/" + number, number});
        test::WritePicture(number, "old", {1, 2, 3});
    }
    test::WriteIndex(entries);
    AsyncImage::releaseStatics();
    AsyncImage::initStatics();
    LoadAndReport("full", Picture("/three.png", "k5"));
    zu::printf("full cached as %s, %d entries, store 1 %d, store 99 %d\n", CachedNumber("/three.png").c_str(),
               AsyncImage::cacheIndex->size(), test::StoreExists("YTXP28791") ? 1 : 0,
               test::StoreExists("YTXP287999") ? 1 : 0);
    lang::DObject* number = AsyncImage::cacheIndex->get(Text(base + "/three.png"));
    if (number) {
        const lang::DObjectPtr written = number->getAttribute(Text("timestamp"));
        zu::printf("written %s\n", Narrow(DStringPtr(static_cast<lang::DString*>(written.raw()))).c_str());
    }

    AsyncImage::releaseStatics();
    microedition::lcdui::DImage::clearFactory();
    return 0;
}
