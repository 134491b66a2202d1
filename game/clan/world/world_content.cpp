/*
 * Reads the game's names and texts from a sectioned text file, checks them, and serves them to the
 * rest of the game. LoadWorldContent reads the file, ParseWorldContent sorts its lines into
 * sections and converts each by the kind given in kSections, and SetWorldContent installs the
 * result. A failure at any stage before that leaves the previous content in place and a message in
 * g_error. The lookups at the end read the installed content and mostly answer an empty text for a
 * number or key it lacks.
 */
#include "game/clan/world/world_content.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "engine/core/crt/crt.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"

namespace wymr {

namespace {

// Many lookups return pointers or references into this object, so those must not be kept across a
// SetWorldContent call.
WorldContent g_world;
std::string g_error;

// Blessings: "deity/slot | text" for blessing slot 0..3 of deity 1..20, each key once.
// Keyed: "key | text", each key once.
// Homes: "clan | zone name" for clan 1..127, each clan once.
// History: "entry | line" for entry 0..149 (10 x page + answer - 1), each entry once.
// Places: "name | when | alternative [| left]", when "-", "var N" or "scene N...", "-" for no
// alternative.
enum class Entry { Pairs, Pair, Names, Stems, Persons, Keyed, Blessings, Homes, History, Places };

// One row of the section table. The member pointers say which WorldContent table receives the
// entries; where they are null, the parser stores that kind of entry by its own branch.
struct Section {
    const char* name;
    Entry entry;
    size_t count;  // 0: one or more
    std::vector<WorldNamePair> WorldContent::*pairs;
    std::vector<std::string> WorldContent::*names;
    std::vector<WorldPersonRow> WorldContent::*persons = nullptr;
    bool optional = false;  // an absent section leaves its table empty
};

// The order matters in one place: ParseWorldContent takes portrait_stems by its index 6, so a row
// added or moved before it must change that index too.
const Section kSections[] = {
    {"clan_names", Entry::Pairs, WorldContent::kClanNames, &WorldContent::clanNames, nullptr},
    {"faction_names", Entry::Pairs, WorldContent::kFactionNames, &WorldContent::factionNames, nullptr},
    {"clan7_name", Entry::Pair, 1, nullptr, nullptr},
    {"clan31_names", Entry::Pairs, WorldContent::kClan31Names, &WorldContent::clan31Names, nullptr},
    {"female_names", Entry::Names, WorldContent::kFemaleNames, nullptr, &WorldContent::femaleNames},
    {"male_names", Entry::Names, WorldContent::kMaleNames, nullptr, &WorldContent::maleNames},
    {"portrait_stems", Entry::Stems, 3, nullptr, nullptr},
    {"chief_names", Entry::Names, 0, nullptr, &WorldContent::chiefNames},
    {"deity_names", Entry::Names, WorldContent::kDeityNames, nullptr, &WorldContent::deityNames},
    {"deity_descriptions", Entry::Names, WorldContent::kDeityNames, nullptr, &WorldContent::deityDescriptions, nullptr, true},
    {"treasure_names", Entry::Names, WorldContent::kTreasureNames, nullptr, &WorldContent::treasureNames},
    {"treasure_descriptions", Entry::Names, WorldContent::kTreasureNames, nullptr, &WorldContent::treasureDescriptions},
    {"tribe_names", Entry::Names, WorldContent::kTribeNames, nullptr, &WorldContent::tribeNames},
    {"clan_descriptions", Entry::Names, WorldContent::kClanDescriptions, nullptr, &WorldContent::clanDescriptions},
    {"common_persons", Entry::Persons, WorldContent::kCommonPersons, nullptr, nullptr, &WorldContent::commonPersons},
    {"standard_persons", Entry::Persons, WorldContent::kStandardPersons, nullptr, nullptr, &WorldContent::standardPersons},
    {"second_persons", Entry::Persons, WorldContent::kSecondPersons, nullptr, nullptr, &WorldContent::secondPersons},
    {"special_persons", Entry::Pairs, WorldContent::kSpecialPersons, &WorldContent::specialPersons, nullptr},
    {"lore", Entry::Keyed, 0, nullptr, nullptr},
    {"blessing_names", Entry::Blessings, 0, nullptr, &WorldContent::blessingNames, nullptr, true},
    {"blessing_descriptions", Entry::Blessings, 0, nullptr, &WorldContent::blessingDescriptions, nullptr, true},
    {"mythwalk_names", Entry::Names, WorldContent::kMythwalkNames, nullptr, &WorldContent::mythwalkNames, nullptr, true},
    {"mythwalk_descriptions", Entry::Names, WorldContent::kMythwalkNames, nullptr, &WorldContent::mythwalkDescriptions,
     nullptr, true},
    {"exploration_places", Entry::Names, WorldContent::kExplorationPlaces, nullptr, &WorldContent::explorationPlaces, nullptr, true},
    {"mystery_names", Entry::Names, WorldContent::kMysteryNames, nullptr, &WorldContent::mysteryNames, nullptr, true},
    {"home_zones", Entry::Homes, 0, nullptr, nullptr, nullptr, true},
    {"tribe_route_places", Entry::Names, WorldContent::kTribeRoutePlaces, nullptr, &WorldContent::tribeRoutePlaces, nullptr, true},
    {"omen_texts", Entry::Names, WorldContent::kOmenTexts, nullptr, &WorldContent::omenTexts, nullptr, true},
    {"map_places", Entry::Places, 0, nullptr, nullptr, nullptr, true},
    {"clan_history", Entry::History, 0, nullptr, nullptr, nullptr, true},
};
constexpr size_t kSectionCount = sizeof(kSections) / sizeof(kSections[0]);

// Carriage returns are cut as well, so lines ending in CR LF read the same as lines ending in LF.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Empty pieces are kept and at least one piece comes back: "a||b" gives three, and an empty string
// gives one empty piece. Callers rely on this to count fields, and those splitting at spaces drop
// the empty ones themselves.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1) out.push_back(Trim(s.substr(from, at - from)));
    out.push_back(Trim(s.substr(from)));
    return out;
}

// The whole string must be the number: "12x", "+5", an empty string and a value too large for T
// all fail. After a failure out may still have changed, as "12x" stores 12 first.
template <typename T>
bool Number(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [at, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && at == end;
}

// Space-separated bit numbers 0..30 into a mask; "-" for none.
bool Bits(const std::string& s, int low, uint32_t& mask) {
    mask = 0;
    if (s == "-") return true;
    for (const std::string& w : Split(s, ' ')) {
        int bit = -1;
        if (w.empty()) continue;
        if (!Number(w, bit) || bit < low || bit > 30) return false;
        // "1 4" gives 2 + 16 = 18. The upper limit of 30 keeps the mask's top bit clear.
        mask |= 1u << bit;
    }
    // An empty field fails here, so having no bits must be written as "-".
    return mask != 0;
}

// Eight fields: name, sex, age, stem, kind, deity bits, trait bits and seven skills, the last
// three each separated by spaces. A name of "*" stands for no fixed name and is stored empty. The
// row is filled as the checks go along, so after false it is only partly set and the caller must
// drop it.
bool ParsePerson(const std::string& line, WorldPersonRow& p) {
    const std::vector<std::string> f = Split(line, '|');
    if (f.size() != 8 || f[0].empty() || f[1].size() != 1) return false;
    p.name = f[0] == "*" ? "" : f[0];
    p.sex = f[1][0];
    p.stem = f[3];
    std::vector<std::string> skills;
    for (const std::string& w : Split(f[7], ' '))
        if (!w.empty()) skills.push_back(w);
    if ((p.sex != 'm' && p.sex != 'f') || !Number(f[2], p.age) || p.age < 1 || p.stem.empty() ||
        p.stem.size() > WorldContent::kStemMax || !Number(f[4], p.kind) || !Bits(f[5], 1, p.deityMask) ||
        !Bits(f[6], 0, p.traits) || skills.size() != 7)
        return false;
    for (size_t i = 0; i < 7; ++i)
        if (!Number(skills[i], p.skills[i]) || p.skills[i] < 0 || p.skills[i] > 10) return false;
    return true;
}

// The third field cannot be left blank; "-" is what says there is no alternative. A fourth field
// is accepted only as the word "left". Lengths are counted in bytes, not letters.
bool ParsePlace(const std::string& line, WorldMapPlace& p) {
    const std::vector<std::string> f = Split(line, '|');
    if (f.size() < 3 || f.size() > 4 || f[0].empty() || f[0].size() > 99 || f[2].empty()) return false;
    p.name = f[0];
    p.alternative = f[2] == "-" ? "" : f[2];
    if (f.size() == 4 && f[3] != "left") return false;
    p.nudgeLeft = f.size() == 4;
    std::vector<std::string> when;
    for (const std::string& w : Split(f[1], ' '))
        if (!w.empty()) when.push_back(w);
    // With "-" the place keeps its default variable and an empty scene list.
    if (when.size() == 1 && when[0] == "-") return true;
    if (when.size() == 2 && when[0] == "var") return Number(when[1], p.variable) && p.variable > 0;
    if (when.size() < 2 || when[0] != "scene") return false;
    for (size_t i = 1; i < when.size(); ++i) {
        int16_t scene = 0;
        if (!Number(when[i], scene) || scene < 1) return false;
        p.scenes.push_back(scene);
    }
    return true;
}

}  // namespace

// Walks the text once, one character at a time, and checks that it is UTF-8 without stray control
// bytes and ends in a line feed. The line counter moves only on line feeds, so an error names the
// line as an editor shows it. Empty text passes here.
bool CheckGameText(const std::string& text, std::string& error) {
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Returns false so that a caller can set the message and fail in one statement.
        const auto at = [&](const std::string& what) {
            error = "line " + std::to_string(line) + ": " + what;
            return false;
        };
        if (c == '\n') {
            ++line, ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            if (c != '\t' && c != '\r') return at("control byte " + std::to_string(c) + " in the text");
            ++i;
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        // A UTF-8 sequence: its lead byte says how many follow; no overlong or surrogate form.
        const size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        // The remaining length includes the lead byte, so a three-byte character needs more than 2
        // bytes left. Testing this first keeps the reads below inside the text.
        if (more == 0 || text.size() - i <= more) return at("a byte that is not UTF-8 text");
        const auto next = static_cast<unsigned char>(text[i + 1]);
        // Some lead bytes narrow the range of the second byte. After 0xF4 it must stay below 0x90,
        // since Unicode ends at U+10FFFF. The loop below still checks that it is a continuation
        // byte.
        const bool firstOk = c == 0xE0 ? next >= 0xA0 : c == 0xED ? next < 0xA0 : c == 0xF0 ? next >= 0x90
                             : c == 0xF4 ? next < 0x90 : true;
        bool ok = firstOk;
        for (size_t k = 1; k <= more; ++k) ok = ok && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!ok) return at("a byte that is not UTF-8 text");
        i += more + 1;
    }
    if (!text.empty() && text.back() != '\n') {
        error = "line " + std::to_string(line) + " has no line feed: the text is cut short";
        return false;
    }
    return true;
}

// Works in two passes: the first sorts lines by section and checks the headings, the second
// converts each section's entries. Everything is built in a local object and moved to out at the
// end, so out is untouched when the result is false.
bool ParseWorldContent(const std::string& text, WorldContent& out, std::string& error) {
    if (!CheckGameText(text, error)) return false;
    WorldContent w;
    std::vector<std::string> lines[kSectionCount];
    // The line of each entry and of each section's heading, for the errors.
    std::vector<size_t> lineNumbers[kSectionCount];
    size_t headings[kSectionCount] = {};
    bool seen[kSectionCount] = {};
    bool ended = false;
    int current = -1;
    size_t pos = 0, lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Blank lines and comments are counted too, before they are skipped, so that the numbers
        // in errors match the file.
        ++lineNo;
        if (line.empty() || line[0] == ';') continue;
        if (ended) {
            error = "line " + std::to_string(lineNo) + ": text after [end]";
            return false;
        }
        if (line == "[end]") {
            ended = true;
            continue;
        }
        if (line.front() == '[') {
            // Forgets the previous section first, so an unknown heading is refused instead of
            // adding its entries to the section above.
            current = -1;
            std::string name = line.back() == ']' ? line.substr(1, line.size() - 2) : "";
            for (size_t i = 0; i < kSectionCount; ++i)
                if (name == kSections[i].name) current = static_cast<int>(i);
            if (current < 0 || seen[current]) {
                error = "line " + std::to_string(lineNo) + ": unknown or repeated section " + line;
                return false;
            }
            seen[current] = true;
            headings[current] = lineNo;
            continue;
        }
        if (current < 0) {
            error = "line " + std::to_string(lineNo) + ": entry outside a section";
            return false;
        }
        lines[current].push_back(line);
        lineNumbers[current].push_back(lineNo);
    }
    // The end mark catches a text cut off exactly between two lines, which the line feed check
    // cannot notice.
    if (!ended) {
        error = "no [end] after line " + std::to_string(lineNo) + ": the text is cut short";
        return false;
    }
    for (size_t i = 0; i < kSectionCount; ++i) {
        const Section& s = kSections[i];
        const std::vector<std::string>& entries = lines[i];
        // A heading with no entries under it counts as absent for an optional section.
        if (s.optional && entries.empty()) continue;
        // Each error names the line of the entry (or of the section's heading) it is about.
        const auto lineOf = [&](const std::string& e) {
            // The index comes from the entry's address, so e must refer to an element of entries
            // itself; a copy would give a meaningless index. With no such entry the heading's line
            // is used.
            const size_t k = static_cast<size_t>(&e - entries.data());
            return "line " + std::to_string(k < entries.size() ? lineNumbers[i][k] : headings[i]) + ": ";
        };
        if (s.entry == Entry::Blessings) {
            std::vector<std::string>& table = w.*s.names;
            // Starts with every slot empty. As an entry must have text, a slot that is not empty
            // has already been given, and one never given reads as an empty string.
            table.assign(WorldContent::kBlessingSlots, "");
            for (const std::string& e : entries) {
                const size_t bar = e.find('|');
                const std::string key = Trim(e.substr(0, bar));
                const std::string text = bar == std::string::npos ? "" : Trim(e.substr(bar + 1));
                int d = 0, slot = -1;
                const char* end = key.data() + key.size();
                // "3/2" gives deity 3 and slot 2, stored at (3 - 1) * 4 + 2 = 10. No spaces may
                // stand around the slash, because from_chars does not skip them.
                auto [afterDeity, e1] = std::from_chars(key.data(), end, d);
                const bool slash = e1 == std::errc() && afterDeity < end && *afterDeity == '/';
                auto [afterSlot, e2] = slash ? std::from_chars(afterDeity + 1, end, slot)
                                             : std::from_chars_result{end, std::errc::invalid_argument};
                const bool ok = bar != std::string::npos && slash && e2 == std::errc() && afterSlot == end && d >= 1 &&
                                d <= 20 && slot >= 0 && slot <= 3 && !text.empty();
                // A bad key refers to the first slot only because a reference needs a target; the
                // test below returns before anything is written to it.
                std::string& entry = ok ? table[static_cast<size_t>((d - 1) * 4 + slot)] : table[0];
                if (!ok || !entry.empty()) {
                    error = lineOf(e) + "section " + s.name + ": bad or repeated entry \"" + e + "\"";
                    return false;
                }
                entry = text;
            }
            continue;
        }
        if (s.entry == Entry::Homes || s.entry == Entry::History) {
            const bool homes = s.entry == Entry::Homes;
            std::map<int16_t, std::string>& table = homes ? w.homeZones : w.clanHistory;
            const int first = homes ? 1 : 0, last = homes ? 127 : 149;
            const size_t longest = homes ? 99 : 999;
            for (const std::string& e : entries) {
                const std::vector<std::string> f = Split(e, '|');
                int key = 0;
                // The insertion stands last in the condition, so it runs only for an entry that
                // passed the other checks, and its result reveals a repeated key.
                if (f.size() != 2 || !Number(f[0], key) || key < first || key > last || f[1].empty() ||
                    f[1].size() > longest || !table.emplace(static_cast<int16_t>(key), f[1]).second) {
                    error = lineOf(e) + "section " + s.name + ": bad or repeated entry \"" + e + "\"";
                    return false;
                }
            }
            continue;
        }
        if (s.entry == Entry::Places) {
            for (const std::string& e : entries) {
                WorldMapPlace place;
                if (!ParsePlace(e, place)) {
                    error = lineOf(e) + "section " + s.name + ": bad place \"" + e + "\"";
                    return false;
                }
                w.mapPlaces.push_back(std::move(place));
            }
            continue;
        }
        // A required section missing from the text also ends up here with no entries; having no
        // heading, its error carries no line number.
        if (s.count ? entries.size() != s.count : entries.empty()) {
            const std::string where = seen[i] ? "line " + std::to_string(headings[i]) + ": " : std::string();
            error = where + "section " + s.name + " holds " + std::to_string(entries.size()) + " entries, not " +
                    (s.count ? std::to_string(s.count) : std::string("one or more"));
            return false;
        }
        for (const std::string& e : entries) {
            if (s.entry == Entry::Persons) {
                WorldPersonRow row;
                if (!ParsePerson(e, row)) {
                    error = lineOf(e) + "section " + s.name + ": bad person \"" + e + "\"";
                    return false;
                }
                (w.*s.persons).push_back(row);
                continue;
            }
            WorldNamePair pair;
            size_t bar = e.find('|');
            pair.singular = Trim(e.substr(0, bar));
            // Only the first bar divides the entry, so a lore text keeps its later bars, which
            // FillTextSlots needs for its word forms. Without a bar the plural equals the
            // singular.
            pair.plural = bar == std::string::npos ? pair.singular : Trim(e.substr(bar + 1));
            bool pairs = s.entry == Entry::Pairs || s.entry == Entry::Pair || s.entry == Entry::Keyed;
            if (pair.singular.empty() || pair.plural.empty() || (!pairs && bar != std::string::npos) ||
                (s.entry == Entry::Stems && pair.singular.size() > WorldContent::kStemMax)) {
                error = lineOf(e) + "section " + s.name + ": bad entry \"" + e + "\"";
                return false;
            }
            // The bar is tested again because the line above would otherwise pass off a key
            // without text as its own text.
            if (s.entry == Entry::Keyed && (bar == std::string::npos || !w.lore.emplace(pair.singular, pair.plural).second)) {
                error = lineOf(e) + "section " + s.name + ": missing text or repeated key \"" + e + "\"";
                return false;
            }
            // Stems match none of these branches; they stay in their section's lines and are
            // picked up after the loop.
            if (s.pairs) (w.*s.pairs).push_back(pair);
            else if (s.names) (w.*s.names).push_back(pair.singular);
            else if (s.entry == Entry::Pair) w.clan7 = pair;
        }
    }
    // The section's count of 3 was enforced above, so the three elements exist.
    const std::vector<std::string>& stems = lines[6];
    w.craftStem = stems[0], w.farmStem = stems[1], w.trickStem = stems[2];
    // In this section the second half of the pair is a portrait stem rather than a plural, so it
    // has to meet the stem limit as well.
    for (const WorldNamePair& p : w.specialPersons)
        if (p.plural.size() > WorldContent::kStemMax) {
            error = "section special_persons: stem too long \"" + p.plural + "\"";
            return false;
        }
    out = std::move(w);
    return true;
}

// Leaves text empty or unchanged when the file cannot be opened, but filled when it is too large;
// LoadWorldContent uses that difference to choose its message. A file of exactly 1 MB is already
// refused.
bool ReadGameTextFile(const char* path, std::string& text, std::string& error) {
    zu::FILE* f = zu::fopen(path, "r");
    if (!f) {
        error = std::string("cannot open ") + path;
        return false;
    }
    text.clear();
    char buffer[4096];
    size_t got;
    // Our text files are small; anything past 1 MB is not ours.
    while ((got = zu::fread(buffer, 1, sizeof(buffer), f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, got);
    zu::fclose(f);
    if (text.size() >= (1u << 20)) {
        error = std::string(path) + ": too large";
        return false;
    }
    return true;
}

// The new content is installed only after it has been parsed in full. The stored error is cleared
// on success, so an earlier failure does not linger.
bool LoadWorldContent(const char* path) {
    std::string text, error;
    if (!ReadGameTextFile(path, text, error)) {
        g_error = text.empty() ? std::string("cannot open the world content file ") + path : error;
        return false;
    }
    WorldContent w;
    if (!ParseWorldContent(text, w, error)) {
        g_error = std::string(path) + ": " + error;
        return false;
    }
    SetWorldContent(std::move(w));
    g_error.clear();
    return true;
}

const std::string& WorldContentError() { return g_error; }
const WorldContent& World() { return g_world; }
void SetWorldContent(WorldContent content) {
    g_world = std::move(content);
    // The scene engine keeps the texts it shows itself.
    SetOmenTexts(g_world.omenTexts);
    // Has to follow the move above, because WorldLore looks the key up in the installed content.
    AdviceNamedAdvisor = WorldLore("named_advisor");
}

// Deities are numbered from 1, so number 1 is the first entry of the list. Unlike most lookups
// here, a number outside it gives the word "none".
const char* WorldDeityName(int deity) {
    if (deity < 1 || deity > static_cast<int>(g_world.deityNames.size())) return "none";
    return g_world.deityNames[deity - 1].c_str();
}

const char* WorldDeityDescription(int deity) {
    if (deity < 1 || deity > static_cast<int>(g_world.deityDescriptions.size())) return "";
    return g_world.deityDescriptions[deity - 1].c_str();
}

// Deities 1 and 20 may have a separate form for use within a sentence, under the lore keys
// deity_sentence1 and deity_sentence20. Without one they fall back to the plain name, as the
// others do.
const char* WorldDeitySentenceName(int deity) {
    if (deity == 1 || deity == 20) {
        const std::string& own = WorldLore("deity_sentence" + std::to_string(deity));
        if (!own.empty()) return own.c_str();
    }
    return WorldDeityName(deity);
}

const std::string& WorldLore(const std::string& key) {
    // Static, so that the reference returned for a missing key outlives the call.
    static const std::string kNone;
    auto it = g_world.lore.find(key);
    return it == g_world.lore.end() ? kNone : it->second;
}

// Copies the text and replaces its slots: {2} is the second piece, {d5} the name of deity 5, and
// {1|cow|cows} the first piece followed by the fitting word. With "3" that last slot becomes "3
// cows", with "1" it becomes "1 cow". Inserted pieces are not scanned again, so braces inside a
// piece are left as they are.
std::string FillTextSlots(const std::string& text, std::initializer_list<std::string> pieces) {
    const std::vector<std::string> args(pieces);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        // An opening brace that is never closed is copied like any other character.
        if (close == std::string::npos) {
            out += text[i++];
            continue;
        }
        const std::string slot = text.substr(i + 1, close - i - 1);
        i = close + 1;
        // Any longer slot beginning with d is treated as a deity and adds nothing unless the rest
        // is a whole number.
        if (slot.size() > 1 && slot[0] == 'd') {
            int deity = 0;
            const auto [end, bad] = std::from_chars(slot.data() + 1, slot.data() + slot.size(), deity);
            if (bad == std::errc() && end == slot.data() + slot.size()) out += WorldDeityName(deity);
            continue;
        }
        // Being unsigned, the number refuses a minus sign, so such a slot falls under the test
        // below.
        unsigned n = 0;
        const auto [rest, ec] = std::from_chars(slot.data(), slot.data() + slot.size(), n);
        // A slot naming no piece stays empty rather than reading past the pieces.
        if (ec != std::errc() || n < 1 || n > args.size()) continue;
        const std::string& piece = args[n - 1];
        out += piece;
        if (rest != slot.data() + slot.size() && *rest == '|') {
            const std::string words(rest + 1, slot.data() + slot.size());
            const size_t bar = words.find('|');
            const std::string one = words.substr(0, bar), many = bar == std::string::npos ? one : words.substr(bar + 1);
            out += ' ';
            // The choice compares text, not value: only a piece that is exactly "1" takes the
            // first form. If just one form is given, it serves for both.
            out += piece == "1" ? one : many;
        }
    }
    return out;
}

std::string ComposedLore(const std::string& key, std::initializer_list<std::string> pieces) {
    return FillTextSlots(WorldLore(key), pieces);
}

const char* WorldClanHistoryLine(int entry) {
    auto it = g_world.clanHistory.find(static_cast<int16_t>(entry));
    return it == g_world.clanHistory.end() ? "" : it->second.c_str();
}

// Reads the home_zones section. The function of the same name outside this namespace reads the map
// model's table instead, so the namespace decides which source answers.
std::string HomeZoneName(int clan) {
    auto it = g_world.homeZones.find(static_cast<int16_t>(clan));
    return it == g_world.homeZones.end() ? std::string() : it->second;
}

const char* WorldTreasureName(int kind) {
    if (kind < 1 || kind > static_cast<int>(g_world.treasureNames.size())) return "";
    return g_world.treasureNames[kind - 1].c_str();
}

namespace {
// The table is empty when its optional section was absent, hence the extra test. Deities count
// from 1 but slots from 0, so the highest index is 19 * 4 + 3 = 79.
const char* BlessingText(const std::vector<std::string>& table, int deity, int slot) {
    if (deity < 1 || deity > 20 || slot < 0 || slot > 3 || table.empty()) return "";
    return table[static_cast<size_t>((deity - 1) * 4 + slot)].c_str();
}
}  // namespace

const char* WorldBlessingName(int deity, int slot) { return BlessingText(g_world.blessingNames, deity, slot); }
const char* WorldBlessingDescription(int deity, int slot) {
    return BlessingText(g_world.blessingDescriptions, deity, slot);
}
const char* WorldMythwalkName(int k) {
    if (k < 1 || k > static_cast<int>(g_world.mythwalkNames.size())) return "";
    return g_world.mythwalkNames[static_cast<size_t>(k - 1)].c_str();
}

const char* WorldMythwalkDescription(int k) {
    if (k < 1 || k > static_cast<int>(g_world.mythwalkDescriptions.size())) return "";
    return g_world.mythwalkDescriptions[static_cast<size_t>(k - 1)].c_str();
}

int WorldMythwalkDeity(int k) { return MythwalkDeity(k);
}

// Counts from 0, unlike the names around it, and a number past the end gives the last place
// instead of an empty text.
const char* WorldTribeRoutePlace(int k) {
    const auto& places = g_world.tribeRoutePlaces;
    if (k < 0 || places.empty()) return "";
    return places[std::min(static_cast<size_t>(k), places.size() - 1)].c_str();
}

// Returns the position counted from 1, which leaves 0 free to mean that the zone is not on the
// list. The name must match exactly, and the first match wins.
int ExplorationPlaceOf(const std::string& zoneName) {
    for (size_t i = 0; i < g_world.explorationPlaces.size(); ++i)
        if (g_world.explorationPlaces[i] == zoneName) return static_cast<int>(i + 1);
    return 0;
}

const char* WorldMysteryName(int k) {
    if (k < 1 || k > static_cast<int>(g_world.mysteryNames.size())) return "";
    return g_world.mysteryNames[static_cast<size_t>(k - 1)].c_str();
}

}  // namespace wymr
