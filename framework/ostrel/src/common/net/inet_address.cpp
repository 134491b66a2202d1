/*
 * Resolves host names to IPv4 addresses through one shared queue, made on first use. A request is
 * queued together with a status object for the caller; when run, it starts the platform lookup,
 * whose callback passes the record on to fill the status and call the delegate. Cancelling is the
 * other way to the delegate, and done_ lets whichever comes first deliver, so the delegate is not
 * called twice.
 */
#include "framework/ostrel/src/common/net/inet_address.h"

#include <cstring>
#include <vector>

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::net {

using lang::DString;
using lang::DStringPtr;
using lang::throwException;

namespace {

// The platform allows one lookup at a time: so does this queue.
util::AsyncRequestQueuePtr g_resolverQueue;

void onFrameworkExit(const lang::DObjectPtr&) {
    if (!g_resolverQueue) return;
    // The global is cleared before the requests are cancelled, so a delegate running meanwhile
    // finds no queue there; this pointer keeps the old one alive until cancelAll returns.
    util::AsyncRequestQueuePtr queue = g_resolverQueue;
    g_resolverQueue = nullptr;
    queue->cancelAll(0, false);
}

util::AsyncRequestQueue* resolverQueue() {
    if (!g_resolverQueue) {
        g_resolverQueue = new util::AsyncRequestQueue;
        lang::DSystem::addExitCallback(util::DCallBackPtr(new util::DCallBack(&onFrameworkExit)));
    }
    return g_resolverQueue.raw();
}

}  // namespace

DResolveAdressRequestStatusPtr DInetAddress::getByNameAsync(const DStringPtr& host, const ResolvedDelegate& onResolved) {
    util::AsyncRequestQueue* queue = resolverQueue();
    lang::DPtr<ResolveAsyncRequest> request(new ResolveAsyncRequest(host, onResolved));
    lang::DPtr<ResolveRequestStatusImpl> status(new ResolveRequestStatusImpl(request.raw()));
    // Bound before queueing, so that a run or cancel can already reach the status.
    request->bindStatus(status.raw());
    queue->add(util::AsyncRequestPtr(request.raw()));
    return DResolveAdressRequestStatusPtr(status.raw());
}

bool DInetAddress::isIpv4Literal(const DStringPtr& host) {
    if (!host) return false;
    int pieces = 1;
    for (int i = 0; i < host->length(); ++i) {
        const char16_t c = host->charAt(i);
        if (c == u'.') ++pieces;
        else if (c < u'0' || c > u'9') return false;
    }
    return pieces == 4;
}

uint16_t DInetAddress::parsePort(const DStringPtr& text) {
    return static_cast<uint16_t>(lang::DInteger::parseInt(text, 10));
}

lang::DbyteArrayPtr DInet4Address::getAddress() const {
    signed char bytes[4];
    // Copied in memory order, so address_ must keep its first octet at the lowest address,
    // whatever the CPU's byte order.
    std::memcpy(bytes, &address_, 4);
    return lang::DbyteArrayPtr(new lang::DbyteArray(4, bytes));
}

DStringPtr DInet4Address::getHostAddress() const {
    uint8_t b[4];
    std::memcpy(b, &address_, 4);
    return DStringPtr(new DString(u"")) + b[0] + u"." + b[1] + u"." + b[2] + u"." + b[3];
}

bool DInet4Address::isFirstOctet224() const {
    uint8_t b[4];
    std::memcpy(b, &address_, 4);
    return b[0] == 224;
}

ResolveRequestStatusImpl::ResolveRequestStatusImpl(ResolveAsyncRequest* request) : request_(request) {}

void ResolveRequestStatusImpl::cancel() {
    // Counted here, since the delegate that cancel calls may drop this status.
    lang::DPtr<ResolveAsyncRequest> request = request_;
    if (request) request->cancel(0);
}

ResolveAsyncRequest::ResolveAsyncRequest(const DStringPtr& host, const ResolvedDelegate& onResolved)
    : onResolved_(onResolved), hostName_(host) {}

int ResolveAsyncRequest::queuedLookups() { return g_resolverQueue ? g_resolverQueue->size() : 0; }

// The returned pointer is good only while the caller keeps hold; null when there is no status to
// fill.
ResolveRequestStatusImpl* ResolveAsyncRequest::liveStatus(lang::DObjectPtr& hold) const {
    hold = status_.get();
    return static_cast<ResolveRequestStatusImpl*>(hold.raw());
}

void ResolveAsyncRequest::run() {
    if (done_) {
        // Cancelled while it waited: it has delivered already and only leaves the queue.
        finish();
        return;
    }
    lookupRecord_ = K7qInetAddress{};
    if (!hostName_) throwException(lang::DNullPointerException);
    std::vector<char> name(static_cast<size_t>(hostName_->length()) + 1, '\0');
    // The platform takes bytes: each unit keeps its low eight bits, and the extra element ends the
    // string.
    for (int i = 0; i < hostName_->length(); ++i) name[i] = static_cast<char>(hostName_->charAt(i) & 0xFF);
    lang::DObjectPtr self(this);
    if (zu::api::k7qInetLookup(name.data(), &lookupRecord_, &onLookupDone, this, K7Q_INET_LOOKUP_IPV4, 1) != 0) {
        // The lookup did not start: delivered as a null address with cancelled false.
        complete(nullptr);
        return;
    }
    platformLookup_ = true;
}

void ResolveAsyncRequest::onLookupDone(void* record, void* self) {
    auto* request = static_cast<ResolveAsyncRequest*>(self);
    lang::DObjectPtr hold(request);
    request->platformLookup_ = false;
    request->complete(static_cast<const K7qInetAddress*>(record));
}

void ResolveAsyncRequest::complete(const K7qInetAddress* record) {
    if (done_) return;
    done_ = true;
    DInetAddressPtr address;
    // The address reads the record, so it is built before the free below.
    if (record && record->kind == K7Q_INET_IPV4) address = new MyIp4Adress(record->ipv4, hostName_);
    if (record) zu::api::k7qInetAddrFree(&lookupRecord_);
    lang::DObjectPtr hold;
    if (ResolveRequestStatusImpl* status = liveStatus(hold)) {
        // Filled before the delegate runs, which may look at the status.
        status->result_ = address;
        status->pending_ = false;
    }
    try {
        deliver(address, false);
    } catch (...) {
        // A throwing delegate must not keep the request from finishing.
        finish();
        throw;
    }
    finish();
}

void ResolveAsyncRequest::cancel(int32_t) {
    if (done_) return;
    done_ = true;
    lang::DObjectPtr self(this);
    lang::DObjectPtr hold;
    if (ResolveRequestStatusImpl* status = liveStatus(hold)) status->cancelled_ = true;
    // The platform's cancel names no request, so one still waiting must not call it: it would stop
    // another's lookup.
    if (platformLookup_) {
        zu::api::k7qInetLookupCancel();
        platformLookup_ = false;
    }
    try {
        deliver(nullptr, true);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ResolveAsyncRequest::deliver(const DInetAddressPtr& address, bool cancelled) {
    if (!onResolved_.isSet()) return;
    try {
        onResolved_.invoke(address, cancelled);
    } catch (const lang::DExceptionBase& e) {
        // This code counts as delivered; others reach the caller, which finishes the request and
        // rethrows.
        if (e.code() != lang::DNullWeakPointerException) throw;
    }
}

}  // namespace qmt::net
