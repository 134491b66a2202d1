// A MIDlet's requests to the platform: URLs go to the OS-execution extension as one text;
// "sapps://" names a product page of the store, whose host is the setting [K7Q] StoreHost.
// The extension runs command lines as well, so only plain links reach it. The base's MIDlet
// and web view reach this layer through the table installPlatform hands over.
#include "framework/ostrel/src/velkaro/microedition/midlet/platform_request.h"

#include <strings.h>

#include <cstring>

#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/microedition/midlet/platform_ops.h"
#include "framework/ostrel/src/velkaro/webview/web_view_velkaro.h"

namespace qmt::velkaro {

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

lang::DStringPtr requestText(const lang::DStringPtr& url) {
    if (!url) return nullptr;
    if (url->indexOf(u"://", 0) < 0) return u"http://" + url;
    if (url->startsWith(lang::DStringPtr(u"sapps://")))
        return (u"http://" + storeHost()) + kStorePage + url->substring(8);
    return url;
}

bool isOpenableLink(const char* utf8) {
    if (!utf8) return false;
    if (std::strncmp(utf8, "http://", 7) != 0 && std::strncmp(utf8, "https://", 8) != 0 &&
        std::strncmp(utf8, "mailto:", 7) != 0)
        return false;
    const size_t n = std::strlen(utf8);
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(utf8[i]) <= ' ' || utf8[i] == 0x7f) return false;
    // Without a blank the whole text is the first word.
    return strncasecmp(utf8 + n - 3, "exe", 3) != 0;
}

bool platformRequest(const lang::DStringPtr& url) {
    const lang::DStringPtr text = requestText(url);
    if (!text) return false;
    const lang::DbyteArrayPtr bytes = text->getBytesUTF8(true);
    const char* link = reinterpret_cast<const char*>(bytes->data());
    return isOpenableLink(link) && zu::k7qOSExecRun(link, 0) == 0;
}

// True without doing anything when the platform-utilities extension is missing.
bool openUrlWithPlatformUtils(const lang::DStringPtr& url) {
    if (!zu::k8qPlatformUtilsAvailable()) return true;
    if (!url || url->length() == 0) return false;
    const lang::DbyteArrayPtr bytes = url->getBytesUTF8(true);
    return zu::k8qPlatformUtilsOpenUrl(reinterpret_cast<const char*>(bytes->data())) == 1;
}

}  // namespace

void installPlatform() {
    microedition::midlet::setPlatformOps({&platformRequest, &isOpenableLink, &openUrlWithPlatformUtils, &requestText,
                                          &webview::DWebViewVelkaro::create});
}

}  // namespace qmt::velkaro
