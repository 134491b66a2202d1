// What opens named resources for the framework's loaders (the game library's resource
// manager and the SDK MIDlet are the two in the product). The four lookups keep this order:
// callers across the module reach them by slot.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"

namespace qmt::io {

class DResourceLocator : public lang::DInterface {
public:
    // getResourceSize(name) >= 0.
    virtual bool resourceExists(const lang::DStringPtr& name);
    // The opened stream's available count; -1 when it does not open (DIOException family).
    virtual int32_t getResourceSize(const lang::DStringPtr& name);
    // The resource as a stream; a framework exception (DIOException) for an unknown name.
    virtual DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) = 0;
    // A picture: a name ending in ".png" or ".jpg" (case-sensitive) as it stands, any other
    // with ".png", then ".jpg"; DIOException when neither opens.
    virtual DInputStreamPtr getImageResourceAsStream(const lang::DStringPtr& name);

protected:
    using lang::DInterface::DInterface;
};

using DResourceLocatorPtr = lang::DInterfacePtr<DResourceLocator>;

}  // namespace qmt::io
