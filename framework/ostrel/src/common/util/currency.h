// Price texts of store front-ends to a plain decimal amount and an ISO 4217 currency code.
#pragma once

#include <string>

namespace qmt::util {

// Groups of a marker, "~" and a three-letter code, followed by that currency's symbols.
extern const char16_t* const currencySymbolTable[];
extern const int currencySymbolTableSize;

// Splits the price (null reads as empty) into amount and currency and keeps both as the
// last results, one byte per unit (the unit's low 8 bits).
void parsePriceText(const char16_t* price);
// The last results, after parsing the price first when asked.
std::string getPriceAmount(const char16_t* price, bool parse);
std::string getPriceCurrency(const char16_t* price, bool parse);

}  // namespace qmt::util
