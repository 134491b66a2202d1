// The main of a test module: server adverts requested from the test's loopback server as the
// settings name it, their pictures downloaded on the one picture queue; prints what each
// advert became once its reply and pictures are in.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "tests/sdk/asyncimage/decoding_factory.h"
#include "tests/sdk/fake_gui.h"
#include "tests/sdk/loopback_module.h"

namespace {

using namespace qmt;
using com::brightkeel::sdk::AsyncImage;
using com::brightkeel::sdk::BKLib;
using com::brightkeel::sdk::ServerAd;
using com::brightkeel::sdk::ServerAdBanner;
using com::brightkeel::sdk::ServerAdBannerRegion;
using test::Narrow;
using test::Text;

std::string Setting(const char* key) { return test::ModuleSetting("AdvertsTest", key); }

// Settled means the advert has left kLoading and each banner's picture has either loaded or
// failed. An advert without banners settles as soon as its state changes, so an empty reply also
// ends the wait.
bool Settled(int32_t kind) {
    const lang::DPtr<ServerAd> ad = ServerAd::getInstance(kind);
    if (ad->state == ServerAd::kLoading) return false;
    for (int32_t i = 0; i < ad->bannerCount(); ++i) {
        AsyncImage* picture = ad->bannerAt(i)->image.raw();
        if (!picture->isLoaded() && !picture->isFailed()) return false;
    }
    return true;
}

void Report(const char* label, int32_t kind) {
    const lang::DPtr<ServerAd> ad = ServerAd::getInstance(kind);
    // The test that launches this module looks for these lines character for character, so a
    // change of format here must be made there too.
    zu::printf("%s state=%d banners=%d size=%dx%d\n", label, ad->state, ad->bannerCount(), ad->slideshowWidth,
               ad->slideshowHeight);
    for (int32_t i = 0; i < ad->bannerCount(); ++i) {
        ServerAdBanner* b = ad->bannerAt(i);
        zu::printf("%s %d id=%s image=%d %dx%d regions=%d\n", label, i, Narrow(b->bannerId).c_str(),
                   b->hasImage() ? 1 : 0, b->getWidth(), b->getHeight(), b->regions->size());
    }
}

}  // namespace

int main(int, char**) {
    // Declared first, so it is destroyed last, after the releases at the end of main.
    test::SdkStatics statics;
    microedition::lcdui::DImage::setFactory(lang::DPtr<test::DecodingFactory>(new test::DecodingFactory));
    const std::string base = "http://127.0.0.1:" + Setting("port");
    const std::string other = "http://127.0.0.1:" + Setting("ribbonPort");
    // These three values fill the templates below: [gid] becomes 77, [width] 320 and [height] 480,
    // which gives the query the slides server has its only route for.
    BKLib::gameId = 77;
    BKLib::screenWidth = 320;
    BKLib::screenHeight = 480;
    BKLib::gui = com::brightkeel::sdk::gui::GUIPtr(new test::FakeGui);
    for (const char* key : {"SSAD", "TS", "SSAD100"}) BKLib::setProperty(Text(key), Text("1"));
    BKLib::setProperty(Text("SADURL"), Text(base + "/slides?w=[width]&h=[height]&gid=[gid]&av=[av]"));
    BKLib::setProperty(Text("SADURL100"), Text(other + "/ribbon?gid=[gid]"));
    // Kind 1 is not switched on: its template's host must never be asked.
    BKLib::setProperty(Text("SADURL1"), Text(other + "/full"));
    AsyncImage::initStatics();

    for (int32_t kind : {0, 1, 100}) ServerAd::load(kind, 0, 2, 0, 0, {}, {});
    // Gives up after ten seconds. The reports are printed even then, so a stuck download shows up
    // as wrong lines and not as a hang.
    const int64_t deadline = zu::api::k7qTimerGetMs() + 10000;
    // Nothing else runs the scheduler here, so the loop has to, or no reply would be handled. Kind
    // 1 is left out because it sends no request.
    while (!(Settled(0) && Settled(100)) && zu::api::k7qTimerGetMs() < deadline) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
    Report("simple", 0);
    Report("full", 1);
    Report("ribbon", 100);
    // Reads back what the slideshow left in its record store; the name holds game id 77 and kind
    // 0. A missing list prints -1, which tells it from an empty one.
    const util::DVectorPtr stored = ServerAdBanner::loadList(Text("bk77SAD0"));
    zu::printf("stored %d\n", stored ? stored->size() : -1);

    // Adverts hold pictures, so they go before the picture statics; the GUI and the image factory
    // stay until both are gone.
    ServerAd::releaseAll();
    AsyncImage::releaseStatics();
    BKLib::gui = nullptr;
    microedition::lcdui::DImage::clearFactory();
    return 0;
}
