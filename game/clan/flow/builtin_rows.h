// Finding a built-in's row in the table of opcodes that its file installs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wymr {

// The row of the opcode; null when the table has none.
template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint16_t opcode) {
    for (const Row& r : rows)
        if (r.opcode == opcode) return &r;
    return nullptr;
}

}  // namespace wymr
