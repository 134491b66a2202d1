// What the base's MIDlet and web view ask of the platform layer above it (src/velkaro): the
// layer hands these over when the program starts (qmt::velkaro::installPlatform, called by the
// composition root). Until then a request is refused and no web view is made.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/webview/web_view.h"

namespace qmt::microedition::midlet {

struct DPlatformOps {
    bool (*platformRequest)(const lang::DStringPtr& url);
    bool (*isOpenableLink)(const char* utf8);
    bool (*openUrlWithPlatformUtils)(const lang::DStringPtr& url);
    lang::DStringPtr (*requestText)(const lang::DStringPtr& url);
    webview::DWebViewPtr (*createWebView)(const webview::DWebView::Handler& handler);
};
void setPlatformOps(const DPlatformOps& ops);
const DPlatformOps& platformOps();

}  // namespace qmt::microedition::midlet
