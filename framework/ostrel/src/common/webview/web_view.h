// A page shown by the platform's web view, whose requests come back as navigations to
// "k7q://command&key=value&..." and go to a handler.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::webview {

class DWebView : public lang::DObject {
public:
    using Handler = lang::WeakDelegateOf<void(const lang::DStringPtr&, const util::DHashtablePtr&)>;

    explicit DWebView(const Handler& handler) : handler(handler), url(new lang::DString("")) {}
    // A new web view of the platform with that command handler.
    static lang::DPtr<DWebView> create(const Handler& handler);

    virtual void open(int32_t x, int32_t y, int32_t width, int32_t height, const lang::DStringPtr& url);
    virtual void show(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void hide() = 0;
    virtual void navigate(const lang::DStringPtr& url) = 0;
    virtual void sendJavaScript(const lang::DStringPtr& script) = 0;
    // Other URLs are ignored; no percent-decoding. A piece after the command without "="
    // is skipped: the page sends one when the typed text holds "&".
    virtual void handleUrl(const lang::DStringPtr& url);

    // The text as the content of a single-quoted script string.
    static lang::DStringPtr quoteForScript(const lang::DStringPtr& text);

    Handler handler;
    lang::DStringPtr url;
};
using DWebViewPtr = lang::DPtr<DWebView>;

}  // namespace qmt::webview
