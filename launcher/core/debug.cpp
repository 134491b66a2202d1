/*
 * Sends debug and error texts to standard error as flushed lines; an error is answered with 0
 * without asking anyone.
 */
#include "launcher/core/debug.h"

#include <cstdio>
#include <cstring>

#include "launcher/core/errors.h"
#include "launcher/core/lib.h"

namespace k7q {

void DebugOutputWrite(const char* text) {
    if (!text || InInternalCall()) return;
    char line[512];
    size_t n = LibStrLCopy(line, text, sizeof(line) - 1);
    // Keeps at most 510 characters, which leaves room for the line feed and the null.
    if (n > sizeof(line) - 2) n = sizeof(line) - 2;
    if (n == 0 || line[n - 1] != '\n') {
        line[n] = '\n';
        line[n + 1] = '\0';
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

int k7qDebugErrorShow(int type, const char* text) {
    DebugOutputWrite(text ? text : "Error");
    return 0;
}

}  // namespace k7q
