// The reply records of the k7qIOSGameCenter extension: an in-process interface, so the headers
// that hold pointers use native ones, while the pointer-free entries keep their sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"

namespace socialnetworks::gamecenter {

constexpr size_t kTextField = 256;
using TextField = char[kTextField];

struct StatusReply {
    int32_t status;
};

struct AchievementStateEntry {
    TextField id;
    int32_t percent;
};

struct AchievementStateReply {
    const AchievementStateEntry* entries;
    int32_t count;
    int32_t status;
};

struct AchievementInfoEntry {
    TextField id;
    TextField title;
    TextField completedText;
    TextField notCompletedText;
    int32_t maximumPoints;
    int32_t unused;
};

struct AchievementInfoReply {
    const AchievementInfoEntry* entries;
    int32_t count;
};

struct ScoreEntry {
    TextField playerId;
    TextField displayName;
    TextField alias;
    TextField unused1;
    int64_t date;
    int64_t value;
    TextField unused2;
    int32_t rank;
    int32_t unused3;
};

struct ScoreQueryReply {
    int64_t maxRange;
    int32_t count;
    const ScoreEntry* entries;
    const ScoreEntry* localPlayer;
    int32_t status;
    // The table's title: a NUL-terminated text that runs on past the record's declared end.
    char title[1];
};

static_assert(sizeof(AchievementStateEntry) == 260 && offsetof(AchievementStateEntry, percent) == 256);
static_assert(sizeof(AchievementInfoEntry) == 1032 && offsetof(AchievementInfoEntry, maximumPoints) == 1024);
static_assert(sizeof(ScoreEntry) == 1304 && offsetof(ScoreEntry, date) == 1024 && offsetof(ScoreEntry, value) == 1032 &&
              offsetof(ScoreEntry, rank) == 1296);

// The text of a fixed field, read within the field; null when it has no terminator there or
// is not UTF-8.
qmt::lang::DStringPtr fieldText(const TextField& field);

}  // namespace socialnetworks::gamecenter
