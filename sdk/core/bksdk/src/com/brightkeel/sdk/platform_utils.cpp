/*
 * Passes clipboard, mail and offer wall requests to the platform extensions, asking first whether
 * the extension is there. Texts cross over as UTF-8 bytes from a byte array that must outlive the
 * call. The network kinds come from the installed NetworkServices and stay cached in the shared
 * instance. The offer wall answers later through two static callbacks, which forward to the
 * delegates of the latest accepted showOfferwall; these are static too, so they outlast
 * releaseInstance.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/platform_utils.h"

#include <vector>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/network_services.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DString;
using lang::DStringPtr;

namespace {

DStringPtr orEmpty(const DStringPtr& s) { return s ? s : DStringPtr(new DString("")); }

// The pointer is borrowed from the array and is valid only while someone holds that array.
const char* utf8Of(const lang::DbyteArrayPtr& bytes) { return reinterpret_cast<const char*>(bytes->data()); }

}  // namespace

PlatformUtilsPtr PlatformUtils::getInstance() {
    if (!instance_) instance_ = PlatformUtilsPtr(new PlatformUtilsImpl());
    return instance_;
}

// Drops only this class's reference: a caller still holding the pointer keeps the old object, and
// the next getInstance makes a new one with an empty kind cache.
void PlatformUtils::releaseInstance() { instance_ = nullptr; }

bool PlatformUtilsImpl::isClipboardAvailable() { return zu::k7qClipboardAvailable(); }

void PlatformUtilsImpl::copyToClipboard(const DStringPtr& text) {
    if (!isClipboardAvailable()) return;
    zu::k7qClipboardSetText(utf8Of(orEmpty(text)->getBytesUTF8(true)));
}

bool PlatformUtilsImpl::isMailAvailable() { return zu::k7qOSExecAvailable(); }

DStringPtr PlatformUtilsImpl::mailtoUrl(const DStringPtr& to, const DStringPtr& subject, const DStringPtr& body) {
    // Encoding keeps an ampersand or question mark inside a part from being read as a separator.
    // With only the subject "Hi" given, the link is "mailto:?subject=Hi&body=".
    auto e = [](const DStringPtr& x) { return x ? Utils::urlEncode(x) : DStringPtr(new DString("")); };
    DStringPtr url = DStringPtr(new DString("mailto:")) + e(to);
    url = url + u"?subject=" + e(subject);
    return url + u"&body=" + e(body);
}

void PlatformUtilsImpl::sendMail(const DStringPtr& to, const DStringPtr& subject, const DStringPtr& body) {
    if (!isMailAvailable()) return;
    // The named array keeps the bytes alive for both the link check and the launch below.
    const lang::DbyteArrayPtr bytes = mailtoUrl(to, subject, body)->getBytesUTF8(true);
    const char* link = utf8Of(bytes);
    if (qmt::microedition::midlet::DMIDlet::isOpenableLink(link)) zu::k7qOSExecRun(link, 0);
}

qmt::util::DVectorPtr PlatformUtilsImpl::getSubNetworkTypes() {
    // The kinds of this platform, in the order of every lookup. Each is one object while the
    // platform utilities live, made on first use.
    if (kinds_.empty()) NetworkServices::installed().listKinds(kinds_);
    // Each call fills a new vector, so a caller may change the list without touching the cache,
    // though the kind objects themselves are shared.
    qmt::util::DVectorPtr kinds(new qmt::util::DVector());
    for (const lang::DObjectPtr& kind : kinds_) kinds->addElement(kind);
    return kinds;
}

bool PlatformUtilsImpl::isOfferwallAvailable() { return zu::k8qBKOfferwallUIAvailable(); }

bool PlatformUtilsImpl::showOfferwall(const DStringPtr& text, const lang::WeakDelegate& closed,
                                      const TextDelegate& result) {
    if (!isOfferwallAvailable()) return false;
    // Both delegates are set before registering and showing, so an event raised during either call
    // already reaches the new listener.
    closed_ = closed;
    result_ = result;
    if (!registered_) {
        zu::k8qBKOfferwallUIRegister(0, reinterpret_cast<const void*>(&onOfferwallClosed), nullptr);
        zu::k8qBKOfferwallUIRegister(1, reinterpret_cast<const void*>(&onOfferwallResult), nullptr);
        registered_ = true;
    }
    return zu::k8qBKOfferwallUIShow(utf8Of(orEmpty(text)->getBytesUTF8(true))) == 1;
}

int32_t PlatformUtilsImpl::onOfferwallClosed(void*, void*) {
    if (closed_.target || closed_.function) closed_.invoke();
    return 0;
}

int32_t PlatformUtilsImpl::onOfferwallResult(void* data, void*) {
    // An unset delegate is skipped; an event without data still reports, with an empty text.
    if (result_.target || result_.function)
        result_.invoke(DString::fromUTF8(data ? static_cast<const char*>(data) : ""));
    return 0;
}

}  // namespace com::brightkeel::sdk
