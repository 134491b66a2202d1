#include "game/shell/text/format_string.h"

#include "engine/core/crt/crt.h"

namespace wymr {

std::string formatStringV(const char* format, va_list args, FormatTries* tries) {
    if (!format) return {};
    std::string text(100, '\0');
    for (;;) {
        if (tries) tries->sizes.push_back(text.size());
        // Every try reads the arguments from the start.
        va_list copy;
        va_copy(copy, args);
        const int n = zu::vsnprintf(text.data(), text.size(), format, copy);
        va_end(copy);
        if (n < 0) {
            // A refusal that a larger buffer does not cure would otherwise double forever.
            if (text.size() > kFormatStringLimit) return {};
            text.resize(text.size() * 2);
        } else if (size_t(n) >= text.size()) {
            text.resize(size_t(n) + 1);
        } else {
            text.resize(size_t(n));
            return text;
        }
    }
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args);
    va_end(args);
    return text;
}

}  // namespace wymr
