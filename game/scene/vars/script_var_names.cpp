/*
 * Turns script variable numbers into names and kinds, and names back into numbers, by searching
 * one table from its start, so the first matching row wins.
 */
#include <cstring>

#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

struct Row {
    int16_t number;
    const char* name;
    ScriptVarKind kind;
};

constexpr Row kFixed[] = {
#define SCRIPT_VAR(number, name, kind) {number, #name, ScriptVarKind::kind},
#include "game/scene/vars/script_vars.def"
#undef SCRIPT_VAR
};

}  // namespace

ScriptVarInfo ScriptVarInfoOf(int n) {
    for (const Row& row : kFixed)
        if (row.number == n) return {row.name, row.kind};
    // A null name tells the caller that the number has no row.
    return {nullptr, ScriptVarKind::Free};
}

int ScriptVarByName(const char* name) {
    for (const Row& row : kFixed)
        if (std::strcmp(row.name, name) == 0) return row.number;
    return -1;
}

}  // namespace wymr
