#include <algorithm>
#include <cstring>
#include <vector>

#include "game/scene/words/script_var_ids.h"

namespace wymr {

namespace {

struct Row {
    int16_t number;
    const char* name;
    ScriptVarKind kind;
};

constexpr Row kFixed[] = {
#define SCRIPT_VAR(number, name, kind) {number, #name, ScriptVarKind::kind},
#include "game/scene/words/script_vars.def"
#undef SCRIPT_VAR
};

// The rows in the order of their numbers and of their names, for lookups in a few steps (the
// assembler and the disassembler ask for every variable of a scene).
struct Orders {
    std::vector<const Row*> byNumber, byName;
    Orders() {
        for (const Row& row : kFixed) byNumber.push_back(&row);
        byName = byNumber;
        // Stable: where two rows share a number or a name, the first in the table answers.
        std::stable_sort(byNumber.begin(), byNumber.end(),
                         [](const Row* a, const Row* b) { return a->number < b->number; });
        std::stable_sort(byName.begin(), byName.end(),
                         [](const Row* a, const Row* b) { return std::strcmp(a->name, b->name) < 0; });
    }
};

const Orders& orders() {
    static const Orders built;
    return built;
}

}  // namespace

ScriptVarInfo ScriptVarInfoOf(int n) {
    const std::vector<const Row*>& rows = orders().byNumber;
    const auto at =
        std::lower_bound(rows.begin(), rows.end(), n, [](const Row* row, int k) { return row->number < k; });
    if (at != rows.end() && (*at)->number == n) return {(*at)->name, (*at)->kind};
    return {nullptr, ScriptVarKind::Free};
}

int ScriptVarByName(const char* name) {
    const std::vector<const Row*>& rows = orders().byName;
    const auto at = std::lower_bound(rows.begin(), rows.end(), name,
                                     [](const Row* row, const char* k) { return std::strcmp(row->name, k) < 0; });
    if (at != rows.end() && std::strcmp((*at)->name, name) == 0) return (*at)->number;
    return -1;
}

}  // namespace wymr
