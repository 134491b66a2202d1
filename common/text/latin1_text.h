// Latin-1, the stand-in for the desktop's 8-bit code page, to and from UTF-8.
#pragma once

#include <string>

namespace k7q::host {

// Characters beyond Latin-1 become '?'; a byte that starts no valid sequence is taken as the
// Latin-1 character of that value.
std::string Latin1FromUtf8(const std::string& text);
std::string Utf8FromLatin1(const std::string& text);

}  // namespace k7q::host
