// Walks a saved game section by section: where each section of the file ends, by name, for
// the state it was written from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/clan/save/game_file.h"

namespace save_test {

using namespace wymr;

struct SavedSection {
    std::string name;
    size_t begin, end;
};

struct SavedGame {
    std::string bytes;
    std::vector<SavedSection> sections;

    const SavedSection& Section(const std::string& name) const {
        for (const SavedSection& s : sections)
            if (s.name == name) return s;
        throw name;
    }
};

inline SavedGame WalkSavedGame() {
    SavedGame g;
    std::vector<size_t> ends;
    g.bytes = GameFileBytes(&ends);
    size_t begin = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        g.sections.push_back({GameFileSections()[i].name, begin, ends[i]});
        begin = ends[i];
    }
    return g;
}

}  // namespace save_test
