// Address texts in both directions, and the byte-order swaps.
#include <cstdio>
#include <cstring>

#include "launcher/core/text/lib.h"
#include "launcher/host/net/host_resolver.h"
#include "launcher/media/sockets/sockets.h"

namespace k7q {
namespace {

// Converts addresses between their binary form and text, and swaps ports and addresses between
// host and network byte order. k7qInetToString builds on the numeric formatters below it, which
// leave the formatting and parsing to the host layer. Nothing is kept between calls: results go
// into the caller's buffer or record.
constexpr size_t kTextMost = 126;

// 0x1234 becomes 0x3412; the cast drops the bits that the shift pushes above 16.
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

}  // namespace

// The text lives in the record itself, so it is valid as long as the record and the next call on
// that record overwrites it.
const char* k7qInetToString(K7qInetAddress* address) {
    if (!address) return "";
    char* text = address->text;
    std::memset(text, 0, sizeof(address->text));
    if (address->nameFlag || address->kind == K7Q_INET_NAME) {
        // One byte longer than the field, so a name that fills the field completely is still
        // terminated.
        char name[sizeof(address->name) + 1] = {};
        std::memcpy(name, address->name, sizeof(address->name));
        if (address->abstractFlag) std::snprintf(text, sizeof(address->text), "@%.6s", name);
        else std::snprintf(text, sizeof(address->text), "%.127s", name);
        return text;
    }
    char numeric[46] = "";
    const char* format;
    if (address->kind & 2) {
        if (k7qInetNtop(K7Q_INET_IPV6, address->ipv6, numeric, sizeof(numeric)) != 0) numeric[0] = '\0';
        // The brackets keep the colons of an IPv6 address apart from the one before the port, as
        // in [::1]:80.
        format = "[%s]:%d";
    } else if (address->kind == K7Q_INET_IPV4) {
        if (!k7qInetNtoa(address->ipv4, numeric, 16)) numeric[0] = '\0';
        format = "%s:%d";
    } else {
        return text;
    }
    // The port is stored in network order: port 80 reads as 0x5000 and is swapped to 0x0050 for
    // printing. Port 0 is left out of the text.
    if (address->port) std::snprintf(text, kTextMost + 1, format, numeric, Swap16(address->port));
    else std::snprintf(text, kTextMost + 1, "%s", numeric);
    return text;
}

char* k7qInetNtoa(uint32_t address, char* buffer, int32_t size) {
    char text[16];
    if (!buffer || size <= 0) return nullptr;
    if (!host::NumericAddressFormat(false, reinterpret_cast<const uint8_t*>(&address), text, sizeof(text)))
        return nullptr;
    size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(size)) return nullptr;
    std::memcpy(buffer, text, n + 1);
    return buffer;
}

int k7qInetNtop(int32_t kind, const void* address, char* buffer, int32_t size) {
    if (!address || !buffer || size <= 0) return 1;
    return host::NumericAddressFormat((kind & 2) != 0, static_cast<const uint8_t*>(address), buffer,
                                      static_cast<size_t>(size))
               ? 0
               : 1;
}

// The result is written on failure as well and then holds 0xFFFFFFFF.
int k7qInetAton(uint32_t* result, const char* text) {
    uint32_t value = host::DottedIpv4Parse(text);
    if (result) *result = value;
    return value == 0xFFFFFFFFu ? 1 : 0;
}

int k7qInetPton(const char* text, void* address, int32_t* size) {
    int family = host::NumericAddressFamily(text);
    if (family == 0 || !address || !size) return 1;
    // The sizes are those of the OS socket addresses of each family.
    int32_t needed = family == 6 ? 28 : 16;
    // On entry size is the room available. With 16 an IPv4 text passes and an IPv6 text is refused
    // before anything is written.
    if (*size < needed) return 1;
    *size = needed;
    return host::NumericAddressParse(family == 6, text, static_cast<uint8_t*>(address)) ? 0 : 1;
}

uint32_t k7qInetHtonl(uint32_t value) { return __builtin_bswap32(value); }
uint32_t k7qInetNtohl(uint32_t value) { return __builtin_bswap32(value); }
uint16_t k7qInetHtons(uint16_t value) { return Swap16(value); }
uint16_t k7qInetNtohs(uint16_t value) { return Swap16(value); }

}  // namespace k7q
