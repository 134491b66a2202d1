// Host-name resolution and the numeric address texts over getaddrinfo, getnameinfo and the
// inet text conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/host/net/host_sockets.h"

namespace k7q::host {

enum class LookupFamily { kAny, kIpv4, kIpv6 };

// The IPv4 and IPv6 addresses of name in the OS's order, at most most of them (port 0),
// in out; false when the name does not resolve. numericOnly asks no name service.
bool ResolveHostName(const char* name, LookupFamily family, bool numericOnly, int most, std::vector<NetAddress>* out);
// The name registered for an address; false when there is none.
bool ReverseLookup(const NetAddress& address, char* name, size_t size);

// 4 or 6 when text is a numeric address of that family, else 0.
int NumericAddressFamily(const char* text);
// The 4 or 16 bytes of a numeric text; false (nothing written) when it is not one.
bool NumericAddressParse(bool ipv6, const char* text, uint8_t* bytes);
// The OS's text of an address; false when it does not fit in size characters.
bool NumericAddressFormat(bool ipv6, const uint8_t* bytes, char* out, size_t size);
// The dotted form's value in network order, all bits set when text is no address (as the
// classic parser answers: "1.2.3" and hexadecimal parts are taken).
uint32_t DottedIpv4Parse(const char* text);

}  // namespace k7q::host
