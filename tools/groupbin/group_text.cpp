// The text form of a group: one statement a line, "#" starts a comment.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tools/groupbin/atlas.h"
#include "tools/groupbin/group_writer.h"
#include "tools/groupbin/gx_records.h"
#include "tools/groupbin/technique_record.h"

namespace groupbin {

// Splits on spaces, tabs and carriage returns, so CRLF text parses like LF text. A "#" starts a
// comment only where a token would begin: a#b stays one token. Quotes toggle inside a token and
// are dropped, so x"a b"y gives "xa by", and "" gives an empty token.
std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string token;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            // A backslash takes the next character literally, inside or outside quotes, which is
            // how a quote, a space or a leading "#" gets into a token. As the last character of a
            // line it is kept as itself.
            if (c == '\\' && i + 1 < line.size()) {
                token += line[++i];
                continue;
            }
            if (!quoted && (c == ' ' || c == '\t' || c == '\r')) break;
            token += c;
        }
        out.push_back(token);
    }
    return out;
}

// Base 0 lets strtoll choose by prefix: 16 and 0x10 are the same number, while 010 is octal and
// gives 8. The whole text must be consumed, so "12x" is refused. The value is stored even when the
// answer is false.
bool Number(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtoll(text.c_str(), &end, 0);
    return end && *end == 0;
}

// Packs one byte per part, so versions compare as plain integers: 3.4.8 becomes 0x30408, which is
// above 3.4.2 at 0x30402. Parts over 255 are refused because they would spill into the next byte.
bool Version(const std::string& text, uint32_t* out) {
    unsigned a, b, c;
    if (std::sscanf(text.c_str(), "%u.%u.%u", &a, &b, &c) != 3 || a > 255 || b > 255 || c > 255) return false;
    *out = a << 16 | b << 8 | c;
    return true;
}

namespace {

// Appends to out rather than replacing it, so several calls can build one run of bytes. Empty text
// succeeds and adds nothing; an odd number of digits is refused before any byte is added.
bool Hex(const std::string& text, Bytes* out) {
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string pair = text.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        if (!end || *end) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

// kind:value fields of a resource's data.
bool Field(const std::string& token, Bytes* out) {
    // Splitting at the first colon keeps later ones in the value: str:a:b stores "a:b" and its
    // closing zero. Bytes are appended, so the order of the fields on the line is the layout of
    // the data.
    size_t colon = token.find(':');
    if (colon == std::string::npos) return false;
    std::string kind = token.substr(0, colon), value = token.substr(colon + 1);
    long long n = 0;
    if (kind == "str") {
        PutString(*out, value);
    } else if (kind == "hash") {
        PutU32(*out, Hash(value));
    } else if (kind == "hex") {
        return Hex(value, out);
    } else if (kind == "f32") {
        char* end = nullptr;
        float f = std::strtof(value.c_str(), &end);
        if (!end || *end) return false;
        PutF32(*out, f);
    } else if (!Number(value, &n)) {
        return false;
    } else if (kind == "u8") {
        PutU8(*out, uint8_t(n));
    } else if (kind == "u16") {
        PutU16(*out, uint16_t(n));
    } else if (kind == "u32" || kind == "i32") {
        PutU32(*out, uint32_t(n));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Drives a line-based format: statement gets the tokens of each line that has some, and finish
// runs once after the last line if no statement failed. Both answer an error text, and the first
// one that isn't empty stops the parse and goes to error with the line number.
bool ParseLines(std::string_view text, std::string* error,
                const std::function<std::string(const std::vector<std::string>&)>& statement,
                const std::function<std::string()>& finish) {
    int lineNo = 0;
    size_t start = 0;
    std::string why;
    // The test is <= so that text without a closing newline, or no text at all, still goes through
    // the loop. Text ending in a newline yields one more empty line, which is counted but never
    // reaches statement.
    while (why.empty() && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::vector<std::string> t = Tokens(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (!t.empty()) why = statement(t);
    }
    if (why.empty()) why = finish();
    if (why.empty()) return true;
    // When finish fails, lineNo is the number of the last line read.
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
}

// Resets g, then fills it statement by statement. A false answer leaves g holding what was read up
// to the failing line, so callers must not use it then. Work on the atlas waits for the end of the
// text, because pages may name textures declared further down.
bool ParseGroupText(std::string_view text, Group* g, std::string* error) {
    *g = Group();
    // Texture statements by name, with where their records sit, for the atlas to mark.
    std::map<std::string, TextureRecord> textures;
    std::map<std::string, Resource*> textureAt;
    Atlas atlas;
    bool atlasSeen = false;
    // Relies on textureAt being filled first, which the finishing callback at the end of this
    // function does before calling here.
    auto finish = [&]() -> std::string {
        if (g->name.empty()) return "no group statement";
        if (!atlasSeen) return "";
        std::string why = FinishAtlas(atlas, textures);
        if (!why.empty()) return why;
        // FinishAtlas has changed the texture records, so the bytes encoded when their statements
        // were read are out of date and are encoded again in place.
        for (auto& [name, record] : textures) textureAt[name]->data = TextureBytes(record, g->version);
        g->atlas = std::make_shared<Atlas>(atlas);
        return "";
    };
    return ParseLines(text, error, [&](const std::vector<std::string>& t) -> std::string {
        const std::string& word = t[0];
        if (word == "atlas" || word == "keep" || word == "batch" || word == "batchmaterial" || word == "page" ||
            word == "part") {
            atlasSeen = true;
            return AtlasStatement(t, atlas);
        }
        long long n = 0;
        if (word == "version") {
            if (t.size() != 2 || !Version(t[1], &g->version)) return std::string("version wants major.minor.revision");
        } else if (word == "reserved") {
            if (t.size() != 2 || !Number(t[1], &n)) return std::string("reserved wants a number");
            g->reserved = uint16_t(n);
        } else if (word == "group") {
            if (t.size() < 2) return std::string("group wants a name");
            g->name = t[1];
            // Pairs start after the name, so a complete statement has an even token count: "group
            // NAME flags 1" has four. The loop stops short of a key without a value, and the
            // parity test after it reports that case.
            for (size_t i = 2; i + 1 < t.size(); i += 2) {
                if (t[i] != "flags" || !Number(t[i + 1], &n)) return std::string("group takes: flags N");
                g->flags = uint32_t(n);
            }
            if (t.size() % 2) return std::string("group takes: flags N");
        } else if (word == "child") {
            if (t.size() < 2 || t.size() % 2) return std::string("child wants a path and key value pairs");
            Child c;
            c.path = t[1];
            for (size_t i = 2; i < t.size(); i += 2) {
                if (t[i] == "name") {
                    c.name = t[i + 1];
                } else if (t[i] == "flags" && Number(t[i + 1], &n)) {
                    c.flags = uint32_t(n);
                } else if (t[i] == "scale" && Number(t[i + 1], &n)) {
                    c.scale = int32_t(n);
                } else if (t[i] == "mount" && Number(t[i + 1], &n)) {
                    // Sets or clears bit 0 of the flags built so far, so the order of the pairs
                    // counts: "flags 6 mount 1" gives 7, but "mount 1 flags 6" gives 6.
                    c.flags = n ? c.flags | 1 : c.flags & ~1u;
                } else {
                    return std::string("child takes: flags N, scale N, name NAME, mount 0|1");
                }
            }
            g->children.push_back(c);
        } else if (word == "hst") {
            g->hst = true;
        } else if (word == "block") {
            if (t.size() < 2) return std::string("block wants a name");
            // The name is kept only as its hash. All hex tokens that follow join into one payload,
            // and WriteGroup adds the length.
            RawBlock b{Hash(t[1]), {}};
            for (size_t i = 2; i < t.size(); ++i)
                if (!Hex(t[i], &b.payload)) return std::string("block data is hexadecimal bytes");
            g->extra.push_back(b);
        } else if (word == "directory") {
            g->directory = true;
            // Directory offsets point at records in the optimised block, so a directory implies
            // that form.
            g->optimised = true;
            for (size_t i = 1; i < t.size(); ++i) {
                if (t[i] != "mountable") return std::string("directory takes: mountable");
                g->mountable = true;
            }
        } else if (word == "optimised") {
            g->optimised = true;
        } else if (word == "scale") {
            if (t.size() != 4 || !Number(t[3], &n)) return std::string("scale wants CLASS NAME VALUE");
            // The class name is accepted as it stands here; WriteGroup refuses the ones it has no
            // slot for.
            g->scales.push_back({t[1], t[2], int32_t(n)});
        } else if (word == "list") {
            if (t.size() != 2) return std::string("list wants a class name");
            g->lists.push_back({t[1], {}});
        } else if (word == "res") {
            if (g->lists.empty()) return std::string("res comes after a list");
            if (t.size() < 3) return std::string("res wants CLASS NAME");
            // The resource goes into the latest list but keeps its own class, which may differ
            // from the list's. PutListRecord writes class hashes per record for such lists.
            Resource r{t[1], t[2], {}, false};
            for (size_t i = 3; i < t.size(); ++i) {
                if (t[i] == "out") {
                    r.optimisedOut = true;
                } else if (!Field(t[i], &r.data)) {
                    return std::string("bad field '" + t[i] + "' (u8: u16: u32: i32: f32: str: hash: hex:)");
                }
            }
            g->lists.back().resources.push_back(r);
        } else if (word == "material" || word == "texture" || word == "technique") {
            Resource r;
            TextureRecord record;
            // Materials and textures are given the version as it stands at this line, so the
            // version statement has to come before them.
            std::string error = word == "material"  ? MaterialStatement(t, g->version, &r)
                                : word == "texture" ? TextureStatement(t, g->version, &r, &record)
                                                    : TechniqueStatement(t, &r);
            if (!error.empty()) return error;
            // Only the latest list is compared. A run of textures shares one list, but texture,
            // material, texture opens three.
            if (g->lists.empty() || g->lists.back().className != r.className) g->lists.push_back({r.className, {}});
            g->lists.back().resources.push_back(r);
            if (word == "texture") textures[t[1]] = record;
        } else {
            return std::string("unknown statement '" + word + "'");
        }
        return "";
    }, [&] {
        // Records stay put once every statement is read.
        for (List& l : g->lists)
            for (Resource& r : l.resources)
                if (r.className == "CZuTexture" && textures.count(r.name)) textureAt[r.name] = &r;
        return finish();
    });
}

}  // namespace groupbin
