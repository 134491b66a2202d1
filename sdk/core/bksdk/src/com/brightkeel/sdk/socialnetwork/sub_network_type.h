// A kind of social or player-service network the SDK can talk to: a short id, a display
// name, whether it may be used now and a factory for its network. One object per kind;
// kinds compare by identity. The kinds themselves belong to the networks above the core.
#pragma once

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class ISubNetwork;
using ISubNetworkPtr = lang::DPtr<ISubNetwork>;
class IUser;
using IUserPtr = lang::DPtr<IUser>;
using IUserArrayPtr = lang::DArrayOfPtr<IUser>;

class ISubNetworkType : public lang::DObject {
public:
    virtual lang::DStringPtr getId() const = 0;
    virtual lang::DStringPtr getName() const = 0;
    virtual bool isSupported() = 0;
    // Null while the kind is not supported.
    virtual ISubNetworkPtr createSubNetwork() = 0;
};
using ISubNetworkTypePtr = lang::DPtr<ISubNetworkType>;

}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk {
using SubNetworkTypeArray = qmt::lang::DArrayOfPtr<socialnetwork::ISubNetworkType>;
}
