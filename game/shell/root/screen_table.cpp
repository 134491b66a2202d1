/*
 * Keeps the screen rows in a map by kind and makes screens through them; counsel topics come from
 * a constant list.
 */
#include "game/shell/root/screen_table.h"

#include <map>

namespace wymr {

namespace {

struct CounselRow {
    ScreenT kind;
    CounselTopic topic;
};

constexpr CounselRow kCounselRows[] = {
#define SCREEN(name, number)
#define COUNSEL_SCREEN(name, number) {kScreen##name, kCounsel##name},
#include "game/scene/words/screen_kinds.def"
#undef COUNSEL_SCREEN
#undef SCREEN
};

}  // namespace

// A local static exists from the first call, so rows can be filled during static initialisation.
// An unknown kind gets a row with a null create.
ScreenRow& screenRow(int kind) {
    static std::map<int, ScreenRow> rows;
    return rows[kind];
}

CounselTopic counselTopic(int kind) {
    for (const CounselRow& row : kCounselRows)
        if (row.kind == kind) return row.topic;
    return kCounselNone;
}

CUIController* createScreen(int kind, int argument, int value) {
    const ScreenRow& row = screenRow(kind);
    return row.create ? row.create(argument, value) : nullptr;
}

}  // namespace wymr
