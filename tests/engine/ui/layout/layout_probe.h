// A layout item for the layout tests: it measures the smaller of its natural size and the
// size offered, and records what it was asked.
#pragma once

#include <vector>

#include "engine/ui/layout/layout.h"

namespace zu::test {

class ProbeItem : public CZuUILayoutItem {
public:
    explicit ProbeItem(CZuVec2 natural) : natural_(natural) {}
    const char* GetClassName() const override { return "ProbeItem"; }
    void Measure(CZuVec2* out, CZuVec2 available) override {
        offered.push_back(available);
        *out = {available.x < natural_.x ? available.x : natural_.x, available.y < natural_.y ? available.y : natural_.y};
        measured.push_back(*out);
    }
    void Arrange(CZuVec2 pos, CZuVec2 size) override {
        placedPos.push_back(pos);
        placedSize.push_back(size);
    }
    void RemoveItem(CZuUILayoutItem*) override {}

    std::vector<CZuVec2> offered, measured, placedPos, placedSize;

private:
    CZuVec2 natural_;
};

inline constexpr int32_t U = kZuUIUnbounded;

}  // namespace zu::test
