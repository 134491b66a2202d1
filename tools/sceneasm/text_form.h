// Pieces of the text form that the assembler and the disassembler share.
#pragma once

#include <cstdint>
#include <string>

namespace sceneasm {

// The sex-agreeing words of scene texts (control bytes 3..8), by their male form.
inline constexpr const char* kSexWords[] = {"His", "his", "He", "he", "man", "him"};
inline constexpr int kSexWordFirstByte = 3;

// An operand word as "$name" / "$n" (variable) or "$name:a" (attribute a of a variable).
std::string OperandText(uint16_t word);
// Parses "$..." into a variable or attribute word; false when it is not one.
bool ParseOperand(const std::string& text, uint16_t& word);

// The exact decimal text of a fixed-point value (whole part and 1/65536 fraction).
std::string FixedText(int32_t whole, uint16_t fraction);

}  // namespace sceneasm
