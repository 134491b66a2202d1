#include "game/clan/counsel/counsel_texts.h"

#include <charconv>
#include <vector>

#include "game/clan/world/world_content.h"

namespace wymr {

namespace {
CounselTextTable g_texts;
std::string g_error;
}  // namespace

bool ParseCounselTexts(const std::string& text, CounselTextTable& out, std::string& error) {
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

const char* CounselText(const char* id) {
    auto it = g_texts.find(id);
    return it == g_texts.end() ? id : it->second.c_str();
}

void ComposeCounselLine(CTextBuffer& buffer, const char* id, std::initializer_list<std::string> pieces) {
    const std::vector<std::string> args(pieces);
    const std::string text = CounselText(id);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i++];
            continue;
        }
        const std::string slot = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (slot.size() > 1 && slot[0] == 'd') {
            int deity = 0;
            const auto [end, bad] = std::from_chars(slot.data() + 1, slot.data() + slot.size(), deity);
            if (bad == std::errc() && end == slot.data() + slot.size()) out += WorldDeityName(deity);
            continue;
        }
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
            out += piece == "1" ? one : many;
        }
    }
    buffer.AssignRange(out);
}

}  // namespace wymr
