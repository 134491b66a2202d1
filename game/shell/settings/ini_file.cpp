/*
 * Holds an INI text as parallel vectors of sections, keys, values and comments, and keeps the
 * game's settings and seen-scene flags in it. On reading, readFile cuts the bytes into lines and
 * readLine turns each into a comment, a section or a key; text() walks the same vectors back into
 * the bytes that writeFile stores. Lookups run from findSection to findKey, and both answer -1 for
 * a missing name. The game's getters and setters work on one shared instance behind
 * g_userDefaults, made at the first instance() and dropped by release().
 */
#include "game/shell/settings/ini_file.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/core/crt/crt.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/save/save_file.h"
#include "game/shell/settings/user_path.h"

namespace wymr {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kSceneSeenPrefix[] = "sceneID=";

// The C locale's classes, on the byte as unsigned: a byte above 0x7F is no letter here.
char FoldIniByte(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Judges the first byte of a line only. A space passes, while a tab or a byte above 0x7E makes
// readFile skip the line.
bool IniBytePrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Reads leading digits and stops at the first other character: "12abc" gives 12, and "true" gives
// 0, which getValueBool then takes as false.
int IniAtoi(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// 64-bit FNV-1a with its halves XORed into 32 bits. It must fold exactly as SameName does, or two
// spellings of one key would start at different slots and not be found as equal.
uint32_t NameHash(const std::string& name, bool folded) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : name) h = (h ^ uint8_t(folded ? FoldIniByte(c) : c)) * 1099511628211ull;
    return uint32_t(h ^ (h >> 32));
}

bool SameName(const std::string& a, const std::string& b, bool folded) {
    if (a.size() != b.size()) return false;
    if (!folded) return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldIniByte(a[i]) != FoldIniByte(b[i])) return false;
    return true;
}

bool StartsFolded(const std::string& line, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= line.size() || FoldIniByte(line[i]) != FoldIniByte(prefix[i])) return false;
    return true;
}

CIniFile* g_userDefaults = nullptr;

}  // namespace

// Probes linearly from the hash's slot, wrapping with the mask, which needs a power-of-two table.
// The loop ends because add keeps at least half of the slots empty. The stored hash is compared
// first, so a name is read only when all 32 bits agree.
int CIniFile::KeyIndex::find(const std::vector<std::string>& names, const std::string& name, bool folded) const {
    if (slots_.empty()) return -1;
    const uint32_t hash = NameHash(name, folded);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0) return -1;
        const int key = int(uint32_t(slot) - 1);
        if (uint32_t(slot >> 32) == hash && SameName(names[size_t(key)], name, folded)) return key;
    }
}

// Grows before the table would pass half full: the first key makes 16 slots, and the ninth (2 * 9
// > 16) makes 32. Old slots are placed anew because the mask has changed; they carry their hash,
// so no name is needed for that.
void CIniFile::KeyIndex::add(const std::string& name, int key, bool folded) {
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<uint64_t> old(std::max<size_t>(16, 2 * slots_.size()));
        old.swap(slots_);
        for (const uint64_t slot : old)
            if (slot) place(slot);
    }
    // The + 1 keeps the slot of key 0 from being 0, the mark of an empty one, even when its hash
    // is 0.
    place(uint64_t(NameHash(name, folded)) << 32 | uint32_t(key + 1));
    ++count_;
}

void CIniFile::KeyIndex::place(uint64_t slot) {
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(slot >> 32) & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = slot;
}

CIniFile::CIniFile(std::string path) : path_(std::move(path)) {}

std::string CIniFile::lookupName(const std::string& name) const {
    if (!caseInsensitive_) return name;
    std::string folded = name;
    for (char& c : folded) c = FoldIniByte(c);
    return folded;
}

// The first special character decides: "a=b;c" is key "a" with value "b;c", but "a;b=c" is a
// comment "b=c" and the "a" is lost. A line with none of the four characters is dropped.
void CIniFile::readLine(const std::string& line, std::string& current, int& section) {
    size_t at = 0;
    while (at < line.size() && line[at] != ';' && line[at] != '#' && line[at] != '[' && line[at] != '=') ++at;
    if (at == line.size()) return;
    switch (line[at]) {
        case ';':
        case '#':
            if (sections_.empty()) addHeaderComment(line.substr(at + 1));
            else addSectionComment(current, line.substr(at + 1));
            return;
        case '[': {
            const size_t close = line.rfind(']');
            // Without a ']' after the '[' the line is ignored and the keys below it still go to
            // the previous section. The last ']' closes the name, so a name may hold one itself.
            if (close == std::string::npos || close < at) return;
            current = line.substr(at + 1, close - at - 1);
            addSection(current);
            section = -1;  // the first of the name, looked up at its first key
            return;
        }
        default: {
            // A seen-scene key holds an '=' of its own.
            size_t split = at;
            // "sceneID=12=12" becomes key "sceneID=12" with value "12". With no second '=' the
            // line splits at the first one, like other keys.
            if (StartsFolded(line, kSceneSeenPrefix)) {
                const size_t second = line.find('=', at + 1);
                if (second != std::string::npos) split = second;
            }
            if (section < 0) section = findSection(current);
            // Reached by a key that stands before any header; it opens a section with an empty
            // name.
            if (section < 0) section = addSection(current);
            setKey(section, line.substr(0, split), line.substr(split + 1), true);
            return;
        }
    }
}

bool CIniFile::readFile() {
    std::string bytes;
    if (!SaveFileReadAll(path_.c_str(), bytes)) return false;
    // For a file shorter than three bytes compare looks at what there is and finds it unequal, so
    // reading starts at 0.
    size_t pos = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    std::string current;
    int section = -1;  // current's, once looked up
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // One bad line costs that line only: the next write would otherwise drop the rest.
        const auto first = static_cast<unsigned char>(line[0]);
        if (!IniBytePrintable(first)) {
            zu::printf("Failing on char %d\n", int(first));
            continue;
        }
        readLine(line, current, section);
    }
    return !sections_.empty();
}

// Only what readLine kept comes back: skipped lines are gone, and a comment that began with '#'
// now begins with ';'.
std::string CIniFile::text() const {
    std::string out;
    for (const std::string& c : headerComments_) out += ";" + c + "\r\n";
    if (!headerComments_.empty()) out += "\r\n";
    for (size_t s = 0; s < sections_.size(); ++s) {
        out += "[" + sectionNames_[s] + "]\r\n";
        for (const std::string& c : sections_[s].comments) out += ";" + c + "\r\n";
        for (size_t k = 0; k < sections_[s].keyNames.size(); ++k)
            out += sections_[s].keyNames[k] + "=" + sections_[s].values[k] + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool CIniFile::writeFile() {
    unsaved_ = !SaveFileReplace(path_, text());
    return !unsaved_;
}

int CIniFile::findSection(const std::string& name) const {
    const auto at = firstSection_.find(lookupName(name));
    return at == firstSection_.end() ? -1 : at->second;
}

// Accepts the -1 of a failed findSection, so callers can chain the two calls and test only the
// key's index.
int CIniFile::findKey(int section, const std::string& name) const {
    if (section < 0 || size_t(section) >= sections_.size()) return -1;
    const Section& s = sections_[size_t(section)];
    return s.firstKey.find(s.keyNames, name, caseInsensitive_);
}

int CIniFile::addSection(const std::string& name) {
    sectionNames_.push_back(name);
    sections_.emplace_back();
    const int index = int(sections_.size() - 1);
    // A later section of the same name is written back but never found.
    firstSection_.emplace(lookupName(name), index);
    return index;
}

// The fallback stands in for a missing section or key only. A key that is there with nothing after
// its '=' gives the empty string.
std::string CIniFile::getValue(const std::string& section, const std::string& key, const std::string& fallback) const {
    const int s = findSection(section);
    const int k = findKey(s, key);
    return k < 0 ? fallback : sections_[size_t(s)].values[size_t(k)];
}

int CIniFile::getValueInt(const std::string& section, const std::string& key, int fallback) const {
    return IniAtoi(getValue(section, key, std::to_string(fallback)));
}

bool CIniFile::getValueBool(const std::string& section, const std::string& key, bool fallback) const {
    return getValueInt(section, key, fallback ? 1 : 0) != 0;
}

bool CIniFile::setValue(const std::string& section, const std::string& key, const std::string& value, bool create) {
    int s = findSection(section);
    if (s < 0) {
        if (!create) return false;
        s = addSection(section);
    }
    return setKey(s, key, value, create);
}

// Needs a valid section index, as it does not check s. A key that exists is overwritten in its
// place, so of duplicate lines in a section the last value wins at the first one's position.
bool CIniFile::setKey(int s, const std::string& key, const std::string& value, bool create) {
    Section& sec = sections_[size_t(s)];
    const int k = findKey(s, key);
    if (k >= 0) {
        sec.values[size_t(k)] = value;
        return true;
    }
    if (!create) return false;
    // The size before the pushes is the new key's position, so this must come first, and names and
    // values must grow together.
    sec.firstKey.add(key, int(sec.keyNames.size()), caseInsensitive_);
    sec.keyNames.push_back(key);
    sec.values.push_back(value);
    return true;
}

bool CIniFile::setValueInt(const std::string& section, const std::string& key, int value) {
    return setValue(section, key, std::to_string(value), true);
}

bool CIniFile::setValueBool(const std::string& section, const std::string& key, bool value) {
    return setValueInt(section, key, value ? 1 : 0);
}

void CIniFile::addHeaderComment(const std::string& text) { headerComments_.push_back(text); }

bool CIniFile::addSectionComment(int section, const std::string& text) {
    if (section < 0 || size_t(section) >= sections_.size()) return false;
    sections_[size_t(section)].comments.push_back(text);
    return true;
}

bool CIniFile::addSectionComment(const std::string& section, const std::string& text) {
    return addSectionComment(findSection(section), text);
}

CIniFile* CIniFile::openUserDefaults() {
    auto* file = new CIniFile(getUserPath() + "UserDefaults.ini");
    // Set before the read, so that code running during it sees the instance.
    g_userDefaults = file;
    file->readFile();
    return file;
}

CIniFile& CIniFile::instance() { return g_userDefaults ? *g_userDefaults : *openUserDefaults(); }

// Ends the life of the object that instance() handed out, so a reference kept from before must not
// be used again.
void CIniFile::release() { delete std::exchange(g_userDefaults, nullptr); }

bool CIniFile::getBool(const std::string& key) const { return getValueBool(kGameSection, key, false); }
int CIniFile::getInt(const std::string& key) const { return getValueInt(kGameSection, key, 0); }

bool CIniFile::hasValue(const std::string& key) const {
    const int s = findSection(kGameSection);
    const int k = findKey(s, key);
    return k >= 0 && !sections_[size_t(s)].values[size_t(k)].empty();
}

void CIniFile::setAndWrite(const std::string& key, const std::string& value) {
    // The file holds every change already: one that changes nothing costs no write.
    const int s = findSection(kGameSection);
    const int k = findKey(s, key);
    // A missing key gives k = -1 and goes on to be created. After a failed write even an equal
    // value is written again.
    if (k >= 0 && sections_[size_t(s)].values[size_t(k)] == value && !unsaved_) return;
    setValue(kGameSection, key, value, true);
    writeFile();
}

void CIniFile::setBool(const std::string& key, bool value) { setAndWrite(key, value ? "1" : "0"); }

void CIniFile::setInt(const std::string& key, int value) { setAndWrite(key, std::to_string(value)); }

std::string sceneSeenKey(int32_t sceneId) { return kSceneSeenPrefix + std::to_string(int16_t(sceneId)); }

bool isSceneSeen(int32_t sceneId) { return CIniFile::instance().getInt(sceneSeenKey(sceneId)) > 0; }

void markSceneSeen(int32_t sceneId) { CIniFile::instance().setInt(sceneSeenKey(sceneId), int16_t(sceneId)); }

void InstallSeenSceneFlags() {
    // Static, because the address is handed over and has to outlive this call.
    static const CSeenSceneStore store{&isSceneSeen, &markSceneSeen};
    SetSeenSceneStore(&store);
}

}  // namespace wymr
