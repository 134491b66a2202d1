/*
 * Converts operand words to their $ text and back, and prints fixed-point numbers exactly.
 * OperandText and ParseOperand mirror each other: a variable appears by name if it has one,
 * otherwise by number, with :n added for an attribute.
 */
#include "tools/sceneasm/text_form.h"

#include <cstdlib>

#include "game/scene/words/scene_words.h"
#include "game/scene/words/script_var_ids.h"

using namespace wymr;

namespace sceneasm {
namespace {

std::string VariableText(int n) {
    ScriptVarInfo info = ScriptVarInfoOf(n);
    return info.name ? info.name : std::to_string(n);
}

// Base 0 accepts 0x10 as 16 and 010 as 8. The empty text is refused first because strtol would
// leave `end` at the terminator and pass it as 0.
bool ParseNumber(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return *end == '\0';
}

}  // namespace

// An attribute word holds the variable in its low byte and the attribute in the seven bits above.
// Any other word is printed as a variable, so callers check the class first.
std::string OperandText(uint16_t word) {
    if (SceneWordClassOf(word) == SceneWordClass::Attribute)
        return "$" + VariableText(word & 0xFF) + ":" + std::to_string(word >> 8 & 0x7F);
    return "$" + VariableText(word & 0xFFF);
}

bool ParseOperand(const std::string& text, uint16_t& word) {
    if (text.size() < 2 || text[0] != '$') return false;
    std::string body = text.substr(1), attribute;
    size_t colon = body.find(':');
    if (colon != std::string::npos) {
        attribute = body.substr(colon + 1);
        body.resize(colon);
    }
    // Names are tried before numbers. `word` is set only on success.
    long variable = ScriptVarByName(body.c_str());
    if (variable < 0 && !ParseNumber(body, variable)) return false;
    if (colon == std::string::npos) {
        if (variable < 0 || variable > 0xFFF) return false;
        word = SceneVariableWord(static_cast<int>(variable));
        return true;
    }
    long a = 0;
    if (!ParseNumber(attribute, a) || a < 0 || a > 127 || variable < 0 || variable > 255) return false;
    word = SceneAttributeWord(static_cast<int>(a), static_cast<int>(variable));
    return true;
}

std::string FixedText(int32_t whole, uint16_t fraction) {
    std::string text = std::to_string(whole);
    if (fraction == 0) return text;
    // fraction / 65536 = fraction * 5^16 / 10^16: sixteen decimals say it exactly.
    std::string digits = std::to_string(fraction * 152587890625ULL);
    digits.insert(0, 16 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    return text + "." + digits;
}

}  // namespace sceneasm
