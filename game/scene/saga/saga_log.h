// The saga: the clan's chronicle, sentences under the year they happened. The working text
// has the form of the saved copy: the UTF-8 mark, "Ancient Lore" (year 1328), then for each
// later year a blank line, the year as four digits and its text. The start of each year's
// heading is remembered so that the saga screen can show one year at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wymr {

class CSagaLog {
public:
    static constexpr int kYears = 500;
    static constexpr int16_t kLoreYear = 1328;

    CSagaLog() { Reset(); }
    CSagaLog(const CSagaLog&) = delete;
    CSagaLog& operator=(const CSagaLog&) = delete;
    // The working file "saga.txt" in the folder (which ends in '/'): emptied and given the saga
    // so far, then written as the saga grows, emptied again by Reset and refilled by a load. The
    // file is opened for each write and closed again, so no handle outlives a reset of the
    // file tables; the saga is also kept here, so that a file that cannot be written loses
    // nothing.
    void OpenWorkingFile(const std::string& folder);
    // No years: the working file, when there is one, is emptied to the mark.
    void Reset();
    // Year 0 appends to the current year.
    void Append(const std::string& text, int year);
    // Ends the open entry with a blank line; nothing when nothing was written since.
    void CloseEntry();
    // The next append starts a new entry without the blank line that CloseEntry writes.
    void MarkEntryClosed() { entryClosed_ = true; }
    // From the year's heading to the next one, trailing line ends removed; "" for a year
    // without a heading.
    std::string YearText(int year) const;
    // The saved copy's text; SaveToText replaces the named file with it.
    std::string SavedText() const;
    bool SaveToText(const char* name) const;
    // A failed load leaves the working saga as it was.
    bool LoadFromText(const char* name);

    const std::string& WorkingText() const { return text_; }
    int16_t FirstYear() const { return firstYear_; }
    int16_t LastYear() const { return lastYear_; }

    const std::string& WorkingFileName() const { return fileName_; }

private:
    void Write(const std::string& text);
    // Empties the working file and writes the whole saga into it.
    void RewriteWorkingFile();
    int32_t OffsetOf(int year) const;

    std::string fileName_;

    std::string text_;
    int16_t firstYear_ = 0;
    int16_t lastYear_ = 0;
    bool entryClosed_ = true;
    bool atBoundary_ = true;
    std::array<int32_t, kYears> offsets_{};
};

CSagaLog& SagaLog();

// The scene's shorthands over the one saga of the run.
void SagaAppend(int year, const std::string& text);
void SagaCloseEntry();
void SagaClear();

}  // namespace wymr
