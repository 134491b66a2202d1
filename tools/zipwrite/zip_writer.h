// A small ZIP writer for test fixtures and the sample data: stored or deflated entries,
// optional data descriptors (with or without their signature) and an archive comment.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zipwrite {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    // Selects whether the checksum and sizes follow the packed data, and whether a signature
    // precedes them.
    enum { kNoDescriptor, kDescriptor, kDescriptorNoSignature } descriptor = kNoDescriptor;
};

class ZipWriter {
public:
    // Writes the entries one after another into out and collects their directory records in
    // central, which is appended behind them. Counts and name lengths are stored in 16 bits, sizes
    // and offsets in 32.
    static std::vector<uint8_t> write(const std::vector<ZipEntry>& entries, const std::string& comment = "") {
        std::vector<uint8_t> out, central;
        for (const ZipEntry& e : entries) {
            std::string packed = e.deflate ? deflateRaw(e.data) : e.data;
            // The checksum covers the unpacked data, also for deflated entries.
            uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                       static_cast<uInt>(e.data.size())));
            bool later = e.descriptor != ZipEntry::kNoDescriptor;
            // Flag 8 announces a data descriptor, and method 8 means deflate, 0 stored.
            uint16_t flags = later ? 8 : 0, method = e.deflate ? 8 : 0;
            // Taken before the local header is written, because the directory record has to point
            // at the header's first byte.
            uint32_t offset = static_cast<uint32_t>(out.size());
            u32(out, 0x04034b50);
            u16(out, 20), u16(out, flags), u16(out, method), u16(out, 0), u16(out, 0);
            // With a descriptor the local header holds zeros and the real values follow the data;
            // the directory record has the real values in both cases.
            u32(out, later ? 0 : crc), u32(out, later ? 0 : size(packed)), u32(out, later ? 0 : size(e.data));
            u16(out, static_cast<uint16_t>(e.name.size())), u16(out, 0);
            bytes(out, e.name);
            bytes(out, packed);
            if (later) {
                if (e.descriptor == ZipEntry::kDescriptor) u32(out, 0x08074b50);
                u32(out, crc), u32(out, size(packed)), u32(out, size(e.data));
            }
            u32(central, 0x02014b50);
            u16(central, 20), u16(central, 20), u16(central, flags), u16(central, method), u16(central, 0), u16(central, 0);
            u32(central, crc), u32(central, size(packed)), u32(central, size(e.data));
            u16(central, static_cast<uint16_t>(e.name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
            u32(central, 0), u32(central, offset);
            bytes(central, e.name);
        }
        // Has to be read before the directory is appended, since it marks where the directory
        // starts.
        uint32_t centralOffset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        u32(out, 0x06054b50);
        u16(out, 0), u16(out, 0);
        u16(out, static_cast<uint16_t>(entries.size())), u16(out, static_cast<uint16_t>(entries.size()));
        u32(out, static_cast<uint32_t>(central.size())), u32(out, centralOffset);
        u16(out, static_cast<uint16_t>(comment.size()));
        bytes(out, comment);
        return out;
    }

    static std::string deflateRaw(const std::string& data) {
        z_stream zs{};
        // The negative window size makes zlib write a raw deflate stream without its own header
        // and trailer, as ZIP entries need.
        deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // The buffer is at least as large as zlib's upper bound, so one call with Z_FINISH can
        // complete the stream.
        std::string out(deflateBound(&zs, data.size()) + 16, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        deflateEnd(&zs);
        return out;
    }

private:
    static uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }
    static void u16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(x & 0xFF), v.push_back(x >> 8); }
    // The low half goes first and u16 puts the low byte first, giving the little-endian order of
    // ZIP: 0x04034b50 is written as 50 4B 03 04.
    static void u32(std::vector<uint8_t>& v, uint32_t x) { u16(v, x & 0xFFFF), u16(v, static_cast<uint16_t>(x >> 16)); }
    static void bytes(std::vector<uint8_t>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
};

}  // namespace zipwrite
