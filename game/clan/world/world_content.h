// The names of the game world that live in the game data: clan names, given names, portrait
// stems named after persons, chief names of the two wandering clans, deity and treasure
// names. They come from one text file of the data folder ("WyMr/world.txt"), read through
// the game's file layer once at start; until it is read every table is empty.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace wymr {

constexpr const char* kWorldContentFileName = "WyMr/world.txt";

struct WorldNamePair {
    std::string singular;
    std::string plural;  // the singular when the file gives none
};

// One person of the new game's fixed starting lists: 'name | sex | age | stem | kind |
// deities | trait bits | seven skills' in the file, "*" for a drawn name.
struct WorldPersonRow {
    std::string name;  // empty: drawn at the start
    char sex = 'm';
    int16_t age = 0;
    std::string stem;
    int16_t kind = 0;
    uint32_t deityMask = 0;
    uint32_t traits = 0;
    double skills[7] = {};
};

// A place the map labels by its zone's name: always, while a script variable is set, or once
// one of some scenes has been played; drawn under its alternative label when it has one.
struct WorldMapPlace {
    std::string name;
    int16_t variable = 0;          // 0: no variable to wait for
    std::vector<int16_t> scenes;   // empty: no scene to wait for
    std::string alternative;       // empty: the zone's name
    bool nudgeLeft = false;        // the label sits 2.5 pixels left of the label point
};

struct WorldContent {
    static constexpr size_t kClanNames = 67, kFactionNames = 18, kClan31Names = 5,
                            kFemaleNames = 50, kMaleNames = 144, kDeityNames = 20,
                            kTreasureNames = 133, kTribeNames = 10,
                            kClanDescriptions = 44, kStemMax = 11,
                            kBlessingSlots = 80, kMythwalkNames = 9, kExplorationPlaces = 12, kMysteryNames = 16, kCommonPersons = 4,
                            kStandardPersons = 15, kSecondPersons = 20, kSpecialPersons = 2, kTribeRoutePlaces = 7,
                            kOmenTexts = 80;

    std::vector<WorldNamePair> clanNames;     // the clan-name pool's table
    std::vector<WorldNamePair> factionNames;  // clans 27..44
    WorldNamePair clan7;
    std::vector<WorldNamePair> clan31Names;
    std::vector<std::string> femaleNames, maleNames;
    // Stems of the craft, farm and trick portrait rows that are named after a person.
    std::string craftStem, farmStem, trickStem;
    std::vector<std::string> chiefNames;  // clans 31 and 32, in turn
    std::vector<std::string> deityNames;  // deity 1 first
    std::vector<std::string> deityDescriptions;  // deity 1 first; empty when the content has none
    std::vector<std::string> treasureNames;  // kind 1 first
    std::vector<std::string> treasureDescriptions;  // one line per kind, kind 1 first
    std::vector<std::string> tribeNames;
    // What each of clans 1..44 is known for (a special faction's line stands alone).
    std::vector<std::string> clanDescriptions;
    // Optional: the blessings of deity d's slot s at (d - 1) x 4 + s (empty where the deity
    // has none), their longer descriptions, and the names of Mythwalks 1..9.
    std::vector<std::string> blessingNames, blessingDescriptions, mythwalkNames;
    // Optional: what the sending dialog tells of Mythwalks 1..9.
    std::vector<std::string> mythwalkDescriptions;
    // Optional: the zone names of the twelve places an exploration tells apart, and the names
    // of mysteries 1..16.
    std::vector<std::string> explorationPlaces, mysteryNames;
    // Optional: the zone names that the routes to the tribe's clans lead to, in their order.
    std::vector<std::string> tribeRoutePlaces;
    // Optional: what the diviners say of each year omen code, -2 first.
    std::vector<std::string> omenTexts;
    // The new game's persons: the common list, the standard clan's and the second fixed
    // clan's own lists, and the two special magic persons (name and portrait stem).
    std::vector<WorldPersonRow> commonPersons, standardPersons, secondPersons;
    std::vector<WorldNamePair> specialPersons;
    // The ancient lore's paragraphs and sentences by key ('key | text').
    std::map<std::string, std::string> lore;
    // Optional: the name of the map zone that is a clan's fixed home ('clan | zone name').
    std::map<int16_t, std::string> homeZones;
    // Optional: the intro's clan-history lines, entry 10 x page + answer - 1 ('entry | line').
    std::map<int16_t, std::string> clanHistory;
    // Optional: the special places the map labels ('name | when | alternative [| left]').
    std::vector<WorldMapPlace> mapPlaces;
};

// Parses the text form (described at the top of the sample file), which ends with an "[end]"
// line. A text cut short (no "[end]", or a last line without its line feed), bytes that are
// not UTF-8 text, a section with the wrong number of entries, an unknown section, an empty
// name or a stem longer than 11 characters refuses the whole text: false, out untouched,
// error says what and on which line.
bool ParseWorldContent(const std::string& text, WorldContent& out, std::string& error);

// Reads a text file of the data folder through the game's file layer; false with the reason
// when it cannot be opened or is larger than 1 MB.
bool ReadGameTextFile(const char* path, std::string& text, std::string& error);
// Whether a text file's bytes are text: UTF-8 without control characters but tab and carriage
// return, every line ended by its line feed (a file cut inside a line has none at its end).
// False with the line and what is wrong there.
bool CheckGameText(const std::string& text, std::string& error);

// Reads the file through the game's file layer and makes it the world's content; on failure
// the content stays as it was and WorldContentError says why.
bool LoadWorldContent(const char* path = kWorldContentFileName);
const std::string& WorldContentError();

const WorldContent& World();
// Replaces the content (a new game's tests build their own); an empty one clears it.
void SetWorldContent(WorldContent content);

// The name of deity 1..20 ("none" for any other number) and of treasure kind 1..133 (empty
// for any other kind or one the content lacks).
const char* WorldDeityName(int deity);
// The name as a sentence uses it: deities 1 and 20 have their own forms (lore
// "deity_sentence1" and "deity_sentence20"); the others, and those two without it, the name.
const char* WorldDeitySentenceName(int deity);
// The description of deity 1..20; empty for any other number or when the content lacks it.
const char* WorldDeityDescription(int deity);
const char* WorldTreasureName(int kind);
// Blessing slot 0..3 of deity 1..20 and Mythwalk 1..9; empty when the content lacks them.
const char* WorldBlessingName(int deity, int slot);
const char* WorldBlessingDescription(int deity, int slot);
const char* WorldMythwalkName(int k);
// The text of Mythwalk 1..9 ("" when missing) and the deity whose role it plays (0 for any other k).
const char* WorldMythwalkDescription(int k);
int WorldMythwalkDeity(int k);
// The zone name of tribe route k from 0 (the last name serves every k beyond it); "" when missing.
const char* WorldTribeRoutePlace(int k);
// The place 1..12 whose name the zone bears, 0 for none; the name of mystery 1..16 ("" when missing).
int ExplorationPlaceOf(const std::string& zoneName);
const char* WorldMysteryName(int k);
// The lore text of that key; "" when the content lacks it.
const std::string& WorldLore(const std::string& key);
// A text's slots filled: {n} the n-th piece as it is, {n|one|many} a number and the word for
// one or for any other count, {dN} the name of deity N; a slot naming no piece stays empty.
std::string FillTextSlots(const std::string& text, std::initializer_list<std::string> pieces);
// The lore text of that key with its slots filled.
std::string ComposedLore(const std::string& key, std::initializer_list<std::string> pieces);
// The intro's clan-history line of that entry; "" when the content has none.
const char* WorldClanHistoryLine(int entry);
// The fixed home zone's name of a clan; empty when the content names none.
std::string HomeZoneName(int clan);

}  // namespace wymr
