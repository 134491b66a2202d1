// A player clan whose ring of seven holds six persons: the chief at position 1, an away
// person at position 5 and an empty seat at position 6.
#pragma once

#include <cstdint>

#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"

namespace zu::test {

inline constexpr int kAwayPosition = 5, kEmptyPosition = 6;
inline constexpr int16_t kAdvisorRing[7] = {1, 2, 3, 4, 5, 0, 6};

// Every person is 30 years old with the stem "noble2" unless stems and ages are given.
inline wymr::CPlayerClan* MakeAdvisorRing(const char* const (&stems)[6] = {"noble2", "noble2", "noble2", "noble2",
                                                                             "noble2", "noble2"},
                                          const int16_t (&ages)[6] = {30, 30, 30, 30, 30, 30}) {
    wymr::ScriptResetAllVars();
    wymr::ResetClans();
    auto* clan = new wymr::CPlayerClan(false);
    const char* names[6] = {"Harald", "Ingrid", "Orm", "Sigrid", "Ulf", "Vigdis"};
    const double skills[7] = {2, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        clan->persons.emplace_back(int16_t(1), names[i], 'm', ages[i], stems[i], int16_t(7), 0u, 0u, skills);
    for (int k = 0; k < 7; ++k) clan->ring[k] = kAdvisorRing[k];
    clan->persons[kAwayPosition - 1].absentSeasons = 2;
    return clan;
}

}  // namespace zu::test
