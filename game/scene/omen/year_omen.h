// The year's omen: drawn at Sacred Time, kept for the year. Many omens queue a scene now and
// its outcome a year later; a few change a value at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wymr {

constexpr int kOmenCodes = 78;
extern int16_t YearOmen;  // -1 none, 0..77

// 1 good, 0 neutral, -1 bad, -2 very bad; 0 outside 0..77.
int OmenValue(int code);

int16_t DrawYearOmen();
// The texts of codes -2..77 (game content; -2 and -1 tell of failed rituals).
void SetOmenTexts(std::vector<std::string> texts);
// The current code's text; "" when the content lacks it.
const char* OmenText();
void ClearYearOmen();

}  // namespace wymr
