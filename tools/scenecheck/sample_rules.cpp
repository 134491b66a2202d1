/*
 * Judges assembled scene code, the readers' page files, font lists and texts, and returns what it
 * finds as message strings, an empty list meaning no complaint. The two scene rules share one
 * walk: Reached gives the instruction positions that can run from a start, AnswersOn picks the
 * answers defined there, and each answer's start is walked in turn until no new one turns up. The
 * page rule opens files under the data folder itself, while the font and text rules work on
 * strings the caller has read. DrawableCharacters has to run before UndrawableText, which tests
 * against its set.
 */
#include "tools/scenecheck/sample_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "game/scene/words/scene_words.h"

namespace scenecheck {

namespace fs = std::filesystem;

using wymr::SceneEffect;
using wymr::SceneOpcodeInfo;
using wymr::SceneWordClass;

namespace {

// Words in this range define an answer; the two words after one are the index of the answer's code
// and the index of its text.
constexpr uint16_t kResponseFirst = 0x220, kResponseLast = 0x22F;
constexpr uint16_t kEnd = 0x400, kCall = 0x401, kGoto = 0x402, kBranch = 0x404, kFinish = 0x405;

bool IsResponse(uint16_t w) { return w >= kResponseFirst && w <= kResponseLast; }

// The operands string has one letter for each operand word, so its length is the number of words
// to step over. An unknown opcode counts as having none.
size_t OperandCount(const SceneOpcodeInfo* op) { return op ? std::strlen(op->operands) : 0; }

// Every word index that the code reaches from start, in the order met: through branches (both
// ways), jumps and calls, to the ends. An answer's code is not entered from its definition.
std::vector<size_t> Reached(const std::vector<uint16_t>& code, size_t start) {
    std::vector<size_t> order, todo{start};
    std::vector<bool> seen(code.size(), false);
    while (!todo.empty()) {
        size_t i = todo.back();
        todo.pop_back();
        // Also drops a start that lies past the end, so targets can be pushed without a check of
        // their own.
        while (i < code.size() && !seen[i]) {
            seen[i] = true;
            order.push_back(i);
            const uint16_t w = code[i];
            if (wymr::SceneWordClassOf(w) != SceneWordClass::Opcode) {
                ++i;
                continue;
            }
            const SceneOpcodeInfo* op = wymr::SceneOpcodeOf(w);
            const size_t n = OperandCount(op);
            if (w == kEnd || w == kFinish) break;
            // The word after the jump's operand is not reached by falling through, so only the
            // target is pushed.
            if (w == kGoto) {
                if (i + 1 < code.size()) todo.push_back(code[i + 1]);
                break;
            }
            if (w == kBranch) {
                if (i + 2 >= code.size()) break;
                // A branch takes three words. 0xFFFF on either side means going on after it, and
                // so does a true target that points at the branch's own second operand: for a
                // branch at 10, a true target of 0xFFFF or 12 becomes 13.
                const size_t after = i + 3;
                const uint16_t t = code[i + 1], f = code[i + 2];
                todo.push_back(t == 0xFFFF || t == i + 2 ? after : t);
                // Pushed last and so popped first: the false side is walked before the true side.
                todo.push_back(f == 0xFFFF ? after : f);
                break;
            }
            // An operand marked 'l' is a code index and becomes another start, while the walk also
            // goes on after the word. Answers are left out because AnswersOn collects their
            // starts, which lets the callers judge each answer apart from the scene.
            if (op && !IsResponse(w))
                for (size_t k = 0; k < n && i + 1 + k < code.size(); ++k)
                    if (op->operands[k] == 'l') todo.push_back(code[i + 1 + k]);
            // Steps over the operands, so the order holds no operand of a known opcode and callers
            // can classify code[i] directly.
            i += 1 + n;
        }
    }
    return order;
}

// A stored string of the code (its byte count, then the bytes two to a word), without the
// text control bytes.
std::string StringAt(const std::vector<uint16_t>& code, size_t at) {
    if (at >= code.size()) return "";
    const size_t bytes = code[at];
    std::string s;
    // The low byte of a word comes first: 0x6948 gives 'H' (0x48), then 'i' (0x69).
    auto byte = [&](size_t k) { return static_cast<char>(k % 2 ? code[at + 1 + k / 2] >> 8 : code[at + 1 + k / 2] & 0xFF); };
    // The second condition stops at the end of the code when the byte count promises more than is
    // there.
    for (size_t k = 0; k < bytes && at + 1 + k / 2 < code.size(); ++k) {
        const char c = byte(k);
        // A value's display text (byte 1 and its operand word) and the pronouns show as "...".
        if (c == 1) k += 2;
        // Bytes below 32 that are not covered here are dropped. The unsigned cast below keeps
        // bytes from 128 up where char is signed.
        if (c == 1 || (c >= 3 && c <= 8)) s += "...";
        else if (static_cast<unsigned char>(c) >= 32) s += c;
    }
    return s;
}

// Both are word indexes into the code of the same scene.
struct Answer {
    size_t start, text;
};

// The answers the code defines on the words of order.
void AnswersOn(const std::vector<uint16_t>& code, const std::vector<size_t>& order, std::vector<Answer>& out) {
    // The order must come from Reached, so that an operand that happens to look like an answer
    // word is not taken for one. A definition cut off by the end of the code is passed over.
    for (size_t i : order)
        if (IsResponse(code[i]) && i + 2 < code.size()) out.push_back({code[i + 1], code[i + 2]});
}

// Whether the word at i changes the game: a Change word, or an assignment whose left operand
// is an attribute of a clan, person or tribe.
bool Changes(const std::vector<uint16_t>& code, size_t i) {
    const uint16_t w = code[i];
    if (wymr::SceneWordClassOf(w) != SceneWordClass::Opcode) return false;
    // The word just before an operator is its left operand; an operator at index 0 has none and
    // changes nothing. An assignment to anything but an attribute, such as a variable, does not
    // count.
    if (w >= wymr::kSceneOperatorFirst && w <= wymr::kSceneOperatorLast)
        return wymr::SceneOperatorChanges(w) && i > 0 && wymr::SceneWordClassOf(code[i - 1]) == SceneWordClass::Attribute;
    const SceneOpcodeInfo* op = wymr::SceneOpcodeOf(w);
    return op && op->effect == SceneEffect::Change;
}

std::string PageFileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The words of a page outside its tags.
bool HasText(const std::string& html) {
    // Stops at the first visible character: "<p> </p>" has no text, "<p>a</p>" has.
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag && !std::isspace(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

}  // namespace

// Starts from the answers that the scene itself reaches and works through those that answers offer
// in turn.
std::vector<std::string> UnchangingAnswers(const sceneasm::SceneImage& image) {
    std::vector<std::string> faults;
    for (const auto& [number, code] : image.scenes) {
        if (code.empty() || image.pureChoices.count(number)) continue;
        std::vector<Answer> answers;
        AnswersOn(code, Reached(code, 0), answers);
        std::set<size_t> done;
        // The list grows inside the loop as answers offer further ones, so it is walked by index
        // with the size read anew on each round.
        for (size_t a = 0; a < answers.size(); ++a) {
            // A copy, because AnswersOn below may reallocate the list and leave a reference
            // dangling.
            const Answer answer = answers[a];
            // Answers that share a start run the same code, so it is judged once and reported
            // under the text met first. This also ends the loop when answers lead back to each
            // other.
            if (!done.insert(answer.start).second) continue;
            const std::vector<size_t> order = Reached(code, answer.start);
            bool changes = false;
            // Offering further answers is enough to pass here; those are added next and judged on
            // their own.
            for (size_t i : order) changes = changes || Changes(code, i) || IsResponse(code[i]);
            AnswersOn(code, order, answers);
            if (!changes)
                faults.push_back("scene " + std::to_string(number) + ": the answer \"" + StringAt(code, answer.text) +
                                 "\" changes nothing (mark the scene .pure_choice when it is only the player's choice)");
        }
    }
    return faults;
}

// Covers the same ground as UnchangingAnswers, but scenes marked as pure choices count too, since
// their operations are used all the same.
std::vector<std::string> UnusedFamilies(const sceneasm::SceneImage& image) {
    std::set<std::string> used;
    auto note = [&used](const std::vector<uint16_t>& code, const std::vector<size_t>& order) {
        for (size_t i : order)
            if (wymr::SceneWordClassOf(code[i]) == SceneWordClass::Opcode)
                if (const SceneOpcodeInfo* op = wymr::SceneOpcodeOf(code[i])) used.insert(op->family);
    };
    for (const auto& [number, code] : image.scenes) {
        if (code.empty()) continue;
        std::vector<Answer> answers;
        std::vector<size_t> order = Reached(code, 0);
        note(code, order);
        AnswersOn(code, order, answers);
        std::set<size_t> done;
        for (size_t a = 0; a < answers.size(); ++a) {
            if (!done.insert(answers[a].start).second) continue;
            order = Reached(code, answers[a].start);
            note(code, order);
            AnswersOn(code, order, answers);
        }
    }
    const size_t scenes = static_cast<size_t>(image.sceneCount);
    // The table begins with one start index for each scene, and the code they point to lies in the
    // same table, so it is passed as the code to walk. Entries from 0xFFF0 up are no starts and
    // are skipped.
    for (size_t s = 0; s < scenes && s < image.table.size(); ++s)
        if (image.table[s] < 0xFFF0) note(image.table, Reached(image.table, image.table[s]));
    std::vector<std::string> unused;
    std::set<std::string> listed;
    // listed lets a family through at its first opcode, so each unused one is named once, in the
    // order of the opcode table.
    for (const SceneOpcodeInfo& op : wymr::SceneOpcodes())
        if (listed.insert(op.family).second && !used.count(op.family)) unused.push_back(op.family);
    return unused;
}

std::vector<std::string> MissingReaderPages(const std::string& pageList, const std::string& dataFolder) {
    std::vector<std::string> missing;
    const fs::path data(dataFolder);
    // Notes a path that is missing or empty. With page set, the file must also show text outside
    // its tags, so a page of bare markup is reported as well.
    auto need = [&](const std::string& path, bool page) {
        const fs::path p = data / path;
        std::error_code e;
        if (!fs::is_regular_file(p, e) || fs::file_size(p, e) == 0) missing.push_back(path);
        else if (page && !HasText(PageFileText(p))) missing.push_back(path + " (it shows no text)");
    };
    // The row has to begin its line, spaces aside, so a row behind a comment mark is not counted.
    static const std::regex row(R"(^\s*READER_PAGE\((\w+),\s*(\w+)\))");
    std::istringstream lines(pageList);
    int chapter = 0;
    bool culture = false, map = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        // Counted for each row whatever its reader, because the numbers 15 and 16 below mean
        // places in the whole list.
        ++chapter;
        const std::string stem = m[1].str(), reader = m[2].str();
        if (reader == "Myth") {
            need("WyMr/textures/Lore/" + stem + ".jpg", false);
            // Myths 1 to 15 have a secret text; the Wanderer's first chapter only its short one.
            std::vector<std::string> kinds{"_mini"};
            // Chapter 3 needs three kinds in two layouts, six pages; chapter 16 needs two and
            // chapter 17 four.
            if (chapter != 16) kinds.push_back("_full");
            if (chapter < 16) kinds.push_back("_secret");
            for (const std::string& kind : kinds)
                for (const char* layout : {"", "_ni"}) need("WyMr/Text/" + stem + kind + layout + ".html", true);
        } else if (reader == "Culture") {
            need("WyMr/Text/" + stem + ".html", true);
            // These images are shared by all chapters of the reader, so they are asked for once
            // after the loop.
            culture = true;
        } else if (reader == "CultureMap") {
            map = true;
        } else if (reader == "Manual") {
            need("WyMr/Manual/" + stem + ".html", true);
        } else {
            missing.push_back("chapter " + std::to_string(chapter) + ": no reader " + reader);
        }
    }
    if (culture) need("WyMr/textures/Lore/LorePortrait.png", false), need("WyMr/textures/Lore/LoreBackground.jpg", false);
    if (map) need("WyMr/textures/Lore/background-map1024.png", false), need("WyMr/textures/Lore/background-map.png", false);
    // Catches a list that could not be read, which arrives here as an empty string and would
    // otherwise pass with nothing missing.
    if (chapter == 0) missing.push_back("the page list has no rows");
    return missing;
}

std::set<uint32_t> DrawableCharacters(const std::vector<std::string>& fontLists) {
    std::set<uint32_t> drawable;
    // A flag rather than a test for an empty set: when two fonts have nothing in common the set is
    // rightly empty, and a third font must not fill it again.
    bool first = true;
    static const std::regex chars(R"(\bchars\s+(\S+))");
    for (const std::string& list : fontLists) {
        std::istringstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (line.rfind("font ", 0) != 0 || !std::regex_search(line, m, chars)) continue;
            std::set<uint32_t> font;
            std::istringstream ranges(m[1].str());
            for (std::string range; std::getline(ranges, range, ',');) {
                const size_t dash = range.find('-');
                // Base 0 takes decimal and 0x numbers alike. "0x20-0x7E,0xA0" gives 95 characters
                // and one more, 96; a part without a dash is a range of one.
                const uint32_t a = static_cast<uint32_t>(std::stoul(range.substr(0, dash), nullptr, 0));
                const uint32_t b = dash == std::string::npos ? a : static_cast<uint32_t>(std::stoul(range.substr(dash + 1), nullptr, 0));
                for (uint32_t c = a; c <= b; ++c) font.insert(c);
            }
            if (first) drawable = font;
            else
                for (auto it = drawable.begin(); it != drawable.end();) it = font.count(*it) ? std::next(it) : drawable.erase(it);
            first = false;
        }
    }
    // Line breaks and tabs need no glyph. They are added after the fonts are intersected, which
    // would remove them, and not when no font was read, so that the caller still sees an empty
    // set.
    if (!first)
        for (uint32_t c : {uint32_t('\n'), uint32_t('\r'), uint32_t('\t')}) drawable.insert(c);
    return drawable;
}

std::vector<std::string> UndrawableText(const std::string& file, const std::string& text,
                                        const std::set<uint32_t>& drawable) {
    std::vector<std::string> faults;
    const bool html = file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0;
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "&nbsp;"};
    int line = 1;
    auto fault = [&](const std::string& what) {
        // At most 20 messages for a file, so a text in a wrong encoding does not flood the output.
        if (faults.size() < 20) faults.push_back(file + ":" + std::to_string(line) + ": " + what);
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The first byte tells the length of the sequence. 0 marks a byte that cannot begin one,
        // such as a continuation byte.
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char more = static_cast<unsigned char>(text[i + k]);
            valid = (more & 0xC0) == 0x80;
            // Each further byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // U+00E9.
            code = code << 6 | (more & 0x3F);
        }
        if (!valid) {
            fault("a byte that is no UTF-8 (0x" + [](unsigned v) {
                static const char* hex = "0123456789ABCDEF";
                return std::string{hex[v >> 4], hex[v & 15]};
            }(c) + ")");
            // Moves on by a single byte, so that good characters right after a bad one are still
            // read.
            ++i;
            continue;
        }
        if (!drawable.count(code)) {
            std::ostringstream s;
            s << "U+" << std::uppercase << std::hex << code << " \"" << text.substr(i, length)
              << "\", which the fonts do not have";
            fault(s.str());
        }
        if (html && c == '&') {
            bool known = false;
            // An entity cut off by the end of the text does not match, as compare then sees fewer
            // characters.
            for (const char* e : kEntities) known = known || text.compare(i, std::strlen(e), e) == 0;
            if (!known) fault("an entity the readers do not know: " + text.substr(i, std::min<size_t>(8, text.size() - i)));
        }
        if (c == '\n') ++line;
        i += length;
    }
    return faults;
}

}  // namespace scenecheck
