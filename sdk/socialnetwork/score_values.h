// The small records that carry game progress between the game, the networks and the player
// service: an achievement and how far it is done, the player's ranks after a score, one row
// of a score table.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class Achievement final : public lang::DObject {
public:
    explicit Achievement(int32_t id) : id(id) {}
    // The percent is held within 0..100.
    Achievement(int32_t id, int32_t percent) : id(id), percent(percent < 0 ? 0 : percent > 100 ? 100 : percent) {}
    QMT_CLASS_NAME(Achievement)
    bool isUnlocked() const { return percent >= 100; }
    void unlock() { percent = 100; }
    // "Achievement{id=<id>, prcnt=<percent>}".
    lang::DStringPtr toString() const override;

    int32_t id;
    int32_t percent = 0;
};

// -1: the reply gave no rank.
class RankBundle final : public lang::DObject {
public:
    QMT_CLASS_NAME(RankBundle)
    // "RankBundle{global=<g>, month=<m>, week=<w>}".
    lang::DStringPtr toString() const override;

    int32_t global = -1;
    int32_t month = -1;
    int32_t week = -1;
};

class ScoreTableRecord final : public lang::DObject {
public:
    ScoreTableRecord(int64_t position, const lang::DStringPtr& name, const lang::DStringPtr& score, bool own)
        : position(position), name(name), score(score), own(own) {}
    QMT_CLASS_NAME(ScoreTableRecord)
    // "ScoreTableRecord@<hash>{position=.., name=.., score=.., own=..}", null texts as "<null>".
    lang::DStringPtr toString() const override;

    int64_t position;
    lang::DStringPtr name;
    lang::DStringPtr score;
    bool own;
};

}  // namespace com::brightkeel::sdk::socialnetwork
