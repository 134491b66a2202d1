// The settings file "UserDefaults.ini": an INI text held in memory and written back whole on
// every change. A line's kind is decided by the first of ';', '#', '[' and '=' in it; names
// and values are kept as they stand (no trimming) and names compare case-folded. Lines are
// written with "\r\n"; a section's comments come back under its header, before its keys.
// The file is replaced through a temporary file, never rewritten in place.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace wymr {

class CIniFile {
public:
    static constexpr const char* kGameSection = "StandartDefaults";

    explicit CIniFile(std::string path);
    virtual ~CIniFile() = default;

    // Appends what the file holds; true when a section exists afterwards.
    bool readFile();
    bool writeFile();
    // The text that writeFile writes.
    std::string text() const;
    const std::string& path() const { return path_; }

    int findSection(const std::string& name) const;
    int findKey(int section, const std::string& name) const;
    int addSection(const std::string& name);
    std::string getValue(const std::string& section, const std::string& key, const std::string& fallback) const;
    int getValueInt(const std::string& section, const std::string& key, int fallback) const;
    bool getValueBool(const std::string& section, const std::string& key, bool fallback) const;
    bool setValue(const std::string& section, const std::string& key, const std::string& value, bool create);
    bool setValueInt(const std::string& section, const std::string& key, int value);
    bool setValueBool(const std::string& section, const std::string& key, bool value);
    void addHeaderComment(const std::string& text);
    bool addSectionComment(int section, const std::string& text);
    bool addSectionComment(const std::string& section, const std::string& text);

    // The game's one instance over getUserPath() + "UserDefaults.ini", read once at first use.
    static CIniFile& instance();
    static CIniFile* openUserDefaults();
    // Every change is already written: the next instance() reads the file again.
    static void release();
    // On the section "StandartDefaults"; the setters write the file at once when they change
    // what it holds.
    bool getBool(const std::string& key) const;
    int getInt(const std::string& key) const;
    bool hasValue(const std::string& key) const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    bool save() { return writeFile(); }

private:
    // The keys of a section by name, the first of each: open addressing over one table of
    // (hash, key + 1) kept at most half full, so that a file of many keys reads in time
    // linear in them (a map's node a key, scattered over memory, made each key of a large
    // file dearer than one of a small file).
    class KeyIndex {
    public:
        // The key among names whose name compares equal to name, or -1.
        int find(const std::vector<std::string>& names, const std::string& name, bool folded) const;
        // A name that find does not know.
        void add(const std::string& name, int key, bool folded);

    private:
        void place(uint64_t slot);
        std::vector<uint64_t> slots_;  // 0: empty
        size_t count_ = 0;
    };
    struct Section {
        std::vector<std::string> keyNames;
        std::vector<std::string> values;
        std::vector<std::string> comments;
        KeyIndex firstKey;
    };
    // The name as lookups compare it.
    std::string lookupName(const std::string& name) const;
    // section: current's index, or -1 before it is looked up.
    void readLine(const std::string& line, std::string& current, int& section);
    bool setKey(int section, const std::string& key, const std::string& value, bool create);
    // Stores with create, then writes the file unless the value was there already.
    void setAndWrite(const std::string& key, const std::string& value);

    bool caseInsensitive_ = true;
    bool unsaved_ = false;  // the last write failed
    std::string path_;
    std::vector<Section> sections_;
    std::vector<std::string> sectionNames_;
    std::unordered_map<std::string, int> firstSection_;
    std::vector<std::string> headerComments_;
};

// "sceneID=" + the id as a 16-bit number. Such a line splits at its second '=' when read, so
// the flags outlive the run.
std::string sceneSeenKey(int32_t sceneId);
bool isSceneSeen(int32_t sceneId);
void markSceneSeen(int32_t sceneId);
// The scene flow's seen-ever flags go to the settings file from now on.
void InstallSeenSceneFlags();

}  // namespace wymr
