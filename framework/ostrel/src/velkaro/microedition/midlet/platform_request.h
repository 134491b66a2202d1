// The composition root's one call that puts this platform behind the base's MIDlet requests
// and web views.
#pragma once

namespace qmt::velkaro {

// Hands the platform's requests and web view to the base (microedition::midlet::setPlatformOps).
void installPlatform();

}  // namespace qmt::velkaro
