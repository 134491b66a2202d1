/*
 * Turns a scene image into assembler text. The code of a scene, or the code behind the shared
 * table's rows, goes through a CodeText, which cuts the words into items, finds strings through
 * the operands that point at them, picks the indices that need labels and then prints. Those steps
 * depend on each other: a newly found string changes how the words around it are cut, and a label
 * is possible only where an item starts. The table's code is rendered before the table's rows are
 * written, because the rows refer to its labels.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <utility>

#include "game/scene/words/scene_words.h"
#include "game/scene/file/scene_file_format.h"
#include "tools/sceneasm/sceneasm.h"
#include "tools/sceneasm/text_form.h"

using namespace wymr;

namespace sceneasm {
namespace {

// A value too wide for `digits` lengthens the text instead of losing its top: Hex(0x12345, 4)
// gives 0x12345, while Hex(5, 4) gives 0x0005. Testing the limit of eight before shifting keeps
// the shift count below 32, where it is still defined for a 32-bit value.
std::string Hex(unsigned v, int digits) {
    // "0x", then at least `digits` upper-case digits (a word has at most eight).
    int shown = digits;
    while (shown < 8 && (v >> (4 * shown)) != 0) ++shown;
    std::string text = "0x";
    for (int k = shown - 1; k >= 0; --k) text += "0123456789ABCDEF"[(v >> (4 * k)) & 15];
    return text;
}

// One printed line of code: text pieces and references to code indices between them.
struct Item {
    // Code index of the item's first word; labels and the joining of lines go by it.
    int at;
    // Values, operators and brackets of one expression share a line.
    enum class Part : uint8_t { Statement, Value, Operator, Open, Close } part;
    // Holds one entry more than refs, so that printing can alternate the two and end on text.
    // References stay numbers here because it is not known until the whole block is decoded which
    // of them get a label.
    std::vector<std::string> pieces;  // text, reference, text, reference, ..., text
    std::vector<int> refs;
};

// Holds the words by reference, so the vector must outlive the object. Indices are those used by
// the code itself: `base` is the index of words[0], which is 0 for a scene and the scene count for
// the table's code, since the rows come before it. Labels() is empty until Render has run.
class CodeText {
public:
    CodeText(const std::vector<uint16_t>& words, int base) : words_(words), base_(base) {}
    std::string Render(const std::set<int>& extraTargets);
    // The code indices that the rendered text names with a label.
    const std::set<int>& Labels() const { return labels_; }

private:
    uint16_t At(int index) const { return words_[index - base_]; }
    int End() const { return base_ + static_cast<int>(words_.size()); }
    bool StringAt(int index, int& wordsUsed) const;
    std::string StringText(int index) const;
    void Decode();

    const std::vector<uint16_t>& words_;
    int base_;
    // Kept from one decoding round to the next, while items_ and stringRefs_ are rebuilt each
    // time.
    std::map<int, int> strings_;  // start -> words
    std::vector<Item> items_;
    std::set<int> stringRefs_;
    std::set<int> labels_;
};

// Tests whether the words at `index` could be a string: a length in bytes, then the bytes packed
// two to a word. Length 5 takes 1 + 3 = 4 words, and the unused high byte of the last one must be
// zero. Length 0 passes and takes one word. The end is checked before that last word is read, so a
// length reaching past the block is refused without reading outside it.
bool CodeText::StringAt(int index, int& wordsUsed) const {
    if (index < base_ || index >= End()) return false;
    int length = At(index);
    if (length > 2000) return false;
    wordsUsed = 1 + (length + 1) / 2;
    if (index + wordsUsed > End()) return false;
    return !(length % 2) || (At(index + wordsUsed - 1) >> 8) == 0;
}

std::string CodeText::StringText(int index) const {
    std::string bytes;
    int length = At(index);
    for (int k = 0; k < length; ++k) {
        // The low byte of a word comes first: bytes 0 and 1 are the low and high halves of the
        // word after the length.
        uint16_t w = At(index + 1 + k / 2);
        bytes += static_cast<char>(k % 2 ? w >> 8 : w & 0xFF);
    }
    std::string out = "\"";
    bool inAlternatives = false;
    for (size_t k = 0; k < bytes.size(); ++k) {
        auto c = static_cast<uint8_t>(bytes[k]);
        // Byte 1 can introduce an operand word stored high byte first, unlike the packing of the
        // string itself. If the two bytes do not form a variable or attribute word, nothing is
        // skipped: the 1 is printed as \x01 and they are treated as ordinary bytes.
        if (c == 1 && k + 2 < bytes.size()) {
            auto word = static_cast<uint16_t>(static_cast<uint8_t>(bytes[k + 1]) << 8 | static_cast<uint8_t>(bytes[k + 2]));
            if (SceneWordClassOf(word) == SceneWordClass::Attribute ||
                SceneWordClassOf(word) == SceneWordClass::Variable) {
                out += "{" + OperandText(word) + "}";
                k += 2;
                continue;
            }
        }
        // Byte 2 both opens and closes an alternatives group, so its meaning depends on
        // inAlternatives. The opening one consumes the byte after it as a number; with no byte
        // left it falls through to the \x02 escape.
        if (c == 2 && inAlternatives) {
            out += "{/alt}";
            inAlternatives = false;
        } else if (c == 2 && k + 1 < bytes.size()) {
            out += "{alt " + std::to_string(static_cast<uint8_t>(bytes[++k])) + "}";
            inAlternatives = true;
        } else if (c >= kSexWordFirstByte && c < kSexWordFirstByte + 6) {
            out += std::string("{") + kSexWords[c - kSexWordFirstByte] + "}";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\' || c == '{') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Cuts the block into items from the first word to the last, using the strings known so far. A
// known string is recognised only when the cut arrives exactly at its start; if an instruction's
// operands cover that index, they are printed as operands.
void CodeText::Decode() {
    items_.clear();
    items_.reserve(words_.size());
    stringRefs_.clear();
    int i = base_;
    while (i < End()) {
        Item item{i, Item::Part::Statement, {""}, {}};
        auto text = [&](const std::string& t) { item.pieces.back() += t; };
        // Opening a new empty piece after the reference lets later text() calls append behind it.
        auto ref = [&](int target) {
            item.refs.push_back(target);
            item.pieces.push_back("");
        };
        uint16_t w = At(i);
        auto found = strings_.find(i);
        if (found != strings_.end()) {
            text(".string " + StringText(i));
            i += found->second;
            items_.push_back(std::move(item));
            continue;
        }
        ++i;
        const SceneWordClass wordClass = SceneWordClassOf(w);
        if (wordClass != SceneWordClass::Opcode) item.part = Item::Part::Value;
        else if (w >= kSceneOperatorFirst && w <= kSceneOperatorLast) item.part = Item::Part::Operator;
        else if (w == kSceneOpenBracket) item.part = Item::Part::Open;
        else if (w == kSceneCloseBracket) item.part = Item::Part::Close;
        switch (wordClass) {
        case SceneWordClass::Literal: text("#" + std::to_string(SceneLiteralValue(w))); break;
        case SceneWordClass::Variable:
        case SceneWordClass::Attribute: text(OperandText(w)); break;
        case SceneWordClass::Cleared: text("word " + Hex(w, 4)); break;
        case SceneWordClass::Opcode: {
            if (w >= kSceneOperatorFirst && w <= kSceneOperatorLast) {
                const char* symbol = SceneOperatorSymbol(w);
                text(symbol ? symbol : "op " + Hex(w, 3));
                break;
            }
            if (w == kSceneOpenBracket || w == kSceneCloseBracket) {
                text(w == kSceneOpenBracket ? "(" : ")");
                break;
            }
            const SceneOpcodeInfo* op = SceneOpcodeOf(w);
            if (!op) {
                text("op " + Hex(w, 3));
                break;
            }
            const std::string forms = op->operands;
            // `i` is already past the opcode here. When the block ends before all operands, the
            // mnemonic is printed alone and the words that remain become items of their own.
            const bool complete = i + static_cast<int>(forms.size()) <= End();
            if (w == kSceneOpConstant && complete) {
                // The constant's operands are the low half of the whole part, its high half and
                // the fraction.
                auto whole = static_cast<int32_t>(static_cast<uint32_t>(At(i)) | static_cast<uint32_t>(At(i + 1)) << 16);
                uint16_t fraction = At(i + 2);
                // A whole number from -2048 to 2047 keeps the mnemonic with its three operands,
                // since the # form is also how a one-word literal is printed and the two would
                // look alike. 2048, or 5 with a fraction, goes out as #.
                bool shortForm = fraction == 0 && whole >= -2048 && whole <= 2047;
                if (!shortForm) {
                    item.part = Item::Part::Value;
                    text("#" + FixedText(whole, fraction));
                    i += 3;
                    break;
                }
            }
            text(op->mnemonic);
            // An entry may cover a run of opcodes; the offset from the first tells them apart, so
            // first + 3 prints the mnemonic followed by 3.
            if (op->first != op->last) text(" " + std::to_string(w - op->first));
            if (!complete) break;
            for (char form : forms) {
                uint16_t v = At(i++);
                text(" ");
                SceneWordClass c = SceneWordClassOf(v);
                bool operand = c == SceneWordClass::Variable || c == SceneWordClass::Attribute;
                // 0xFFFF is not taken as a code index and is printed as a number.
                if (form == 'l' && v != 0xFFFF) {
                    ref(v);
                } else if (form == 'o' && operand) {
                    text(OperandText(v));
                } else if (form == 's' && c == SceneWordClass::Variable) {
                    text(OperandText(v));
                } else if (form == 's') {
                    // Recorded even when the string is not known yet: Render tests the index after
                    // this pass, and the next pass can then print it as a reference.
                    stringRefs_.insert(v);
                    if (strings_.count(v)) ref(v);
                    else text(Hex(v, 4));
                } else {
                    text(form == 'w' ? std::to_string(v) : Hex(v, 4));
                }
            }
            break;
        }
        }
        items_.push_back(std::move(item));
    }
}

// Finds the strings, chooses the labels, then prints. `extraTargets` are indices named from
// outside the block, which get labels as if the code itself referred to them.
std::string CodeText::Render(const std::set<int>& extraTargets) {
    // Strings are found from the operands that name them; a string found late changes what
    // lies before it, so decoding repeats until no new string turns up.
    for (int round = 0; round < 8; ++round) {
        Decode();
        bool added = false;
        for (int start : stringRefs_) {
            int used = 0;
            if (strings_.count(start) || !StringAt(start, used)) continue;
            // `start` is not in the map, so `next` lies after it. The new string must end by
            // `next` and begin no earlier than the end of the one before: with a string on 10..13,
            // a start at 12 is refused and 14 is accepted.
            auto next = strings_.lower_bound(start);
            bool overlaps = (next != strings_.end() && next->first < start + used) ||
                            (next != strings_.begin() && std::prev(next)->first + std::prev(next)->second > start);
            if (overlaps) continue;
            strings_[start] = used;
            added = true;
        }
        if (!added) break;
    }
    // The end counts as a start, so a jump just past the last word can have a label. A target
    // inside an instruction is no start and stays a number.
    std::set<int> starts{End()};
    for (const Item& item : items_) starts.insert(item.at);
    std::set<int>& labels = labels_;
    labels.clear();
    for (const Item& item : items_)
        for (int target : item.refs)
            if (starts.count(target)) labels.insert(target);
    for (int target : extraTargets)
        if (starts.count(target)) labels.insert(target);
    std::string out;
    const Item* previous = nullptr;
    for (const Item& item : items_) {
        using Part = Item::Part;
        // Expression items share a line around an operator, after an opening bracket or before a
        // closing one, so $1, + and #2 print as one line. Two values in a row stay apart. A
        // labelled item begins a new line even within an expression, because a label is written
        // only at a line's start.
        bool joined = previous && !labels.count(item.at) && previous->part != Part::Statement &&
                      item.part != Part::Statement &&
                      (previous->part == Part::Operator || previous->part == Part::Open ||
                       item.part == Part::Operator || item.part == Part::Close);
        previous = &item;
        if (joined) {
            // Replaces the line break that ended the previous item.
            out.back() = ' ';
        } else {
            out += labels.count(item.at) ? "L" + std::to_string(item.at) + ": " : "    ";
        }
        for (size_t k = 0; k < item.pieces.size(); ++k) {
            out += item.pieces[k];
            if (k < item.refs.size())
                out += labels.count(item.refs[k]) ? "@L" + std::to_string(item.refs[k]) : Hex(item.refs[k], 4);
        }
        out += "\n";
    }
    if (labels.count(End())) out += "L" + std::to_string(End()) + ":\n";
    return out;
}

// The kinds come from the .def list, where SCENE_KIND entries expand to nothing and SCENE_MARKER
// entries give the pairs. A marker not listed is printed as a raw word, so it is not lost.
std::string MarkerText(uint16_t word) {
    static const std::pair<uint16_t, int> kinds[] = {
#define SCENE_KIND(number, name)
#define SCENE_MARKER(marker, number) {marker, number},
#include "game/scene/words/scene_kinds.def"
#undef SCENE_MARKER
#undef SCENE_KIND
    };
    if (word == kSceneMarkerAlways) return "always";
    if (word == kSceneMarkerNever) return "never";
    for (auto [marker, kind] : kinds)
        if (marker == word) return "kind " + std::to_string(kind);
    return "word " + Hex(word, 4);
}

}  // namespace

std::string Disassemble(const SceneImage& image) {
    std::string out;
    bool printable = true;
    // A quote or backslash also rules out the quoted form, as the header is written without
    // escapes. Otherwise the four bytes become one number with the first byte on top: 1, 2, 3, 4
    // gives 0x01020304.
    for (uint8_t c : image.header) printable = printable && c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    if (printable) {
        out += ".header \"" + std::string(image.header, image.header + 4) + "\"\n";
    } else {
        uint32_t v = 0;
        for (uint8_t c : image.header) v = v << 8 | c;
        out += ".header " + Hex(v, 8) + "\n";
    }
    out += ".count " + std::to_string(image.sceneCount) + "\n";
    const int n = image.sceneCount;
    // The table may be shorter than the scene count; rows it lacks mean "never" and, like explicit
    // "never" rows, get no line.
    const int rows = std::min<int>(n, static_cast<int>(image.table.size()));
    std::set<int> tableTargets;
    for (int s = 1; s <= rows; ++s)
        if (image.table[s - 1] < kSceneMarkerFirst) tableTargets.insert(image.table[s - 1]);
    std::vector<uint16_t> tableCode;
    if (image.table.size() > static_cast<size_t>(n)) tableCode.assign(image.table.begin() + n, image.table.end());
    CodeText table(tableCode, n);
    // Must run before the rows are printed, since Labels() is filled by Render. The text itself is
    // kept back until after the scenes.
    std::string tableText = tableCode.empty() ? "" : table.Render(tableTargets);
    for (int s = 1; s <= rows; ++s) {
        uint16_t word = image.table[s - 1];
        if (word == kSceneMarkerNever) continue;
        out += ".table " + std::to_string(s) + " ";
        if (word >= kSceneMarkerFirst) out += MarkerText(word) + "\n";
        else if (table.Labels().count(word)) out += "code @L" + std::to_string(word) + "\n";
        else out += "code " + std::to_string(word) + "\n";
    }
    for (const auto& [number, words] : image.scenes) {
        if (words.empty()) continue;
        out += "\n.scene " + std::to_string(number) + "\n";
        if (image.pureChoices.count(number)) out += ".pure_choice\n";
        out += CodeText(words, 0).Render({});
    }
    if (!tableCode.empty()) out += "\n.tablecode\n" + tableText;
    return out;
}

}  // namespace sceneasm
