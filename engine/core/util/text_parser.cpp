/*
 * Reads tokens, numbers and lists from a stack of files and memory texts. Everything draws on the
 * top source through ReadChar, which also counts lines and columns. The end of a source reads as 0
 * and does not pop it, so the caller must do that. ReadInt and the list readers pass through the
 * shared token buffer and overwrite its contents.
 */
#include "engine/core/util/text_parser.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace zu {

namespace {
bool IsSeparator(char c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; }
constexpr int kMaxItems = 128;
}  // namespace

void CZuTextParser::PushFile(int32_t file) { sources_.PushBack({file, nullptr, nullptr, 1, 0}); }
// The text is not copied and must stay alive until its source is popped.
void CZuTextParser::PushMemory(const char* text) { sources_.PushBack({0, text, text, 1, 0}); }
void CZuTextParser::PopSource() {
    if (sources_.Size()) sources_.SetSize(sources_.Size() - 1);
}
int32_t CZuTextParser::Line() const { return sources_.Size() ? sources_[sources_.Size() - 1].line : 0; }
int32_t CZuTextParser::Column() const { return sources_.Size() ? sources_[sources_.Size() - 1].column : 0; }

char CZuTextParser::ReadChar() {
    if (!sources_.Size()) return 0;
    Source& s = sources_[sources_.Size() - 1];
    char c = 0;
    if (s.file) {
        if (api::k7qFileRead(&c, 1, 1, s.file) != 1) c = 0;
    } else if (s.position) {
        c = *s.position;
        // The position stays on the terminator, so reading on keeps answering 0.
        if (c) ++s.position;
    }
    if (c == '\n') {
        ++s.line;
        s.column = 0;
    } else {
        ++s.column;
    }
    return c;
}

void CZuTextParser::ReadToken(char* buffer, size_t size, bool blocks) {
    size_t n = 0;
    auto store = [&](char c) {
        // Leaves room for the terminator. Characters that do not fit are dropped, but the token is
        // still consumed to its end.
        if (n + 1 < size) buffer[n++] = c;
    };
    char c = ReadChar();
    while (c && IsSeparator(c)) c = ReadChar();
    bool quoted = false, begun = false;
    int depth = 0;
    for (; c; c = ReadChar()) {
        if (c == '\\') {
            char next = ReadChar();
            if (!next) break;
            // An escaped quote or backslash loses its backslash; any other pair, such as \n, is
            // kept as two characters.
            if (next != '\\' && next != '"') store('\\');
            store(next);
            begun = true;
            continue;
        }
        if (c == '"' && depth == 0) {
            if (quoted) break;
            // Only a quote at the start of a token opens a quoted one; later in a plain token it
            // is stored like any other character.
            if (!begun) {
                quoted = true;
                begun = true;
                continue;
            }
        }
        if (quoted) {
            store(c);
            continue;
        }
        // Inside brackets separators and quotes are kept, so {1 {2} 3} comes back whole, brackets
        // included. Only the depth is counted, not which kind of bracket closes which.
        if (blocks && (c == '[' || c == '{')) {
            ++depth;
        } else if (blocks && (c == ']' || c == '}')) {
            store(c);
            if (depth <= 1) break;  // the bracket that closes the block, or a lone one
            --depth;
            continue;
        } else if (depth == 0 && IsSeparator(c) && begun) {
            break;
        }
        store(c);
        begun = true;
    }
    if (size) buffer[n] = 0;
}

void CZuTextParser::ReadString(char* buffer, size_t size) { ReadToken(buffer, size, false); }
void CZuTextParser::ReadBlock(char* buffer, size_t size) { ReadToken(buffer, size, true); }

bool CZuTextParser::ReadInt(int32_t* out) {
    ReadString(token, sizeof(token));
    int v;
    // On failure the output is untouched, though the token has been consumed.
    if (std::sscanf(token, "%d", &v) != 1) return false;
    *out = v;
    return true;
}

void CZuTextParser::PeekString(char* buffer, size_t size) {
    if (!sources_.Size()) {
        if (size) buffer[0] = 0;
        return;
    }
    Source& s = sources_[sources_.Size() - 1];
    // Remembers the place, reads normally, then returns there, by seeking in a file or by
    // resetting the pointer in memory.
    int64_t at = s.file ? api::k7qFileTell(s.file) : 0;
    const char* position = s.position;
    ReadString(buffer, size);
    Source& again = sources_[sources_.Size() - 1];
    if (again.file) {
        api::k7qFileSeek(again.file, at, 0);
    } else {
        again.position = position;
    }
}

void CZuTextParser::ReadList(char items[][40], int* count, int max) {
    ReadBlock(token, sizeof(token));
    const char* p = token;
    while (*p == 9 || *p == 10 || *p == 13 || *p == 32 || *p == '{') ++p;
    *count = 0;
    // A line break after the first item ends the list, so a block spread over lines yields its
    // first line of items only.
    while (*p && *p != '}' && *p != '\n' && *count < max) {
        size_t len = std::strcspn(p, " \t,}\n");
        if (len) {
            // Longer items are cut to 39 characters to leave room for the terminator; p still
            // moves past the whole item.
            size_t keep = len < 39 ? len : 39;
            std::memcpy(items[*count], p, keep);
            items[(*count)++][keep] = 0;
        }
        p += len;
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    }
}

// Items that are not numbers are skipped without a gap: {1 x 3} stores 1 and 3 and answers 2. The
// output needs room for up to kMaxItems values of the chosen width.
int CZuTextParser::ReadIntArray(void* out, ArrayKind kind) {
    static char items[kMaxItems][40];
    int count;
    ReadList(items, &count, kMaxItems);
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        // Quotes survive inside a block, so a leading one is stepped over before the number is
        // read.
        const char* text = items[i][0] == '"' ? items[i] + 1 : items[i];
        int32_t v;
        unsigned u;
        if (kind == kUInt32) {
            // Values above 2147483647 do not fit a signed read; the bits are stored unchanged.
            if (std::sscanf(text, "%u", &u) != 1) continue;
            v = int32_t(u);
        } else if (std::sscanf(text, "%d", &v) != 1) {
            continue;
        }
        // These comparisons rely on the kinds being declared in order of width. Signed and
        // unsigned share a store because narrowing keeps the low bits: 200 is written as the byte
        // 0xC8.
        if (kind <= kUInt8) {
            static_cast<int8_t*>(out)[stored] = int8_t(v);
        } else if (kind <= kUInt16) {
            static_cast<int16_t*>(out)[stored] = int16_t(v);
        } else {
            static_cast<int32_t*>(out)[stored] = v;
        }
        ++stored;
    }
    return stored;
}

int CZuTextParser::ReadFloatArray(float* out) {
    static char items[kMaxItems][40];
    int count;
    ReadList(items, &count, kMaxItems);
    // Unlike the integer version, an item that is no number becomes 0 and keeps its place: {1 x 3}
    // gives 1, 0, 3.
    for (int i = 0; i < count; ++i) out[i] = float(std::atof(items[i]));
    return count;
}

// Ignores case and expects a list ended by null; a null list finds nothing. The index is written
// only on a match.
bool CZuTextParser::FindTextInList(const char* text, const char* const* list, int32_t* index) {
    for (int32_t i = 0; list && list[i]; ++i)
        if (strcasecmp(text, list[i]) == 0) {
            *index = i;
            return true;
        }
    return false;
}

CZuManaged* CZuTextParser::ObjectAtLevel(int32_t n) const {
    // Level 0 is the top of the stack and negative levels lie below it: with three objects, -1
    // answers index 1. The signed 64-bit sum lets an empty stack or too deep a level show up as
    // negative, which answers null.
    int64_t at = int64_t(objects_.Size()) - 1 + n;
    return n <= 0 && at >= 0 ? objects_[uint32_t(at)] : nullptr;
}

}  // namespace zu
