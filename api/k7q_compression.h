// The k7qCompression family: algorithm numbers and the read-callback contract shared by the
// launcher and the modules that feed a decompression stream.
#pragma once

#include <cstdint>

enum K7qCompressionAlgorithm : int32_t {
    K7Q_COMPRESSION_DETECT = 0,
    K7Q_COMPRESSION_STORED = 1,  // bytes copied as they are
    K7Q_COMPRESSION_ZLIB = 2,    // RFC 1950 stream
    K7Q_COMPRESSION_GZIP = 3,    // RFC 1952 member
    K7Q_COMPRESSION_LZMA = 4,    // 13-byte header, then the LZMA stream
    K7Q_COMPRESSION_ALGORITHM_COUNT = 5,
};

// What a read callback is asked for: place up to `length` bytes at `buffer`.
struct K7qCompressionReadRequest {
    void* buffer;
    int32_t length;
};

// Returns the bytes placed; fewer than asked (or a negative count) ends the input.
using K7qCompressionReadFn = int32_t (*)(K7qCompressionReadRequest* request, void* userData);

// Decompression handles are 1 to 4; 0 is never a handle.
constexpr int32_t K7Q_COMPRESSION_HANDLE_COUNT = 4;

// The secure-storage record holds 1 to 65535 data bytes.
constexpr uint32_t K7Q_SECURESTORAGE_MAX_SIZE = 65535;
