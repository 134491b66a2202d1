// What a network needs of the player-service platform it is bound to: the persistent store
// its properties live in, and the shared session. The platform itself stands above the
// networks (sdk/quillcrest) and implements this.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "sdk/socialnetwork/properties_manager.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;

class IQuillcrestPlatform : public lang::DObject {
public:
    // The platform's persistent properties.
    virtual socialnetwork::PropertiesManagerPtr getStore() = 0;
    // The shared session; null while user linking is off or none is held.
    virtual lang::DStringPtr getSession() = 0;
    virtual void clearSession() = 0;

    // Reads the "key:value;key:value" text after a reply into the properties and closes the
    // reply; a missing or unreadable text stores nothing. The number of pairs stored.
    static int32_t applyReplyTail(const qmt::io::DDataInputStreamPtr& reply,
                                  const socialnetwork::PropertiesManagerPtr& properties);
};
using IQuillcrestPlatformPtr = lang::DPtr<IQuillcrestPlatform>;

}  // namespace com::brightkeel::sdk::quillcrest
