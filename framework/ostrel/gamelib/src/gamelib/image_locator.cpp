/*
 * One shared locator, null until a caller assigns through the returned reference.
 */
#include "framework/ostrel/gamelib/src/gamelib/image_locator.h"

namespace qmt::gamelib {

io::DResourceLocatorPtr& imageResourceLocator() {
    static io::DResourceLocatorPtr locator;
    return locator;
}

}  // namespace qmt::gamelib
