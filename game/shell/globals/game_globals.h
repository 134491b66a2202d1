// The process-wide names and tables of the game's vocabulary: notification names, the season
// tracks, the reader's page names and detail suffixes. They are made at module load without
// any system call (the API is bound later, in the module's entry) and go after main returns.
#pragma once

#include <string>
#include <vector>

namespace wymr {

extern const std::string notifAdviceHideDescription;  // "AdviceView:HideDescription"
extern const std::string notifAdviceShow;             // "AdviceView:Show"
extern const std::string notifPickListHideDescription;  // "PickList:HideDescription"
extern const std::string notifSagaHide;               // "Saga:Hide"
extern const std::string notifTutorialNext;           // "Tutorial:Next"

// Closes every open list description, then the advisor panel's.
void postHideDescriptions();

// Seven entries, "SeaSeason" at 0 and again at 5 (Sacred Time plays as the Sea season).
extern const std::vector<std::string> seasonTrackNames;
// The page of reader chapter c (1..60) is entry c - 1.
extern const std::vector<std::string> readerPageNames;
constexpr int kReaderChapterCount = 60;
// "_mini", "_full", "_secret".
extern const std::vector<std::string> readerDetailSuffixes;

}  // namespace wymr
