/*
 * Drives one platform web view through its integer handle, where 0 means that none exists. The
 * first show creates the view and registers two static callbacks with this object as their user
 * data; hide, navigate and sendJavaScript throw until that has happened. Both callbacks go through
 * guarded, which turns the user data back into an object and passes handleUrl either the page's
 * target or a fixed finished-loading URL.
 */
#include "framework/ostrel/src/velkaro/webview/web_view_velkaro.h"

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::webview {

namespace {

// The pointer is valid only while the array lives. The calls below pass a temporary, which lasts
// until the end of the full expression and so through the platform call.
const char* utf8(const lang::DbyteArrayPtr& bytes) { return reinterpret_cast<const char*>(bytes->data()); }

// A request of the page must not end the application from inside the platform's callback.
template <class F>
int32_t guarded(void* view, F&& f) {
    if (!view) return 0;
    DWebViewPtr hold(static_cast<DWebViewVelkaro*>(view));  // the handler may drop the view
    try {
        f(*hold.raw());
    } catch (const lang::DExceptionBase&) {
    }
    return 0;
}

}  // namespace

DWebViewPtr DWebViewVelkaro::create(const Handler& handler) { return DWebViewPtr(new DWebViewVelkaro(handler)); }

void DWebViewVelkaro::show(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!handle_) {
        handle_ = zu::k7qWebViewCreate(1);
        zu::k7qWebViewRegister(kNavigationCallback, reinterpret_cast<const void*>(&onNavigation), this, handle_);
        zu::k7qWebViewRegister(kFinishedCallback, reinterpret_cast<const void*>(&onFinishedLoading), this, handle_);
    }
    zu::k7qWebViewShow(handle_, x, y, width, height, 0);
}

void DWebViewVelkaro::requireView() const {
    if (!handle_) lang::throwException(lang::DIllegalStateException);
}

void DWebViewVelkaro::hide() {
    requireView();
    zu::k7qWebViewHide(handle_);
}

void DWebViewVelkaro::navigate(const lang::DStringPtr& target) {
    if (!target || target->length() == 0) lang::throwException(lang::DIllegalArgumentException);
    // The URL is stored before the view is checked, so a navigate that throws for want of a view
    // has already changed it.
    url = target;
    requireView();
    zu::k7qWebViewNavigate(handle_, utf8(target->getBytesUTF8(true)));
}

void DWebViewVelkaro::sendJavaScript(const lang::DStringPtr& script) {
    requireView();
    zu::k7qWebViewSendJavaScript(handle_, utf8(script->getBytesUTF8(true)));
}

// Also run by the destructor. The callbacks hold a raw pointer to this object, so they are removed
// before the view goes; the zeroed handle makes a second call do nothing and lets a later show
// create a new view.
void DWebViewVelkaro::destroyView() {
    if (!handle_) return;
    zu::k7qWebViewUnRegister(kNavigationCallback, reinterpret_cast<const void*>(&onNavigation), handle_);
    zu::k7qWebViewUnRegister(kFinishedCallback, reinterpret_cast<const void*>(&onFinishedLoading), handle_);
    zu::k7qWebViewDestroy(handle_);
    handle_ = 0;
}

int32_t DWebViewVelkaro::onNavigation(void* target, void* view) {
    return guarded(view, [&](DWebView& v) { v.handleUrl(lang::DString::fromUTF8(static_cast<const char*>(target))); });
}

int32_t DWebViewVelkaro::onFinishedLoading(void*, void* view) {
    return guarded(view, [](DWebView& v) { v.handleUrl(lang::DStringPtr(u"k7q://finished.loading")); });
}

}  // namespace qmt::webview
