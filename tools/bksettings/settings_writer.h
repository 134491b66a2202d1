// Writer of the SDK's settings records for fixtures and sample data: each record a
// big-endian u16 byte count and the record text in modified UTF-8, plain or masked (the
// upper-case hex of those bytes XOR a key). Nothing is checked, so tests can write damaged
// records too. The text source is described in README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bksettings {

using Bytes = std::vector<uint8_t>;

// UTF-8 to modified UTF-8: U+0000 as two bytes, characters beyond U+FFFF as two 3-byte
// surrogates. Bytes that are not UTF-8 pass unchanged.
Bytes ModifiedUtf8(const std::string& utf8);
// The hex text of a masked record.
std::string MaskedText(const std::string& text, uint8_t key);
// The count and the bytes as given.
Bytes RawRecord(const Bytes& body);
Bytes Record(const std::string& text);
Bytes MaskedRecord(const std::string& text, uint8_t key);

// A text source to records; false with a message naming the line for a bad directive.
bool Compile(const std::string& source, Bytes* out, std::string* error);

}  // namespace bksettings
