/*
 * Implements the list operations on a plain vector that keeps insertion order and allows
 * duplicates until SortUnique or RemoveAll removes them. Random picks use the game's die and
 * shuffling uses the script generator, so both advance shared random state.
 */
#include "game/clan/record/short_list.h"

#include <algorithm>
#include <utility>

#include "engine/core/crt/crt.h"
#include "game/scene/dice/dice.h"
#include "game/scene/random/script_random.h"
#include "game/scene/save/save_file.h"

namespace wymr {

void CShortList::AppendList(const CShortList& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

bool CShortList::Contains(int16_t v) const { return std::find(items_.begin(), items_.end(), v) != items_.end(); }

// Keeps this list's order and repeats: {3, 5, 3} with {3} gives {3, 3}.
CShortList CShortList::Intersect(const CShortList& other) const {
    CShortList out;
    for (int16_t v : items_)
        if (other.Contains(v)) out.Add(v);
    return out;
}

void CShortList::RemoveAll(int16_t v) { items_.erase(std::remove(items_.begin(), items_.end(), v), items_.end()); }

void CShortList::SortUnique() {
    std::sort(items_.begin(), items_.end());
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
}

int16_t CShortList::RandomElement() const {
    if (items_.empty()) {
        zu::printf("CShortList::RandomElement no elements\n");
        return 0;
    }
    if (items_.size() == 1) return items_[0];
    return items_[static_cast<size_t>(RollDie(Size()) - 1)];
}

void CShortList::Shuffle() {
    // Starting at 1 makes empty and single-element lists draw no random numbers.
    for (size_t k = 1; k < items_.size(); ++k)
        std::swap(items_[k], items_[static_cast<size_t>(ScriptRand()) % (k + 1)]);
}

void CShortList::Save() const {
    SaveFileWriteShort(static_cast<int16_t>(items_.size()));
    for (int16_t v : items_) SaveFileWriteShort(v);
}

void CShortList::Load(int maxCount) {
    items_.clear();
    // Read as unsigned, so counts above 32767 do not turn negative. The limit is checked before
    // any memory is reserved; a refused list is left empty.
    int n = static_cast<uint16_t>(SaveFileReadShort());
    if (n > maxCount) throw SaveCode("frmt");
    items_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) items_.push_back(SaveFileReadShort());
}

}  // namespace wymr
