/*
 * Sends events to the Flurry extension, with their pairs joined into one text. init starts the
 * tracking session and stop ends it, while flush ends it and starts it again with the same key.
 * logEvent counts the events it sends and calls flush itself when the count is full; the facade
 * may also call flush, which leaves the count as it is.
 */
#include "sdk/core/analytics/src/velkaro/analytics/flurry/flurry_agent.h"

#include <string>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"

namespace analytics {

namespace {

// The extension takes keys and ids as 8-bit texts, names and pairs as UTF-8.
const char* latin1(const lang::DbyteArrayPtr& b) { return reinterpret_cast<const char*>(b->data()); }

void append(std::u16string& out, lang::DObject* s) {
    if (!s) {
        out += u"null";
        return;
    }
    auto* text = static_cast<lang::DString*>(s);
    out.append(text->text(), static_cast<size_t>(text->length()));
}

}  // namespace

void FlurryAgent::init(const qmt::util::DHashtablePtr& config) {
    appKey = configValue(config, u"ANALITYCS_APP_KEY");
    const lang::DStringPtr uid = configValue(config, u"UID");
    trackingStarted = appKey && appKey->length() > 0;
    if (!trackingStarted) return;
    enabled = true;
    eventCount = 0;
    // The enabled and tracking flags must be set by now, as setUserId returns without effect
    // otherwise. The id is handed over before the session starts.
    if (uid) setUserId(uid);
    zu::FlurryStart(latin1(appKey->getBytes(true)));
}

void FlurryAgent::stop() {
    if (enabled) zu::FlurryEnd();
}

void FlurryAgent::setUserId(const lang::DStringPtr& id) {
    if (!enabled || !trackingStarted) return;
    if (!id) lang::throwException(lang::DIllegalArgumentException);
    zu::FlurrySetUserId(latin1(id->getBytes(true)));
}

lang::DStringPtr FlurryAgent::pairText(const DStringArray2dPtr& pairs) {
    std::u16string text;
    for (int i = 0; pairs && i < pairs->length(); ++i) {
        auto* row = static_cast<lang::DStringArray*>(pairs->at(i).raw());
        if (!row) lang::throwException(lang::DNullPointerException);
        // True for every row but the first, since even a row of empty texts leaves a bar behind.
        // Rows [a, 1] and [b, null] give "a|1|b|null".
        if (!text.empty()) text += u'|';
        append(text, row->at(0).raw());
        text += u'|';
        append(text, row->at(1).raw());
    }
    return lang::DString::fromUnits(text.data(), static_cast<int>(text.size()));
}

void FlurryAgent::logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) {
    if (!enabled) return;
    if (!event) lang::throwException(lang::DIllegalArgumentException);
    // The install event goes out without its pairs and is not counted towards the next flush.
    if (event->equals(installEventName)) {
        if (trackingStarted) zu::FlurryLogEvent(latin1(installEventName->getBytes(true)));
        return;
    }
    if (!trackingStarted) return;
    // Built before anything is sent, so a bad row throws with no event logged or counted.
    const lang::DStringPtr text = pairText(pairs);
    const lang::DbyteArrayPtr name = event->getBytesUTF8(true);
    if (text->length() > 0)
        zu::FlurryLogEventWithParams(latin1(name), latin1(text->getBytesUTF8(true)));
    else
        zu::FlurryLogEvent(latin1(name));
    // The 33rd event brings the count to 33, resets it and flushes; the first 32 return here.
    if (++eventCount < kEventsPerFlush) return;
    eventCount = 0;
    flush();
}

void FlurryAgent::flush() {
    if (!trackingStarted || !enabled) return;
    zu::FlurryEnd();
    zu::FlurryStart(latin1(appKey->getBytes(true)));
}

}  // namespace analytics
