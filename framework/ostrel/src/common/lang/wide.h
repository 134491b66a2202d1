// Routines on NUL-terminated UTF-16 texts, and the lower/upper-case mapping of UTF-16 units
// (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters; other units map to
// themselves).
#pragma once

#include <cstddef>

namespace qmt::lang {

bool isUpperUnit(char16_t u);
bool isLowerUnit(char16_t u);
char16_t toLowerUnit(char16_t u);
char16_t toUpperUnit(char16_t u);

int wideStringLength(const char16_t* s);
// -1, 0 or 1 by the first differing unit.
int compareWideStrings(const char16_t* a, const char16_t* b);
// Difference of the first differing lower-cased units; for a null argument sets the error
// number to 22 and answers 0x7FFFFFFF.
int compareWideStringsIgnoreCase(const char16_t* a, const char16_t* b);
// First occurrence of needle in text, or null.
const char16_t* findWideString(const char16_t* text, const char16_t* needle);
char16_t* copyWideString(char16_t* dest, const char16_t* src);
char16_t* appendWideString(char16_t* dest, const char16_t* src);
// Copies at most n units, stopping at a terminator and filling the rest of the n with 0.
char16_t* copyWideStringN(char16_t* dest, const char16_t* src, size_t n);
// In place; null sets the error number to 22 and answers null.
char16_t* wideToLower(char16_t* s);
char16_t* wideToUpper(char16_t* s);

}  // namespace qmt::lang
