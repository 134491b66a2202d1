// Text wrapping for splash texts and the language codes of the device properties.
#include "launcher/core/debug/debug.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// One wrapped line: where it starts after its leading blanks, how many characters it has, and
// where the search for the following line begins.
struct Line {
    const char* start;
    int length;
    const char* next;
};

// With width 10, "hello brave world" is first cut to "hello brav". The blank at index 5 gives back
// 5 characters, less than the limit 10 - 10 / 4 = 8, so the line is "hello" and the next begins at
// that blank, which is then skipped. The width must be positive, or a caller's loop would not
// advance.
Line NextLine(const char* p, int width) {
    while (IsSpaceOrTab(*p)) ++p;
    Line line{p, 0, p};
    while (p[line.length] && p[line.length] != '\n' && line.length < width) ++line.length;
    const char* after = p + line.length;
    // The line feed is consumed but not counted in the length, so an empty line still moves the
    // caller forward.
    if (*after == '\n') {
        line.next = after + 1;
        return line;
    }
    line.next = after;
    if (!*after || line.length < width) return line;
    // Cut by the width: move back to the last blank unless that gives back too much.
    int blank = line.length - 1;
    while (blank > 0 && !IsSpaceOrTab(p[blank])) --blank;
    int givenBack = line.length - blank;
    // A long word is split rather than leaving a short line: at width 10, "a bcdefghijk" would
    // give back 9, so all 10 characters stay.
    if (blank > 0 && givenBack < width - width / 4) {
        line.length = blank;
        line.next = p + blank;
    }
    return line;
}

struct LanguageCode {
    char code[3];
    int32_t value;
};

// Codes are lower case because they are compared exactly. "zh" is absent since its value depends
// on the region.
constexpr LanguageCode kLanguages[] = {
    {"en", 1},  {"fr", 2},  {"de", 3},  {"es", 4},  {"it", 5},  {"pt", 6},  {"nl", 7},  {"tr", 8},
    {"hr", 9},  {"cs", 10}, {"da", 11}, {"fi", 12}, {"hu", 13}, {"no", 14}, {"pl", 15}, {"ru", 16},
    {"sr", 17}, {"sk", 18}, {"sl", 19}, {"sv", 20}, {"uk", 21}, {"el", 22}, {"ja", 23}, {"zn", 25},
    {"ko", 26}, {"is", 27}, {"th", 29}, {"af", 30}, {"sq", 31}, {"am", 32}, {"ar", 33}, {"hy", 34},
    {"az", 35}, {"tl", 36}, {"be", 37}, {"bn", 38}, {"bg", 39}, {"my", 40}, {"ca", 41}, {"et", 42},
    {"gd", 44}, {"ka", 45}, {"gu", 46}, {"he", 47}, {"iw", 47}, {"hi", 48}, {"in", 49}, {"ga", 50},
    {"kn", 51}, {"kk", 52}, {"lo", 54}, {"lv", 55}, {"lt", 56}, {"mk", 57}, {"ms", 58}, {"ml", 59},
    {"mr", 60}, {"mo", 61}, {"mn", 62}, {"pa", 63}, {"ro", 64}, {"so", 66}, {"sw", 67}, {"tg", 68},
    {"ta", 69}, {"bo", 71}, {"tk", 73}, {"ur", 74}, {"uz", 75}, {"vi", 76}, {"cy", 77}, {"zu", 78},
};

}  // namespace

int TextWrapLineCount(const char* text, int width) {
    if (!text || width <= 0) return 0;
    int count = 0;
    for (const char* p = text; *p;) {
        Line line = NextLine(p, width);
        // An empty line ended by a line feed has next past start, so it is still counted.
        if (line.length == 0 && !*line.next && line.next == line.start) break;  // trailing blanks
        ++count;
        p = line.next;
    }
    return count;
}

bool TextWrapLine(const char* text, int lineNumber, char* buffer, size_t bufferSize, int width) {
    if (!text || !buffer || bufferSize == 0 || width <= 0) return false;
    const char* p = text;
    for (int i = 0; *p; ++i) {
        Line line = NextLine(p, width);
        if (i == lineNumber) {
            // A small buffer cuts the line, keeping one byte for the null; a size of 1 yields an
            // empty text.
            size_t n = static_cast<size_t>(line.length) < bufferSize - 1 ? line.length : bufferSize - 1;
            LibMemCopy(buffer, line.start, n);
            buffer[n] = '\0';
            return true;
        }
        p = line.next;
    }
    // No such line: the buffer is still left as a valid empty text.
    buffer[0] = '\0';
    return false;
}

int32_t LanguageCodeFromLocale(const char* locale) {
    // Two letters are needed; what follows them matters only for "zh", so "de" and "de_AT" both
    // give 3.
    if (!locale || !locale[0] || !locale[1]) return 0;
    char language[3] = {static_cast<char>(LibToLower(locale[0])), static_cast<char>(LibToLower(locale[1])), 0};
    if (LibStrCompare(language, "zh") == 0) {
        if (LibStrLength(locale) >= 5) {
            // The region starts after the two letters and one separator, whichever that is:
            // "zh_tw" gives 25, "zh_cn" and plain "zh" give 24.
            const char* region = locale + 3;
            if (LibStrNICompare(region, "tw", 2) == 0 || LibStrNICompare(region, "cht", 3) == 0 ||
                LibStrNICompare(region, "hant", 4) == 0)
                return 25;
        }
        return 24;
    }
    for (const auto& l : kLanguages)
        if (LibStrCompare(l.code, language) == 0) return l.value;
    return 0;
}

}  // namespace k7q
