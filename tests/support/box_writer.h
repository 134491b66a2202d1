// Builds ISO base media files box by box for probe fixtures: Box("moov", {Box("trak", ...)}).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace k7q::test {

using Bytes = std::vector<uint8_t>;

inline void PutBigEndian32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A box of the type around the payload; size overrides the size field (0 and 1 are special).
inline Bytes Box(const char* type, const Bytes& payload = {}, int64_t size = -1) {
    Bytes out;
    PutBigEndian32(out, size >= 0 ? static_cast<uint32_t>(size) : static_cast<uint32_t>(8 + payload.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
inline Bytes Box(const char* type, std::initializer_list<Bytes> children) { return Box(type, Join(children)); }

// "ftyp" with a major brand, minor version 0 and the compatible brands.
inline Bytes FileType(const char* major, std::initializer_list<const char*> brands) {
    Bytes payload(major, major + 4);
    PutBigEndian32(payload, 0);
    for (const char* b : brands) payload.insert(payload.end(), b, b + 4);
    return Box("ftyp", payload);
}

// A track whose "stsd" holds one sample entry of the type.
inline Bytes Track(const char* sampleEntry) {
    Bytes stsd = {0, 0, 0, 0, 0, 0, 0, 1};
    Bytes entry = Box(sampleEntry, Bytes(16, 0));
    stsd.insert(stsd.end(), entry.begin(), entry.end());
    return Box("trak", {Box("tkhd", Bytes(20, 0)),
                        Box("mdia", {Box("mdhd", Bytes(24, 0)),
                                     Box("minf", {Box("stbl", {Box("stsd", stsd)})})})});
}

}  // namespace k7q::test
