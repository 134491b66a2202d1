// Scene built-ins over the world's clans and tribes: the set filters on raids, the map and
// tribes; choosing one clan or tribe from a set, tests and sums over a set; clans and tribes
// that come and go. One file per family; the helpers here serve those files, and the wealth
// also the player clan's built-ins.
#pragma once

#include <cstdint>
#include <vector>

#include "game/clan/record/clan.h"
#include "game/scene/value/script_value.h"

namespace wymr {

void InstallClanFilterBuiltins();     // clan_filter_builtins.cpp
void InstallClanChoiceBuiltins();     // clan_choice_builtins.cpp
void InstallClanLifecycleBuiltins();  // clan_lifecycle_builtins.cpp

inline void InstallClanWorldBuiltins() {
    InstallClanFilterBuiltins();
    InstallClanChoiceBuiltins();
    InstallClanLifecycleBuiltins();
}

namespace clan_world {

// The indices of x's members of one kind (clan or tribe tag), in member order; a plain
// reference counts as a one-member set.
inline std::vector<int> MembersOfKind(CScriptValue x, int tag) {
    std::vector<int> out;
    const int n = x.CountMembers();
    for (int k = 1; k <= n; ++k) {
        const int32_t member = x.Member(k);
        if ((member >> 16 & 0xFFFF) == tag) out.push_back(member & 0xFFFF);
    }
    return out;
}

// A set of the given kind; clans that are no valid index stand for the player clan, as
// everywhere in scene code.
inline CScriptValue SetOf(const std::vector<int>& ids, int tag) {
    CScriptValue s;
    for (int id : ids) s.AddMember(tag << 16 | (id & 0xFFFF));
    return s;
}

inline int16_t Wealth(const CClan& c) { return static_cast<int16_t>(c.StoredWealth()); }

}  // namespace clan_world

}  // namespace wymr
