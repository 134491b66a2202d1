// A MIDlet's requests to the platform: URLs go to the OS-execution extension as one text;
// "sapps://" names a product page of the store, whose host is the setting [K7Q] StoreHost.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"

namespace qmt::microedition::midlet {

namespace {

// Under the reserved .invalid domain: unconfigured, no request leaves the machine.
constexpr char kDefaultStoreHost[] = "store.brightkeel.invalid";
constexpr char16_t kStorePage[] = u"/topApps/topAppsDetail.as?productId=";

lang::DStringPtr storeHost() {
    char value[1024] = {};
    if (zu::api::k7qConfigGetString("K7Q", "StoreHost", value) != 0 || !value[0])
        return lang::DString::fromUTF8(kDefaultStoreHost);
    value[sizeof(value) - 1] = 0;
    return lang::DString::fromUTF8(value);
}

}  // namespace

lang::DStringPtr DMIDlet::requestText(const lang::DStringPtr& url) {
    if (!url) return nullptr;
    if (url->indexOf(u"://", 0) < 0) return u"http://" + url;
    if (url->startsWith(lang::DStringPtr(u"sapps://")))
        return (u"http://" + storeHost()) + kStorePage + url->substring(8);
    return url;
}

bool DMIDlet::platformRequest(const lang::DStringPtr& url) {
    const lang::DStringPtr text = requestText(url);
    if (!text) return false;
    const lang::DbyteArrayPtr bytes = text->getBytesUTF8(true);
    return zu::k7qOSExecRun(reinterpret_cast<const char*>(bytes->data()), 0) == 0;
}

bool DMIDlet::openUrlWithPlatformUtils(const lang::DStringPtr& url) {
    return external::GameEngine::openUrlWithPlatformUtils(url);
}

}  // namespace qmt::microedition::midlet
