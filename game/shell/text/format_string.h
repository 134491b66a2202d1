// printf-style formatting into a string that grows to fit the text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace wymr {

// The buffer sizes the formatting tried, in order (for callers that watch its growth).
struct FormatTries {
    std::vector<size_t> sizes;
};

// Starts at 100 bytes, doubles after a failed try and takes the answered length + 1 when the
// text was cut. A format the C library keeps refusing gives an empty text once the buffer
// passed kFormatStringLimit bytes.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatStringV(const char* format, va_list args, FormatTries* tries = nullptr);

inline constexpr size_t kFormatStringLimit = size_t(1) << 20;

}  // namespace wymr
