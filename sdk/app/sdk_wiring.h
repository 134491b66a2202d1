// The SDK's composition root: the one place that sees every SDK area. It hands each lower area
// what it calls upwards through the small contracts that area declares. The SDK's MIDlet
// installs it before the SDK starts; installing again changes nothing.
#pragma once

namespace com::brightkeel::sdk {

void installSdkWiring();

}  // namespace com::brightkeel::sdk
