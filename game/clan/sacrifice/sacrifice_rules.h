// What the sacrifice rules share between the offering, its effects and learning from a deity.
#pragma once

#include <cctype>
#include <string>

#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"

namespace wymr {

namespace sacrifice {

// The deity's name as it opens a sentence.
inline std::string DeityOpening(int d) {
    std::string name = WorldDeityName(d);
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The result text of a sacrifice that the deity accepted, and of one it refused; both leave
// their text (possibly none) in the shared buffer.
void Succeeded(CClan& c, int d, int slot, int value, int16_t target);
void Failed(CClan& c, int d, int slot, int16_t target);

}  // namespace sacrifice

}  // namespace wymr
