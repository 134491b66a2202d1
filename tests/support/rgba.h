// A pixel read back from GL: red, green, blue, alpha bytes, printable in test messages.
#pragma once

#include <cstdint>
#include <ostream>

namespace k7q::test {

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgba& c) {
    return o << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

}  // namespace k7q::test
