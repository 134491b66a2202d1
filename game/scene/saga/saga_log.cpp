/*
 * Builds the chronicle as one growing string and remembers where year headings start in it. Append
 * opens the headings up to the wanted year, then adds the sentence through Write, which mirrors it
 * to the working file once that has a name. YearText cuts a year out by these offsets, SavedText
 * joins the years again, and LoadFromText rebuilds text and offsets from such a copy. Two flags
 * carry over between calls: whether the last entry is closed and whether the next text needs a
 * space before it.
 */
#include "game/scene/saga/saga_log.h"

#include <cstring>
#include <utility>

#include "engine/core/crt/crt.h"
#include "game/scene/save/save_file.h"

namespace wymr {

namespace {

// Three bytes long, so a heading starts at 3 or later and offset 0 can mean no heading.
constexpr char kMark[] = "\xEF\xBB\xBF";
constexpr char kSeparator[] = "\n\n";
constexpr char kNothing[] = "Nothing of interest happened this year.";

bool IsBoundary(char c) { return c == '\n' || c == ' '; }

bool IsYearLine(const std::string& line) {
    if (line.size() != 4) return false;
    for (char c : line)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void CSagaLog::OpenWorkingFile(const std::string& folder) {
    fileName_ = folder + "saga.txt";
    RewriteWorkingFile();
}

namespace {

// Write failures are not checked: the saga kept in memory is the one saved.
void WriteFile(const std::string& name, const char* mode, const std::string& text) {
    if (zu::FILE* f = zu::fopen(name.c_str(), mode)) {
        zu::fwrite(text.data(), 1, text.size(), f);
        zu::fclose(f);
    }
}

}  // namespace

void CSagaLog::RewriteWorkingFile() {
    if (!fileName_.empty()) WriteFile(fileName_, "w", text_);
}

void CSagaLog::Write(const std::string& text) {
    text_ += text;
    if (!fileName_.empty()) WriteFile(fileName_, "a", text);
}

void CSagaLog::Reset() {
    text_ = kMark;
    firstYear_ = lastYear_ = 0;
    offsets_.fill(0);
    entryClosed_ = atBoundary_ = true;
    RewriteWorkingFile();
}

int32_t CSagaLog::OffsetOf(int year) const {
    int i = year - firstYear_;
    if (firstYear_ == 0 || year < firstYear_ || year > lastYear_ || i >= kYears) return 0;
    return offsets_[static_cast<size_t>(i)];
}

void CSagaLog::Append(const std::string& text, int year) {
    if (year != 0) {
        if (firstYear_ == 0) firstYear_ = static_cast<int16_t>(year);
        if (year != lastYear_) {
            // A first year, or one before the last, gets exactly one heading: 1328 in an empty
            // saga starts from 1327.
            if (lastYear_ == 0 || lastYear_ > year) lastYear_ = static_cast<int16_t>(year - 1);
            // At most three headings for one jump.
            if (lastYear_ < year - 3) lastYear_ = static_cast<int16_t>(year - 3);
            // From 1330 to 1335 the last year was just raised to 1332: 1333 and 1334 get a heading
            // with the stock sentence, 1335 one for the new text, 1331 and 1332 none.
            while (lastYear_ < year) {
                ++lastYear_;
                // Year 0 skips the heading part, so this does not recurse further. It must precede
                // the taking of the offset, which has to point at the heading, not at the blank
                // line.
                if (!entryClosed_) Append(kSeparator, 0);
                entryClosed_ = atBoundary_ = true;
                // Years outside the table (before the first, or 500 on) get no offset.
                int i = lastYear_ - firstYear_;
                if (i >= 0 && i < kYears) offsets_[static_cast<size_t>(i)] = static_cast<int32_t>(text_.size());
                if (lastYear_ == kLoreYear) {
                    Write("Ancient Lore\n");
                } else {
                    char heading[16];
                    zu::snprintf(heading, sizeof(heading), "%4.4d\n", lastYear_);
                    Write(heading);
                }
                if (lastYear_ < year) Write(kNothing);
                entryClosed_ = false;
            }
            atBoundary_ = true;
        }
        lastYear_ = static_cast<int16_t>(year);
    }
    if (!atBoundary_) Write(" ");
    Write(text);
    entryClosed_ = false;
    atBoundary_ = !text.empty() ? IsBoundary(text.back()) : atBoundary_;
}

void CSagaLog::CloseEntry() {
    if (!entryClosed_) Append(kSeparator, 0);
    // Set after Append, which marks the entry open again; otherwise the next heading would add a
    // second blank line.
    entryClosed_ = atBoundary_ = true;
}

std::string CSagaLog::YearText(int year) const {
    int32_t start = OffsetOf(year);
    if (start <= 0) return "";
    size_t end = text_.size();
    for (int later = year + 1; later <= lastYear_; ++later) {
        // Passes over years without a heading (offset 0) and years whose heading lies earlier in
        // the text because Append went back.
        if (int32_t next = OffsetOf(later); next > start) {
            end = static_cast<size_t>(next);
            break;
        }
    }
    std::string out = text_.substr(static_cast<size_t>(start), end - static_cast<size_t>(start));
    while (out.size() > 1 && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string CSagaLog::SavedText() const {
    std::string out = kMark;
    for (int year = firstYear_; firstYear_ != 0 && year <= lastYear_; ++year) {
        if (year != firstYear_) out += kSeparator;
        out += YearText(year);
    }
    return out;
}

bool CSagaLog::SaveToText(const char* name) const { return SaveFileReplace(name, SavedText()); }

bool CSagaLog::LoadFromText(const char* name) {
    std::string in;
    if (!SaveFileReadAll(name, in)) return false;

    size_t pos = in.compare(0, 3, kMark) == 0 ? 3 : 0;
    // The lore heading is 12 characters and a line end, hence 13; only its first four letters are
    // compared.
    if (in.size() < pos + 13 || in.compare(pos, 4, "Anci") != 0 ||
        (in[pos + 12] != '\n' && in[pos + 12] != '\r'))
        return false;

    // Built apart and taken only when the whole file fits the year table.
    CSagaLog loaded;
    // The constructor has already put the mark into text_, so the lore heading starts at 3.
    loaded.firstYear_ = loaded.lastYear_ = kLoreYear;
    loaded.offsets_[0] = 3;
    loaded.text_.append(in, pos, std::string::npos);
    for (size_t line = 3 + 13; line < loaded.text_.size();) {
        size_t end = loaded.text_.find('\n', line);
        if (end == std::string::npos) end = loaded.text_.size();
        if (IsYearLine(loaded.text_.substr(line, end - line))) {
            if (loaded.lastYear_ - loaded.firstYear_ + 1 >= kYears) return false;
            // Years are counted, not parsed: the first four-digit line becomes 1329, the next
            // 1330.
            ++loaded.lastYear_;
            loaded.offsets_[static_cast<size_t>(loaded.lastYear_ - loaded.firstYear_)] = static_cast<int32_t>(line);
        }
        line = end + 1;
    }
    char last = loaded.text_.back();
    text_ = std::move(loaded.text_);
    firstYear_ = loaded.firstYear_;
    lastYear_ = loaded.lastYear_;
    offsets_ = loaded.offsets_;
    atBoundary_ = IsBoundary(last);
    // A copy that ends in text leaves the entry open, so the next heading is preceded by a blank
    // line.
    entryClosed_ = last == '\n';
    RewriteWorkingFile();
    return true;
}

CSagaLog& SagaLog() {
    static CSagaLog log;
    return log;
}

void SagaAppend(int year, const std::string& text) { SagaLog().Append(text, year); }
void SagaCloseEntry() { SagaLog().CloseEntry(); }
void SagaClear() { SagaLog().Reset(); }

}  // namespace wymr
