// The "k7qImagePicker" extension: the player picks picture or video files in the host's file
// chooser; their "raw://" paths are kept in a result list with a media type guessed from the
// file extension, and the game is told through a callback.
#pragma once

#include "launcher/core/extensions/extensions.h"

namespace k7q {

BuiltinExtension ImagePickerExtension();

}  // namespace k7q
