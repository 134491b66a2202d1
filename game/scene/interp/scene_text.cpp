/*
 * Expands the control bytes of a text in one pass from left to right, editing the string in place.
 * Code 1 goes through ScriptLoadOperand and so overwrites ScriptAccumulator; it can also change
 * ScriptSubjectSex, which the words for codes 3 to 8 read. The order of the codes within a text
 * therefore matters.
 */
#include "game/scene/interp/scene_text.h"

#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

namespace {

constexpr char kAlternatives = 2;

// Words for codes 3..8: female, male.
constexpr const char* kSubjectWords[6][2] = {
    {"Her", "His"}, {"her", "his"}, {"She", "He"}, {"she", "he"}, {"woman", "man"}, {"her", "him"},
};

// Matches 0xBA00 to 0xBAFF: top bit set, attribute 58, the variable in the low byte.
bool IsSubjectSexWord(uint16_t word) { return (word & 0x8000) && ((word >> 8) & 0x7F) == 58; }

// Leaves one of the alternatives of the code at i standing at i.
void PickAlternative(std::string& text, size_t i) {
    const size_t count = i + 1;
    // The search starts after the count byte, since a count of 2 has the same value as the closing
    // byte.
    const size_t close = count + 1 < text.size() ? text.find(kAlternatives, count + 1) : std::string::npos;
    if (count + 1 >= text.size() || close == std::string::npos) {
        text.erase(i, 1);
        return;
    }
    const int k = RollDie(static_cast<unsigned char>(text[count]));
    size_t p = count;
    for (int move = 1; move < k; ++move) p = text.find('/', p == std::string::npos ? 0 : p + 1);
    if (k <= 1 || p == std::string::npos || p <= count || p > close) p = count;
    const size_t start = p + 1;
    size_t end = text.find('/', start);
    if (end == std::string::npos || end > close) end = close;
    // The tail goes first so that i and start stay valid. For a/b/c and k = 2 this removes "/c"
    // with the closing byte, and the next erase removes all from the code up to b.
    text.erase(end, close - end + 1);
    text.erase(i, start - i);
}

}  // namespace

void ExpandSceneText(std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char code = static_cast<unsigned char>(text[i]);
        switch (code) {
        case 0: text.erase(i, 1); break;
        case 1: {
            if (i + 2 >= text.size()) {
                text.erase(i);
                return;
            }
            const uint16_t word = static_cast<uint16_t>(static_cast<unsigned char>(text[i + 1]) << 8 |
                                                        static_cast<unsigned char>(text[i + 2]));
            text.erase(i, 3);
            ScriptLoadOperand(word);
            // This word adds no text, so i stays on the byte that has just moved up to it.
            if (IsSubjectSexWord(word)) continue;
            text.insert(i, ScriptAccumulator.Text());
            break;
        }
        case 2: PickAlternative(text, i); break;
        case 3: case 4: case 5: case 6: case 7: case 8:
            text.replace(i, 1, kSubjectWords[code - 3][ScriptSubjectSex == 2 ? 0 : 1]);
            break;
        default: break;
        }
        ++i;
    }
}

}  // namespace wymr
