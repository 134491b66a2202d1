// ASCII class tests of one UTF-16 unit, for the SDK's text validator and the player-service
// link sequence. Letters and digits of other scripts (accented letters, full-width digits)
// are outside: one unsigned 16-bit comparison against the range's size.
#pragma once

#include <cstdint>

namespace com::brightkeel::sdk::socialnetwork {

constexpr bool isAsciiDigit(char16_t c) { return static_cast<uint16_t>(c - u'0') < 10; }
constexpr bool isAsciiUpper(char16_t c) { return static_cast<uint16_t>(c - u'A') < 26; }
constexpr bool isAsciiLower(char16_t c) { return static_cast<uint16_t>(c - u'a') < 26; }

}  // namespace com::brightkeel::sdk::socialnetwork
