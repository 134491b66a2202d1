/*
 * Shared part of the web view: turns the page's command URLs into handler calls and prepares text
 * for scripts sent to the page. The platform supplies the view itself through its operations
 * table, and showing and navigating are left to the subclass.
 */
#include "framework/ostrel/src/common/webview/web_view.h"

#include <string>

#include "framework/ostrel/src/common/microedition/midlet/platform_ops.h"

namespace qmt::webview {

using lang::DObjectPtr;
using lang::DString;
using lang::DStringPtr;

// Null when the platform offers no web view, so callers must check.
DWebViewPtr DWebView::create(const Handler& handler) {
    const auto& ops = microedition::midlet::platformOps();
    return ops.createWebView ? ops.createWebView(handler) : nullptr;
}

void DWebView::open(int32_t x, int32_t y, int32_t width, int32_t height, const DStringPtr& target) {
    show(x, y, width, height);
    navigate(target);
}

void DWebView::handleUrl(const DStringPtr& target) {
    static const DStringPtr prefix(new DString("k7q://"));
    if (!target || !target->startsWith(prefix)) return;
    DStringPtr rest = target->substring(prefix->length());
    util::DHashtablePtr parameters(new util::DHashtable(11, 75));
    DStringPtr command;
    int from = 0;
    while (true) {
        int end = rest->indexOf(u'&', from);
        DStringPtr piece = rest->substring(from, end < 0 ? rest->length() : end);
        // The first piece is the command even if it holds "=".
        if (!command) {
            command = piece;
        } else if (int eq = piece->indexOf(u'='); eq >= 0) {
            int second = piece->indexOf(u'=', eq + 1);
            DStringPtr key = piece->substring(0, eq);
            DStringPtr value = piece->substring(eq + 1, second < 0 ? piece->length() : second);
            parameters->put(DObjectPtr(key), DObjectPtr(value));
        }
        if (end < 0) break;
        from = end + 1;
    }
    if (handler.isSet()) handler.invoke(command, parameters);
}

// The caller adds the quotes. Backslashes are doubled, or one at the end would escape the closing
// quote; line breaks become escapes because a quoted literal cannot span lines. Null gives an
// empty string.
DStringPtr DWebView::quoteForScript(const DStringPtr& text) {
    std::u16string out;
    for (int i = 0; text && i < text->length(); ++i) {
        char16_t c = text->charAt(i);
        if (c == u'\\' || c == u'\'') out += u'\\', out += c;
        else if (c == u'\n') out += u"\\n";
        else if (c == u'\r') out += u"\\r";
        else out += c;
    }
    return DStringPtr(new DString(out.c_str(), static_cast<int>(out.size())));
}

}  // namespace qmt::webview
