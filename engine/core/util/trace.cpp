#include "engine/core/util/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/api.h"

namespace zu {

void trace(const char* format, ...) {
    // Before the module is bound (a library's own tests) there is nobody to tell.
    if (!g_api[kApi_k7qDebugTraceLine].function) return;
    // The launcher cuts a line to 511 bytes anyway.
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
    api::k7qDebugTraceLine(text);
}

}  // namespace zu
