/*
 * Assembles the text form of scenes and their eligibility table into a SceneImage. Run cuts the
 * source into lines, Tokenize splits a line into tokens, and Line sends them to Directive or Item,
 * which append words to the current Section: a scene's or the table code's. Labels and quoted
 * texts leave placeholder words that Resolve fills in once all lines are read, so code may refer
 * forwards. Run then lays out the table, one entry per scene followed by the table code. The
 * result is handed over only when everything has succeeded.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "game/scene/words/scene_words.h"
#include "game/scene/file/scene_file_format.h"
#include "tools/sceneasm/sceneasm.h"
#include "tools/sceneasm/text_form.h"

using namespace wymr;

namespace sceneasm {
namespace {

// A kind by its name in the lists of scene and mission kinds (".table 5 kind News").
bool KindByName(const std::string& name, long& out) {
    // The lists are expanded into name and number pairs, with the marker lines expanded to
    // nothing. Scene kinds stand before mission kinds, so a name in both gives the scene kind.
    static const std::pair<const char*, long> kNames[] = {
#define SCENE_KIND(number, name) {#name, number},
#define SCENE_MARKER(marker, number)
#include "game/scene/words/scene_kinds.def"
#undef SCENE_MARKER
#undef SCENE_KIND
#define MISSION_KIND(number, name) {#name, number},
#include "game/scene/words/mission_kinds.def"
#undef MISSION_KIND
    };
    for (auto [text, number] : kNames)
        if (name == text) return out = number, true;
    return false;
}

// A stored string: its byte count, then the bytes two to a word, the first in the low half.
void AppendString(std::vector<uint16_t>& words, const std::string& bytes) {
    words.push_back(static_cast<uint16_t>(bytes.size()));
    // "ABC" is stored as 3, 0x4241, 0x0043: an odd last byte gets a zero high half. The cast to
    // uint8_t stops a byte above 0x7F from being sign-extended over the other half.
    for (size_t k = 0; k < bytes.size(); k += 2)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[k]) |
                                              (k + 1 < bytes.size() ? static_cast<uint8_t>(bytes[k + 1]) << 8 : 0)));
}

// The quoted flag keeps the text "word" apart from the keyword. An unquoted token has at least one
// character, so Line and Item may read text[0] once quoted is ruled out.
struct Token {
    std::string text;
    bool quoted = false;
};

// Code of one scene, or the eligibility code of the shared table.
struct Section {
    std::vector<uint16_t> words;
    // Offsets into words, counted from the section's own start; Resolve adds the base.
    std::map<std::string, int> labels;
    struct Fixup {
        int at, line;
        std::string label;
    };
    std::vector<Fixup> fixups;
    std::vector<std::pair<int, std::string>> pool;  // (word that refers, bytes)
};

// Kept until all lines are read, because the label and the scene count may come later in the
// source. The line is stored for error messages of that late step.
struct TableEntry {
    int scene, line;
    uint16_t word;
    std::string label;  // when set, the entry is the index of this table label
};

// Good for one Run: nothing resets the sections, the line number or the image.
class Assembler {
public:
    bool Run(const std::string& source, SceneImage& image, std::string& error);

private:
    // Returns false so that callers can report and leave in one statement. It names line_, which
    // must already be the line at fault.
    bool Fail(const std::string& message) {
        error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }
    bool Tokenize(const std::string& text, std::vector<Token>& tokens);
    bool Line(std::vector<Token>& tokens);
    bool Directive(std::vector<Token>& tokens, size_t& i);
    bool Item(std::vector<Token>& tokens, size_t& i);
    bool StringBytes(const std::string& text, std::string& bytes);
    bool Number(const std::string& text, long& out);
    bool Literal(const std::string& text);
    // Table code takes precedence, since scene_ keeps its number after .tablecode. Null before the
    // first .scene, .tablecode or .eligible; Emit relies on its callers having ruled that out.
    Section* Current() {
        if (inTable_) return &table_;
        return scene_ ? &scenes_[scene_] : nullptr;
    }
    void Emit(uint16_t w) { Current()->words.push_back(w); }
    bool Resolve(Section& section, int base, std::vector<uint16_t>& out);

    SceneImage image_;
    std::map<int, Section> scenes_;
    Section table_;
    std::vector<TableEntry> entries_;
    int scene_ = 0;
    bool inTable_ = false;
    int line_ = 0;
    std::string error_;
};

// Base 0 takes 0x hex and leading-zero octal too. errno is cleared first because strtol sets it on
// overflow but doesn't reset it on success.
bool Assembler::Number(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 0);
    return *end == '\0' && errno == 0;
}

bool Assembler::Tokenize(const std::string& text, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Counting '\r' as a space lets files with CRLF line ends through.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            while (i < text.size() && text[i] != '"') {
                // Copies the backslash and the character after it undecoded, so that \" doesn't
                // end the string. StringBytes decodes them later.
                if (text[i] == '\\' && i + 1 < text.size()) t.text += text[i++];
                t.text += text[i++];
            }
            if (i >= text.size()) return Fail("unterminated string");
            ++i;
            tokens.push_back(std::move(t));
        } else {
            size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != ';' &&
                   text[i] != '"')
                ++i;
            tokens.push_back({text.substr(start, i - start), false});
        }
    }
    return true;
}

// Escapes: \\ \" \n \t \{ \xHH; control bytes: {$var} {$var:a} {alt N} {/alt} {His} {his}
// {He} {he} {man} {him}.
bool Assembler::StringBytes(const std::string& text, std::string& bytes) {
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            char e = i + 1 < text.size() ? text[++i] : '\0';
            if (e == 'n') bytes += '\n';
            else if (e == 't') bytes += '\t';
            else if (e == '\\' || e == '"' || e == '{') bytes += e;
            else if (e == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                     std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                // Exactly two digits are taken: \x414 gives the byte 0x41 and then the character
                // 4.
                bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                return Fail(std::string("unknown escape \\") + e);
            }
        } else if (c == '{') {
            size_t close = text.find('}', i);
            if (close == std::string::npos) return Fail("unclosed { in a string");
            std::string code = text.substr(i + 1, close - i - 1);
            // Moves to the closing brace, so the loop goes on behind it whichever branch handles
            // the code.
            i = close;
            uint16_t word = 0;
            long n = 0;
            bool found = false;
            for (int k = 0; k < 6; ++k)
                if (code == kSexWords[k]) {
                    // The position in kSexWords is what gets encoded, so the order of that list is
                    // part of the format.
                    bytes += static_cast<char>(kSexWordFirstByte + k);
                    found = true;
                }
            if (found) continue;
            if (ParseOperand(code, word)) {
                bytes += '\x01';
                // High byte first, unlike the packing in AppendString: operand 0x1234 becomes the
                // bytes 01 12 34.
                bytes += static_cast<char>(word >> 8);
                bytes += static_cast<char>(word & 0xFF);
            } else if (code == "/alt") {
                bytes += '\x02';
            } else if (code.rfind("alt ", 0) == 0 && Number(code.substr(4), n) && n >= 0 && n <= 255) {
                bytes += '\x02';
                bytes += static_cast<char>(n);
            } else {
                return Fail("unknown text code {" + code + "}");
            }
        } else {
            bytes += c;
        }
    }
    // Counted after decoding. The limit also keeps the length within the 16-bit count word that
    // AppendString writes.
    if (bytes.size() > 2000) return Fail("string longer than 2000 bytes");
    return true;
}

// Emits a whole number from -2048 to 2047 as one word and anything else as four: the constant
// opcode, the low and high halves of the whole part, and the fraction in 65536ths. #2.5 gives the
// opcode, 2, 0, 32768.
bool Assembler::Literal(const std::string& text) {
    char* end = nullptr;
    double x = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(x)) return Fail("bad literal #" + text);
    if (x == std::trunc(x) && x >= -2048 && x <= 2047) {
        Emit(SceneLiteralWord(static_cast<int>(x)));
        return true;
    }
    // The limits lie one beyond the int32_t range at the negative end because the fraction is cut
    // off first: -2147483648.5 still has a whole part that fits.
    if (x >= 2147483648.0 || x <= -2147483649.0) return Fail("literal #" + text + " out of range");
    double whole = std::trunc(x);
    auto fraction = static_cast<uint16_t>(std::fabs(x - whole) * 65536.0);
    // The fraction is stored without a sign, which only the whole part can carry: -5.25 is -5 with
    // 16384. A whole part of 0 has no sign to give, so -0.5 would turn into 0.5.
    if (whole == 0 && x < 0 && fraction != 0)
        return Fail("literal #" + text + ": a constant between -1 and 0 cannot be stored");
    auto w = static_cast<uint32_t>(static_cast<int32_t>(whole));
    Emit(kSceneOpConstant);
    Emit(static_cast<uint16_t>(w & 0xFFFF));
    Emit(static_cast<uint16_t>(w >> 16));
    Emit(fraction);
    return true;
}

// Starts with i on the directive's name and leaves it behind the last argument used, so more code
// may follow on the same line.
bool Assembler::Directive(std::vector<Token>& tokens, size_t& i) {
    const std::string name = tokens[i++].text;
    auto next = [&](std::string& out) {
        if (i >= tokens.size()) return false;
        out = tokens[i++].text;
        return true;
    };
    std::string arg;
    long n = 0;
    if (name == ".count") {
        if (!next(arg) || !Number(arg, n) || n < 0 || n > 0x7FFF) return Fail(".count needs a scene count");
        image_.sceneCount = static_cast<int>(n);
    } else if (name == ".header") {
        if (i < tokens.size() && tokens[i].quoted && tokens[i].text.size() == 4) {
            std::memcpy(image_.header, tokens[i++].text.data(), 4);
        } else if (next(arg) && arg.size() == 10 && arg.rfind("0x", 0) == 0) {
            auto v = static_cast<uint32_t>(std::strtoul(arg.c_str(), nullptr, 16));
            // The first hex pair goes to the first byte, the same order as four quoted characters.
            for (int k = 0; k < 4; ++k) image_.header[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
        } else {
            return Fail(".header needs four characters in quotes or 0x and eight hex digits");
        }
    } else if (name == ".scene") {
        if (!next(arg) || !Number(arg, n) || n < 1 || n > 0x7FFF) return Fail(".scene needs a scene number");
        // A scene can't be reopened, so its code must stand in one stretch, without .tablecode in
        // between.
        if (scenes_.count(static_cast<int>(n))) return Fail("scene " + arg + " defined twice");
        scene_ = static_cast<int>(n);
        // Creates the section at once, so a scene without any code still reaches the image and a
        // second .scene is noticed.
        scenes_[scene_];
        inTable_ = false;
    } else if (name == ".pure_choice") {
        if (scene_ == 0 || inTable_) return Fail(".pure_choice outside a scene");
        image_.pureChoices.insert(scene_);
    } else if (name == ".tablecode") {
        // May be used again after a scene: the code is added to the same table section.
        inTable_ = true;
    } else if (name == ".eligible") {
        if (!next(arg) || !Number(arg, n) || n < 1) return Fail(".eligible needs a scene number");
        inTable_ = true;
        // Makes up a label from the current offset, with a leading control byte to set it apart
        // from ordinary names. Two .eligible in a row give the same label and offset, so both
        // scenes share the code that follows.
        std::string label = "\x01" + std::to_string(table_.words.size());
        table_.labels[label] = static_cast<int>(table_.words.size());
        entries_.push_back({static_cast<int>(n), line_, 0, label});
    } else if (name == ".table") {
        if (!next(arg) || !Number(arg, n) || n < 1) return Fail(".table needs a scene number");
        TableEntry entry{static_cast<int>(n), line_, 0, ""};
        std::string what, value;
        if (!next(what)) return Fail(".table needs always, never, kind, word or code");
        long k = 0;
        if (what == "always") {
            entry.word = kSceneMarkerAlways;
        } else if (what == "never") {
            entry.word = kSceneMarkerNever;
        } else if (what == "kind" && next(value) && (Number(value, k) || KindByName(value, k))) {
            // The same list read the other way round: here the marker lines count and the kinds
            // expand to nothing.
            static const std::pair<long, uint16_t> kinds[] = {
#define SCENE_KIND(number, name)
#define SCENE_MARKER(marker, number) {number, marker},
#include "game/scene/words/scene_kinds.def"
#undef SCENE_MARKER
#undef SCENE_KIND
            };
            for (auto [kind, word] : kinds)
                if (kind == k) entry.word = word;
            // The word starts at 0 and stays so when no marker matched.
            if (!entry.word) return Fail("no marker gives kind " + value);
        } else if (what == "word" && next(value) && Number(value, k) && k >= 0 && k <= 0xFFFF) {
            entry.word = static_cast<uint16_t>(k);
        } else if (what == "code" && next(value)) {
            // A number is a final table index and is stored as it stands, while Run adds the scene
            // count to a label's offset. With 100 scenes, a label at offset 5 and "code 105" mean
            // the same place.
            if (value[0] == '@') entry.label = value.substr(1);
            else if (Number(value, k) && k >= 0 && k < 0xFFF0) entry.word = static_cast<uint16_t>(k);
            else return Fail("code needs @label or a table index");
        } else {
            return Fail(".table " + arg + ": bad entry");
        }
        entries_.push_back(entry);
    } else if (name == ".string") {
        if (!Current()) return Fail(".string outside a scene or the table code");
        if (i >= tokens.size() || !tokens[i].quoted) return Fail(".string needs a quoted text");
        std::string bytes;
        if (!StringBytes(tokens[i++].text, bytes)) return false;
        // Stored right here among the words, whereas a bare quoted text in Item goes behind the
        // code and leaves a reference.
        AppendString(Current()->words, bytes);
    } else {
        return Fail("unknown directive " + name);
    }
    return true;
}

// The order of the tests decides what a token means: "5:" is a label since labels are tried before
// numbers, and a name that is an operator never reaches the mnemonics.
bool Assembler::Item(std::vector<Token>& tokens, size_t& i) {
    Section* section = Current();
    if (!section) return Fail("code before the first .scene or .tablecode");
    const Token& t = tokens[i++];
    uint16_t word = 0;
    long n = 0;
    if (t.quoted) {
        std::string bytes;
        if (!StringBytes(t.text, bytes)) return false;
        // Records the position before the placeholder is emitted, so that it names the placeholder
        // itself.
        section->pool.push_back({static_cast<int>(section->words.size()), bytes});
        Emit(0);
    } else if (t.text.back() == ':' && t.text.size() > 1) {
        std::string label = t.text.substr(0, t.text.size() - 1);
        if (section->labels.count(label)) return Fail("label " + label + " defined twice");
        // The label names the next word to be emitted, whether on this line or a later one.
        section->labels[label] = static_cast<int>(section->words.size());
    } else if (t.text[0] == '#') {
        return Literal(t.text.substr(1));
    } else if (t.text[0] == '$') {
        if (!ParseOperand(t.text, word)) return Fail("bad operand " + t.text);
        Emit(word);
    } else if (t.text[0] == '@') {
        section->fixups.push_back({static_cast<int>(section->words.size()), line_, t.text.substr(1)});
        Emit(0);
    } else if (t.text == "word" || t.text == "op") {
        if (i >= tokens.size() || !Number(tokens[i].text, n) || n < 0 || n > 0xFFFF)
            return Fail(t.text + " needs a number 0..0xFFFF");
        ++i;
        Emit(static_cast<uint16_t>(n));
    } else if (Number(t.text, n)) {
        // Raw words are unsigned, so -5 is refused here; a negative value has to be written as a
        // literal, #-5.
        if (n < 0 || n > 0xFFFF) return Fail("raw word " + t.text + " out of range");
        Emit(static_cast<uint16_t>(n));
    } else if ((word = SceneOperatorBySymbol(t.text.c_str())) != 0) {
        Emit(word);
    } else if (t.text == "(") {
        Emit(kSceneOpenBracket);
    } else if (t.text == ")") {
        Emit(kSceneCloseBracket);
    } else if (const SceneOpcodeInfo* op = SceneOpcodeByMnemonic(t.text.c_str())) {
        if (op->first == op->last) {
            Emit(op->first);
        } else {
            if (i >= tokens.size() || !Number(tokens[i].text, n) || n < 0 || n > op->last - op->first)
                return Fail(t.text + " needs a number 0.." + std::to_string(op->last - op->first));
            ++i;
            // The number is folded into the opcode: for a range 0x100 to 0x10F, the number 3 gives
            // 0x103.
            Emit(static_cast<uint16_t>(op->first + n));
        }
    } else {
        return Fail("unknown word " + t.text);
    }
    return true;
}

// Both branches use up at least one token, so the loop ends.
bool Assembler::Line(std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < tokens.size()) {
        const Token& t = tokens[i];
        if (!t.quoted && t.text[0] == '.') {
            // A label may stand before .string: it names the string's first word.
            if (!Directive(tokens, i)) return false;
        } else if (!Item(tokens, i)) {
            return false;
        }
    }
    return true;
}

// base is the index at which the section will start in its final array: 0 for a scene, the scene
// count for table code.
bool Assembler::Resolve(Section& section, int base, std::vector<uint16_t>& out) {
    out = section.words;
    // Strings written inline follow the code.
    for (auto& [at, bytes] : section.pool) {
        // Points at the string's count word, which is about to be appended. After 10 words of code
        // at base 0, "ABC" is at 10 and the next string at 13; equal strings are stored again.
        // Appending moves no code, so the label offsets stay valid.
        out[at] = static_cast<uint16_t>(base + out.size());
        AppendString(out, bytes);
    }
    for (const auto& fix : section.fixups) {
        auto it = section.labels.find(fix.label);
        if (it == section.labels.end()) {
            // Puts the message on the line that uses the label, not on the last one read.
            line_ = fix.line;
            return Fail("unknown label " + fix.label);
        }
        out[fix.at] = static_cast<uint16_t>(base + it->second);
    }
    // Checked at the end, yet it covers the 16-bit casts above: no reference exceeds the total
    // length, so if that fits they all do.
    if (base + out.size() > 0xFFFF) return Fail("code longer than 65535 words");
    return true;
}

bool Assembler::Run(const std::string& source, SceneImage& image, std::string& error) {
    size_t start = 0;
    // One list for every line: its room stays from line to line.
    std::vector<Token> tokens;
    // With <= a last line without a newline is still read; after a final newline one empty line
    // follows, which does nothing.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        ++line_;
        tokens.clear();
        if (!Tokenize(source.substr(start, end - start), tokens) || !Line(tokens)) {
            error = error_;
            return false;
        }
        start = end + 1;
    }
    // Read after the last line, so .count may stand anywhere in the source.
    const int n = image_.sceneCount;
    for (auto& [number, section] : scenes_) {
        line_ = 0;
        if (number > n) {
            error = "scene " + std::to_string(number) + " lies above the scene count " + std::to_string(n);
            return false;
        }
        if (!Resolve(section, 0, image_.scenes[number])) {
            error = error_;
            return false;
        }
    }
    std::vector<uint16_t> code;
    if (!Resolve(table_, n, code)) {
        error = error_;
        return false;
    }
    // Scenes without an entry stay at never. The code follows directly, so with 3 scenes its first
    // word has index 3, matching the base given to Resolve.
    image_.table.assign(n, kSceneMarkerNever);
    image_.table.insert(image_.table.end(), code.begin(), code.end());
    // Applied in source order: the last entry for a scene wins.
    for (const TableEntry& entry : entries_) {
        line_ = entry.line;
        if (entry.scene > n) {
            error = "line " + std::to_string(line_) + ": scene " + std::to_string(entry.scene) +
                    " lies above the scene count";
            return false;
        }
        uint16_t word = entry.word;
        if (!entry.label.empty()) {
            auto it = table_.labels.find(entry.label);
            if (it == table_.labels.end()) {
                error = "line " + std::to_string(line_) + ": unknown table label " + entry.label;
                return false;
            }
            // Words from kSceneMarkerFirst up are markers, so an index that high could not be told
            // from one.
            if (n + it->second >= kSceneMarkerFirst) {
                error = "line " + std::to_string(line_) + ": eligibility code lies beyond table index 0xFFEF";
                return false;
            }
            word = static_cast<uint16_t>(n + it->second);
        }
        // Scenes count from 1, table entries from 0.
        image_.table[entry.scene - 1] = word;
    }
    image = image_;
    return true;
}

}  // namespace

// A fresh Assembler for each call, since Run doesn't reset its state. On failure image is left as
// it was.
bool Assemble(const std::string& source, SceneImage& image, std::string& error) {
    Assembler assembler;
    return assembler.Run(source, image, error);
}

}  // namespace sceneasm
