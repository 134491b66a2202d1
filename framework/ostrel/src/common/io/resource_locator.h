// What opens named resources for the framework's loaders (the game library's resource
// manager is one).
#pragma once

#include "framework/ostrel/src/common/io/streams.h"

namespace qmt::io {

class DResourceLocator : public lang::DInterface {
public:
    // The resource as a stream; a framework exception (DIOException) for an unknown name.
    virtual DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) = 0;

protected:
    using lang::DInterface::DInterface;
};

using DResourceLocatorPtr = lang::DInterfacePtr<DResourceLocator>;

}  // namespace qmt::io
