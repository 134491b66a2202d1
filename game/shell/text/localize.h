// Display texts by key from the game's text file "WyMr/Text.xml": one child of the element
// "LocalizeString" per text, named by its key.
#pragma once

#include <memory>
#include <string>

namespace pugi {
class xml_document;
}

namespace wymr {

constexpr const char* kLocalizedTextFileName = "WyMr/Text.xml";

// One text file, read on the first look-up and never again, whatever the outcome.
class LocalizedTexts {
public:
    explicit LocalizedTexts(std::string path);
    ~LocalizedTexts();
    LocalizedTexts(const LocalizedTexts&) = delete;
    LocalizedTexts& operator=(const LocalizedTexts&) = delete;
    // The text of the key with its first "\n" read as a line feed, or null when the file
    // lacks the key or did not load. The answer stays valid until the next look-up.
    const char* lookup(const char* key);
    bool loaded();

private:
    void load();
    std::string path_;
    std::unique_ptr<pugi::xml_document> doc_;
    bool tried_ = false, loaded_ = false;
    std::string answer_;
};

// The game's texts from kLocalizedTextFileName, one shared answer buffer for all calls (not
// reentrant: game's fibre only).
const char* localizeString(const char* key);
// At the end of the game, when no answer is held any more: the next look-up reads the file again.
void releaseLocalizedStrings();

}  // namespace wymr
