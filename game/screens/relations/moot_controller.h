// The tribal moot dialog (kind 25), opened from the Relations screen: the clan's tribe, its
// ruler and mood, and four exclusive policies for the clan's conduct at the moot; setting one
// stores it in the player clan and lets the season go on.
#pragma once

#include <cstdint>
#include <string>

#include "game/screens/kit/management_dialog.h"

namespace wymr {

class CCheckBox;

// The tribal mood word of script variable 248.
const char* tribalMoodWord(int32_t v);
// 1 merits, 2 generous, 4 ill, else 3 (friends or no box).
int16_t mootPolicy(bool merits, bool generous, bool ill);
// The moot's caption from the "TribalMood" text with its two slots; another conversion in
// the text leaves it as written, a missing text gives an empty caption.
std::string tribalMoodCaption(const char* format, const std::string& ruler, const std::string& mood);

class MootController : public ManagementDialog {
public:
    MootController();
    void refreshDialog() override;
    void boxTapped(zu::CZuUIElement* box, bool);
    void setPolicy(zu::CZuUIElement*);

    zu::CZuUIElement* tribeName = nullptr;
    zu::CZuUIElement* tribalMood = nullptr;
    CCheckBox* merits = nullptr;
    CCheckBox* generous = nullptr;
    CCheckBox* ill = nullptr;
    CCheckBox* friends = nullptr;
};

}  // namespace wymr
