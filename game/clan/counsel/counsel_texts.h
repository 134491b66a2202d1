// The words of the advisors' lines: one table of line ids to texts, read from the data folder
// ("WyMr/counsel.txt") through the game's file layer at start. A line's text may hold slots
// that the builder fills: {n} takes the n-th piece as it is; {n|one|many} takes a number and
// the word for one or for any other count ("3 cows", "1 cow"); {dN} names deity N.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "game/scene/text/text_buffer.h"

namespace wymr {

constexpr const char* kCounselTextFileName = "WyMr/counsel.txt";

using CounselTextTable = std::map<std::string, std::string>;

// Lines 'id | text' ('; ' comments and blank lines skipped); the text is kept as written after
// the first " | ". A line without the bar, a repeated id, bytes that are not UTF-8 text or a
// last line without its line feed (a file cut short) refuses the whole text.
bool ParseCounselTexts(const std::string& text, CounselTextTable& out, std::string& error);
// On failure the table stays as it was and CounselTextError says why.
bool LoadCounselTexts(const char* path = kCounselTextFileName);
const std::string& CounselTextError();
void SetCounselTexts(CounselTextTable table);
const CounselTextTable& CounselTexts();

// The text of a line id; a missing id gives the id itself, so that the gap shows.
const char* CounselText(const char* id);
// The line's text with its slots filled, into the buffer.
void ComposeCounselLine(CTextBuffer& buffer, const char* id, std::initializer_list<std::string> pieces);

}  // namespace wymr
