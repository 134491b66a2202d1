// The arithmetic and the texts of the management dialogs, apart from their screens: the
// slaughter's opening and yield, the thrall and weaponthane captions, the moot's mood words
// and policies, and the Other Side's rows by screen kind.
#pragma once

#include <cstdint>
#include <string>

namespace wymr {

// The cattle slider's opening value: the shortfall below need in cattle (1.6 food a head),
// at most cows; 0 when food reaches the need.
int slaughterOpening(int need, int food, int cows);
// Food from slaughtered cattle and horses: truncate(horses + 1.6 x cattle).
int slaughterFood(int cattle, int horses);
// The cows left after the slaughter, or -1 when the count would go below zero (then the
// cows stay as they are).
int cowsAfterSlaughter(int cows, int cattle);

// "Free 1 thrall." or "Free %d thralls." with the number freed.
std::string freeThrallsCaption(int freed);
// 1 adopt, 2 encourage, 3 let them go (also when no box is ticked).
int thrallWay(bool adopt, bool encourage);

// The weaponthane dialog's outcome; die is the roll of a die of 2, read only for a change
// above 1.
std::string weaponthaneOutcome(int change, bool fromFarmers, bool fromOutside, int die);

// The tribal mood word of script variable 248.
const char* tribalMoodWord(int32_t v);
// 1 merits, 2 generous, 4 ill, else 3 (friends or no box).
int16_t mootPolicy(bool merits, bool generous, bool ill);
// The moot's caption from the "TribalMood" text with its two slots; another conversion in
// the text leaves it as written, a missing text gives an empty caption.
std::string tribalMoodCaption(const char* format, const std::string& ruler, const std::string& mood);

struct OtherSideRow {
    const char* icon;
    const char* label;
    const char* help;
    const char* arch;
};
// Kinds 1 to 10; any other kind has a row of null texts.
OtherSideRow otherSideRow(int kind);

}  // namespace wymr
