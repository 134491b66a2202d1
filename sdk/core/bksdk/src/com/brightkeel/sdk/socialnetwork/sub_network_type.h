// A kind of social or player-service network the SDK can talk to, and the stand-in kind
// for networks whose modules this build does not carry: named, never supported.
#pragma once

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class ISubNetworkType : public lang::DObject {
public:
    virtual lang::DStringPtr getName() const = 0;
    virtual bool isSupported() = 0;
};

class UnavailableSubNetworkType final : public ISubNetworkType {
public:
    explicit UnavailableSubNetworkType(const char16_t* name) : name_(name) {}
    QMT_CLASS_NAME(UnavailableSubNetworkType)
    lang::DStringPtr getName() const override { return lang::DStringPtr(name_); }
    bool isSupported() override { return false; }

private:
    const char16_t* name_;
};

}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk {
using SubNetworkTypeArray = qmt::lang::DArrayOfPtr<socialnetwork::ISubNetworkType>;
}

namespace com::brightkeel::sdk::socialnetwork {

// The networks' view of the kinds fixed at SDK start.
class SubNetworkType {
public:
    // The registered kinds that answer supported, in order (empty before SDK start).
    static SubNetworkTypeArray getSupportedTypes();
    // The supported kind of that id (its name), or null; null for a null id.
    static ISubNetworkType* findById(const lang::DStringPtr& id);
};

}  // namespace com::brightkeel::sdk::socialnetwork
