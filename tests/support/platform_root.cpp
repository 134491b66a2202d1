// The test programs that make platform requests or web views through the framework's base are
// their own composition root: they put the platform layer behind it before any test starts.
#include "framework/ostrel/src/velkaro/microedition/midlet/platform_request.h"

namespace {

const bool kPlatformInstalled = (qmt::velkaro::installPlatform(), true);

}  // namespace
