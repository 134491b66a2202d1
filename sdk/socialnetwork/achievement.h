// One achievement and how far it is done, as the game reports it to a network.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class Achievement final : public lang::DObject {
public:
    explicit Achievement(int32_t id) : id(id) {}
    // The percent is held to 0..100.
    Achievement(int32_t id, int32_t percent) : id(id), percent(percent < 0 ? 0 : percent > 100 ? 100 : percent) {}
    QMT_CLASS_NAME(Achievement)

    bool isUnlocked() const { return percent >= 100; }
    void unlock() { percent = 100; }
    // "Achievement{id=..., prcnt=...}".
    lang::DStringPtr toString() const override;

    int32_t id;
    int32_t percent = 0;
};
using AchievementPtr = lang::DPtr<Achievement>;
using AchievementArray = lang::DArrayOfPtr<Achievement>;

}  // namespace com::brightkeel::sdk::socialnetwork
