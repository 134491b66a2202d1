// The saved game: one binary file of the whole game state, name + ".wymr", and the saga as
// text beside it, name + ".txt". The file: the magic 'Tirn' (bytes "nriT"), the version (2;
// 0 and 1 are still read), a build constant, the omen, the previous forecast, the game length,
// the date and the harvest forecast; then the variables, the explored hexes, the treasure
// pool, the person pools, the clans, the tribes, the scenes and pending queue and the map's
// owners; and 'Tirn' again (GameFileSections holds them in that order).
// A file written by SaveGameFile then ends in a check: 'csum' and the CRC-32 (zlib's) of every
// byte before it, both u32, so that a flipped bit or bytes added are refused ('csum', 'tail').
// Readers that know no check stop at the trailer and never see it; files without it (written
// before it) still read, but must end at their trailer.
// It lives with the clan model because it writes every layer's state, the clans' among them.
//
// A save is made in memory and then replaces the file, so a failed save leaves the previous
// one; a load reads the whole file first and puts the state back as it was when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wymr {

constexpr int32_t kGameFileVersion = 2;
constexpr int32_t kGameFileBuild = 1402273417;

// One section of the file: its writer and its reader over the current save-file bytes. The
// readers throw the four-letter codes; the header's reader takes the version that the
// treasure and clan readers are given.
struct GameFileSection {
    const char* name;
    void (*save)();
    void (*load)();
};
std::span<const GameFileSection> GameFileSections();

// The file's bytes for the current state; sectionEnds, when given, gets the offset where each
// section of the table ends.
std::string GameFileBytes(std::vector<size_t>* sectionEnds = nullptr);
// The bytes as SaveGameFile writes them: body and its check.
std::string CheckedGameFile(std::string body);
// Reads a whole file's bytes, with or without their check, into the game state: 0, or the
// code that stopped it, the state then put back as it was.
int32_t ReadGameFileBytes(const std::string& bytes);

bool SaveGameFile(const char* name);
// name is the ".wymr" file; the saga comes from the same name with ".txt" in its place.
bool LoadGameFile(const char* name);

}  // namespace wymr
