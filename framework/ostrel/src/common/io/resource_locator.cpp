/*
 * Builds size, existence and picture lookups on the pure virtual getResourceAsStream. Size and
 * existence open the resource and ask for its available count. While probing, a DIOException
 * counts as a miss and other exceptions reach the caller.
 */
#include "framework/ostrel/src/common/io/resource_locator.h"

#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::io {

bool DResourceLocator::resourceExists(const lang::DStringPtr& name) { return getResourceSize(name) >= 0; }

int32_t DResourceLocator::getResourceSize(const lang::DStringPtr& name) {
    try {
        return getResourceAsStream(name)->available();
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DIOException)) throw;
        return -1;
    }
}

DInputStreamPtr DResourceLocator::getImageResourceAsStream(const lang::DStringPtr& name) {
    static const char16_t* const kExtensions[] = {u".png", u".jpg"};
    // "a.png" is opened as it stands, and a miss there does not lead to "a.png.jpg".
    for (const char16_t* ext : kExtensions)
        if (name->endsWith(ext)) return getResourceAsStream(name);
    for (const char16_t* ext : kExtensions) {
        try {
            return getResourceAsStream(lang::DString::concat(name.get(), ext));
        } catch (const lang::DExceptionBase& e) {
            if (!e.is(lang::DIOException)) throw;
        }
    }
    lang::throwException(lang::DIOException);
}

}  // namespace qmt::io
