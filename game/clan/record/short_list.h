// The game's list of 16-bit ids (clan indices, person ids, map zones, pool entries): a
// growable array with a few set-like operations and its save form (u16 count, u16 entries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace wymr {

class CShortList {
public:
    CShortList() = default;
    CShortList(std::initializer_list<int16_t> values) : items_(values) {}

    void Add(int16_t v) { items_.push_back(v); }
    void AppendList(const CShortList& other);
    bool Contains(int16_t v) const;
    CShortList Intersect(const CShortList& other) const;
    void RemoveAll(int16_t v);
    void SortUnique();
    // 0 (with a trace line) when empty; one element without a die roll.
    int16_t RandomElement() const;
    void RemoveLast() { items_.pop_back(); }
    void Clear() { items_.clear(); }

    int Size() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    int16_t& operator[](int i) { return items_[static_cast<size_t>(i)]; }
    int16_t operator[](int i) const { return items_[static_cast<size_t>(i)]; }
    int16_t Last() const { return items_.back(); }
    const std::vector<int16_t>& Items() const { return items_; }
    bool operator==(const CShortList& other) const { return items_ == other.items_; }

    // Swaps each element k from 1 on with element rand() % (k + 1).
    void Shuffle();

    void Save() const;
    // Replaces the list; a count above maxCount is refused with 'frmt'.
    void Load(int maxCount = 0xFFFF);

private:
    std::vector<int16_t> items_;
};

}  // namespace wymr
