// The `ekv` syntax: sections, settings with quoted values and references, and conditional
// blocks by setting, device class, OS, architecture, device id and screen size.
#include <cstring>

#include "api/k7q_hash.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_identity.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

// These limits are narrower than the scan widths used below: reading up to 129 key and 889 value
// characters lets an overlong one be noticed and dropped, not cut short.
constexpr size_t kLineMax = 1023;
constexpr size_t kKeyMax = 127;
constexpr size_t kValueMax = 887;

// Section and condition are independent states that last from line to line: a section line inside
// an excluded block still takes effect, and a condition stays in force across section lines.
struct ParseContext {
    uint32_t sectionHash;  // 0: no valid section
    bool include;
    char osName[32];
    const char* deviceClass;
    const char* runtime;
    const char* architecture;
    int32_t deviceId;
    const char* label;
    int lineCount;
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

void TrimRight(char* text) {
    size_t n = LibStrLength(text);
    while (n > 0 && IsBlank(text[n - 1])) text[--n] = '\0';
}

void Upper(char* text) {
    for (; *text; ++text) *text = static_cast<char>(LibToUpper(static_cast<unsigned char>(*text)));
}

bool OnlyBlanks(const char* p) { return *SkipBlanks(p) == '\0'; }

// Both callbacks are null until ConfigSetDisplay is called; the two helpers below cover that case.
ConfigDisplay g_configDisplay{};

void ConfigDisplaySize(int* width, int* height) {
    *width = *height = 0;
    if (g_configDisplay.size) g_configDisplay.size(width, height);
}

int ConfigRoundUp(int side) {
    return g_configDisplay.surfaceRoundUp ? g_configDisplay.surfaceRoundUp(side) : side;
}

// The smallest class whose limit holds the pixel count, so kClasses must stay in ascending order.
// 320 x 240 = 76800 is still "QVGA"; 1920 x 1080 = 2073600 exceeds the last limit and gives null.
// Without a display the area is 0, which reads as "QCIF".
const char* ScreenAreaClass() {
    int w, h;
    ConfigDisplaySize(&w, &h);
    long long area = static_cast<long long>(w) * h;
    struct Step { long long limit; const char* name; };
    static constexpr Step kClasses[] = {{38720, "QCIF"}, {76800, "QVGA"}, {146432, "CIF"},
                                        {307200, "VGA"}, {786432, "SVGA"}, {1310720, "XGA"}};
    for (const auto& c : kClasses)
        if (area <= c.limit) return c.name;
    return nullptr;
}

bool OsCondition(const ParseContext& ctx, const char* value) {
    struct Form { const char* format; int op; };
    static constexpr Form kForms[] = {{"%32s == %d.%d", 0}, {"%32s >= %d.%d", 1}, {"%32s <= %d.%d", 2},
                                      {"%32s > %d.%d", 3},  {"%32s < %d.%d", 4}};
    // A form whose operator differs stops before the numbers and yields fewer than 3 fields, so at
    // most one form applies.
    for (const auto& form : kForms) {
        char name[33] = {};
        int major = 0, minor = 0;
        if (LibSscanf(value, form.format, name, &major, &minor) != 3) continue;
        if (LibStrICompare(name, ctx.osName) != 0) return false;
        // Each part fills 16 bits of the OS version; anything wider is a malformed version.
        if (major < 0 || major > 0xFFFF || minor < 0 || minor > 0xFFFF) return false;
        // Packs major and minor so that one comparison orders versions: 5.9 becomes 327689 and
        // 5.10 becomes 327690, so 5.10 counts as newer.
        int64_t wanted = (static_cast<int64_t>(major) << 16) + minor;
        int64_t have = kDeviceOsVersion;
        switch (form.op) {
            case 0: return have == wanted;
            case 1: return have >= wanted;
            case 2: return have <= wanted;
            case 3: return have > wanted;
            default: return have < wanted;
        }
    }
    // No version was given, so the OS name alone decides.
    return LibStrICompare(value, ctx.osName) == 0;
}

// Takes an OS name followed by either an inclusive range, "NAME 100 - 200", or a comma-separated
// list of numeric ids and quoted model names. The OS name must match in both.
bool IdCondition(const ParseContext& ctx, const char* value) {
    char name[33] = {};
    int lo = 0, hi = 0;
    if (LibSscanf(value, "%32s %d - %d", name, &lo, &hi) == 3)
        return LibStrICompare(name, ctx.osName) == 0 && lo <= ctx.deviceId && ctx.deviceId <= hi;
    // %n reports where the name ended, and the list is walked from there.
    int consumed = 0;
    if (LibSscanf(value, "%32s%n", name, &consumed) != 1) return false;
    if (LibStrICompare(name, ctx.osName) != 0) return false;
    const char* p = value + consumed;
    for (;;) {
        p = SkipBlanks(p);
        bool match;
        if (*p == '"') {
            const char* close = LibStrChr(p + 1, '"');
            if (!close) return false;
            size_t n = static_cast<size_t>(close - (p + 1));
            // The lengths must agree too, otherwise a quoted prefix of the model name would match.
            match = n == LibStrLength(kDeviceModelName) && LibStrNICompare(p + 1, kDeviceModelName, n) == 0;
            p = close + 1;
        } else {
            char* end;
            int32_t item = LibStrToL(p, &end, 10);
            if (end == p) return false;  // an item that does not parse ends the list
            match = item == ctx.deviceId;
            p = end;
        }
        if (match) return true;
        p = SkipBlanks(p);
        // Without a comma the list is over, and no item so far has matched.
        if (*p != ',') return false;
        ++p;
    }
}

// The return value tells whether the text has the form of a setting comparison; the verdict goes
// to *include. False lets ConditionLine try its "name = value" form.
bool CompareCondition(const char* text, bool* include) {
    char section[128] = {}, key[128] = {}, op[3] = {}, value[130] = {};
    // The key is bounded in both forms so that a long key cannot overrun it.
    if (LibSscanf(text, " [%127[^]]] %127[^ \t=] %2[=<>!] \"%129[^\"]", section, key, op, value) != 4 &&
        LibSscanf(text, " [%127[^]]] %127[^ \t=] %2[=<>!] %129[^ \t}]", section, key, op, value) != 4)
        return false;
    *include = false;
    char setting[kConfigValueBufferSize];
    InternalCallBegin();
    int missing = k7qConfigGetString(section, key, setting);
    InternalCallEnd();
    // A missing setting excludes the block whatever the operator, so "!=" does not hold for it
    // either.
    if (missing) return true;
    if (LibStrCompare(op, "==") == 0) {
        *include = LibStrICompare(setting, value) == 0;
    } else if (LibStrCompare(op, "!=") == 0) {
        *include = LibStrICompare(setting, value) != 0;
    } else {
        // Ordering compares integers, so "on" counts as 1. If either side is no integer, or the
        // operator is unknown such as "=<", the block stays excluded.
        int32_t a, b;
        if (!ConfigParseInt(setting, &a) || !ConfigParseInt(value, &b)) return true;
        if (LibStrCompare(op, "<") == 0) *include = a < b;
        else if (LibStrCompare(op, "<=") == 0) *include = a <= b;
        else if (LibStrCompare(op, ">") == 0) *include = a > b;
        else if (LibStrCompare(op, ">=") == 0) *include = a >= b;
    }
    return true;
}

void ConditionLine(ParseContext& ctx, const char* text) {
    // A closing brace turns inclusion back on. Blocks do not nest: there is one flag, and each
    // condition line overwrites it.
    if (*SkipBlanks(text) == '}') {
        ctx.include = true;
        return;
    }
    bool include = false;
    if (CompareCondition(text, &include)) {
        ctx.include = include;
        return;
    }
    char name[128] = {}, value[894] = {};
    if (LibSscanf(text, " %127[^= ] = %893[^}]", name, value) != 2) {
        // A condition that cannot be read excludes its block, as an unknown name does further
        // down.
        ctx.include = false;
        return;
    }
    TrimRight(name);
    Upper(name);
    Upper(value);
    // Tested before the name is looked at, so ANY holds even for a name that is not known.
    if (LibStrCompare(value, "ANY") == 0) {
        ctx.include = true;
        return;
    }
    if (LibStrCompare(name, "CLASS") == 0) ctx.include = LibStrICompare(value, ctx.deviceClass) == 0;
    else if (LibStrCompare(name, "ARCH") == 0) ctx.include = LibStrICompare(value, ctx.architecture) == 0;
    else if (LibStrCompare(name, "RUNTIME") == 0) ctx.include = LibStrICompare(value, ctx.runtime) == 0;
    else if (LibStrCompare(name, "OS") == 0) ctx.include = OsCondition(ctx, value);
    else if (LibStrCompare(name, "ID") == 0) ctx.include = IdCondition(ctx, value);
    else if (LibStrCompare(name, "SCREENSIZE") == 0 || LibStrCompare(name, "DISPAREAQ") == 0) {
        const char* cls = ScreenAreaClass();
        ctx.include = cls && LibStrCompare(value, cls) == 0;
    } else {
        ctx.include = false;
    }
}

// An empty or overlong name gives 0, and settings are then dropped until the next valid section
// line, so they do not land in the previous section.
void SectionLine(ParseContext& ctx, const char* text) {
    char name[130] = {};
    if (LibSscanf(text, "%129[^]]", name) == 1 && LibStrLength(name) <= kKeyMax)
        ctx.sectionHash = Djb2Folded(name);
    else
        ctx.sectionHash = 0;
}

// Works in place because the output is never longer than the input. Other backslashes are kept,
// and doubling one does not protect it: the second still forms an escape with a following n or t.
void Unescape(char* value) {
    char* out = value;
    for (const char* in = value; *in; ++in) {
        if (in[0] == '\\' && (in[1] == 'n' || in[1] == 't')) {
            *out++ = in[1] == 'n' ? '\n' : '\t';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// The reference forms: [section] name + addend, [section] name * factor [+ addend],
// addend + [section] name [* factor]. 1 resolved, 0 not this form, -1 drop the line.
int ReferenceLine(const char* line, char* key, char* value) {
    char section[128] = {}, name[890] = {};
    int32_t factor = 1, addend = 0;
    // %n does not count towards the scan's result, so -1 marks a position that was not reached.
    int n1 = -1, n2 = -1;
    int end = -1;
    if (LibSscanf(line, " %129[^= ] = [%127[^]]] %889[^+ \t] + %i%n", key, section, name, &addend, &n1) == 4) {
        end = n1;
    } else {
        int got = LibSscanf(line, " %129[^= ] = [%127[^]]] %889[^* \t] * %i%n + %i%n", key, section, name,
                            &factor, &n1, &addend, &n2);
        if (got >= 4) {
            // Five fields mean that the optional last part was read, so the position after it
            // counts; with four, the position before it does.
            end = got == 5 ? n2 : n1;
            if (got == 4) addend = 0;
        } else {
            factor = 1;
            addend = 0;
            got = LibSscanf(line, " %129[^= ] = %i + [%127[^]]] %889[^* \t]%n *%i%n", key, &addend, section, name,
                            &n1, &factor, &n2);
            if (got < 4) return 0;
            end = got == 5 ? n2 : n1;
            if (got == 4) factor = 1;
        }
    }
    // Leftover text makes the line invalid, so "[A] b * 3 x" is dropped and not stored as 3 times
    // b.
    if (end < 0 || !OnlyBlanks(line + end)) return -1;
    int32_t reference;
    // The referenced setting must already be stored: earlier lines and earlier sources can be
    // used, later ones cannot.
    if (k7qConfigGetInt(section, name, &reference) != 0) return -1;
    // With b = 7, "[A] b * 3 + 2" gives 23. Unsigned arithmetic wraps where signed overflow would
    // be undefined: 2147483647 + 1 is stored as -2147483648.
    uint32_t result = static_cast<uint32_t>(reference) * static_cast<uint32_t>(factor) + static_cast<uint32_t>(addend);
    LibSnprintf(value, kValueMax + 3, "%d", static_cast<int32_t>(result));
    return 1;
}

// The first "//" that starts a comment: one right after a colon belongs to a drive
// ("ram://shaders"), so a comment after such a value needs a blank before it.
char* CommentSlashes(char* text) {
    // Comparing with text first keeps at[-1] from reading before the buffer.
    for (char* at = const_cast<char*>(LibStrStr(text, "//")); at; at = const_cast<char*>(LibStrStr(at + 2, "//")))
        if (at == text || at[-1] != ':') return at;
    return nullptr;
}

// Tries a quoted value, an empty quoted value, a reference and finally plain text, in that order.
// Quoted values are taken before comments are cut, so "#" and "//" inside quotes survive.
void SettingLine(ParseContext& ctx, const char* line) {
    char key[130] = {}, value[890] = {};
    int consumed = 0;
    bool parsed = LibSscanf(line, " %129[^= ] = \"%889[^\"]%n", key, value, &consumed) == 2;
    if (!parsed) {
        // An empty quoted value is an empty text, not the two quote characters.
        char probe[130] = {};
        int at = -1;
        if (LibSscanf(line, " %129[^= ] = \"%n", probe, &at) == 1 && at > 0 && line[at] == '"') {
            LibStrLCopy(key, probe, sizeof(key));
            value[0] = '\0';
            parsed = true;
        }
    }
    if (!parsed) {
        char cut[kLineMax + 1];
        LibStrLCopy(cut, line, sizeof(cut));
        if (char* hash = const_cast<char*>(LibStrChr(cut, '#'))) *hash = '\0';
        if (char* slashes = CommentSlashes(cut)) *slashes = '\0';
        if (!cut[0]) return;
        int reference = ReferenceLine(cut, key, value);
        if (reference < 0) return;
        if (reference == 0) {
            // The failed reference scans may have left parts in both buffers. Zeroing also
            // supplies the terminator, which %889c does not write.
            std::memset(key, 0, sizeof(key));
            std::memset(value, 0, sizeof(value));
            if (LibSscanf(cut, " %129[^= ] = %889c", key, value) != 2) return;
        }
    }
    if (LibStrLength(key) > kKeyMax || LibStrLength(value) > kValueMax) return;
    TrimRight(key);
    TrimRight(value);
    // Unescaping comes after trimming, so a trailing \n written as an escape is kept while real
    // blanks at the end are removed.
    Unescape(value);
    // Only now: a reference in an excluded block or before a section is still read, and its
    // reading records its errors.
    if (!ctx.include || ctx.sectionHash == 0) return;
    // Later settings replace earlier ones, so within the load order the appended text has the last
    // word.
    ConfigSetHash(Djb2FoldedContinue(ctx.sectionHash, key), value, true);
}

// Section and condition lines are handled even in an excluded block; otherwise its closing brace
// would go unseen.
void ParseLine(ParseContext& ctx, const char* line) {
    const char* p = SkipBlanks(line);
    if (!*p) return;
    if ((p[0] == '/' && p[1] == '/') || p[0] == '#') return;
    if (p[0] == '[') return SectionLine(ctx, p + 1);
    if (p[0] == '{') return ConditionLine(ctx, p + 1);
    SettingLine(ctx, p);
}

// Stores the area twice, from rounded and from plain sides: if 1920 x 1080 rounds up to 1920 x
// 1088, SCREENSIZE is 2088960 and SCREENSIZE_NQ 2073600. Hashing folds case, so the getters find
// these under "k7q".
void StoreScreenSettings() {
    int w, h;
    ConfigDisplaySize(&w, &h);
    char text[32];
    LibSnprintf(text, sizeof(text), "%d", ConfigRoundUp(w) * ConfigRoundUp(h));
    ConfigSet("K7Q", "SCREENSIZE", text, true);
    ConfigSet("K7Q", "DispAreaQ", text, true);
    LibSnprintf(text, sizeof(text), "%d", w * h);
    ConfigSet("K7Q", "SCREENSIZE_NQ", text, true);
    ConfigSet("K7Q", "DispArea", text, true);
}

struct TextReader {
    const char* text;
    size_t length;
    size_t pos;
};

size_t ReadText(void* context, char* buffer, size_t size) {
    auto* r = static_cast<TextReader*>(context);
    // pos stops at length, so the next call returns 0 and ends the load loop.
    size_t n = r->length - r->pos < size ? r->length - r->pos : size;
    LibMemCopy(buffer, r->text + r->pos, n);
    r->pos += n;
    return n;
}

}  // namespace

void ConfigSetDisplay(const ConfigDisplay& display) { g_configDisplay = display; }

void ConfigLoadSource(ConfigReadFn read, void* context, const char* label) {
    // Comes first so that conditions and references in the source can read the screen settings. It
    // runs for each source and overwrites values an earlier one gave them.
    StoreScreenSettings();
    // A fresh context for each source: neither an open section nor an unclosed condition carries
    // over into the next.
    ParseContext ctx{};
    ctx.include = true;
    LibStrLCopy(ctx.osName, kDeviceOsName, sizeof(ctx.osName));
    ctx.deviceClass = kDeviceClassName;
    ctx.runtime = kDeviceRuntimeName;
    ctx.architecture = ArchitectureFamily(kDeviceArchitecture);
    ctx.deviceId = kDeviceIdValue;
    ctx.label = label;

    char chunk[4096];
    char line[kLineMax + 1];
    // Kept outside the read loop, so a line that spans two chunks is joined.
    size_t lineLength = 0;
    for (;;) {
        size_t got = read(context, chunk, sizeof(chunk));
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i) {
            char c = chunk[i];
            if (c == '\r') continue;
            // An overlong line is split, not dropped: 1500 characters are parsed as a line of 1023
            // and another of 477. The character that did not fit starts the second one.
            if (c == '\n' || lineLength == kLineMax) {
                line[lineLength] = '\0';
                ++ctx.lineCount;
                ParseLine(ctx, line);
                lineLength = 0;
                if (c == '\n') continue;
            }
            line[lineLength++] = c;
        }
    }
    // The last line may lack a newline and would otherwise be lost.
    if (lineLength > 0) {
        line[lineLength] = '\0';
        ++ctx.lineCount;
        ParseLine(ctx, line);
    }
}

void ConfigParseText(const char* text, size_t length, const char* label) {
    TextReader reader{text, length, 0};
    ConfigLoadSource(ReadText, &reader, label);
}

}  // namespace k7q
