#include "game/shell/root/screen_table.h"

#include <map>

namespace wymr {

ScreenRow& screenRow(int kind) {
    static std::map<int, ScreenRow> rows;
    return rows[kind];
}

CUIController* createScreen(int kind, int argument, int value) {
    const ScreenRow& row = screenRow(kind);
    return row.create ? row.create(argument, value) : nullptr;
}

}  // namespace wymr
