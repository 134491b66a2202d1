// The text form of a font group: the group, then its TrueType files and fonts.
#include <map>
#include <string>

#include "tools/fontwrite/font_writer.h"

namespace fontwrite {

namespace {

using groupbin::Number;

// Reads a list such as "32-126,0xA0-0xFF" into the pairs {32, 126} and {160, 255}; a single number
// is a range of one. One bad part fails the whole list, and out may then hold the parts before it.
bool Ranges(const std::string& text, std::vector<CharRange>* out) {
    out->clear();
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The search starts at the second character, so a leading minus stays with the number and
        // is refused below as negative.
        size_t dash = part.find('-', 1);
        long long a = 0, b = 0;
        if (!Number(part.substr(0, dash), &a)) return false;
        b = a;
        if (dash != std::string::npos && !Number(part.substr(dash + 1), &b)) return false;
        if (a < 0 || b < a || b > 0x10FFFF) return false;
        out->push_back({uint32_t(a), uint32_t(b)});
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out->empty();
}

// Runs one statement at a time on the caller's group, which must outlive it, and answers with an
// empty string or an error message. Resources are encoded as soon as their statement is read, so
// what they depend on has to come earlier: the version, the faces folder, and the ttfile that a
// ttfont names.
class Parser {
public:
    explicit Parser(groupbin::Group* group) : g_(*group) {}

    // Needs at least one token, as the first is read unchecked.
    std::string Statement(const std::vector<std::string>& t) {
        const std::string& op = t[0];
        if (op == "version") {
            if (t.size() != 2 || !groupbin::Version(t[1], &g_.version)) return "version wants major.minor.revision";
            return "";
        }
        if (op == "group") {
            if (t.size() < 2) return "group wants a name";
            g_.name = t[1];
            for (size_t i = 2; i + 1 < t.size(); i += 2) {
                long long n;
                if (t[i] != "flags" || !Number(t[i + 1], &n)) return "group takes flags N";
                g_.flags = uint32_t(n);
            }
            return "";
        }
        // Only version and group are handled above this check, so a version may stand before the
        // group and everything else must follow it.
        if (g_.name.empty()) return "the group comes first";
        if (op == "faces") {
            if (t.size() != 2) return "faces wants a folder";
            faces_ = t[1];
            return "";
        }
        if (op == "ttfile") return TrueTypeFileStatement(t);
        if (op == "ttfont") return TrueTypeFontStatement(t);
        if (op == "font") return FontStatement(t);
        return "unknown statement " + op;
    }

private:
    // Puts the faces folder in front of a relative path. Absolute paths, and all paths while no
    // folder is set, stay as they are.
    std::string Path(const std::string& p) const {
        if (p.empty() || p[0] == '/' || faces_.empty()) return p;
        return faces_ + "/" + p;
    }

    // Keeps one list for each class, in the order of first use, so ttfont and font statements
    // share the CZuGxFont list in source order.
    void Add(const char* className, const std::string& name, Bytes data) {
        for (groupbin::List& l : g_.lists)
            if (l.className == className) {
                l.resources.push_back({className, name, std::move(data)});
                return;
            }
        g_.lists.push_back({className, {{className, name, std::move(data)}}});
    }

    // Options of the form KEY VALUE (or KEY alone for the switches) after the fixed tokens.
    template <typename Apply>
    std::string Options(const std::vector<std::string>& t, size_t from, const char* const* switches, Apply apply) {
        // The switches array must end with a null pointer. A switch moves on by one token and any
        // other key by two, and the first message from apply ends the loop.
        for (size_t i = from; i < t.size();) {
            bool isSwitch = false;
            for (const char* const* s = switches; *s; ++s) isSwitch = isSwitch || t[i] == *s;
            if (isSwitch) {
                std::string e = apply(t[i], "");
                if (!e.empty()) return e;
                ++i;
                continue;
            }
            if (i + 1 >= t.size()) return t[i] + " wants a value";
            std::string e = apply(t[i], t[i + 1]);
            if (!e.empty()) return e;
            i += 2;
        }
        return "";
    }

    // The number may already be in out when the range check fails, so a caller must look at the
    // message before using it. Set does that.
    static std::string Int(const std::string& key, const std::string& value, long long lo, long long hi, long long* out) {
        if (!Number(value, out) || *out < lo || *out > hi) return key + " out of range";
        return "";
    }

    std::string TrueTypeFileStatement(const std::vector<std::string>& t) {
        if (t.size() < 3 || t.size() > 4 || (t.size() == 4 && t[3] != "embed")) return "ttfile NAME PATH [embed]";
        // An embedded file gets the path to read from, while one that is not embedded keeps the
        // name as written in the source.
        TrueTypeFile f{t[1], t.size() == 4 ? Path(t[2]) : t[2], t.size() == 4};
        // The readable path is kept in both cases, because a later ttfont needs the face itself
        // for its descent. Giving a name again replaces its path.
        files_[f.name] = Path(t[2]);
        Bytes data;
        std::string error;
        if (!TrueTypeFileBytes(f, &data, &error)) return error;
        Add("CZuGxFontTTFont", f.name, std::move(data));
        return "";
    }

    std::string TrueTypeFontStatement(const std::vector<std::string>& t) {
        if (t.size() < 3) return "ttfont NAME FILE [points N] ...";
        TrueTypeFont f;
        f.name = t[1];
        f.file = t[2];
        auto it = files_.find(f.file);
        if (it == files_.end()) return "no ttfile " + f.file + " before it";
        // With no switches, every ttfont key has to be followed by a value.
        static const char* const kNone[] = {nullptr};
        std::string e = Options(t, 3, kNone, [&](const std::string& k, const std::string& v) -> std::string {
            std::string answer;
            if (SizeKey(k, v, &f.points, &f.cacheCells, &f.charSpacing, &f.lineSpacing, &answer)) return answer;
            return "unknown ttfont key " + k;
        });
        if (!e.empty()) return e;
        // The descent depends on the point size, so this waits until the options are read, and it
        // comes before the encoding that takes f.
        if (!FaceDescent(it->second, f.points, &f.descent, &e)) return e;
        Bytes data;
        if (!TrueTypeFontBytes(f, g_.version, &data, &e)) return e;
        Add("CZuGxFont", f.name, std::move(data));
        return "";
    }

    std::string FontStatement(const std::vector<std::string>& t) {
        if (t.size() < 3) return "font NAME FACE [points N] ...";
        BitmapFont f;
        f.name = t[1];
        f.face = Path(t[2]);
        // These must match the keys that the lambda handles without a value; one left out here
        // would take the next token as its value.
        static const char* const kSwitches[] = {"store", "onebit", "keep", "nokerning", nullptr};
        std::string e = Options(t, 3, kSwitches, [&](const std::string& k, const std::string& v) -> std::string {
            long long n = 0;
            // The comma sets the field and then returns the empty string that means success.
            if (k == "store") return f.store = true, "";
            if (k == "onebit") return f.oneBit = true, "";
            if (k == "keep") return f.keep = true, "";
            if (k == "nokerning") return f.kerning = false, "";
            std::string answer;
            if (SizeKey(k, v, &f.points, &f.cacheCells, &f.charSpacing, &f.lineSpacing, &answer)) return answer;
            if (k == "page") return Set(Int(k, v, 1, 4096, &n), &f.pageSize, &n);
            if (k == "default") return Set(Int(k, v, 0, 0x10FFFF, &n), &f.defaultChar, &n);
            if (k == "chars") return Ranges(v, &f.chars) ? "" : "chars wants ranges such as 32-126,0xA0-0xFF";
            if (k == "map") {
                if (v == "paged") return f.map = MapKind::Paged, "";
                if (v == "range") return f.map = MapKind::Range, "";
                if (v == "linear") return f.map = MapKind::Linear, "";
                return "map is paged, range or linear";
            }
            return "unknown font key " + k;
        });
        if (!e.empty()) return e;
        Bytes data;
        if (!BitmapFontBytes(f, g_.version, &data, &e)) return e;
        Add("CZuGxFont", f.name, std::move(data));
        return "";
    }

    // The keys both kinds of font take; false for another key.
    static bool SizeKey(const std::string& k, const std::string& v, int32_t* points, int32_t* cells, int8_t* spacing,
                        int32_t* lineSpacing, std::string* answer) {
        // A known key returns true even when its value is refused; the message is then in answer.
        // So the caller reports the bad value, not an unknown key.
        long long n = 0;
        if (k == "points") *answer = Set(Int(k, v, 1, 1000, &n), points, &n);
        else if (k == "cells") *answer = Set(Int(k, v, -2, 0xFFFF, &n), cells, &n);
        else if (k == "spacing") *answer = Set(Int(k, v, -64, 63, &n), spacing, &n);
        else if (k == "linespacing") *answer = Set(Int(k, v, -0x40000000, 0x3FFFFFFF, &n), lineSpacing, &n);
        else return false;
        return true;
    }

    // value is read after the check that filled it has run.
    template <typename T>
    static std::string Set(const std::string& error, T* field, const long long* value) {
        // On an error the field keeps its default. The cast relies on the range given to Int:
        // spacing from -64 to 63 fits its int8_t.
        if (error.empty()) *field = T(*value);
        return error;
    }

    groupbin::Group& g_;
    std::string faces_;
    std::map<std::string, std::string> files_;  // TrueType file names and the paths to read
};

}  // namespace

bool ParseFontText(std::string_view text, groupbin::Group* out, std::string* error) {
    *out = groupbin::Group{};
    // Statements write straight into out, which was emptied above, so after a failure it can hold
    // the resources read before the bad line.
    Parser parser(out);
    // The second callback is for a text that never names a group, such as an empty one, where no
    // statement runs that could complain.
    return groupbin::ParseLines(
        text, error, [&](const std::vector<std::string>& t) { return parser.Statement(t); },
        [&]() -> std::string { return out->name.empty() ? "no group statement" : ""; });
}

}  // namespace fontwrite
