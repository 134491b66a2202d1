// The "k7qTest" extension: the launcher's own diagnostic table. It hands parts of the
// extension kit (callbacks, configuration, memory protection, OS-thread calls) to test code,
// runs a few self-tests, and keeps slots that only answer a constant.
#pragma once

#include "launcher/core/extensions/extensions.h"

namespace k7q {

constexpr int kTestSlotCount = 35;

BuiltinExtension TestExtension();

}  // namespace k7q
