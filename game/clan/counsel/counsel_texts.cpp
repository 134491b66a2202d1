/*
 * Turns the text of the advisors' lines into a table of ids and hands the words out by id. Parsing
 * fills a local table that replaces the caller's only once every line is accepted, and loading
 * does the same with the shared g_texts, so a refused file leaves the old words in use. Lookups
 * and slot filling read whichever table is current.
 */
#include "game/clan/counsel/counsel_texts.h"

#include "game/clan/world/world_content.h"

namespace wymr {

namespace {
CounselTextTable g_texts;
std::string g_error;
}  // namespace

bool ParseCounselTexts(const std::string& text, CounselTextTable& out, std::string& error) {
    if (!CheckGameText(text, error)) return false;
    CounselTextTable table;
    size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        // The first separator ends the id and later ones belong to the text: "a | b | c" gives id
        // "a" and text "b | c".
        const size_t bar = line.find(" | ");
        if (bar == std::string::npos || bar == 0) {
            error = "line " + std::to_string(lineNumber) + ": no 'id | text'";
            return false;
        }
        if (!table.emplace(line.substr(0, bar), line.substr(bar + 3)).second) {
            error = "line " + std::to_string(lineNumber) + ": repeated id " + line.substr(0, bar);
            return false;
        }
    }
    out = std::move(table);
    return true;
}

bool LoadCounselTexts(const char* path) {
    std::string text, error;
    CounselTextTable table;
    if (!ReadGameTextFile(path, text, error) || !ParseCounselTexts(text, table, error)) {
        g_error = std::string(path) + ": " + error;
        return false;
    }
    g_texts = std::move(table);
    g_error.clear();
    return true;
}

const std::string& CounselTextError() { return g_error; }
void SetCounselTexts(CounselTextTable table) { g_texts = std::move(table); }
const CounselTextTable& CounselTexts() { return g_texts; }

// The pointer leads into g_texts or is the caller's own id, so it must not be kept across a change
// of table.
const char* CounselText(const char* id) {
    auto it = g_texts.find(id);
    return it == g_texts.end() ? id : it->second.c_str();
}

void ComposeCounselLine(CTextBuffer& buffer, const char* id, std::initializer_list<std::string> pieces) {
    buffer.AssignRange(FillTextSlots(CounselText(id), pieces));
}

}  // namespace wymr
