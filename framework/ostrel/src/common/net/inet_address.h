// IPv4 addresses and host-name lookup without blocking: a lookup is a queued request that
// runs the platform's lookup (one at a time) and reports through a delegate; the caller
// keeps a status through which it can read the result or cancel. Game thread only: the
// platform delivers the completion as a callback during a yield.
#pragma once

#include <cstdint>

#include "api/k7q_socket.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/async_request.h"

namespace qmt::net {

class DInetAddress;
using DInetAddressPtr = lang::DPtr<DInetAddress>;
class DResolveAdressRequestStatus;
using DResolveAdressRequestStatusPtr = lang::DPtr<DResolveAdressRequestStatus>;

// Called with the address (null on failure or cancellation) and the cancelled flag.
using ResolvedDelegate = lang::WeakDelegateOf<void(const DInetAddressPtr&, bool)>;

class DInetAddress : public lang::DObject {
public:
    QMT_CLASS_NAME(DInetAddress)
    virtual lang::DbyteArrayPtr getAddress() const = 0;
    virtual lang::DStringPtr getHostAddress() const = 0;
    virtual lang::DStringPtr getHostName() const { return hostName_; }
    virtual bool isFirstOctet224() const = 0;

    static DResolveAdressRequestStatusPtr getByNameAsync(const lang::DStringPtr& host, const ResolvedDelegate& onResolved);
    // Four full-stop separated pieces of decimal digits only (an empty piece passes; the
    // range is not tested).
    static bool isIpv4Literal(const lang::DStringPtr& host);
    // Decimal, cut to 16 bits; DNumberFormatException for text that is no number.
    static uint16_t parsePort(const lang::DStringPtr& text);

protected:
    explicit DInetAddress(const lang::DStringPtr& hostName) : hostName_(hostName) {}
    lang::DStringPtr hostName_;
};

class DInet4Address : public DInetAddress {
public:
    QMT_CLASS_NAME(DInet4Address)
    // The address in network byte order.
    DInet4Address(uint32_t address, const lang::DStringPtr& hostName) : DInetAddress(hostName), address_(address) {}
    lang::DbyteArrayPtr getAddress() const override;
    lang::DStringPtr getHostAddress() const override;
    bool isFirstOctet224() const override;
    uint32_t address() const { return address_; }

private:
    uint32_t address_;
};

// The class the resolver creates.
class MyIp4Adress final : public DInet4Address {
public:
    MyIp4Adress(uint32_t address, const lang::DStringPtr& hostName) : DInet4Address(address, hostName) {}
};

class DResolveAdressRequestStatus : public lang::DObject {
public:
    QMT_CLASS_NAME(DResolveAdressRequestStatus)
    virtual bool isPending() const = 0;
    virtual bool isCancelled() const = 0;
    virtual void cancel() = 0;
    virtual DInetAddressPtr getResult() const = 0;
};

class ResolveAsyncRequest;

class ResolveRequestStatusImpl final : public DResolveAdressRequestStatus {
public:
    explicit ResolveRequestStatusImpl(ResolveAsyncRequest* request);
    bool isPending() const override { return pending_; }
    bool isCancelled() const override { return cancelled_; }
    void cancel() override;
    DInetAddressPtr getResult() const override { return result_; }

private:
    friend class ResolveAsyncRequest;
    lang::DPtr<ResolveAsyncRequest> request_;
    DInetAddressPtr result_;
    bool pending_ = true;
    bool cancelled_ = false;
};

class ResolveAsyncRequest final : public util::AsyncRequest {
public:
    QMT_CLASS_NAME(ResolveAsyncRequest)
    ResolveAsyncRequest(const lang::DStringPtr& host, const ResolvedDelegate& onResolved);
    void bindStatus(ResolveRequestStatusImpl* status) { status_ = status->weakPointer(); }
    void run() override;
    void cancel(int32_t code) override;

    // The lookups still waiting (the running one included); tests.
    static int queuedLookups();

private:
    static void onLookupDone(void* record, void* self);
    void complete(const K7qInetAddress* record);
    void deliver(const DInetAddressPtr& address, bool cancelled);
    ResolveRequestStatusImpl* liveStatus(lang::DObjectPtr& hold) const;

    ResolvedDelegate onResolved_;
    lang::DStringPtr hostName_;
    K7qInetAddress lookupRecord_{};
    lang::DWeakPointer status_;
    bool platformLookup_ = false;
    // Delivered once: a cancel after the result, or a queued request cancelled before its
    // turn, delivers nothing more.
    bool done_ = false;
};

}  // namespace qmt::net
