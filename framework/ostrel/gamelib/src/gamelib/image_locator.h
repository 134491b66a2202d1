// Where the game library's image sets and image fonts are read from. The program above the
// framework sets it: the SDK keeps it as its resource locator (BKLib::resourceLocator).
#pragma once

#include "framework/ostrel/src/common/io/resource_locator.h"

namespace qmt::gamelib {

io::DResourceLocatorPtr& imageResourceLocator();

}  // namespace qmt::gamelib
