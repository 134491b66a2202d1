// The one place that ties every subsystem bit to its start and stop, the built-in
// extensions to their tables and the cross-device services to their providers.
#pragma once

namespace k7q {

void DeviceWiringInstall();

}  // namespace k7q
