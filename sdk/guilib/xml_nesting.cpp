#include "sdk/guilib/xml_nesting.h"

#include <array>
#include <cctype>
#include <cstring>

namespace qmt::guilib {

namespace {

using Byte = unsigned char;

constexpr const char* kTooDeep = "elements nested too deeply";
constexpr const char* kSplitCharacter = "a multi-byte character runs into markup";
constexpr const char* kDeclarationByte = "a byte above 127 in a declaration";

// TinyXML's white space.
bool nestingIsSpace(Byte c) { return std::isspace(c) != 0; }

// The bytes at which a run of text, of a tag or of a quoted value has to be looked at: the
// end of the buffer (a zero byte), multi-byte leads, and the run's own markup. The scan
// steps over every other byte at once.
enum : uint8_t { kStopsText = 1, kStopsTag = 2, kStopsQuoted = 4 };
constexpr auto kNestingStops = [] {
    std::array<uint8_t, 256> t{};
    t[0] = kStopsText | kStopsTag | kStopsQuoted;
    for (int c = 0xC0; c < 256; ++c) t[size_t(c)] = kStopsText | kStopsQuoted;
    t['<'] |= kStopsText;
    t['>'] |= kStopsTag;
    t['"'] |= kStopsTag | kStopsQuoted;
    t['\''] |= kStopsTag | kStopsQuoted;
    return t;
}();

const Byte* skipTo(const Byte* p, uint8_t stops) {
    while (!(kNestingStops[*p] & stops)) ++p;
    return p;
}

bool nestingStartsWith(const Byte* p, const char* prefix, bool ignoreCase) {
    for (; *prefix; ++p, ++prefix) {
        if (!*p) return false;
        const Byte c = ignoreCase ? Byte(std::tolower(*p)) : *p;
        if (c != Byte(*prefix)) return false;
    }
    return true;
}

// In UTF-8 mode TinyXML copies a lead byte's whole sequence without looking at it; in byte
// mode it reads on. When the sequence would hold a "<" or a quote the two readings part.
// The lengths are a superset of TinyXML's table.
bool nestingLeadSwallowsMarkup(const Byte* p) {
    const int n = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
    for (int i = 1; i < n; ++i) {
        const Byte c = p[i];
        if (c == 0) return false;
        if (c == '<' || c == '"' || c == '\'') return true;
    }
    return false;
}

struct Scan {
    const Byte* begin;
    XmlNestingFault fault;

    // Null: TinyXML stops reading here, nothing further can nest.
    const Byte* stop() const { return nullptr; }
    const Byte* refuse(const Byte* at, const char* text) {
        fault = {text, size_t(at - begin)};
        return nullptr;
    }
    static const Byte* after(const Byte* p, const char* terminator) {
        const char* found = std::strstr(reinterpret_cast<const char*>(p), terminator);
        return found ? reinterpret_cast<const Byte*>(found) + std::strlen(terminator) : nullptr;
    }
    // A quoted run from its opening quote; the byte after the closing one.
    const Byte* quoted(const Byte* p) {
        const Byte quote = *p++;
        for (; (p = skipTo(p, kStopsQuoted)), *p && *p != quote; ++p)
            if (*p >= 0xC0 && nestingLeadSwallowsMarkup(p)) return refuse(p, kSplitCharacter);
        return *p ? p + 1 : stop();
    }
    // "<?xml" read as TinyXML reads a declaration: only the values of version, encoding and
    // standalone are quoted; anything else is read over to white space or ">". Bytes above
    // 127 outside those values are refused: UTF-8 mode skips some of them as white space.
    const Byte* declaration(const Byte* p) {
        p += 5;
        while (*p) {
            if (*p > 127) return refuse(p, kDeclarationByte);
            if (*p == '>') return p + 1;
            if (nestingIsSpace(*p)) {
                ++p;
            } else if (nestingStartsWith(p, "version", true) || nestingStartsWith(p, "encoding", true) ||
                       nestingStartsWith(p, "standalone", true)) {
                while (std::isalnum(*p) || *p == '_' || *p == '-' || *p == '.' || *p == ':') ++p;
                while (nestingIsSpace(*p)) ++p;
                if (*p > 127) return refuse(p, kDeclarationByte);
                if (*p != '=') return stop();
                ++p;
                while (nestingIsSpace(*p)) ++p;
                if (*p == '"' || *p == '\'') {
                    p = quoted(p);
                    if (!p) return nullptr;
                    continue;
                }
                for (; *p && !nestingIsSpace(*p) && *p != '/' && *p != '>'; ++p) {
                    if (*p > 127) return refuse(p, kDeclarationByte);
                    if (*p == '"' || *p == '\'') return stop();
                }
            } else {
                for (; *p && *p != '>' && !nestingIsSpace(*p); ++p)
                    if (*p > 127) return refuse(p, kDeclarationByte);
            }
        }
        return stop();
    }
};

}  // namespace

XmlNestingFault FindXmlNestingFault(const char* text, size_t size, int32_t maxDepth) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    const Byte* end = p + size;
    Scan scan{p, {}};
    int32_t depth = 0;
    while (p && p < end && *p) {
        if (*p != '<') {
            if (*p >= 0xC0 && nestingLeadSwallowsMarkup(p)) {
                scan.refuse(p, kSplitCharacter);
                break;
            }
            // Plain text runs to the next markup, lead byte or the zero byte after the text.
            p = skipTo(p + 1, kStopsText);
            continue;
        }
        // The three prefixes open with "<?" or "<!": the second byte rules out the others.
        if (p[1] == '?' && nestingStartsWith(p, "<?xml", true)) {
            p = scan.declaration(p);
        } else if (p[1] == '!' && nestingStartsWith(p, "<!--", false)) {
            p = Scan::after(p + 4, "-->");
        } else if (p[1] == '!' && nestingStartsWith(p, "<![CDATA[", false)) {
            p = Scan::after(p + 9, "]]>");
        } else if (p[1] == '/') {
            // Inside an element it ends that element or stops TinyXML; at the top it is an
            // unknown tag.
            if (depth > 0) --depth;
            p = Scan::after(p + 2, ">");
        } else if (p[1] == '!' || !(std::isalpha(p[1]) || p[1] == '_' || p[1] >= 127)) {
            p = Scan::after(p + 1, ">");
        } else {
            const Byte* tag = p++;
            while ((p = skipTo(p, kStopsTag)), *p && *p != '>') {
                p = scan.quoted(p);
                if (!p) break;
            }
            if (!p || !*p) break;
            const bool empty = p[-1] == '/';
            ++p;
            if (!empty && ++depth > maxDepth) {
                scan.refuse(tag, kTooDeep);
                break;
            }
        }
    }
    return scan.fault;
}

void XmlOffsetToRowColumn(const char* text, size_t offset, int32_t* row, int32_t* column) {
    int32_t r = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++r, lineStart = i + 1;
    *row = r;
    *column = int32_t(offset - lineStart) + 1;
}

}  // namespace qmt::guilib
