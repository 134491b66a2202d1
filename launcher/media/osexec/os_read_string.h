// The "k7qOSReadString" extension: asks the player for one line of text in a small modal
// dialog over the main window (the shared text-entry dialog of launcher/host).
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

// Read-string flags.
constexpr uint32_t kReadStringPassword = 1;
constexpr uint32_t kReadStringEmailHint = 2;
constexpr uint32_t kReadStringUrlHint = 4;

// The launcher's 1024-byte result buffer holding the accepted text, or null (cancelled, no
// dialog, or one already up).
const char* k7qOSReadStringAsk(const char* prompt, uint32_t flags);
const char* k7qOSReadStringPrompt(const char* prompt, const char* defaultText, uint32_t flags);

const void* const* OSReadStringTable(size_t* slots);

}  // namespace k7q
