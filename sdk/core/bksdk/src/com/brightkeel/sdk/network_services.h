// What the SDK core calls in the social networks and the player service, which stand above
// it: the kinds this platform offers (the platform utilities list them), and the networks'
// shared queues, user registry and action defaults, which the SDK's start makes and its stop
// drops. The SDK's composition root installs it; until then there are no kinds.
#pragma once

#include <vector>

#include "framework/ostrel/src/common/lang/object.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/installed.h"

namespace com::brightkeel::sdk {

class NetworkServices : public Installed<NetworkServices> {
public:
    virtual ~NetworkServices() = default;
    // The kinds, in the order of every lookup; each is one object while its slot holds it.
    virtual void listKinds(std::vector<qmt::lang::DObjectPtr>& kinds) {}
    virtual void start() {}
    // Drops every kind as well.
    virtual void stop() {}
};

}  // namespace com::brightkeel::sdk
