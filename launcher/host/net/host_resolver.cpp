/*
 * Turns names into addresses and back through the OS resolver, and converts single addresses
 * between text and bytes. The lookups may wait for a name service, while the numeric functions
 * work on the text alone. No state is kept between calls. The numeric functions differ in
 * strictness: "1.2.3" is IPv4 to NumericAddressFamily and DottedIpv4Parse, but NumericAddressParse
 * refuses it.
 */
#include "launcher/host/net/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace k7q::host {

bool ResolveHostName(const char* name, LookupFamily family, bool numericOnly, int most, std::vector<NetAddress>* out) {
    out->clear();
    addrinfo hints{};
    hints.ai_family = family == LookupFamily::kIpv6 ? AF_INET6 : family == LookupFamily::kIpv4 ? AF_INET : AF_UNSPEC;
    // Without a socket type the resolver lists an address once per type, which would fill out with
    // duplicates.
    hints.ai_socktype = SOCK_STREAM;
    if (numericOnly) hints.ai_flags |= AI_NUMERICHOST;
    addrinfo* results = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &results) != 0) return false;
    // Skipped entries do not count towards most. With most at 0 a name that resolves still answers
    // true, with an empty list.
    for (addrinfo* r = results; r && static_cast<int>(out->size()) < most; r = r->ai_next) {
        NetAddress a{};
        if (r->ai_family == AF_INET6 && r->ai_addrlen >= sizeof(sockaddr_in6)) {
            a.family = 6;
            std::memcpy(a.bytes, &reinterpret_cast<const sockaddr_in6*>(r->ai_addr)->sin6_addr, 16);
        } else if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
            a.family = 4;
            std::memcpy(a.bytes, &reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr, 4);
        } else {
            continue;
        }
        out->push_back(a);
    }
    ::freeaddrinfo(results);
    return true;
}

bool ReverseLookup(const NetAddress& address, char* name, size_t size) {
    sockaddr_storage os{};
    socklen_t n;
    // Any family other than 6 is treated as IPv4.
    if (address.family == 6) {
        auto* s = reinterpret_cast<sockaddr_in6*>(&os);
        s->sin6_family = AF_INET6;
        std::memcpy(&s->sin6_addr, address.bytes, 16);
        n = sizeof(sockaddr_in6);
    } else {
        auto* s = reinterpret_cast<sockaddr_in*>(&os);
        s->sin_family = AF_INET;
        std::memcpy(&s->sin_addr, address.bytes, 4);
        n = sizeof(sockaddr_in);
    }
    // NI_NAMEREQD makes an unregistered address fail; otherwise its numeric text would come back
    // as the name.
    return ::getnameinfo(reinterpret_cast<sockaddr*>(&os), n, name, static_cast<socklen_t>(size), nullptr, 0,
                         NI_NAMEREQD) == 0;
}

int NumericAddressFamily(const char* text) {
    if (!text) return 0;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* results = nullptr;
    if (::getaddrinfo(text, nullptr, &hints, &results) != 0) return 0;
    int family = results->ai_family == AF_INET6 ? 6 : results->ai_family == AF_INET ? 4 : 0;
    ::freeaddrinfo(results);
    return family;
}

bool NumericAddressParse(bool ipv6, const char* text, uint8_t* bytes) {
    if (!text) return false;
    // At most 65 characters are copied, so the last byte stays zero and ends the text. Longer
    // input is cut, yet remains too long for any form inet_pton takes.
    char bounded[66] = {};
    std::strncpy(bounded, text, 65);
    // Parsed aside, so that bytes is untouched on failure.
    uint8_t parsed[16];
    if (::inet_pton(ipv6 ? AF_INET6 : AF_INET, bounded, parsed) != 1) return false;
    std::memcpy(bytes, parsed, ipv6 ? 16 : 4);
    return true;
}

bool NumericAddressFormat(bool ipv6, const uint8_t* bytes, char* out, size_t size) {
    if (!out || size == 0) return false;
    char text[INET6_ADDRSTRLEN];
    if (!::inet_ntop(ipv6 ? AF_INET6 : AF_INET, bytes, text, sizeof(text))) return false;
    size_t n = std::strlen(text);
    if (n >= size) return false;
    std::memcpy(out, text, n + 1);
    return true;
}

uint32_t DottedIpv4Parse(const char* text) { return text ? ::inet_addr(text) : INADDR_NONE; }

}  // namespace k7q::host
