// The "k7qClipboard" extension: plain text on the host's clipboard, read and written on the
// UI thread.
#pragma once

#include "launcher/core/extensions/extensions.h"

namespace k7q {

BuiltinExtension ClipboardExtension();

}  // namespace k7q
