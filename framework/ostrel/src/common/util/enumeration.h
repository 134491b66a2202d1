// The walk over a collection's keys or elements, held through DEnumerationPtr (which
// counts the enumerator object that owns the interface).
#pragma once

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::util {

class DEnumeration : public lang::DInterface {
public:
    virtual bool hasMoreElements() = 0;
    // The next element as a plain pointer (no count taken).
    virtual lang::DObject* nextElement() = 0;

protected:
    using lang::DInterface::DInterface;
};

using DEnumerationPtr = lang::DInterfacePtr<DEnumeration>;

}  // namespace qmt::util
