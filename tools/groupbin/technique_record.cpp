// The technique text: one attribute after another, blanks between words, "{...}" blocks
// (nested braces kept) for value lists and shader sources. The stored form: per source a
// signed 32-bit length and, when not 0, the text with its NUL; the parameter count; per
// parameter the name size with the name and its NUL, type code, count, flags and (unless an
// instance parameter) count x elements 32-bit values.
#include "tools/groupbin/technique_record.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace groupbin {

namespace {

constexpr size_t kMaxBlock = 10000;  // the engine refuses a longer shader block
// Stored in the parameter's flags; a parameter with this bit has no values in the record.
constexpr uint32_t kInstance = 0x8;
// The index is the stored type code: its upper two bits give the family (1 float, 2 integer, 3
// matrix) and its lower two the size minus one. Codes 0 to 3 have no name, which lets 0 mean "not
// found".
constexpr const char* kTypes[16] = {"", "", "", "", "float", "vec2", "vec3", "vec4",
                                    "int", "ivec2", "ivec3", "ivec4", "mat", "mat2", "mat3", "mat4"};

// Keeps only a view, so the text must outlive the object.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) {}
    // The next word or brace block; false at the end.
    bool Next(std::string* out) {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ >= text_.size()) return false;
        const size_t start = at_;
        // A block is recognised only where a word begins; in "vertex{" the brace is part of the
        // word.
        if (text_[at_] == '{') {
            int depth = 0;
            // Depth counts nested braces, so "{a {b} c}" goes 1, 2, 1, 0 and comes back as one
            // piece, outer braces included.
            for (; at_ < text_.size(); ++at_) {
                if (text_[at_] == '{') ++depth;
                if (text_[at_] == '}' && --depth == 0) {
                    ++at_;
                    break;
                }
            }
        } else {
            while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        }
        *out = std::string(text_.substr(start, at_ - start));
        return true;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

struct Param {
    std::string name;
    uint32_t type = 0;
    int32_t count = 0;
    uint32_t flags = 0;
    std::vector<std::string> values;
};

// A vec3 is code 6, giving 3 elements; a mat3 is code 14, giving 3 x 3 = 9.
uint32_t Elements(uint32_t type) {
    const uint32_t c = (type & 3) + 1;
    return (type >> 2) == 3 ? c * c : c;
}

// The block must start with its brace, which ReadParam checks first. Commas count as blanks, so
// "{1, 2 3}" gives three items.
std::vector<std::string> ListItems(const std::string& block) {
    std::string inner = block.substr(1, block.size() >= 2 ? block.size() - 2 : 0);
    for (char& c : inner)
        if (c == ',') c = ' ';
    std::istringstream in(inner);
    std::vector<std::string> items;
    for (std::string w; in >> w;) items.push_back(w);
    return items;
}

// All four words are required, for instance parameters too, although their values are never
// stored. With no_default the value list stays empty, and TechniqueBytes then writes zeros.
std::string ReadParam(Words& words, bool instance, Param* p) {
    std::string type, count, values;
    if (!words.Next(&p->name) || !words.Next(&type) || !words.Next(&count) || !words.Next(&values))
        return "a parameter wants NAME TYPE COUNT VALUES";
    for (uint32_t i = 4; i < 16; ++i)
        if (type == kTypes[i]) p->type = i;
    if (!p->type) return "parameter '" + p->name + "': unknown type '" + type + "'";
    char* end = nullptr;
    // Base 0 accepts C notation, so "0x10" is 16. The check on end refuses trailing text such as
    // "4x", and the upper limit keeps the largest case, mat4, to 65536 x 16 values.
    const long n = std::strtol(count.c_str(), &end, 0);
    if (*end || n <= 0 || n > 0x10000) return "parameter '" + p->name + "': bad count '" + count + "'";
    p->count = int32_t(n);
    if (values != "no_default") {
        if (values.empty() || values[0] != '{') return "parameter '" + p->name + "': values are {...} or no_default";
        p->values = ListItems(values);
    }
    if (instance) p->flags = kInstance;
    return "";
}

// The length leaves out the NUL, and an empty source is the length 0 alone, with no NUL after it.
void PutSource(Bytes& out, const std::string& text) {
    PutI32(out, int32_t(text.size()));
    if (text.empty()) return;
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

// The whole text is parsed before anything is written, so shaders and parameters may be mixed
// freely; parameters keep their order. A successful result is never empty, since even an empty
// text gives two zero lengths and a zero count, and this lets empty bytes signal failure.
Bytes TechniqueBytes(std::string_view text, std::string* error) {
    Words words(text);
    std::string sources[2];
    std::vector<Param> params;
    std::string word;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return Bytes{};
    };
    while (words.Next(&word)) {
        if (word == "param" || word == "instanceParam") {
            Param p;
            std::string why = ReadParam(words, word == "instanceParam", &p);
            if (!why.empty()) return fail(why);
            params.push_back(p);
        } else if (word == "shader") {
            std::string stage, block;
            if (!words.Next(&stage) || !words.Next(&block) || block.size() < 2 || block[0] != '{')
                return fail("shader wants a stage and a {...} block");
            // The limit is measured with the outer braces still on.
            if (block.size() > kMaxBlock) return fail("the " + stage + " shader block is longer than 10000 characters");
            if (stage != "vertex" && stage != "fragment") return fail("unknown shader stage '" + stage + "'");
            // The comparison picks the slot, vertex 0 and fragment 1; a second block for the same
            // stage replaces the first.
            sources[stage == "fragment"] = block.substr(1, block.size() - 2);
        } else {
            return fail("unknown technique attribute '" + word + "'");
        }
    }
    Bytes out;
    PutSource(out, sources[0]);
    PutSource(out, sources[1]);
    PutU32(out, uint32_t(params.size()));
    for (const Param& p : params) {
        // Unlike a source's length, this size includes the NUL: the name "mvp" is stored with 4.
        PutI32(out, int32_t(p.name.size() + 1));
        out.insert(out.end(), p.name.begin(), p.name.end());
        out.push_back(0);
        PutU32(out, p.type);
        PutI32(out, p.count);
        PutU32(out, p.flags);
        if (p.flags & kInstance) continue;
        const size_t n = size_t(p.count) * Elements(p.type);
        const bool integer = (p.type >> 2) == 2;
        for (size_t i = 0; i < n; ++i) {
            // Missing values become zero and surplus ones are ignored: a vec4 of count 1 with {1
            // 0.5} is written as 1, 0.5, 0, 0.
            const std::string* v = i < p.values.size() ? &p.values[i] : nullptr;
            if (integer) {
                PutI32(out, v ? int32_t(std::strtol(v->c_str(), nullptr, 0)) : 0);
            } else {
                PutF32(out, v ? std::strtof(v->c_str(), nullptr) : 0.0f);
            }
        }
    }
    return out;
}

std::string TechniqueStatement(const std::vector<std::string>& t, Resource* r) {
    if (t.size() != 3) return "technique wants NAME FILE";
    // Binary mode keeps the shader text byte for byte, line ends included.
    std::ifstream in(t[2], std::ios::binary);
    if (!in) return "cannot read technique file '" + t[2] + "'";
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    Bytes bytes = TechniqueBytes(text.str(), &error);
    if (bytes.empty()) return t[2] + ": " + error;
    *r = Resource{"CZuGxShaderTechnique", t[1], bytes, false};
    return "";
}

}  // namespace groupbin
