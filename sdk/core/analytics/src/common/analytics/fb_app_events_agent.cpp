/*
 * Passes events to the Facebook app-events extension as C texts and structs. init enables the
 * agent only after the extension was found, started and activated, and the calls that reach the
 * extension later test that flag. For each call a holder copies the pairs to UTF-8 and lends out
 * pointers into its own strings. "iap_ok" makes two calls, first as a plain event and then as a
 * purchase with the amount and currency taken from its pairs.
 */
#include "sdk/core/analytics/src/common/analytics/fb_app_events_agent.h"

#include <string>
#include <vector>

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/currency.h"

namespace analytics {

namespace {

// Owns NUL-terminated UTF-8 copies of every row's name and value for one extension call.
class FacebookAppEventsParamArrayHolder {
public:
    // A row adds at most two texts, so three rows reserve six. Growing the vector later would move
    // the strings, and short ones keep their characters inside the object, which would leave
    // earlier pointers dangling.
    explicit FacebookAppEventsParamArrayHolder(const DStringArray2dPtr& pairs) {
        const int n = pairs ? pairs->length() : 0;
        texts_.reserve(static_cast<size_t>(n) * 2);
        for (int i = 0; i < n; ++i) {
            auto* row = static_cast<lang::DStringArray*>(pairs->at(i).raw());
            if (!row) lang::throwException(lang::DNullPointerException);
            lang::DObject* name = row->at(0).raw();
            lang::DObject* value = row->at(1).raw();
            params_.push_back({copyUtf8(name), copyUtf8(value)});
        }
    }
    int32_t count() const { return static_cast<int32_t>(params_.size()); }
    // Valid only while the holder lives, so it must outlast the extension call.
    const zu::FacebookAppEventsParam* array() const { return params_.empty() ? nullptr : params_.data(); }

private:
    const char* copyUtf8(lang::DObject* text) {
        // A null text stays a null pointer in the parameter and is not turned into "".
        if (!text) return nullptr;
        const lang::DbyteArrayPtr b = static_cast<lang::DString*>(text)->getBytesUTF8(true);
        texts_.emplace_back(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length()));
        return texts_.back().c_str();
    }

    std::vector<std::string> texts_;  // reserved up front: the pointers stay valid
    std::vector<zu::FacebookAppEventsParam> params_;
};

lang::DStringPtr latin1Text(const std::string& s) { return lang::DStringPtr(new lang::DString(s.c_str())); }

}  // namespace

void FBAppEventsAgent::init(const qmt::util::DHashtablePtr& config) {
    const lang::DStringPtr appId = configValue(config, u"APP_ID");
    // Cleared first, so a second init that finds no app id or no extension leaves the agent
    // disabled.
    enabled = false;
    if (!hasText(appId) || !zu::k8qFacebookAppEventsAvailable()) return;
    zu::k8qFacebookAppEventsStart(chars(appId->getBytesUTF8(true)));
    zu::k8qFacebookAppEventsActivateApp();
    enabled = true;
}

FBAppEventsAgent::PurchaseInfo FBAppEventsAgent::parsePurchase(const DStringArray2dPtr& pairs) {
    PurchaseInfo info;
    // The price is in the third row, so two rows or fewer give 0.0 and "RUB".
    if (!pairs || pairs->length() <= 2) return info;
    auto* row = static_cast<lang::DStringArray*>(pairs->at(2).raw());
    if (!row) return info;
    const lang::DStringPtr price(static_cast<lang::DString*>(row->at(1).raw()));
    if (!hasText(price)) return info;
    const lang::DStringPtr amount = latin1Text(qmt::util::getPriceAmount(price->text(), true));
    const lang::DStringPtr currency = latin1Text(qmt::util::getPriceCurrency(price->text(), false));
    if (amount->trim()->length() == 0 || currency->trim()->length() == 0) return info;
    try {
        // Parsed into a local first: if this throws, neither field has been touched, and the
        // default amount and currency stay together. Exceptions from outside the framework are
        // passed on.
        const double value = lang::DFloat::parseFloat(amount);
        info.amount = value;
        info.currency = currency;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    return info;
}

void FBAppEventsAgent::logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) {
    if (!enabled || !hasText(event)) return;
    const lang::DbyteArrayPtr name = event->getBytesUTF8(true);
    {
        FacebookAppEventsParamArrayHolder holder(pairs);
        zu::k8qFacebookAppEventsLogEvent(chars(name), holder.count(), holder.array());
    }
    if (!event->equals(u"iap_ok")) return;
    const PurchaseInfo info = parsePurchase(pairs);
    FacebookAppEventsParamArrayHolder holder(pairs);
    // The amount goes by address, so info must live through the call. The temporary byte array
    // behind the currency lasts until the call returns.
    zu::k8qFacebookAppEventsLogPurchase(&info.amount, chars(info.currency->getBytesUTF8(true)), holder.count(),
                                        holder.array());
}

void FBAppEventsAgent::flush() {
    if (enabled) zu::k8qFacebookAppEventsFlush();
}

void FBAppEventsAgent::onPause() {
    if (enabled) zu::k8qFacebookAppEventsDeactivateApp();
}

void FBAppEventsAgent::onResume() {
    if (enabled) zu::k8qFacebookAppEventsActivateApp();
}

}  // namespace analytics
